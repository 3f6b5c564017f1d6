/*
 * Stateless rectangle arithmetic in whole pixels; QRect's right() and bottom() are inclusive,
 * hence the +1 wherever an edge is used as an exclusive limit.
 */
#include "display/bar_place.h"

#include <algorithm>

namespace {

// The start of a span of the given length, moved as little as it takes into [low, high).
int Within(int start, int length, int low, int high) { return std::max(low, std::min(start, high - length)); }

}  // namespace

QRect AreaBesideStrip(const QRect& available, const QRect& strip) {
  // Clamping keeps a strip outside the available area from giving a negative height: available
  // rows 20 to 1079 with a strip on rows 0 to 19 give above 0 and below 1060.
  const int above = std::clamp(strip.top(), available.top(), available.bottom() + 1) - available.top();
  const int below = available.bottom() - std::clamp(strip.bottom(), available.top() - 1, available.bottom());
  if (above <= 0 && below <= 0) return QRect();
  if (above >= below) return QRect(available.left(), available.top(), available.width(), above);
  return QRect(available.left(), available.bottom() + 1 - below, available.width(), below);
}

QRect DeviceScreenBesideBar(const QRect& besideBar, const QRect& bar, QSize size, int pressX) {
  // With no room beside the bar, pressX is ignored.
  if (besideBar.isEmpty()) return QRect(QPoint(bar.left(), bar.bottom() + 1), size);
  const bool below = besideBar.top() > bar.top();
  const int y = below ? besideBar.top() : besideBar.bottom() + 1 - size.height();
  // A press at 1915 with width 240 starts at 1795, limited to 1920 - 240 = 1680.
  const int x = Within(pressX - size.width() / 2, size.width(), besideBar.left(), besideBar.right() + 1);
  return QRect(QPoint(x, y), size);
}

QRect WholeWithin(const QRect& geometry, const QRect& area) {
  if (area.isEmpty()) return geometry;
  // The lower limit wins when the window is too wide: x -50, width 2000 in 0 to 1919 gives -80,
  // then 0.
  const int x = Within(geometry.x(), geometry.width(), area.left(), area.right() + 1);
  const int y = Within(geometry.y(), geometry.height(), area.top(), area.bottom() + 1);
  return QRect(QPoint(x, y), geometry.size());
}

StrutPartial StripStrut(const QRect& strip, int rootHeight, bool bottom) {
  StrutPartial strut{};
  // Negative coordinates become 0 before the cast, which would otherwise wrap them to huge values.
  const auto left = static_cast<std::uint32_t>(std::max(strip.left(), 0));
  const auto right = static_cast<std::uint32_t>(std::max(strip.right(), 0));
  if (bottom) {
    strut[3] = static_cast<std::uint32_t>(std::max(rootHeight - strip.top(), 0));
    strut[10] = left;
    strut[11] = right;
  } else {
    strut[2] = static_cast<std::uint32_t>(std::max(strip.bottom() + 1, 0));
    strut[8] = left;
    strut[9] = right;
  }
  return strut;
}
