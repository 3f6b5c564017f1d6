// Whether a window can be seen: the one place that knows, for each top-level surface of the
// device's windows, whether the display shows any of it. The toolkit tells when a surface is
// minimized, unmapped or on another workspace (it is no longer exposed); a presenter tells
// what only the display knows, through SetSurfaceSeen: an X server that the window is wholly
// covered (display/x11_visibility.h), a Wayland compositor that no longer asks for frames
// (display/wayland_present.h). While a surface
// cannot be seen, as while a device's screen is off, its windows are not painted (what was
// invalidated waits) and their short timers wake it every two seconds, all at once; seen
// again, the timers keep their own periods and the waiting paints come at once. Shared by this
// library's files only.
#pragma once

#include "coredll/windows.h"

class QWindow;

// While a window cannot be seen, its timers of periods under SIGHT_FOLLOWING_PERIOD wait at
// least UNSEEN_TIMER_PERIOD and are due on whole seconds; longer ones keep their schedule.
constexpr int UNSEEN_TIMER_PERIOD = 2000;
constexpr int SIGHT_FOLLOWING_PERIOD = 10000;

// A presenter's word on whether the display shows any of the surface (a top-level window's
// QWindow); until one speaks, the display is taken to show it. Callable from any presenter at
// any time, as often as it learns something; only a change has an effect. A presenter that
// learns visibility from the frames the display asks for keeps one frame asked for while the
// surface is not seen, so that it learns when it is seen again.
void SetSurfaceSeen(QWindow* surface, bool seen);
// Whether the window's top-level surface can be seen.
bool IsWindowSeen(HWND window);
// Follows the toolkit's word on a top-level window's surface from now on (called as the
// window is shown; again for the same surface does nothing).
void WatchSurface(QWindow* surface);
