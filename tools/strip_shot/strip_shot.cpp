// Usage: glimline-strip-shot [--plain] OUTPUT.png [STRIP.png]
// A Today window painted with a checked pattern (plain white with --plain), the item window on
// it painting through the plug-in's OnItemPaint, a fixed clock; after the captures and some
// frames the Today window with the strip on top is saved as a PNG, and the strip alone as
// STRIP.png when that is given. Both hold the screen's device pixels (QT_SCALE_FACTOR).
#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <cstring>

#include "coredll/gdi.h"
#include "coredll/host.h"
#include "coredll/module.h"
#include "coredll/system_info.h"
#include "coredll/test_hooks.h"
#include "coredll/windows.h"
#include "host/host_variables.h"
#include "host/load_item_icons.h"
#include "testing/plugin_resources.h"
#include "ticker/background_capture.h"
#include "ticker/painting_state.h"
#include "ticker/ticker_font.h"

namespace {

constexpr int TODAY_WIDTH = 320;
constexpr int TODAY_HEIGHT = 60;
constexpr int ITEM_Y = 20;

bool plain = false;

COLORREF Pattern(int x, int y) {
  if (plain) return RGB(255, 255, 255);
  const bool dark = (x / 10 + y / 10) % 2 == 0;
  return dark ? RGB(40 + x / 4, 70, 140) : RGB(90 + x / 4, 130, 200);
}

LRESULT TodayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) return 1;
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  for (int y = 0; y < TODAY_HEIGHT; y += 10) {
    for (int x = 0; x < TODAY_WIDTH; x += 10) {
      HBRUSH brush = CreateSolidBrush(Pattern(x, y));
      const RECT cell = {x, y, x + 10, y + 10};
      FillRect(dc, &cell, brush);
      DeleteObject(brush);
    }
  }
  EndPaint(window, &paint);
  return 0;
}

LRESULT ItemProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) return 1;
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  OnItemPaint(window, hwndParent, dc);
  EndPaint(window, &paint);
  return 0;
}

}  // namespace

bool Save(const QPixmap& shot, const char* path) {
  if (shot.save(QString::fromLocal8Bit(path), "PNG")) return true;
  std::fprintf(stderr, "cannot write %s\n", path);
  return false;
}

int main(int argc, char** argv) {
  plain = argc > 1 && std::strcmp(argv[1], "--plain") == 0;
  const int outputs = argc - 1 - (plain ? 1 : 0);
  // An option this program does not know (--help among them) is not taken for a file name.
  bool unknownOption = false;
  for (int i = plain ? 2 : 1; i < argc; ++i) unknownOption = unknownOption || argv[i][0] == '-';
  if (outputs < 1 || outputs > 2 || unknownOption) {
    std::fprintf(stderr, "usage: glimline-strip-shot [--plain] OUTPUT.png [STRIP.png]\n");
    return 2;
  }
  const char* output = argv[plain ? 2 : 1];
  const char* stripOutput = outputs == 2 ? argv[argc - 1] : nullptr;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);

  hInstance = PluginResources();
  LoadItemIcons();
  const SYSTEMTIME clock = {2026, 12, 4, 17, 13, 7, 3, 0};
  OverrideLocalTime(&clock);
  tickerState.showDate = tickerState.showTime = 1;
  tickerState.showPdaStatus = tickerState.showWeather = 0;
  for (std::int32_t& enabled : tickerState.newsEnabled) enabled = 0;

  WNDCLASSW today{0, TodayProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"PatternToday"};
  WNDCLASSW item{CS_DBLCLKS, ItemProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"StripItem"};
  RegisterClassW(&today);
  RegisterClassW(&item);
  itemHeight = 20;
  hwndParent = CreateWindowExW(0, u"PatternToday", u"", WS_VISIBLE, 0, 0, TODAY_WIDTH, TODAY_HEIGHT, nullptr, nullptr,
                               nullptr, nullptr);
  hwndItem = CreateWindowExW(0, u"StripItem", u"", WS_CHILD | WS_VISIBLE, 0, ITEM_Y, TODAY_WIDTH, 20, hwndParent,
                             nullptr, nullptr, nullptr);
  UpdateWindow(hwndParent);
  CreateTickerFont(hwndItem);
  // Twelve paints of captures, then frames until the line stands across the strip.
  for (int frame = 0; frame < 12 + 30; ++frame) {
    InvalidateRect(hwndItem, nullptr, FALSE);
    UpdateWindow(hwndItem);
  }
  if (!Save(WindowWidget(hwndParent)->grab(), output)) return 1;
  if (stripOutput != nullptr && !Save(WindowWidget(hwndItem)->grab(), stripOutput)) return 1;
  return 0;
}
