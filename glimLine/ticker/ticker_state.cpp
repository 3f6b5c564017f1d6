/*
 * Builds the record with its default options and frees the colour chooser, which it owns.
 */
#include "ticker/ticker_state.h"

#include <new>

#include "coredll/strings.h"

TickerState tickerState;

namespace {
template <std::size_t N>
void FillOptionList(OptionList& list, std::int32_t selected, const WCHAR* const (&items)[N]) {
  list.selected = selected;
  list.count = N;
  // At most 1023 characters are copied into zeroed items, so the last one stays zero.
  for (std::size_t i = 0; i < N; ++i) wcsncpy(list.items[i], items[i], LINE_CHARS - 1);
}
}  // namespace

TickerState::TickerState() {
  FillOptionList(updateIntervals, 3, {u"1 min", u"5 min", u"10 min", u"15 min"});
  FillOptionList(fontSizes, 1, {u"Small", u"Normal", u"Large"});
  FillOptionList(tickerSpeeds, 2, {u"Slowest", u"Slower", u"Normal", u"Faster", u"Fastest"});
  newsCursor = World;
  showWeather = showPdaStatus = showDate = showTime = 1;
  for (std::int32_t& enabled : newsEnabled) enabled = 1;
  refreshNewsPending = refreshQuotesPending = refreshWeatherPending = 0;
  newsSource = 2;
  wcscpy(zipCode, u"07981");
  // On a failed allocation the pointer stays null and construction still succeeds, so a null check
  // is needed before use.
  colorChooser = new (std::nothrow) CHOOSECOLORW{};
  if (colorChooser != nullptr) {
    colorChooser->lStructSize = CHOOSECOLOR_RECORD_SIZE;
    colorChooser->rgbResult = RGB(0xFF, 0xFF, 0x00);  // yellow
    // Points into this same record, so the chooser is valid only while the record lives.
    colorChooser->lpCustColors = customColors;
    colorChooser->Flags = CC_RGBINIT | CC_FULLOPEN;
  }
}

TickerState::~TickerState() {
  delete colorChooser;
  colorChooser = nullptr;
}
