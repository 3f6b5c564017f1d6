// Starting a device program on the host and hearing how it ended: the program runs in a
// session of its own, reading nothing, and whatever it writes on its standard output is kept
// (its first 4 KB). A program that ends with a failure status having written a text has that
// text shown in the shell's message window (shell_message.h), as a device's shell shows why a
// program could not do what was asked. Nothing waits for the program: it may outlive this one.
// Shared by this library's files only.
#pragma once

#include <string>

#include "coredll/types.h"

// Starts the program at the host path with the parameters as its one argument (none when
// empty); answers whether it started. owner: the window a message opens over; quiet: no
// message at all.
bool LaunchDeviceProgram(const std::string& hostPath, const std::u16string& parameters, HWND owner, bool quiet);
