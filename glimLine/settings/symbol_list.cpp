// The stock symbols typed into the Stock Quotes page, split into the quote slots.
#include "coredll/strings.h"
#include "settings/options_sheet.h"
#include "ticker/ticker_state.h"

namespace {
constexpr std::size_t SYMBOL_LETTERS = SYMBOL_CHARS - 1;
}

// Letters of any script make up a symbol; everything else separates symbols. A word longer
// than a symbol holds keeps its first letters; the slots after the last word are emptied.
void ParseSymbolText(TickerState& state, const WCHAR* text) {
  int slot = 0;
  std::size_t letters = 0;
  bool inWord = false;
  for (const WCHAR* c = text; *c != 0 && slot < QUOTE_COUNT; ++c) {
    WCHAR* symbol = state.quotes[slot].symbol;
    if (iswalpha(*c)) {
      if (letters < SYMBOL_LETTERS) symbol[letters] = *c;
      ++letters;
      inWord = true;
      continue;
    }
    if (inWord) {
      symbol[letters < SYMBOL_LETTERS ? letters : SYMBOL_LETTERS] = 0;
      ++slot;
      letters = 0;
    }
    inWord = false;
  }
  if (inWord) {
    state.quotes[slot].symbol[letters < SYMBOL_LETTERS ? letters : SYMBOL_LETTERS] = 0;
    ++slot;
  }
  for (int rest = slot; rest < QUOTE_COUNT; ++rest) state.quotes[rest].symbol[0] = 0;
  for (int s = 0; s < QUOTE_COUNT && state.quotes[s].symbol[0] != 0; ++s) _wcsupr(state.quotes[s].symbol);
}
