// One frame of the strip as the item window's paint draws it (PaintTicker), without a
// composition, on a strip 240 and 1920 pixels wide.
#include <benchmark/benchmark.h>

#include "coredll/gdi.h"
#include "coredll/windows.h"
#include "host/host_variables.h"
#include "host/load_item_icons.h"
#include "testing/icon_pixels.h"
#include "ticker/compose_line.h"
#include "ticker/ticker_painting.h"

namespace {

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

void BM_PaintTickerFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  // The benchmark function is entered more than once, at least once for each width, and
  // registering the same class name again would fail; the static initializer keeps it to one call
  // per process.
  static const bool registered = [] {
    WNDCLASSW plain{0, PlainProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"BenchWindow"};
    return RegisterClassW(&plain) != 0;
  }();
  (void)registered;
  hInstance = PluginResources();
  LoadItemIcons();
  itemHeight = 20;
  hwndParent =
      CreateWindowExW(0, u"BenchWindow", u"", WS_VISIBLE, 0, 0, width, 100, nullptr, nullptr, nullptr, nullptr);
  hwndItem = CreateWindowExW(0, u"BenchWindow", u"", WS_CHILD | WS_VISIBLE, 0, 40, width, 20, hwndParent, nullptr,
                             nullptr, nullptr);
  // News and weather are switched off, leaving date, time and PDA status as the parts this setup
  // turns on.
  tickerState.showDate = tickerState.showTime = tickerState.showPdaStatus = 1;
  tickerState.showWeather = 0;
  for (std::int32_t& enabled : tickerState.newsEnabled) enabled = 0;
  CreateTickerFont(hwndItem);
  TrackItemPosition(hwndItem, hwndParent);
  CaptureBackground(hwndItem, hwndParent);
  HDC surface = GetDC(hwndItem);
  scrollOffset = 1000;
  scrollLimit = 0;
  PaintTicker(hwndItem, surface);  // composes the line once
  // Taken after the warm-up paint, so the reported counter holds only compositions made by timed
  // frames.
  const std::uint32_t compositions = composeCount;
  const std::uint32_t midway = static_cast<std::uint32_t>(width) / 2;
  for (auto _ : state) {
    // Jumps back to half the width, 120 or 960, before the offset comes within 10 of the limit, so
    // timed frames go on drawing the line already composed.
    if (scrollOffset + 10 >= scrollLimit) scrollOffset = midway;
    PaintTicker(hwndItem, surface);
  }
  state.counters["compositions"] = composeCount - compositions;
  ReleaseDC(hwndItem, surface);
  // Destroying the parent also destroys its child, hwndItem, so the item's device context has to
  // be released first.
  DestroyWindow(hwndParent);
  hwndParent = hwndItem = nullptr;
}
BENCHMARK(BM_PaintTickerFrame)->Arg(240)->Arg(1920)->Unit(benchmark::kMicrosecond);

}  // namespace
