/*
 * Keeps the list of items in the device registry and decides which of their libraries are
 * accepted. RegisterDefaultItem writes the built-in entry, ReadItemEntries turns the subkeys into
 * a sorted list, and ResolveItemLibrary holds an entry's path against ItemLibraryFolders. Nothing
 * is cached: each call asks the registry or the file system afresh. Reading does not check the
 * paths, so an entry has to go through ResolveItemLibrary before its library is loaded.
 */
#include "item_registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

#include "coredll/host.h"
#include "coredll/registry.h"

namespace {

const WCHAR ITEMS_KEY[] = u"Software\\glimLine\\Today\\Items";
const WCHAR DEFAULT_ITEM[] = u"glimLine";

// A value that is missing, of another type or not exactly a DWORD in size counts as absent.
DWORD ReadNumber(HKEY key, const WCHAR* name, DWORD fallback) {
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return fallback;
  return value;
}

// The size offered is one character short of the zeroed buffer, so even text stored without its
// terminator ends properly. At most 1023 characters fit; a longer value fails the query and reads
// as empty.
std::u16string ReadText(HKEY key, const WCHAR* name) {
  WCHAR text[1024] = {};
  DWORD size = sizeof text - sizeof(WCHAR), type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return {};
  return std::u16string(text);
}

void WriteNumber(HKEY key, const WCHAR* name, DWORD value) {
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

}  // namespace

ItemEntry DefaultItemEntry(const std::u16string& libraryPath) {
  return ItemEntry{DEFAULT_ITEM, libraryPath, true, 0, true};
}

void RegisterDefaultItem(const std::u16string& libraryPath) {
  std::u16string subKey = std::u16string(ITEMS_KEY) + u"\\" + DEFAULT_ITEM;
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition) !=
      ERROR_SUCCESS)
    return;
  // The entry always names the plug-in built with this program; the user's choices stay.
  RegSetValueExW(key, u"DLL", 0, REG_SZ, reinterpret_cast<const BYTE*>(libraryPath.c_str()),
                 static_cast<DWORD>((libraryPath.size() + 1) * sizeof(WCHAR)));
  // Only a key created just now gets the defaults; an item the user has disabled therefore stays
  // disabled at the next registration.
  if (disposition == REG_CREATED_NEW_KEY) {
    const ItemEntry entry = DefaultItemEntry(libraryPath);
    WriteNumber(key, u"Enabled", entry.enabled);
    WriteNumber(key, u"Order", entry.order);
    WriteNumber(key, u"Options", entry.hasOptions);
  }
  RegCloseKey(key);
}

std::vector<ItemEntry> ReadItemEntries() {
  std::vector<ItemEntry> entries;
  HKEY items = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ITEMS_KEY, 0, 0, &items) != ERROR_SUCCESS) return entries;
  for (DWORD index = 0;; ++index) {
    WCHAR name[256] = {};
    // In and out: the call replaces it with the name's length, so it is set again for each key.
    DWORD length = 256;
    LONG result = RegEnumKeyExW(items, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS) continue;
    HKEY key = nullptr;
    if (RegOpenKeyExW(items, name, 0, 0, &key) != ERROR_SUCCESS) continue;
    ItemEntry entry;
    entry.name = name;
    entry.libraryPath = ReadText(key, u"DLL");
    // A key that holds only "DLL" is thus enabled, at order 0 and without options.
    entry.enabled = ReadNumber(key, u"Enabled", 1) != 0;
    entry.order = ReadNumber(key, u"Order", 0);
    entry.hasOptions = ReadNumber(key, u"Options", 0) != 0;
    RegCloseKey(key);
    entries.push_back(entry);
  }
  RegCloseKey(items);
  // Stable, so equal orders stay as the registry enumerated them: a, b, c with orders 1, 0, 1
  // become b, a, c.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ItemEntry& a, const ItemEntry& b) { return a.order < b.order; });
  return entries;
}

std::vector<std::string> ItemLibraryFolders() {
  const QDir program(QCoreApplication::applicationDirPath());
  std::vector<QString> candidates = {program.path(), program.filePath(QStringLiteral(GLIMLINE_INSTALLED_PLUGIN_DIR))};
  // The device root's Windows folder counts only as a folder of its own: as a link it could
  // lead anywhere.
  const QString windows = QString::fromStdString(GetDeviceRoot() + "/Windows");
  // Asked of the path as it stands, since the canonical path taken below no longer shows a link.
  if (!QFileInfo(windows).isSymLink()) candidates.push_back(windows);
  std::vector<std::string> folders;
  for (const QString& candidate : candidates) {
    const QString real = QFileInfo(candidate).canonicalFilePath();
    if (!real.isEmpty() && QFileInfo(real).isDir()) folders.push_back(real.toStdString());
  }
  return folders;
}

// Both sides are compared as canonical paths, so a link inside a plug-in folder is judged by where
// it leads. The library must lie directly in a folder: with /opt/app in the list,
// /opt/app/sub/x.so has the parent /opt/app/sub and is refused. realPath is written only on
// success.
bool ResolveItemLibrary(const ItemEntry& entry, std::u16string* realPath) {
  const QFileInfo library(QString::fromStdU16String(entry.libraryPath));
  const QString real = library.canonicalFilePath();
  const std::vector<std::string> folders = ItemLibraryFolders();
  if (!real.isEmpty() && QFileInfo(real).isFile() &&
      std::count(folders.begin(), folders.end(), QFileInfo(real).path().toStdString()) > 0) {
    *realPath = real.toStdU16String();
    return true;
  }
  std::fprintf(stderr, "glimline-today: item \"%s\": its library %s is not in a plug-in folder; it is not loaded\n",
               QString::fromStdU16String(entry.name).toUtf8().constData(),
               QString::fromStdU16String(entry.libraryPath).toUtf8().constData());
  return false;
}
