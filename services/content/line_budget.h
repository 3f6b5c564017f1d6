// What the ticker takes of a page, which the pages and the content that fills them both keep
// to: a category's display text of header, labels and headlines, and the first bytes of a
// story page.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "content_model.h"

constexpr std::size_t DISPLAY_TEXT_LIMIT = 1023;
constexpr std::size_t STORY_PAGE_LIMIT = 4096;

// How many of the headlines, from the first, the ticker's display text holds whole.
std::size_t CountShownHeadlines(const std::vector<NewsItem>& headlines);

// At most `limit` bytes of a text: a longer one is cut after a word and ends in " ...".
std::string ShortenText(const std::string& text, std::size_t limit);
