// The device root's small programs: "\Windows\ctlpnl.exe" and "\Windows\power.exe", which a
// double tap on the date, the battery or the memory figure starts.
#pragma once

// Writes the programs that are missing under the device root's Windows folder, and rewrites
// those that an older version of ours left there (never a file or link of anyone else's). Each opens
// the desktop's own clock, power or memory settings, trying the common desktops' settings
// programs by what is installed, and otherwise says what was asked: on standard error, in a
// desktop notification where one can be shown, else in the device shell's message window.
void CreateDevicePrograms();
