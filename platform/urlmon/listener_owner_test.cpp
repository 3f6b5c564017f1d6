#include "listener_owner.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "coredll/host.h"
#include "test_server.h"
#include "testing/foreign_listener.h"
#include "testing/interface_addresses.h"
#include "urlmon/urlmon.h"

namespace {

HRESULT Check(const QUrl& address) {
  QHostAddress server;
  return CheckListenerOwner(address, &server);
}

TEST(ListenerOwner, OnlyServersOfThisMachineAreCheckedAndOnlyThisUsersAreUsed) {
  TestServer server;
  const QUrl page(QString::fromStdU16String(server.Address("/small")));
  QHostAddress chosen;
  EXPECT_EQ(CheckListenerOwner(page, &chosen), S_OK);
  EXPECT_EQ(chosen, QHostAddress(QHostAddress::LocalHost));
  EXPECT_EQ(Check(QUrl(QString::fromStdU16String(ClosedPortAddress()))), INET_E_CANNOT_CONNECT);
  // Another host is not checked: whatever answers there is not on this machine.
  EXPECT_EQ(Check(QUrl("http://192.0.2.1:9/")), S_OK);
  EXPECT_EQ(Check(QUrl("http://example.invalid/")), INET_E_RESOURCE_NOT_FOUND);
  // localhost is tried on each loopback address, in order, until one is this user's.
  QUrl local = page;
  local.setHost("localhost");
  EXPECT_EQ(CheckListenerOwner(local, &chosen), S_OK);
  EXPECT_EQ(chosen, QHostAddress(QHostAddress::LocalHost));
}

// Every name of this machine: 0.0.0.0 and :: (which Linux sends to loopback), the mapped
// loopback, the machine's own name and the address of each of its interfaces.
std::vector<std::string> SpellingsOfThisMachine() {
  std::vector<std::string> hosts = {"127.0.0.1", "0.0.0.0", "[::ffff:127.0.0.1]", "localhost", "a.localhost"};
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) == 0) hosts.push_back(name);
  for (const std::string& address : InterfaceIpv4Addresses()) hosts.push_back(address);
  return hosts;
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

// The server of another user listening on every address is reached by no spelling of this
// machine: the address checked is the one connected to, whatever name led to it.
TEST(ListenerOwner, AnotherUsersServerOnEveryAddressIsReachedByNoSpellingOfThisMachine) {
  if (geteuid() != 0) GTEST_SKIP() << "skipped: only root can make a listener of another user";
  ForeignListener foreign(true);
  ASSERT_GT(foreign.Port(), 0) << "the other user's listener could not be made";
  testing::internal::CaptureStderr();
  for (const std::string& host : SpellingsOfThisMachine()) {
    const std::string page = "http://" + host + ":" + std::to_string(foreign.Port()) + "/small";
    const std::u16string address(page.begin(), page.end());
    RecordingCallback pulled;
    Bind(address, pulled);
    EXPECT_EQ(pulled.events.back().result, INET_E_CANNOT_CONNECT) << host;
    IStream* stream = nullptr;
    EXPECT_EQ(URLOpenBlockingStreamW(nullptr, address.c_str(), &stream, 0, nullptr), INET_E_CANNOT_CONNECT) << host;
  }
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(foreign.Connections(), 0);
}

}  // namespace
