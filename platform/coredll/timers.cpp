#include "coredll/timers.h"

#include <algorithm>
#include <chrono>

#include "window_record.h"
#include "window_seen.h"

namespace {

// The period a timer runs at: its own, or stretched while its window cannot be seen, as a
// device's timers slow while its screen is off.
UINT RunningPeriod(HWND window, UINT period) {
  return IsWindowSeen(window) ? period : std::max<UINT>(period, UNSEEN_TIMER_PERIOD);
}

// Precise timers keep an absolute schedule: each expiry is due one period after the previous
// due time, not after the previous delivery.
int StartQtTimer(HWND window, UINT period) {
  return window->widget->startTimer(std::chrono::milliseconds(period), Qt::PreciseTimer);
}

}  // namespace

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure) {
  if (!FindWindowRecord(window)) return 0;
  KillTimer(window, id);
  const UINT period = milliseconds ? milliseconds : 1;
  const UINT running = RunningPeriod(window, period);
  int qtTimerId = StartQtTimer(window, running);
  if (!qtTimerId) return 0;
  window->timers[id] = WindowTimer{qtTimerId, procedure, period, running};
  return id ? id : 1;
}

void PaceTimers(HWND window) {
  for (auto& [id, timer] : window->timers) {
    const UINT running = RunningPeriod(window, timer.period);
    if (running == timer.runningPeriod) continue;
    window->widget->killTimer(timer.qtTimerId);
    timer.qtTimerId = StartQtTimer(window, running);
    timer.runningPeriod = running;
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
