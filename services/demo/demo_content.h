// The demonstration content: invented news from the corpus, a random walk per symbol and a
// lifelike temperature per ZIP code, all fixed by a seed and moving with the clock.
#pragma once

#include <cstdint>

#include "content_source.h"

class DemoContent : public ContentSource {
 public:
  explicit DemoContent(std::uint64_t seed) : seed_(seed) {}
  std::optional<QuoteReport> FindQuote(std::string_view symbol, std::int64_t now) override;
  std::optional<WeatherReport> FindWeather(std::string_view zip, std::int64_t now) override;
  NewsReport ListNews(const NewsSection& section, std::int64_t now) override;
  std::string DescribeStatus(std::int64_t now) override;

 private:
  const std::uint64_t seed_;
};
