// A loopback HTTP server of another user (OWNER), for tests that run as root: a child process
// that gives up root's rights before it listens on 127.0.0.1, then answers every connection
// with PAGE and counts the connections it accepted. Port() is 0 when it could not be made.
// With everyAddress it listens on 0.0.0.0, so that every address of the machine reaches it.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

class ForeignListener {
 public:
  static constexpr uid_t OWNER = 65534;
  static constexpr char PAGE[] = "HTTP/1.0 200 OK\r\nContent-Length: 26\r\n\r\n<wml>Last: 6.66 Chg: -6.66";

  explicit ForeignListener(bool everyAddress = false) {
    int ready[2], seen[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    if (pipe2(seen, O_CLOEXEC) != 0) {
      close(ready[0]);
      close(ready[1]);
      return;
    }
    child = fork();
    if (child == 0) Serve(ready[1], seen[1], everyAddress);
    close(ready[1]);
    close(seen[1]);
    connections = seen[0];
    pollfd wait{ready[0], POLLIN, 0};
    int chosen = 0;
    if (child > 0 && poll(&wait, 1, 10000) == 1 && read(ready[0], &chosen, sizeof chosen) == sizeof chosen)
      port = chosen;
    close(ready[0]);
  }
  // Ends the child process.
  ~ForeignListener() {
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    if (connections >= 0) close(connections);
  }
  ForeignListener(const ForeignListener&) = delete;
  ForeignListener& operator=(const ForeignListener&) = delete;

  int Port() const { return port; }
  std::string Address(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  // How many connections it has accepted so far.
  int Connections() {
    pollfd wait{connections, POLLIN, 0};
    char marks[64];
    while (poll(&wait, 1, 0) == 1) {
      const ssize_t count = read(connections, marks, sizeof marks);
      if (count <= 0) break;
      accepted += static_cast<int>(count);
    }
    return accepted;
  }
  // Its answer to a request made with a plain socket.
  std::string AskDirectly() const {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(port);
    std::string answer;
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      const std::string request = "GET / HTTP/1.0\r\n\r\n";
      if (::write(socket, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
        char buffer[256];
        for (ssize_t count; (count = ::read(socket, buffer, sizeof buffer)) > 0;) answer.append(buffer, count);
      }
    }
    ::close(socket);
    return answer;
  }

 private:
  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
  }

  // The child: only calls that are safe between fork and exec in a process with threads.
  [[noreturn]] static void Serve(int ready, int seen, bool everyAddress) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (setgroups(0, nullptr) != 0 || setgid(OWNER) != 0 || setuid(OWNER) != 0) _exit(1);
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    if (everyAddress) address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      _exit(1);
    const int chosen = ntohs(address.sin_port);
    if (write(ready, &chosen, sizeof chosen) != sizeof chosen) _exit(1);
    for (;;) {
      const int connection = accept(listener, nullptr, nullptr);
      if (connection < 0) continue;
      if (write(seen, "c", 1) != 1) _exit(1);
      char request[4096];
      if (read(connection, request, sizeof request) < 0 || write(connection, PAGE, sizeof PAGE - 1) < 0) _exit(1);
      close(connection);
    }
  }

  pid_t child = -1;
  int port = 0;
  int connections = -1;  // one byte per connection accepted
  int accepted = 0;
};
