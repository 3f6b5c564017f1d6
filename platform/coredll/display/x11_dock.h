// The bar as the desktop's dock on X11: the freedesktop window type "dock", on every desktop,
// and a strut that reserves its edge of the screen so that other windows keep clear of it.
// Off X nothing is asked; without a window manager the hints are simply not read, and the bar
// stays a frameless window above the others either way. Shared by the display files of this
// library only.
#pragma once

#include "display/bar_place.h"

class QWidget;

// Whether the application runs on X11.
bool OnX11();
// Before the window is first shown (the window manager reads the type when it maps a window).
void MarkAsDock(QWidget* window);
// Once the window has its final place and height.
void ReserveScreenEdge(QWidget* window, bool bottom);
