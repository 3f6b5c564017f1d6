// Stock quotes and the temperature, taken from their pages by fixed markers.
#pragma once

struct TickerState;

// Takes `last` after "Last:" and `change` after "Chg:" from the quote's completed page;
// true when both are present afterwards.
bool ParseQuote(TickerState& state, int quoteIndex);
// Takes `temperature` after "Temp:" from the completed weather page; true when present.
bool ParseWeather(TickerState& state);
