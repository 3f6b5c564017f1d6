#include "today_run.h"

#include <QApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <csignal>
#include <utility>

#include "coredll/host.h"
#include "urlmon/host.h"

namespace {

// Nothing wakes the run on a schedule: a stop request writes a byte to a pipe that the loop
// watches, and the window's end is an event of its own.
int stopPipe[2] = {-1, -1};
volatile std::sig_atomic_t stopRequested = 0;

void StopOnSignal(int) { RequestTodayStop(); }

// Ends the run from wherever the thread is: the open menus close and the modal dialogs end as
// their Cancel does, so every loop over the run's own returns at once.
void EndRun(QEventLoop& running) {
  while (QWidget* menu = QApplication::activePopupWidget()) menu->close();
  CancelModalLoops();
  running.quit();
}

}  // namespace

void RequestTodayStop() {
  stopRequested = 1;
  AbortBlockingFetch();  // a story being fetched for the viewer holds the thread until then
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
    QObject::connect(&stopSignal, &QSocketNotifier::activated, &running, [&running] {
      char stops[16];
      if (read(stopPipe[0], stops, sizeof stops) > 0) EndRun(running);  // read, so it is told once
    });
    QObject::connect(WindowWidget(window), &QObject::destroyed, &running, [&running] { EndRun(running); });
    if (seconds > 0) QTimer::singleShot(seconds * 1000, &running, [&running] { EndRun(running); });
    if (IsWindow(window) && !stopRequested) running.exec();
  }
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  for (int& end : stopPipe) close(std::exchange(end, -1));
}
