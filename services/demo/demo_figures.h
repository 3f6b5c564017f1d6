// The demonstration's figures behind the quote and weather pages: a price for any symbol and a
// temperature for any ZIP code, both deterministic for a seed and moving with the clock.
#pragma once

#include <cstdint>
#include <string_view>

#include "content_model.h"

// A random walk per symbol: one step per minute from the day's previous close, which itself
// drifts from day to day. Days and minutes are counted in UTC.
QuoteFigures ComputeQuote(std::uint64_t seed, std::string_view symbol, std::int64_t unixSeconds);

// The temperature in degrees Fahrenheit at a moment: a seasonal level per region of the ZIP
// code, a daily cycle (coldest before dawn, warmest mid-afternoon, local time) and day-to-day
// weather.
int ComputeTemperature(std::uint64_t seed, std::string_view zip, std::int64_t unixSeconds);

// High and low of the local day that holds the moment, `daysAhead` days later.
DayForecast ComputeForecast(std::uint64_t seed, std::string_view zip, std::int64_t unixSeconds, int daysAhead);
