// Test support of this folder: a Today window with a strip in it that runs as the ticker
// does (a 23 ms timer whose ticks invalidate the strip, a paint per frame), and what the
// device layer does with them while the window can or cannot be seen.
#pragma once

#include <QAbstractEventDispatcher>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <vector>

#include "coredll/gdi.h"
#include "coredll/host.h"
#include "coredll/timers.h"
#include "coredll/windows.h"

class SeenStrip {
 public:
  SeenStrip() {
    WNDCLASSW plain{0, DefWindowProcW, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"SeenToday"};
    WNDCLASSW strip{0, StripProcedure, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"SeenStrip"};
    RegisterClassW(&plain);
    RegisterClassW(&strip);
    today =
        CreateWindowExW(0, u"SeenToday", u"Today", WS_VISIBLE, 40, 40, 240, 120, nullptr, nullptr, nullptr, nullptr);
    item =
        CreateWindowExW(0, u"SeenStrip", u"", WS_CHILD | WS_VISIBLE, 0, 28, 240, 20, today, nullptr, nullptr, nullptr);
    SetTimer(item, 1, 23, nullptr);
  }
  ~SeenStrip() {
    DestroyWindow(today);
    UnregisterClassW(u"SeenStrip", nullptr);
    UnregisterClassW(u"SeenToday", nullptr);
  }
  SeenStrip(const SeenStrip&) = delete;
  SeenStrip& operator=(const SeenStrip&) = delete;

  // The periods the strip's timers run at, shortest first.
  std::vector<int> RunningPeriods() const {
    std::vector<int> periods;
    for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(WindowWidget(item)))
      periods.push_back(static_cast<int>(timer.interval));
    std::sort(periods.begin(), periods.end());
    return periods;
  }
  // The toolkit's timer that runs at the period given, if one does.
  std::optional<QAbstractEventDispatcher::TimerInfo> TimerAt(int period) const {
    for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(WindowWidget(item)))
      if (timer.interval == period) return timer;
    return std::nullopt;
  }
  // Whether the strip's frame timer runs at the period given, once the event loop has taken
  // in what changed.
  bool FrameTimerBecomes(int period) const {
    return PumpMessagesUntil([&] { return RunningPeriods() == std::vector<int>{period}; }, 5000);
  }
  // Whether a strip made invalid is left unpainted while the loop goes on.
  bool PaintsWithheld() const {
    const int before = paints;
    InvalidateRect(item, nullptr, FALSE);
    PumpMessages(100);
    return paints == before;
  }
  // Whether the strip is painted again soon.
  bool Painted() const {
    const int before = paints;
    return PumpMessagesUntil([&] { return paints > before; }, 5000);
  }

  HWND today = nullptr;
  HWND item = nullptr;
  static inline int paints = 0;

 private:
  static LRESULT StripProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_TIMER:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
      case WM_PAINT: {
        ++paints;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        const RECT strip{0, 0, 240, 20};
        FillRect(dc, &strip, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EndPaint(window, &paint);
        return 0;
      }
      default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
  }
};
