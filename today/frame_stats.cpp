/*
 * Times the paint messages of windows by standing in front of their window procedures, and sums
 * the result up as text. WatchItemFrames puts TimedItemProc in place of a window's procedure and
 * keeps the old one, to which messages are then passed on. The intervals of the watched windows
 * share one list, which DescribeFrameStats reads from a sorted copy; nothing is reset, so a later
 * call covers everything since the first paint.
 */
#include "frame_stats.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct WatchedWindow {
  WNDPROC procedure = nullptr;
  Clock::time_point lastPaint{};
  bool painted = false;
};

std::map<HWND, WatchedWindow> watched;
std::vector<double> intervals;  // milliseconds
// The process's CPU clock is read at the first paint and when the figures are described,
// never in between: reading it is a system call, and the frames are what is measured.
double firstCpu = -1;
Clock::time_point firstPaint{};

double ProcessCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

LRESULT TimedItemProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto found = watched.find(window);
  if (found == watched.end()) return DefWindowProcW(window, message, wParam, lParam);
  // Copied out first, because WM_DESTROY erases the entry and the old procedure must still get
  // that message.
  WNDPROC procedure = found->second.procedure;
  if (message == WM_PAINT) {
    Clock::time_point now = Clock::now();
    WatchedWindow& entry = found->second;
    if (entry.painted) intervals.push_back(std::chrono::duration<double, std::milli>(now - entry.lastPaint).count());
    entry.lastPaint = now;
    entry.painted = true;
    if (firstCpu < 0) {
      firstCpu = ProcessCpuMilliseconds();
      firstPaint = now;
    }
  } else if (message == WM_DESTROY) {
    watched.erase(found);
  }
  return CallWindowProcW(procedure, window, message, wParam, lParam);
}

// Nearest rank, on values sorted ascending: of 10 values, 0.5 gives rank 5 and 0.99 gives
// ceil(9.9) = 10, the largest.
double Percentile(const std::vector<double>& sorted, double fraction) {
  if (sorted.empty()) return 0;
  std::size_t index = static_cast<std::size_t>(std::ceil(fraction * sorted.size()));
  return sorted[std::clamp<std::size_t>(index, 1, sorted.size()) - 1];
}

}  // namespace

void WatchItemFrames(HWND item) {
  WNDPROC procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(item, GWL_WNDPROC));
  if (procedure == nullptr) return;
  // Stored before the swap, so that the first message to reach TimedItemProc finds the old
  // procedure here.
  watched[item] = WatchedWindow{procedure};
  SetWindowLongPtrW(item, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(TimedItemProc));
}

std::string DescribeFrameStats() {
  std::vector<double> sorted = intervals;
  std::sort(sorted.begin(), sorted.end());
  std::size_t frames = sorted.size();
  const double used = firstCpu < 0 ? 0 : ProcessCpuMilliseconds() - firstCpu;
  // The divisor counts intervals, one fewer than the paints of each window that has painted.
  double cpu = frames ? used / frames : 0;
  double wall = std::chrono::duration<double, std::milli>(Clock::now() - firstPaint).count();
  double share = firstCpu >= 0 && wall > 0 ? 100.0 * used / wall : 0;
  char text[256];
  std::snprintf(
      text, sizeof text,
      "frames %zu, interval p50 %.1f ms, p99 %.1f ms, max %.1f ms, CPU %.2f ms per frame (%.1f%% of one core)", frames,
      Percentile(sorted, 0.5), Percentile(sorted, 0.99), sorted.empty() ? 0.0 : sorted.back(), cpu, share);
  return text;
}
