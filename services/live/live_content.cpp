/*
 * Answers requests for quotes, weather, news and status from the store, without waiting for a
 * source. Symbols and postal codes are checked for length and characters first, and one that fails
 * gets no report and does not reach the store, so it starts no fetch.
 */
#include "live_content.h"

#include <algorithm>

namespace {

constexpr std::size_t SYMBOL_LIMIT = 24;
constexpr std::size_t ZIP_LIMIT = 16;

// Lower-case letters do not pass: "abc" is refused where "ABC" is looked up.
bool IsSymbolCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '^' || c == '=' || c == '_';
}

bool IsZipCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '-';
}

// Only texts that can be a symbol or a postal code are looked up, or asked of a source.
template <typename IsCharacter>
bool IsKey(std::string_view text, std::size_t limit, IsCharacter isCharacter) {
  // The empty text needs its own test, since all_of holds for an empty range.
  return !text.empty() && text.size() <= limit && std::all_of(text.begin(), text.end(), isCharacter);
}

}  // namespace

std::optional<QuoteReport> LiveContent::FindQuote(std::string_view symbol, std::int64_t now) {
  if (!IsKey(symbol, SYMBOL_LIMIT, IsSymbolCharacter)) return std::nullopt;
  return store.FindQuote(std::string(symbol), now);
}

std::optional<WeatherReport> LiveContent::FindWeather(std::string_view zip, std::int64_t now) {
  if (!IsKey(zip, ZIP_LIMIT, IsZipCharacter)) return std::nullopt;
  return store.FindWeather(std::string(zip), now);
}

NewsReport LiveContent::ListNews(const NewsSection& section, std::int64_t now) {
  return store.FindNews(section.category, now);
}

std::string LiveContent::DescribeStatus(std::int64_t now) { return store.DescribeStatus(now); }
