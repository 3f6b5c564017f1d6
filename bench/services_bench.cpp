// The live content's speed: reading a large feed into the model, a refresh round of many
// feeds, and answering the ticker's requests from what the content holds (the server's own
// work, without the socket).
#include <benchmark/benchmark.h>

#include <httplib.h>
#include <pthread.h>
#include <time.h>

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "content_cache.h"
#include "live_content.h"
#include "news_merge.h"
#include "news_section.h"
#include "service_routes.h"
#include "testing/generated_feed.h"

namespace {

// A feed read into the model as a refresh reads it: decoded, parsed, and merged into a
// category's headlines with their titles and stories made into text from their HTML. Arguments:
// the items, the bytes of each (300 of 3,490 make a feed of about 1 MB, 100 of 1,000 a common
// feed of 100 KB), and whether every title holds markup and references, so that each one the
// merge looks at goes through the HTML parser too.
void BM_ReadFeedIntoModel(benchmark::State& run) {
  QByteArray feed = MakeGeneratedFeed(static_cast<int>(run.range(0)), static_cast<int>(run.range(1)));
  if (run.range(2) != 0) feed.replace(": council", ": &lt;b&gt;council&lt;/b&gt; &amp;amp;");
  const QUrl address("https://wire.example/feed.xml");
  std::size_t shown = 0;
  for (auto _ : run) {
    FeedReading reading = ReadFeed(feed, "application/rss+xml", address);
    if (!reading.error.isEmpty()) run.SkipWithError("the feed was not read");
    shown = MergeFeeds({&reading.items}).size();
  }
  if (shown == 0) run.SkipWithError("no headlines");
  run.counters["feed_bytes"] = static_cast<double>(feed.size());
  run.counters["headlines"] = static_cast<double>(shown);
  run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations()) * feed.size());
}
BENCHMARK(BM_ReadFeedIntoModel)
    ->ArgNames({"items", "item_bytes", "markup_titles"})
    ->Args({300, 3490, 0})
    ->Args({300, 3490, 1})
    ->Args({100, 1000, 0})
    ->Args({100, 1000, 1})
    ->Unit(benchmark::kMillisecond);

double Seconds(const timespec& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A feed of its own for each of `count` addresses: ten items, the newest of all in the last
// feed, so that its item heading the World page means that every feed has been read.
std::string MakeNumberedFeed(int feed) {
  std::string text =
      "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Feed " + std::to_string(feed) + "</title>";
  for (int i = 0; i < 10; ++i) {
    const std::string id = std::to_string(feed) + "-" + std::to_string(i);
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1773100800 + feed * 10 - i, Qt::UTC);
    text += "<item><title>Feed " + id + ": the council backs the harbour works</title><link>https://wire.example/" +
            id + "</link><guid>" + id + "</guid><pubDate>" + time.toString(Qt::RFC2822Date).toStdString() +
            "</pubDate><description>&lt;p&gt;The council met on &lt;b&gt;Tuesday&lt;/b&gt; and agreed the plan for the "
            "harbour front after a debate that ran late.&lt;/p&gt;</description></item>";
  }
  return text + "</channel></rss>";
}

std::string NewestTitle(int count) {
  return "Feed " + std::to_string(count - 1) + "-0: the council backs the harbour works";
}

