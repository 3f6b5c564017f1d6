// Requests and refreshes against a real HTTP server on loopback: the addresses of every
// service, the pages arriving in their slots, and what failures leave in a slot.
#include "feeds/feed_requests.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "coredll/host.h"
#include "coredll/strings.h"
#include "feeds/service_settings.h"
#include "testing/loopback_server.h"
#include "ticker/ticker_state.h"

namespace {
class FeedRequests : public ::testing::Test {
 protected:
  std::mutex mutex;
  std::multiset<std::string> requested;  // path and query of every request
  LoopbackServer services;               // stopped first: its handler records into the two above
  std::unique_ptr<TickerState> state = std::make_unique<TickerState>();

  // Like the library, the test holds a component session while its slots exist: ending it
  // drops downloads still in flight before the slots go away.
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    services.server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      {
        std::lock_guard lock(mutex);
        requested.insert(request.target);
      }
      response.set_content("page of " + request.target, "text/vnd.wap.wml");
    });
    services.Start();
    setenv("GLIMLINE_SERVICE_HOST", services.HostAndPort().c_str(), 1);
    ReloadServiceSettings();
  }
  void TearDown() override {
    CoUninitialize();
    setenv("GLIMLINE_SERVICE_HOST", "127.0.0.1:9", 1);
    ReloadServiceSettings();
  }

  bool WaitComplete(const DownloadSlot& slot) {
    return PumpMessagesUntil([&] { return slot.complete == 1; }, 10000);
  }
  std::u16string Address(const std::string& path) { return services.Url(path); }
};
}  // namespace

TEST_F(FeedRequests, QuoteAndWeatherAddressesEscapeWhatTheUserTyped) {
  wcscpy(state->quotes[0].symbol, u"MSFT");
  wcscpy(state->quotes[1].symbol, u"BRK A");
  wcscpy(state->zipCode, u"1 2&x=/../");
  RefreshAllQuotes(*state);
  EXPECT_EQ(std::u16string(state->quoteUrl), Address("/custom/ftmarkets-com/wml/quote.asp?symb=US:BRK%20A"));
  RefreshWeather(*state);
  EXPECT_EQ(std::u16string(state->weatherUrl), Address("/pda/pda_5dy.asp?thisZip=1%202%26x%3D%2F..%2F"));

  ASSERT_TRUE(WaitComplete(state->quotes[0].slot));
  ASSERT_TRUE(WaitComplete(state->quotes[1].slot));
  ASSERT_TRUE(WaitComplete(state->weatherSlot));
  EXPECT_STREQ(state->quotes[0].slot.buffer, "page of /custom/ftmarkets-com/wml/quote.asp?symb=US:MSFT");
  EXPECT_STREQ(state->weatherSlot.buffer, "page of /pda/pda_5dy.asp?thisZip=1%202%26x%3D%2F..%2F");
  EXPECT_EQ(state->quotes[2].slot.status, 0);  // empty symbols are never requested

  wcscpy(state->zipCode, u"07981");
  RefreshWeather(*state);
  EXPECT_EQ(std::u16string(state->weatherUrl), Address("/pda/pda_5dy.asp?thisZip=07981"));
}

TEST_F(FeedRequests, NewsAddressesOfBothServicesAndTheSourceSwitch) {
  const char* service1[] = {"/wmlabc/abcnewsheadlines?cat=international", "/wmlabc/abcnewsheadlines?cat=us",
                            "/wmlabc/abcnewsheadlines?cat=money", "/wmlabc/abcnewsheadlines?entertainment=us",
                            "/wmlabc/abcnewsheadlines?cat=health"};
  const char* service2[] = {"/guests/wap/wap/NYT_HomePage", "/guests/wap/wap/National", "/guests/wap/wap/Business",
                            "/guests/wap/wap/Movies", "/guests/wap/wap/Sports"};
  ASSERT_EQ(state->newsSource, 2);
  state->newsCursor = Sports;
  RefreshAllNews(*state);
  EXPECT_EQ(state->newsSource, 1);
  EXPECT_EQ(state->newsCursor, World);
  for (int c = World; c <= Sports; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(std::u16string(state->newsUrl[c - 1]), Address(service1[c - 1]));
    ASSERT_TRUE(WaitComplete(FeedOf(*state, c).slot));
    EXPECT_EQ(FeedOf(*state, c).slot.buffer, std::string("page of ") + service1[c - 1]);
  }

  state->newsEnabled[Business - 1] = 0;
  RefreshAllNews(*state);
  EXPECT_EQ(state->newsSource, 2);
  for (int c = World; c <= Sports; ++c) {
    SCOPED_TRACE(c);
    if (c == Business) {
      EXPECT_EQ(FeedOf(*state, c).slot.complete, 1);  // a disabled category is left alone
      continue;
    }
    EXPECT_EQ(std::u16string(state->newsUrl[c - 1]), Address(service2[c - 1]));
    ASSERT_TRUE(WaitComplete(FeedOf(*state, c).slot));
  }
}

TEST_F(FeedRequests, RefreshEmptiesTheHeadlinesButKeepsTextAndValues) {
  NewsFeed& feed = FeedOf(*state, Local);
  feed.headlines.Append(Headline(1, 25, 30));
  feed.parsed = 1;
  wcscpy(feed.text, u"Latest Local News:  [1] x  ");
  RefreshNews(*state, Local);
  EXPECT_EQ(feed.headlines.count, 0);
  EXPECT_EQ(feed.parsed, 0);
  EXPECT_EQ(feed.slot.status, E_PENDING);
  EXPECT_EQ(std::u16string(feed.text), u"Latest Local News:  [1] x  ");

  QuoteSlot& quote = state->quotes[3];
  wcscpy(quote.symbol, u"IBM");
  quote.last = 10.5;
  quote.parsed = 1;
  RefreshQuote(*state, 3);
  EXPECT_EQ(quote.parsed, 0);
  EXPECT_EQ(quote.last, 10.5);
  ASSERT_TRUE(WaitComplete(quote.slot));
}

TEST_F(FeedRequests, EmptyZipCodeOrHiddenWeatherRequestsNothing) {
  state->zipCode[0] = 0;
  RefreshWeather(*state);
  EXPECT_EQ(state->weatherSlot.status, E_PENDING);  // reset, but never requested
  EXPECT_EQ(state->weatherUrl[0], 0);

  state->showWeather = 0;
  ResetSlot(state->weatherSlot);
  state->weatherSlot.status = 0;
  RefreshWeather(*state);
  EXPECT_EQ(state->weatherSlot.status, 0);
}

TEST_F(FeedRequests, RefusedRequestLeavesTheSlotIdle) {
  // In the form of an IPv6 address, but none: every address made with it is refused.
  setenv("GLIMLINE_SERVICE_HOST", "[1:2]", 1);
  ReloadServiceSettings();
  wcscpy(state->quotes[0].symbol, u"MSFT");
  RefreshQuote(*state, 0);
  EXPECT_EQ(state->quotes[0].slot.status, 0);
  EXPECT_EQ(state->quotes[0].slot.complete, 0);
  EXPECT_NE(state->quoteUrl[0], 0);  // the address stays in its buffer
}
