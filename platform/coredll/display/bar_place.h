// Where the bar's dialogs go: the device's screen of a bar is an area right beside the bar
// (below a top bar, above a bottom bar), under the place the bar was last pressed, so that
// what opens from a tap opens next to it; and every window the device
// layer places for a program is whole on its screen. The room a bar reserves on X11 is here too. Shared by this library
// only.
#pragma once

#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>

// The larger part of the available area above or below the bar; empty when none is left.
QRect AreaBesideStrip(const QRect& available, const QRect& strip);
// An area of the given size in the area beside the bar, against the bar, centred on pressX
// where the area allows (else against its nearer side).
QRect DeviceScreenBesideBar(const QRect& besideBar, const QRect& bar, QSize size, int pressX);
// The geometry moved as little as it takes to lie wholly within the area; a window larger
// than the area keeps its size and its top-left corner in the area.
QRect WholeWithin(const QRect& geometry, const QRect& area);

// _NET_WM_STRUT_PARTIAL: the room reserved at the left, right, top and bottom edge of the
// root window, then the first and last pixel along each edge (left start y, left end y,
// right start y, right end y, top start x, top end x, bottom start x, bottom end x).
using StrutPartial = std::array<std::uint32_t, 12>;

// The strut of a strip that lies at strip (in the root window's pixels) along the top or the
// bottom of a root window rootHeight pixels high.
StrutPartial StripStrut(const QRect& strip, int rootHeight, bool bottom);
