// Upstream sources for the live content's tests: an HTTP server on 127.0.0.1 that answers
// each path as the test sets it (fixtures, errors, garbage, hangs, endless bodies,
// redirects), keeps what it was asked, and serves from its construction to its destruction.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <QByteArray>
#include <QFile>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// A file of services/testing/fixtures.
inline QByteArray ReadFixture(const std::string& name) {
  QFile file(QString::fromStdString(std::string(SERVICES_FIXTURES) + "/" + name));
  // A missing file fails the test but does not stop it: the bytes returned are then empty.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll();
}

// The listener thread accepts connections and pool threads run Answer, while the test calls Set
// and reads the counts. `lock` guards the routes, the records and `stopping` between them.
class UpstreamStandIn {
 public:
  struct Route {
    int status = 200;
    std::string body;
    std::string type = "application/xml";
    std::string etag;       // answered with 304 when the request names it
    std::string location;   // a redirect to here
    // At 0 the answer is `body`.
    long long endless = 0;  // a body of this many bytes, sent in slices
    bool hang = false;      // no answer until the stand-in is destroyed
  };

  UpstreamStandIn() {
    // A hanging request holds its worker thread, so the pool needs enough of them to answer others
    // meanwhile.
    http.new_task_queue = [] { return new httplib::ThreadPool(16); };
    http.Get(".*", [this](const httplib::Request& request, httplib::Response& response) { Answer(request, response); });
    // Binding comes before the listener starts, so the port is known by the time Address can be
    // called.
    port = http.bind_to_any_port("127.0.0.1");
    listener = std::thread([this] { http.listen_after_bind(); });
    while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~UpstreamStandIn() {
    {
      std::lock_guard guard(lock);
      // Set before the server stops: a handler still hanging would keep its worker, and with it
      // the join below, waiting forever.
      stopping = true;
    }
    released.notify_all();
    http.stop();
    listener.join();
  }
  UpstreamStandIn(const UpstreamStandIn&) = delete;
  UpstreamStandIn& operator=(const UpstreamStandIn&) = delete;

  static Route Reply(int status, std::string body, std::string type = "application/xml") {
    Route route;
    route.status = status;
    route.body = std::move(body);
    route.type = std::move(type);
    return route;
  }

  std::string Address(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  void Set(const std::string& path, Route route) {
    std::lock_guard guard(lock);
    routes[path] = std::move(route);
  }
  void SetFixture(const std::string& path, const std::string& fixture, const std::string& type = "application/xml") {
    Set(path, Reply(200, ReadFixture(fixture).toStdString(), type));
  }
  int Requests(const std::string& path) {
    std::lock_guard guard(lock);
    // A path never asked for gives 0.
    return requests[path];
  }
  std::string LastHeader(const std::string& path, const std::string& name) {
    std::lock_guard guard(lock);
    // Only the three headers named in Answer are kept, from the latest request for the path; other
    // names give an empty string.
    return lastHeaders[path + "\n" + name];
  }

 private:
  void Answer(const httplib::Request& request, httplib::Response& response) {
    std::unique_lock guard(lock);
    // Counted before the lookup, so unknown and hanging paths count too.
    ++requests[request.path];
    for (const char* name : {"If-None-Match", "User-Agent", "Host"})
      lastHeaders[request.path + "\n" + name] = request.get_header_value(name);
    const auto found = routes.find(request.path);
    if (found == routes.end()) {
      response.status = 404;
      return;
    }
    // A copy, because once the lock is released a Set may replace the route.
    const Route route = found->second;
    if (route.hang) {
      // Waiting releases the lock, so other requests and the test go on.
      released.wait(guard, [this] { return stopping; });
      return;
    }
    guard.unlock();
    response.status = route.status;
    if (!route.location.empty()) response.set_header("Location", route.location);
    if (!route.etag.empty()) {
      response.set_header("ETag", route.etag);
      if (request.get_header_value("If-None-Match") == route.etag) {
        response.status = 304;
        return;
      }
    }
    if (route.endless == 0) {
      response.set_content(route.body, route.type);
      return;
    }
    // The provider is called until the whole length is sent, at most 65536 bytes a time: 100000
    // bytes go out as 65536 and then 34464.
    response.set_content_provider(route.endless, route.type,
                                  [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                    static const std::string slice(64 * 1024, 'x');
                                    return sink.write(slice.data(), std::min(length, slice.size()));
                                  });
  }

  httplib::Server http;
  std::mutex lock;
  std::condition_variable released;
  bool stopping = false;
  std::map<std::string, Route> routes;
  std::map<std::string, int> requests;
  std::map<std::string, std::string> lastHeaders;
  int port = -1;
  std::thread listener;
};