// The feeds on a loopback server, each with an ETag: asked again with it, a feed answers 304.
class ManyFeeds {
 public:
  explicit ManyFeeds(int count) {
    for (int f = 0; f < count; ++f) bodies.push_back(MakeNumberedFeed(f));
    http.new_task_queue = [] { return new httplib::ThreadPool(8); };
    http.Get(R"(/feeds/(\d+)\.xml)", [this](const httplib::Request& request, httplib::Response& response) {
      NoteOwnThread();
      ++served;
      response.set_header("ETag", "\"1\"");
      if (request.get_header_value("If-None-Match") == "\"1\"")
        response.status = 304;
      else
        response.set_content(bodies.at(std::stoul(request.matches[1])), "application/rss+xml");
    });
    port = http.bind_to_any_port("127.0.0.1");
    listener = std::thread([this] {
      NoteOwnThread();
      http.listen_after_bind();
    });
    while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ManyFeeds() {
    http.stop();
    listener.join();
  }
  QString Address(int feed) const { return QStringLiteral("http://127.0.0.1:%1/feeds/%2.xml").arg(port).arg(feed); }

  // The CPU time this server's own threads (its listener and the workers that served) have
  // spent so far, so that it can be told apart from the services' in the same process.
  double CpuSeconds() {
    std::lock_guard guard(threadsLock);
    double seconds = 0;
    for (pthread_t thread : threads) {
      clockid_t clock{};
      timespec spent{};
      if (pthread_getcpuclockid(thread, &clock) == 0 && clock_gettime(clock, &spent) == 0) seconds += Seconds(spent);
    }
    return seconds;
  }

  std::atomic<int> served{0};

 private:
  // Called on the server's threads: each is counted once. They live until the server stops.
  void NoteOwnThread() {
    thread_local const ManyFeeds* notedFor = nullptr;
    if (notedFor == this) return;
    notedFor = this;
    std::lock_guard guard(threadsLock);
    threads.push_back(pthread_self());
  }

  std::mutex threadsLock;
  std::vector<pthread_t> threads;
  std::vector<std::string> bodies;
  httplib::Server http;
  int port = -1;
  std::thread listener;
};

// Waits, polling, for a condition; false after five minutes.
bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A refresh round of `count` World feeds on a loopback server. The time is the services' CPU
// time: the process's, less what the feeds' server spent on its own threads (counter
// stand_in_ms); the polling of this function stays in it.
//   changed:1  the first round, from the live content's start with an empty cache to its
//              end: every feed fetched, read, kept in the cache and merged;
//   changed:0  a later round, rounds running back to back: every feed asked again
//              conditionally and answering 304, from the first round's last answer to the
//              second's.
void BM_RefreshRoundOfManyFeeds(benchmark::State& run) {
  const int count = static_cast<int>(run.range(0));
  const bool changed = run.range(1) != 0;
  ManyFeeds upstream(count);
  const NewsSection* world = FindService2Section("NYT_HomePage");
  for (auto _ : run) {
    QTemporaryDir folder;
    LiveOptions options;
    for (int f = 0; f < count; ++f) options.config.feeds[0] << upstream.Address(f);
    options.config.newsSeconds = changed ? 3600 : 1;
    options.config.quoteSeconds = options.config.weatherSeconds = 3600;
    options.cachePath = folder.filePath("services.sqlite");
    upstream.served = 0;
    double start = ProcessCpuSeconds(), standInStart = upstream.CpuSeconds();
    // The services' CPU since start, and the server's since standInStart in its counter.
    const auto measure = [&] {
      const double standIn = upstream.CpuSeconds() - standInStart;
      run.counters["stand_in_ms"] = standIn * 1000;
      run.SetIterationTime(ProcessCpuSeconds() - start - standIn);
    };
    {
      LiveContent content(options);
      const auto read = [&] {
        const NewsReport report = content.ListNews(*world, QDateTime::currentSecsSinceEpoch());
        return upstream.served >= count && report.headlines && !report.headlines->empty() &&
               report.headlines->front().title == NewestTitle(count);
      };
      bool ended = WaitFor(read);
      if (ended && !changed) {
        start = ProcessCpuSeconds();
        standInStart = upstream.CpuSeconds();
        ended = WaitFor([&] { return upstream.served >= 2 * count; });
        // The last answers taken, whose requests are still in flight.
        std::this_thread::sleep_for(std::chrono::seconds(1));
      }
      if (!ended) run.SkipWithError("the round did not end within 5 minutes");
      if (!changed) measure();
    }
    if (changed) measure();
  }
  run.counters["feeds"] = count;
}
BENCHMARK(BM_RefreshRoundOfManyFeeds)
    ->ArgNames({"feeds", "changed"})
    ->ArgsProduct({{1000, 10000}, {1, 0}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The merge of a category of `count` feeds of ten items each into its headlines: once per
// second at most while a round brings their answers (it used to be once per answer).
void BM_MergeCategoryOfManyFeeds(benchmark::State& run) {
  const int count = static_cast<int>(run.range(0));
  std::vector<std::vector<FeedItem>> feeds(count);
  std::vector<const std::vector<FeedItem>*> lists;
  for (int f = 0; f < count; ++f) {
    FeedReading reading = ReadFeed(QByteArray::fromStdString(MakeNumberedFeed(f)), {}, QUrl("https://wire.example/"));
    if (!reading.error.isEmpty()) run.SkipWithError("a feed was not read");
    feeds[f] = std::move(reading.items);
    lists.push_back(&feeds[f]);
  }
  std::size_t shown = 0;
  for (auto _ : run) shown = MergeFeeds(lists).size();
  if (shown == 0) run.SkipWithError("no headlines");
  run.counters["headlines"] = static_cast<double>(shown);
}
BENCHMARK(BM_MergeCategoryOfManyFeeds)->ArgName("feeds")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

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
      cache.StoreAnswer({feed, "news", "world", MakeGeneratedFeed(300, 3490), now, {}, {}, {}});
      cache.StoreAnswer({"http://127.0.0.1:9/chart/IBM",
                         "quote",
                         "IBM",
                         R"({"chart":{"result":[{"meta":{"regularMarketPrice":187.44,"chartPreviousClose":185.1}}]}})",
                         now,
                         {},
                         {},
                         {}});
    }
    content = std::make_unique<LiveContent>(options);
  }
  QTemporaryDir folder;
  std::unique_ptr<LiveContent> content;
};

PageRequest MakeRequest(const std::string& path, const std::string& name = {}, const std::string& value = {}) {
  return MakePageRequest("GET", name.empty() ? path : path + "?" + name + "=" + value);
}

void BM_AnswerFromLiveContent(benchmark::State& run) {
  const CachedContent cached;
  const PageRequest requests[] = {
      MakeRequest("/guests/wap/wap/NYT_HomePage"),
      MakeRequest("/wmlabc/abcnewsheadlines", "cat", "international"),
      MakeRequest("/guests/wap/wap/NYT_HomePage/3"),
      MakeRequest("/custom/ftmarkets-com/wml/quote.asp", "symb", "US:IBM"),
  };
  const PageRequest& request = requests[run.range(0)];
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
