#include "listener_owner.h"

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
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "http_request.h"

namespace {

constexpr std::string_view LISTEN_STATE = "0A";

// Hexadecimal digits as the 32-bit words the kernel printed them from: each word is the
// native reading of four address bytes in network order.
bool ParseWords(std::string_view hex, quint32* words, int count) {
  if (hex.size() != static_cast<std::size_t>(count) * 8) return false;
  for (int i = 0; i < count; ++i) {
    quint32 word = 0;
    for (char c : hex.substr(static_cast<std::size_t>(i) * 8, 8)) {
      const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                        : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                        : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                                                                    : -1;
      if (digit < 0) return false;
      word = word << 4 | static_cast<quint32>(digit);
    }
    words[i] = word;
  }
  return true;
}

// An IPv4-mapped IPv6 address as its IPv4 address; any other as it is.
QHostAddress Unmapped(const QHostAddress& address) {
  if (address.protocol() != QAbstractSocket::IPv6Protocol) return address;
  const Q_IPV6ADDR bytes = address.toIPv6Address();
  const bool mapped =
      std::all_of(bytes.c, bytes.c + 10, [](quint8 b) { return b == 0; }) && bytes.c[10] == 0xFF && bytes.c[11] == 0xFF;
  if (!mapped) return address;
  return QHostAddress(static_cast<quint32>(bytes.c[12]) << 24 | static_cast<quint32>(bytes.c[13]) << 16 |
                      static_cast<quint32>(bytes.c[14]) << 8 | bytes.c[15]);
}

std::optional<QHostAddress> ParseAddress(std::string_view hex) {
  quint32 words[4];
  if (hex.size() == 8 && ParseWords(hex, words, 1)) return QHostAddress(ntohl(words[0]));
  if (hex.size() == 32 && ParseWords(hex, words, 4)) {
    quint8 bytes[16];
    std::memcpy(bytes, words, sizeof bytes);
    return Unmapped(QHostAddress(bytes));
  }
  return std::nullopt;
}

std::mutex sayingLock;
std::map<std::string, uid_t> reported;  // the other users said to hold a server, by server
bool unreadableSaid = false;

std::optional<std::string> ReadFile(const char* path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The listening TCP sockets of one address family, asked of the kernel's socket diagnostics:
// only listeners are walked, which costs far less than the socket tables in /proc, whose
// every reading walks every connection of the machine.
bool AskListeners(int family, std::vector<Listener>& listeners) {
  const int channel = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (channel < 0) return false;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } question{};
  question.header.nlmsg_len = sizeof question;
  question.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  question.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  question.request.sdiag_family = static_cast<__u8>(family);
  question.request.sdiag_protocol = IPPROTO_TCP;
  question.request.idiag_states = 1u << TCP_LISTEN;
  bool complete = send(channel, &question, sizeof question, 0) == static_cast<ssize_t>(sizeof question);
  alignas(nlmsghdr) char answer[32768];
  for (bool done = !complete; !done;) {
    ssize_t length = recv(channel, answer, sizeof answer, 0);
    if (length <= 0) {
      complete = false;
      break;
    }
    for (auto* part = reinterpret_cast<nlmsghdr*>(answer); NLMSG_OK(part, length); part = NLMSG_NEXT(part, length)) {
      if (part->nlmsg_type == NLMSG_DONE || part->nlmsg_type == NLMSG_ERROR) {
        complete = part->nlmsg_type == NLMSG_DONE;
        done = true;
        break;
      }
      const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(part));
      QHostAddress address;
      if (family == AF_INET) {
        address = QHostAddress(ntohl(socket->id.idiag_src[0]));
      } else {
        quint8 bytes[16];
        std::memcpy(bytes, socket->id.idiag_src, sizeof bytes);
        address = Unmapped(QHostAddress(bytes));
      }
      listeners.push_back({address, ntohs(socket->id.idiag_sport), static_cast<uid_t>(socket->idiag_uid)});
    }
  }
  close(channel);
  return complete;
}

