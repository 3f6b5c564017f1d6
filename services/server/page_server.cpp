#include "page_server.h"

#include <sys/socket.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "request_guards.h"
#include "service_routes.h"
#include "trace/trace.h"

namespace {

using std::chrono::milliseconds;

constexpr int WORKER_THREADS = 32;  // a hung response holds one until its client leaves
constexpr milliseconds CLIENT_CHECK_PERIOD{100};
constexpr milliseconds LISTEN_START_LIMIT{5000};
constexpr milliseconds HANG_LIMIT = std::chrono::hours(24 * 365);  // a hang ends with the server or its client

// The socket of the connection a request came in on, or -1. The library does not hand it
// out, so it is found by its two addresses.
int FindSocket(const Connection& connection) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_in local{}, peer{};
    socklen_t localSize = sizeof local, peerSize = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 || local.sin_family != AF_INET ||
        peer.sin_family != AF_INET)
      continue;
    char peerAddress[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, peerAddress, sizeof peerAddress);
    if (ntohs(local.sin_port) == connection.localPort && ntohs(peer.sin_port) == connection.remotePort &&
        connection.remoteAddress == peerAddress)
      return fd;
  }
  return -1;
}

// Shuts the connection, so that the client sees it closed without any response; the
// server's own write of the response then fails and it drops the connection.
void ShutConnection(const Connection& connection) {
  const int fd = FindSocket(connection);
  if (fd >= 0) shutdown(fd, SHUT_RDWR);
}

// Whether the client closed its end of the connection.
bool IsClientGone(const Connection& connection) {
  const int fd = FindSocket(connection);
  if (fd < 0) return true;
  char byte = 0;
  const ssize_t peeked = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Exactly `size` bytes of markup comments that carry none of the services' markers.
std::string MakeFiller(long size) {
  static const std::string line = "<!-- ................................................... -->\r\n";
  std::string filler;
  filler.reserve(size);
  while (static_cast<long>(filler.size()) < size) filler += line;
  filler.resize(size);
  return filler;
}

void SetText(httplib::Response& response, int status, const std::string& text) {
  response.status = status;
  response.set_content(text, "text/plain");
}

ServicePage MakeErrorPage(int status) {
  ServicePage page;
  page.status = status;
  page.contentType = "text/html";
  page.body = "<html><body><h1>Error " + std::to_string(status) + "</h1></body></html>\r\n";
  return page;
}

// Text from a request as the trace shows it: at most 200 bytes, anything but printable ASCII as
// "?", so that a request cannot write control sequences to the terminal.
std::string Printable(std::string_view text) {
  std::string shown(text.substr(0, 200));
  for (char& c : shown)
    if (c < 0x20 || c > 0x7E) c = '?';
  return shown;
}

}  // namespace

