// What the library's files share: an address made from its bytes, and the tables' reader.
#pragma once

#include "sockowner/socket_owner.h"

// An address of the family given, an IPv4-mapped IPv6 address made its IPv4 address.
SocketAddress MakeSocketAddress(bool ipv6, const std::array<std::uint8_t, 16>& bytes, std::uint16_t port);
// The sockets in the text of /proc/net/tcp or tcp6: every one, or the listeners only.
std::vector<TcpSocket> ParseSocketTable(std::string_view table, bool listenersOnly);
