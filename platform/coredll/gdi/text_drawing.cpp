/*
 * Turns the device API's font descriptions, text measuring and text drawing into Qt fonts, shaped
 * lines and painting. A description is realised when its font object is made, and the metrics and
 * the last shaped line stay with that object's face. DrawTextW sends plain single lines to
 * DrawSingleLine, which blends a rendered strip of the shaped line or paints its visible glyphs;
 * size calculation, prefixes, tabs and multi-line text go through Qt's own layout. The extent
 * functions use the same shaped line, so measuring a text and then drawing it with one font shapes
 * it once.
 */
#include "coredll/text_drawing.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "coredll/host.h"
#include "gdi/gdi_record.h"
#include "gdi/pixel_ratio.h"
#include "user/window_accessible.h"

namespace {

constexpr LONG DEFAULT_CELL_HEIGHT = 13;
// Bounds heights of both signs, so negating a clamped height cannot overflow.
constexpr LONG LARGEST_SIZE = 2000;
TextShownHook textShownHook = nullptr;
const QString FALLBACK_FACE = QStringLiteral("DejaVu Sans");

// The largest pixel size whose cell (ascent + descent) is not taller than cell.
int PixelSizeForCell(QFont font, int cell) {
  // The font is a copy, so trying sizes leaves the caller's font alone. The height at 100 pixels
  // gives a first guess: if it is 117, a cell of 15 starts at 15 / 1.17, rounded to 13.
  font.setPixelSize(100);
  qreal cellPerPixel = QFontMetricsF(font).height() / 100.0;
  int size = std::max(1, qRound(cell / (cellPerPixel > 0 ? cellPerPixel : 1.0)));
  // Uses the whole-pixel metrics that the font object later reports, whose rounding can put the
  // guess a little off. The two loops therefore step down while the cell is too tall and up while
  // the next size still fits; size 1 is kept even if its cell is taller.
  auto cellAt = [&font](int pixels) {
    font.setPixelSize(pixels);
    return QFontMetrics(font).height();
  };
  while (size > 1 && cellAt(size) > cell) --size;
  while (size < cell && cellAt(size + 1) <= cell) ++size;
  return size;
}

QFont RealizeFont(const LOGFONTW& description) {
  const WCHAR* name = description.lfFaceName;
  // The name may fill the whole array without a terminator, so the search for its end stops at
  // LF_FACESIZE.
  QString face = QString::fromUtf16(name, std::find(name, name + LF_FACESIZE, 0) - name);
  QFont font(face.isEmpty() ? FALLBACK_FACE : face);
  font.setFamilies({face.isEmpty() ? FALLBACK_FACE : face, FALLBACK_FACE});
  // A weight of 0 asks for the normal one; others are cut to 100 to 900, so 12345 becomes 900.
  font.setWeight(
      static_cast<QFont::Weight>(std::clamp<LONG>(description.lfWeight ? description.lfWeight : FW_NORMAL, 100, 900)));
  font.setItalic(description.lfItalic);
  font.setUnderline(description.lfUnderline);
  font.setStrikeOut(description.lfStrikeOut);
  // Sizes beyond any screen are cut to one, so the search for the cell size stays short.
  LONG height =
      std::clamp<LONG>(description.lfHeight ? description.lfHeight : DEFAULT_CELL_HEIGHT, -LARGEST_SIZE, LARGEST_SIZE);
  // A negative height is the character size itself, -12 giving 12 pixels, while a positive one is
  // a cell height for which the size has to be searched.
  font.setPixelSize(height < 0 ? std::max<LONG>(1, -height) : PixelSizeForCell(font, height));
  // The width is reached by stretching, in percent of the natural average width at the size just
  // set, so this must follow setPixelSize: 9 wanted over a natural 6 gives 150. A width of 0 or
  // less keeps the natural one.
  if (description.lfWidth > 0) {
    qreal natural = QFontMetricsF(font).averageCharWidth();
    if (natural > 0) font.setStretch(std::clamp(qRound(100.0 * description.lfWidth / natural), 1, 4000));
  }
  return font;
}

// Falls back to the system font when the context's handle is not found or names another kind of
// object, so callers can go straight to the face.
HGDIOBJ DcFont(HDC dc) {
  HGDIOBJ font = FindGdiObject(dc->font);
  return font && font->kind == GdiKind::Font ? font : GetStockObject(SYSTEM_FONT);
}

// A negative count means the text ends at its first zero; otherwise the count is taken as it is
// and zeros inside the text are part of it.
std::size_t TextLength(LPCWSTR text, int count) {
  if (count >= 0) return static_cast<std::size_t>(count);
  std::size_t length = 0;
  while (text[length]) ++length;
  return length;
}

// Shapes text as one line with the font, or reuses the shaping of the same text.
ShapedLine& ShapeLine(HGDIOBJ font, LPCWSTR text, std::size_t length) {
  // Each face keeps a single line. Shaping another text with the same font overwrites it, so the
  // returned reference is good only until then.
  ShapedLine& line = font->face->line;
  if (line.layout && line.text.size() == length && std::equal(text, text + length, line.text.begin())) return line;
  // The text is kept as the caller gave it, before line breaks are replaced, because the
  // comparison above is made with the caller's text. The shown mark and the strip belong to the
  // old text and are reset with it.
  line.text.assign(text, length);
  line.shown = false;
  line.strip = TextStrip{};
  QString shaped(reinterpret_cast<const QChar*>(text), static_cast<qsizetype>(length));
  // Line breaks become spaces one for one, so a character index in the caller's text is also the
  // index in the layout that LineX asks for.
  shaped.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  line.layout = std::make_unique<QTextLayout>(shaped, font->face->font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  line.layout->setTextOption(option);
  line.layout->beginLayout();
  QTextLine first = line.layout->createLine();
  if (first.isValid()) {
    first.setLineWidth(1e6);
    first.setPosition(QPointF(0, 0));
  }
  line.layout->endLayout();
  line.width = first.isValid() ? first.naturalTextWidth() : 0;
  line.runs = line.layout->glyphRuns();
  line.glyphs.clear();
  line.positions.clear();
  line.ascending.clear();
  for (const QGlyphRun& run : line.runs) {
    line.glyphs.append(run.glyphIndexes());
    line.positions.append(run.positions());
    const QList<QPointF>& at = line.positions.last();
    // PaintGlyphs finds the visible glyphs by binary search, which is valid only where the x
    // positions never decrease, so each run records whether that holds.
    line.ascending.append(
        std::is_sorted(at.begin(), at.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); }));
  }
  return line;
}

