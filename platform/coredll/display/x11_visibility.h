// The X server's word on whether a top-level window is wholly covered, fed to window_seen.h:
// the server reports a window's visibility to a client that asks (VisibilityNotify: wholly
// covered or not), and sends exposures only for parts that can be seen. Under a compositing
// window manager every window counts as uncovered. Shared by the display files of this library
// only.
#pragma once

class QWindow;

// Asks the X server for the surface's visibility reports, if the application is on X and the
// surface's X window does not receive them yet; off X nothing. Called as the surface is first
// watched and whenever it is mapped again (the toolkit may have set the window's event mask
// anew meanwhile).
void WatchX11Visibility(QWindow* surface);
