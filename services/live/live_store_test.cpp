// The live store: what it serves for how long, and which symbols and ZIP codes it wants.
#include <gtest/gtest.h>

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "live_store.h"

namespace {

constexpr std::int64_t T = 1773144000;

TEST(LiveStore, ServesFiguresForADayAndHearsOfEachNewKeyOnce) {
  LiveStore store;
  std::vector<std::string> heard;
  store.SetInterestHook([&](Interest interest, const std::string& key) {
    heard.push_back((interest == Interest::Quote ? "quote " : "weather ") + key);
  });
  EXPECT_FALSE(store.FindQuote("IBM", T));
  EXPECT_FALSE(store.FindQuote("IBM", T + 60));
  EXPECT_FALSE(store.FindWeather("10001", T));
  EXPECT_EQ(heard, (std::vector<std::string>{"quote IBM", "weather 10001"}));

  store.PublishQuote("IBM", {18744, 18510, 234}, T);
  store.PublishWeather("10001", 48, T);
  ASSERT_TRUE(store.FindQuote("IBM", T + KEEP_SECONDS));
  EXPECT_EQ(store.FindQuote("IBM", T + KEEP_SECONDS)->figures.lastCents, 18744);
  EXPECT_EQ(store.FindWeather("10001", T + KEEP_SECONDS)->temperatureF, 48);
  EXPECT_FALSE(store.FindQuote("IBM", T + KEEP_SECONDS + 1));
  store.ForgetWeather("10001");
  EXPECT_FALSE(store.FindWeather("10001", T + 1));

  // A key not asked for in a day is wanted anew.
  heard.clear();
  store.FindQuote("IBM", T + 3 * KEEP_SECONDS);
  EXPECT_EQ(heard, std::vector<std::string>{"quote IBM"});
  EXPECT_EQ(store.ListWanted(Interest::Weather, T + 3 * KEEP_SECONDS), std::vector<std::string>{});
}

TEST(LiveStore, WantsAtMostALimitedNumberOfSymbolsTheLeastRecentGivingWay) {
  LiveStore store;
  for (std::size_t i = 0; i < WANTED_SYMBOL_LIMIT + 6; ++i) store.FindQuote("S" + std::to_string(i), T + i);
  const std::vector<std::string> wanted = store.ListWanted(Interest::Quote, T + 100);
  EXPECT_EQ(wanted.size(), WANTED_SYMBOL_LIMIT);
  EXPECT_EQ(std::count(wanted.begin(), wanted.end(), "S0"), 0);
  EXPECT_EQ(std::count(wanted.begin(), wanted.end(), "S" + std::to_string(WANTED_SYMBOL_LIMIT + 5)), 1);
}

TEST(LiveStore, NewsIsServedForADayAfterItsConfirmation) {
  LiveStore store;
  EXPECT_FALSE(store.FindNews(FeedCategory::World, T).headlines);
  store.PublishNews(FeedCategory::World, {{"Title", "Story", "https://x.example/", T, 7}}, T);
  const NewsReport report = store.FindNews(FeedCategory::World, T + KEEP_SECONDS);
  ASSERT_TRUE(report.headlines);
  EXPECT_EQ(report.headlines->front().title, "Title");
  EXPECT_FALSE(store.FindNews(FeedCategory::Business, T).headlines);
  EXPECT_FALSE(store.FindNews(FeedCategory::World, T + KEEP_SECONDS + 1).headlines);
}

QJsonArray ReadUpstreams(LiveStore& store) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(store.DescribeStatus(T)))
      .object()
      .value("upstreams")
      .toArray();
}

// The status lists at most UPSTREAM_LIMIT addresses, the least recently asked giving way; the
// outcome of a fetch of one that gave way does not bring it back.
TEST(LiveStore, TheStatusListIsBounded) {
  LiveStore store;
  const auto address = [](std::size_t i) { return "https://feeds.example/" + std::to_string(i); };
  for (std::size_t i = 0; i < UPSTREAM_LIMIT + 100; ++i) {
    store.DescribeUpstream(address(i), "news", "world");
    store.RecordAttempt(address(i), T + i);
  }
  for (std::size_t i = 0; i < UPSTREAM_LIMIT + 100; ++i) {
    store.RecordSuccess(address(i), T + 1000, T + 1000);
    store.RecordFailure(address(i), "HTTP status 500", T + 1000);
  }
  const QJsonArray upstreams = ReadUpstreams(store);
  EXPECT_EQ(upstreams.size(), static_cast<qsizetype>(UPSTREAM_LIMIT));
  for (const QJsonValue& upstream : upstreams)
    EXPECT_GE(upstream.toObject().value("address").toString().section('/', 3).toInt(), 100);
}

// Credentials in an address's user information or query never reach the status.
TEST(LiveStore, TheStatusShowsAddressesWithoutUserInformationOrQueryValues) {
  LiveStore store;
  store.DescribeUpstream("http://reader:secret@feeds.example/world.xml?token=abc123&format=rss", "news", "world");
  store.DescribeUpstream("https://feeds.example/plain.xml", "news", "world");
  const std::string status = store.DescribeStatus(T);
  EXPECT_EQ(status.find("secret"), std::string::npos) << status;
  EXPECT_EQ(status.find("reader"), std::string::npos) << status;
  EXPECT_EQ(status.find("abc123"), std::string::npos) << status;
  EXPECT_EQ(status.find("rss"), std::string::npos) << status;
  QStringList addresses;
  for (const QJsonValue& upstream : ReadUpstreams(store)) addresses << upstream.toObject().value("address").toString();
  EXPECT_EQ(addresses,
            (QStringList{"http://feeds.example/world.xml?token=*&format=*", "https://feeds.example/plain.xml"}));
}

}  // namespace
