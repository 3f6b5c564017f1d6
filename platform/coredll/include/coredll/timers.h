// Window timers. Each expiry arrives as WM_TIMER (275) with the timer id in the first
// parameter, on the user-interface thread. Periods keep to an absolute schedule, so a
// 23 ms timer ticks every 23 ms on average however long each message took.
#pragma once

#include "coredll/windows.h"

using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD tickCount);

// Starts (or, for an id already running on the window, restarts) a periodic timer and
// answers its id, or 0 on failure. With a procedure, the procedure is called instead of
// the window receiving WM_TIMER. A period of 0 is treated as 1 ms.
DEVICE_API UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure);
DEVICE_API BOOL KillTimer(HWND window, UINT_PTR id);
// Milliseconds since the system started.
DEVICE_API DWORD GetTickCount();
