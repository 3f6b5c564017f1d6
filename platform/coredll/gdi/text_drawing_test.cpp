/*
 * Checks text drawing and measuring through the device API, by drawing on memory surfaces and
 * reading the pixels back. Canvas supplies a white surface with an optional font and counts its
 * ink, and DefaultFontWith derives font descriptions from the default one. Where exact pixels
 * matter, a test draws the same text in two ways and compares them: partly visible against whole,
 * or blended from a strip against painted glyph by glyph. Elsewhere sizes are held to ranges,
 * which leave room for rounding to whole pixels.
 */
#include "coredll/text_drawing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "coredll/gdi.h"
#include "coredll/host.h"

namespace {

// A white memory surface with its own bitmap and, optionally, a font of its own.
struct Canvas {
  // Without a description the surface keeps the font its context came with, and font stays null so
  // that the destructor leaves it alone.
  Canvas(int width, int height, const LOGFONTW* description = nullptr)
      : width(width),
        height(height),
        dc(CreateCompatibleDC(nullptr)),
        bitmap(CreateCompatibleBitmap(dc, width, height)) {
    previousBitmap = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Transparent mode makes plain single lines take the strip; a test that wants painted glyphs
    // switches to OPAQUE.
    SetBkMode(dc, TRANSPARENT);
    if (description) {
      font = CreateFontIndirectW(description);
      previousFont = SelectObject(dc, font);
    }
  }
  // Font and bitmap are selected out before they are deleted, and the context goes last because
  // the selections need it.
  ~Canvas() {
    if (font) {
      SelectObject(dc, previousFont);
      DeleteObject(font);
    }
    SelectObject(dc, previousBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Everything but pure white counts as ink, including the faint edges of glyphs, so this and the
  // counts built on it suit only a canvas whose background is still white.
  bool Inked(int x, int y) const { return GetPixel(dc, x, y) != RGB(255, 255, 255); }
  // Rows from the first to the last with any ink, or {-1, -1}.
  std::pair<int, int> InkedRows() const {
    std::pair<int, int> rows{-1, -1};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (Inked(x, y)) {
          // The first inked row is set once, while the last moves on with each inked row. One
          // inked pixel settles a row, so the rest of it is skipped.
          if (rows.first < 0) rows.first = y;
          rows.second = y;
          break;
        }
    return rows;
  }
  int InkCount() const {
    int count = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) count += Inked(x, y);
    return count;
  }
  // Members are initialised in the order declared here, and the bitmap is made from dc, so dc must
  // stay ahead of it.
  int width, height;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ previousBitmap;
  HFONT font = nullptr;
  HGDIOBJ previousFont = nullptr;
};

// The ticker's way of making its font: the surface's default font with a new size.
LOGFONTW DefaultFontWith(LONG height, LONG width, LONG weight) {
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW description{};
  // The description is copied out, so it outlives the context; the face name and the other fields
  // stay those of the default font.
  GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof description, &description);
  DeleteDC(dc);
  description.lfHeight = height;
  description.lfWidth = width;
  description.lfWeight = weight;
  return description;
}

// A single line without prefixes and without DT_CALCRECT or DT_EXPANDTABS goes to the cached line
// whatever its text holds, and DT_NOCLIP leaves only the surface to bound it.
constexpr UINT TICKER_FLAGS = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOCLIP | DT_NOPREFIX;

TEST(TextDrawingTest, TheDefaultFontIsDejaVuSans) {
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW description{};
  ASSERT_EQ(GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof description, &description),
            static_cast<int>(sizeof description));
  EXPECT_EQ(std::u16string(description.lfFaceName), u"DejaVu Sans");
  // A positive height is a cell height, not a character size.
  EXPECT_GT(description.lfHeight, 0);
  DeleteDC(dc);
}

