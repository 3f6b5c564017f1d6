#include "feeds/headline_extraction.h"

#include <cstring>

#include "coredll/codepage.h"
#include "coredll/strings.h"
#include "feeds/entities.h"
#include "feeds/service_settings.h"
#include "feeds/trace_line.h"
#include "feeds/url_escape.h"
#include "ticker/ticker_state.h"

namespace {
constexpr std::size_t TEXT_BYTES = 1024;   // display text, label and item text
constexpr std::size_t INDEX_BYTES = 4096;  // the index parameter of a news service 1 headline
constexpr const char* CLOSING = "  ";

constexpr const char* HEADERS[CATEGORY_COUNT] = {
    "Latest World News:  ", "Latest Local News:  ", "Business News:  ", "Entertainment News:  ", "Sports Update:  "};

constexpr const char* SERVICE1_BEGIN = "browser=null\">";
constexpr const char* SERVICE1_END = "</a><br/>";
constexpr const char* SERVICE2_BEGIN = "title=\"OK\">";
constexpr const char* SERVICE2_END = "</option>";

// One run's display text and the working buffers of the headline being taken.
struct HeadlineRun {
  char display[TEXT_BYTES] = {};
  std::size_t length = 0;
  char label[TEXT_BYTES] = {};
  char item[TEXT_BYTES] = {};
  std::int32_t taken = 0;
  Headline record;
};

void AppendDisplay(HeadlineRun& run, const char* text) {
  const std::size_t length = std::strlen(text);
  std::memcpy(run.display + run.length, text, length + 1);
  run.length += length;
}

// Takes the headline between b and e into the display text (its label, then its cleaned
// text) and sets the record's number, title and range. False, with the display text
// unchanged, when the headline does not fit whole with room left for the closing blanks.
bool TakeHeadline(HeadlineRun& run, const char* b, const char* e) {
  const std::size_t itemLength = static_cast<std::size_t>(e - b);
  if (itemLength >= TEXT_BYTES) return false;
  run.record.Reset();
  const std::int32_t number = run.taken + 1;
  sprintfA(run.label, number == 1 ? "[%d] " : "...[%d] ", number);
  std::memcpy(run.item, b, itemLength);
  run.item[itemLength] = 0;
  CleanEntities(run.item);
  const std::size_t cleanLength = std::strlen(run.item);
  if (run.length + std::strlen(run.label) + cleanLength + std::strlen(CLOSING) >= TEXT_BYTES) return false;
  AppendDisplay(run, run.label);
  AppendDisplay(run, run.item);
  MultiByteToWideChar(CP_ACP, 0, run.item, -1, run.record.title, HEADLINE_TEXT_CHARS);
  run.record.number = number;
  run.record.end = static_cast<std::uint32_t>(run.length);
  run.record.start = static_cast<std::uint32_t>(run.length - cleanLength + 1);
  return true;
}

// The record, its link written, goes into the list.
void FinishHeadline(HeadlineRun& run, HeadlineList& headlines) {
  headlines.Append(run.record);
  ++run.taken;
}

// News service 2: headlines are the options of a selection list; links are the category
// address and the item number.
void WalkService2(HeadlineRun& run, const char* page, const WCHAR* newsUrl, HeadlineList& headlines) {
  const std::size_t beginLength = std::strlen(SERVICE2_BEGIN);
  for (const char* begin = std::strstr(page, SERVICE2_BEGIN); begin != nullptr;) {
    const char* b = begin + beginLength;
    const char* e = std::strstr(b, SERVICE2_END);
    if (e == nullptr || !TakeHeadline(run, b, e)) return;
    wnsprintfW(run.record.link, HEADLINE_TEXT_CHARS, u"%s/%d", newsUrl, run.record.number);
    FinishHeadline(run, headlines);
    begin = std::strstr(e + std::strlen(SERVICE2_END), SERVICE2_BEGIN);
  }
}

// News service 1: headlines are links; the story link is the digest address with the
// category's query and the headline's index parameter. False when a headline has no index
// parameter or the category address no "cat".
bool WalkService1(HeadlineRun& run, const char* page, const WCHAR* newsUrl, HeadlineList& headlines) {
  WCHAR digestBase[LINE_CHARS] = {};
  wnsprintfW(digestBase, LINE_CHARS, u"http://%s/wmlabc/abcnewsdigest?", GetServiceSettings().newsService1Host);
  char index[INDEX_BYTES] = {};
  WCHAR wideIndex[INDEX_BYTES] = {};
  WCHAR escapedIndex[INDEX_BYTES] = {};

  const std::size_t beginLength = std::strlen(SERVICE1_BEGIN);
  const char* indexOrigin = page;
  for (const char* begin = std::strstr(page, SERVICE1_BEGIN); begin != nullptr;) {
    const char* b = begin + beginLength;
    const char* e = std::strstr(b, SERVICE1_END);
    if (e == nullptr || !TakeHeadline(run, b, e)) return true;

    const char* indexStart = std::strstr(indexOrigin, "index=");
    if (indexStart == nullptr) return false;
    const char* indexEnd = std::strstr(indexStart, "&amp");
    if (indexEnd == nullptr) return false;
    std::size_t indexLength = static_cast<std::size_t>(indexEnd - indexStart);
    if (indexLength >= INDEX_BYTES) indexLength = INDEX_BYTES - 1;
    std::memcpy(index, indexStart, indexLength);
    index[indexLength] = 0;
    MultiByteToWideChar(CP_ACP, 0, index, -1, wideIndex, INDEX_BYTES);
    // The index comes from the page: escaped, it can only ever be one query parameter.
    EscapeUrlValue(wideIndex, escapedIndex, INDEX_BYTES, "=");

    const WCHAR* category = wcsstr(newsUrl, u"cat");
    if (category == nullptr) return false;
    wnsprintfW(run.record.link, HEADLINE_TEXT_CHARS, u"%s%s&%s%s", digestBase, category, escapedIndex,
               u"&carrier=generic&browser=null");

    indexOrigin = e + std::strlen(SERVICE1_END);
    FinishHeadline(run, headlines);
    begin = std::strstr(indexOrigin, SERVICE1_BEGIN);
  }
  return true;
}
}  // namespace

bool ParseHeadlines(TickerState& state, std::int32_t category) {
  if (!IsCategory(category)) return false;
  NewsFeed& feed = FeedOf(state, category);
  if (!feed.slot.complete) return false;

  HeadlineRun run;
  sprintfA(run.label, "%s", HEADERS[category - 1]);
  AppendDisplay(run, run.label);
  const std::size_t headerLength = run.length;
  feed.headlines.Clear();

  const WCHAR* newsUrl = state.newsUrl[category - 1];
  if (state.newsSource == 1) {
    if (!WalkService1(run, feed.slot.buffer, newsUrl, feed.headlines)) return false;
  } else {
    WalkService2(run, feed.slot.buffer, newsUrl, feed.headlines);
  }
  if (run.length == headerLength) return false;

  AppendDisplay(run, CLOSING);
  MultiByteToWideChar(CP_ACP, 0, run.display, -1, feed.text, LINE_CHARS);
  TraceLine(u"newsString: %s", feed.text);
  return true;
}