PageServer::PageServer(ServiceOptions serviceOptions, int requestedPort) : options(std::move(serviceOptions)) {
  assert(options.content);
  http.new_task_queue = [] { return new httplib::ThreadPool(WORKER_THREADS); };
  http.set_keep_alive_timeout(2);
  http.set_payload_max_length(REQUEST_BODY_LIMIT);
  http.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    if (!IsOwnHost(request.get_header_value("Host"), port)) {
      GLIMLINE_TRACE(TraceChannel::Services, "refused %s for host \"%s\"", Printable(request.path).c_str(),
                     Printable(request.get_header_value("Host")).c_str());
      SetText(response, 421, "Misdirected Request: this is 127.0.0.1:" + std::to_string(port) + "\n");
      return httplib::Server::HandlerResponse::Handled;
    }
    // Without control, a control path is like any other unknown path, whatever the method,
    // and its body is not read.
    if (!options.control && request.path.rfind("/_control/", 0) == 0) {
      SetText(response, 404, "Not Found\n");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Address reuse only: the library's default would also let a second server share the port.
  http.set_socket_options([](socket_t socket) {
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  if (options.control) {
    http.Post("/_control/([a-z]+)", [this](const httplib::Request& request, httplib::Response& response) {
      AnswerControl(request, response);
    });
  }
  http.Get("/_status", [this](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-cache");
    response.set_content(options.content->DescribeStatus(Now()), "application/json");
  });
  http.Get(".*",
           [this](const httplib::Request& request, httplib::Response& response) { AnswerPage(request, response); });
  if (options.logRequests) {
    http.set_logger([](const httplib::Request& request, const httplib::Response& response) {
      std::fprintf(stderr, "%s %s %d\n", request.method.c_str(), request.target.c_str(), response.status);
    });
  }
  port = requestedPort == 0 ? http.bind_to_any_port("127.0.0.1")
                            : (http.bind_to_port("127.0.0.1", requestedPort) ? requestedPort : -1);
  if (port < 0) return;
  listener = std::thread([this] { http.listen_after_bind(); });
  // A stop is heard only once the listener runs: until then it would leave it in accept.
  const auto limit = std::chrono::steady_clock::now() + LISTEN_START_LIMIT;
  while (!http.is_running() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(milliseconds(1));
}

PageServer::~PageServer() {
  {
    std::lock_guard lock(stopLock);
    stopping = true;
  }
  stopSignal.notify_all();
  http.stop();
  if (listener.joinable()) listener.join();
}

std::int64_t PageServer::Now() const {
  if (options.clock) return options.clock();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Waits for the time given; false if the server began to stop meanwhile.
bool PageServer::WaitUnlessStopping(milliseconds duration) {
  std::unique_lock lock(stopLock);
  return !stopSignal.wait_for(lock, duration, [this] { return stopping; });
}

// Waits for the time given, until the server stops or until the client leaves: a client that
// gave up frees the response's thread.
void PageServer::HoldWhileClientWaits(const Connection& connection, milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
    const auto left = std::chrono::duration_cast<milliseconds>(end - now);
    if (!WaitUnlessStopping(std::min(left + milliseconds(1), CLIENT_CHECK_PERIOD)) || IsClientGone(connection)) return;
  }
}

// Sends the body as the plan says: in slices at the trickle rate, and only up to the cut or
// hang point, after which the connection is closed, or left waiting until the server stops
// or the client leaves and then closed. Lifting the hang fault does not end a response that
// hangs already.
bool PageServer::SendBodyPart(const Connection& connection, const std::string& body, const FaultPlan& plan,
                              std::size_t offset, httplib::DataSink& sink) {
  std::size_t limit = body.size();
  if (plan.cutAfterBytes >= 0) limit = std::min<std::size_t>(limit, plan.cutAfterBytes);
  if (plan.hangAfterBytes >= 0) limit = std::min<std::size_t>(limit, plan.hangAfterBytes);
  if (offset >= limit) {
    const bool hangFirst =
        plan.hangAfterBytes >= 0 && (plan.cutAfterBytes < 0 || plan.hangAfterBytes <= plan.cutAfterBytes);
    if (hangFirst) HoldWhileClientWaits(connection, HANG_LIMIT);
    return false;  // the library closes the connection
  }
  std::size_t slice = limit - offset;
  milliseconds pause{0};
  if (plan.trickleBytesPerSecond > 0) {
    // Ten slices a second, or one byte at a time for slower rates.
    slice = std::min<std::size_t>(slice, std::max(1L, plan.trickleBytesPerSecond / 10));
    pause = milliseconds(static_cast<long>(slice) * 1000 / plan.trickleBytesPerSecond);
  }
  if (!sink.write(body.data() + offset, slice)) return false;
  if (pause.count() > 0 && offset + slice < body.size()) return WaitUnlessStopping(pause);
  return true;
}

void PageServer::AnswerPage(const httplib::Request& request, httplib::Response& response) {
  if (options.requestSeen) options.requestSeen(request.target);
  ServicePage page = AnswerRequest(PageContext{*options.content, Now(), options.storyEndSentence}, request);
  const FaultPlan plan = PlanFaults(faults, request.target);
  const Connection connection{request.local_port, request.remote_port, request.remote_addr};
  if (plan.delayMs > 0) HoldWhileClientWaits(connection, milliseconds(plan.delayMs));
  if (plan.close) {
    ShutConnection(connection);
    return;
  }
  if (plan.status != 0) page = MakeErrorPage(plan.status);
  if (plan.fillerBefore > 0 || plan.fillerAfter > 0)
    page.body = MakeFiller(plan.fillerBefore) + page.body + MakeFiller(plan.fillerAfter);
  response.status = page.status;
  response.set_header("Cache-Control", "no-cache");
  if (plan.trickleBytesPerSecond == 0 && plan.cutAfterBytes < 0 && plan.hangAfterBytes < 0) {
    response.set_content(page.body, page.contentType.c_str());
    return;
  }
  auto body = std::make_shared<const std::string>(std::move(page.body));
  response.set_content_provider(
      body->size(), page.contentType.c_str(),
      [this, body, plan, connection](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        return SendBodyPart(connection, *body, plan, offset, sink);
      });
}

void PageServer::AnswerControl(const httplib::Request& request, httplib::Response& response) {
  if (IsFromBrowser(request)) {
    GLIMLINE_TRACE(TraceChannel::Services, "refused %s from a web page", Printable(request.path).c_str());
    SetText(response, 403, "Forbidden: control requests from web pages are refused\n");
    return;
  }
  const std::string command = request.matches[1];
  if (command == "fault") {
    Fault fault;
    std::string error;
    if (!MakeFault(request.get_param_value("kind"), request.get_param_value("value"), request.get_param_value("path"),
                   fault, error)) {
      SetText(response, 400, error + "\n");
      return;
    }
    if (!SetFault(faults, fault)) {
      SetText(response, 400, "the fault table is full (" + std::to_string(FAULT_LIMIT) + " faults)\n");
      return;
    }
  } else if (command == "reset") {
    ClearFaults(faults);
  } else if (command != "faults") {
    SetText(response, 404, "Not Found\n");
    return;
  }
  response.set_content(DescribeFaults(faults), "text/plain");
}
