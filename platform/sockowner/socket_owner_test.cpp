/*
 * Checks the lookup of socket owners on two levels. Made-up table text from TableLine goes through
 * ParseListeners and ReachedListeners without a socket being opened; real loopback sockets go
 * through ReadListeners and FindPeerOwner, with the kernel as the source. The live tests take
 * their port from Listen and compare owners with the process's effective user, or with the user a
 * forked child switches to. The last two tests cover which addresses belong to this machine and
 * how addresses turn into text and back.
 */
#include "sockowner/socket_owner.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "sockowner/machine_addresses.h"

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
  // The parser takes columns by position, so the state must stay the fourth field and the owner
  // the eighth. Port 8650 comes out as 21CA. The remote address keeps the short IPv4 form even
  // beside an IPv6 local one; each is parsed by its own length.
  char line[256];
  std::snprintf(line, sizeof line,
                "   0: %s:%04X 00000000:0000 %s 00000000:00000000 00:00000000 00000000 %5u        0 4242 1 "
                "0000000000000000 100 0 0 10 0\n",
                TableAddress(address).c_str(), port, state, static_cast<unsigned>(uid));
  return line;
}

// ParseSocketTable drops the first line without looking at it, so without this heading the first
// socket of a case would vanish.
const std::string HEADER =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

std::vector<uid_t> OwnersOf(const std::vector<TcpSocket>& sockets) {
  std::vector<uid_t> owners;
  for (const TcpSocket& socket : sockets) owners.push_back(socket.owner);
  return owners;
}

TEST(ListenerOwner, TheListenerAConnectionWouldReachIsFoundInTheSocketTables) {
  struct Case {
    const char* name;
    std::string tcp, tcp6;
    const char* target;
    std::vector<uid_t> owners;
  };
  // Targets are looked up on port 8650. Where two listeners compete, they have different owners,
  // so the expected user tells which one was picked.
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
      {"0.0.0.0 is reached on 127.0.0.1",
       TableLine("127.0.0.1", 8650, "0A", 1000) + TableLine("192.0.2.7", 8650, "0A", 2000),
       "",
       "0.0.0.0",
       {1000}},
      {":: is reached on ::1", "", TableLine("::1", 8650, "0A", 4000), "::", {4000}},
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
    std::vector<TcpSocket> listeners = ParseListeners(HEADER + c.tcp);
    const std::vector<TcpSocket> more = ParseListeners(HEADER + c.tcp6);
    listeners.insert(listeners.end(), more.begin(), more.end());
    EXPECT_EQ(OwnersOf(ReachedListeners(listeners, *ParseSocketAddress(c.target, 8650))), c.owners) << c.name;
  }
}

// A listening socket on 127.0.0.1 with a port of the kernel's choosing.
int Listen(SocketAddress& address) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero, which asks bind for a free one; getsockname then reads back the number
  // chosen. The caller owns the returned descriptor and closes it.
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof bound;
  EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0);
  EXPECT_EQ(listen(listener, 4), 0);
  getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &size);
  address = *ToSocketAddress(reinterpret_cast<sockaddr*>(&bound));
  return listener;
}

TEST(SocketOwner, TheKernelNamesTheOwnerOfAListenerAndOfAConnectionsOtherEnd) {
  SocketAddress address;
  const int listener = Listen(address);
  const std::optional<std::vector<TcpSocket>> listeners = ReadListeners();
  ASSERT_TRUE(listeners);
  EXPECT_EQ(OwnersOf(ReachedListeners(*listeners, address)), std::vector<uid_t>{geteuid()});

  const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  target.sin_port = htons(address.port);
  // The kernel completes the handshake into the listener's backlog, so connect returns before
  // accept is called and one thread can play both ends.
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&target), sizeof target), 0);
  const int accepted = accept(listener, nullptr, nullptr);
  uid_t owner = 12345;
  EXPECT_EQ(FindPeerOwner(accepted, &owner), OwnerLookup::Found);
  EXPECT_EQ(owner, geteuid());
  // Once the client's socket is gone there is nobody to name.
  close(client);
  // close does not wait for the connection's shutdown to run through, so the kernel gets 20 ms
  // before the lookup.
  usleep(20000);
  // The peer's address has to be fetched while accepted is still open; afterwards the saved pair
  // of addresses identifies the connection.
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  getpeername(accepted, reinterpret_cast<sockaddr*>(&peer), &size);
  close(accepted);
  EXPECT_EQ(FindPeerOwner(address, *ToSocketAddress(reinterpret_cast<sockaddr*>(&peer)), &owner),
            OwnerLookup::NotFound);
  close(listener);
}

