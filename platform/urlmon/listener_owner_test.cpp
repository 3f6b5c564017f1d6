#include "listener_owner.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "coredll/host.h"
#include "test_server.h"
#include "testing/foreign_listener.h"
#include "urlmon/urlmon.h"

namespace {

// An address as the kernel's socket tables write it: each 32-bit word of its bytes in
// network order, read natively, in hexadecimal.
std::string TableAddress(const char* text) {
  unsigned char bytes[16] = {};
  const bool ipv6 = std::string(text).find(':') != std::string::npos;
  EXPECT_EQ(inet_pton(ipv6 ? AF_INET6 : AF_INET, text, bytes), 1) << text;
  std::string hex;
  for (int word = 0; word < (ipv6 ? 4 : 1); ++word) {
    std::uint32_t native = 0;
    std::memcpy(&native, bytes + 4 * word, 4);
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", native);
    hex += digits;
  }
  return hex;
}

// One line of a socket table: a socket bound to address:port in the given state (0A is
// listening, 01 connected) owned by uid.
std::string TableLine(const char* address, int port, const char* state, uid_t uid) {
  char line[256];
  std::snprintf(line, sizeof line,
                "   0: %s:%04X 00000000:0000 %s 00000000:00000000 00:00000000 00000000 %5u        0 4242 1 "
                "0000000000000000 100 0 0 10 0\n",
                TableAddress(address).c_str(), port, state, static_cast<unsigned>(uid));
  return line;
}

const std::string HEADER =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

TEST(ListenerOwner, TheListenerAConnectionWouldReachIsFoundInTheSocketTables) {
  struct Case {
    const char* name;
    std::string tcp, tcp6;
    const char* target;
    std::vector<uid_t> owners;
  };
  const Case cases[] = {
      {"a listener on the address", TableLine("127.0.0.1", 8650, "0A", 1000), "", "127.0.0.1", {1000}},
      {"connected sockets and other ports are no listeners",
       TableLine("127.0.0.1", 8650, "01", 1000) + TableLine("127.0.0.1", 8651, "0A", 1001),
       "",
       "127.0.0.1",
       {}},
      {"the address itself before the wildcard",
       TableLine("0.0.0.0", 8650, "0A", 2000) + TableLine("127.0.0.1", 8650, "0A", 1000),
       "",
       "127.0.0.1",
       {1000}},
      {"the wildcard for another loopback address",
       TableLine("0.0.0.0", 8650, "0A", 2000) + TableLine("127.0.0.1", 8650, "0A", 1000),
       "",
       "127.0.0.5",
       {2000}},
      {"the IPv4 wildcard before the IPv6 one",
       TableLine("0.0.0.0", 8650, "0A", 1000),
       TableLine("::", 8650, "0A", 2000),
       "127.0.0.1",
       {1000}},
      {"the IPv6 wildcard takes IPv4 connections too", "", TableLine("::", 8650, "0A", 2000), "127.0.0.1", {2000}},
      {"an IPv4-mapped listener", "", TableLine("::ffff:127.0.0.1", 8650, "0A", 3000), "127.0.0.1", {3000}},
      {"an IPv4-mapped target", TableLine("127.0.0.1", 8650, "0A", 1000), "", "::ffff:127.0.0.1", {1000}},
      {"IPv6 loopback", TableLine("127.0.0.1", 8650, "0A", 1000), TableLine("::1", 8650, "0A", 4000), "::1", {4000}},
      {"IPv4 listeners take no IPv6 connection", TableLine("0.0.0.0", 8650, "0A", 1000), "", "::1", {}},
      {"every owner of a shared port",
       TableLine("127.0.0.1", 8650, "0A", 1000) + TableLine("127.0.0.1", 8650, "0A", 5),
       "",
       "127.0.0.1",
       {1000, 5}},
      {"lines that are no socket are passed over",
       "garbage\n   1: 0100:21CA 00000000:0000 0A x\n",
       "",
       "127.0.0.1",
       {}},
  };
  for (const Case& c : cases) {
    std::vector<Listener> listeners = ParseListeners(HEADER + c.tcp);
    const std::vector<Listener> more = ParseListeners(HEADER + c.tcp6);
    listeners.insert(listeners.end(), more.begin(), more.end());
    EXPECT_EQ(ReachedOwners(listeners, QHostAddress(QString(c.target)), 8650), c.owners) << c.name;
  }
}

TEST(ListenerOwner, OnlyLoopbackServersAreCheckedAndOnlyThisUsersAreUsed) {
  TestServer server;
  EXPECT_EQ(CheckListenerOwner(QUrl(QString::fromStdU16String(server.Address("/small")))), S_OK);
  EXPECT_EQ(CheckListenerOwner(QUrl(QString::fromStdU16String(ClosedPortAddress()))), INET_E_CANNOT_CONNECT);
  // Another host is not looked up here: whatever answers there is not on this machine.
  EXPECT_EQ(CheckListenerOwner(QUrl("http://192.0.2.1:9/")), S_OK);
  EXPECT_EQ(CheckListenerOwner(QUrl("http://example.invalid/")), S_OK);
}

// Starts a binding and waits for its end.
void Bind(const std::u16string& address, RecordingCallback& callback) {
  ASSERT_EQ(URLOpenPullStreamW(nullptr, address.c_str(), 0, &callback), S_OK);
  ASSERT_TRUE(PumpMessagesUntil([&] { return callback.CountOf(BindEvent::Stop) == 1; }, 10000));
}

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A server of another user on loopback is not asked anything: not by a pull download, not
// by a blocking fetch, not through a redirect from this user's server. It is said once.
TEST(ListenerOwner, AnotherUsersServerIsNeverAskedAndIsSaidOnce) {
  if (geteuid() != 0) GTEST_SKIP() << "skipped: only root can make a listener of another user";
  ForeignListener foreign;
  ASSERT_GT(foreign.Port(), 0) << "the other user's listener could not be made";
  const std::string page = foreign.Address("/small");
  const std::u16string address(page.begin(), page.end());
  TestServer server;

  testing::internal::CaptureStderr();
  RecordingCallback pulled, pulledAgain, redirected;
  Bind(address, pulled);
  Bind(address, pulledAgain);
  Bind(server.Address("/redirect-port?port=" + std::to_string(foreign.Port())), redirected);
  IStream* stream = nullptr;
  EXPECT_EQ(URLOpenBlockingStreamW(nullptr, address.c_str(), &stream, 0, nullptr), INET_E_CANNOT_CONNECT);
  const std::string said = testing::internal::GetCapturedStderr();

  for (const RecordingCallback* callback : {&pulled, &pulledAgain, &redirected}) {
    EXPECT_EQ(callback->CountOf(BindEvent::Data), 0);
    EXPECT_EQ(callback->events.back().result, INET_E_CANNOT_CONNECT);
  }
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(CountOf(said, "(uid 65534), not to this user"), 1) << said;
  EXPECT_EQ(CountOf(said, "127.0.0.1:" + std::to_string(foreign.Port())), 1) << said;
  EXPECT_EQ(foreign.Connections(), 0);
  // It does answer whoever connects: it was the check that kept the downloads away.
  EXPECT_NE(foreign.AskDirectly().find("Last: 6.66"), std::string::npos);
  EXPECT_EQ(foreign.Connections(), 1);
}

}  // namespace
