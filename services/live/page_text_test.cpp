// Outside text made into page text: plain forms, the code page, folded blanks, no markers.
#include <gtest/gtest.h>

#include "page_text.h"

namespace {

TEST(PageText, WritesTextInTheCodePageOfThePages) {
  const struct {
    const char* text;  // UTF-8
    const char* page;  // ISO-8859-1
  } cases[] = {
      {"Talks end \u2013 \u201Ca fair deal\u201D \u2014 it\u2019s done\u2026",
       "Talks end - \"a fair deal\" - it's done..."},
      {"Caf\u00E9 cr\u00E8me \u00E0 1 \u00A3, \u00AB\u00D8\u00BB", "Caf\xE9 cr\xE8me \xE0 1 \xA3, \xAB\xD8\xBB"},
      {"Cafe\u0301", "Caf\xE9"},  // a combining accent joins its letter
      {"Tokyo \u6771\u4EAC summit \U0001F600", "Tokyo ?? summit ?"},
      {"\u20AC5bn deal", "EUR5bn deal"},
      {"soft\u00ADhyphen zero\u200Bwidth \uFEFFmark", "softhyphen zerowidth mark"},
      {"  lines\n\tand\u00A0\u00A0blanks \r\n", "lines and blanks"},
      {"a <br/> b </option> c <p align <!-- <?x", "a < br/> b < /option> c < p align < !-- < ?x"},
      {"5 < 7 > 3 <2%", "5 < 7 > 3 <2%"},
      {"<\u201Cquoted\u201D", "<\"quoted\""},
  };
  for (const auto& c : cases) EXPECT_EQ(MakePageText(QString::fromUtf8(c.text)), c.page) << c.text;
}

// A story's lines stay, at most one blank line between them; a title is one line.
TEST(PageText, KeepsTheLinesOfAStory) {
  const QString text = QStringLiteral("\n First\tline \n\n\n\nSecond\u00A0 line\n");
  EXPECT_EQ(MakePageText(text, TextForm::Paragraphs), "First line\n\nSecond line");
  EXPECT_EQ(MakePageText(text, TextForm::Line), "First line Second line");
}

}  // namespace
