// Stable hashing: the same seed and keys always give the same number, on every machine and
// every run (std::hash gives no such promise). The demonstration content draws its figures
// from it; the live content its headlines' ids.
#pragma once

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
