// The widget behind each window, for the device layer's own controls and for host
// programs that need Qt's view of a window (screenshots, frameless strips). The plug-in
// never includes this header.
#pragma once

#include "types.h"

class QWidget;

// Null for an invalid handle.
QWidget* WindowWidget(HWND window);
// The window a widget stands for, or null.
HWND WindowFromWidget(const QWidget* widget);
