// The device root folder, the mapping of device paths into it, its check and the mark of a
// Today screen running on it.
#include "kernel/device_root.h"
#include "coredll/host.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace {

// Guards chosenRoot; an empty chosenRoot means that no folder was chosen and the environment
// decides.
std::mutex rootLock;
std::string chosenRoot;

// An absolute folder without a trailing separator, so that "<root>/<name>" is always clean.
std::string NormaliseFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(folder, error);
  if (error) path = folder;
  // Purely textual: doubled separators and dots are folded, links are not resolved. The loop keeps
  // a lone "/", which would otherwise become empty.
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string TodayLockPath() { return GetDeviceRoot() + "/today.lock"; }

// Reads errno, so it must be called straight after the failing call.
std::string Because(const char* what) { return std::string(what) + " (" + std::strerror(errno) + ")"; }

std::string FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

void SetDeviceRoot(const std::string& folder) {
  std::lock_guard guard(rootLock);
  chosenRoot = folder.empty() ? std::string() : NormaliseFolder(folder);
}

std::string GetDeviceRoot() {
  {
    std::lock_guard guard(rootLock);
    if (!chosenRoot.empty()) return chosenRoot;
  }
  // Read again at each call, so a change of the environment moves the root as long as none was
  // chosen.
  std::string fromEnvironment = FromEnvironment("GLIMLINE_DEVICE_ROOT");
  if (!fromEnvironment.empty()) return NormaliseFolder(fromEnvironment);
  // XDG_DATA_HOME counts only when absolute, as the base directory convention asks.
  std::string dataHome = FromEnvironment("XDG_DATA_HOME");
  if (dataHome.empty() || dataHome.front() != '/') {
    std::string home = FromEnvironment("HOME");
    dataHome = (home.empty() ? std::string(".") : home) + "/.local/share";
  }
  return NormaliseFolder(dataHome + "/glimline/device");
}

std::string DevicePathToHostPath(const WCHAR* devicePath) {
  if (devicePath == nullptr) return std::string();
  // Both separators split, so no component can smuggle a host separator past the check.
  const QStringList components = QString::fromUtf16(devicePath).replace(u'/', u'\\').split(u'\\', Qt::SkipEmptyParts);
  std::string hostPath = GetDeviceRoot();
  for (const QString& component : components) {
    if (component == QStringLiteral(".")) continue;
    // Refused outright, even where the path would end below the root: "\Windows\..\x" gives an
    // empty string. A path of separators only gives the root itself.
    if (component == QStringLiteral("..")) return std::string();
    hostPath += '/';
    hostPath += component.toStdString();
  }
  return hostPath;
}

bool CheckDeviceRoot(std::string* problem) {
  const std::string root = GetDeviceRoot();
  std::error_code error;
  // The error is not looked at: stat tells whether the folder is there, and its errno goes into
  // the message.
  std::filesystem::create_directories(root, error);
  struct stat info {};
  if (::stat(root.c_str(), &info) != 0) {
    *problem = Because("cannot be made");
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    *problem = "is not a folder";
    return false;
  }
  if (::access(root.c_str(), W_OK | X_OK) != 0) {
    *problem = Because("cannot be written");
    return false;
  }
  const std::string registry = root + "/registry.db";
  // lstat sees a link itself, so a registry.db that is a link fails the next test whatever it
  // points to.
  if (::lstat(registry.c_str(), &info) != 0) return true;  // made at the first write
  if (!S_ISREG(info.st_mode)) {
    *problem = "holds a registry.db that is not a file";
    return false;
  }
  if (::access(registry.c_str(), R_OK | W_OK) != 0) {
    *problem = Because("holds a registry.db that cannot be written");
    return false;
  }
  return true;
}

// The mark is a shared lock on today.lock, not the file's existence, so several screens can hold
// it at once. O_CLOEXEC keeps started programs from inheriting the descriptor, which would hold
// the lock after the screen ends. When the open fails, lockFile is negative and there is no mark.
TodayRunningMark::TodayRunningMark()
    : lockFile(::open(TodayLockPath().c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644)) {
  if (lockFile >= 0) ::flock(lockFile, LOCK_SH);
}

TodayRunningMark::~TodayRunningMark() {
  if (lockFile >= 0) ::close(lockFile);
}

bool IsTodayRunning() {
  const int lockFile = ::open(TodayLockPath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (lockFile < 0) return false;
  // An exclusive lock is refused while a mark holds its shared one. If it is granted, the close
  // gives it back at once. errno must be read before the close, which may change it.
  const bool held = ::flock(lockFile, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(lockFile);
  return held;
}
