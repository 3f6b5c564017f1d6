// Where the pages take their content from: the invented demonstration content or live
// content from upstream sources. A page builder asks, and never learns which one answered.
// Every call answers at once; the services' threads call it side by side.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "content_model.h"
#include "news_section.h"

class ContentSource {
 public:
  virtual ~ContentSource() = default;
  // A symbol in capitals; nothing when no figures are known for it.
  virtual std::optional<QuoteReport> FindQuote(std::string_view symbol, std::int64_t now) = 0;
  virtual std::optional<WeatherReport> FindWeather(std::string_view zip, std::int64_t now) = 0;
  virtual NewsReport ListNews(const NewsSection& section, std::int64_t now) = 0;
  // A JSON object describing where the content comes from and how fresh it is.
  virtual std::string DescribeStatus(std::int64_t now) = 0;
};
