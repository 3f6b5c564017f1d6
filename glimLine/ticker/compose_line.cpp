/*
 * Builds the ticker line anew at each call of ComposeTickerLine: clock and device segments, then
 * weather, quotes and news. A downloaded page is parsed once and its values reused, while a source
 * without a usable page is left out of the line and requested unless its download is still
 * running. The ranges noted while appending are character positions that HitTestTicker compares
 * with a tapped one, so they fit only the latest line. The news cursor and the two counters last
 * between calls and decide which category comes next and when all news is fetched again.
 */
#include "ticker/compose_line.h"

#include "coredll/strings.h"
#include "coredll/system_info.h"
#include "feeds/feed_requests.h"
#include "feeds/headline_extraction.h"
#include "feeds/quote_weather.h"
#include "feeds/trace_line.h"
#include "ole32/com.h"
#include "viewer/story_fetch.h"

std::uint32_t composeCount = 0;
std::uint32_t connectingCount = 0;

namespace {
constexpr std::size_t NAME_CHARS = 25;
// SYSTEMTIME counts weekdays from 0 for Sunday but months from 1, hence the extra entry before
// January.
constexpr WCHAR DAY_NAMES[7][NAME_CHARS] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thr", u"Fri", u"Sat"};
constexpr WCHAR MONTH_NAMES[13][NAME_CHARS] = {u"Nul", u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                               u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
// The news categories' formats of the trace line, in category order.
constexpr const WCHAR* TRACE_FORMATS[CATEGORY_COUNT] = {u"World News: %s", u"Local News: %s", u"Business News: %s",
                                                        u"Entertainment News: %s", u"Sports: %s"};
constexpr const WCHAR* CONNECTING_TEXT = u"Latest News: Connecting....";
constexpr std::uint32_t CONNECTING_LIMIT = 5;
constexpr std::uint32_t NEWS_REFRESH_PERIOD_SERVICE_1 = 50;
constexpr std::uint32_t NEWS_REFRESH_PERIOD_SERVICE_2 = 200;

std::uint32_t LineLength(const TickerState& state) { return static_cast<std::uint32_t>(wcslen(state.tickerLine)); }

// A clock reading outside the tables gets no day name, or the unused month entry.
const WCHAR* DayName(WORD dayOfWeek) { return dayOfWeek < 7 ? DAY_NAMES[dayOfWeek] : u""; }
const WCHAR* MonthName(WORD month) { return month <= 12 ? MONTH_NAMES[month] : MONTH_NAMES[0]; }

// Appends a segment that can be tapped, recording where it stands; a segment that does not
// fit gets an empty range.
void AppendTappable(TickerState& state, const WCHAR* text, std::uint32_t& start, std::uint32_t& end) {
  // The end is exclusive. The date "Thr Dec 17, 2026 " at the start of the line gets 0 to 17, and
  // a time of 15 characters after it gets 17 to 32.
  start = LineLength(state);
  AppendSegment(state, text);
  end = LineLength(state);
}

// A segment that is switched off cannot be tapped where it stood before.
void ClearRange(std::uint32_t& start, std::uint32_t& end) { start = end = 0; }

void FormatDateText(const SYSTEMTIME& now, WCHAR (&output)[LINE_CHARS]) {
  wsprintfW(output, u"%s %s %2u, %4u ", DayName(now.wDayOfWeek), MonthName(now.wMonth), unsigned{now.wDay},
            unsigned{now.wYear});
}

// The 12-hour clock: hour 0 is 12 AM, hour 12 is 12 PM.
void FormatTimeText(const SYSTEMTIME& now, WCHAR (&output)[LINE_CHARS]) {
  const unsigned hour = now.wHour, minute = now.wMinute, second = now.wSecond;
  if (hour == 0) {
    wsprintfW(output, u"12:%02u:%02u AM    ", minute, second);
  } else if (hour < 12) {
    wsprintfW(output, u"%2u:%02u:%02u AM    ", hour, minute, second);
  } else if (hour == 12) {
    wsprintfW(output, u"%2u:%02u:%02u PM    ", hour, minute, second);
  } else {
    // Hour 13 becomes " 1". The padding gives the segment the same 15 characters at any hour, so
    // the segments after it keep their positions.
    wsprintfW(output, u"%2u:%02u:%02u PM    ", hour - 12, minute, second);
  }
}

// One source's turn in a composition: true when its value can be shown, parsing a page that
// has arrived. A page that does not parse, and a source with no request in flight, are
// requested again.
template <typename Parse, typename Refresh>
bool ParseOrRefreshSource(const DownloadSlot& slot, std::uint8_t& parsed, Parse parse, Refresh refresh) {
  if (slot.complete) {
    if (parsed == 1) return true;
    if (parse()) {
      parsed = 1;
      return true;
    }
    refresh();
    return false;
  }
  // A running download is left to finish; without this test each composition would request the
  // page again.
  if (slot.status != E_PENDING) refresh();
  return false;
}

void ShowNews(TickerState& state, std::int32_t category) {
  NewsFeed& feed = FeedOf(state, category);
  TraceLine(TRACE_FORMATS[category - 1], feed.text);
  state.headlineCategory = category;
  // The range begins one character into the text: on a line of 40 characters it starts at 41. If
  // the text does not fit, the end stays at 40 and the range holds nothing.
  state.headlineStart = LineLength(state) + 1;
  AppendSegment(state, feed.text);
  state.headlineEnd = LineLength(state);
}

// Shows the category under the cursor, or moves the cursor on; answers whether news was shown.
bool ComposeNews(TickerState& state) {
  bool shown = false;
  for (std::int32_t category = World; category <= Sports; ++category) {
    if (state.newsEnabled[category - 1] != 1 || state.newsCursor != category) continue;
    NewsFeed& feed = FeedOf(state, category);
    if (ParseOrRefreshSource(
            feed.slot, feed.parsed, [&] { return ParseHeadlines(state, category); },
            [&] { RefreshNews(state, category); })) {
      ShowNews(state, category);
      shown = true;
    } else {
      // If the cursor lands on a later category, this same loop still reaches it; one that wraps
      // round to an earlier category is not reached in this pass.
      AdvanceNewsCursor(state);
    }
  }
  return shown;
}

bool IsAnyFeedComplete(const TickerState& state) {
  for (const NewsFeed& feed : state.feeds)
    if (feed.slot.complete) return true;
  return false;
}

std::int32_t CountEnabledCategories(const TickerState& state) {
  std::int32_t count = 0;
  for (std::int32_t enabled : state.newsEnabled)
    if (enabled == 1) ++count;
  return count;
}

// The caller raises composeCount first, since a count of 0 would be due at once. Service 1 is due
// at counts 50, 100 and 150, service 2 at 200 and 400.
bool IsNewsRefreshDue(const TickerState& state) {
  return (state.newsSource == 2 && composeCount % NEWS_REFRESH_PERIOD_SERVICE_2 == 0) ||
         (state.newsSource == 1 && composeCount % NEWS_REFRESH_PERIOD_SERVICE_1 == 0);
}

// Moves the cursor to the category after it; 5 is followed by 1.
void StepNewsCursor(TickerState& state) {
  // A cursor outside 0 to 4 restarts at World, so after a step newsCursor - 1 is a valid index
  // into newsEnabled.
  state.newsCursor = state.newsCursor >= 0 && state.newsCursor < Sports ? state.newsCursor + 1 : World;
}

// Each flag is cleared before its refresh runs, so one that is set again meanwhile is kept for the
// next composition.
void RunPendingRefreshes(TickerState& state) {
  if (state.refreshNewsPending == 1) {
    state.refreshNewsPending = 0;
    RefreshAllNews(state);
  }
  if (state.refreshQuotesPending == 1) {
    state.refreshQuotesPending = 0;
    RefreshAllQuotes(state);
  }
  if (state.refreshWeatherPending == 1) {
    state.refreshWeatherPending = 0;
    RefreshWeather(state);
  }
}
}  // namespace

// Appends the text whole or not at all. The joined length can reach LINE_CHARS - 2, which leaves
// room for the closing zero; on false the line is unchanged.
bool AppendSegment(TickerState& state, const WCHAR* text) {
  if (wcslen(text) + wcslen(state.tickerLine) + 1 >= LINE_CHARS) return false;
  wcscat(state.tickerLine, text);
  return true;
}

// The result points into the state's own buffer, which the next call clears and fills again.
const WCHAR* ComposeTickerLine(TickerState& state) {
  for (WCHAR& c : state.tickerLine) c = 0;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  WCHAR scratch[LINE_CHARS];

  if (state.showDate != 0) {
    FormatDateText(now, scratch);
    AppendTappable(state, scratch, state.dateStart, state.dateEnd);
  } else {
    ClearRange(state.dateStart, state.dateEnd);
  }

  if (state.showTime != 0) {
    FormatTimeText(now, scratch);
    AppendTappable(state, scratch, state.timeStart, state.timeEnd);
  } else {
    ClearRange(state.timeStart, state.timeEnd);
  }

  if (state.showPdaStatus != 0) {
    scratch[0] = 0;
    FormatBatteryText(state, scratch);
    AppendTappable(state, scratch, state.batteryStart, state.batteryEnd);
    scratch[0] = 0;
    FormatMemoryText(state, scratch);
    AppendTappable(state, scratch, state.memoryStart, state.memoryEnd);
  } else {
    ClearRange(state.batteryStart, state.batteryEnd);
    ClearRange(state.memoryStart, state.memoryEnd);
  }

  // The switch is tested first, so weather that is turned off is neither parsed nor requested
  // here.
  if (state.showWeather != 0 && ParseOrRefreshSource(
                                    state.weatherSlot, state.weatherParsed, [&] { return ParseWeather(state); },
                                    [&] { RefreshWeather(state); })) {
    wsprintfW(scratch, u"Weather %2.0f F   ", state.temperature);
    AppendSegment(state, scratch);
  }

  for (int i = 0; i < QUOTE_COUNT; ++i) {
    QuoteSlot& quote = state.quotes[i];
    if (quote.symbol[0] == 0) continue;
    if (ParseOrRefreshSource(
            quote.slot, quote.parsed, [&] { return ParseQuote(state, i); }, [&] { RefreshQuote(state, i); })) {
      // IBM at 25.5 with a change of 1.25 reads "IBM 25.50 +1.25"; the plus flag gives a rise its
      // sign.
      wsprintfW(scratch, u"%s %2.2f %+2.2f   ", quote.symbol, quote.last, quote.change);
      AppendSegment(state, scratch);
    }
  }

  const bool newsShown = ComposeNews(state);

  ++composeCount;
  // The connecting text appears only while some category is enabled and no feed has a complete
  // page. With nothing enabled there is nothing to wait for, so that case takes the first branch.
  if (newsShown || IsAnyFeedComplete(state) || CountEnabledCategories(state) == 0) {
    if (IsNewsRefreshDue(state)) {
      state.refreshNewsPending = 1;
    } else {
      AdvanceNewsCursor(state);
    }
  } else {
    AppendSegment(state, CONNECTING_TEXT);
    // Every fifth line with the connecting text asks for all the news again and restarts the
    // count.
    if (++connectingCount >= CONNECTING_LIMIT) {
      connectingCount = 0;
      state.refreshNewsPending = 1;
    }
  }

  // This comes last so that a news refresh asked for just above starts in the same call, after the
  // pages at hand have been read.
  RunPendingRefreshes(state);
  return state.tickerLine;
}

void FormatBatteryText(TickerState&, WCHAR* output) {
  SYSTEM_POWER_STATUS_EX power{};
  if (!GetSystemPowerStatusEx(&power, FALSE)) {
    wnsprintfW(output, LINE_CHARS, u"Cannot retrieve battery life information   ");
    return;
  }
  if (power.ACLineStatus == AC_LINE_ONLINE) {
    wnsprintfW(output, LINE_CHARS, u"Battery connected to AC power   ");
    return;
  }
  if (power.ACLineStatus != AC_LINE_OFFLINE) {
    wnsprintfW(output, LINE_CHARS, u"Unknown battery status   ");
    return;
  }
  const int percent = power.BatteryLifePercent;
  // Windows reports an unknown percentage as 255, so a value above 100 is not shown.
  const bool percentKnown = percent <= 100;
  const bool timeKnown = power.BatteryLifeTime != BATTERY_LIFE_UNKNOWN;
  // BatteryLifeTime is in seconds: 5400 gives 90 minutes. For an unknown time the result is not
  // used.
  const int minutes = static_cast<int>(power.BatteryLifeTime / 60);
  if (percentKnown && timeKnown) {
    wnsprintfW(output, LINE_CHARS, u"Battery Life: %d%c, %d min left   ", percent, int{u'%'}, minutes);
  } else if (percentKnown) {
    wnsprintfW(output, LINE_CHARS, u"Battery Life: %d%c   ", percent, int{u'%'});
  } else if (timeKnown) {
    wnsprintfW(output, LINE_CHARS, u"Battery Life: %d min left   ", minutes);
  } else {
    wnsprintfW(output, LINE_CHARS, u"Battery Life unknown   ");
  }
}

void FormatMemoryText(TickerState&, WCHAR* output) {
  MEMORYSTATUS memory{};
  memory.dwLength = sizeof memory;
  GlobalMemoryStatus(&memory);
  wnsprintfW(output, LINE_CHARS, u"Memory Usage: %d%c   ", static_cast<int>(memory.dwMemoryLoad), int{u'%'});
}

// Steps before it looks, so the current category gives way even when its page is complete. With
// all five enabled and complete, the cursor goes from 2 to 3 and from 5 to 1.
void AdvanceNewsCursor(TickerState& state) {
  StepNewsCursor(state);
  const std::int32_t enabledCount = CountEnabledCategories(state);
  for (std::int32_t i = 0; i < enabledCount; ++i) {
    if (state.newsEnabled[state.newsCursor - 1] == 1 && FeedOf(state, state.newsCursor).slot.complete) return;
    StepNewsCursor(state);
  }
}

// The index is a character position in the latest line. A cleared range, 0 to 0, matches no index.
// The headline comes last, so a tap on the clock or device segments never reaches the article
// functions; a newsSource other than 1 is treated as service 2.
TapTarget HitTestTicker(TickerState& state, std::uint32_t index, WCHAR* storyBuffer) {
  const auto within = [index](std::uint32_t start, std::uint32_t end) { return start <= index && index < end; };
  if (within(state.timeStart, state.timeEnd)) return TapDateTime;
  if (within(state.dateStart, state.dateEnd)) return TapDateTime;
  if (within(state.batteryStart, state.batteryEnd)) return TapBattery;
  if (within(state.memoryStart, state.memoryEnd)) return TapMemory;
  const bool onHeadline = state.newsSource == 1 ? FetchArticleService1(state, index, storyBuffer)
                                                : FetchArticleService2(state, index, storyBuffer);
  return onHeadline ? TapHeadline : TapNothing;
}
