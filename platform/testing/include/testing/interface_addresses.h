// Test support: the IPv4 addresses of this machine's network interfaces, loopback among them.
#pragma once

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <string>
#include <vector>

// Walks the system's interface list and keeps each IPv4 entry as dotted text, in list order; empty
// when the list cannot be read.
inline std::vector<std::string> InterfaceIpv4Addresses() {
  std::vector<std::string> addresses;
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) return addresses;
  for (ifaddrs* i = interfaces; i; i = i->ifa_next) {
    // ifa_addr may be null for an interface without an address, so it is tested before its family
    // is read.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    char address[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, address, sizeof address);
    addresses.push_back(address);
  }
  freeifaddrs(interfaces);
  return addresses;
}
