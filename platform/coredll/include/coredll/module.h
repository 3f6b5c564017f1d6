// Loadable modules: shared objects opened at run time, their load and unload entry, their
// exports found by ordinal only, and the module handle that resources are loaded from.
//
// A module describes itself with one exported C symbol, `deviceModule`, of type
// DeviceModuleDefinition (declare it with DEVICE_MODULE_EXPORT so that it stays visible when
// everything else in the module is hidden).
//
// Modules are loaded and used on the user-interface thread.
#pragma once

#include <cstddef>

#include "coredll/resources.h"
#include "coredll/types.h"

// Reasons handed to a module's entry.
constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

// An exported procedure of any type: the module casts its procedures to it, the caller
// casts it back to the procedure's real type.
using FARPROC = void (*)();
// The load and unload entry: called with DLL_PROCESS_ATTACH after loading (FALSE refuses
// the load) and with DLL_PROCESS_DETACH before unloading.
using DllEntryProc = BOOL (*)(HINSTANCE instance, DWORD reason, LPVOID reserved);

struct DeviceExport {
  WORD ordinal;
  FARPROC procedure;
};

struct DeviceModuleDefinition {
  DllEntryProc entry;  // may be null
  const DeviceExport* exports;
  std::size_t exportCount;
  const DeviceResource* resources;
  std::size_t resourceCount;
};

#define DEVICE_MODULE_SYMBOL "deviceModule"
#define DEVICE_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

// Opens the shared object at path (a host path) and runs its entry with
// DLL_PROCESS_ATTACH. A module already loaded gets one more reference and the same handle;
// its entry is not run again. Null when the file cannot be opened, has no module
// definition, or its entry answers FALSE (the module is then closed again), and for a path
// that is not the file's real path (relative, or with a link or "." or ".." on the way).
DEVICE_API HMODULE LoadLibraryW(LPCWSTR path);
// Drops one reference; the last one runs the entry with DLL_PROCESS_DETACH and closes the
// shared object. FALSE for a handle that is not a loaded module.
DEVICE_API BOOL FreeLibrary(HMODULE module);
// The export with the given ordinal (MAKEINTRESOURCEW(ordinal)), or null. Exports have no
// names: a lookup by name always answers null.
DEVICE_API FARPROC GetProcAddressW(HMODULE module, LPCWSTR ordinal);
// The module's file path, cut to capacity - 1 characters and terminated; a null module
// means the running program. Returns the number of characters copied, 0 on failure.
DEVICE_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD capacity);
