/*
 * Checks the ticker strip frame by frame: where the text is drawn, how far it moves, when a new
 * line begins, what a double tap posts, and which icon picture and font are used. Between frames
 * the tests set the shared painting variables, such as scrollOffset, tapX and paused, and then
 * read them back. Pausing holds the offset still, so a chosen position survives the next frame. W
 * is 240, on which the worked numbers below rest.
 */
#include "ticker/paint_ticker.h"

#include <gtest/gtest.h>

#include "testing/painting_fixture.h"

namespace {

using namespace painting_fixture;

TEST_F(TickerPaintingTest, TheBackgroundShowsThroughOutsideTheTextAndTheLineStartsAtWMinusOffset) {
  Start();
  paused = 1;
  const int textWidth = LineWidth();
  ASSERT_GT(textWidth, 50);
  // The text then ends 40 pixels from the right edge. The offset stays below scrollLimit, which is
  // the text width + 210, so no new line is composed.
  scrollOffset = static_cast<std::uint32_t>(textWidth + 40);
  Frame();
  const int left = W - static_cast<int>(scrollOffset);
  HDC strip = GetDC(hwndItem);
  int firstText = -1;
  for (int x = 0; x < W; ++x) {
    for (int y = 0; y < 20; ++y) {
      const bool icon = x >= 1 && x < 17 && y >= 1 && y < 17;
      if (icon || ShowsBackground(strip, x, y)) continue;
      if (firstText < 0) firstText = x;
      EXPECT_TRUE(x >= left - 1 && x <= left + textWidth + 1) << "drawn outside the text at " << x << ", " << y;
    }
  }
  ReleaseDC(hwndItem, strip);
  EXPECT_GE(firstText, left - 1);
  EXPECT_LE(firstText, left + 3);
}

TEST_F(TickerPaintingTest, ALineEntersAtTenPixelsThenMovesAtTheSpeedsStepAndEndsAtItsLimit) {
  Start();
  ASSERT_EQ(scrollOffset, 0u);
  ASSERT_EQ(scrollStep, 10u);
  EXPECT_EQ(scrollLimit, static_cast<std::uint32_t>(W + LineWidth() - 30));
  // Fast entry until scrollOffset + 20 >= W - 30 = 210, that is up to 190.
  std::vector<std::uint32_t> offsets;
  // A frame moves first and picks the next step afterwards. At 180 the sum 180 + 20 = 200 is below
  // 210 and the step stays 10; at 190 it is 210, so the following frame moves 3.
  for (int i = 0; i < 21; ++i) {
    Frame();
    offsets.push_back(scrollOffset);
  }
  EXPECT_EQ(offsets[17], 180u);
  EXPECT_EQ(offsets[18], 190u);
  EXPECT_EQ(offsets[19], 193u) << "Normal moves 3 pixels a frame";
  EXPECT_EQ(offsets[20], 196u);

  const std::uint32_t compositions = composeCount;
  // Six below the limit leaves room for one step of 3; the second step reaches the limit exactly
  // and brings the new line.
  scrollOffset = scrollLimit - 6;
  Frame();
  EXPECT_EQ(scrollOffset, scrollLimit - 3);
  EXPECT_EQ(composeCount, compositions);
  Frame();
  EXPECT_EQ(composeCount, compositions + 1) << "a new line when scrollOffset reaches W + T - 30";
  EXPECT_EQ(scrollOffset, 0u);
  EXPECT_EQ(scrollStep, 10u);
}

TEST_F(TickerPaintingTest, AnEmptyLineIsReplacedWhenTheOffsetReachesWMinus30) {
  tickerState.showDate = 0;
  Start();
  ASSERT_EQ(displayLine[0], 0);
  EXPECT_EQ(scrollLimit, static_cast<std::uint32_t>(W - 30));
  const std::uint32_t compositions = composeCount;
  std::uint32_t before = 0;
  FramesUntil([&] {
    // Keeps the last offset of the empty line. After the fast entry it runs 193, 196 and so on to
    // 208; the next step gives 211, which is past 210.
    if (composeCount == compositions) before = scrollOffset;
    return composeCount != compositions;
  });
  EXPECT_EQ(composeCount, compositions + 1);
  EXPECT_LT(before, static_cast<std::uint32_t>(W - 30));
  EXPECT_GE(before + 3, static_cast<std::uint32_t>(W - 30));
}

TEST_F(TickerPaintingTest, ANewSpeedActsOnTheNextFrameButNotDuringTheFastEntry) {
  Start();
  tickerState.tickerSpeeds.selected = 4;  // "Fastest"
  Frame();
  EXPECT_EQ(scrollStep, 10u);
  EXPECT_EQ(scrollOffset, 10u);
  FramesUntil([] { return scrollStep != 10; });
  EXPECT_EQ(scrollStep, 5u);

  tickerState.tickerSpeeds.selected = 2;  // "Normal"
  Frame();
  EXPECT_EQ(scrollStep, 3u);
  const std::uint32_t offset = scrollOffset;
  tickerState.tickerSpeeds.selected = 4;
  Frame();
  EXPECT_EQ(scrollStep, 5u);
  // The frame still moves by the step chosen in the frame before, so the offset grows by 3 first
  // and by 5 only in the next one.
  EXPECT_EQ(scrollOffset, offset + 3);
  Frame();
  EXPECT_EQ(scrollOffset, offset + 8);
}

TEST_F(TickerPaintingTest, ANewFontSizeStartsANewLineEvenWhilePaused) {
  Start();
  for (int i = 0; i < 30; ++i) Frame();
  const int smallWidth = LineWidth();
  // While paused the offset cannot reach its limit, so only the changed font index can bring the
  // new line.
  paused = 1;
  tickerState.fontSizes.selected = 2;
  CreateTickerFont(hwndItem);
  const std::uint32_t compositions = composeCount;
  Frame();
  EXPECT_EQ(composeCount, compositions + 1);
  EXPECT_EQ(scrollOffset, 0u);
  EXPECT_EQ(lastFontIndex, 2);
  EXPECT_GT(LineWidth(), smallWidth);
  EXPECT_EQ(scrollLimit, static_cast<std::uint32_t>(W + LineWidth() - 30));
}

TEST_F(TickerPaintingTest, ADoubleTapOffTheLineIsDropped) {
  Start();
  paused = 1;
  scrollOffset = 100;  // the line starts at x 140
  Frame();
  struct Case {
    const char* name;
    std::uint32_t x;
    std::uint32_t offset;
    std::uint32_t tapXAfter;
  };
  // A tap at 30 is turned away before tapX is cleared; the other cases clear it. At 120 the
  // distance from the right edge is 120, more than the offset of 100. At W + 5 the unsigned
  // distance wraps to a huge value. With the offset at scrollLimit + 1, the tap at W - 1 lies
  // exactly scrollLimit pixels into the line.
  const Case cases[] = {
      {"in the icon area", 30, 100, 30},
      {"left of the line", 120, 100, 0},
      {"right of the window", W + 5, 100, 0},
      {"past scrollLimit", W - 1, 0, 0},  // offset set to scrollLimit + 1 below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scrollOffset = c.offset ? c.offset : scrollLimit + 1;
    tapX = c.x;
    Frame();
    EXPECT_EQ(tapX, c.tapXAfter);
    EXPECT_EQ(tapEnabled, 1u);
    scrollOffset = 100;
    tapX = 0;
  }
  PumpMessages(20);
  EXPECT_TRUE(tapActions.empty());
}

TEST_F(TickerPaintingTest, ADoubleTapOnTheLineNamesTheCharacterUnderItAndPostsItsTarget) {
  Start();
  paused = 1;
  scrollOffset = 150;  // the line starts at x 90
  const int length = static_cast<int>(wcslen(displayLine));
  struct Case {
    const char* name;
    std::uint32_t x;
    WPARAM target;
  };
  const Case cases[] = {{"on the date", 100, TapDateTime}, {"past the end of the text", W - 2, TapNothing}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tapActions.clear();
    tapEnabled = 1;
    tapX = c.x;
    Frame();
    // A tap at 100 is 100 - 90 = 10 pixels into the line. The number of characters that fit whole
    // into that width is also the index of the character under the tap, as indexes count from 0.
    const int into = static_cast<int>(c.x) - (W - 150);
    int fitting = 0;
    while (fitting < length && TextWidth(displayLine, fitting + 1) <= into) ++fitting;
    EXPECT_EQ(tapCharIndex, static_cast<std::uint32_t>(fitting));
    if (c.x == W - 2) {
      EXPECT_EQ(tapCharIndex, static_cast<std::uint32_t>(length));
    }
    EXPECT_EQ(tapX, 0u);
    EXPECT_EQ(tapEnabled, 0u);
    EXPECT_TRUE(tapActions.empty()) << "the action runs after the frame";
    ASSERT_TRUE(PumpMessagesUntil([] { return !tapActions.empty(); }, 1000));
    EXPECT_EQ(tapActions, std::vector<WPARAM>{c.target});
  }

  // While an action is open no further double tap is resolved.
  tapActions.clear();
  // tapEnabled is still 0 from the last case, so this tap is neither used nor cleared.
  tapX = 100;
  Frame();
  PumpMessages(20);
  EXPECT_EQ(tapX, 100u);
  EXPECT_TRUE(tapActions.empty());
}

TEST_F(TickerPaintingTest, TheIconShowsEachPictureForFiveFramesAndTurnsIn135) {
  const struct {
    std::uint32_t counter;
    int picture;
  } cases[] = {{0, 0}, {4, 0}, {5, 1}, {9, 1}, {130, 26}, {134, 26}, {135, 0}, {140, 1}};
  // The counter divided by 5, modulo 27, picks the picture: 134 gives 26, and 135 gives 27, which
  // is 0 again. The counter itself goes on rising.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.counter);
    spinnerCounter = c.counter;
    EXPECT_EQ(SpinnerFrame(), spinnerIcons[c.picture]);
    EXPECT_EQ(spinnerCounter, c.counter + 1);
  }
}