// Every listening TCP socket of this network namespace, from the socket diagnostics or, where
// they cannot be asked, from /proc/net/tcp and tcp6; none when neither can be read.
std::optional<std::vector<Listener>> ReadListeners() {
  std::vector<Listener> listeners;
  if (AskListeners(AF_INET, listeners)) {
    // Without IPv6 in the kernel there are no IPv6 listeners to ask about.
    std::vector<Listener> ipv6;
    if (AskListeners(AF_INET6, ipv6)) listeners.insert(listeners.end(), ipv6.begin(), ipv6.end());
    return listeners;
  }
  const std::optional<std::string> tcp = ReadFile("/proc/net/tcp");
  if (!tcp) return std::nullopt;
  listeners = ParseListeners(*tcp);
  if (const std::optional<std::string> tcp6 = ReadFile("/proc/net/tcp6")) {
    const std::vector<Listener> more = ParseListeners(*tcp6);
    listeners.insert(listeners.end(), more.begin(), more.end());
  }
  return listeners;
}

// The addresses a connection to host may go to, when they are on loopback.
std::vector<QHostAddress> LoopbackTargets(const QString& host) {
  QHostAddress address;
  if (address.setAddress(host)) {
    address = Unmapped(address);
    if (address.isLoopback()) return {address};
    return {};
  }
  if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")))
    return {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)};
  return {};
}

std::vector<uid_t> OwnersOf(const std::vector<Listener>& listeners, const std::vector<QHostAddress>& targets,
                            quint16 port) {
  std::vector<uid_t> owners;
  for (const QHostAddress& target : targets) {
    const std::vector<uid_t> found = ReachedOwners(listeners, target, port);
    owners.insert(owners.end(), found.begin(), found.end());
  }
  return owners;
}

std::string UserName(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->pw_name;
  return "without a name";
}

}  // namespace

std::vector<Listener> ParseListeners(std::string_view table) {
  std::vector<Listener> listeners;
  std::istringstream lines{std::string(table)};
  std::string line;
  std::getline(lines, line);  // the column names
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits;
    unsigned long owner = 0;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> owner)) continue;
    if (state != LISTEN_STATE) continue;
    const std::size_t colon = local.find(':');
    quint32 port = 0;
    if (colon == std::string::npos || local.size() != colon + 5) continue;
    const std::optional<QHostAddress> address = ParseAddress(std::string_view(local).substr(0, colon));
    if (!address || !ParseWords("0000" + local.substr(colon + 1), &port, 1)) continue;
    listeners.push_back({*address, static_cast<quint16>(port), static_cast<uid_t>(owner)});
  }
  return listeners;
}

std::vector<uid_t> ReachedOwners(const std::vector<Listener>& listeners, const QHostAddress& address, quint16 port) {
  const QHostAddress target = Unmapped(address);
  const bool ipv4 = target.protocol() == QAbstractSocket::IPv4Protocol;
  const QHostAddress anyIpv4(QHostAddress::AnyIPv4), anyIpv6(QHostAddress::AnyIPv6);
  std::vector<QHostAddress> tiers = {target};
  if (ipv4) tiers.push_back(anyIpv4);
  tiers.push_back(anyIpv6);
  for (const QHostAddress& bound : tiers) {
    std::vector<uid_t> owners;
    for (const Listener& listener : listeners)
      if (listener.port == port && listener.address == bound) owners.push_back(listener.owner);
    if (!owners.empty()) return owners;
  }
  return {};
}

HRESULT CheckListenerOwner(const QUrl& address) {
  const std::vector<QHostAddress> targets = LoopbackTargets(address.host());
  if (targets.empty()) return S_OK;
  const std::optional<std::vector<Listener>> listeners = ReadListeners();
  std::lock_guard guard(sayingLock);
  if (!listeners) {
    if (!unreadableSaid)
      std::fprintf(stderr,
                   "downloads: the listening sockets cannot be read, so the owners of loopback servers cannot be told; "
                   "they are used unchecked\n");
    unreadableSaid = true;
    return S_OK;
  }
  const std::vector<uid_t> owners = OwnersOf(*listeners, targets, PortOf(address));
  const uid_t self = geteuid();
  const auto other = std::find_if(owners.begin(), owners.end(), [self](uid_t owner) { return owner != self; });
  const std::string server = ServerOf(address);
  if (other == owners.end()) {
    reported.erase(server);
    return owners.empty() ? INET_E_CANNOT_CONNECT : S_OK;
  }
  const auto said = reported.find(server);
  if (said == reported.end() || said->second != *other) {
    std::fprintf(stderr,
                 "downloads: the server on %s belongs to user %s (uid %u), not to this user: nothing is sent to it "
                 "or read from it\n",
                 server.c_str(), UserName(*other).c_str(), static_cast<unsigned>(*other));
    reported[server] = *other;
  }
  return INET_E_CANNOT_CONNECT;
}
