// Showing a window's new pixels on an X server straight from the toolkit's image of the
// window: one put-image request onto the window, sent at once. The toolkit's own flush
// uploads into a server-side copy of the whole window and copies from there, cutting partial
// rows into a fresh buffer first; for a frame of a ticker that is most of the frame's cost.
// Shared by the paint cycle of this library only.
#pragma once

class QImage;
class QRegion;
class QWindow;

// Puts the image's pixels over the region (the window's logical coordinates, the image being
// the window's whole screen image at its device pixel ratio) onto the window's X window and
// flushes the connection. False, having sent nothing, when the window is not on an X server
// or the image's pixels are not laid out as the window's (then the toolkit flushes).
bool PutOnX11Window(QWindow* window, const QImage& image, const QRegion& region);
