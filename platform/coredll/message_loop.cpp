/*
 * Both functions run Qt's event loop in short turns on the calling thread until a deadline or
 * condition ends them.
 */
#include "message_loop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

// Zero milliseconds delivers nothing, since the deadline has already passed.
void PumpMessages(DWORD milliseconds) {
  QDeadlineTimer deadline(milliseconds);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(deadline.remainingTime()));
    QCoreApplication::sendPostedEvents();
    QThread::msleep(1);
  }
}

// The condition is tested before the deadline, so even a zero timeout checks it once.
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMilliseconds) {
  QDeadlineTimer deadline(timeoutMilliseconds);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    QCoreApplication::sendPostedEvents();
  }
  return true;
}
