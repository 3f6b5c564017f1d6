// The display: how the device layer's windows reach the host's screen. One seam for what a
// window's paint drew, with a presenter for X11 (one put-image request), one for Wayland (a
// surface of the window's own with reused buffers) and the toolkit's own flush as the
// fallback, chosen by the platform in use; the places of top-level windows that the desktop
// must be asked for (the bar, its dialogs, its menu). The rest of this library includes only
// this header of the folder.
#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>

class QImage;
class QPaintDevice;
class QWidget;
class QWindow;

// Shows at once, in one piece, what a paint drew on the widget (the region in its logical
// coordinates) from the widget's image (its whole client area at its pixel ratio). False when
// the widget may be covered by others of the toolkit or cannot be shown this way: then the
// toolkit repaints it.
bool PresentDrawn(QWidget* widget, const QImage& image, const QRegion& drawn);
// Copies a window's image straight into the image the toolkit paints the window's screen
// with (device, the window's client area at origin in it) over the region, in the device's
// coordinates, with no painter; false when the device is not such an image (then the caller
// paints).
bool CopyToScreenImage(const QImage& image, QPaintDevice* device, QPoint origin, const QRegion& region);
// The toolkit repainted the region of the widget from its image: where the widget has a
// surface of its own, that surface shows it too.
void FollowToolkitPaint(QWidget* widget, const QImage& image, const QRegion& region);
// Before a top-level window owned by another is first shown: on Wayland, a window owned by
// the bar is given its place on the desktop (the compositor places ordinary windows itself).
void PrepareOwnedWindow(QWidget* window, const QWidget* owner);
// The bar's place on the desktop: for a layer surface, the edge of its output it is held
// against (the toolkit knows no window's place on Wayland), else its window's geometry.
QRect BarPlace(const QWidget& bar);
// Where a top-level window's client area lies on the desktop: for the bar and a window placed
// beside it on Wayland, where the toolkit knows no window's place, the place they were given.
QPoint WindowOrigin(const QWidget& window);
// A top-level window's geometry moved as little as it takes to be whole on its screen (beside
// the bar, when there is one).
QRect WholeOnScreen(const QRect& geometry);
// A new place (the toolkit's global coordinates) for a top-level window: on Wayland, a window
// given its place by PrepareOwnedWindow goes there.
void FollowOwnedWindowPlace(QWidget* window, const QRect& place);
// Whether the compositor has not yet asked for the widget's next frame.
bool FrameWaits(const QWidget* widget);
// Has the display's own word on whether a top-level window's surface can be seen reach
// window_seen.h from now on: on X11 the server's visibility reports (x11_visibility.h); on
// Wayland the frames the compositor asks for tell it as frames are shown (wayland_present.h).
// Called as the window is shown and whenever it is mapped again.
void FollowVisibility(QWindow* surface);
