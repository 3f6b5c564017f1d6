// The device root as this library's own files reach it (device_root.cpp): the registry's
// database and the programs the shell starts live under it. The hosts have the same
// functions, and more, from coredll/host.h.
#pragma once

#include <string>

#include "coredll/types.h"

DEVICE_API std::string GetDeviceRoot();
// A device path such as "\Windows\ctlpnl.exe" as a host path under the device root.
DEVICE_API std::string DevicePathToHostPath(const WCHAR* devicePath);
