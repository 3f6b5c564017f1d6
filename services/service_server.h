// The stand-in HTTP server: all four services on one loopback port, with faults that tests
// can switch on at start or while it runs through the control paths:
//   /_control/fault?path=PREFIX&kind=KIND&value=N   add or change a fault
//   /_control/reset                                 remove every fault
//   /_control/faults                                list the faults in force
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "service_faults.h"

constexpr int DEFAULT_SERVICE_PORT = 8650;
constexpr const char* STAND_IN_STORY_END_SENTENCE = "For full story visit news2.localhost.";

struct ServiceOptions {
  std::uint64_t seed = 1;
  std::string storyEndSentence = STAND_IN_STORY_END_SENTENCE;
  std::function<std::int64_t()> clock;  // Unix seconds; the system clock when empty
  bool logRequests = false;             // one line per request on standard error
};

struct ServiceServer {
  ServiceOptions options;
  FaultTable faults;
  httplib::Server http;
  std::thread listener;
  std::mutex stopLock;
  std::condition_variable stopSignal;
  bool stopping = false;
  int port = -1;
};

// Binds 127.0.0.1:port (0 picks a free port) and serves on a thread of its own. Returns the
// port bound, or -1 if it could not bind.
int StartServices(ServiceServer& server, int port);

// Ends every response in progress (delays, trickles, hangs), stops listening and waits for the
// server's threads. Safe to call more than once.
void StopServices(ServiceServer& server);
