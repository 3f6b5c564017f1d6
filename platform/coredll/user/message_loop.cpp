#include "coredll/host.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

void PumpMessages(DWORD milliseconds) {
  // A nested loop that sleeps until events come, so timers keep their own schedule.
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(milliseconds), Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMilliseconds) {
  QDeadlineTimer deadline(timeoutMilliseconds);
  QTimer wake;  // wakes the wait below at least every 10 ms for the checks
  wake.start(10);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}
