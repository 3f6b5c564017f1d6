// The records behind drawing-surface and drawing-object handles; shared by the drawing,
// text and icon files of this library only.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QRect>
#include <QTextLayout>

#include <memory>
#include <string>

#include "coredll/gdi.h"
#include "coredll/text_drawing.h"
#include "gdi/text_strip.h"

enum class GdiKind { Bitmap, Brush, Font };

// The last single line measured or drawn with a font, shaped once and reused while the
// same text comes again (the ticker draws one line for hundreds of frames).
struct ShapedLine {
  std::u16string text;
  std::unique_ptr<QTextLayout> layout;
  QList<QGlyphRun> runs;
  QList<QList<quint32>> glyphs;     // per run, kept for drawing parts of a run
  QList<QList<QPointF>> positions;  // per run; x rises along the run when ascending is set
  QList<bool> ascending;
  qreal width = 0;
  bool shown = false;  // drawn since it was laid out
  TextStrip strip;     // rendered when first drawn
};

// A font's measures, read once when the font is made.
struct FontCell {
  int height = 0, ascent = 0, descent = 0, leading = 0, averageWidth = 0, maxWidth = 0;
};

// What a font object holds: kept apart so the other objects (a bitmap made every frame)
// build no toolkit font.
struct FontFace {
  LOGFONTW logFont{};
  QFont font;
  QFontMetrics metrics;
  FontCell cell;
  ShapedLine line;
};

struct HGDIOBJ__ {
  explicit HGDIOBJ__(GdiKind kind) : kind(kind) {}
  GdiKind kind;
  bool stock = false;
  int selections = 0;              // surfaces it is selected into
  bool deletePending = false;      // DeleteObject came while selected
  QImage image;                    // bitmap: 32-bit colour, at its pixel ratio (pixel_ratio.h)
  COLORREF colour = 0;             // brush
  bool hollow = false;             // brush that paints nothing
  std::unique_ptr<FontFace> face;  // font
};

struct HDC__ {
  HWND window = nullptr;  // a window's surface draws on the window's backing image
  bool memory = false;
  int ratio = 1;  // a memory surface's pixel ratio, that of the surface it was made compatible with
  HGDIOBJ bitmap = nullptr;
  HGDIOBJ font = nullptr;
  HGDIOBJ brush = nullptr;
  COLORREF textColour = 0x000000;
  COLORREF backgroundColour = 0xFFFFFF;
  int backgroundMode = OPAQUE;
};

HDC FindDc(HDC dc);
HGDIOBJ FindGdiObject(HGDIOBJ object);
// The image a surface draws on, or null (a screen surface, a destroyed window).
QImage* SurfaceImage(HDC dc);
// Tells the window behind a surface, if any, to show the given area again.
void NoteDrawn(HDC dc, const QRect& area);
QColor ToQColor(COLORREF colour);
// A font object from its description (text_drawing.cpp).
HGDIOBJ MakeFontObject(const LOGFONTW& font);
// Registers a new drawing object so its handle validates.
HGDIOBJ AddGdiObject(HGDIOBJ__* object);
