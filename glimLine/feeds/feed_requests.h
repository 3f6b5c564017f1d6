// Requests build a page address and start its download into a slot; refreshes reset the
// slot and request again. Only the line composition calls these.
#pragma once

#include <cstdint>

struct TickerState;

void RequestQuote(TickerState& state, int quoteIndex);
void RequestWeather(TickerState& state);
void RequestNews(TickerState& state, std::int32_t category);

void RefreshWeather(TickerState& state);
void RefreshQuote(TickerState& state, int quoteIndex);
void RefreshAllQuotes(TickerState& state);
void RefreshNews(TickerState& state, std::int32_t category);
// Switches newsSource to the other service, puts the cursor on World and refreshes every category.
void RefreshAllNews(TickerState& state);
