// The kernel's socket tables as text (/proc/net/tcp, tcp6) and which listener a connection
// reaches.
#include "socket_tables.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

namespace {

// Compared with the state column as text, before the state is parsed, so the case of the letter
// matters.
constexpr std::string_view LISTEN_STATE = "0A";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Hexadecimal digits as one number; false on anything else.
bool ParseHex(std::string_view hex, std::uint32_t& value) {
  value = 0;
  for (char c : hex) {
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    // 21CA grows as 2, 33, 540, 8650. Input longer than eight digits shifts its first ones out;
    // the length check at the end then refuses it, so value counts only when true is returned.
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return !hex.empty() && hex.size() <= 8;
}

// "ADDRESS:PORT" as the tables write it: the address as 32-bit words, each the native reading
// of four address bytes in network order; the port as a number.
std::optional<SocketAddress> ParseTableAddress(std::string_view text) {
  const std::size_t colon = text.find(':');
  // Exactly four characters must follow the colon, which keeps the port within 16 bits for the
  // cast at the end.
  if (colon == std::string_view::npos || text.size() != colon + 5) return std::nullopt;
  const std::string_view hex = text.substr(0, colon);
  if (hex.size() != 8 && hex.size() != 32) return std::nullopt;
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t word = 0; word < hex.size() / 8; ++word) {
    std::uint32_t value = 0;
    if (!ParseHex(hex.substr(word * 8, 8), value)) return std::nullopt;
    // Storing the word natively undoes the kernel's native reading: on a little-endian machine
    // 0100007F becomes the bytes 7F 00 00 01, which is 127.0.0.1.
    std::memcpy(bytes.data() + word * 4, &value, 4);
  }
  std::uint32_t port = 0;
  if (!ParseHex(text.substr(colon + 1), port)) return std::nullopt;
  return MakeSocketAddress(hex.size() == 32, bytes, static_cast<std::uint16_t>(port));
}

}  // namespace

std::vector<TcpSocket> ParseSocketTable(std::string_view table, bool listenersOnly) {
  std::vector<TcpSocket> sockets;
  std::istringstream lines{std::string(table)};
  std::string line;
  std::getline(lines, line);  // the column names
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits;
    unsigned long owner = 0, timeout = 0, inode = 0;
    // A line that ends early or has no number in the owner column is skipped. The timeout is read
    // just to get to the inode; if either is absent, the socket is kept with inode 0.
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> owner)) continue;
    fields >> timeout >> inode;
    if (listenersOnly && state != LISTEN_STATE) continue;
    const std::optional<SocketAddress> localAddress = ParseTableAddress(local);
    const std::optional<SocketAddress> remoteAddress = ParseTableAddress(remote);
    std::uint32_t stateNumber = 0;
    if (!localAddress || !remoteAddress || !ParseHex(state, stateNumber)) continue;
    sockets.push_back({*localAddress, *remoteAddress, static_cast<uid_t>(owner), inode, static_cast<int>(stateNumber)});
  }
  return sockets;
}

std::vector<TcpSocket> ParseListeners(std::string_view table) { return ParseSocketTable(table, true); }

std::vector<TcpSocket> ReachedListeners(const std::vector<TcpSocket>& listeners, SocketAddress target) {
  if (IsUnspecified(target)) target = *ParseSocketAddress(target.ipv6 ? "::1" : "127.0.0.1", target.port);
  SocketAddress anyIpv4 = *ParseSocketAddress("0.0.0.0", target.port);
  SocketAddress anyIpv6 = *ParseSocketAddress("::", target.port);
  std::vector<SocketAddress> tiers = {target};
  if (!target.ipv6) tiers.push_back(anyIpv4);
  tiers.push_back(anyIpv6);
  for (const SocketAddress& bound : tiers) {
    std::vector<TcpSocket> reached;
    std::copy_if(listeners.begin(), listeners.end(), std::back_inserter(reached),
                 [&](const TcpSocket& listener) { return listener.local == bound; });
    if (!reached.empty()) return reached;
  }
  return {};
}
