/*
 * Checks the text of the date, time, battery, memory, weather and quote segments and the limit on
 * the line's length. The fixture supplies the clock, the power state and the pages; a test then
 * composes a line and compares it, or the range recorded for a segment, with the exact text
 * including trailing spaces. Status segments must also adjoin, each starting where the one before
 * it ends.
 */
#include "ticker/compose_line.h"

#include <gtest/gtest.h>

#include "testing/compose_fixture.h"

namespace {

TEST_F(ComposeTest, DateAndTimeSegmentsFollowTheTwelveHourClock) {
  struct Case {
    WORD hour, minute, second;
    const char16_t* time;
  };
  // Hour 0 shows as 12 AM and hour 12 as 12 PM; from 13 on, 12 is subtracted, so 13:07:03 becomes
  // 1:07:03 PM. The hour is padded with a space and minutes and seconds with a zero, which keeps
  // the width constant.
  const Case cases[] = {
      {0, 5, 9, u"12:05:09 AM    "},  {9, 30, 0, u" 9:30:00 AM    "}, {11, 59, 59, u"11:59:59 AM    "},
      {12, 0, 0, u"12:00:00 PM    "}, {13, 7, 3, u" 1:07:03 PM    "}, {23, 0, 1, u"11:00:01 PM    "},
  };
  for (const Case& c : cases) {
    SYSTEMTIME now = FIXED_TIME;
    now.wHour = c.hour;
    now.wMinute = c.minute;
    now.wSecond = c.second;
    SetClock(now);
    ComposeTickerLine(*state);
    EXPECT_EQ(Range(*state, state->dateStart, state->dateEnd), u"Thr Dec 17, 2026 ") << c.hour;
    EXPECT_EQ(state->timeStart, state->dateEnd);
    EXPECT_EQ(Range(*state, state->timeStart, state->timeEnd), c.time) << c.hour;
  }
}

TEST_F(ComposeTest, EveryDayAndMonthHasItsNameAndABadClockStaysInBounds) {
  const char16_t* days[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thr", u"Fri", u"Sat"};
  const char16_t* months[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                              u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  SYSTEMTIME now = FIXED_TIME;
  for (WORD day = 0; day < 7; ++day) {
    // wDayOfWeek counts from 0 for Sunday but wMonth from 1 for January, hence the + 1 below. The
    // day name comes from this field and is not worked out from the date.
    now.wDayOfWeek = day;
    now.wMonth = static_cast<WORD>(day + 1);
    now.wDay = 3;
    SetClock(now);
    ComposeTickerLine(*state);
    EXPECT_EQ(Range(*state, state->dateStart, state->dateEnd),
              std::u16string(days[day]) + u" " + months[day] + u"  3, 2026 ");
  }
  // The loop above ended with July. wDayOfWeek is still 6, so these months all follow Sat, and
  // seven characters cover "Sat Aug".
  for (WORD month = 8; month <= 12; ++month) {
    now.wMonth = month;
    SetClock(now);
    ComposeTickerLine(*state);
    EXPECT_EQ(Range(*state, state->dateStart, state->dateStart + 7), u"Sat " + std::u16string(months[month - 1]));
  }
  // Each value is one past its valid range: the day name is then empty and the month reads Nul.
  now.wDayOfWeek = 7;
  now.wMonth = 13;
  SetClock(now);
  ComposeTickerLine(*state);
  EXPECT_EQ(Range(*state, state->dateStart, state->dateEnd), u" Nul  3, 2026 ");
}

TEST_F(ComposeTest, BatteryTextCoversEveryPowerState) {
  struct Case {
    BOOL succeeded;
    BYTE acLine, percent;
    DWORD seconds;
    const char16_t* text;
  };
  // A failed call wins over everything, then comes the line state; percentage and time count only
  // when offline. Each is left out when unknown, and a percentage above 100 counts as unknown.
  // Seconds are divided by 60 and rounded down: 5399 gives 89 minutes and 59 gives 0.
  const Case cases[] = {
      {FALSE, AC_LINE_OFFLINE, 50, 600, u"Cannot retrieve battery life information   "},
      {TRUE, AC_LINE_ONLINE, 50, 600, u"Battery connected to AC power   "},
      {TRUE, AC_LINE_UNKNOWN, 50, 600, u"Unknown battery status   "},
      {TRUE, 2, 50, 600, u"Unknown battery status   "},
      {TRUE, AC_LINE_OFFLINE, 87, 5399, u"Battery Life: 87%, 89 min left   "},
      {TRUE, AC_LINE_OFFLINE, 100, 0, u"Battery Life: 100%, 0 min left   "},
      {TRUE, AC_LINE_OFFLINE, 0, BATTERY_LIFE_UNKNOWN, u"Battery Life: 0%   "},
      {TRUE, AC_LINE_OFFLINE, 101, 7200, u"Battery Life: 120 min left   "},
      {TRUE, AC_LINE_OFFLINE, BATTERY_PERCENTAGE_UNKNOWN, 59, u"Battery Life: 0 min left   "},
      {TRUE, AC_LINE_OFFLINE, BATTERY_PERCENTAGE_UNKNOWN, BATTERY_LIFE_UNKNOWN, u"Battery Life unknown   "},
  };
  for (const Case& c : cases) {
    SetPower(c.succeeded, c.acLine, c.percent, c.seconds);
    WCHAR text[LINE_CHARS] = {};
    FormatBatteryText(*state, text);
    EXPECT_EQ(std::u16string(text), c.text);
    ComposeTickerLine(*state);
    EXPECT_EQ(Range(*state, state->batteryStart, state->batteryEnd), c.text);
    EXPECT_EQ(Range(*state, state->memoryStart, state->memoryEnd), u"Memory Usage: 42%   ");
    EXPECT_EQ(state->batteryStart, state->timeEnd);
    EXPECT_EQ(state->memoryStart, state->batteryEnd);
  }
}

TEST_F(ComposeTest, WeatherAndQuotesAppearOnceTheirPagesParse) {
  state->showDate = state->showTime = state->showPdaStatus = 0;
  EnableOnly({});
  wcscpy(state->quotes[0].symbol, u"IBM");
  wcscpy(state->quotes[3].symbol, u"MSFT");
  ArrivePage(state->weatherSlot, "<html>Temp:</b>71.6&deg;F</html>");
  ArrivePage(state->quotes[0].slot, QuotePage("125.5", "-1.25"));
  ArrivePage(state->quotes[3].slot, QuotePage("31.126", "0.5"));
  // The temperature is rounded to whole degrees, 71.6 to 72. Quotes get two decimals and the
  // change a sign, so 31.126 becomes 31.13 and 0.5 becomes +0.50.
  const std::u16string expected = u"Weather 72 F   IBM 125.50 -1.25   MSFT 31.13 +0.50   ";
  EXPECT_EQ(std::u16string(ComposeTickerLine(*state)), expected);
  EXPECT_EQ(state->weatherParsed, 1);
  EXPECT_EQ(state->quotes[0].parsed, 1);
  // Parsed values are shown again without parsing: the pages no longer matter.
  std::memset(state->weatherSlot.buffer, 0, sizeof state->weatherSlot.buffer);
  std::memset(state->quotes[0].slot.buffer, 0, sizeof state->quotes[0].slot.buffer);
  EXPECT_EQ(std::u16string(ComposeTickerLine(*state)), expected);
}

TEST_F(ComposeTest, QuoteWhosePageNeverParsesIsRequestedAgainAtEveryCompositionAndNeverShown) {
  NewsOnly();
  EnableOnly({});
  wcscpy(state->quotes[2].symbol, u"BAD");
  for (int pass = 0; pass < 3; ++pass) {
    ArrivePage(state->quotes[2].slot, QuotePage("10.0", "n/a").substr(0, 24));  // "Last:" but no "Chg:"
    // Cleared in each pass, so a URL found after composing belongs to a request made by that
    // composition.
    state->quoteUrl[0] = 0;
    ComposeTickerLine(*state);
    EXPECT_EQ(Line(*state).find(u"BAD"), std::u16string::npos) << pass;
    // The new request starts the slot over, so the unusable page no longer counts as arrived.
    EXPECT_EQ(state->quotes[2].slot.complete, 0) << pass;
    EXPECT_EQ(state->quotes[2].parsed, 0) << pass;
    EXPECT_NE(std::u16string(state->quoteUrl).find(u"symb=US:BAD"), std::u16string::npos) << pass;
  }
  // A download still in flight is not requested again.
  SetInFlight(state->quotes[2].slot);
  state->quoteUrl[0] = 0;
  ComposeTickerLine(*state);
  EXPECT_EQ(state->quoteUrl[0], 0);
}

TEST_F(ComposeTest, SegmentThatWouldPassTheLineLimitIsLeftOutWholeWhileLaterShorterOnesFit) {
  EnableOnly({World});
  ArrivePage(FeedOf(*state, World).slot, Service2Page({"First story", "Second story"}));
  ComposeTickerLine(*state);
  ASSERT_EQ(state->headlineCategory, World);
  // Positions in the news text count from 1: after the 20-character header and "[1] ", the
  // first headline begins at 25.
  const std::uint32_t oldHeadlineIndex = state->headlineStart + 25;
  EXPECT_EQ(HitTestTicker(*state, oldHeadlineIndex, nullptr), TapHeadline);

  // Long quotes fill the line: one of them no longer fits, a later short one still does,
  // and the news text is left out.
  const std::u16string longSymbol(24, u'L');
  for (int i = 0; i < QUOTE_COUNT - 1; ++i) {
    std::u16string symbol = longSymbol;
    // A different first letter lets each symbol be found in the line. A long quote takes 24 + 1 +
    // 15 + 1 + 15 + 3 = 59 characters, so 19 of them would need 1,121 and cannot all fit.
    symbol[0] = static_cast<char16_t>(u'A' + i);
    wcscpy(state->quotes[i].symbol, symbol.c_str());
    ArrivePage(state->quotes[i].slot, QuotePage("123456789012.5", "-98765432101.5"));
  }
  wcscpy(state->quotes[19].symbol, u"Z");
  ArrivePage(state->quotes[19].slot, QuotePage("1", "0"));
  // Makes World due again, so its text is missing for lack of room and not because another
  // category has its turn.
  state->newsCursor = World;
  ComposeTickerLine(*state);

  const std::u16string line = Line(*state);
  EXPECT_LE(line.size(), 1022u);
  const std::u16string lastFitting = u"Z 1.00 +0.00   ";
  EXPECT_EQ(line.substr(line.size() - lastFitting.size()), lastFitting);
  int shownLong = 0;
  for (int i = 0; i < QUOTE_COUNT - 1; ++i)
    if (line.find(state->quotes[i].symbol) != std::u16string::npos) ++shownLong;
  EXPECT_GT(shownLong, 0);
  EXPECT_LT(shownLong, QUOTE_COUNT - 1);
  EXPECT_EQ(line.find(u"Latest World News"), std::u16string::npos);
  // The headline range of the first line must not answer for the new one, which shows no news.
  // Indexes past the end are tried as well.
  for (std::uint32_t index = 0; index < LINE_CHARS + 2; ++index)
    EXPECT_NE(HitTestTicker(*state, index, nullptr), TapHeadline) << index;
}

TEST_F(ComposeTest, AppendSegmentKeepsAtMost1022Characters) {
  const std::u16string base(1000, u'x');
  struct Case {
    std::size_t length;
    bool appended;
  };
  // 1,000 characters are already there, so 22 more reach the limit of 1,022 exactly and 23 would
  // pass it. An empty text fits and counts as appended.
  for (const Case& c : {Case{0, true}, Case{21, true}, Case{22, true}, Case{23, false}, Case{2000, false}}) {
    wcscpy(state->tickerLine, base.c_str());
    const std::u16string text(c.length, u'y');
    EXPECT_EQ(AppendSegment(*state, text.c_str()), c.appended) << c.length;
    EXPECT_EQ(Line(*state), c.appended ? base + text : base) << c.length;
  }
}

}  // namespace
