/*
 * Looks up TCP sockets and their owners by asking the kernel over netlink, and turns to the
 * /proc/net text when that gives no complete answer. AskDiagnostics carries the exchange for
 * AskListeners and AskConnected, and its false return is what sends ReadListeners and
 * FindPeerOwner on to ReadTables. Diagnostics answers, sockaddr structures and numeric text all
 * pass through MakeSocketAddress, so one IPv4 address compares equal whichever way it arrived.
 * Each question opens and closes its own netlink socket, so no state outlives a call.
 */
#include "sockowner/socket_owner.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "socket_tables.h"

namespace {

constexpr std::uint8_t MAPPED_PREFIX[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

std::optional<std::string> ReadFile(const char* path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The sockets of /proc/net/tcp and tcp6; nullopt when tcp cannot be read (without IPv6 in the
// kernel there is no tcp6).
std::optional<std::vector<TcpSocket>> ReadTables(bool listenersOnly) {
  const std::optional<std::string> tcp = ReadFile("/proc/net/tcp");
  if (!tcp) return std::nullopt;
  std::vector<TcpSocket> sockets = ParseSocketTable(*tcp, listenersOnly);
  if (const std::optional<std::string> tcp6 = ReadFile("/proc/net/tcp6")) {
    const std::vector<TcpSocket> more = ParseSocketTable(*tcp6, listenersOnly);
    sockets.insert(sockets.end(), more.begin(), more.end());
  }
  return sockets;
}

// The kernel gives addresses in network order, as SocketAddress keeps them, so the bytes are
// copied unchanged and only the port is converted.
SocketAddress FromDiagnostics(int family, const __be32* address, __be16 port) {
  std::array<std::uint8_t, 16> bytes{};
  std::memcpy(bytes.data(), address, family == AF_INET ? 4 : 16);
  return MakeSocketAddress(family == AF_INET6, bytes, ntohs(port));
}

// The address as the socket diagnostics take it for a family: IPv4 as it is, or mapped into
// IPv6.
void ToDiagnostics(const SocketAddress& address, int family, __be32* words, __be16* port) {
  std::uint8_t bytes[16] = {};
  if (family == AF_INET6 && !address.ipv6) {
    std::memcpy(bytes, MAPPED_PREFIX, 12);
    std::memcpy(bytes + 12, address.bytes.data(), 4);
  } else {
    std::memcpy(bytes, address.bytes.data(), address.ipv6 ? 16 : 4);
  }
  std::memcpy(words, bytes, 16);
  *port = htons(address.port);
}

// Sends one question to the socket diagnostics and hands each socket of the answer to `take`;
// false when they cannot be asked or did not answer whole. A missing socket asked for by its
// ends is an answer with none.
bool AskDiagnostics(const inet_diag_req_v2& request, bool dump, const std::function<void(const inet_diag_msg&)>& take) {
  const int channel = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (channel < 0) return false;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } question{};
  question.header.nlmsg_len = sizeof question;
  question.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  question.header.nlmsg_flags = NLM_F_REQUEST | (dump ? NLM_F_DUMP : 0);
  question.request = request;
  // A failed or short send skips the loop but still reaches close, so the descriptor is released
  // on every path.
  bool complete = send(channel, &question, sizeof question, 0) == static_cast<ssize_t>(sizeof question);
  alignas(nlmsghdr) char answer[32768];
  // A dump may span several datagrams, each holding several messages, and ends with NLMSG_DONE. A
  // single lookup has no such end mark, so its first message finishes the loop; waiting for more
  // would block in recv.
  for (bool done = !complete; !done;) {
    ssize_t length = recv(channel, answer, sizeof answer, 0);
    if (length <= 0) {
      complete = false;
      break;
    }
    for (auto* part = reinterpret_cast<nlmsghdr*>(answer); NLMSG_OK(part, length); part = NLMSG_NEXT(part, length)) {
      if (part->nlmsg_type == NLMSG_DONE) {
        done = true;
        break;
      }
      if (part->nlmsg_type == NLMSG_ERROR) {
        // The kernel sends errno values negated, so -ENOENT becomes ENOENT here. For a single
        // lookup that means no such socket, a complete answer; in a dump every error makes the
        // answer incomplete.
        const int error = -static_cast<const nlmsgerr*>(NLMSG_DATA(part))->error;
        complete = !dump && error == ENOENT;
        done = true;
        break;
      }
      take(*static_cast<const inet_diag_msg*>(NLMSG_DATA(part)));
      if (!dump) done = true;
    }
  }
  close(channel);
  return complete;
}

bool AskListeners(int family, std::vector<TcpSocket>& listeners) {
  inet_diag_req_v2 request{};
  request.sdiag_family = static_cast<__u8>(family);
  request.sdiag_protocol = IPPROTO_TCP;
  // The states form a bit mask indexed by state number: TCP_LISTEN is 10, so only bit 10 is set.
  request.idiag_states = 1u << TCP_LISTEN;
  return AskDiagnostics(request, true, [&](const inet_diag_msg& socket) {
    listeners.push_back({FromDiagnostics(family, socket.id.idiag_src, socket.id.idiag_sport),
                         FromDiagnostics(family, socket.id.idiag_dst, socket.id.idiag_dport),
                         static_cast<uid_t>(socket.idiag_uid), socket.idiag_inode, socket.idiag_state});
  });
}

// The owner of the open socket with these two ends in one family's table; false when it
// cannot be asked. A socket its program has closed is kept by the kernel as nobody's.
bool AskConnected(int family, const SocketAddress& own, const SocketAddress& other, std::optional<uid_t>& owner) {
  inet_diag_req_v2 request{};
  request.sdiag_family = static_cast<__u8>(family);
  request.sdiag_protocol = IPPROTO_TCP;
  request.idiag_states = ~0u;
  ToDiagnostics(own, family, request.id.idiag_src, &request.id.idiag_sport);
  ToDiagnostics(other, family, request.id.idiag_dst, &request.id.idiag_dport);
  // With no cookie given, the kernel matches on the two ends alone; any other value would have to
  // equal the socket's own cookie.
  request.id.idiag_cookie[0] = request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  return AskDiagnostics(request, false, [&](const inet_diag_msg& socket) {
    // In another state owner stays empty although the question counts as answered, which lets
    // FindPeerOwner tell NotFound from Unreadable.
    if (socket.idiag_state == TCP_ESTABLISHED) owner = static_cast<uid_t>(socket.idiag_uid);
  });
}

}  // namespace

SocketAddress MakeSocketAddress(bool ipv6, const std::array<std::uint8_t, 16>& bytes, std::uint16_t port) {
  SocketAddress address;
  address.port = port;
  if (ipv6 && std::memcmp(bytes.data(), MAPPED_PREFIX, 12) == 0) {
    std::memcpy(address.bytes.data(), bytes.data() + 12, 4);
    return address;
  }
  address.ipv6 = ipv6;
  std::memcpy(address.bytes.data(), bytes.data(), ipv6 ? 16 : 4);
  return address;
}

std::optional<SocketAddress> ToSocketAddress(const sockaddr* address) {
  std::array<std::uint8_t, 16> bytes{};
  if (address->sa_family == AF_INET) {
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(address);
    std::memcpy(bytes.data(), &ipv4->sin_addr, 4);
    return MakeSocketAddress(false, bytes, ntohs(ipv4->sin_port));
  }
  if (address->sa_family == AF_INET6) {
    const auto* ipv6 = reinterpret_cast<const sockaddr_in6*>(address);
    std::memcpy(bytes.data(), &ipv6->sin6_addr, 16);
    return MakeSocketAddress(true, bytes, ntohs(ipv6->sin6_port));
  }
  return std::nullopt;
}

std::optional<SocketAddress> ParseSocketAddress(std::string_view text, std::uint16_t port) {
  // inet_pton needs a terminated string, which a string_view does not promise. It takes numeric
  // addresses only, so "localhost" yields nullopt.
  const std::string numeric(text);
  std::array<std::uint8_t, 16> bytes{};
  if (inet_pton(AF_INET, numeric.c_str(), bytes.data()) == 1) return MakeSocketAddress(false, bytes, port);
  if (inet_pton(AF_INET6, numeric.c_str(), bytes.data()) == 1) return MakeSocketAddress(true, bytes, port);
  return std::nullopt;
}

std::string DescribeSocketAddress(const SocketAddress& address) {
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(address.ipv6 ? AF_INET6 : AF_INET, address.bytes.data(), text, sizeof text);
  const std::string port = ":" + std::to_string(address.port);
  return address.ipv6 ? "[" + std::string(text) + "]" + port : text + port;
}

bool IsLoopback(const SocketAddress& address) {
  if (!address.ipv6) return address.bytes[0] == 127;
  return std::all_of(address.bytes.begin(), address.bytes.begin() + 15, [](std::uint8_t b) { return b == 0; }) &&
         address.bytes[15] == 1;
}

bool IsUnspecified(const SocketAddress& address) {
  return std::all_of(address.bytes.begin(), address.bytes.begin() + (address.ipv6 ? 16 : 4),
                     [](std::uint8_t b) { return b == 0; });
}

std::optional<std::vector<TcpSocket>> ReadListeners() {
  std::vector<TcpSocket> listeners;
  if (AskListeners(AF_INET, listeners)) {
    // Without IPv6 in the kernel there are no IPv6 listeners to ask about.
    std::vector<TcpSocket> ipv6;
    // The IPv6 answer is gathered apart, so a dump that breaks off halfway adds nothing to the
    // IPv4 listeners.
    if (AskListeners(AF_INET6, ipv6)) listeners.insert(listeners.end(), ipv6.begin(), ipv6.end());
    return listeners;
  }
  return ReadTables(true);
}

OwnerLookup FindPeerOwner(const SocketAddress& local, const SocketAddress& peer, uid_t* owner) {
  // The client's socket has the peer's address as its own; an IPv4 client may also be an
  // IPv6 socket speaking to a mapped address.
  std::optional<uid_t> found;
  bool asked = false;
  for (int family : {AF_INET, AF_INET6}) {
    // The IPv4 table cannot hold a socket with an IPv6 end, and ToDiagnostics would copy such an
    // address as if it belonged there. Mapped addresses are already IPv4 here.
    if (family == AF_INET && (peer.ipv6 || local.ipv6)) continue;
    // AskConnected stands before the || on purpose: the other way round, an answered IPv4 question
    // would short-circuit the IPv6 one.
    asked = AskConnected(family, peer, local, found) || asked;
    if (found) break;
  }
  if (!asked) {
    const std::optional<std::vector<TcpSocket>> sockets = ReadTables(false);
    if (!sockets) return OwnerLookup::Unreadable;
    const auto match = std::find_if(sockets->begin(), sockets->end(), [&](const TcpSocket& socket) {
      return socket.local == peer && socket.remote == local && socket.state == TCP_ESTABLISHED;
    });
    if (match != sockets->end()) found = match->owner;
  }
  // The caller's owner is written only for Found; with the other results it keeps its old value.
  if (!found) return OwnerLookup::NotFound;
  *owner = *found;
  return OwnerLookup::Found;
}

OwnerLookup FindPeerOwner(int socket, uid_t* owner) {
  sockaddr_storage local{}, peer{};
  socklen_t localSize = sizeof local, peerSize = sizeof peer;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
      getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
    return OwnerLookup::NotFound;
  const std::optional<SocketAddress> own = ToSocketAddress(reinterpret_cast<sockaddr*>(&local));
  const std::optional<SocketAddress> other = ToSocketAddress(reinterpret_cast<sockaddr*>(&peer));
  // A socket of another family, such as a Unix domain one, has no address to look up and ends
  // here.
  if (!own || !other) return OwnerLookup::NotFound;
  return FindPeerOwner(*own, *other, owner);
}

std::string UserName(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  // An unknown uid returns 0 with found left null, while an entry too large for the buffer returns
  // an error; both give an empty name. The name points into the local buffer, so it is copied into
  // the returned string.
  if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) return {};
  return found->pw_name;
}
