// Where windows are: their rectangles on the device's screen and in their parents, points
// mapped between windows, and moves.
#include <algorithm>

#include "coredll/windows.h"
#include "display/display.h"
#include "user/device_screen.h"
#include "user/window_geometry.h"
#include "user/window_record.h"

namespace {

// Bumped whenever a window moves or changes its size, or the device's screen changes, so the
// screen positions kept in the window records are mapped again after a move and read from
// the record otherwise.
unsigned geometryGeneration = 1;

// In the device's screen coordinates.
QPoint ClientOrigin(HWND window) {
  if (!window) return QPoint(0, 0);
  if (window->originGeneration != geometryGeneration) {
    const QWidget* top = window->widget->window();
    window->origin = window->widget->mapTo(top, QPoint(0, 0)) + WindowOrigin(*top) - DeviceScreenOrigin();
    window->originGeneration = geometryGeneration;
  }
  return window->origin;
}

}  // namespace

void NoteGeometryChange() { ++geometryGeneration; }

QRect HostGeometry(HWND window, int x, int y, int width, int height) {
  if (IsChildWindow(window)) return QRect(x, y, std::max(width, 0), std::max(height, 0));
  const QRect geometry(DeviceScreenOrigin() + QPoint(x, y), QSize(std::max(width, 0), std::max(height, 0)));
  return window->parent ? WholeOnScreen(geometry) : geometry;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  if (!FindWindowRecord(window) || !rect) return FALSE;
  *rect = ToRect(QRect(ClientOrigin(window), window->widget->size()));
  return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  if (!FindWindowRecord(window) || !rect) return FALSE;
  *rect = ToRect(ClientArea(window));
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  if ((from && !FindWindowRecord(from)) || (to && !FindWindowRecord(to))) return 0;
  QPoint offset = ClientOrigin(from) - ClientOrigin(to);
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += offset.x();
    points[i].y += offset.y();
  }
  return static_cast<int>(MAKELPARAM(static_cast<WORD>(offset.x()), static_cast<WORD>(offset.y())));
}

BOOL ClientToScreen(HWND window, POINT* point) {
  if (!FindWindowRecord(window) || !point) return FALSE;
  MapWindowPoints(window, nullptr, point, 1);
  return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
  if (!FindWindowRecord(window) || !point) return FALSE;
  MapWindowPoints(nullptr, window, point, 1);
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  if (!FindWindowRecord(window)) return FALSE;
  RECT old = RectInParent(window);
  const QRect place = HostGeometry(window, x, y, width, height);
  window->widget->setGeometry(place);
  if (!IsChildWindow(window)) FollowOwnedWindowPlace(window->widget, place);
  NoteGeometryChange();
  ApplyWindowSize(window);
  if (repaint && FindWindowRecord(window)) {
    if (IsChildWindow(window) && !window->widget->isHidden()) InvalidateRect(window->parent, &old, TRUE);
    InvalidateRect(window, nullptr, TRUE);
  }
  return TRUE;
}