TEST_F(TickerPaintingTest, EveryFrameDrawsTheNextPictureAlsoWhilePaused) {
  Start();
  paused = 1;
  const std::uint32_t counter = spinnerCounter;
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(spinnerCounter, counter + 5);
  spinnerCounter = 5;  // picture 1
  Frame();
  HDC strip = GetDC(hwndItem);
  std::vector<COLORREF> drawn;
  for (int y = 1; y < 17; ++y)
    for (int x = 1; x < 17; ++x) drawn.push_back(GetPixel(strip, x, y));
  ReleaseDC(hwndItem, strip);
  // Where picture 1 is opaque the strip shows its pixels.
  const std::vector<COLORREF> picture = IconPixels(spinnerIcons[1]);
  // The pixels were read row by row from 1, 1, so entry 17 is the one at 2, 2. Transparent ones
  // are skipped, as the background shows there.
  for (int i = 0; i < 256; ++i) {
    if (picture[i] != ICON_BACKGROUND) {
      EXPECT_EQ(drawn[i], picture[i]) << 1 + i % 16 << ", " << 1 + i / 16;
    }
  }
}

TEST_F(TickerPaintingTest, TheTickerFontFollowsTheFontSizeAndKeepsAFontItDidNotMake) {
  MakeWindows(ITEM_Y);
  LOGFONTW standard{};
  HDC dc = GetDC(hwndItem);
  GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof standard, &standard);
  ReleaseDC(hwndItem, dc);
  const struct {
    std::int32_t fontSize;
    LONG height, width;
  } cases[] = {{0, 10, 6}, {1, 12, 7}, {2, 15, 9}, {7, 12, 7}, {-1, 12, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fontSize);
    HFONT given = CreateFontIndirectW(&standard);
    tickerFont = given;  // as the set-font message leaves it
    tickerState.fontSizes.selected = c.fontSize;
    CreateTickerFont(hwndItem);
    LOGFONTW made{};
    ASSERT_NE(GetObjectW(tickerFont, sizeof made, &made), 0);
    EXPECT_EQ(made.lfHeight, c.height);
    EXPECT_EQ(made.lfWidth, c.width);
    EXPECT_EQ(made.lfWeight, FW_BOLD);
    EXPECT_EQ(std::u16string(made.lfFaceName), std::u16string(standard.lfFaceName));
    // Sizes outside 0 to 2 get the same font as size 1, yet the index keeps the value as it was
    // selected.
    EXPECT_EQ(currentFontIndex, c.fontSize);
    EXPECT_NE(GetObjectW(given, sizeof made, &made), 0) << "a font it did not make was deleted";
    DeleteObject(given);
  }
}

}  // namespace
