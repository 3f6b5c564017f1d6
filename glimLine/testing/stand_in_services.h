// Test support: the services stand-in running in the test program on a free loopback port,
// with the plug-in's four service hosts pointed at it while the object lives; at its end the
// stand-in stops and the hosts are read again from where they were set before.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "demo_content.h"
#include "feeds/service_settings.h"
#include "page_server.h"

class StandInServices {
 public:
  // seed picks the stand-in's pages; storyEnd is the sentence closing its stories (by
  // default the one the plug-in looks for).
  explicit StandInServices(std::uint64_t seed = 1,
                           const std::string& storyEnd = GetServiceSettings().storyEndSentence) {
    const char* host = std::getenv("GLIMLINE_SERVICE_HOST");
    savedHost = host != nullptr ? host : "";
    ServiceOptions options;
    options.content = std::make_shared<DemoContent>(seed);
    options.storyEndSentence = storyEnd;
    server = std::make_unique<PageServer>(options, 0);
    port = server->Port();
    setenv("GLIMLINE_SERVICE_HOST", HostAndPort().c_str(), 1);
    ReloadServiceSettings();
  }
  ~StandInServices() {
    server.reset();
    setenv("GLIMLINE_SERVICE_HOST", savedHost.c_str(), 1);
    ReloadServiceSettings();
  }
  StandInServices(const StandInServices&) = delete;
  StandInServices& operator=(const StandInServices&) = delete;

  // The port the stand-in listens on; -1 when it could not start.
  int Port() const { return port; }
  std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(port); }

 private:
  std::unique_ptr<PageServer> server;
  std::string savedHost;
  int port = -1;
};
