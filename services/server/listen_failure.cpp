/*
 * Explains a failed listen by repeating the bind and, only if the address is in use, looking for
 * the holder. The listener found for the port supplies a uid and an inode, and the inode is then
 * matched against the descriptor links under /proc to find the process. A lookup that finds
 * nothing shortens the message. The result describes the moment of the call, so it is best asked
 * for right after the failure.
 */
#include "listen_failure.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "sockowner/socket_owner.h"

namespace {

// The process that has the socket open, where its descriptors can be read, and its program.
void FindProcess(unsigned long inode, PortHolder& holder) {
  namespace fs = std::filesystem;
  // A socket's descriptor link reads like "socket:[12345]", so the whole text is compared and
  // inode 123 cannot match 12345.
  const std::string wanted = "socket:[" + std::to_string(inode) + "]";
  std::error_code error;
  for (const auto& process : fs::directory_iterator("/proc", error)) {
    const std::string name = process.path().filename();
    // Only all-digit names are processes, which also lets stol parse the name below.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;
    // A descriptor directory that may not be opened gives an empty loop through the error code,
    // and the search moves on.
    for (const auto& fd : fs::directory_iterator(process.path() / "fd", unreadable)) {
      std::error_code gone;
      // A descriptor closed since the listing yields an empty path, which never matches.
      if (fs::read_symlink(fd.path(), gone).string() != wanted) continue;
      holder.pid = static_cast<pid_t>(std::stol(name));
      holder.program = fs::read_symlink(process.path() / "exe", gone).filename().string();
      if (holder.program.empty()) std::getline(std::ifstream(process.path() / "comm"), holder.program);
      return;
    }
  }
}

// Binds a socket of our own as the server does, to learn why it cannot; 0 if it now can.
int ProbeBind(int port) {
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return errno;
  const int yes = 1;
  // Without this, old connections in TIME_WAIT could fail the bind though nobody listens.
  setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // errno is saved before close, which may overwrite it.
  const int result = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
  close(probe);
  return result;
}

}  // namespace

std::optional<PortHolder> FindPortHolder(int port) {
  const std::optional<std::vector<TcpSocket>> listeners = ReadListeners();
  if (!listeners) return std::nullopt;
  const std::vector<TcpSocket> reached =
      ReachedListeners(*listeners, *ParseSocketAddress("127.0.0.1", static_cast<std::uint16_t>(port)));
  // Empty both here and above, so callers cannot tell an unreadable list from no listener.
  if (reached.empty()) return std::nullopt;
  PortHolder holder;
  holder.uid = reached.front().owner;
  holder.user = UserName(holder.uid);
  FindProcess(reached.front().inode, holder);
  return holder;
}

std::string DescribeListenFailure(int port) {
  std::string text = "cannot listen on 127.0.0.1:" + std::to_string(port);
  const int cause = ProbeBind(port);
  if (cause == EACCES) return text + ": permission denied" + (port < 1024 ? " (ports below 1024 need privileges)" : "");
  // A cause of 0 means the port has become free since, so no reason is added.
  if (cause != EADDRINUSE) return text + (cause == 0 ? "" : ": " + std::string(std::strerror(cause)));
  text += ": the address is in use";
  const std::optional<PortHolder> holder = FindPortHolder(port);
  if (!holder) return text;
  const std::string user =
      (holder->user.empty() ? "" : holder->user + " ") + "(uid " + std::to_string(holder->uid) + ")";
  // With pid still 0 the program is unknown too, leaving only the user to name.
  if (holder->pid == 0) return text + " by a program of user " + user;
  return text + " by " + holder->program + " (pid " + std::to_string(holder->pid) + ") of user " + user;
}
