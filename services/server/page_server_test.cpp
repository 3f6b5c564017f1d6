// The page server: where it listens, and that it serves from its construction to its
// destruction.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <string>
#include <vector>

#include "page_server.h"
#include "testing/services_test_support.h"

namespace {

TEST(ServiceListening, OnlyLoopbackAddress127001Answers) {
  RunningServices services;
  ASSERT_GT(services.port, 0);
  EXPECT_TRUE(services.Fetch("/guests/wap/wap/Sports"));
  // Every other address of this machine, and another loopback address, is refused.
  std::vector<std::string> others = {"127.0.0.2"};
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) == 0) {
    for (ifaddrs* i = interfaces; i; i = i->ifa_next) {
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
      char address[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, address, sizeof address);
      if (std::string(address) != "127.0.0.1") others.push_back(address);
    }
    freeifaddrs(interfaces);
  }
  for (const std::string& address : others) {
    httplib::Client client(address, services.port);
    client.set_connection_timeout(2, 0);
    EXPECT_FALSE(client.Get("/guests/wap/wap/Sports")) << address;
  }
}

TEST(PageServerOwner, ServesWithItsOptionsAndStopsWhenDestroyedRunning) {
  int port = -1;
  {
    PageServer server(DemoOptions(9), 0);
    port = server.Port();
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);
    const auto page = client.Get("/guests/wap/wap/Business/1");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body, RunningServices(9).Page("/guests/wap/wap/Business/1"));
  }
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(1, 0);
  EXPECT_FALSE(client.Get("/guests/wap/wap/Business"));
}

}  // namespace
