// Who owns a TCP socket of this machine, read from the kernel: its socket diagnostics over
// netlink (only the sockets asked about are walked), else the tables in /proc/net/tcp and
// tcp6 (every socket of the machine, read as text). Used wherever a loopback peer must be
// this user's: the listener a download would reach, the holder of a port, the client of an
// accepted connection.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sockaddr;

// An IPv4 or IPv6 address with a port. An IPv4-mapped IPv6 address is kept as its IPv4 address.
struct SocketAddress {
  bool ipv6 = false;
  std::array<std::uint8_t, 16> bytes{};  // the first 4 for IPv4, in network order
  std::uint16_t port = 0;

  friend bool operator==(const SocketAddress&, const SocketAddress&) = default;
};

struct TcpSocket {
  SocketAddress local;
  SocketAddress remote;
  uid_t owner = 0;
  unsigned long inode = 0;
  int state = 0;  // TCP_LISTEN, TCP_ESTABLISHED, ...
};

// From a sockaddr_in or sockaddr_in6; nullopt for another family.
std::optional<SocketAddress> ToSocketAddress(const sockaddr* address);
// From a numeric address ("127.0.0.1", "::1") and a port.
std::optional<SocketAddress> ParseSocketAddress(std::string_view text, std::uint16_t port);
// "127.0.0.1:8650", "[::1]:8650".
std::string DescribeSocketAddress(const SocketAddress& address);
bool IsLoopback(const SocketAddress& address);
bool IsUnspecified(const SocketAddress& address);

// The listening sockets in the text of /proc/net/tcp or /proc/net/tcp6.
std::vector<TcpSocket> ParseListeners(std::string_view table);
// Every listening TCP socket of this network namespace; nullopt when neither the socket
// diagnostics nor /proc/net/tcp can be read.
std::optional<std::vector<TcpSocket>> ReadListeners();
// The listeners that a connection to target would reach: those bound to its address, else
// those bound to the IPv4 wildcard (for an IPv4 target), else those bound to the IPv6 one.
// A connection to an unspecified address (0.0.0.0, ::) goes to loopback, as Linux sends it.
std::vector<TcpSocket> ReachedListeners(const std::vector<TcpSocket>& listeners, SocketAddress target);

// How the owner of a connection's other end was looked up.
enum class OwnerLookup {
  Found,       // owner holds the uid
  NotFound,    // the tables were read and no such open socket is there (it has closed; a closed
               // socket the kernel still keeps belongs to nobody)
  Unreadable,  // neither the socket diagnostics nor /proc/net could be read
};

// The owner of the socket at `peer` connected to `local`: for a connection this process
// accepted on loopback, the client's end, so its user.
OwnerLookup FindPeerOwner(const SocketAddress& local, const SocketAddress& peer, uid_t* owner);
// The same for a connected socket descriptor: its two ends are read from the socket.
OwnerLookup FindPeerOwner(int socket, uid_t* owner);

// The name of a user, or empty when it has none.
std::string UserName(uid_t uid);
