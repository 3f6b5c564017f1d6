// The widget behind each window, for this library's dialogs, controls and shell messages
// (window_widget.cpp); the hosts have it from coredll/host.h.
#pragma once

#include "coredll/types.h"

class QWidget;

// Null for an invalid handle.
DEVICE_API QWidget* WindowWidget(HWND window);
