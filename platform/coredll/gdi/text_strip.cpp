#include "gdi/text_strip.h"

#include <QPainter>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr int MARGIN = 2;                     // pixels around the glyphs' bounds
constexpr qsizetype LARGEST_STRIP = 1 << 21;  // pixels; larger lines are drawn glyph by glyph

// Two pixels at a time, a 16-bit lane per channel: the compiler maps these onto the
// processor's vector instructions.
using Bytes = std::uint8_t __attribute__((vector_size(8)));
using Words = std::uint16_t __attribute__((vector_size(16)));

// x / 255 per lane (x at most 255 * 255), rounded as the toolkit's own blending does, so a
// blended strip gives exactly the pixels that drawing the glyphs onto the surface gives.
inline Words Divide255(Words x) { return (x + (x >> 8) + 0x80) >> 8; }

// Colour over two pixels with the coverage of each; a pixel without coverage stays as it is.
inline void BlendTwo(std::uint8_t* pixels, Words colour, std::uint8_t first, std::uint8_t second) {
  const Words a = {first, first, first, first, second, second, second, second};
  Bytes under;
  std::memcpy(&under, pixels, sizeof under);
  const Words blended = Divide255(colour * a) + Divide255(__builtin_convertvector(under, Words) * (255 - a));
  const Bytes result = __builtin_convertvector(blended, Bytes);
  std::memcpy(pixels, &result, sizeof result);
}

// The smallest rectangle holding every pixel with coverage, or an empty one.
QRect InkedArea(const QImage& coverage) {
  int top = coverage.height(), bottom = -1, left = coverage.width(), right = -1;
  for (int y = 0; y < coverage.height(); ++y) {
    const uchar* row = coverage.constScanLine(y);
    int first = 0, last = coverage.width() - 1;
    while (first <= last && row[first] == 0) ++first;
    if (first > last) continue;
    while (row[last] == 0) --last;
    top = std::min(top, y);
    bottom = y;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

bool RenderTextStrip(TextStrip& strip, const QList<QGlyphRun>& runs, QPointF fraction, int ratio) {
  strip = TextStrip{};
  strip.fraction = fraction;
  strip.ratio = ratio;
  QRectF laidOut;
  for (const QGlyphRun& run : runs) laidOut |= run.boundingRect();
  const QRectF bounds(laidOut.topLeft() * ratio, laidOut.size() * ratio);
  strip.rendered = true;
  if (bounds.isEmpty()) return true;
  const QRect area(
      QPoint(static_cast<int>(std::floor(bounds.left())) - MARGIN, static_cast<int>(std::floor(bounds.top())) - MARGIN),
      QPoint(static_cast<int>(std::ceil(bounds.right())) + MARGIN,
             static_cast<int>(std::ceil(bounds.bottom())) + MARGIN));
  if (static_cast<qsizetype>(area.width()) * area.height() > LARGEST_STRIP) {
    strip.rendered = false;
    return false;
  }
  // Opaque white on transparent: each pixel's alpha is the glyphs' coverage there. The
  // canvas's pixel ratio has the painter draw the glyphs at that scale.
  QImage canvas(area.size(), QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(ratio);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.setPen(Qt::white);
  for (const QGlyphRun& run : runs) painter.drawGlyphRun((QPointF(-area.topLeft()) + fraction) / ratio, run);
  painter.end();
  QImage coverage = canvas.convertToFormat(QImage::Format_Alpha8);
  const QRect inked = InkedArea(coverage);
  if (inked.isEmpty()) return true;
  strip.coverage = coverage.copy(inked);
  strip.origin = -area.topLeft() - inked.topLeft();
  return true;
}

QRect BlendTextStrip(const TextStrip& strip, QImage& image, QPoint at, const QRect& clip, QRgb colour) {
  assert(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32);
  if (strip.coverage.isNull()) return QRect();
  const QRect placed(at - strip.origin, strip.coverage.size());
  const QRect area = placed & clip & image.rect();
  if (area.isEmpty()) return QRect();
  const quint32 opaque = colour | 0xFF000000;
  Bytes colourBytes;
  std::memcpy(&colourBytes, &opaque, 4);
  std::memcpy(reinterpret_cast<std::uint8_t*>(&colourBytes) + 4, &opaque, 4);
  const Words colourWords = __builtin_convertvector(colourBytes, Words);
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const uchar* from = strip.coverage.constScanLine(y - placed.top()) + (area.left() - placed.left());
    uchar* to = image.scanLine(y) + area.left() * 4;
    const int width = area.width();
    int x = 0;
    // Most of a line's coverage is empty (between the glyphs, above and below them): eight
    // pixels without any are passed over in one test.
    for (; x + 8 <= width; x += 8) {
      std::uint64_t eight;
      std::memcpy(&eight, from + x, sizeof eight);
      if (eight == 0) continue;
      for (int pair = x; pair < x + 8; pair += 2)
        if (from[pair] | from[pair + 1]) BlendTwo(to + pair * 4, colourWords, from[pair], from[pair + 1]);
    }
    for (; x + 1 < width; x += 2)
      if (from[x] | from[x + 1]) BlendTwo(to + x * 4, colourWords, from[x], from[x + 1]);
    if (x < width && from[x]) {  // the last pixel of an odd row
      std::uint8_t pair[8];
      std::memcpy(pair, to + x * 4, 4);
      BlendTwo(pair, colourWords, from[x], 0);
      std::memcpy(to + x * 4, pair, 4);
    }
  }
  return area;
}
