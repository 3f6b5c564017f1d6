#include "coredll/timers.h"

#include <algorithm>
#include <chrono>

#include "user/window_record.h"
#include "user/window_seen.h"

namespace {

// Whether the window's timer follows whether the window can be seen: a short one does; a
// long one (a clock's minute, a refresh of minutes or hours) keeps its schedule untouched.
bool FollowsSight(UINT period) { return period < UINT{SIGHT_FOLLOWING_PERIOD}; }

// Precise timers keep an absolute schedule: each expiry is due one period after the previous
// due time, not after the previous delivery. While the window cannot be seen, as a device's
// timers slow while its screen is off, a short timer waits UNSEEN_TIMER_PERIOD and is due on
// whole seconds, so that such timers wake the program together.
int StartQtTimer(HWND window, UINT period) {
  if (IsWindowSeen(window) || !FollowsSight(period))
    return window->widget->startTimer(std::chrono::milliseconds(period), Qt::PreciseTimer);
  return window->widget->startTimer(std::chrono::milliseconds(std::max<UINT>(period, UINT{UNSEEN_TIMER_PERIOD})),
                                    Qt::VeryCoarseTimer);
}

}  // namespace

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure) {
  if (!FindWindowRecord(window)) return 0;
  KillTimer(window, id);
  const UINT period = milliseconds ? milliseconds : 1;
  int qtTimerId = StartQtTimer(window, period);
  if (!qtTimerId) return 0;
  window->timers[id] = WindowTimer{qtTimerId, procedure, period};
  return id ? id : 1;
}

void PaceTimers(HWND window) {
  for (auto& [id, timer] : window->timers) {
    if (!FollowsSight(timer.period)) continue;
    window->widget->killTimer(timer.qtTimerId);
    timer.qtTimerId = StartQtTimer(window, timer.period);
  }
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  if (!FindWindowRecord(window)) return FALSE;
  auto timer = window->timers.find(id);
  if (timer == window->timers.end()) return FALSE;
  window->widget->killTimer(timer->second.qtTimerId);
  window->timers.erase(timer);
  return TRUE;
}

void KillAllTimers(HWND window) {
  for (auto& [id, timer] : window->timers) window->widget->killTimer(timer.qtTimerId);
  window->timers.clear();
}

void DeliverTimer(HWND window, int qtTimerId) {
  for (auto& [id, timer] : window->timers) {
    if (timer.qtTimerId != qtTimerId) continue;
    if (timer.procedure) {
      timer.procedure(window, WM_TIMER, id, GetTickCount());
    } else {
      SendMessageW(window, WM_TIMER, id, 0);
    }
    return;
  }
}

DWORD GetTickCount() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}
