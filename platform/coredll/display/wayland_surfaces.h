// Roles this library gives the toolkit's windows on Wayland, where the toolkit itself makes
// only ordinary windows and their menus: a bar held against an output's edge, a window at a
// place of the desktop, a popup of such a window. The window must carry the toolkit's
// Qt::BypassWindowManagerHint (with QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT set before the
// application starts), so that the toolkit gives its surface no role of its own, and must
// not have been shown yet. Each role goes with the window's surface.
#pragma once

#include <QRect>

#include <functional>

class QScreen;
class QWindow;

// Whether the compositor offers layer surfaces.
bool OffersLayerSurfaces();
// The bar: a layer surface on the top layer, anchored to the top (or bottom) edge and both
// sides of the screen's output, height high, with an exclusive zone of its height, taking
// the keyboard once tapped where the compositor gives it on demand. Follows the sizes the compositor gives it; `closed`
// is called when the compositor will show it no more. False when the compositor offers no layer surfaces.
bool MakeBarSurface(QWindow* window, QScreen* screen, bool bottom, int height, std::function<void()> closed);
// A new height for the bar and its exclusive zone.
void SetBarSurfaceHeight(QWindow* window, int height);
// A window at a place of the desktop (in the toolkit's global coordinates) above the bar,
// that takes the keyboard while it needs keys; the newest such window lies on the overlay
// layer, over those it opened from (on the top layer). The window's size changes follow, and
// MovePlacedSurface gives it another place.
bool MakePlacedSurface(QWindow* window, QScreen* screen, const QRect& place);
void MovePlacedSurface(QWindow* window, const QRect& place);
// Whether the window is a bar or placed surface of this library.
bool HasLayerSurface(const QWindow* window);
// The place of a placed surface (in the toolkit's global coordinates), or an empty one.
QRect PlacedSurfacePlace(const QWindow* window);
// A popup of a window with a layer surface, its top-left at `at` in the parent's coordinates
// (moved by the compositor where it would leave the output), taking the pointer and keyboard
// while open where the toolkit tells the serial of the input that opened it.
bool MakePopupSurface(QWindow* popup, QWindow* parent, QPoint at, QSize size);
