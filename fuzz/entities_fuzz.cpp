// Entity cleaning of any text, also past the 4,096-byte guard: it never grows a text and
// never writes past it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "feeds/entities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back(0);
  const std::size_t before = std::strlen(text.data());
  CleanEntities(text.data());
  if (std::strlen(text.data()) > before) __builtin_trap();
  return 0;
}
