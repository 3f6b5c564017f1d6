// Stable hashing for the stand-in's generated content: the same seed and key always give the
// same figures, on every machine and every run (std::hash gives no such promise).
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

// One round of the splitmix64 finaliser: spreads every input bit over the whole word.
inline std::uint64_t MixBits(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Hash of a sequence of keys (numbers and texts) under a seed.
inline std::uint64_t HashKeys(std::uint64_t seed) { return MixBits(seed); }

template <typename... Rest>
std::uint64_t HashKeys(std::uint64_t seed, std::string_view text, Rest... rest);

template <typename... Rest>
std::uint64_t HashKeys(std::uint64_t seed, std::int64_t number, Rest... rest) {
  return HashKeys(MixBits(seed ^ static_cast<std::uint64_t>(number)), rest...);
}

template <typename... Rest>
std::uint64_t HashKeys(std::uint64_t seed, std::string_view text, Rest... rest) {
  std::uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a over the bytes
  for (unsigned char c : text) h = (h ^ c) * 0x100000001B3ull;
  return HashKeys(MixBits(seed ^ h), rest...);
}

// A value in [0, 1) from a hash.
inline double UnitValue(std::uint64_t h) { return static_cast<double>(h >> 11) * 0x1.0p-53; }

// A standard normal value from a hash (Box-Muller on two independent halves).
inline double NormalValue(std::uint64_t h) {
  const double u1 = (static_cast<double>(h >> 40) + 1.0) / 16777217.0;  // (0, 1]
  const double u2 = UnitValue(MixBits(h));
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}
