// The services' HTTP server: all four services on one loopback port, and /_status, where the
// content source tells where its content comes from. Tests can switch faults on at start, and,
// when the control paths are on, while it runs, by POST:
//   /_control/fault?path=PREFIX&kind=KIND&value=N   add or change a fault
//   /_control/reset                                 remove every fault
//   /_control/faults                                list the faults in force
// It answers only requests that name it by its own address (else 421), refuses control
// requests that a browser makes for a web page (403), and reads no request body larger than
// REQUEST_BODY_LIMIT (413). It serves from its construction to its destruction.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "content_source.h"
#include "service_faults.h"

constexpr int DEFAULT_SERVICE_PORT = 8650;
constexpr std::size_t REQUEST_BODY_LIMIT = 1024;  // the ticker sends no body, a control request a small one
constexpr const char* STAND_IN_STORY_END_SENTENCE = "For full story visit news2.localhost.";

struct ServiceOptions {
  std::shared_ptr<ContentSource> content;  // required: where the pages take their content from
  std::string storyEndSentence = STAND_IN_STORY_END_SENTENCE;
  std::function<std::int64_t()> clock;  // Unix seconds; the system clock when empty
  bool logRequests = false;             // one line per request on standard error
  bool control = false;                 // the control paths, for tests; never in normal use
  // Told the target of every page request as it arrives, on the server's threads.
  std::function<void(const std::string& target)> requestSeen;
};

// The two ends of the connection a request came in on.
struct Connection {
  int localPort;
  int remotePort;
  std::string remoteAddress;
};

class PageServer {
 public:
  // Binds 127.0.0.1:port (0 picks a free port) and serves on threads of its own; Port() is
  // -1 if it could not bind.
  PageServer(ServiceOptions options, int port);
  // Ends every response in progress (delays, trickles, hangs), stops listening and waits for
  // the server's threads. A hung response also ends when its client leaves.
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  int Port() const { return port; }
  FaultTable& Faults() { return faults; }

 private:
  std::int64_t Now() const;
  bool WaitUnlessStopping(std::chrono::milliseconds duration);
  void HoldWhileClientWaits(const Connection& connection, std::chrono::milliseconds limit);
  bool SendBodyPart(const Connection& connection, const std::string& body, const FaultPlan& plan, std::size_t offset,
                    httplib::DataSink& sink);
  void AnswerPage(const httplib::Request& request, httplib::Response& response);
  void AnswerControl(const httplib::Request& request, httplib::Response& response);

  ServiceOptions options;
  FaultTable faults;
  httplib::Server http;
  std::mutex stopLock;
  std::condition_variable stopSignal;
  bool stopping = false;
  int port = -1;
  std::thread listener;
};
