// The window trace's lines of top-level windows shown and hidden, every one of the
// application's (the device's windows, the toolkit's choosers and menus), with their place on
// the desktop: what a person sees open, and where. Shared by the window files of this library.
#pragma once

// From now on, while the window channel is traced, each top-level window shown or hidden is
// said. Called as each window is made; installs itself once.
void TraceShownWindows();
