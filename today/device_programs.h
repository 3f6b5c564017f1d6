// The device root's small programs: "\Windows\ctlpnl.exe" and "\Windows\power.exe", which a
// double tap on the date, the battery or the memory figure starts.
#pragma once

// Writes the programs that are missing under the device root's Windows folder, and rewrites
// those that an older version of ours left there (never a file or link of anyone else's). Each opens
// the desktop's own clock, power or memory settings, trying the common desktops' settings
// programs by what is installed, and otherwise shows a desktop notification saying what was
// asked (and writes it to standard error).
void CreateDevicePrograms();
