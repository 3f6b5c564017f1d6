// The live content: headlines from the configured feeds, quotes from the chart source and
// temperatures from the geocoding and forecast sources, always answered at once from what
// the store holds while the refresher keeps it fresh in the background. A symbol or ZIP code
// the store knows nothing of is answered without figures, and fetched.
#pragma once

#include "content_source.h"
#include "live_refresher.h"
#include "live_store.h"

class LiveContent : public ContentSource {
 public:
  explicit LiveContent(const LiveOptions& options) : refresher(options, store) {}
  std::optional<QuoteReport> FindQuote(std::string_view symbol, std::int64_t now) override;
  std::optional<WeatherReport> FindWeather(std::string_view zip, std::int64_t now) override;
  NewsReport ListNews(const NewsSection& section, std::int64_t now) override;
  std::string DescribeStatus(std::int64_t now) override;

 private:
  LiveStore store;
  LiveRefresher refresher;
};
