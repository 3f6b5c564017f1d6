/*
 * Runs ParseQuote and ParseWeather over short page texts and compares what they leave in
 * TickerState. FillPage puts a page into a download slot and marks it complete, the case's earlier
 * values go in beforehand, and SameValue judges the outcome. The cases separate a missing marker,
 * which keeps the earlier value, from a marker without a number, which gives 0.0 and still counts
 * as present.
 */
#include "feeds/quote_weather.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ticker/ticker_state.h"

namespace {
// The strict length check and the zeroed buffer leave at least one zero after the text, which the
// parser's strstr and strlen need to stop.
void FillPage(DownloadSlot& slot, const std::string& page) {
  ASSERT_LT(page.size(), DOWNLOAD_BUFFER_SIZE);
  std::memset(slot.buffer, 0, sizeof slot.buffer);
  std::memcpy(slot.buffer, page.data(), page.size());
  slot.complete = 1;
}

// Two absent values count as equal; numbers are compared exactly, and only when both are present.
bool SameValue(double a, double b) { return IsValuePresent(a) == IsValuePresent(b) && (!IsValuePresent(a) || a == b); }

struct QuoteCase {
  const char* name;
  std::string page;
  double lastBefore, changeBefore;
  double last, change;
  bool result;
};

TEST(ParseQuote, TakesTheNumbersAfterTheFirstMarkers) {
  // The offsets skip the marker and one more byte. "Last:" at the very end leaves 5 bytes, less
  // than the offset 6, so 0.0 is set without reading; with a space after it, 6 bytes are left and
  // an empty text is read, again 0.0.
  const QuoteCase cases[] = {
      {"both", "<p>Last: 12.50<br/>Chg: -0.25</p>", NO_VALUE, NO_VALUE, 12.5, -0.25, true},
      {"change first on the page", "Chg: +1.5 x Last: 3", NO_VALUE, NO_VALUE, 3.0, 1.5, true},
      {"last without change", "Last: 41.07", NO_VALUE, NO_VALUE, 41.07, NO_VALUE, false},
      {"two last markers", "Last: 1.25 Last: 9 Chg: 0", NO_VALUE, NO_VALUE, 1.25, 0.0, true},
      {"no number after the marker", "Last: n/a Chg: n/a", NO_VALUE, NO_VALUE, 0.0, 0.0, true},
      {"marker at the very end", "Chg: 2 Last:", NO_VALUE, NO_VALUE, 0.0, 2.0, true},
      {"marker and one byte at the end", "Chg: 2 Last: ", NO_VALUE, NO_VALUE, 0.0, 2.0, true},
      {"no markers keeps earlier values", "<wml>Unknown symbol</wml>", 7.5, -1.0, 7.5, -1.0, true},
      {"no markers, nothing yet", "<wml>Unknown symbol</wml>", NO_VALUE, NO_VALUE, NO_VALUE, NO_VALUE, false},
  };
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = std::make_unique<TickerState>();
    QuoteSlot& quote = state->quotes[3];
    quote.last = c.lastBefore;
    quote.change = c.changeBefore;
    FillPage(quote.slot, c.page);
    EXPECT_EQ(ParseQuote(*state, 3), c.result);
    EXPECT_TRUE(SameValue(quote.last, c.last)) << quote.last;
    EXPECT_TRUE(SameValue(quote.change, c.change)) << quote.change;
    EXPECT_EQ(quote.slot.complete, 1);
  }
}

TEST(ParseQuote, IncompleteSlotIsNotRead) {
  auto state = std::make_unique<TickerState>();
  FillPage(state->quotes[0].slot, "Last: 1 Chg: 2");
  // FillPage has set the flag, so it is cleared afterwards: the numbers are in the buffer and only
  // the flag keeps them from being taken.
  state->quotes[0].slot.complete = 0;
  EXPECT_FALSE(ParseQuote(*state, 0));
  EXPECT_FALSE(IsValuePresent(state->quotes[0].last));
  // QUOTE_COUNT is one past the last index; it and -1 are refused before the quotes array is
  // touched.
  EXPECT_FALSE(ParseQuote(*state, QUOTE_COUNT));
  EXPECT_FALSE(ParseQuote(*state, -1));
}

TEST(ParseWeather, TakesTheTemperatureFourBytesPastTheMarker) {
  // The offset 9 is the 5 characters of "Temp:" and 4 more, the length of "</b>". In
  // "Temp:1234-12" the digits 1234 are therefore skipped and -12 is read.
  struct Case {
    std::string page;
    double before, temperature;
    bool result;
  } const cases[] = {
      {"<td>Temp:</b>68&deg;F</td>", NO_VALUE, 68.0, true},
      {"Temp:1234-12", NO_VALUE, -12.0, true},
      {"<td>Humidity: 40%</td>", NO_VALUE, NO_VALUE, false},
      {"<td>Humidity: 40%</td>", 55.0, 55.0, true},
      {"Temp:", NO_VALUE, 0.0, true},
      // A full page whose last characters are the marker: the value lies past the text.
      {std::string(DOWNLOAD_LIMIT - 1 - 5, 'x') + "Temp:", NO_VALUE, 0.0, true},
  };
  for (const Case& c : cases) {
    // One page is almost as long as a download may be, so only its first 40 characters go into the
    // trace.
    SCOPED_TRACE(c.page.substr(0, 40));
    auto state = std::make_unique<TickerState>();
    state->temperature = c.before;
    FillPage(state->weatherSlot, c.page);
    EXPECT_EQ(ParseWeather(*state), c.result);
    EXPECT_TRUE(SameValue(state->temperature, c.temperature)) << state->temperature;
  }
}
}  // namespace
