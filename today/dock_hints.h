// The strip as the desktop's dock on X11: the freedesktop window type "dock", on every
// desktop, and a strut that reserves its edge of the screen so that other windows keep clear
// of it. Elsewhere (Wayland, the offscreen platform) nothing is asked; without a window
// manager the hints are simply not read, and the strip stays a frameless window above the
// others either way.
#pragma once

#include <QRect>

#include <array>
#include <cstdint>

class QWidget;

// _NET_WM_STRUT_PARTIAL: the room reserved at the left, right, top and bottom edge of the
// root window, then the first and last pixel along each edge (left start y, left end y,
// right start y, right end y, top start x, top end x, bottom start x, bottom end x).
using StrutPartial = std::array<std::uint32_t, 12>;

// The strut of a strip that lies at strip (in the root window's pixels) along the top or the
// bottom of a root window rootHeight pixels high.
StrutPartial StripStrut(const QRect& strip, int rootHeight, bool bottom);

// The device's screen for a strip (its dialogs open there): the larger part of the screen's
// available area beside the strip, above it or below it; empty when none is left.
QRect AreaBesideStrip(const QRect& available, const QRect& strip);

// Before the window is first shown (the window manager reads the type when it maps a window).
void MarkAsDock(QWidget* window);
// Once the window has its final place and height.
void ReserveScreenEdge(QWidget* window, bool bottom);
