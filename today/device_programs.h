// The device root's small programs: "\Windows\ctlpnl.exe" and "\Windows\power.exe", which a
// double tap on the date, the battery or the memory figure starts.
#pragma once

// Writes the programs that are missing under the device root's Windows folder. Each opens
// the desktop's own clock, power or memory view where one is installed, and otherwise
// writes what was asked to standard error.
void CreateDevicePrograms();
