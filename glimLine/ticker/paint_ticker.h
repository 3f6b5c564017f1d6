// One animation frame of the strip: the line scrolls in from the right over the copy of the
// Today background, and a double tap is turned into the character under it.
#pragma once

#include "coredll/types.h"

// Posted to the item window when a double tap has been resolved; the first parameter is
// the TapTarget of the tapped character.
constexpr UINT TapActionMessage = 1054;

// Draws one frame of the strip onto the item window's surface.
void PaintTicker(HWND item, HDC surface);
