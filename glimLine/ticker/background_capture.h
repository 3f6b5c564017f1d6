// The item window's paint message: a frame of the strip, or, after the item has moved, the
// hide, repaint, show and capture cycle that keeps the copy of the Today background right.
#pragma once

#include "coredll/types.h"

// Called for every paint message of the item window, between BeginPaint and EndPaint.
void OnItemPaint(HWND item, HWND today, HDC surface);
// Whether the item has moved vertically or changed its width since the last check.
bool TrackItemPosition(HWND item, HWND today);
// Copies the Today window's pixels under the item into backgroundCopy and iconAreaCopy.
void CaptureBackground(HWND item, HWND today);
// Destroys the copies (at the library's unload).
void ReleaseBackground();
// Makes the next position check report a move, wherever the item stands (also at y 0), so
// that the strip captures the Today background again.
void ForgetItemPosition();
