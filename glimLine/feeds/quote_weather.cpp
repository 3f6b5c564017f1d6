#include "feeds/quote_weather.h"

#include <cstring>

#include "coredll/strings.h"
#include "ticker/ticker_state.h"

namespace {
// Sets value from the number that stands `offset` bytes after the start of the first marker
// on the page; a page without the marker leaves it as it was. An offset that passes the end
// of the page text reads the zeros after it: no number, 0.0.
void TakeValueAfter(const char* page, const char* marker, std::size_t offset, double& value) {
  const char* at = std::strstr(page, marker);
  if (at == nullptr) return;
  const std::size_t rest = std::strlen(at);
  value = offset <= rest ? atof_c(at + offset) : 0.0;
}
}  // namespace

bool ParseQuote(TickerState& state, int quoteIndex) {
  if (quoteIndex < 0 || quoteIndex >= QUOTE_COUNT) return false;
  QuoteSlot& quote = state.quotes[quoteIndex];
  if (quote.slot.complete) {
    TakeValueAfter(quote.slot.buffer, "Last:", 6, quote.last);
    TakeValueAfter(quote.slot.buffer, "Chg:", 5, quote.change);
  }
  return IsValuePresent(quote.last) && IsValuePresent(quote.change);
}

bool ParseWeather(TickerState& state) {
  if (state.weatherSlot.complete) TakeValueAfter(state.weatherSlot.buffer, "Temp:", 9, state.temperature);
  return IsValuePresent(state.temperature);
}
