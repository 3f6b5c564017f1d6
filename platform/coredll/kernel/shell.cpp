// Launches and file searches on device paths, mapped into the device root.
#include "coredll/shell.h"

#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <unordered_set>

#include "coredll/test_hooks.h"
#include "kernel/device_root.h"
#include "kernel/program_launch.h"
#include "kernel/shell_message.h"

namespace {

// When set, takes the place of LaunchDeviceProgram once the file checks have passed; null restores
// real launches.
LaunchHook launchHook = nullptr;

struct FindSearch {
  std::string hostPath;
};
// Handles given out and not yet closed. FindClose looks a handle up here before it touches the
// memory, so a second close or a foreign value answers FALSE.
std::unordered_set<HANDLE> liveSearches;

bool IsOpenVerb(LPCWSTR verb) {
  return verb == nullptr || QString::fromUtf16(verb).compare(QStringLiteral("open"), Qt::CaseInsensitive) == 0;
}

bool IsExecutableFile(const std::string& path) {
  // stat and access follow links, so a link to a program passes here; where it leads is left to
  // IsInsideDeviceRoot.
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// Whether the file, its links resolved, lies inside the device root: a link in the device's
// files must not start a program of the host's.
bool IsInsideDeviceRoot(const std::string& path) {
  std::error_code error;
  const std::filesystem::path root = std::filesystem::canonical(GetDeviceRoot(), error);
  if (error) return false;
  const std::filesystem::path real = std::filesystem::canonical(path, error);
  if (error) return false;
  // Compares whole path components, not characters: with the root /a/dev, the file /a/dev2/x
  // differs at dev2 although the text begins alike. The root itself is refused, as nothing is left
  // after it.
  const auto [rootEnd, realAt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  return rootEnd == root.end() && realAt != real.end();
}

std::u16string ParameterText(LPCWSTR parameters) {
  return parameters ? std::u16string(reinterpret_cast<const char16_t*>(parameters)) : std::u16string();
}

}  // namespace

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info) {
  if (info == nullptr || info->cbSize != sizeof(SHELLEXECUTEINFO)) return FALSE;
  info->hProcess = nullptr;
  // Stays 2 on each failure from here on; only a started program changes it to 33.
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(2));
  // These refusals return without a message, unlike a program that fails to start below.
  if (!IsOpenVerb(info->lpVerb) || info->lpFile == nullptr || info->lpDirectory != nullptr) return FALSE;
  const bool quiet = info->fMask & SEE_MASK_FLAG_NO_UI;
  std::string hostPath = DevicePathToHostPath(info->lpFile);
  std::u16string parameters = ParameterText(info->lpParameters);
  // The checks run in order and stop at the first failure, so neither the hook nor the launcher
  // sees a path that is not an executable file inside the root.
  const bool started =
      IsExecutableFile(hostPath) && IsInsideDeviceRoot(hostPath) &&
      (launchHook ? launchHook(hostPath, parameters) : LaunchDeviceProgram(hostPath, parameters, info->hwnd, quiet));
  if (!started) {
    if (!quiet)
      ShowShellMessage(info->hwnd,
                       QStringLiteral("The program %1 cannot be started.").arg(QString::fromUtf16(info->lpFile)));
    return FALSE;
  }
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(33));
  return TRUE;
}

void SetLaunchHook(LaunchHook hook) { launchHook = hook; }

HANDLE FindFirstFileW(LPCWSTR devicePath, WIN32_FIND_DATAW* found) {
  if (devicePath == nullptr || found == nullptr) return INVALID_HANDLE_VALUE;
  std::string hostPath = DevicePathToHostPath(devicePath);
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(hostPath, error);
  // found is still untouched on this return, as it is cleared only once the file is known to
  // exist.
  if (hostPath.empty() || error || !std::filesystem::exists(status)) return INVALID_HANDLE_VALUE;

  *found = WIN32_FIND_DATAW{};
  bool folder = std::filesystem::is_directory(status);
  found->dwFileAttributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  if (!folder) {
    std::uintmax_t size = std::filesystem::file_size(hostPath, error);
    if (!error) {
      found->nFileSizeLow = static_cast<DWORD>(size);
      // The upper half of the 64-bit size: 5368709120 bytes give 1 here and 1073741824 in the low
      // part.
      found->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    }
  }
  std::u16string name = std::filesystem::path(hostPath).filename().u16string();
  std::size_t length = std::min<std::size_t>(name.size(), MAX_PATH - 1);
  std::copy_n(name.data(), length, reinterpret_cast<char16_t*>(found->cFileName));
  found->cFileName[length] = 0;

  HANDLE search = new FindSearch{hostPath};
  liveSearches.insert(search);
  return search;
}

BOOL FindClose(HANDLE search) {
  if (liveSearches.erase(search) == 0) return FALSE;
  delete static_cast<FindSearch*>(search);
  return TRUE;
}
