// The extraction on the pages of the services stand-in, fetched over loopback the way the
// ticker fetches them: every news category of both services, a story of each, a quote and
// the weather.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstring>
#include <optional>
#include <string>

#include "coredll/host.h"
#include "coredll/strings.h"
#include "feeds/entities.h"
#include "feeds/feed_requests.h"
#include "feeds/headline_extraction.h"
#include "feeds/quote_weather.h"
#include "feeds/service_settings.h"
#include "ole32/com.h"
#include "testing/stand_in_services.h"
#include "ticker/ticker_state.h"
#include "viewer/story_fetch.h"

namespace {
constexpr DWORD PAGE_WAIT_MS = 10000;

class StandInPages : public ::testing::Test {
 protected:
  std::optional<StandInServices> services;
  std::unique_ptr<TickerState> state = std::make_unique<TickerState>();

  void SetUp() override {
    services.emplace(7);
    ASSERT_GT(services->Port(), 0);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  }
  void TearDown() override {
    CoUninitialize();
    services.reset();
  }

  bool Arrived(DownloadSlot& slot) {
    return PumpMessagesUntil([&slot] { return slot.complete == 1; }, PAGE_WAIT_MS);
  }

  // The whole text of an address, as the stand-in serves it.
  std::string Page(const std::u16string& url) {
    httplib::Client client("127.0.0.1", services->Port());
    const std::string path(url.begin() + url.find(u'/', std::strlen("http://")), url.end());
    auto result = client.Get(path.c_str());
    return result ? result->body : std::string();
  }

  // The category's headlines as the ticker line holds them, then the first story that fits
  // the story buffer: title, two line feeds and the story as it stands on its page.
  void ExpectStory(std::int32_t category, bool (*fetch)(TickerState&, std::uint32_t, WCHAR*)) {
    NewsFeed& feed = FeedOf(*state, category);
    state->headlineCategory = category;
    state->headlineStart = 1;
    state->headlineEnd = static_cast<std::uint32_t>(wcslen(feed.text));
    for (const Headline* node = feed.headlines.head; node != nullptr; node = node->next) {
      std::string page = Page(node->link);
      ASSERT_FALSE(page.empty());
      if (page.size() >= 4096) continue;
      WCHAR buffer[STORY_TEXT_CHARS] = {};
      ASSERT_TRUE(fetch(*state, node->start + 1, buffer));
      const std::u16string text = buffer;
      const std::u16string title = node->title;
      ASSERT_EQ(text.substr(0, title.size() + 2), title + u"\n\n");
      const std::u16string story = text.substr(title.size() + 2);
      ASSERT_FALSE(story.empty());
      CleanEntities(page.data());
      const std::string closing =
          state->newsSource == 1 ? std::string("<br/>") : std::string(GetServiceSettings().storyEndSentence);
      EXPECT_NE(page.find(std::string(story.begin(), story.end()) + closing), std::string::npos) << page;
      return;
    }
    ADD_FAILURE() << "no story page of category " << category << " fits the story buffer";
  }
};

TEST_F(StandInPages, HeadlinesOfEveryCategoryAndAStoryOfEachService) {
  for (std::int32_t source : {1, 2}) {
    state->newsSource = source;
    for (std::int32_t category = World; category <= Sports; ++category) {
      SCOPED_TRACE(testing::Message() << "service " << source << " category " << category);
      NewsFeed& feed = FeedOf(*state, category);
      RefreshNews(*state, category);
      ASSERT_TRUE(Arrived(feed.slot));
      const bool parsed = ParseHeadlines(*state, category);
      if (source == 1 && category == Entertainment) {  // its address carries no "cat"
        EXPECT_FALSE(parsed);
        continue;
      }
      ASSERT_TRUE(parsed);
      EXPECT_GE(feed.headlines.count, 4);
      const std::u16string text = feed.text;
      for (const Headline* node = feed.headlines.head; node != nullptr; node = node->next) {
        EXPECT_EQ(text.substr(node->start - 1, node->end - node->start + 1), std::u16string(node->title));
        EXPECT_EQ(std::u16string(node->title).find(u"&apos;"), std::u16string::npos);
      }
    }
    ExpectStory(Business, source == 1 ? FetchArticleService1 : FetchArticleService2);
  }
}

TEST_F(StandInPages, QuoteAndWeather) {
  wcscpy(state->quotes[0].symbol, u"ACME");
  RefreshQuote(*state, 0);
  ASSERT_TRUE(Arrived(state->quotes[0].slot));
  EXPECT_TRUE(ParseQuote(*state, 0));
  EXPECT_GT(state->quotes[0].last, 0.0);

  RefreshWeather(*state);
  ASSERT_TRUE(Arrived(state->weatherSlot));
  EXPECT_TRUE(ParseWeather(*state));
  EXPECT_GT(state->temperature, -60.0);
  EXPECT_LT(state->temperature, 130.0);
}
}  // namespace
