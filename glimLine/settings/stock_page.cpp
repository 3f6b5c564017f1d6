// The Stock Quotes page: up to 20 symbols in one edit box and the quote update interval.
#include "coredll/dialogs.h"
#include "coredll/strings.h"
#include "coredll/timers.h"
#include "host/host_variables.h"
#include "resources/resource_ids.h"
#include "settings/options_sheet.h"
#include "settings/settings_store.h"
#include "ticker/ticker_state.h"

namespace {
// The timer's id on hwndItem; stopping and starting it must use the same one.
constexpr UINT_PTR QUOTE_TIMER = 3;
}

// Each used slot adds its symbol and a space. Twenty symbols of 24 characters take 500 characters
// and a terminator, so LINE_CHARS must be at least 501.
void FillStockPage(HWND page, const TickerState& state) {
  WCHAR label[LINE_CHARS] = {};
  wsprintfW(label, u"Stock Quotes   (Max %d)", QUOTE_COUNT);
  SetWindowTextW(GetDlgItem(page, CONTROL_STOCK_STATUS), label);
  SendDlgItemMessageW(page, CONTROL_STOCK_SYMBOLS, WM_CLEAR, 0, 0);
  WCHAR symbols[LINE_CHARS] = {};
  for (const QuoteSlot& quote : state.quotes) {
    if (quote.symbol[0] == 0) continue;
    wcscat(symbols, quote.symbol);
    wcscat(symbols, u" ");
  }
  SendDlgItemMessageW(page, CONTROL_STOCK_SYMBOLS, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(symbols));
  FillOptionCombo(GetDlgItem(page, CONTROL_UPDATE_INTERVAL), state.updateIntervals);
}

// Reads at most LINE_CHARS characters, terminator included, and leaves the splitting to
// ParseSymbolText.
void ParseSymbolList(HWND page, TickerState& state) {
  WCHAR text[LINE_CHARS] = {};
  SendDlgItemMessageW(page, CONTROL_STOCK_SYMBOLS, WM_GETTEXT, LINE_CHARS, reinterpret_cast<LPARAM>(text));
  ParseSymbolText(state, text);
}

void ApplyStockPage(HWND page, TickerState& state) {
  ParseSymbolList(page, state);
  const std::int32_t interval = ChosenOption(GetDlgItem(page, CONTROL_UPDATE_INTERVAL), state.updateIntervals);
  // The timer is restarted for a new choice only, so applying the page unchanged does not delay
  // the next quote update.
  if (interval != state.updateIntervals.selected) {
    state.updateIntervals.selected = interval;
    KillTimer(hwndItem, QUOTE_TIMER);
    SetTimer(hwndItem, QUOTE_TIMER, updateIntervalTable[interval], nullptr);
  }
  // Comes last, so the save sees both the new symbols and the new interval.
  SaveSettings(state);
}
