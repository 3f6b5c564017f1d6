#include "listener_owner.h"

#include <arpa/inet.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
// How long a reading of the tables that showed this user's listener is trusted.
constexpr auto TABLES_TRUSTED = std::chrono::seconds(1);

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

// The tables as last read, and when.
struct Tables {
  std::optional<std::vector<Listener>> listeners;  // none when /proc/net/tcp cannot be read
  std::chrono::steady_clock::time_point readAt;
};

std::mutex tablesLock;
Tables tables;                          // guarded by tablesLock
std::map<std::string, uid_t> reported;  // the other users said to hold a server, by server
bool unreadableSaid = false;

std::optional<std::string> ReadFile(const char* path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void ReadTables() {
  tables.readAt = std::chrono::steady_clock::now();
  const std::optional<std::string> tcp = ReadFile("/proc/net/tcp");
  if (!tcp) {
    tables.listeners.reset();
    return;
  }
  tables.listeners = ParseListeners(*tcp);
  // Without IPv6 in the kernel there is no tcp6 table, and no IPv6 listener.
  if (const std::optional<std::string> tcp6 = ReadFile("/proc/net/tcp6")) {
    const std::vector<Listener> more = ParseListeners(*tcp6);
    tables.listeners->insert(tables.listeners->end(), more.begin(), more.end());
  }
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

std::vector<uid_t> OwnersOf(const std::vector<QHostAddress>& targets, quint16 port) {
  std::vector<uid_t> owners;
  for (const QHostAddress& target : targets) {
    const std::vector<uid_t> found = ReachedOwners(*tables.listeners, target, port);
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
  const QString host = address.host();
  const std::vector<QHostAddress> targets = LoopbackTargets(host);
  if (targets.empty()) return S_OK;
  const quint16 port = PortOf(address);
  const uid_t self = geteuid();
  const auto isOther = [self](uid_t owner) { return owner != self; };

  std::lock_guard guard(tablesLock);
  // A reading that showed this user's server is trusted for a moment; any other answer is
  // read anew, as a server may just have started or changed hands.
  const bool trusted = tables.listeners && std::chrono::steady_clock::now() - tables.readAt < TABLES_TRUSTED;
  std::vector<uid_t> owners = trusted ? OwnersOf(targets, port) : std::vector<uid_t>();
  if (owners.empty() || std::any_of(owners.begin(), owners.end(), isOther)) {
    ReadTables();
    if (!tables.listeners) {
      if (!unreadableSaid)
        std::fprintf(stderr,
                     "downloads: /proc/net/tcp cannot be read, so the owners of loopback servers cannot be told; "
                     "they are used unchecked\n");
      unreadableSaid = true;
      return S_OK;
    }
    owners = OwnersOf(targets, port);
  }

  const std::string server = ServerOf(address);
  const auto other = std::find_if(owners.begin(), owners.end(), isOther);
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
