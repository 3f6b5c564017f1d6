// The Today program's run: until a time is over, the window is closed or hidden, a stop signal
// comes, or the user asks to quit.
#pragma once

#include "coredll/windows.h"

// Ends the run at once; safe from a signal handler.
void RequestTodayStop();
// Runs until the seconds are over (0: no limit), the window is closed or hidden, SIGINT or
// SIGTERM comes, or RequestTodayStop is called. A loop of its own rather than the
// application's: quitting the application would close the Today window before the
// screenshot and the figures are taken.
void RunUntilStopped(HWND window, int seconds);