// Position after the first count characters of a shaped line.
qreal LineX(const ShapedLine& line, int count) {
  QTextLine first = line.layout->lineAt(0);
  return first.isValid() ? first.cursorToX(count) : 0;
}

// Draws the glyphs of the line that can touch the visible area with a painter, for lines
// drawn on an opaque background and lines too large for a strip.
void PaintGlyphs(HDC dc, QImage* image, const ShapedLine& line, const FontCell& cell, QPointF origin,
                 const QRect& visible, const QRectF& inked) {
  QPainter painter(image);
  painter.setClipRect(visible);
  // Only the line's own visible area gets the background colour, not the whole box.
  if (dc->backgroundMode == OPAQUE) painter.fillRect(inked, ToQColor(dc->backgroundColour));
  painter.setPen(ToQColor(dc->textColour));
  // A position is where a glyph starts, so one starting up to this far left of the visible area
  // can still reach into it.
  const qreal reach = cell.maxWidth + 1;
  for (qsizetype i = 0; i < line.runs.size(); ++i) {
    const QList<QPointF>& at = line.positions[i];
    // A run whose positions go back and forth cannot be searched, so it is drawn whole and the
    // painter's clip cuts it.
    if (!line.ascending[i]) {
      painter.drawGlyphRun(origin, line.runs[i]);
      continue;
    }
    // Positions count from the line's origin. With the origin at -503, the visible area from 0 to
    // 239 and a reach of 21, the glyphs kept start from 482 up to 743.
    auto begin = std::lower_bound(at.begin(), at.end(), visible.left() - origin.x() - reach,
                                  [](const QPointF& p, qreal value) { return p.x() < value; });
    auto end = std::upper_bound(begin, at.end(), visible.right() + 1 - origin.x(),
                                [](qreal value, const QPointF& p) { return value < p.x(); });
    if (begin == end) continue;
    qsizetype first = begin - at.begin();
    QGlyphRun part = line.runs[i];
    // setRawData does not copy the arrays; they belong to the cached line, which stays unchanged
    // while the painter draws.
    part.setRawData(line.glyphs[i].constData() + first, at.constData() + first, static_cast<int>(end - begin));
    painter.drawGlyphRun(origin, part);
  }
}

