// One frame of the strip as the item window's paint draws it (PaintTicker), without a
// composition, on a strip 240 and 1920 pixels wide: with the short line of date, time and
// status, and with a long line of headlines that covers the whole strip.
#include <benchmark/benchmark.h>

#include <string>

#include "coredll/gdi.h"
#include "coredll/strings.h"
#include "coredll/text_drawing.h"
#include "coredll/windows.h"
#include "host/host_variables.h"
#include "host/load_item_icons.h"
#include "testing/icon_pixels.h"
#include "ticker/background_capture.h"
#include "ticker/compose_line.h"
#include "ticker/paint_ticker.h"
#include "ticker/painting_state.h"
#include "ticker/ticker_font.h"

namespace {

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// A Today window with the item window in it, the background captured and a first line
// composed; ended by its destructor.
class PaintedStrip {
 public:
  explicit PaintedStrip(int width) : width(width) {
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
    tickerState.showDate = tickerState.showTime = tickerState.showPdaStatus = 1;
    tickerState.showWeather = 0;
    for (std::int32_t& enabled : tickerState.newsEnabled) enabled = 0;
    CreateTickerFont(hwndItem);
    TrackItemPosition(hwndItem, hwndParent);
    CaptureBackground(hwndItem, hwndParent);
    surface = GetDC(hwndItem);
    scrollOffset = 1000;
    scrollLimit = 0;
    PaintTicker(hwndItem, surface);  // composes the line once
  }
  ~PaintedStrip() {
    ReleaseDC(hwndItem, surface);
    DestroyWindow(hwndParent);
    hwndParent = hwndItem = nullptr;
  }
  PaintedStrip(const PaintedStrip&) = delete;
  PaintedStrip& operator=(const PaintedStrip&) = delete;

  // Puts a line of headlines longer than the strip in place of the composed one, its left
  // edge at the strip's left edge, scrolling at the normal step.
  void ShowLongLine() {
    std::u16string line;
    while (line.size() < LINE_CHARS - 100)
      line += u"World News: Markets rally as rain ends in the capital; officials expect a calm week...  ";
    wcsncpy(displayLine, line.c_str(), LINE_CHARS - 1);
    SIZE size{};
    HDC dc = GetDC(hwndItem);
    HGDIOBJ previous = SelectObject(dc, tickerFont);
    GetTextExtentExPointW(dc, displayLine, static_cast<int>(wcslen(displayLine)), 0, nullptr, nullptr, &size);
    SelectObject(dc, previous);
    ReleaseDC(hwndItem, dc);
    scrollLimit = static_cast<std::uint32_t>(width + size.cx - ICON_AREA_WIDTH);
    scrollOffset = static_cast<std::uint32_t>(width);
    scrollStep = 3;
  }

  // Frames from the given offset, started there again before the line would end.
  void PaintFrames(benchmark::State& state, std::uint32_t restart) {
    const std::uint32_t compositions = composeCount;
    for (auto _ : state) {
      if (scrollOffset + 10 >= scrollLimit) scrollOffset = restart;
      PaintTicker(hwndItem, surface);
    }
    state.counters["compositions"] = composeCount - compositions;
  }

 private:
  int width;
  HDC surface = nullptr;
};

void BM_PaintTickerFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  PaintedStrip strip(width);
  strip.PaintFrames(state, static_cast<std::uint32_t>(width) / 2);
}
BENCHMARK(BM_PaintTickerFrame)->Arg(240)->Arg(1920)->Unit(benchmark::kMicrosecond);

void BM_PaintTickerFullLine(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  PaintedStrip strip(width);
  strip.ShowLongLine();
  strip.PaintFrames(state, static_cast<std::uint32_t>(width));
}
BENCHMARK(BM_PaintTickerFullLine)->Arg(240)->Arg(1920)->Unit(benchmark::kMicrosecond);

}  // namespace
