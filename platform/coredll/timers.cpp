#include "coredll/timers.h"

#include <chrono>

#include "window_record.h"

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure) {
  if (!FindWindowRecord(window)) return 0;
  KillTimer(window, id);
  // Precise timers keep an absolute schedule: each expiry is due one period after the
  // previous due time, not after the previous delivery.
  int qtTimerId =
      window->widget->startTimer(std::chrono::milliseconds(milliseconds ? milliseconds : 1), Qt::PreciseTimer);
  if (!qtTimerId) return 0;
  window->timers[id] = WindowTimer{qtTimerId, procedure};
  return id ? id : 1;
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
