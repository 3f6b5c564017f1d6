/*
 * Keeps one process-wide set of time limits, copied whole under a mutex so that no reader sees it
 * half changed.
 */
#include "download_timeouts.h"

#include <mutex>

namespace {

std::mutex timeoutsLock;
DownloadTimeouts timeouts;

}  // namespace

DownloadTimeouts CurrentDownloadTimeouts() {
  std::lock_guard guard(timeoutsLock);
  return timeouts;
}

void SetDownloadTimeouts(const DownloadTimeouts& chosen) {
  std::lock_guard guard(timeoutsLock);
  timeouts = chosen;
}
