// For the Today screen's tests: whether the plug-in's options were written to the device
// registry, as its unload writes them (its News page's World value stands for them all).
#pragma once

#include "coredll/registry.h"

inline bool SettingsWritten() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Quenmoor Works\\glimLine v1.0\\Options\\News", 0, 0, &key) !=
      ERROR_SUCCESS)
    return false;
  DWORD size = 0;
  const bool written = RegQueryValueExW(key, u"World", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return written;
}
