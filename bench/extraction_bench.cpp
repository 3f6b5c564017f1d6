// Page extraction speed: a full headline page of each news service and a quote page.
// The trace line that every headline run writes goes to /dev/null while measuring.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "coredll/strings.h"
#include "feeds/headline_extraction.h"
#include "feeds/quote_weather.h"
#include "ticker/ticker_state.h"

namespace {
// Measures ParseHeadlines and ParseQuote on pages built in memory. Each benchmark copies its page
// into a slot's buffer once and marks the slot complete, so no download runs, and every iteration
// parses that same buffer again. This count is both what the page is built with and what the parse
// must return.
constexpr int HEADLINES = 12;

// Silences the standard error stream for as long as it lives.
struct QuietStderr {
  int saved;
  QuietStderr() {
    // Flushed before the switch so that text already buffered still reaches the real stream.
    std::fflush(stderr);
    saved = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    // Descriptor 2 now refers to /dev/null by itself, so this one is no longer needed.
    close(null);
  }
  ~QuietStderr() {
    // Flushed while descriptor 2 is still /dev/null; otherwise buffered trace text would come out
    // after the restore.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
  }
};

// A page of exactly DOWNLOAD_LIMIT - 1 characters: the headlines, then filler markup.
std::string HeadlinePage(int source) {
  std::string page = "<?xml version=\"1.0\"?><wml><card title=\"News\"><p>";
  for (int i = 1; i <= HEADLINES; ++i) {
    const std::string text = "Headline " + std::to_string(i) + ": council&apos;s plan for the harbour front wins";
    // The two services link their stories differently: source 1 with anchors whose address holds
    // the index in a query, the other with options whose onpick path ends in it.
    if (source == 1) {
      page += "<a href=\"/wmlabc/abcnewsdigest?cat=us&amp;index=" + std::to_string(i) +
              "&amp;carrier=generic&amp;browser=null\">" + text + "</a><br/>\n";
    } else {
      page +=
          "<option onpick=\"/guests/wap/wap/National/" + std::to_string(i) + "\" title=\"OK\">" + text + "</option>\n";
    }
  }
  while (page.size() < DOWNLOAD_LIMIT - 1) page += "<!-- filler -->";
  // The filler is 15 characters long, so the loop can overshoot by up to 14; the cut makes the
  // length exact and may end the page inside a filler comment.
  page.resize(DOWNLOAD_LIMIT - 1);
  return page;
}

void BM_ParseHeadlines(benchmark::State& run) {
  const int source = static_cast<int>(run.range(0));
  auto state = std::make_unique<TickerState>();
  state->newsSource = source;
  // The address has to belong to the same service as the page's links. Categories count from 1
  // here and the address array from 0, hence the subtraction.
  wcscpy(state->newsUrl[Local - 1],
         source == 1 ? u"http://news1/wmlabc/abcnewsheadlines?cat=us" : u"http://news2/guests/wap/wap/National");
  NewsFeed& feed = FeedOf(*state, Local);
  const std::string page = HeadlinePage(source);
  std::memcpy(feed.slot.buffer, page.data(), page.size());
  feed.slot.complete = 1;
  QuietStderr quiet;
  for (auto _ : run) benchmark::DoNotOptimize(ParseHeadlines(*state, Local));
  // Guards the timing: a parse that recognised fewer links would do less work and look faster.
  if (feed.headlines.count != HEADLINES) run.SkipWithError("the page did not give every headline");
}
BENCHMARK(BM_ParseHeadlines)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_ParseQuote(benchmark::State& run) {
  auto state = std::make_unique<TickerState>();
  QuoteSlot& quote = state->quotes[0];
  const std::string page =
      "<?xml version=\"1.0\"?><wml><card id=\"q\" title=\"Quote\"><p>"
      "US:ACME Acme Corporation<br/>Last: 123.45<br/>Chg: -1.27<br/>High: 125.10<br/>Low: 121.80<br/>"
      "Vol: 1,204,300<br/>Time: 15:59</p></card></wml>";
  std::memcpy(quote.slot.buffer, page.data(), page.size());
  // Set by hand in place of a download's end.
  quote.slot.complete = 1;
  for (auto _ : run) benchmark::DoNotOptimize(ParseQuote(*state, 0));
}
BENCHMARK(BM_ParseQuote);
}  // namespace
