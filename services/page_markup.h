// Pieces shared by the stand-in's pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The XML declaration and document type every WML page starts with.
extern const char* const WML_PROLOG;

// "HH:MM UTC" of a moment.
std::string FormatClock(std::int64_t unixSeconds);

// Markup escaping for text taken from a request and shown on a page.
std::string EscapeMarkup(std::string_view text);

// At most `limit` bytes of a text: a longer one is cut after a word and ends in " ...".
std::string ShortenText(const std::string& text, std::size_t limit);
