// The viewer's variables and the page layout of the story text.
#include <cstring>

#include "coredll/strings.h"
#include "coredll/text_drawing.h"
#include "viewer/article_viewer.h"

WCHAR articleText[STORY_TEXT_CHARS] = {};
std::uint32_t pageStarts[PAGE_TABLE_SIZE] = {};
std::int32_t pageCount = 1;
std::int32_t currentPage = 0;
std::uint32_t articleNeedsLayout = 1;
WCHAR pageScratch[STORY_TEXT_CHARS] = {};

namespace {

// Height of the text broken into lines at width pixels.
int MeasureWrapped(HDC dc, const WCHAR* text, int width) {
  RECT box = {0, 0, width, 0};
  return DrawTextW(dc, text, -1, &box, DT_CALCRECT | DT_WORDBREAK);
}

}  // namespace

int LayoutArticlePages(HDC dc, int measureWidth) {
  currentPage = 0;
  pageCount = 1;
  std::memset(pageStarts, 0, sizeof pageStarts);
  std::uint32_t lastBlank = 0;
  const std::uint32_t length = static_cast<std::uint32_t>(wcslen(articleText));
  // Character i is tested for a blank before the candidate that ends just before it is
  // measured, so the word that breaks the limit moves to the next page.
  for (std::uint32_t i = 1; i < length; ++i) {
    const std::uint32_t start = pageStarts[pageCount - 1];
    std::memcpy(pageScratch, articleText + start, (i - start) * sizeof(WCHAR));
    pageScratch[i - start] = 0;
    if (articleText[i] == u' ') lastBlank = i;
    if (MeasureWrapped(dc, pageScratch, measureWidth) > PAGE_HEIGHT_LIMIT) {
      if (pageCount == PAGE_TABLE_SIZE) break;
      ++pageCount;
      pageStarts[pageCount - 1] = lastBlank + 1;
      i = lastBlank + 1;
    }
  }
  const int lineHeight = MeasureWrapped(dc, u"One Single Line", measureWidth);
  if (pageCount > 1) return PAGE_HEIGHT_LIMIT + lineHeight;
  return MeasureWrapped(dc, articleText, measureWidth) + lineHeight;
}
