// The page server: where it listens, and that it serves from its construction to its
// destruction.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <mutex>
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

// A page asked for by another name than the services' own (as after DNS rebinding) gets 421,
// the status too; a page asked for by a web page gets 403 before anything is looked up; no
// answer invites another origin to read it.
TEST(PageServerOwner, AnswersOnlyRequestsNamingItsOwnAddressAndNoWebPage) {
  std::vector<std::string> seen;
  std::mutex seenLock;
  ServiceOptions options = DemoOptions();
  options.requestSeen = [&](const std::string& target) {
    std::lock_guard guard(seenLock);
    seen.push_back(target);
  };
  RunningServices services(std::move(options));
  httplib::Client client("127.0.0.1", services.port);
  const std::string port = std::to_string(services.port);
  for (const std::string& host : {"127.0.0.1:" + port, "localhost:" + port, "[::1]:" + port}) {
    for (const char* target : {"/_status", "/guests/wap/wap/Sports", "/custom/ftmarkets-com/wml/quote.asp?symb=US:X"}) {
      const auto typed = client.Get(target, {{"Host", host}, {"Sec-Fetch-Site", "none"}});
      ASSERT_TRUE(typed) << host;
      EXPECT_EQ(typed->status, 200) << host << target;
      for (const httplib::Headers& web :
           {httplib::Headers{{"Origin", "http://evil.example"}}, httplib::Headers{{"Sec-Fetch-Site", "cross-site"}}}) {
        httplib::Headers headers = web;
        headers.emplace("Host", host);
        const auto answer = client.Get(target, headers);
        ASSERT_TRUE(answer) << host;
        EXPECT_EQ(answer->status, 403) << host << target;
        for (const auto& [name, value] : answer->headers)
          EXPECT_NE(name.rfind("Access-Control-", 0), 0u) << name << ": " << value;
      }
    }
  }
  std::lock_guard guard(seenLock);
  EXPECT_EQ(seen.size(), 6u) << "only the typed requests reached the pages";
  for (const std::string& host : {"evil.example:" + port, std::string("127.0.0.1"), std::string("127.0.0.1:1")}) {
    for (const char* target : {"/_status", "/guests/wap/wap/Sports"}) {
      const auto answer = client.Get(target, {{"Host", host}});
      ASSERT_TRUE(answer) << host;
      EXPECT_EQ(answer->status, 421) << host << target;
      EXPECT_EQ(answer->body.find("demo"), std::string::npos);
    }
  }
}

// A server destroyed at once after it was made stops all the same: its listener may not have
// begun to accept yet (a stop then used to leave it waiting in accept for ever; the test's time
// limit catches a hang).
TEST(PageServerOwner, StopsWhenDestroyedRightAfterItStarts) {
  for (int i = 0; i < 200; ++i) {
    PageServer server(DemoOptions(), 0);
    ASSERT_GT(server.Port(), 0);
  }
}

}  // namespace
