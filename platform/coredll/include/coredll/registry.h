// The device registry, kept in one SQLite database (registry.db) under the device root.
// Keys have parents; values keep their type and their exact bytes. A missing or unreadable
// database behaves as a registry without keys; a corrupt one is moved aside and a new one
// started. Every write is atomic. Opening a key below another open key (rather than below
// a root) holds the process's writes from then on: every reader in the process sees them at
// once, and they reach the database together, all or none, when the outer key (the one
// opened below a root) is closed, or when the process ends. So a save that opens its keys
// below one key it holds open is never half done.
#pragma once

#include "coredll/types.h"

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_OUTOFMEMORY = 14;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;

inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000));
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002));

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE = 0x20006;

// Opens an existing key below an open key or a root; fails with ERROR_FILE_NOT_FOUND.
DEVICE_API LONG RegOpenKeyExW(HKEY key, const WCHAR* subKey, DWORD options, DWORD access, HKEY* result);
// Opens a key, creating it and its missing parents.
DEVICE_API LONG RegCreateKeyExW(HKEY key, const WCHAR* subKey, DWORD reserved, WCHAR* className, DWORD options,
                                DWORD access, SECURITY_ATTRIBUTES* security, HKEY* result, DWORD* disposition);
// Reads a value: its type and bytes. data may be null to learn the size. A value larger
// than *dataSize gives ERROR_MORE_DATA with *dataSize set to the size needed and nothing
// copied; a missing value ERROR_FILE_NOT_FOUND.
DEVICE_API LONG RegQueryValueExW(HKEY key, const WCHAR* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                                 DWORD* dataSize);
// Writes a value with its type and exactly dataSize bytes.
DEVICE_API LONG RegSetValueExW(HKEY key, const WCHAR* valueName, DWORD reserved, DWORD type, const BYTE* data,
                               DWORD dataSize);
DEVICE_API LONG RegDeleteValueW(HKEY key, const WCHAR* valueName);
// Deletes a key with everything below it.
DEVICE_API LONG RegDeleteKeyW(HKEY key, const WCHAR* subKey);
// Enumeration in name order (names compared case-insensitively). nameLength is in
// characters: on input the buffer's capacity, terminator included; on success the name's
// length without it; with ERROR_MORE_DATA the capacity needed. ERROR_NO_MORE_ITEMS past the
// end. className (if given) receives an empty text; lastWriteTime is left untouched.
DEVICE_API LONG RegEnumKeyExW(HKEY key, DWORD index, WCHAR* name, DWORD* nameLength, DWORD* reserved, WCHAR* className,
                              DWORD* classLength, void* lastWriteTime);
DEVICE_API LONG RegEnumValueW(HKEY key, DWORD index, WCHAR* name, DWORD* nameLength, DWORD* reserved, DWORD* type,
                              BYTE* data, DWORD* dataSize);
// Closing the outer key of held writes makes them durable; ERROR_ACCESS_DENIED when that
// fails (they are then undone). The handle is closed either way.
DEVICE_API LONG RegCloseKey(HKEY key);
