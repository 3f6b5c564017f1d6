// The composition of the ticker line, which also drives every feed download, and the hit
// test that tells what a character of the line shows.
#pragma once

#include <cstdint>

#include "coredll/types.h"
#include "ticker/ticker_state.h"

// Compositions since the library was loaded (never reset), and compositions that added
// "Latest News: Connecting...." (back to 0 only on reaching 5).
extern std::uint32_t composeCount;
extern std::uint32_t connectingCount;

// Appends the text to `tickerLine` only if it fits whole (the line keeps at most 1,022
// characters); answers whether it was appended.
bool AppendSegment(TickerState& state, const WCHAR* text);
// Rebuilds `tickerLine` from every enabled segment and returns it.
const WCHAR* ComposeTickerLine(TickerState& state);
// The battery and memory segment texts, into buffers of LINE_CHARS characters.
void FormatBatteryText(TickerState& state, WCHAR* output);
void FormatMemoryText(TickerState& state, WCHAR* output);
// Moves `newsCursor` on to the next enabled category whose page has arrived.
void AdvanceNewsCursor(TickerState& state);
// What the character at index of the last composed line shows. With a story buffer
// (STORY_TEXT_CHARS wide characters) a headline's story is fetched into it.
TapTarget HitTestTicker(TickerState& state, std::uint32_t index, WCHAR* storyBuffer);
