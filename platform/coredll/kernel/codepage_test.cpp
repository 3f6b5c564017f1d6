/*
 * Checks the code page conversions from single characters up to whole strings, for the default
 * code page and UTF-8. The string tests use the two-call pattern: ask for the size with no buffer,
 * then convert with exactly that size. Where a stray write matters, the buffer is filled with '#'
 * first, so that writing past the reported count, or in a refused call, shows up.
 */
#include "coredll/codepage.h"

#include <gtest/gtest.h>

#include <string>

#include "coredll/host.h"
#include "coredll/test_hooks.h"

namespace {

TEST(DefaultCodePage, MapsEveryByteToOneCharacterAndBack) {
  // The cases take both ends of 0x80 to 0x9F and the neighbours 0x7F and 0xA0, where the mapping
  // changes rule, and the five undefined bytes.
  const struct {
    unsigned char byte;
    WCHAR wide;
  } cases[] = {{0x41, u'A'}, {0x7F, 0x7F}, {0x80, u'€'}, {0x81, 0x81}, {0x8A, u'Š'},
               {0x8D, 0x8D}, {0x8F, 0x8F}, {0x90, 0x90}, {0x92, u'’'}, {0x99, u'™'},
               {0x9D, 0x9D}, {0x9F, u'Ÿ'}, {0xA0, 0xA0}, {0xE1, u'á'}, {0xFF, u'ÿ'}};
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeAnsiByte(static_cast<char>(c.byte)), c.wide) << int(c.byte);
    char back = 0;
    EXPECT_TRUE(EncodeAnsiChar(c.wide, &back));
    EXPECT_EQ(static_cast<unsigned char>(back), c.byte);
  }
  // Every byte survives the round trip.
  for (int b = 0; b < 256; ++b) {
    char back = 0;
    ASSERT_TRUE(EncodeAnsiChar(DecodeAnsiByte(static_cast<char>(b)), &back)) << b;
    EXPECT_EQ(static_cast<unsigned char>(back), b);
  }
  char untouched = '#';
  // The places of bytes 0x80 and 0x9F hold € and Ÿ, so the characters of those numbers have no
  // byte; 0x100 lies just past the last direct one, and 0xD800 is half a surrogate pair.
  for (WCHAR unmappable : {WCHAR(0x80), WCHAR(0x9F), WCHAR(0x100), WCHAR(u'Ж'), WCHAR(0xD800)}) {
    EXPECT_FALSE(EncodeAnsiChar(unmappable, &untouched)) << int(unmappable);
  }
}

TEST(MultiByteToWideChar, AsksForTheSizeThenConverts) {
  const char* text = "caf\xE9 \x80 5";
  const int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  EXPECT_EQ(needed, 9);  // eight characters and the terminator
  WCHAR wide[16];
  std::fill(std::begin(wide), std::end(wide), u'#');
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, needed), needed);
  EXPECT_EQ(std::u16string(wide), u"café € 5");
  EXPECT_EQ(wide[needed], u'#');

  // An explicit count converts exactly that many bytes, terminator or not.
  std::fill(std::begin(wide), std::end(wide), u'#');
  // Three bytes give three characters and no terminator, so the fourth place still holds '#'.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 3, wide, 16), 3);
  EXPECT_EQ(std::u16string(wide, 4), u"caf#");
}

TEST(MultiByteToWideChar, RefusesWithoutWritingPastTheBuffer) {
  WCHAR wide[8];
  std::fill(std::begin(wide), std::end(wide), u'#');
  // The UTF-8 case needs four places, three characters and the terminator, and is offered three. A
  // count of 0 or below -1, a null source and a negative output size are refused before any
  // conversion.
  const struct {
    UINT codePage;
    const char* bytes;
    int byteCount;
    int wideCount;
  } cases[] = {
      {CP_ACP, "abcdef", -1, 6},  // one short: no room for the terminator
      {CP_UTF8, "\xC3\xA9t\xC3\xA9", -1, 3},
      {CP_ACP, "abc", 0, 8},
      {CP_ACP, "abc", -2, 8},
      {CP_ACP, nullptr, -1, 8},
      {CP_ACP, "abc", -1, -1},
      {1200, "abc", -1, 8},  // not an 8-bit code page of this device
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MultiByteToWideChar(c.codePage, 0, c.bytes, c.byteCount, wide, c.wideCount), 0);
    EXPECT_EQ(std::u16string(wide, 8), u"########");
  }
}

TEST(MultiByteToWideChar, DecodesUtf8WithSurrogatesAndReplacements) {
  // The literals are split before b because b is a hexadecimal digit and would be read as part of
  // the escape.
  const struct {
    const char* bytes;
    const char16_t* wide;
  } cases[] = {{"\xC3\xA9t\xC3\xA9", u"été"},
               {"\xF0\x9F\x98\x80!", u"\U0001F600!"},
               {"a\xFF"
                "b",
                u"a\xFFFD"
                "b"},
               {"", u""}};
  for (const auto& c : cases) {
    const int needed = MultiByteToWideChar(CP_UTF8, 0, c.bytes, -1, nullptr, 0);
    // Sizes count UTF-16 units: the emoji takes two, so with '!' and the terminator that case
    // needs 4.
    ASSERT_EQ(needed, static_cast<int>(std::u16string(c.wide).size()) + 1) << c.bytes;
    WCHAR wide[16];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, c.bytes, -1, wide, needed), needed);
    EXPECT_EQ(std::u16string(wide), std::u16string(c.wide));
  }
}

TEST(WideCharToMultiByte, ConvertsWithDefaultCharacterAndSizeQuery) {
  const WCHAR* text = u"€ 5 Ж";
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr), 6);
  char bytes[8];
  std::fill(std::begin(bytes), std::end(bytes), '#');
  BOOL usedDefault = FALSE;
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, bytes, 6, nullptr, &usedDefault), 6);
  EXPECT_STREQ(bytes, "\x80 5 ?");
  EXPECT_EQ(bytes[6], '#');
  EXPECT_TRUE(usedDefault);

  const char star = '*';
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"Жé", 2, bytes, 8, &star, &usedDefault), 2);
  EXPECT_EQ(std::string(bytes, 2), "*\xE9");
  // The flag is still TRUE from the call before, so this shows that a conversion without
  // replacements clears it.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", 3, bytes, 8, nullptr, &usedDefault), 3);
  EXPECT_FALSE(usedDefault);

  // Too small: nothing written.
  std::fill(std::begin(bytes), std::end(bytes), '#');
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, bytes, 5, nullptr, nullptr), 0);
  EXPECT_EQ(std::string(bytes, 8), "########");
}

TEST(WideCharToMultiByte, EncodesUtf8) {
  const WCHAR* text = u"é\U0001F600";
  const int needed = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // Two bytes for é, four for the emoji and one for the terminator.
  ASSERT_EQ(needed, 7);
  char bytes[8];
  std::fill(std::begin(bytes), std::end(bytes), '#');
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, needed, nullptr, nullptr), needed);
  EXPECT_STREQ(bytes, "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, needed - 1, nullptr, nullptr), 0);
  BOOL usedDefault = FALSE;
  // Eight bytes would be enough; the call is refused because UTF-8 takes no usedDefaultChar
  // pointer.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, 8, nullptr, &usedDefault), 0);
}

}  // namespace
