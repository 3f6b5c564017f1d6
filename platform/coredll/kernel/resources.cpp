// Resource lookup in a module's table. A resource handle is the address of its table entry;
// its data handle is the address of its bytes.
#include "coredll/resources.h"

#include <algorithm>

#include "coredll/module.h"
#include "kernel/module_definition.h"

namespace {

// Scans the module's table from the front, so if two entries share a type and number the first one
// wins. An unknown module gives null, the same answer as a missing entry.
const DeviceResource* FindEntry(HMODULE module, WORD type, WORD id) {
  const DeviceModuleDefinition* definition = GetModuleDefinition(module);
  if (!definition) return nullptr;
  for (std::size_t i = 0; i < definition->resourceCount; ++i) {
    const DeviceResource& entry = definition->resources[i];
    if (entry.type == type && entry.id == id) return &entry;
  }
  return nullptr;
}

WORD ResourceNumber(LPCWSTR name) { return LOWORD(reinterpret_cast<std::uintptr_t>(name)); }

}  // namespace

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  // A name or type given as text is refused here, because ResourceNumber keeps just the low 16
  // bits and would turn a text's address into an arbitrary number.
  if (!name || !type || !IS_INTRESOURCE(name) || !IS_INTRESOURCE(type)) return nullptr;
  const DeviceResource* entry = FindEntry(module, ResourceNumber(type), ResourceNumber(name));
  return reinterpret_cast<HRSRC>(const_cast<DeviceResource*>(entry));
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (!resource) return nullptr;
  const auto* entry = reinterpret_cast<const DeviceResource*>(resource);
  return static_cast<HGLOBAL>(const_cast<void*>(entry->data));
}

const void* LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
  return resource ? reinterpret_cast<const DeviceResource*>(resource)->size : 0;
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  // The range check comes before the cast: 0x10002 cut to a WORD would be 2 and fetch another
  // string.
  const DeviceResource* entry = id <= 0xFFFF ? FindEntry(instance, ResourceTypeString, static_cast<WORD>(id)) : nullptr;
  const std::size_t length = entry ? entry->size / sizeof(WCHAR) : 0;
  // Entry sizes are in bytes and one place is kept for the terminator: 16 bytes are 8 characters,
  // and a capacity of 8 copies 7.
  const std::size_t count = std::min<std::size_t>(length, static_cast<std::size_t>(capacity) - 1);
  if (count) std::copy_n(static_cast<const WCHAR*>(entry->data), count, buffer);
  buffer[count] = 0;
  return static_cast<int>(count);
}
