// The program's stop: SIGINT and SIGTERM, blocked in every thread and taken by a thread of
// their own, which tells whoever waits for them. A stop is kept within STOP_LIMIT whatever the
// program is doing when it comes: if the program has not ended that long after the signal (its
// start still under way, or a part of it slow to end), the thread ends the process itself,
// with status 0 and a word on standard error. Everything the program writes to disk is written
// whole or not at all (a file renamed into place, the cache's transactions), so nothing is
// left half written.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

constexpr std::chrono::milliseconds STOP_LIMIT{1500};

class StopSignals {
 public:
  // Blocks the signals in the calling thread, from which every thread started later inherits
  // the mask, so construct it before any other thread starts.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Returns once a stop signal has arrived (at once if one arrived already).
  void Wait();

 private:
  void Watch();

  int signalFd = -1;  // a signalfd of SIGINT and SIGTERM
  int wakeFd = -1;    // an eventfd that ends the watch
  std::mutex lock;
  std::condition_variable changed;
  bool requested = false;
  bool ending = false;
  std::thread watcher;
};
