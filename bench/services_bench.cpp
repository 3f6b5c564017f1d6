// The live content's speed: reading a large feed into the model, and answering the ticker's
// requests from what the content holds (the server's own work, without the socket).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <thread>

#include "content_cache.h"
#include "live_content.h"
#include "news_merge.h"
#include "service_routes.h"
#include "testing/generated_feed.h"

namespace {

constexpr int FEED_ITEMS = 300;
constexpr int ITEM_BYTES = 3490;  // 300 items make a feed of about 1 MB

void BM_ReadFeedIntoModel(benchmark::State& run) {
  const QByteArray feed = MakeGeneratedFeed(FEED_ITEMS, ITEM_BYTES);
  const QUrl address("https://wire.example/feed.xml");
  std::size_t shown = 0;
  for (auto _ : run) {
    std::vector<FeedItem> items;
    QString error;
    if (!ReadFeed(feed, address, items, error)) run.SkipWithError("the feed was not read");
    shown = MergeFeeds({&items}).size();
  }
  if (shown == 0) run.SkipWithError("no headlines");
  run.counters["feed_bytes"] = static_cast<double>(feed.size());
  run.counters["headlines"] = static_cast<double>(shown);
  run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations()) * feed.size());
}
BENCHMARK(BM_ReadFeedIntoModel)->Unit(benchmark::kMillisecond);

// Live content restored from a cache written beforehand, its upstreams on a closed loopback
// port: every answer comes from what the content holds.
struct CachedContent {
  CachedContent() {
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    LiveOptions options;
    const QString feed = "http://127.0.0.1:9/wire.xml";
    options.config.feeds[0] = QStringList{feed};
    options.config.quoteAddress = "http://127.0.0.1:9/chart/{symbol}";
    options.config.newsSeconds = options.config.quoteSeconds = options.config.weatherSeconds = 3600;
    options.cachePath = folder.filePath("services.sqlite");
    {
      ContentCache cache(options.cachePath);
      cache.StoreAnswer({feed, "news", "world", MakeGeneratedFeed(FEED_ITEMS, ITEM_BYTES), now, {}, {}});
      cache.StoreAnswer({"http://127.0.0.1:9/chart/IBM",
                         "quote",
                         "IBM",
                         R"({"chart":{"result":[{"meta":{"regularMarketPrice":187.44,"chartPreviousClose":185.1}}]}})",
                         now,
                         {},
                         {}});
    }
    content = std::make_unique<LiveContent>(options);
  }
  QTemporaryDir folder;
  std::unique_ptr<LiveContent> content;
};

httplib::Request MakeRequest(const std::string& path, const std::string& name = {}, const std::string& value = {}) {
  httplib::Request request;
  request.method = "GET";
  request.path = path;
  if (!name.empty()) request.params.emplace(name, value);
  return request;
}

void BM_AnswerFromLiveContent(benchmark::State& run) {
  const CachedContent cached;
  const httplib::Request requests[] = {
      MakeRequest("/guests/wap/wap/NYT_HomePage"),
      MakeRequest("/wmlabc/abcnewsheadlines", "cat", "international"),
      MakeRequest("/guests/wap/wap/NYT_HomePage/3"),
      MakeRequest("/custom/ftmarkets-com/wml/quote.asp", "symb", "US:IBM"),
  };
  const httplib::Request& request = requests[run.range(0)];
  const PageContext context{*cached.content, QDateTime::currentSecsSinceEpoch(), "For full story visit news2."};
  AnswerRequest(context, request);  // the first request of a symbol asks its source
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::size_t bytes = 0;
  for (auto _ : run) bytes = AnswerRequest(context, request).body.size();
  const ServicePage page = AnswerRequest(context, request);
  const bool content =
      page.body.find("title=\"OK\">") != std::string::npos || page.body.find("browser=null\">") != std::string::npos ||
      page.body.find("Last: 187.44") != std::string::npos || page.body.find("<p align=\"left\">") != std::string::npos;
  if (page.status != 200 || !content) run.SkipWithError("the answer has no content");
  run.counters["page_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AnswerFromLiveContent)
    ->ArgName("headlines2_headlines1_story_quote")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
