// Composition speed: a line with date, time, status, weather, 20 quotes and a news category,
// every page arrived and parsed, as the ticker composes it once per pass.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "coredll/host.h"
#include "coredll/strings.h"
#include "coredll/system_info.h"
#include "coredll/test_hooks.h"
#include "ticker/compose_line.h"
#include "ticker/ticker_state.h"

namespace {
// The trace line of every shown category goes to the standard error stream; silenced here.
struct QuietTrace {
  int saved;
  QuietTrace() {
    std::fflush(stderr);
    saved = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(null);
  }
  ~QuietTrace() {
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
  }
};

void Arrive(DownloadSlot& slot, const std::string& page) {
  std::memset(slot.buffer, 0, sizeof slot.buffer);
  std::memcpy(slot.buffer, page.data(), page.size());
  slot.received = static_cast<std::uint32_t>(page.size());
  slot.status = 0;
  slot.complete = 1;
}

std::string NewsPage(int category) {
  std::string page = "<wml><card><select>";
  for (int i = 1; i <= 6; ++i)
    page += "<option onpick=\"/s/" + std::to_string(i) + "\" title=\"OK\">Story " + std::to_string(category) + "." +
            std::to_string(i) + " of the day</option>";
  return page + "</select></card></wml>";
}

// Arg 0: fixed clock, power and memory readings (the composition alone); 1: the host's own.
void BM_ComposeTickerLine(benchmark::State& run) {
  const bool hostReadings = run.range(0) == 1;
  const SYSTEMTIME now = {2026, 12, 4, 17, 13, 7, 3, 0};
  SYSTEM_POWER_STATUS_EX power{};
  power.ACLineStatus = AC_LINE_OFFLINE;
  power.BatteryLifePercent = 87;
  power.BatteryLifeTime = 5400;
  MEMORYSTATUS memory{};
  memory.dwMemoryLoad = 42;
  if (!hostReadings) {
    OverrideLocalTime(&now);
    OverridePowerStatus(&power);
    OverrideMemoryStatus(&memory);
  }

  auto state = std::make_unique<TickerState>();
  Arrive(state->weatherSlot, "<html>Temp:<br>71&deg;F</html>");
  for (int i = 0; i < QUOTE_COUNT; ++i) {
    WCHAR symbol[SYMBOL_CHARS];
    wsprintfW(symbol, u"SYM%d", i);
    wcscpy(state->quotes[i].symbol, symbol);
    Arrive(state->quotes[i].slot, "<wml><p>Last: 123.45<br/>Chg: -1.5<br/></p></wml>");
  }
  for (int c = World; c <= Sports; ++c) Arrive(FeedOf(*state, c).slot, NewsPage(c));

  QuietTrace quiet;
  for (int pass = 0; pass < CATEGORY_COUNT; ++pass) ComposeTickerLine(*state);  // parses every page once
  for (auto _ : run) {
    // Kept away from the periodic full news refresh, which would start downloads.
    composeCount = 1;
    benchmark::DoNotOptimize(ComposeTickerLine(*state));
  }
  run.counters["line_chars"] = static_cast<double>(wcslen(state->tickerLine));
  OverrideLocalTime(nullptr);
  OverridePowerStatus(nullptr);
  OverrideMemoryStatus(nullptr);
}
BENCHMARK(BM_ComposeTickerLine)->Arg(0)->Arg(1);
}  // namespace
