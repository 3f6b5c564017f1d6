// The Today screen's list of item libraries in the device registry: one key per item under
// HKEY_LOCAL_MACHINE\Software\glimLine\Today\Items, with the values "DLL" (the library's
// host path), "Enabled", "Order" and "Options" (1 when the item has an options page).
#pragma once

#include <string>
#include <vector>

struct ItemEntry {
  std::u16string name;
  std::u16string libraryPath;
  bool enabled = true;
  unsigned order = 0;
  bool hasOptions = false;
};

// The entry of the glimLine plug-in at libraryPath: enabled, with options.
ItemEntry DefaultItemEntry(const std::u16string& libraryPath);
// Registers the glimLine plug-in at libraryPath: a new entry is as DefaultItemEntry makes it;
// an existing one keeps its other values.
void RegisterDefaultItem(const std::u16string& libraryPath);
// Every item entry, by Order and then by name.
std::vector<ItemEntry> ReadItemEntries();

// The folders item libraries are loaded from, by their real paths: the program's own folder,
// its installed plug-in folder (GLIMLINE_INSTALLED_PLUGIN_DIR, relative to the program's
// folder) and the device root's Windows folder unless it is a link. Those that do not exist
// are left out.
std::vector<std::string> ItemLibraryFolders();
// The real path, links resolved, of an entry's library that lies in one of those folders.
// Any other is refused, with a message naming the item on standard error: the registry can
// be written by other programs, and a library's code runs as soon as it is loaded.
bool ResolveItemLibrary(const ItemEntry& entry, std::u16string* realPath);
