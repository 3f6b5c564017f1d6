/*
 * Lays out made-up stories with LayoutArticlePages on the screen's surface and checks the page
 * table it leaves in the viewer's global variables. Layout puts the text into articleText and runs
 * the split, and Page then cuts a page out again for measuring. The expected heights come from the
 * same kind of wrapped measurement, so no font size is written into the tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "coredll/gdi.h"
#include "coredll/strings.h"
#include "coredll/text_drawing.h"
#include "viewer/article_viewer.h"

namespace {
constexpr int MEASURE_WIDTH = 160;

int MeasureWrapped(HDC dc, const std::u16string& text, int width = MEASURE_WIDTH) {
  RECT box = {0, 0, width, 0};
  return DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_CALCRECT | DT_WORDBREAK);
}

class ArticlePages : public ::testing::Test {
 protected:
  void SetUp() override { surface = GetDC(nullptr); }
  void TearDown() override { ReleaseDC(nullptr, surface); }
  int Layout(const std::u16string& text, int width = MEASURE_WIDTH) {
    // A text of exactly STORY_TEXT_CHARS is refused too, since the closing zero needs a place.
    if (text.size() >= STORY_TEXT_CHARS) {
      ADD_FAILURE() << "longer than a story";
      return 0;
    }
    wcscpy(articleText, text.c_str());
    // A stale page number, so that the tests can see the layout reset it to 0.
    currentPage = 7;
    return LayoutArticlePages(surface, width);
  }
  std::u16string Page(int page) const {
    const std::u16string text = articleText;
    const std::size_t end = page + 1 < pageCount ? pageStarts[page + 1] : text.size();
    return text.substr(pageStarts[page], end - pageStarts[page]);
  }
  HDC surface = nullptr;
};

std::u16string Words(int count) {
  std::u16string text = u"A title\n\n";
  for (int i = 0; i < count; ++i) text += u"word" + std::u16string(1, u'a' + i % 26) + u" ";
  return text;
}

TEST_F(ArticlePages, ShortTextsAreOnePageAsHighAsTheTextPlusOneLine) {
  for (const std::u16string& text :
       {std::u16string(), std::u16string(u"x"), std::u16string(u"Title\n\nA short story.")}) {
    const int height = Layout(text);
    EXPECT_EQ(pageCount, 1);
    EXPECT_EQ(currentPage, 0);
    EXPECT_EQ(pageStarts[0], 0u);
    EXPECT_EQ(height, MeasureWrapped(surface, text) + MeasureWrapped(surface, u"One Single Line"));
  }
}

TEST_F(ArticlePages, LongTextBreaksAfterTheLastBlankBeforeTheLimit) {
  const std::u16string text = Words(120);
  const int height = Layout(text);
  // More than two pages give a middle page, and fewer than the table holds means that the last one
  // ended by itself.
  ASSERT_GT(pageCount, 2);
  ASSERT_LT(pageCount, PAGE_TABLE_SIZE);
  EXPECT_EQ(height, PAGE_HEIGHT_LIMIT + MeasureWrapped(surface, u"One Single Line"));
  for (int page = 0; page < pageCount; ++page) {
    const std::u16string shown = Page(page);
    EXPECT_LE(MeasureWrapped(surface, shown), PAGE_HEIGHT_LIMIT) << page;
    if (page == 0) continue;
    EXPECT_EQ(text[pageStarts[page] - 1], u' ') << page;
    EXPECT_GT(pageStarts[page], pageStarts[page - 1]);
    // The previous page with the word that begins this one would have broken the limit.
    const std::size_t wordEnd = text.find(u' ', pageStarts[page]);
    const std::u16string grown = text.substr(pageStarts[page - 1], wordEnd - pageStarts[page - 1]);
    EXPECT_GT(MeasureWrapped(surface, grown), PAGE_HEIGHT_LIMIT) << page;
  }
  std::u16string joined;
  for (int page = 0; page < pageCount; ++page) joined += Page(page);
  // Joined pages equal the text, so no character is lost or shown twice at a break.
  EXPECT_EQ(joined, text);
}

TEST_F(ArticlePages, StopsAtTwentyPagesTheLastHoldingTheRest) {
  Layout(Words(650), MEASURE_WIDTH / 2);
  EXPECT_EQ(pageCount, PAGE_TABLE_SIZE);
  // With the table full the layout stops splitting, so the last page may exceed the limit.
  EXPECT_GT(MeasureWrapped(surface, Page(PAGE_TABLE_SIZE - 1), MEASURE_WIDTH / 2), PAGE_HEIGHT_LIMIT);
}

TEST_F(ArticlePages, TextWithoutBlanksFillsTheTableWithPagesFromIndexOne) {
  std::u16string lines;
  for (int i = 0; i < 60; ++i) lines += u"m\n";
  Layout(lines);
  EXPECT_EQ(pageCount, PAGE_TABLE_SIZE);
  EXPECT_EQ(pageStarts[0], 0u);
  // Without a blank lastBlank stays 0, so each break starts its page at 0 + 1 and measuring
  // resumes from there until the table is full.
  for (int page = 1; page < PAGE_TABLE_SIZE; ++page) EXPECT_EQ(pageStarts[page], 1u) << page;
}

}  // namespace
