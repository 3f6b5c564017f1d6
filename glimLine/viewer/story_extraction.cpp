#include "viewer/story_extraction.h"

#include <cstring>

#include "feeds/entities.h"

namespace {
// Copies begin..end into extract and cleans it; no story when the end lies before the begin.
bool CopyStory(const char* begin, const char* end, char* extract) {
  if (end < begin) return false;
  std::size_t length = static_cast<std::size_t>(end - begin);
  if (length >= STORY_PAGE_BYTES) length = STORY_PAGE_BYTES - 1;
  std::memcpy(extract, begin, length);
  extract[length] = 0;
  CleanEntities(extract);
  return true;
}
}  // namespace

bool CutStoryService1(const char* page, char* extract) {
  constexpr const char* BEGIN = "<br/><br/>";
  const char* marker = std::strstr(page, BEGIN);
  if (marker == nullptr) return false;
  const char* begin = marker + std::strlen(BEGIN);
  const char* end = std::strstr(begin, "<br/>");
  return end != nullptr && CopyStory(begin, end, extract);
}

bool CutStoryService2(const char* page, const char* endSentence, char* extract) {
  constexpr const char* BEGIN = "<p align=\"left\">";
  constexpr std::size_t SKIP = 2;  // the line break after the marker
  const char* marker = std::strstr(page, BEGIN);
  if (marker == nullptr) return false;
  const char* afterMarker = marker + std::strlen(BEGIN);
  // The begin point must lie within the page text.
  if (strnlen(afterMarker, SKIP) < SKIP) return false;
  const char* end = std::strstr(marker, endSentence);
  return end != nullptr && CopyStory(afterMarker + SKIP, end, extract);
}
