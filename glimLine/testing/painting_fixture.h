// What the painting tests share: a Today window painted with a pattern that shows where each
// copy came from, an item window that paints the way the plug-in's does, a fixed clock, and
// frames drawn one paint at a time.
#pragma once

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "coredll/gdi.h"
#include "coredll/host.h"
#include "coredll/strings.h"
#include "coredll/system_info.h"
#include "coredll/test_hooks.h"
#include "coredll/windows.h"
#include "host/host_variables.h"
#include "host/load_item_icons.h"
#include "testing/icon_pixels.h"
#include "ticker/background_capture.h"
#include "ticker/compose_line.h"
#include "ticker/paint_ticker.h"
#include "ticker/painting_state.h"
#include "ticker/ticker_font.h"

namespace painting_fixture {

inline constexpr int ITEM_X = 25;  // the item does not start at the Today window's left edge
inline constexpr int ITEM_Y = 40;
inline constexpr int W = 240;
// Thursday, 17 December 2026, 13:07:03.
inline constexpr SYSTEMTIME FIXED_TIME = {2026, 12, 4, 17, 13, 7, 3, 0};

// What the Today window paints: a pattern that changes every 6 pixels across and every
// 5 pixels down, so a copy from the wrong place shows.
inline COLORREF Pattern(int x, int y) { return RGB(40 + (x / 6 % 8) * 25, 40 + (y / 5 % 8) * 25, 90); }

inline int todayPaints = 0;
inline int itemPaints = 0;
inline std::vector<WPARAM> tapActions;

inline LRESULT TodayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) return 1;
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  ++todayPaints;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  for (int y = 0; y < client.bottom; y += 5) {
    for (int x = 0; x < client.right; x += 6) {
      HBRUSH brush = CreateSolidBrush(Pattern(x, y));
      const RECT cell = {x, y, x + 6, y + 5};
      FillRect(dc, &cell, brush);
      DeleteObject(brush);
    }
  }
  EndPaint(window, &paint);
  return 0;
}

// Paints the way the item window does.
inline LRESULT ItemProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      ++itemPaints;
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      OnItemPaint(window, hwndParent, dc);
      EndPaint(window, &paint);
      return 0;
    }
    case TapActionMessage:
      tapActions.push_back(wParam);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

inline void ResetPainting() {
  displayLine[0] = 0;
  scrollOffset = 1000;
  scrollStep = 0;
  scrollLimit = 0;
  paused = 0;
  tapEnabled = 1;
  tapX = tapCharIndex = spinnerCounter = 0;
  currentFontIndex = lastFontIndex = 0;
  itemOrigin = POINT{0, 0};
  lastItemWidth = WIDTH_UNCHECKED;
  recapturePending = 0;
  recaptureCount = 0;
  tickerStarted = 0;
}

class TickerPaintingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    hInstance = PluginResources();
    LoadItemIcons();
    WNDCLASSW today{0, TodayProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"PatternToday"};
    WNDCLASSW item{CS_DBLCLKS, ItemProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"TestItem"};
    RegisterClassW(&today);
    RegisterClassW(&item);
  }

  void SetUp() override {
    tickerState.~TickerState();
    new (&tickerState) TickerState;
    tickerState.showDate = 1;  // the line is the date alone
    tickerState.showTime = tickerState.showPdaStatus = tickerState.showWeather = 0;
    for (std::int32_t& enabled : tickerState.newsEnabled) enabled = 0;
    OverrideLocalTime(&FIXED_TIME);
    ResetPainting();
    todayPaints = itemPaints = 0;
    tapActions.clear();
  }
  void TearDown() override {
    if (hwndParent) DestroyWindow(hwndParent);
    hwndParent = hwndItem = nullptr;
    PumpMessages(5);
    OverrideLocalTime(nullptr);
  }

  // The Today window with the item on it, the font made and the first frame drawn.
  void Start(int itemY = ITEM_Y) {
    MakeWindows(itemY);
    ASSERT_EQ(FramesUntil([] { return tickerStarted == 1; }), 13) << "six captures (twelve paints), then a frame";
  }
  void MakeWindows(int itemY) {
    itemHeight = 20;
    hwndParent =
        CreateWindowExW(0, u"PatternToday", u"", WS_VISIBLE, 0, 0, W + 60, 140, nullptr, nullptr, nullptr, nullptr);
    hwndItem = CreateWindowExW(0, u"TestItem", u"", WS_CHILD | WS_VISIBLE, ITEM_X, itemY, W, 20, hwndParent, nullptr,
                               nullptr, nullptr);
    UpdateWindow(hwndParent);
    CreateTickerFont(hwndItem);
    todayPaints = itemPaints = 0;
  }

  // One paint of the item window, as timer 1 brings it.
  static void Frame() {
    InvalidateRect(hwndItem, nullptr, FALSE);
    UpdateWindow(hwndItem);
  }
  // Frames until done() holds (at most 400); answers how many were drawn.
  template <typename Done>
  static int FramesUntil(Done done) {
    int frames = 0;
    while (!done() && frames < 400) {
      Frame();
      ++frames;
    }
    return frames;
  }

  static int TextWidth(const WCHAR* text, int count) {
    HDC dc = GetDC(hwndItem);
    SelectObject(dc, tickerFont);
    SIZE size{};
    GetTextExtentPoint32W(dc, text, count, &size);
    ReleaseDC(hwndItem, dc);
    return size.cx;
  }
  static int LineWidth() { return TextWidth(displayLine, static_cast<int>(wcslen(displayLine))); }

  // Whether the strip's pixel at x, y (client coordinates) is the Today background.
  static bool ShowsBackground(HDC strip, int x, int y) {
    return GetPixel(strip, x, y) == Pattern(ITEM_X + x, itemOrigin.y + y);
  }
};

}  // namespace painting_fixture
