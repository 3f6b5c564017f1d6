/*
 * Builds the addresses of quote, weather and news pages from the ticker state and starts their
 * downloads. A refresh that passes its checks resets the slot and its parsed flag, then calls the
 * matching request, which formats the address into a buffer in the state and hands it to the slot.
 * The reset has to come first, because the request downloads into that same slot.
 */
#include "feeds/feed_requests.h"

#include "coredll/strings.h"
#include "feeds/service_settings.h"
#include "feeds/url_escape.h"
#include "ticker/ticker_state.h"
#include "urlmon/urlmon.h"

namespace {
// Paths of the two news services, by category.
constexpr const WCHAR* NEWS_SERVICE_1_PATHS[CATEGORY_COUNT] = {
    u"/wmlabc/abcnewsheadlines?cat=international", u"/wmlabc/abcnewsheadlines?cat=us",
    u"/wmlabc/abcnewsheadlines?cat=money", u"/wmlabc/abcnewsheadlines?entertainment=us",
    u"/wmlabc/abcnewsheadlines?cat=health"};
// Both path tables are read at category - 1, so their order must follow the category numbers:
// Sports is 5 and takes the entry at 4.
constexpr const WCHAR* NEWS_SERVICE_2_PATHS[CATEGORY_COUNT] = {u"/guests/wap/wap/NYT_HomePage",
                                                               u"/guests/wap/wap/National", u"/guests/wap/wap/Business",
                                                               u"/guests/wap/wap/Movies", u"/guests/wap/wap/Sports"};

// A refused request leaves the slot idle, so that the next composition asks again.
void StartDownload(const WCHAR* url, DownloadSlot& slot) {
  if (FAILED(URLOpenPullStreamW(nullptr, url, 0, &slot))) {
    slot.Release();
    // ResetSlot left the status at E_PENDING, which would look like a download still under way.
    slot.status = 0;
  }
}
}  // namespace

void RequestQuote(TickerState& state, int quoteIndex) {
  QuoteSlot& quote = state.quotes[quoteIndex];
  if (quote.symbol[0] == 0) return;
  WCHAR symbol[LINE_CHARS];
  // Escaping keeps the typed text inside its own parameter: "BRK A" becomes "BRK%20A".
  EscapeUrlValue(quote.symbol, symbol, LINE_CHARS);
  wsprintfW(state.quoteUrl, u"http://%s/custom/ftmarkets-com/wml/quote.asp?symb=US:%s",
            GetServiceSettings().quoteServiceHost, symbol);
  StartDownload(state.quoteUrl, quote.slot);
}

void RequestWeather(TickerState& state) {
  if (state.zipCode[0] == 0) return;
  WCHAR zipCode[LINE_CHARS];
  EscapeUrlValue(state.zipCode, zipCode, LINE_CHARS);
  wsprintfW(state.weatherUrl, u"http://%s/pda/pda_5dy.asp?thisZip=%s", GetServiceSettings().weatherServiceHost,
            zipCode);
  StartDownload(state.weatherUrl, state.weatherSlot);
}

void RequestNews(TickerState& state, std::int32_t category) {
  if (!IsCategory(category)) return;
  const ServiceSettings& services = GetServiceSettings();
  WCHAR(&url)[LINE_CHARS] = state.newsUrl[category - 1];
  if (state.newsSource == 1) {
    wsprintfW(url, u"http://%s%s", services.newsService1Host, NEWS_SERVICE_1_PATHS[category - 1]);
  } else {
    wsprintfW(url, u"http://%s%s", services.newsService2Host, NEWS_SERVICE_2_PATHS[category - 1]);
  }
  StartDownload(url, FeedOf(state, category).slot);
}

void RefreshWeather(TickerState& state) {
  if (state.showWeather == 0) return;
  ResetSlot(state.weatherSlot);
  state.weatherParsed = 0;
  RequestWeather(state);
}

void RefreshQuote(TickerState& state, int quoteIndex) {
  QuoteSlot& quote = state.quotes[quoteIndex];
  // Checked before the reset too, so the slot of an unused quote is not touched.
  if (quote.symbol[0] == 0) return;
  ResetSlot(quote.slot);
  quote.parsed = 0;
  RequestQuote(state, quoteIndex);
}

void RefreshAllQuotes(TickerState& state) {
  for (int i = 0; i < QUOTE_COUNT; ++i) RefreshQuote(state, i);
}

void RefreshNews(TickerState& state, std::int32_t category) {
  if (!IsCategory(category) || state.newsEnabled[category - 1] == 0) return;
  NewsFeed& feed = FeedOf(state, category);
  ResetSlot(feed.slot);
  feed.parsed = 0;
  // The display text is left standing until a new page is parsed; only the list is emptied.
  feed.headlines.Clear();
  RequestNews(state, category);
}

void RefreshAllNews(TickerState& state) {
  state.newsCursor = World;
  // Flipped before the loop, since RequestNews reads it to choose host and path: 2 gives 1, then 2
  // again.
  state.newsSource = state.newsSource == 1 ? 2 : 1;
  for (std::int32_t category = World; category <= Sports; ++category) RefreshNews(state, category);
}
