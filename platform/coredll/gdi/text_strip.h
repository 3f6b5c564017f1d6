// A single line of text rendered once into a strip of coverage (8-bit alpha), then blended in
// any colour onto 32-bit surfaces, each time only the part inside the area asked for: the
// ticker draws one line for hundreds of frames and shows a different slice of it in each.
#pragma once

#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>

// The strip is in device pixels: the glyphs are rendered ratio times as large as the runs
// are laid out, for surfaces of that pixel ratio.
struct TextStrip {
  QImage coverage;           // Format_Alpha8; null when nothing was rendered
  QPoint origin;             // the line's origin (the top-left of its box) in the strip
  QPointF fraction{-1, -1};  // the sub-pixel part of the origin the strip was rendered for
  int ratio = 1;
  bool rendered = false;
};

// Renders the glyph runs at the pixel ratio as drawn with the line's origin at a device
// point whose sub-pixel part is fraction (each coordinate in [0, 1)). False when the line is
// too large for a strip.
bool RenderTextStrip(TextStrip& strip, const QList<QGlyphRun>& runs, QPointF fraction, int ratio);
// Blends the strip in colour onto a 32-bit image with the line's origin at the whole device
// pixel at, inside clip (device pixels); answers the area of the image that changed.
QRect BlendTextStrip(const TextStrip& strip, QImage& image, QPoint at, const QRect& clip, QRgb colour);
