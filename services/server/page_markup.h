// Pieces shared by the services' pages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The XML declaration and document type every WML page starts with.
extern const char* const WML_PROLOG;

// "HH:MM UTC" of a moment.
std::string FormatClock(std::int64_t unixSeconds);

// Markup escaping for text taken from a request and shown on a page.
std::string EscapeMarkup(std::string_view text);
