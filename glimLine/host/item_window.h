// The item window's procedure: timers, taps, paints, tap actions and the Today screen's
// questions about the item.
#pragma once

#include "coredll/windows.h"

// Width of the icon area: a tap there resumes the line and recaptures the background.
constexpr std::uint32_t ICON_AREA_TAP_LIMIT = 30;

LRESULT ItemWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
