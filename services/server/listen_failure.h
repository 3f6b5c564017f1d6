// Why the services cannot listen on 127.0.0.1:PORT, said so that a person can act on it: the
// cause (the address in use, no permission) and, for a port in use, who holds it. The kernel
// names the owner of every socket (sockowner), and the process that has it open in
// /proc/PID/fd, where we may look (a program of another user we can name only by its user).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

struct PortHolder {
  uid_t uid = 0;
  std::string user;     // the user's name, or empty when it has none
  pid_t pid = 0;        // 0 when no process of it can be seen
  std::string program;  // the program's name, where pid is known
};

// The listener that keeps 127.0.0.1:PORT from us: on that address, on every IPv4 address or,
// dual-stack, on every IPv6 address.
std::optional<PortHolder> FindPortHolder(int port);

// "cannot listen on 127.0.0.1:PORT: REASON", naming the holder where it can.
std::string DescribeListenFailure(int port);
