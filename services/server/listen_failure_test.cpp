// Why the services cannot listen: the cause, and who holds the port, of this user or another.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "listen_failure.h"

namespace {

// A listening socket on the address and a free port; -1 if it cannot be made.
int Listen(int family, const char* address, int& port) {
  const int fd = socket(family, SOCK_STREAM, 0);
  sockaddr_storage storage{};
  socklen_t size = 0;
  if (family == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    inet_pton(AF_INET, address, &in->sin_addr);
    size = sizeof *in;
  } else {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    inet_pton(AF_INET6, address, &in6->sin6_addr);
    size = sizeof *in6;
  }
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&storage), size) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &size) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                 : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
  return fd;
}

std::string UserOf(uid_t uid) {
  const passwd* entry = getpwuid(uid);
  return (entry ? std::string(entry->pw_name) + " " : "") + "(uid " + std::to_string(uid) + ")";
}

// Held by this test program on 127.0.0.1, on every IPv4 address, or (dual-stack) on every IPv6
// address: each keeps the services from 127.0.0.1 and is named with the program and its user.
TEST(ListenFailure, NamesTheCauseAndTheProgramOfThisUserHoldingThePort) {
  const struct {
    int family;
    const char* address;
  } holders[] = {{AF_INET, "127.0.0.1"}, {AF_INET, "0.0.0.0"}, {AF_INET6, "::"}};
  for (const auto& holder : holders) {
    SCOPED_TRACE(holder.address);
    int port = 0;
    const int fd = Listen(holder.family, holder.address, port);
    if (fd < 0 && holder.family == AF_INET6) continue;  // no IPv6 on this machine
    ASSERT_GE(fd, 0);
    EXPECT_EQ(DescribeListenFailure(port), "cannot listen on 127.0.0.1:" + std::to_string(port) +
                                               ": the address is in use by services_tests (pid " +
                                               std::to_string(getpid()) + ") of user " + UserOf(getuid()));
    close(fd);
    EXPECT_FALSE(FindPortHolder(port));
  }
}

// A listener of another user: made by a child of this test that becomes the user nobody, which
// needs root; the test is skipped, with a word, when it cannot be made.
TEST(ListenFailure, NamesTheUserOfAnotherUsersListener) {
  constexpr uid_t NOBODY = 65534;
  if (geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int port = 0;
    const int fd = (setgid(NOBODY) == 0 && setuid(NOBODY) == 0) ? Listen(AF_INET, "127.0.0.1", port) : -1;
    const std::int32_t report = fd >= 0 ? port : -1;
    [[maybe_unused]] const ssize_t written = write(pipeFds[1], &report, sizeof report);
    pause();
    _exit(0);
  }
  close(pipeFds[1]);
  std::int32_t port = -1;
  [[maybe_unused]] const ssize_t got = read(pipeFds[0], &port, sizeof port);
  close(pipeFds[0]);
  std::string described;
  if (port > 0) described = DescribeListenFailure(port);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  if (port <= 0) GTEST_SKIP() << "could not listen as the user nobody";
  EXPECT_EQ(described, "cannot listen on 127.0.0.1:" + std::to_string(port) +
                           ": the address is in use by services_tests (pid " + std::to_string(child) + ") of user " +
                           UserOf(NOBODY));
}

}  // namespace
