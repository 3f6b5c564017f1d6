/*
 * Compares escaped texts with their expected forms and checks where a short output is cut.
 */
#include "feeds/url_escape.h"

#include <gtest/gtest.h>

TEST(EscapeUrlValue, KeepsPlainValuesAndEncodesEverythingElse) {
  // The last but one text has a two-byte and a three-byte character, hence two and three %XX
  // groups.
  const struct {
    const WCHAR* text;
    const char* keep;
    const WCHAR* escaped;
  } cases[] = {
      {u"MSFT", "", u"MSFT"},
      {u"07981", "", u"07981"},
      {u"BRK.A-x_y~", "", u"BRK.A-x_y~"},
      {u"1 2&x=/../", "", u"1%202%26x%3D%2F..%2F"},
      {u"index=4", "=", u"index=4"},
      {u"index=4&host=@evil/#?", "=", u"index=4%26host=%40evil%2F%23%3F"},
      {u"\u00e9\u20ac", "", u"%C3%A9%E2%82%AC"},
      {u"", "", u""},
  };
  for (const auto& c : cases) {
    WCHAR output[64];
    EscapeUrlValue(c.text, output, 64, c.keep);
    EXPECT_EQ(std::u16string(output), std::u16string(c.escaped));
  }
}

TEST(EscapeUrlValue, CutsBeforeTheFirstCharacterThatDoesNotFit) {
  WCHAR output[6];
  // After "ab" the space needs 3 more characters and the terminator 1: 2 + 3 + 1 = 6, one more
  // than 5.
  EscapeUrlValue(u"ab cd", output, 5);
  EXPECT_EQ(std::u16string(output), u"ab");  // "%20" would not fit whole
  EscapeUrlValue(u"ab cd", output, 6);
  EXPECT_EQ(std::u16string(output), u"ab%20");
  EscapeUrlValue(u"abcdefgh", output, 6);
  EXPECT_EQ(std::u16string(output), u"abcde");
}
