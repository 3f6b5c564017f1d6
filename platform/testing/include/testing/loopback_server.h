// A real HTTP server on 127.0.0.1 for tests: handlers are registered on `server`, then
// Start() listens on a free port on its own thread; the destructor stops it.
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

class LoopbackServer {
 public:
  httplib::Server server;

  // One request per connection, so that stopping never waits for an idle kept-alive one.
  LoopbackServer() { server.set_keep_alive_max_count(1); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer() {
    server.stop();
    if (listener.joinable()) listener.join();
  }

  // Listens and answers until destroyed; returns the port.
  int Start() {
    boundPort = server.bind_to_any_port("127.0.0.1");
    listener = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return boundPort;
  }

  int port() const { return boundPort; }
  std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(boundPort); }
  std::u16string Url(const std::string& path) const {
    const std::string url = "http://" + HostAndPort() + path;
    return std::u16string(url.begin(), url.end());
  }

 private:
  std::thread listener;
  int boundPort = 0;
};
