/*
 * Checks the in-place entity replacement and the trace line that reports texts too long to clean.
 * Expected texts sit right at the limits: 30 replacements per entity, 4,095 bytes for a text and
 * 4,095 characters for a trace message. Trace output is read through a capture string, which each
 * test installs before the calls and removes before it compares.
 */
#include "feeds/entities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coredll/debug_output.h"
#include "coredll/host.h"
#include "coredll/test_hooks.h"
#include "feeds/trace_line.h"

namespace {
std::string Repeat(const std::string& text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

// CleanEntities edits in place, so the text is copied into a writable, terminated buffer. The
// result is read back up to its first zero byte.
std::string Clean(const std::string& text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  CleanEntities(buffer.data());
  return buffer.data();
}

// The limit of 30 applies to each entity in each call, so the 31st "&apos;" stays as it was. The
// last row is the longest text still cleaned: 4,089 letters and a six-byte entity make 4,095
// bytes.
TEST(CleanEntities, ReplacesTheTwoEntities) {
  const struct {
    std::string text, cleaned;
  } cases[] = {
      {"B&apos;s", "B's"},
      {"Jos&#225; said", "Josa said"},
      {"&apos;&apos;&#225;&#225;", "''aa"},
      {"&amp; &quot; &aacute; stay", "&amp; &quot; &aacute; stay"},
      // "&apos;" goes first: the "&apos;" that the second replacement makes is kept.
      {"&&#225;pos;", "&apos;"},
      {"end &apos", "end &apos"},
      {Repeat("&apos;", 30), Repeat("'", 30)},
      {Repeat("&apos;", 31), Repeat("'", 30) + "&apos;"},
      {Repeat("x&#225;", 32), Repeat("xa", 30) + "x&#225;x&#225;"},
      {std::string(4095 - 6, 'z') + "&apos;", std::string(4095 - 6, 'z') + "'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(Clean(c.text), c.cleaned);
  }
}

TEST(CleanEntities, LongTextIsKeptAndReported) {
  const std::string text = "&apos;" + std::string(4090, 'y');  // 4,096 bytes
  std::u16string output;
  SetDebugOutputCapture(&output);
  const std::string cleaned = Clean(text);
  // The capture points to a local string, so it has to be removed before the test returns.
  SetDebugOutputCapture(nullptr);
  EXPECT_EQ(cleaned, text);
  const std::string first99 = text.substr(0, 99);
  const std::u16string expected = u"**UTLTrace==>Runtime Warning: string length exceeds 4095 - " +
                                  std::u16string(first99.begin(), first99.end()) + u"\n";
  EXPECT_EQ(output, expected);
}

TEST(ReplaceEntity, TakesAnyEntityAndCharacter) {
  char text[] = "a&quot;b&quot;";
  ReplaceEntity(text, "&quot;", '"');
  EXPECT_STREQ(text, "a\"b\"");
}

TEST(TraceLine, WritesPrefixMessageAndLineFeedBounded) {
  std::u16string output;
  SetDebugOutputCapture(&output);
  TraceLine(u"World News: %s", u"[1] A");
  TraceLine(u"%d %S", 42, "eight-bit");
  const std::u16string longMessage(5000, u'm');
  TraceLine(u"%s", longMessage.c_str());
  SetDebugOutputCapture(nullptr);

  const std::u16string first = u"**UTLTrace==>World News: [1] A\n";
  const std::u16string second = u"**UTLTrace==>42 eight-bit\n";
  ASSERT_EQ(output.substr(0, first.size() + second.size()), first + second);
  const std::u16string third = output.substr(first.size() + second.size());
  EXPECT_EQ(third.size(), 4095u);
  // The prefix takes 13 characters and the line feed one, which leaves 4,081 of the 5,000 letters;
  // the line feed survives the cut.
  EXPECT_EQ(third, u"**UTLTrace==>" + std::u16string(4095 - 14, u'm') + u"\n");
}
}  // namespace
