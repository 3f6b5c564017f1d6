// The content the four services show, whichever source filled it: headlines with their
// stories, quotes and the temperature. Every text is page text: 8-bit ISO-8859-1 that cannot
// form any marker the ticker searches for, ready to be written into a page as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The ticker's news categories, in its own order.
enum class FeedCategory { World, Local, Business, Entertainment, Sports };
constexpr int FEED_CATEGORY_COUNT = 5;

struct NewsItem {
  std::string title;
  std::string story;       // plain text, without the link
  std::string link;        // the article's address, or empty
  std::int64_t published;  // Unix seconds, 0 when unknown
  int id;                  // positive, stable while the headline stays in its list
};

struct NewsReport {
  std::shared_ptr<const std::vector<NewsItem>> headlines;  // newest first; null or empty: nothing known
  std::int64_t asOf = 0;
};

// Prices in cents, so that a page shows exactly last - previous close as the change.
struct QuoteFigures {
  std::int64_t lastCents;
  std::int64_t previousCloseCents;
  std::int64_t changeCents;  // lastCents - previousCloseCents
};

struct QuoteReport {
  QuoteFigures figures;
  std::int64_t asOf;
};

struct DayForecast {
  int highF;
  int lowF;
  int weekday;  // of the local day, 0 Sunday to 6 Saturday
};

struct WeatherReport {
  int temperatureF;
  std::vector<DayForecast> days;  // from today on; may be empty
  std::int64_t asOf;
};
