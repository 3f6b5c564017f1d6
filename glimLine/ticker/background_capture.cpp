/*
 * Decides at each paint of the item window whether to draw a ticker frame or to renew the copies
 * of the Today window behind it. After a change of place or width the item is hidden while the
 * Today window paints the bare area, and the next paint copies those pixels. recapturePending
 * links the two paints, and forgetting the position after a capture starts the cycle over until
 * recaptureCount reaches EXTRA_CAPTURES.
 */
#include "ticker/background_capture.h"

#include "coredll/gdi.h"
#include "coredll/windows.h"
#include "host/host_variables.h"
#include "ticker/paint_ticker.h"
#include "ticker/painting_state.h"

namespace {

void ReleaseCopy(SurfaceCopy& copy) {
  if (!copy.dc) return;
  // The earlier bitmap goes back first, because GDI does not delete a bitmap that is still
  // selected into a device context.
  SelectObject(copy.dc, copy.previous);
  DeleteObject(copy.bitmap);
  DeleteDC(copy.dc);
  copy = SurfaceCopy{};
}

// A new copy of width x itemHeight pixels of the Today window from itemOrigin.
void CopyToday(SurfaceCopy& copy, HDC today, int width) {
  ReleaseCopy(copy);
  copy.dc = CreateCompatibleDC(today);
  copy.bitmap = CreateCompatibleBitmap(today, width, itemHeight);
  copy.previous = SelectObject(copy.dc, copy.bitmap);
  BitBlt(copy.dc, 0, 0, width, itemHeight, today, itemOrigin.x, itemOrigin.y, SRCCOPY);
}

}  // namespace

void OnItemPaint(HWND item, HWND today, HDC surface) {
  if (TrackItemPosition(item, today)) {
    // Let the Today window paint the area bare; showing the item again brings the paint
    // that captures it.
    recapturePending = 1;
    ShowWindow(item, SW_HIDE);
    InvalidateRect(today, &itemRect, TRUE);
    UpdateWindow(today);
    ShowWindow(item, SW_SHOW);
    return;
  }
  if (recapturePending == 1) {
    recapturePending = 0;
    ValidateRect(item, nullptr);
    CaptureBackground(item, today);
    UpdateWindow(today);
    if (recaptureCount < EXTRA_CAPTURES) {
      ++recaptureCount;
      ForgetItemPosition();
    } else {
      recaptureCount = 0;
    }
    return;
  }
  PaintTicker(item, surface);
}

void ForgetItemPosition() {
  itemOrigin = POINT{0, 0};
  // An item at y 0 matches the cleared origin, so there the width alone reports the move.
  lastItemWidth = WIDTH_UNCHECKED;
}

bool TrackItemPosition(HWND item, HWND today) {
  const std::int32_t width = ItemWidth();
  POINT origin = {0, 0};
  MapWindowPoints(item, today, &origin, 1);
  // A purely horizontal move does not count, so the copies stay as they are.
  if (origin.y == itemOrigin.y && width == lastItemWidth) return false;
  itemRect = RECT{origin.x, origin.y, origin.x + width, origin.y + itemHeight};
  itemOrigin = origin;
  lastItemWidth = width;
  return true;
}

void ReleaseBackground() {
  ReleaseCopy(backgroundCopy);
  ReleaseCopy(iconAreaCopy);
}

void CaptureBackground(HWND, HWND today) {
  HDC dc = GetDC(today);
  CopyToday(backgroundCopy, dc, ItemWidth());
  CopyToday(iconAreaCopy, dc, ICON_AREA_WIDTH);
  ReleaseDC(today, dc);
}
