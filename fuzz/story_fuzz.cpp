// Story pages of both news services: the first byte picks the service, the rest is the page
// as the story fetch holds it (at most 4,096 bytes, terminated).
#include <cstdint>
#include <cstring>

#include "feeds/service_settings.h"
#include "viewer/story_extraction.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static char page[STORY_PAGE_BYTES + 1];
  static char extract[STORY_PAGE_BYTES];
  const std::size_t length = size - 1 < STORY_PAGE_BYTES ? size - 1 : STORY_PAGE_BYTES;
  std::memcpy(page, data + 1, length);
  page[length] = 0;
  std::memset(extract, 0x55, sizeof extract);
  const bool cut = (data[0] & 1) != 0 ? CutStoryService1(page, extract)
                                      : CutStoryService2(page, DEFAULT_STORY_END_SENTENCE, extract);
  if (cut && strnlen(extract, STORY_PAGE_BYTES) >= STORY_PAGE_BYTES) __builtin_trap();
  return 0;
}
