// The refresher of the live content: on a thread of its own it fetches every configured feed,
// and the quotes and temperatures the ticker has asked for, at their refresh periods, and
// publishes what it reads into the store. It starts from what the cache kept of an earlier
// run, and keeps each good answer there. It runs from its construction to its destruction.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "live_config.h"
#include "live_store.h"

class QObject;
class QThread;
class RefreshWork;

struct LiveOptions {
  LiveConfig config;
  QString cachePath;                    // the SQLite cache; empty keeps nothing across runs
  bool log = false;                     // one line per upstream fetch on standard error
  std::function<std::int64_t()> clock;  // Unix seconds; the system clock when empty
};

class LiveRefresher {
 public:
  // Returns once the cached content is in the store; the first refresh is then under way.
  LiveRefresher(const LiveOptions& options, LiveStore& store);
  ~LiveRefresher();
  LiveRefresher(const LiveRefresher&) = delete;
  LiveRefresher& operator=(const LiveRefresher&) = delete;

 private:
  // Runs the call on the refresher's thread, soon, unless the refresher is stopping.
  void Post(std::function<void(RefreshWork&)> call);

  std::unique_ptr<QThread> thread;
  QObject* context = nullptr;  // lives on the thread
  std::unique_ptr<RefreshWork> work;
  std::mutex postLock;
  bool accepting = false;
  LiveStore& store;
};