TEST(TextDrawingTest, APositiveHeightIsTheCellHeightOfWhatIsDrawn) {
  for (LONG cell : {10, 12, 15, 20, 32}) {
    LOGFONTW description = DefaultFontWith(cell, 0, FW_BOLD);
    Canvas canvas(200, 60, &description);
    TEXTMETRICW metrics{};
    ASSERT_TRUE(GetTextMetricsW(canvas.dc, &metrics));
    EXPECT_LE(metrics.tmHeight, cell);
    // Character sizes are whole pixels, so not every cell height can be met exactly; one pixel
    // less is accepted.
    EXPECT_GE(metrics.tmHeight, cell - 1);
    // Accent over a capital down to a descender spans nearly the whole cell, never more.
    RECT box{0, 0, 200, 60};
    DrawTextW(canvas.dc, u"\u00c9gjpq", -1, &box, DT_SINGLELINE | DT_NOPREFIX);
    auto [top, bottom] = canvas.InkedRows();
    int inked = bottom - top + 1;
    EXPECT_LE(inked, cell + 1) << "cell " << cell;
    // In whole numbers a cell of 10 needs at least 7 inked rows and one of 32 at least 22.
    EXPECT_GE(inked, cell * 7 / 10) << "cell " << cell;
  }
}

TEST(TextDrawingTest, OutlandishFontDescriptionsGiveAUsableFont) {
  // The smallest and largest values are cut to 2000 either way, -1 is a character size of one
  // pixel and 0 asks for the default height.
  const LONG heights[] = {std::numeric_limits<LONG>::min(), -1, 0, std::numeric_limits<LONG>::max()};
  const LONG widths[] = {std::numeric_limits<LONG>::max(), -5};
  for (LONG height : heights) {
    for (LONG width : widths) {
      LOGFONTW description = DefaultFontWith(height, width, 12345);
      Canvas canvas(10, 10, &description);
      TEXTMETRICW metrics{};
      ASSERT_TRUE(GetTextMetricsW(canvas.dc, &metrics)) << height << " x " << width;
      EXPECT_GT(metrics.tmHeight, 0);
      // The smallest height becomes a character size of 2000, whose cell is taller than 2000;
      // hence the wider limit.
      EXPECT_LE(metrics.tmHeight, 2400);
      SIZE size{};
      EXPECT_TRUE(GetTextExtentPoint32W(canvas.dc, u"abc", 3, &size));
    }
  }
}

TEST(TextDrawingTest, WeightAndWidthChangeTheGlyphs) {
  const std::u16string text = u"Market 1234 News";
  // Returns the width of the whole text and the font's average character width; ink may be null
  // when only the widths matter.
  auto measure = [&](LONG width, LONG weight, int* ink) {
    LOGFONTW description = DefaultFontWith(15, width, weight);
    Canvas canvas(400, 30, &description);
    SIZE size{};
    GetTextExtentPoint32W(canvas.dc, text.c_str(), static_cast<int>(text.size()), &size);
    RECT box{0, 0, 400, 30};
    DrawTextW(canvas.dc, text.c_str(), -1, &box, TICKER_FLAGS);
    if (ink) *ink = canvas.InkCount();
    TEXTMETRICW metrics{};
    GetTextMetricsW(canvas.dc, &metrics);
    return std::pair<LONG, LONG>{size.cx, metrics.tmAveCharWidth};
  };
  int normalInk = 0, boldInk = 0;
  measure(0, FW_NORMAL, &normalInk);
  measure(0, FW_BOLD, &boldInk);
  // Bold must put down over a tenth more ink than normal weight, so a weight that was ignored
  // would fail here.
  EXPECT_GT(boldInk, normalInk * 11 / 10);
  auto [narrowWidth, narrowAverage] = measure(6, FW_BOLD, nullptr);
  auto [wideWidth, wideAverage] = measure(9, FW_BOLD, nullptr);
  EXPECT_NEAR(narrowAverage, 6, 1);
  EXPECT_NEAR(wideAverage, 9, 1);
  // Stretching the average width from 6 to 9 should widen the whole text by 9 / 6 = 1.5 as well.
  EXPECT_NEAR(static_cast<double>(wideWidth) / narrowWidth, 1.5, 0.2);
}