// Blends the visible slice of the line from its strip, rendered the first time the line is
// drawn at this sub-pixel position and pixel ratio. False when the line is too large for a
// strip.
bool BlendFromStrip(HDC dc, QImage* image, ShapedLine& line, QPointF origin, const QRect& visible) {
  const int ratio = ImageRatio(*image);
  const QPointF at = origin * ratio;
  // Rounding down, not towards zero, keeps the fraction from 0 up to 1 left of the surface too:
  // -37.5 gives -38 and 0.5. A line scrolled by whole device pixels thus keeps its fraction and
  // its strip.
  const QPoint whole(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
  const QPointF fraction = at - QPointF(whole);
  if (!line.strip.rendered || line.strip.fraction != fraction || line.strip.ratio != ratio) {
    if (!RenderTextStrip(line.strip, line.runs, fraction, ratio)) return false;
  }
  // The colour is applied while blending, so a change of text colour does not need a new strip.
  const QColor colour = ToQColor(dc->textColour);
  QRect changed = BlendTextStrip(line.strip, *image, whole, ToDevicePixels(visible, ratio), colour.rgb());
  // The strip works in device pixels, but drawn areas are noted in logical ones.
  if (!changed.isEmpty()) NoteDrawn(dc, ToLogicalPixels(changed, ratio));
  return true;
}

// One line drawn from its cached shaping: on a transparent background the visible slice of
// its strip, otherwise the glyphs that can touch the visible part of the surface, so a long
// line costs what its visible part costs.
int DrawSingleLine(HDC dc, QImage* image, HGDIOBJ font, LPCWSTR text, std::size_t length, const QRect& box,
                   UINT format) {
  ShapedLine& line = ShapeLine(font, text, length);
  // The hook hears of a line at its first draw on a real surface after shaping. Measuring leaves
  // the mark unset, and a text shaped again after another one is reported again.
  if (!line.shown && image && textShownHook) textShownHook(line.text.c_str(), static_cast<int>(length));
  if (image) line.shown = true;
  const FontCell& cell = font->face->cell;
  int height = cell.height;
  qreal x = box.left();
  if (format & DT_CENTER)
    x = box.left() + (box.width() - line.width) / 2;
  else if (format & DT_RIGHT)
    x = box.left() + box.width() - line.width;
  qreal y = box.top();
  // Dividing by 2.0 keeps half pixels: a cell of 15 in a box of 20 starts 2.5 down.
  if (format & DT_VCENTER)
    y = box.top() + (box.height() - height) / 2.0;
  else if (format & DT_BOTTOM)
    y = box.top() + box.height() - height;
  if (!image) return height;
  NoteLineDrawn(line.text, x);

  // DT_NOCLIP lifts the limit of the box, but the surface still bounds what is drawn.
  QRect visible = (format & DT_NOCLIP) ? LogicalRect(*image) : box & LogicalRect(*image);
  QRectF inked = QRectF(x, y, line.width, height) & QRectF(visible);
  if (visible.isEmpty() || inked.isEmpty()) return height;
  // When the strip is refused as too large, control falls through to painting the glyphs.
  if (dc->backgroundMode == TRANSPARENT && BlendFromStrip(dc, image, line, QPointF(x, y), visible)) return height;
  PaintGlyphs(dc, image, line, cell, QPointF(x, y), visible, inked);
  // The area is rounded outwards, so partly covered pixels at its edges are noted too.
  NoteDrawn(dc, inked.toAlignedRect());
  return height;
}

// DT_CENTER wins over DT_RIGHT, as in DrawSingleLine. Vertical alignment counts only for single
// lines, and word wrapping only for the others.
int QtTextFlags(UINT format) {
  int flags = (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  if (format & DT_SINGLELINE) {
    flags |= Qt::TextSingleLine;
    flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  } else {
    flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  }
  if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
  if (!(format & DT_NOPREFIX)) flags |= Qt::TextShowMnemonic;
  if (format & DT_NOCLIP) flags |= Qt::TextDontClip;
  return flags;
}

}  // namespace

HGDIOBJ MakeFontObject(const LOGFONTW& description) {
  auto* object = new HGDIOBJ__(GdiKind::Font);
  const QFont font = RealizeFont(description);
  const QFontMetrics m(font);
  object->face = std::make_unique<FontFace>(
      FontFace{description,
               font,
               m,
               FontCell{m.height(), m.ascent(), m.descent(), m.leading(), m.averageCharWidth(), m.maxWidth()},
               {}});
  return AddGdiObject(object);
}

void SetTextShownHook(TextShownHook hook) { textShownHook = hook; }

HFONT CreateFontIndirectW(const LOGFONTW* font) { return font ? MakeFontObject(*font) : nullptr; }

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
  if (!FindDc(dc) || !metrics) return FALSE;
  HGDIOBJ font = DcFont(dc);
  // The internal leading is the cell height less the character size: a cell of 15 at 13 pixels has
  // 2.
  const FontCell& m = font->face->cell;
  *metrics = TEXTMETRICW{m.height,  m.ascent,       m.descent,  m.height - font->face->font.pixelSize(),
                         m.leading, m.averageWidth, m.maxWidth, font->face->font.weight()};
  return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  if (!FindDc(dc)) return 0xFFFFFFFF;
  // Dropping the top byte means that no colour stored here can equal the 0xFFFFFFFF returned for
  // failure.
  return std::exchange(dc->textColour, colour & 0xFFFFFF);
}

