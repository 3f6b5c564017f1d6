#include "demo_figures.h"

#include <algorithm>
#include <cmath>

#include "stable_hash.h"

namespace {

constexpr std::int64_t SECONDS_PER_DAY = 86400;
constexpr double PI = 3.141592653589793;

// A value in [0, 1) from a hash.
double UnitValue(std::uint64_t h) { return static_cast<double>(h >> 11) * 0x1.0p-53; }

// A standard normal value from a hash (Box-Muller on two independent halves).
double NormalValue(std::uint64_t h) {
  const double u1 = (static_cast<double>(h >> 40) + 1.0) / 16777217.0;  // (0, 1]
  const double u2 = UnitValue(MixBits(h));
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * PI * u2);
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::int64_t ToCents(double price) { return std::max<std::int64_t>(1, std::llround(price * 100.0)); }

// The level around which a symbol trades on a day: a base price between 5 and 500, moved by
// the sum of the last 30 daily shocks, so neighbouring days are close and the level wanders.
double DayLevel(std::uint64_t seed, std::string_view symbol, std::int64_t day) {
  const double base = 5.0 * std::exp(UnitValue(HashKeys(seed, symbol, "base")) * std::log(100.0));
  double drift = 0.0;
  for (std::int64_t d = day - 29; d <= day; ++d) drift += NormalValue(HashKeys(seed, symbol, d));
  return base * std::exp(0.015 * drift);
}

// Region of a ZIP code from its first digit: yearly mean, seasonal swing, UTC offset (hours).
struct Region {
  double meanF;
  double seasonalSwingF;
  int utcOffset;
};

Region RegionOf(std::string_view zip) {
  static const Region regions[10] = {
      {50, 22, -5}, {50, 22, -5}, {58, 18, -5}, {70, 10, -5}, {52, 23, -5},
      {45, 27, -6}, {55, 22, -6}, {66, 16, -6}, {52, 20, -7}, {60, 8, -8},
  };
  const unsigned char first = zip.empty() ? '0' : static_cast<unsigned char>(zip[0]);
  const int index = (first >= '0' && first <= '9') ? first - '0' : static_cast<int>(HashKeys(0, zip) % 10);
  Region region = regions[index];
  region.meanF += static_cast<double>(HashKeys(0, zip, "mean") % 9) - 4.0;
  return region;
}

// Mean temperature of a local day: the region's season plus that day's weather.
double DayMean(std::uint64_t seed, std::string_view zip, const Region& region, std::int64_t localDay) {
  const double dayOfYear = static_cast<double>(((localDay % 365) + 365) % 365);
  const double season = std::cos(2.0 * PI * (dayOfYear - 200.0) / 365.0);  // warmest in July
  return region.meanF + region.seasonalSwingF * season + 4.0 * NormalValue(HashKeys(seed, zip, localDay));
}

double DailySwing(std::string_view zip) { return 7.0 + static_cast<double>(HashKeys(0, zip, "swing") % 5); }

}  // namespace

QuoteFigures ComputeQuote(std::uint64_t seed, std::string_view symbol, std::int64_t unixSeconds) {
  const std::int64_t day = FloorDiv(unixSeconds, SECONDS_PER_DAY);
  const std::int64_t minute = (unixSeconds - day * SECONDS_PER_DAY) / 60;
  const double level = DayLevel(seed, symbol, day);
  double walk = 0.0;
  for (std::int64_t m = 1; m <= minute; ++m) walk += 0.0009 * NormalValue(HashKeys(seed, symbol, day, m));
  QuoteFigures figures{};
  figures.previousCloseCents = ToCents(level);
  figures.lastCents = ToCents(level * std::exp(walk));
  figures.changeCents = figures.lastCents - figures.previousCloseCents;
  return figures;
}

int ComputeTemperature(std::uint64_t seed, std::string_view zip, std::int64_t unixSeconds) {
  const Region region = RegionOf(zip);
  const std::int64_t local = unixSeconds + region.utcOffset * 3600;
  const std::int64_t localDay = FloorDiv(local, SECONDS_PER_DAY);
  const double hour = static_cast<double>(local - localDay * SECONDS_PER_DAY) / 3600.0;
  const double cycle = std::cos(2.0 * PI * (hour - 15.0) / 24.0);  // 1 at 15:00, -1 at 03:00
  return static_cast<int>(std::lround(DayMean(seed, zip, region, localDay) + DailySwing(zip) * cycle));
}

DayForecast ComputeForecast(std::uint64_t seed, std::string_view zip, std::int64_t unixSeconds, int daysAhead) {
  const Region region = RegionOf(zip);
  const std::int64_t localDay = FloorDiv(unixSeconds + region.utcOffset * 3600, SECONDS_PER_DAY) + daysAhead;
  const double mean = DayMean(seed, zip, region, localDay);
  const double swing = DailySwing(zip);
  const int weekday = static_cast<int>(((localDay + 4) % 7 + 7) % 7);  // day 0 was a Thursday
  return {static_cast<int>(std::lround(mean + swing)), static_cast<int>(std::lround(mean - swing)), weekday};
}
