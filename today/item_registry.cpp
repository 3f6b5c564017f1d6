#include "item_registry.h"

#include <algorithm>

#include "coredll/registry.h"

namespace {

const WCHAR ITEMS_KEY[] = u"Software\\glimLine\\Today\\Items";
const WCHAR DEFAULT_ITEM[] = u"glimLine";

DWORD ReadNumber(HKEY key, const WCHAR* name, DWORD fallback) {
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return fallback;
  return value;
}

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
  if (disposition == REG_CREATED_NEW_KEY) {
    WriteNumber(key, u"Enabled", 1);
    WriteNumber(key, u"Order", 0);
    WriteNumber(key, u"Options", 1);
  }
  RegCloseKey(key);
}

std::vector<ItemEntry> ReadItemEntries() {
  std::vector<ItemEntry> entries;
  HKEY items = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ITEMS_KEY, 0, 0, &items) != ERROR_SUCCESS) return entries;
  for (DWORD index = 0;; ++index) {
    WCHAR name[256] = {};
    DWORD length = 256;
    LONG result = RegEnumKeyExW(items, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS) continue;
    HKEY key = nullptr;
    if (RegOpenKeyExW(items, name, 0, 0, &key) != ERROR_SUCCESS) continue;
    ItemEntry entry;
    entry.name = name;
    entry.libraryPath = ReadText(key, u"DLL");
    entry.enabled = ReadNumber(key, u"Enabled", 1) != 0;
    entry.order = ReadNumber(key, u"Order", 0);
    entry.hasOptions = ReadNumber(key, u"Options", 0) != 0;
    RegCloseKey(key);
    entries.push_back(entry);
  }
  RegCloseKey(items);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ItemEntry& a, const ItemEntry& b) { return a.order < b.order; });
  return entries;
}
