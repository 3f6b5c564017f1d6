// Headline pages of both news services: the first byte picks the category and the service,
// the rest is the page. Every headline's range must hold its title in the display text.
#include <cstdint>
#include <cstring>

#include "coredll/strings.h"
#include "feeds/headline_extraction.h"
#include "ticker/ticker_state.h"

namespace {
constexpr const WCHAR* SERVICE1_URLS[CATEGORY_COUNT] = {
    u"http://news1/wmlabc/abcnewsheadlines?cat=international", u"http://news1/wmlabc/abcnewsheadlines?cat=us",
    u"http://news1/wmlabc/abcnewsheadlines?cat=money", u"http://news1/wmlabc/abcnewsheadlines?entertainment=us",
    u"http://news1/wmlabc/abcnewsheadlines?cat=health"};

// Walks the headline list and traps on the first broken rule. Ranges are one-based with an
// inclusive end: a three-character title at the very beginning of the text has start 1 and end 3,
// and is compared from text[0]. The number of nodes must also equal the stored count.
void CheckRanges(const NewsFeed& feed) {
  const std::size_t length = wcslen(feed.text);
  if (length >= LINE_CHARS) __builtin_trap();
  std::int32_t count = 0;
  for (const Headline* node = feed.headlines.head; node != nullptr; node = node->next) {
    ++count;
    const std::size_t titleLength = wcslen(node->title);
    if (node->end > length || node->start != node->end + 1 - titleLength) __builtin_trap();
    if (std::memcmp(feed.text + node->start - 1, node->title, titleLength * sizeof(WCHAR)) != 0) __builtin_trap();
  }
  if (count != feed.headlines.count) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TickerState* state = new TickerState;
  if (size < 1) return 0;
  // Categories count from 1, hence the index category - 1 for the URLs. The same byte gives the
  // service: its top bit selects source 1 when set and source 2 when clear.
  const std::int32_t category = 1 + data[0] % CATEGORY_COUNT;
  state->newsSource = (data[0] & 0x80) != 0 ? 1 : 2;
  wcscpy(state->newsUrl[category - 1], SERVICE1_URLS[category - 1]);

  NewsFeed& feed = FeedOf(*state, category);
  ResetSlot(feed.slot);
  // At most 10,239 bytes are copied, so the last byte zeroed by ResetSlot still terminates the
  // page.
  const std::size_t pageLength = size - 1 < DOWNLOAD_LIMIT - 1 ? size - 1 : DOWNLOAD_LIMIT - 1;
  std::memcpy(feed.slot.buffer, data + 1, pageLength);
  feed.slot.complete = 1;
  feed.slot.status = 0;
  if (ParseHeadlines(*state, category)) CheckRanges(feed);
  return 0;
}
