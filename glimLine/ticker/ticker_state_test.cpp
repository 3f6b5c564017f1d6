/*
 * Checks what a freshly built record holds and how the no-value mark is told from real numbers.
 * The record under test is a separate one, so the global record is not touched.
 */
#include "ticker/ticker_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

TEST(TickerState, NewRecordHoldsTheInitialOptions) {
  // Kept off the stack: the three option lists alone hold 15 texts of 1024 characters, about 30
  // KB.
  auto state = std::make_unique<TickerState>();
  EXPECT_EQ(state->updateIntervals.selected, 3);
  EXPECT_EQ(state->updateIntervals.count, 4u);
  EXPECT_EQ(std::u16string(state->updateIntervals.items[3]), u"15 min");
  EXPECT_EQ(state->fontSizes.selected, 1);
  EXPECT_EQ(std::u16string(state->fontSizes.items[1]), u"Normal");
  EXPECT_EQ(state->tickerSpeeds.selected, 2);
  EXPECT_EQ(state->tickerSpeeds.count, 5u);
  EXPECT_EQ(std::u16string(state->tickerSpeeds.items[4]), u"Fastest");
  EXPECT_EQ(state->newsCursor, World);
  EXPECT_EQ(state->newsSource, 2);
  for (int flag : {state->showWeather, state->showPdaStatus, state->showDate, state->showTime}) EXPECT_EQ(flag, 1);
  for (int enabled : state->newsEnabled) EXPECT_EQ(enabled, 1);
  EXPECT_EQ(std::u16string(state->zipCode), u"07981");
  EXPECT_EQ(state->tickerLine[0], 0);
  EXPECT_EQ(state->headlineCategory, 0);

  for (const QuoteSlot& quote : state->quotes) {
    EXPECT_EQ(quote.symbol[0], 0);
    EXPECT_FALSE(IsValuePresent(quote.last));
    EXPECT_FALSE(IsValuePresent(quote.change));
    EXPECT_EQ(quote.slot.status, 0);
    EXPECT_EQ(quote.slot.complete, 0);
  }
  EXPECT_FALSE(IsValuePresent(state->temperature));
  for (const NewsFeed& feed : state->feeds) EXPECT_EQ(feed.headlines.count, 0);

  ASSERT_NE(state->colorChooser, nullptr);
  EXPECT_EQ(state->colorChooser->lStructSize, 36u);
  // RGB puts red in the low byte, so yellow (FF, FF, 00) reads as 0x0000FFFF.
  EXPECT_EQ(state->colorChooser->rgbResult, 0x0000FFFFu);
  EXPECT_EQ(state->colorChooser->lpCustColors, state->customColors);
  EXPECT_EQ(state->colorChooser->Flags, 3u);
}

TEST(TickerState, NoValueIsComparedBitForBit) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &NO_VALUE, sizeof bits);
  EXPECT_EQ(bits, 0x40C387FFFCB923A3ull);
  EXPECT_DOUBLE_EQ(NO_VALUE, 9999.9999);
  // Only 0.0000000001 below the mark, yet a value: a comparison with a tolerance would lose it.
  EXPECT_TRUE(IsValuePresent(9999.9998999999));
  EXPECT_TRUE(IsValuePresent(0.0));
  // The closest double below the mark, one unit in the last place away.
  EXPECT_TRUE(IsValuePresent(std::nextafter(NO_VALUE, 0.0)));
}