TEST(TextDrawingTest, WordWrappedMeasuringGrowsWithTheText) {
  Canvas canvas(10, 10);
  const std::u16string word = u"headline ";
  int previous = 0;
  for (int words : {1, 6, 20, 60}) {
    std::u16string text;
    for (int i = 0; i < words; ++i) text += word;
    // The box has no height of its own. DT_CALCRECT fills it in, and with the top at 0 the bottom
    // equals the returned height.
    RECT box{0, 0, 120, 0};
    int height = DrawTextW(canvas.dc, text.c_str(), -1, &box, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GT(height, previous) << words << " words";
    EXPECT_EQ(box.bottom, height);
    EXPECT_LE(box.right, 120);
    previous = height;
  }
  // All the calls above only measured, so the canvas must still be blank.
  EXPECT_EQ(canvas.InkCount(), 0);
}

TEST(TextDrawingTest, FitCountIsTheLongestPrefixWithinTheWidth) {
  LOGFONTW description = DefaultFontWith(12, 7, FW_BOLD);
  Canvas canvas(10, 10, &description);
  const std::u16string text = u"Dow 10,523.33 +12.50   World News: rain in Spain";
  const int count = static_cast<int>(text.size());
  SIZE whole{};
  int all = 0;
  // The limit lies far beyond the line, so every character fits and whole holds the full width.
  ASSERT_TRUE(GetTextExtentExPointW(canvas.dc, text.c_str(), count, 1 << 20, &all, nullptr, &whole));
  EXPECT_EQ(all, count);
  // The last two limits test the edge: at the full width everything fits, and one pixel less must
  // drop at least one character.
  for (int limit : {0, 1, 7, 50, 133, whole.cx - 1, whole.cx}) {
    int fit = -1;
    ASSERT_TRUE(GetTextExtentExPointW(canvas.dc, text.c_str(), count, limit, &fit, nullptr, nullptr));
    SIZE prefix{}, longer{};
    // The prefix is measured as a text of its own, which also checks that its width agrees with
    // the position found inside the whole line.
    GetTextExtentPoint32W(canvas.dc, text.c_str(), fit, &prefix);
    EXPECT_LE(prefix.cx, limit) << "limit " << limit;
    // The prefix is the longest only if one more character exceeds the limit; when the whole text
    // fits there is no longer one to try.
    if (fit < count) {
      GetTextExtentPoint32W(canvas.dc, text.c_str(), fit + 1, &longer);
      EXPECT_GT(longer.cx, limit) << "limit " << limit;
    }
  }
  std::vector<int> extents(count);
  // With no fit asked for, the limit of 0 is ignored and all count entries are filled.
  GetTextExtentExPointW(canvas.dc, text.c_str(), count, 0, nullptr, extents.data(), nullptr);
  // The search for the fitting prefix relies on widths that never shrink as characters are added.
  EXPECT_TRUE(std::is_sorted(extents.begin(), extents.end()));
  EXPECT_EQ(extents.back(), whole.cx);
}

TEST(TextDrawingTest, TickerLineIsCentredInItsColourAndLeavesTheBackground) {
  LOGFONTW description = DefaultFontWith(12, 7, FW_BOLD);
  Canvas canvas(240, 20, &description);
  SetTextColor(canvas.dc, RGB(200, 0, 0));
  RECT box{30, 0, 240, 20};
  int height = DrawTextW(canvas.dc, u"HHHH", -1, &box, TICKER_FLAGS);
  EXPECT_GT(height, 0);
  auto [top, bottom] = canvas.InkedRows();
  ASSERT_GE(top, 0);
  // Rows run from 0 to 19, so 19 - bottom counts the empty rows below: ink in rows 5 to 13 leaves
  // 5 above and 6 below.
  EXPECT_NEAR(top, 19 - bottom, 2) << "capitals sit in the middle of the strip, slightly high";
  bool red = false;
  // Edge pixels mix text and background colour, so the test looks along the middle row for one
  // pixel in the pure text colour.
  for (int x = 30; x < 80; ++x) red = red || GetPixel(canvas.dc, x, (top + bottom) / 2) == RGB(200, 0, 0);
  EXPECT_TRUE(red);
  // DT_NOCLIP is set, so it is the line's position that keeps the columns left of the box empty.
  for (int x = 0; x < 30; ++x) EXPECT_FALSE(canvas.Inked(x, 10));
}

// A long line drawn far left of the strip must show exactly the pixels of the same line
// drawn whole: the visible part alone is drawn, and nothing at its edges may go missing.
TEST(TextDrawingTest, APartlyVisibleLineShowsExactlyItsVisiblePart) {
  LOGFONTW description = DefaultFontWith(12, 7, FW_BOLD);
  std::u16string line;
  for (int i = 0; i < 30; ++i) line += u"Quote MSFT 27.50 +0.25   ";
  Canvas whole(5000, 20, &description);
  RECT wide{0, 0, 5000, 20};
  DrawTextW(whole.dc, line.c_str(), -1, &wide, TICKER_FLAGS);
  // Column x of the strip is column x - left of the whole line: at -2999 the strip shows columns
  // 2999 to 3238. Whole-pixel shifts keep the sub-pixel position the same, so the pixels can match
  // exactly.
  for (int left : {0, -37, -503, -2999}) {
    Canvas strip(240, 20, &description);
    RECT box{left, 0, 240, 20};
    DrawTextW(strip.dc, line.c_str(), -1, &box, TICKER_FLAGS);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 240; ++x)
        ASSERT_EQ(GetPixel(strip.dc, x, y), GetPixel(whole.dc, x - left, y))
            << "left " << left << " at " << x << "," << y;
  }
}

