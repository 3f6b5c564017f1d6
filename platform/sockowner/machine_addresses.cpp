/*
 * Compares an address, leaving out its port, with loopback, the unspecified address and a fresh
 * getifaddrs list.
 */
#include "sockowner/machine_addresses.h"

#include <ifaddrs.h>

#include <cstring>

bool IsThisMachine(const SocketAddress& address) {
  if (IsLoopback(address) || IsUnspecified(address)) return true;
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) return false;
  bool found = false;
  for (ifaddrs* i = interfaces; i != nullptr && !found; i = i->ifa_next) {
    // getifaddrs leaves the address null for an interface without one, and ToSocketAddress
    // dereferences its argument.
    if (i->ifa_addr == nullptr) continue;
    const std::optional<SocketAddress> own = ToSocketAddress(i->ifa_addr);
    found = own && own->ipv6 == address.ipv6 &&
            std::memcmp(own->bytes.data(), address.bytes.data(), address.ipv6 ? 16 : 4) == 0;
  }
  freeifaddrs(interfaces);
  return found;
}
