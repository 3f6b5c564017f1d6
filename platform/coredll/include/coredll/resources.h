// Resources of a loaded module: strings, icons, bitmaps and dialog templates, found by type
// and number. A module carries its resources as a table of DeviceResource records (see
// module.h); icons and bitmaps are PNG bytes, strings are wide text without a terminator.
#pragma once

#include "coredll/types.h"

// Resource types by number, and the same numbers in the pointer form the lookups take.
constexpr WORD ResourceTypeBitmap = 2;
constexpr WORD ResourceTypeIcon = 3;
constexpr WORD ResourceTypeDialog = 5;
constexpr WORD ResourceTypeString = 6;
#define RT_BITMAP MAKEINTRESOURCEW(ResourceTypeBitmap)
#define RT_ICON MAKEINTRESOURCEW(ResourceTypeIcon)
#define RT_DIALOG MAKEINTRESOURCEW(ResourceTypeDialog)
#define RT_STRING MAKEINTRESOURCEW(ResourceTypeString)

// One entry of a module's resource table. Strings are stored one per entry, by string id.
struct DeviceResource {
  WORD type;
  WORD id;
  const void* data;
  DWORD size;  // in bytes
};

// The resource of the given type and number in module, or null. Names and types must be
// numbers (MAKEINTRESOURCEW); a name given as text is never found.
DEVICE_API HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// The resource's data handle; null for a null resource.
DEVICE_API HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The first byte of the resource's data (read-only, valid while the module stays loaded).
DEVICE_API const void* LockResource(HGLOBAL data);
// The size of the resource's data in bytes; 0 for a null resource.
DEVICE_API DWORD SizeofResource(HMODULE module, HRSRC resource);
// Copies string resource id into buffer: at most capacity - 1 characters, then a terminator.
// Returns the number of characters copied; 0 (and an empty buffer) when the string is
// missing. Nothing is written when capacity is 0.
DEVICE_API int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int capacity);
