/*
 * Checks which news category a composition shows, when it asks for fresh pages and when it changes
 * the service. Pages are put straight into the feed slots, so a composition meets a known mix of
 * arrived, running and absent downloads. newsCursor holds the category whose turn it is, while
 * connectingCount and composeCount carry over between compositions and trigger a refresh, which
 * changes newsSource and sends the cursor back to World.
 */
#include <gtest/gtest.h>

#include "testing/compose_fixture.h"
#include "ticker/compose_line.h"

namespace {

const std::u16string CONNECTING = u"Latest News: Connecting....";

bool EndsWith(const std::u16string& text, const std::u16string& end) {
  // The size test comes first: with a shorter text the subtraction would wrap and compare would
  // throw.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(ComposeTest, AdvanceNewsCursorStopsOnTheFirstEnabledCategoryWithAPage) {
  struct Case {
    std::initializer_list<std::int32_t> enabled, arrived;
    std::int32_t from, to;
  };
  const Case cases[] = {
      {{Business, Entertainment, Sports}, {Business}, Sports, Business},  // World and Local stepped over
      {{Business, Entertainment, Sports}, {}, Sports, Entertainment},     // n + 1 steps: 5 1 2 3 4
      {{World, Local, Business, Entertainment, Sports}, {Local, Entertainment}, Local, Entertainment},
      {{World, Local, Business, Entertainment, Sports}, {World, Local, Business, Entertainment, Sports}, Sports, World},
      {{}, {Business}, Local, Business},  // nothing enabled: one step only
      {{}, {}, Sports, World},
      {{World}, {World}, World, Business},  // the disabled Local uses up the one repetition
      {{Local}, {World}, Sports, Local},    // a page of a disabled category does not stop the cursor
  };
  for (const Case& c : cases) {
    SetUp();
    EnableOnly(c.enabled);
    for (std::int32_t category : c.arrived) ArrivePage(FeedOf(*state, category).slot, Service2Page({"x"}));
    state->newsCursor = c.from;
    AdvanceNewsCursor(*state);
    EXPECT_EQ(state->newsCursor, c.to) << "from " << c.from;
  }
}

TEST_F(ComposeTest, CursorMovedByAnEarlierCategoryBringsALaterOneIntoTheSameComposition) {
  NewsOnly();
  EnableOnly({World, Business, Sports});
  SetInFlight(FeedOf(*state, World).slot);
  SetInFlight(FeedOf(*state, Sports).slot);
  ArrivePage(FeedOf(*state, Business).slot, Service2Page({"Rates hold", "Shares rise"}));
  state->newsCursor = World;
  // World is due but has no page, so the cursor passes the disabled Local and stops on Business.
  // Business comes later in the same composition and is shown at once.
  ComposeTickerLine(*state);
  EXPECT_EQ(Line(*state), u"Business News:  [1] Rates hold...[2] Shares rise  ");
  EXPECT_EQ(state->headlineCategory, Business);
  EXPECT_EQ(state->headlineStart, 1u);
  EXPECT_EQ(state->headlineEnd, Line(*state).size());
  EXPECT_EQ(FeedOf(*state, Business).parsed, 1);
}

TEST_F(ComposeTest, NewsRotatesOverTheEnabledCategoriesWithPages) {
  NewsOnly();
  EnableOnly({World, Business, Entertainment, Sports});
  const char* headers[] = {
      "Latest World News:  ", "Latest Local News:  ", "Business News:  ", "Entertainment News:  ", "Sports Update:  "};
  // Local gets a page as well, so only its switch can be the reason it is left out.
  for (std::int32_t c = World; c <= Sports; ++c) ArrivePage(FeedOf(*state, c).slot, Service2Page({"Story"}));
  const std::int32_t expected[] = {World, Business, Entertainment, Sports};
  // Twelve passes are three rounds of four, so the way from Sports back to World is tested twice.
  for (int pass = 0; pass < 12; ++pass) {
    const std::int32_t category = expected[pass % 4];
    ComposeTickerLine(*state);
    EXPECT_EQ(state->headlineCategory, category) << pass;
    EXPECT_EQ(Narrow(Line(*state)), std::string(headers[category - 1]) + "[1] Story  ") << pass;
  }
  EXPECT_EQ(state->refreshNewsPending, 0);
  EXPECT_EQ(connectingCount, 0u);
}

TEST_F(ComposeTest, WithEveryCategoryDisabledNoConnectingTextIsAdded) {
  NewsOnly();
  EnableOnly({});
  // Seven passes go beyond the fifth, at which counted compositions would have refreshed the news
  // and changed newsSource from 2.
  for (int pass = 0; pass < 7; ++pass) {
    ComposeTickerLine(*state);
    EXPECT_EQ(Line(*state), u"") << pass;
  }
  EXPECT_EQ(connectingCount, 0u);
  EXPECT_EQ(state->newsSource, 2);
}

TEST_F(ComposeTest, EveryFifthCompositionWithoutNewsRefreshesAllCategoriesAtItsEnd) {
  NewsOnly();
  // With the downloads marked as running there is no page to show and nothing to request, so a URL
  // that gets filled in comes from the refresh.
  for (NewsFeed& feed : state->feeds) SetInFlight(feed.slot);
  for (std::uint32_t pass = 1; pass <= 4; ++pass) {
    ComposeTickerLine(*state);
    EXPECT_EQ(Line(*state), CONNECTING) << pass;
    EXPECT_EQ(connectingCount, pass);
    EXPECT_EQ(state->newsSource, 2);
    for (const auto& url : state->newsUrl) EXPECT_EQ(url[0], 0) << "requested early, pass " << pass;
  }
  // Set away from World, so that finding World afterwards proves that the refresh moved it.
  state->newsCursor = Sports;
  ComposeTickerLine(*state);
  EXPECT_EQ(Line(*state), CONNECTING);
  EXPECT_EQ(connectingCount, 0u);
  EXPECT_EQ(state->refreshNewsPending, 0);
  EXPECT_EQ(state->newsSource, 1);
  EXPECT_EQ(state->newsCursor, World);
  for (const auto& url : state->newsUrl)
    EXPECT_NE(std::u16string(url).find(u"/wmlabc/abcnewsheadlines"), std::u16string::npos);

  for (NewsFeed& feed : state->feeds) SetInFlight(feed.slot);
  ComposeTickerLine(*state);
  EXPECT_TRUE(EndsWith(Line(*state), CONNECTING));
  EXPECT_EQ(connectingCount, 1u);
}

TEST_F(ComposeTest, NewsSourceSwitchesEvery200thCompositionWithService2AndEvery50thWithService1) {
  NewsOnly();
  // Compositions of earlier tests count too, so the counter is set to zero to make the 200th one
  // fall where this test expects it.
  composeCount = 0;
  for (std::int32_t c = World; c <= Sports; ++c) ArrivePage(FeedOf(*state, c).slot, Service2Page({"Two"}));
  // The loop also passes 50, 100 and 150, which must not switch while service 2 is in use.
  while (composeCount < 199) {
    ComposeTickerLine(*state);
    ASSERT_EQ(state->newsSource, 2) << composeCount;
  }
  for (const auto& url : state->newsUrl) EXPECT_EQ(url[0], 0);
  ComposeTickerLine(*state);  // the 200th
  EXPECT_EQ(state->newsSource, 1);
  EXPECT_EQ(state->newsCursor, World);
  for (const NewsFeed& feed : state->feeds) EXPECT_EQ(feed.slot.complete, 0);

  // The switch discarded the pages of the former service, so new ones in the other format have to
  // arrive before news can be shown.
  for (std::int32_t c = World; c <= Sports; ++c) ArrivePage(FeedOf(*state, c).slot, Service1Page({"One"}));
  bool shownFromService1 = false;
  while (composeCount < 249) {
    ComposeTickerLine(*state);
    ASSERT_EQ(state->newsSource, 1) << composeCount;
    if (EndsWith(Line(*state), u"[1] One  ")) shownFromService1 = true;
  }
  EXPECT_TRUE(shownFromService1);
  ComposeTickerLine(*state);  // the 250th
  EXPECT_EQ(state->newsSource, 2);
  EXPECT_EQ(state->newsCursor, World);
}

}  // namespace
