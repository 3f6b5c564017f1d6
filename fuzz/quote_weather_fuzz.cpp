// Quote and weather pages: the same page is read as both.
#include <cstdint>
#include <cstring>

#include "feeds/quote_weather.h"
#include "ticker/ticker_state.h"

namespace {
void FillSlot(DownloadSlot& slot, const std::uint8_t* data, std::size_t size) {
  ResetSlot(slot);
  const std::size_t length = size < DOWNLOAD_LIMIT - 1 ? size : DOWNLOAD_LIMIT - 1;
  std::memcpy(slot.buffer, data, length);
  slot.complete = 1;
  slot.status = 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TickerState* state = new TickerState;
  QuoteSlot& quote = state->quotes[0];
  quote.last = quote.change = state->temperature = NO_VALUE;
  FillSlot(quote.slot, data, size);
  FillSlot(state->weatherSlot, data, size);
  const bool quoted = ParseQuote(*state, 0);
  const bool weather = ParseWeather(*state);
  // No value comes from a page without its marker.
  const char* page = quote.slot.buffer;
  if (quoted && (std::strstr(page, "Last:") == nullptr || std::strstr(page, "Chg:") == nullptr)) __builtin_trap();
  if (weather && std::strstr(page, "Temp:") == nullptr) __builtin_trap();
  return 0;
}
