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

// Registers the glimLine plug-in at libraryPath: a new entry is enabled and has options; an
// existing one keeps its other values.
void RegisterDefaultItem(const std::u16string& libraryPath);
// Every item entry, by Order and then by name.
std::vector<ItemEntry> ReadItemEntries();
