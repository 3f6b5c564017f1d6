/*
 * Fits text to the ticker's limits by bytes: either whole headlines are counted until the next
 * would overflow, or one text is cut.
 */
#include "line_budget.h"

#include <string_view>

namespace {

constexpr std::size_t LONGEST_HEADER = 21;  // "Entertainment News:  "
constexpr std::size_t CLOSING_BLANKS = 2;
constexpr std::string_view ELLIPSIS = " ...";

}  // namespace

std::size_t CountShownHeadlines(const std::vector<NewsItem>& headlines) {
  std::size_t length = LONGEST_HEADER + CLOSING_BLANKS;
  for (std::size_t n = 1; n <= headlines.size(); ++n) {
    length += (n == 1 ? 3 : 6) + std::to_string(n).size() + headlines[n - 1].title.size();
    if (length > DISPLAY_TEXT_LIMIT) return n - 1;
  }
  return headlines.size();
}

std::string ShortenText(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  if (limit <= ELLIPSIS.size()) return text.substr(0, limit);
  const std::size_t room = limit - ELLIPSIS.size();
  // The blank may sit at room itself: "alpha beta gamma" with limit 10 has room 6, finds the blank
  // at 5 and gives "alpha ...".
  std::size_t cut = text.rfind(' ', room);
  if (cut == std::string::npos || cut == 0) cut = room;
  return text.substr(0, cut) + std::string(ELLIPSIS);
}
