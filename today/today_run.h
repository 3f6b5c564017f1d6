// The Today program's run: until a time is over, the window is closed, a stop signal comes,
// or the user asks to quit. Minimizing, hiding or leaving the window on another workspace
// does not end it.
#pragma once

#include "coredll/windows.h"

// Ends the run at once; safe from a signal handler.
void RequestTodayStop();
// Runs until the seconds are over (0: no limit), the window is closed, SIGINT or SIGTERM
// comes, or RequestTodayStop is called. Open menus and modal dialogs end first, the dialogs
// as their Cancel does, so a stop never waits for a person. A loop of its own rather than the
// application's: quitting the application would close the Today window before the
// screenshot and the figures are taken.
void RunUntilStopped(HWND window, int seconds);
