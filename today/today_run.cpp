#include "today_run.h"

#include <QEventLoop>
#include <QTimer>

#include <csignal>

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void StopOnSignal(int) { stopRequested = 1; }

}  // namespace

void RequestTodayStop() { stopRequested = 1; }

void RunUntilStopped(HWND window, int seconds) {
  stopRequested = 0;
  std::signal(SIGINT, StopOnSignal);
  std::signal(SIGTERM, StopOnSignal);
  QEventLoop running;
  QTimer stopWatch;
  QObject::connect(&stopWatch, &QTimer::timeout, [&] {
    if (stopRequested || !IsWindow(window) || !IsWindowVisible(window)) running.quit();
  });
  stopWatch.start(100);
  if (seconds > 0) QTimer::singleShot(seconds * 1000, &running, &QEventLoop::quit);
  running.exec();
}