// The hook is a plain function without captures, so what it collects has to live outside the test.
std::vector<std::u16string> shownLines;

TEST(TextDrawingTest, EachNewLineIsReportedOnceWhenFirstDrawn) {
  shownLines.clear();
  SetTextShownHook([](LPCWSTR text, int count) { shownLines.emplace_back(text, count); });
  Canvas canvas(240, 20);
  RECT box{0, 0, 240, 20};
  SIZE size{};
  const std::u16string lines[] = {u"first line", u"second line"};
  for (const std::u16string& line : lines) {
    GetTextExtentPoint32W(canvas.dc, line.c_str(), static_cast<int>(line.size()), &size);  // measuring is not showing
    // The line's index is the number of lines drawn before it, so measuring must not have added
    // one.
    EXPECT_EQ(shownLines.size(), static_cast<std::size_t>(&line - lines));
    for (int frame = 0; frame < 3; ++frame) {
      // The line moves as in scrolling; later frames find its shaping in the cache, already marked
      // as shown.
      box.left -= 3;
      DrawTextW(canvas.dc, line.c_str(), -1, &box, TICKER_FLAGS);
    }
  }
  // The hook is shared by the whole library, so it is taken out before the test ends.
  SetTextShownHook(nullptr);
  EXPECT_EQ(shownLines, (std::vector<std::u16string>{u"first line", u"second line"}));
}

