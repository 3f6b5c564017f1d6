// The story behind a headline of the ticker line: which headline a character index falls
// on and, given a buffer, the headline's title and story downloaded from its link.
#pragma once

#include <cstdint>

#include "coredll/types.h"

struct TickerState;

constexpr std::size_t STORY_TEXT_CHARS = 4096;  // the capacity of a story buffer, in wide characters

// True exactly when the index lies on a headline. With a buffer (STORY_TEXT_CHARS wide
// characters) the story page is fetched and "title\n\nstory" written into it; without a
// story the buffer keeps what it held. One variant per news service: their story pages
// mark the story differently.
bool FetchArticleService1(TickerState& state, std::uint32_t index, WCHAR* buffer);
bool FetchArticleService2(TickerState& state, std::uint32_t index, WCHAR* buffer);
