// For the Today screen's tests that watch a program run: waiting for what it is to do.
#pragma once

#include <QElapsedTimer>
#include <QThread>

#include <functional>

// Waits up to the time given for the condition, checking every 100 ms; whether it came.
inline bool WaitFor(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > milliseconds) return false;
    QThread::msleep(100);
  }
  return true;
}
