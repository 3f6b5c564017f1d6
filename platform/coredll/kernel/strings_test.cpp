/*
 * Checks the wide-character functions and the number reader on short literals, comparing exact
 * values, exact pointers and, for the bounded copy, the element just past its limit.
 */
#include "coredll/strings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Reading stops at the first character that cannot continue the number: "1.5e3.2" takes 1.5e3 and
// gives 1500, and "1e+" has no exponent digits and gives 1.
TEST(Atof, ReadsTheLeadingNumberOnly) {
  const struct {
    const char* text;
    double expected;
  } cases[] = {
      {" 12.5abc", 12.5}, {"\t\n+7", 7.0}, {"-3.2e2x", -320.0}, {".5", 0.5},   {"27.50 +0.25", 27.5},
      {"1.5e3.2", 1500},  {"5-3", 5.0},    {"1e", 1.0},         {"1e+", 1.0},  {"abc", 0.0},
      {"", 0.0},          {".", 0.0},      {"--5", 0.0},        {"- 5", 0.0},  {"inf", 0.0},
      {"nan", 0.0},       {"0x1A", 0.0},   {"1e-999", 0.0},     {"3,25", 3.0},
  };
  for (const auto& c : cases) EXPECT_EQ(atof_c(c.text), c.expected) << c.text;
  EXPECT_EQ(atof_c("1e999"), HUGE_VAL);
  EXPECT_EQ(atof_c("-1e999"), -HUGE_VAL);
  // -0 equals 0 in a comparison, so the sign bit is asked for.
  EXPECT_TRUE(std::signbit(atof_c("-0")));
}

TEST(WideText, CopiesJoinsComparesAndSearches) {
  WCHAR text[16];
  wcscpy(text, u"Last");
  wcscat(text, u": 12");
  EXPECT_EQ(std::u16string(text), u"Last: 12");
  EXPECT_EQ(wcslen(text), 8u);
  EXPECT_EQ(wcslen(u""), 0u);

  WCHAR padded[6] = {u'#', u'#', u'#', u'#', u'#', u'#'};
  wcsncpy(padded, u"ab", 5);
  EXPECT_EQ(std::u16string(padded, 6), std::u16string(u"ab\0\0\0#", 6));
  wcsncpy(padded, u"abcdefgh", 3);  // no terminator when the source is longer
  // The zeros at places 3 and 4 are left from the call before; this one wrote three elements.
  EXPECT_EQ(std::u16string(padded, 6), std::u16string(u"abc\0\0#", 6));

  EXPECT_EQ(wcscmp(u"abc", u"abc"), 0);
  EXPECT_LT(wcscmp(u"ab", u"abc"), 0);
  EXPECT_GT(wcscmp(u"b", u"abc"), 0);
  EXPECT_GT(wcscmp(u"\xFFFF", u"a"), 0);  // characters compare unsigned

  const WCHAR* url = u"http://host/news?cat=us";
  EXPECT_EQ(wcsstr(url, u"cat"), url + 17);
  EXPECT_EQ(wcsstr(url, u""), url);
  EXPECT_EQ(wcsstr(url, u"cats"), nullptr);
  // The first try matches one a and fails; the search must start again one place on, not after the
  // matched part.
  const WCHAR* overlap = u"aab";
  EXPECT_EQ(wcsstr(overlap, u"ab"), overlap + 1);
  WCHAR mutableText[] = u"xxab";
  EXPECT_EQ(wcsstr(mutableText, u"ab"), mutableText + 2);
}

TEST(WideText, UpperCaseAndLettersOfAnyScript) {
  // The simple mapping leaves ß as it is, where a full one would give SS and lengthen the text.
  WCHAR text[] = u"straße äöü ωж 1-x";
  _wcsupr(text);
  EXPECT_EQ(std::u16string(text), u"STRAßE ÄÖÜ ΩЖ 1-X");

  const struct {
    WCHAR c;
    bool letter;
  } cases[] = {{u'a', true},  {u'Z', true},  {u'é', true},  {u'Ж', true},  {u'中', true},
               {u'1', false}, {u' ', false}, {u'%', false}, {u'_', false}, {0xD800, false}};
  for (const auto& c : cases) EXPECT_EQ(iswalpha(c.c), c.letter) << static_cast<unsigned>(c.c);
}

}  // namespace
