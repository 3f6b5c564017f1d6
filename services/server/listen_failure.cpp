#include "listen_failure.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr const char* LISTENING = "0A";  // the TCP state LISTEN as /proc/net/tcp writes it

// The address of a /proc/net/tcp or tcp6 entry: groups of 8 hex digits, each a 32-bit word of
// the address as it lies in memory, written as a number of this machine's byte order.
bool ReadAddress(const std::string& hex, std::array<std::uint8_t, 16>& bytes, std::size_t& size) {
  size = hex.size() / 2;
  if (hex.size() % 8 != 0 || (size != 4 && size != 16)) return false;
  for (std::size_t word = 0; word < size / 4; ++word) {
    const std::uint32_t value = static_cast<std::uint32_t>(std::strtoul(hex.substr(word * 8, 8).c_str(), nullptr, 16));
    std::memcpy(bytes.data() + word * 4, &value, 4);
  }
  return true;
}

// Whether a listener on the address keeps 127.0.0.1 from being bound with the same port.
bool Covers127001(const std::array<std::uint8_t, 16>& bytes, std::size_t size) {
  static constexpr std::uint8_t LOOPBACK[4] = {127, 0, 0, 1};
  static constexpr std::uint8_t ANY[4] = {0, 0, 0, 0};
  static constexpr std::uint8_t MAPPED[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  const auto is = [&](const std::uint8_t* start, const std::uint8_t* four) { return std::memcmp(start, four, 4) == 0; };
  if (size == 4) return is(bytes.data(), LOOPBACK) || is(bytes.data(), ANY);
  const bool anyV6 = std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
  const bool mapped =
      std::memcmp(bytes.data(), MAPPED, 12) == 0 && (is(bytes.data() + 12, LOOPBACK) || is(bytes.data() + 12, ANY));
  return anyV6 || mapped;
}

struct Listener {
  uid_t uid;
  unsigned long inode;
};

// The listener on the port in one of /proc/net/tcp and tcp6.
std::optional<Listener> FindListener(const char* table, int port) {
  std::ifstream file(table);
  std::string line;
  std::getline(file, line);  // the heading
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits;
    unsigned long uid = 0, timeout = 0, inode = 0;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
      continue;
    const auto colon = local.find(':');
    std::array<std::uint8_t, 16> bytes{};
    std::size_t size = 0;
    if (state != LISTENING || colon == std::string::npos ||
        std::strtol(local.c_str() + colon + 1, nullptr, 16) != port ||
        !ReadAddress(local.substr(0, colon), bytes, size) || !Covers127001(bytes, size))
      continue;
    return Listener{static_cast<uid_t>(uid), inode};
  }
  return std::nullopt;
}

std::string ReadUserName(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  std::array<char, 4096> buffer{};
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
  return entry.pw_name;
}

// The process that has the socket open, where its descriptors can be read, and its program.
void FindProcess(unsigned long inode, PortHolder& holder) {
  namespace fs = std::filesystem;
  const std::string wanted = "socket:[" + std::to_string(inode) + "]";
  std::error_code error;
  for (const auto& process : fs::directory_iterator("/proc", error)) {
    const std::string name = process.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;
    for (const auto& fd : fs::directory_iterator(process.path() / "fd", unreadable)) {
      std::error_code gone;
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
  setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int result = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
  close(probe);
  return result;
}

}  // namespace

std::optional<PortHolder> FindPortHolder(int port) {
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    const std::optional<Listener> listener = FindListener(table, port);
    if (!listener) continue;
    PortHolder holder;
    holder.uid = listener->uid;
    holder.user = ReadUserName(listener->uid);
    FindProcess(listener->inode, holder);
    return holder;
  }
  return std::nullopt;
}

std::string DescribeListenFailure(int port) {
  std::string text = "cannot listen on 127.0.0.1:" + std::to_string(port);
  const int cause = ProbeBind(port);
  if (cause == EACCES) return text + ": permission denied" + (port < 1024 ? " (ports below 1024 need privileges)" : "");
  if (cause != EADDRINUSE) return text + (cause == 0 ? "" : ": " + std::string(std::strerror(cause)));
  text += ": the address is in use";
  const std::optional<PortHolder> holder = FindPortHolder(port);
  if (!holder) return text;
  const std::string user =
      (holder->user.empty() ? "" : holder->user + " ") + "(uid " + std::to_string(holder->uid) + ")";
  if (holder->pid == 0) return text + " by a program of user " + user;
  return text + " by " + holder->program + " (pid " + std::to_string(holder->pid) + ") of user " + user;
}
