// A category's display text and headline list, cut out of its completed headline page.
#pragma once

#include <cstdint>

struct TickerState;

// Builds the feed's `text` and `headlines` for the category from its page, in the format of
// the news service in force (`newsSource`); false when no headline was taken.
bool ParseHeadlines(TickerState& state, std::int32_t category);
