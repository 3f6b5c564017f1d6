// The fault matrix both downloads are tried against: each way a server can misbehave or
// be out of reach, and how each download is to end, within which time limit.
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <string>

#include "test_server.h"
#include "urlmon/test_hooks.h"

enum class Reach { FaultyServer, ClosedPort, UnacceptingPort };
enum class Limit { None, Connect, Idle, PullTotal, BlockingTotal };

struct PullOutcome {
  HRESULT result;
  Limit limit;  // the time limit that ends it; None: it ends at once
};

struct BlockingOutcome {
  HRESULT result;
  Limit limit;
  std::size_t bodyBytes;  // of a stream handed out
};

struct FaultCase {
  const char* name;
  ServerFault fault;
  Reach reach;
  PullOutcome pull;
  BlockingOutcome blocking;
};

constexpr std::size_t BODY_LIMIT_BYTES = 64 * 1024;
// What a download may add to the process's memory at its peak, whatever the server sends.
constexpr long MEMORY_BOUND_KILOBYTES = 24 * 1024;

inline const FaultCase FAULT_CASES[] = {
    {"hang after headers",
     ServerFault::HangAfterHeaders,
     Reach::FaultyServer,
     {INET_E_CONNECTION_TIMEOUT, Limit::Idle},
     {INET_E_CONNECTION_TIMEOUT, Limit::BlockingTotal, 0}},
    {"hang before headers",
     ServerFault::HangBeforeHeaders,
     Reach::FaultyServer,
     {INET_E_CONNECTION_TIMEOUT, Limit::Idle},
     {INET_E_CONNECTION_TIMEOUT, Limit::BlockingTotal, 0}},
    {"trickle of a byte a second",
     ServerFault::Trickle,
     Reach::FaultyServer,
     {INET_E_CONNECTION_TIMEOUT, Limit::PullTotal},
     {INET_E_CONNECTION_TIMEOUT, Limit::BlockingTotal, 0}},
    {"reset midway",
     ServerFault::ResetMidway,
     Reach::FaultyServer,
     {INET_E_DOWNLOAD_FAILURE, Limit::None},
     {INET_E_DOWNLOAD_FAILURE, Limit::None, 0}},
    {"connection refused",
     ServerFault::None,
     Reach::ClosedPort,
     {INET_E_CANNOT_CONNECT, Limit::None},
     {INET_E_CANNOT_CONNECT, Limit::None, 0}},
    {"connection never accepted",
     ServerFault::None,
     Reach::UnacceptingPort,
     {INET_E_CONNECTION_TIMEOUT, Limit::Connect},
     {INET_E_CONNECTION_TIMEOUT, Limit::BlockingTotal, 0}},
    {"status 500",
     ServerFault::ServerError,
     Reach::FaultyServer,
     {INET_E_DOWNLOAD_FAILURE, Limit::None},
     {INET_E_DOWNLOAD_FAILURE, Limit::None, 0}},
    {"2 MB page at full speed",
     ServerFault::LargePage,
     Reach::FaultyServer,
     {S_OK, Limit::None},
     {S_OK, Limit::None, BODY_LIMIT_BYTES}},
    {"endless body",
     ServerFault::EndlessBody,
     Reach::FaultyServer,
     {INET_E_CONNECTION_TIMEOUT, Limit::PullTotal},
     {S_OK, Limit::None, BODY_LIMIT_BYTES}},
};

// Short limits, so that the matrix runs in seconds; the idle time is longer than the
// trickle's second between bytes.
inline DownloadTimeouts FaultTestTimeouts() { return {1000, 2000, 3000, 2000}; }

inline int LimitOf(Limit limit, const DownloadTimeouts& timeouts) {
  switch (limit) {
    case Limit::None:
      return 0;
    case Limit::Connect:
      return timeouts.connect;
    case Limit::Idle:
      return timeouts.idle;
    case Limit::PullTotal:
      return timeouts.pullTotal;
    case Limit::BlockingTotal:
      return timeouts.blockingTotal;
  }
  return 0;
}

inline std::u16string FaultAddress(const FaultCase& c, const TestServer& server, const UnacceptingPort& unaccepting) {
  switch (c.reach) {
    case Reach::FaultyServer:
      return server.Address("/small");
    case Reach::ClosedPort:
      return ClosedPortAddress();
    case Reach::UnacceptingPort:
      return unaccepting.Address();
  }
  return {};
}

// Runs the matrix: for each case, download(c, address) against the server misbehaving so,
// with the short time limits, which must end within the limit caseLimit(c) names and with
// memory bounded; then, the server healed, downloadHealed() of a page that must be served.
template <typename CaseLimit, typename Download, typename DownloadHealed>
void RunFaultMatrix(TestServer& server, CaseLimit caseLimit, Download download, DownloadHealed downloadHealed) {
  UnacceptingPort unaccepting;
  const DownloadTimeouts timeouts = FaultTestTimeouts();
  SetDownloadTimeouts(timeouts);
  for (const FaultCase& c : FAULT_CASES) {
    SCOPED_TRACE(c.name);
    server.SetFault(c.fault);
    const MemoryPeak memory;
    QElapsedTimer clock;
    clock.start();
    download(c, FaultAddress(c, server, unaccepting));
    const qint64 took = clock.elapsed();
    const int limit = LimitOf(caseLimit(c), timeouts);
    EXPECT_GE(took, limit - 100);
    EXPECT_LE(took, limit + 1000);
    if (MEMORY_FIGURES_HOLD) {
      EXPECT_LT(memory.GrowthKilobytes(), MEMORY_BOUND_KILOBYTES);
    }
    server.Heal();
    downloadHealed();
  }
  SetDownloadTimeouts({});
}
