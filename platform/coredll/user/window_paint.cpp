// A window's backing image and its paint: what is invalid, the erase and paint messages, and
// BeginPaint/EndPaint. When paints are dispatched is the paint cycle's (paint_cycle.cpp).
#include "user/window_paint.h"

#include <QPainter>

#include <utility>

#include "coredll/gdi.h"
#include "coredll/windows.h"
#include "gdi/pixel_ratio.h"
#include "user/window_accessible.h"
#include "user/window_geometry.h"
#include "user/window_record.h"

namespace {

// Sends WM_ERASEBKGND for a pending erase; answers whether the window still needs erasing.
bool ErasePending(HWND window, HDC dc) {
  if (!window->erasePending) return false;
  // Cleared before the message goes out, so an erase asked for by the handler itself stays
  // pending.
  window->erasePending = false;
  return SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
}

}  // namespace

int WindowRatio(HWND window) { return SurfaceRatio(window->widget->devicePixelRatioF()); }

QImage MakeBacking(QSize size, int ratio) {
  QImage backing = MakeSurfaceImage(size, ratio);
  backing.fill(Qt::white);
  return backing;
}

// Does nothing unless the size or pixel ratio changed. Otherwise the old pixels are carried to a
// new image, and what the old size did not cover is invalidated, or everything on a new ratio or a
// redraw style.
void ApplyWindowSize(HWND window) {
  const QSize size = window->widget->size();
  const QSize old = LogicalRect(window->backing).size();
  const int ratio = WindowRatio(window);
  const bool newRatio = ratio != ImageRatio(window->backing);
  if (size == old && !newRatio) return;
  QImage fresh = MakeBacking(size, ratio);
  if (!window->backing.isNull() && !fresh.isNull()) {
    QPainter painter(&fresh);
    painter.drawImage(0, 0, window->backing);
  }
  window->backing = fresh;
  bool redrawAll = newRatio || ((window->classStyle & CS_HREDRAW) && size.width() != old.width()) ||
                   ((window->classStyle & CS_VREDRAW) && size.height() != old.height());
  // Growing from 100x50 to 120x50 without CS_HREDRAW exposes only the 20 columns from x = 100.
  QRegion exposed =
      redrawAll ? QRegion(ClientArea(window)) : QRegion(ClientArea(window)) - QRegion(QRect(QPoint(0, 0), old));
  // Cut to the new client area, so shrinking drops invalid parts that no longer exist.
  window->invalid = (window->invalid + exposed) & QRegion(ClientArea(window));
  if (!exposed.isEmpty()) window->erasePending = true;
  QueuePaint(window);
  // A change of ratio alone sends no WM_SIZE.
  if (size != old)
    SendMessageW(window, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(size.width()), static_cast<WORD>(size.height())));
}

// What the erase and the paint draw is shown together when the paint is over.
void DispatchPaint(HWND window) {
  // A paint started from within this one, as by UpdateWindow in a handler, finds the flag set and
  // leaves the showing to the outer call.
  const bool outermost = !std::exchange(window->presenting, true);
  if (window->erasePending) {
    HDC dc = GetDC(window);
    ErasePending(window, dc);
    ReleaseDC(window, dc);
    if (!IsWindow(window)) return;
  }
  // Reset for this WM_PAINT; BeginPaint sets it, and the check after the message reads it.
  window->paintBegun = false;
  {
    const PaintingWindowScope painting(window);
    SendMessageW(window, WM_PAINT, 0, 0);
  }
  if (!IsWindow(window)) return;
  // A procedure that never validates would otherwise be asked to paint forever.
  if (!window->paintBegun) window->invalid = QRegion();
  if (outermost) {
    window->presenting = false;
    ShowDrawn(window);
  }
}

// A null rectangle means the whole client area. One wholly outside it changes nothing yet answers
// TRUE. Passing FALSE for erase leaves an earlier pending erase in place.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  if (!FindWindowRecord(window)) return FALSE;
  QRect area = rect ? ToQRect(*rect) & ClientArea(window) : ClientArea(window);
  if (area.isEmpty()) return TRUE;
  window->invalid += area;
  if (erase) window->erasePending = true;
  QueuePaint(window);
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  if (!FindWindowRecord(window)) return FALSE;
  if (rect) {
    window->invalid -= ToQRect(*rect);
  } else {
    window->invalid = QRegion();
  }
  // The erase is dropped only once nothing is left to paint.
  if (window->invalid.isEmpty()) window->erasePending = false;
  return TRUE;
}

// Reports the bounding box and leaves the region invalid; the last argument is ignored.
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL) {
  if (!FindWindowRecord(window)) return FALSE;
  if (rect) *rect = window->invalid.isEmpty() ? RECT{0, 0, 0, 0} : ToRect(window->invalid.boundingRect());
  return window->invalid.isEmpty() ? FALSE : TRUE;
}

// Paints before returning instead of waiting for the event loop. While the widget is not visible,
// the invalid region is kept.
BOOL UpdateWindow(HWND window) {
  if (!FindWindowRecord(window)) return FALSE;
  if (window->widget->isVisible() && !window->invalid.isEmpty()) DispatchPaint(window);
  return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  if (!FindWindowRecord(window) || !paint) return nullptr;
  *paint = PAINTSTRUCT{};
  HDC dc = GetDC(window);
  paint->fErase = ErasePending(window, dc) ? TRUE : FALSE;
  // The erase handler may have destroyed the window, so the DC is released without naming it.
  if (!FindWindowRecord(window)) {
    ReleaseDC(nullptr, dc);
    return nullptr;
  }
  paint->hdc = dc;
  // Must be read before the region is cleared below.
  paint->rcPaint = window->invalid.isEmpty() ? RECT{0, 0, 0, 0} : ToRect(window->invalid.boundingRect());
  // Validated at the start, not in EndPaint, so whatever is invalidated during the painting stays
  // for a next paint.
  window->invalid = QRegion();
  window->paintBegun = true;
  return dc;
}

// Only gives back the DC; BeginPaint has already validated the window.
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  ReleaseDC(window, paint->hdc);
  return TRUE;
}
