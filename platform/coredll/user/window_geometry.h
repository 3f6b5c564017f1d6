// A window's rectangles as the window files of this room read and set them: a child's place
// is in its parent's client coordinates, a top-level window's on the device's screen.
#pragma once

#include <QRect>

#include "user/window_record.h"

inline bool IsChildWindow(HWND window) { return window->parent && !(window->style & WS_POPUP); }

inline QRect ToQRect(const RECT& rect) {
  return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}

inline RECT ToRect(const QRect& rect) { return RECT{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1}; }

inline QRect ClientArea(HWND window) { return QRect(QPoint(0, 0), window->widget->size()); }

// The window's rectangle in its parent's client coordinates.
inline RECT RectInParent(HWND window) {
  QRect geometry = window->widget->geometry();
  return ToRect(geometry);
}

// The widget's geometry for the window's place and size as the device API gives them; a
// pop-up with an owner (a dialog) is kept whole on the host's screen (window_positions.cpp).
QRect HostGeometry(HWND window, int x, int y, int width, int height);
