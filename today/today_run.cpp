#include "today_run.h"

#include <QEvent>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <csignal>
#include <utility>

#include "coredll/host.h"

namespace {

// Nothing wakes the run on a schedule: a stop request writes a byte to a pipe that the loop
// watches, and the window's hiding or end is an event of its own.
int stopPipe[2] = {-1, -1};
volatile std::sig_atomic_t stopRequested = 0;

void StopOnSignal(int) { RequestTodayStop(); }

class HideWatch : public QObject {
 public:
  HideWatch(QEventLoop& running, QWidget* window) : running(running) { window->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) running.quit();
    return false;
  }

 private:
  QEventLoop& running;
};

}  // namespace

void RequestTodayStop() {
  stopRequested = 1;
  const char stop = 1;
  if (stopPipe[1] >= 0 && write(stopPipe[1], &stop, 1) < 0) return;  // the loop stops at the first byte anyway
}

void RunUntilStopped(HWND window, int seconds) {
  stopRequested = 0;
  if (pipe(stopPipe) != 0) return;
  std::signal(SIGINT, StopOnSignal);
  std::signal(SIGTERM, StopOnSignal);
  {
    QEventLoop running;
    QSocketNotifier stopSignal(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopSignal, &QSocketNotifier::activated, &running, &QEventLoop::quit);
    QWidget* widget = WindowWidget(window);
    const HideWatch watch(running, widget);
    QObject::connect(widget, &QObject::destroyed, &running, &QEventLoop::quit);
    if (seconds > 0) QTimer::singleShot(seconds * 1000, &running, &QEventLoop::quit);
    if (IsWindowVisible(window) && !stopRequested) running.exec();
  }
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  for (int& end : stopPipe) close(std::exchange(end, -1));
}
