// The backing image of a window, shared by the files that make and paint windows
// (window_paint.cpp).
#pragma once

#include <QImage>
#include <QSize>

#include "user/window_record.h"

// The pixel ratio of the window's surface on the screen it is shown on (gdi/pixel_ratio.h).
int WindowRatio(HWND window);
// A new backing image, white.
QImage MakeBacking(QSize size, int ratio);
