/*
 * Checks that HitTestTicker turns a character index of the composed line into what is shown there.
 * Each test composes first, because the hit test answers from the segment ranges that
 * ComposeTickerLine records in the state. The status segments are walked index by index, headlines
 * are probed at their edges, and a line with everything switched off must answer nothing.
 */
#include <gtest/gtest.h>

#include "testing/compose_fixture.h"
#include "ticker/compose_line.h"

namespace {

TEST_F(ComposeTest, EveryCharacterOfTheStatusSegmentsMapsToItsTarget) {
  ComposeTickerLine(*state);
  ASSERT_EQ(state->dateStart, 0u);
  ASSERT_GT(state->memoryEnd, state->batteryEnd);
  WCHAR untouched[4] = u"abc";
  for (std::uint32_t index = 0; index < state->memoryEnd; ++index) {
    const TapTarget expected = index < state->timeEnd      ? TapDateTime
                               : index < state->batteryEnd ? TapBattery
                                                           : TapMemory;
    EXPECT_EQ(HitTestTicker(*state, index, nullptr), expected) << index;
    // With a story buffer these segments answer the same and fetch nothing.
    EXPECT_EQ(HitTestTicker(*state, index, untouched), expected) << index;
  }
  EXPECT_EQ(std::u16string(untouched), u"abc");
  EXPECT_EQ(HitTestTicker(*state, state->timeEnd - 1, nullptr), TapDateTime);
  // Segment ends are exclusive: timeEnd - 1 is the last character of the time, and timeEnd is
  // already the first of the battery text.
  EXPECT_EQ(HitTestTicker(*state, state->timeEnd, nullptr), TapBattery);
  // No news has been shown: nothing past the segments can be tapped.
  EXPECT_EQ(HitTestTicker(*state, state->memoryEnd, nullptr), TapNothing);
  EXPECT_EQ(HitTestTicker(*state, 0xFFFFFFFFu, nullptr), TapNothing);
}

TEST_F(ComposeTest, HeadlineCharactersMapToTheirHeadlineAndLabelsToNothing) {
  state->showPdaStatus = state->showWeather = 0;
  EnableOnly({World});
  // The six characters of &apos; become one in the line, so headline 2 is three characters long
  // and the positions after it count from the decoded text.
  ArrivePage(FeedOf(*state, World).slot, Service2Page({"A", "B&apos;s", "CCC"}));
  ComposeTickerLine(*state);
  const std::u16string news = u"Latest World News:  [1] A...[2] B's...[3] CCC  ";
  ASSERT_EQ(Line(*state).substr(state->timeEnd), news);
  ASSERT_EQ(state->headlineStart, state->timeEnd + 1);

  // Positions counted from 1 in the news text: A at 25, B's at 33..35, CCC at 43..45.
  struct Case {
    std::uint32_t position;
    int headline;  // 0: none
  };
  const Case cases[] = {{24, 0}, {25, 1}, {26, 0}, {32, 0}, {33, 2}, {35, 2},
                        {36, 0}, {42, 0}, {43, 3}, {45, 3}, {46, 0}, {0, 0}};
  HeadlineList& headlines = FeedOf(*state, World).headlines;
  for (const Case& c : cases) {
    const std::uint32_t index = state->headlineStart + c.position;
    const TapTarget target = HitTestTicker(*state, index, nullptr);
    if (c.headline == 0) {
      EXPECT_EQ(target, TapNothing) << c.position;
    } else {
      ASSERT_EQ(target, TapHeadline) << c.position;
      // A hit on a headline also leaves the list standing on it, so its number can be read from
      // Current().
      ASSERT_NE(headlines.Current(), nullptr);
      EXPECT_EQ(headlines.Current()->number, c.headline) << c.position;
    }
  }
}

TEST_F(ComposeTest, SwitchedOffSegmentsCanNoLongerBeTapped) {
  ComposeTickerLine(*state);
  // Taken before the second composition, so that the loop covers the indexes that could be tapped
  // in the first line.
  const std::uint32_t formerMemoryEnd = state->memoryEnd;
  state->showDate = state->showTime = state->showPdaStatus = 0;
  EnableOnly({});
  ComposeTickerLine(*state);
  ASSERT_EQ(Line(*state), u"");
  for (std::uint32_t index = 0; index < formerMemoryEnd; ++index)
    EXPECT_EQ(HitTestTicker(*state, index, nullptr), TapNothing) << index;
}

}  // namespace
