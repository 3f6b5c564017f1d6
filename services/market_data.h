// The figures behind the quote and weather pages: a price for any symbol and a temperature
// for any ZIP code, both deterministic for a seed and moving with the clock.
#pragma once

#include <cstdint>
#include <string_view>

// Prices in cents, so that the page shows exactly last - previous close as the change.
struct QuoteFigures {
  std::int64_t lastCents;
  std::int64_t previousCloseCents;
  std::int64_t changeCents;  // lastCents - previousCloseCents
};

// A random walk per symbol: one step per minute from the day's previous close, which itself
// drifts from day to day. Days and minutes are counted in UTC.
QuoteFigures ComputeQuote(std::uint64_t seed, std::string_view symbol, std::int64_t unixSeconds);

struct DayForecast {
  int highF;
  int lowF;
  int weekday;  // of the local day, 0 Sunday to 6 Saturday
};

// The temperature in degrees Fahrenheit at a moment: a seasonal level per region of the ZIP
// code, a daily cycle (coldest before dawn, warmest mid-afternoon, local time) and day-to-day
// weather.
int ComputeTemperature(std::uint64_t seed, std::string_view zip, std::int64_t unixSeconds);

// High and low of the local day that holds the moment, `daysAhead` days later.
DayForecast ComputeForecast(std::uint64_t seed, std::string_view zip, std::int64_t unixSeconds, int daysAhead);
