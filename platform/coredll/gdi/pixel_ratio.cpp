#include "gdi/pixel_ratio.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Device pixel ratios come as sums of floating-point factors: 2 may arrive as 2.0000001.
constexpr qreal RATIO_TOLERANCE = 1e-3;

// x / ratio rounded towards minus infinity.
int FloorDivide(int x, int ratio) { return x >= 0 ? x / ratio : -((-x + ratio - 1) / ratio); }

}  // namespace

int SurfaceRatio(qreal devicePixelRatio) {
  return std::max(1, static_cast<int>(std::ceil(devicePixelRatio - RATIO_TOLERANCE)));
}

QImage MakeSurfaceImage(QSize logical, int ratio) {
  if (logical.width() > INT_MAX / ratio || logical.height() > INT_MAX / ratio) return QImage();
  QImage image(logical * ratio, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  return image;
}

QRect ToLogicalPixels(const QRect& area, int ratio) {
  if (ratio == 1 || area.isEmpty()) return area;
  return QRect(QPoint(FloorDivide(area.left(), ratio), FloorDivide(area.top(), ratio)),
               QPoint(FloorDivide(area.right(), ratio), FloorDivide(area.bottom(), ratio)));
}
