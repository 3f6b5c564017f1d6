// The pictures of an icon or bitmap resource. A resource holds one image file, or several PNG
// files one after another: the picture at its own size first, then the same picture drawn at
// two (three ...) times that size for screens of higher pixel density. Shared by the icon
// and bitmap files of this library only.
#pragma once

#include <QImage>

#include <cstddef>
#include <vector>

// The pictures, the first at the resource's own size; empty when the bytes hold none.
std::vector<QImage> DecodeResourceImages(const void* bytes, std::size_t size);
// The scale of a picture against the resource's first: 2 for one twice its width.
inline int PictureScale(const QImage& base, const QImage& picture) {
  return base.width() > 0 ? picture.width() / base.width() : 1;
}
