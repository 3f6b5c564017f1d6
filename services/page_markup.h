// Pieces shared by the stand-in's pages.
#pragma once

#include <cstdint>
#include <string>

// The XML declaration and document type every WML page starts with.
extern const char* const WML_PROLOG;

// "HH:MM UTC" of a moment.
std::string FormatClock(std::int64_t unixSeconds);
