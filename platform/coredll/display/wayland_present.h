// Showing a window's new pixels on Wayland straight from the window's own image: each window
// that presents frames gets a surface of its own, a subsurface of its top-level window's
// surface lying exactly over it that lets input through, with a few shared-memory buffers
// that are reused. A frame copies only what changed since that buffer was last shown, marks
// only that as damaged, and is committed only when the compositor has asked for a frame; in
// between, frames gather in the buffer that waits. A frame asked for and unanswered for a
// second tells window_seen.h that the surface cannot be seen (the compositor asks for none
// while it does not show the surface, minimized or on another workspace); the answer, when it
// comes, that it can again. The toolkit's own path (its backing store,
// which copies whole window buffers) is left to everything else. Shared by the display files
// of this library only.
#pragma once

class QImage;
class QRegion;
class QWidget;

// Shows the region (the widget's logical coordinates) of the widget's image (its whole
// client area at its pixel ratio); false, having shown nothing, when the application is not
// on Wayland or the image cannot be shown this way (then the toolkit shows it).
bool PresentOnWayland(QWidget* widget, const QImage& image, const QRegion& region);
// Takes the widget's own surface away (the toolkit shows the widget again), when the toolkit
// must draw over it.
void WithdrawFromWayland(QWidget* widget);
// Whether the widget has a surface of its own.
bool HasOwnSurface(const QWidget* widget);
// Whether the compositor has not yet asked for the widget's next frame (it does not while the
// surface cannot be seen), so that a frame drawn now would wait.
bool WaylandFrameWaits(const QWidget* widget);
