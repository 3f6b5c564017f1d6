/*
 * Turns stop signals into a flag that waiting threads can see. The constructor blocks both signals
 * and starts a thread that polls a signalfd and an eventfd; a signal sets `requested` under the
 * lock and wakes the waiters. The destructor sets `ending`, wakes that thread and joins it before
 * closing the descriptors it polls.
 */
#include "stop_signals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cassert>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

StopSignals::StopSignals() {
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
  wakeFd = eventfd(0, EFD_CLOEXEC);
  assert(signalFd >= 0 && wakeFd >= 0);
  watcher = std::thread([this] { Watch(); });
}

StopSignals::~StopSignals() {
  {
    std::lock_guard guard(lock);
    ending = true;
  }
  changed.notify_all();
  // An eventfd takes writes of eight bytes.
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wakeFd, &one, sizeof one);
  watcher.join();
  close(signalFd);
  close(wakeFd);
}

void StopSignals::Wait() {
  std::unique_lock guard(lock);
  changed.wait(guard, [this] { return requested; });
}

void StopSignals::Watch() {
  pollfd watched[] = {{signalFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  while (poll(watched, 2, -1) < 0) {
  }
  if (watched[1].revents != 0) return;  // the program ends without a signal
  std::unique_lock guard(lock);
  requested = true;
  changed.notify_all();
  // The wait gives up the lock, so the destructor can set `ending` in time.
  if (changed.wait_for(guard, STOP_LIMIT, [this] { return ending; })) return;
  std::fputs("glimline-services: stopped before its work ended\n", stderr);
  std::_Exit(0);
}