TEST(TextDrawingTest, ClippingAndPrefixesFollowTheFlags) {
  Canvas canvas(100, 20);
  // The box is much narrower than the text. The check starts at column 12, two columns past its
  // edge.
  RECT box{0, 0, 10, 20};
  DrawTextW(canvas.dc, u"Wide text", -1, &box, DT_SINGLELINE);
  for (int x = 12; x < 100; ++x) ASSERT_FALSE(canvas.Inked(x, 10)) << "drawn outside the rectangle at x " << x;
  Canvas prefixed(100, 20), plain(100, 20);
  RECT all{0, 0, 100, 20};
  // With prefixes on, the ampersands send this text through Qt's layout, while DT_NOPREFIX below
  // keeps it on the cached line.
  DrawTextW(prefixed.dc, u"&&", -1, &all, DT_SINGLELINE);
  DrawTextW(plain.dc, u"&&", -1, &all, DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_LT(prefixed.InkCount(), plain.InkCount()) << "without DT_NOPREFIX && shows one ampersand";
}

// A line on a transparent background is blended from a strip rendered once; it must give the
// pixels of its glyphs drawn one by one, as a line on an opaque background of the same colour
// is drawn: whole and partly visible, at whole and half pixels, in a slice. Where the edges of
// two glyphs share a pixel the strip holds their joint coverage and blends it once, which may
// round one step apart from blending each glyph in turn.
TEST(TextDrawingTest, ALineBlendedFromItsStripHasThePixelsOfItsGlyphs) {
  struct Case {
    COLORREF text, background;
    RECT box;
    UINT flags;
  };
  // In the second case the box is 17 high, so a cell of 12 starts 2.5 below its top and the strip
  // is rendered at a half-pixel offset.
  const Case cases[] = {
      {RGB(0, 0, 0), RGB(255, 255, 255), {0, 0, 300, 20}, TICKER_FLAGS},
      {RGB(255, 255, 255), RGB(18, 42, 76), {-37, 3, 300, 20}, TICKER_FLAGS},              // half a pixel down
      {RGB(200, 40, 90), RGB(90, 200, 40), {-250, 0, 300, 20}, TICKER_FLAGS},              // its end only
      {RGB(255, 255, 0), RGB(0, 0, 0), {5, 0, 296, 19}, DT_SINGLELINE | DT_CENTER},        // centred
      {RGB(10, 20, 30), RGB(250, 240, 230), {40, 2, 90, 18}, DT_SINGLELINE | DT_VCENTER},  // clipped
  };
  LOGFONTW description = DefaultFontWith(12, 7, FW_BOLD);
  for (const Case& c : cases) {
    // Each canvas makes its own font object, so the two do not share a shaped line or a strip.
    Canvas blended(300, 20, &description), painted(300, 20, &description);
    RECT all{0, 0, 300, 20};
    for (Canvas* canvas : {&blended, &painted}) {
      HBRUSH brush = CreateSolidBrush(c.background);
      FillRect(canvas->dc, &all, brush);
      DeleteObject(brush);
      SetTextColor(canvas->dc, c.text);
      SetBkColor(canvas->dc, c.background);
    }
    // This one setting sends the second canvas to the glyph painter. Its background colour equals
    // the fill, so the opaque background itself does not show.
    SetBkMode(painted.dc, OPAQUE);
    for (Canvas* canvas : {&blended, &painted}) {
      RECT box = c.box;
      DrawTextW(canvas->dc, u"World News: Markets rally, 27.50 +0.25 (\u00c9gjpq)", -1, &box, c.flags);
    }
    int ink = 0, apart = 0;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 300; ++x) {
        const COLORREF got = GetPixel(blended.dc, x, y), want = GetPixel(painted.dc, x, y);
        // Ink is counted against the case's own background, as these canvases are not white.
        ink += got != c.background;
        if (got == want) continue;
        ++apart;
        // Compares the three colour bytes one by one; each may differ by a single step.
        for (int shift : {0, 8, 16})
          ASSERT_LE(std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)), 1)
              << "case " << &c - cases << " at " << x << ", " << y;
      }
    }
    // Two blank canvases would agree as well, so some ink is required.
    EXPECT_GT(ink, 50) << "case " << &c - cases;
    EXPECT_LE(apart, 3) << "case " << &c - cases;
  }
}

// A line too large to keep as a strip (here some 10,000 x 400 pixels) is drawn glyph by glyph.
TEST(TextDrawingTest, AHugeLineIsStillDrawn) {
  LOGFONTW description = DefaultFontWith(400, 0, FW_BOLD);
  Canvas canvas(300, 60, &description);
  // The box is 400 high and starts at -150, so the 60 rows of the canvas show a slice from the
  // middle of the letters.
  RECT box{-20, -150, 300, 250};
  DrawTextW(canvas.dc, u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", -1, &box, TICKER_FLAGS);
  EXPECT_GT(canvas.InkCount(), 1000);
}

}  // namespace
