// Device pixels behind the device API's logical ones. Every coordinate and size of the device
// API is in logical pixels, as on the device; the images that windows and bitmaps draw on
// hold ratio x ratio device pixels for each logical one, so that text and pictures are drawn
// at the screen's density. The ratio is a whole number, the screen's device pixel ratio
// rounded up (a screen at 1.25 or 1.5 gets images at 2, which the toolkit scales down as it
// shows them): each logical pixel is a whole block of device pixels, so copies between
// surfaces of one ratio go pixel for pixel and areas drawn side by side meet without seams.
// Shared by the window and drawing files of this library only.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

// The ratio of surfaces shown on a screen of the given device pixel ratio.
int SurfaceRatio(qreal devicePixelRatio);
// The ratio an image of a surface was made with.
inline int ImageRatio(const QImage& image) {
  return image.devicePixelRatio() > 1 ? qRound(image.devicePixelRatio()) : 1;
}
// A surface's image: the logical size at the ratio, device pixels undefined; null when too large.
QImage MakeSurfaceImage(QSize logical, int ratio);
// A logical area in device pixels.
inline QRect ToDevicePixels(const QRect& area, int ratio) {
  return ratio == 1 ? area : QRect(area.topLeft() * ratio, area.size() * ratio);
}
// The smallest logical area holding an area of device pixels.
QRect ToLogicalPixels(const QRect& area, int ratio);
// An image's area in logical pixels.
inline QRect LogicalRect(const QImage& image) {
  const int ratio = ImageRatio(image);
  return QRect(0, 0, image.width() / ratio, image.height() / ratio);
}
