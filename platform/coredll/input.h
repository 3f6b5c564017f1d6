// Taps for tests and scripted hosts: mouse events delivered to a window's widget exactly
// as a pointer would deliver them, so they reach the procedure through the same
// translation (WM_LBUTTONDOWN, WM_LBUTTONUP and, for CS_DBLCLKS classes, WM_LBUTTONDBLCLK).
#pragma once

#include "types.h"

// A tap at x, y in the window's client coordinates: button down, button up.
BOOL InjectTap(HWND window, int x, int y);
// A double tap: down, up, double click, up.
BOOL InjectDoubleTap(HWND window, int x, int y);
