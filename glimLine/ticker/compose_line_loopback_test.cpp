// The whole composition against the services stand-in on loopback, with the event loop
// delivering the downloads between compositions as the painting does.
#include <gtest/gtest.h>
#include <httplib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "coredll/host.h"
#include "feeds/feed_requests.h"
#include "feeds/service_settings.h"
#include "ole32/com.h"
#include "testing/compose_fixture.h"
#include "testing/stand_in_services.h"
#include "ticker/compose_line.h"
#include "viewer/story_fetch.h"

namespace {

// The compositions themselves request the pages, so a test alternates composing with running the
// message loop until the line is complete, and then checks that line as a whole.
class ComposeLoopbackTest : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    services.emplace();
    ASSERT_GT(services->Port(), 0);
    host = services->HostAndPort();
    // The symbols go into slots 0, 4 and 9 with empty ones between, so the line has to skip the
    // gaps and keep the slot order.
    wcscpy(state->quotes[0].symbol, u"IBM");
    wcscpy(state->quotes[4].symbol, u"MSFT");
    wcscpy(state->quotes[9].symbol, u"ORCL");
  }
  void TearDown() override {
    services.reset();
    PumpMessages(50);  // lets the bindings of this test end while their slots still exist
    ComposeTest::TearDown();
  }

  // E_PENDING marks a running download. Weather, quotes and news are all looked at, because one
  // unfinished page would leave its segment out of the next line.
  bool IsAnythingInFlight() const {
    if (state->weatherSlot.status == E_PENDING) return true;
    for (const QuoteSlot& quote : state->quotes)
      if (quote.slot.status == E_PENDING) return true;
    for (const NewsFeed& feed : state->feeds)
      if (feed.slot.status == E_PENDING) return true;
    return false;
  }

  // Composes and lets the downloads run, until a line shows news of the given service.
  bool ComposeUntilNewsShown(std::int32_t newsSource) {
    // A page requested in one pass can be shown by a later one, so the check follows each
    // composition. The limit of 20 passes turns a service that brings no news into a false result
    // instead of an endless loop.
    for (int pass = 0; pass < 20; ++pass) {
      state->headlineStart = state->headlineEnd = 0;  // left as they are by a line without news
      ComposeTickerLine(*state);
      const bool quotesShown =
          state->quotes[0].parsed == 1 && state->quotes[4].parsed == 1 && state->quotes[9].parsed == 1;
      // News alone is not enough: CheckLine also expects the weather and all three quotes in the
      // same line.
      if (state->newsSource == newsSource && state->headlineEnd > state->headlineStart && quotesShown &&
          state->weatherParsed == 1)
        return true;
      PumpMessagesUntil([this] { return !IsAnythingInFlight(); }, 5000);
    }
    return false;
  }

  std::string StoryPage(const std::u16string& link) const {
    const std::string address = Narrow(link);
    const std::string prefix = "http://" + host;
    EXPECT_EQ(address.rfind(prefix, 0), 0u) << address;
    httplib::Client client("127.0.0.1", services->Port());
    const httplib::Result result = client.Get(address.substr(prefix.size()).c_str());
    EXPECT_TRUE(result && result->status == 200) << address;
    std::string page = result ? result->body : std::string();
    // Both entities are six characters long, hence the fixed 6. They are decoded so that the story
    // text can be found in the page.
    for (const auto& [entity, letter] : {std::pair{"&apos;", "'"}, std::pair{"&#225;", "a"}})
      for (std::size_t at; (at = page.find(entity)) != std::string::npos;) page.replace(at, 6, letter);
    return page;
  }

  // Every character of every segment maps to its target; a headline's story is fetched.
  void CheckLine() {
    const std::u16string line = Line(*state);
    SCOPED_TRACE(Narrow(line));
    EXPECT_EQ(Range(*state, state->dateStart, state->dateEnd), u"Thr Dec 17, 2026 ");
    EXPECT_EQ(Range(*state, state->timeStart, state->timeEnd), u" 1:07:03 PM    ");
    EXPECT_EQ(Range(*state, state->batteryStart, state->batteryEnd), u"Battery connected to AC power   ");
    EXPECT_EQ(Range(*state, state->memoryStart, state->memoryEnd), u"Memory Usage: 42%   ");
    const std::size_t weather = line.find(u"Weather ");
    const std::size_t firstQuote = line.find(u"IBM ");
    EXPECT_EQ(weather, state->memoryEnd);
    EXPECT_LT(weather, firstQuote);
    EXPECT_LT(firstQuote, line.find(u"MSFT "));
    EXPECT_LT(line.find(u"MSFT "), line.find(u"ORCL "));
    // headlineStart - 1 is the index of the first character of the news text, so the last quote
    // has to begin before it.
    EXPECT_LT(line.find(u"ORCL "), state->headlineStart - 1);

    HeadlineList& headlines = FeedOf(*state, state->headlineCategory).headlines;
    ASSERT_GE(headlines.count, 2);
    // One entry more than the line has characters, so the index just past its end is tested too.
    // Whatever is not filled in below, such as weather, quotes and labels, must answer TapNothing.
    std::vector<TapTarget> expected(line.size() + 1, TapNothing);
    for (std::uint32_t i = state->dateStart; i < state->timeEnd; ++i) expected[i] = TapDateTime;
    for (std::uint32_t i = state->batteryStart; i < state->batteryEnd; ++i) expected[i] = TapBattery;
    for (std::uint32_t i = state->memoryStart; i < state->memoryEnd; ++i) expected[i] = TapMemory;
    std::vector<int> headlineAt(line.size() + 1, 0);
    for (const Headline* h = headlines.head; h != nullptr; h = h->next) {
      // Unlike the segment ranges, a headline's range includes its end, hence <=.
      for (std::uint32_t position = h->start; position <= h->end; ++position) {
        const std::uint32_t index = state->headlineStart + position;
        if (index < expected.size()) {
          expected[index] = TapHeadline;
          headlineAt[index] = h->number;
        }
      }
    }
    for (std::uint32_t index = 0; index < expected.size(); ++index) {
      ASSERT_EQ(HitTestTicker(*state, index, nullptr), expected[index]) << index;
      if (expected[index] == TapHeadline) {
        ASSERT_EQ(headlines.Current()->number, headlineAt[index]) << index;
      }
    }

    // The scan above left the list on the last headline it hit, so it is rewound before stepping
    // to the second.
    headlines.Rewind();
    headlines.Step();
    const Headline* second = headlines.Current();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->number, 2);
    const std::u16string title = second->title;
    const std::u16string link = second->link;
    const std::uint32_t index = state->headlineStart + second->start;
    std::u16string displayed = line.substr(index - 2, second->end - second->start + 1);
    EXPECT_EQ(displayed, title);  // the text on screen two characters before the tap index

    static WCHAR story[STORY_TEXT_CHARS];
    // The buffer is static and CheckLine runs once per service, so the first story must not be
    // left over for the second check.
    std::fill(std::begin(story), std::end(story), 0);
    ASSERT_EQ(HitTestTicker(*state, index, story), TapHeadline);
    const std::u16string text = story;
    ASSERT_EQ(text.substr(0, title.size() + 2), title + u"\n\n");
    const std::string body = Narrow(text.substr(title.size() + 2));
    // An empty body would be found in any page, so a minimum length is required first.
    EXPECT_GT(body.size(), 40u);
    EXPECT_NE(StoryPage(link).find(body), std::string::npos) << body;
  }

  std::optional<StandInServices> services;
  std::string host;
};

TEST_F(ComposeLoopbackTest, LineHoldsEverySegmentAndAHeadlineTapFetchesItsStoryFromEitherService) {
  ASSERT_TRUE(ComposeUntilNewsShown(2));
  CheckLine();

  RefreshAllNews(*state);
  ASSERT_EQ(state->newsSource, 1);
  ASSERT_TRUE(ComposeUntilNewsShown(1));
  CheckLine();
}

}  // namespace
