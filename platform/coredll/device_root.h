// The device root: the host folder that stands for the handheld's file system and holds
// its registry database. Chosen by SetDeviceRoot (a command-line option), else by the
// environment variable GLIMLINE_DEVICE_ROOT, else $XDG_DATA_HOME/glimline/device
// (~/.local/share/glimline/device).
#pragma once

#include <string>

#include "types.h"

void SetDeviceRoot(const std::string& folder);
std::string GetDeviceRoot();
// A device path such as "\Windows\ctlpnl.exe" as a host path under the device root.
std::string DevicePathToHostPath(const WCHAR* devicePath);