TEST(SocketOwner, AConnectionOfAnotherUserIsNamedWithThatUser) {
  if (geteuid() != 0) GTEST_SKIP() << "skipped: only root can make a connection of another user";
  SocketAddress address;
  const int listener = Listen(address);
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Group first: once the process is no longer root it may not change its group.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(address.port);
    if (connect(client, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) _exit(1);
    // Blocking in read keeps the client socket open, and so its owner listed, while the parent
    // looks it up.
    char byte;
    (void)!read(client, &byte, 1);  // until the parent closes its end
    _exit(0);
  }
  const int accepted = accept(listener, nullptr, nullptr);
  uid_t owner = 0;
  EXPECT_EQ(FindPeerOwner(accepted, &owner), OwnerLookup::Found);
  EXPECT_EQ(owner, 65534u);
  // Closed before waitpid, because the child leaves its read when this end closes. The child holds
  // no copy of this descriptor, having been forked before accept.
  close(accepted);
  waitpid(child, nullptr, 0);
  close(listener);
}

TEST(MachineAddresses, LoopbackUnspecifiedAndTheInterfacesAddressesAreThisMachine) {
  for (const char* own : {"127.0.0.1", "127.3.2.1", "::1", "0.0.0.0", "::", "::ffff:127.0.0.1"})
    EXPECT_TRUE(IsThisMachine(*ParseSocketAddress(own, 80))) << own;
  // Both addresses come from ranges reserved for documentation, so no real interface should carry
  // them.
  for (const char* other : {"192.0.2.1", "2001:db8::1"}) EXPECT_FALSE(IsThisMachine(*ParseSocketAddress(other, 80)));
  ifaddrs* interfaces = nullptr;
  ASSERT_EQ(getifaddrs(&interfaces), 0);
  for (ifaddrs* i = interfaces; i; i = i->ifa_next) {
    // An interface entry may have no address, and the list also holds link-layer ones, which are
    // not IP addresses.
    if (!i->ifa_addr || (i->ifa_addr->sa_family != AF_INET && i->ifa_addr->sa_family != AF_INET6)) continue;
    EXPECT_TRUE(IsThisMachine(*ToSocketAddress(i->ifa_addr))) << DescribeSocketAddress(*ToSocketAddress(i->ifa_addr));
  }
  freeifaddrs(interfaces);
}

TEST(SocketAddresses, AreReadFromTextAndSocketsAndWrittenBack) {
  EXPECT_EQ(DescribeSocketAddress(*ParseSocketAddress("127.0.0.1", 8650)), "127.0.0.1:8650");
  EXPECT_EQ(DescribeSocketAddress(*ParseSocketAddress("::1", 8650)), "[::1]:8650");
  EXPECT_EQ(*ParseSocketAddress("::ffff:10.1.2.3", 1), *ParseSocketAddress("10.1.2.3", 1));
  // Only numeric text is taken: a host name is refused, and so is a trailing blank, which is not
  // trimmed.
  EXPECT_FALSE(ParseSocketAddress("localhost", 1));
  EXPECT_FALSE(ParseSocketAddress("127.0.0.1 ", 1));
}

}  // namespace