COLORREF GetTextColor(HDC dc) { return FindDc(dc) ? dc->textColour : 0xFFFFFFFF; }

COLORREF SetBkColor(HDC dc, COLORREF colour) {
  if (!FindDc(dc)) return 0xFFFFFFFF;
  return std::exchange(dc->backgroundColour, colour & 0xFFFFFF);
}

int SetBkMode(HDC dc, int mode) {
  if (!FindDc(dc) || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(dc->backgroundMode, mode);
}

int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format) {
  if (!FindDc(dc) || !text || !rect) return 0;
  std::size_t length = TextLength(text, count);
  HGDIOBJ font = DcFont(dc);
  // The right and bottom of a RECT lie just outside it, those of a QRect just inside: 0 to 240
  // becomes 0 to 239, still 240 wide.
  QRect box(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
  // An ampersand matters only when prefixes are on, so a text without one may take the short way
  // even without DT_NOPREFIX.
  bool plainLine = (format & DT_SINGLELINE) && !(format & (DT_CALCRECT | DT_EXPANDTABS)) &&
                   ((format & DT_NOPREFIX) || std::find(text, text + length, u'&') == text + length);
  if (plainLine) return DrawSingleLine(dc, SurfaceImage(dc), font, text, length, box, format);

  QString value(reinterpret_cast<const QChar*>(text), static_cast<qsizetype>(length));
  value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  int flags = QtTextFlags(format);
  if (format & DT_CALCRECT) {
    bool wraps = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
    constexpr int UNBOUNDED = 1 << 20;
    QRect limit(rect->left, rect->top, wraps ? std::max(box.width(), 1) : UNBOUNDED, UNBOUNDED);
    // Alignment within so large a limit would only move the bounds far away; just their size is
    // used, and the caller's left and top stay.
    flags &= ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom);
    QRect bounds = font->face->metrics.boundingRect(limit, flags, value);
    rect->right = rect->left + bounds.width();
    rect->bottom = rect->top + bounds.height();
    return bounds.height();
  }
  QImage* image = SurfaceImage(dc);
  if (!image) return font->face->metrics.boundingRect(box, flags, value).height();
  QPainter painter(image);
  painter.setFont(font->face->font);
  painter.setPen(ToQColor(dc->textColour));
  if (dc->backgroundMode == OPAQUE) {
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(ToQColor(dc->backgroundColour));
  }
  QRect drawn;
  painter.drawText(box, flags, value, &drawn);
  painter.end();
  // The reported bounds cover the whole text, so they are cut to the box unless the text could
  // leave it. The returned height stays uncut.
  NoteDrawn(dc, (format & DT_NOCLIP) ? drawn : drawn & box);
  return drawn.height();
}

BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int maxExtent, int* fit, int* extents, SIZE* size) {
  if (!FindDc(dc) || !text || count < 0) return FALSE;
  HGDIOBJ font = DcFont(dc);
  // Empty text has the height of a cell and no width, and leaves the cached line in place.
  if (count == 0) {
    if (fit) *fit = 0;
    if (size) *size = SIZE{0, font->face->cell.height};
    return TRUE;
  }
  const ShapedLine& line = ShapeLine(font, text, static_cast<std::size_t>(count));
  if (size) *size = SIZE{qRound(line.width), font->face->cell.height};
  int fitting = count;
  if (fit) {
    // Rounding the middle up lets the search end: with 3 and 4 left it tries 4, whereas trying 3
    // again would never move low.
    int low = 0, high = count;  // the largest prefix whose width is within maxExtent
    while (low < high) {
      int middle = (low + high + 1) / 2;
      if (qRound(LineX(line, middle)) <= maxExtent)
        low = middle;
      else
        high = middle - 1;
    }
    fitting = *fit = low;
  }
  // Without fit the limit is not applied, so extents must have room for count values. Entry i is
  // the width up to and including character i.
  for (int i = 0; extents && i < fitting; ++i) extents[i] = qRound(LineX(line, i + 1));
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
  return GetTextExtentExPointW(dc, text, count, 0, nullptr, nullptr, size);
}
