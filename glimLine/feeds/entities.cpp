#include "feeds/entities.h"

#include <cstring>

#include "coredll/codepage.h"
#include "feeds/trace_line.h"

namespace {
constexpr std::size_t CLEAN_LIMIT = 4096;    // texts this long or longer are left alone
constexpr int MAX_OCCURRENCES = 30;          // per entity and call
constexpr std::size_t WARNING_EXCERPT = 99;  // characters of a refused text shown in the warning
}  // namespace

void ReplaceEntity(char* text, const char* entity, char replacement) {
  const std::size_t entityLength = std::strlen(entity);
  if (entityLength == 0) return;
  char* found[MAX_OCCURRENCES];
  int count = 0;
  for (char* at = std::strstr(text, entity); at != nullptr && count < MAX_OCCURRENCES;
       at = std::strstr(at + entityLength, entity)) {
    found[count++] = at;
  }
  // From the last to the first, so the positions collected stay valid.
  for (int i = count - 1; i >= 0; --i) {
    char* rest = found[i] + entityLength;
    found[i][0] = replacement;
    std::memmove(found[i] + 1, rest, std::strlen(rest) + 1);
  }
}

void CleanEntities(char* text) {
  if (strnlen(text, CLEAN_LIMIT) >= CLEAN_LIMIT) {
    char excerpt[WARNING_EXCERPT + 1] = {};
    std::memcpy(excerpt, text, WARNING_EXCERPT);
    WCHAR wideExcerpt[WARNING_EXCERPT + 1] = {};
    MultiByteToWideChar(CP_ACP, 0, excerpt, -1, wideExcerpt, WARNING_EXCERPT + 1);
    TraceLine(u"Runtime Warning: string length exceeds 4095 - %s", wideExcerpt);
    return;
  }
  ReplaceEntity(text, "&apos;", '\'');
  ReplaceEntity(text, "&#225;", 'a');
}
