// The services' HTTP server: all four services on one loopback port, and /_status, where the
// content source tells where its content comes from. Tests can switch faults on at start, and,
// when the control paths are on, while it runs, by POST:
//   /_control/fault?path=PREFIX&kind=KIND&value=N   add or change a fault
//   /_control/reset                                 remove every fault
//   /_control/faults                                list the faults in force
// It serves its own user alone: a connection from another user's program is closed at once
// (said once per user on standard error). It answers only requests that name it by its own
// address (else 421), refuses requests that a browser makes for a web page (403), and holds
// every request to the bounds below, on one event loop, so that slow or greedy clients cannot
// keep the others waiting. It serves from its construction to its destruction.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "content_source.h"
#include "service_faults.h"

constexpr int DEFAULT_SERVICE_PORT = 8650;
constexpr const char* STAND_IN_STORY_END_SENTENCE = "For full story visit news2.localhost.";

// The bounds of a request. A head (request line and header fields) larger than
// HEADER_BYTES_LIMIT or with more than HEADER_COUNT_LIMIT fields gets 431, a body larger than
// REQUEST_BODY_LIMIT 413 (the ticker sends no body, a control request a small one); either
// closes the connection. A head must have come whole within HEADER_DEADLINE of the connection's
// beginning to wait for it (an idle connection ends then too), its body within BODY_DEADLINE,
// and each part of an answer must be taken within WRITE_DEADLINE; else the connection ends.
constexpr std::size_t HEADER_BYTES_LIMIT = 8 * 1024;
constexpr std::size_t HEADER_COUNT_LIMIT = 64;
constexpr std::size_t REQUEST_BODY_LIMIT = 1024;
constexpr std::chrono::seconds HEADER_DEADLINE{5};
constexpr std::chrono::seconds BODY_DEADLINE{10};
constexpr std::chrono::seconds WRITE_DEADLINE{10};
// Connections open at once. A new one beyond them drops the connection that has waited longest
// for its request; when every connection is being answered, the new one is closed.
constexpr std::size_t CONNECTION_LIMIT = 256;

struct ServiceOptions {
  std::shared_ptr<ContentSource> content;  // required: where the pages take their content from
  std::string storyEndSentence = STAND_IN_STORY_END_SENTENCE;
  std::function<std::int64_t()> clock;  // Unix seconds; the system clock when empty
  bool logRequests = false;             // one line per request on standard error
  bool control = false;                 // the control paths, for tests; never in normal use
  // Told the target of every page request as it arrives, on the server's threads.
  std::function<void(const std::string& target)> requestSeen;
};

class PageServer {
 public:
  // Binds 127.0.0.1:port (0 picks a free port) and serves on threads of its own; Port() is
  // -1 if it could not bind.
  PageServer(ServiceOptions options, int port);
  // Ends every connection and response in progress (delays, trickles, hangs), stops listening
  // and waits for the server's threads.
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  int Port() const;
  FaultTable& Faults();

 private:
  struct Engine;
  std::unique_ptr<Engine> engine;
};
