// The device root folder and the mapping of device paths into it.
#include "coredll/host.h"

#include <QString>
#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

std::mutex rootLock;
std::string chosenRoot;

// An absolute folder without a trailing separator, so that "<root>/<name>" is always clean.
std::string NormaliseFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(folder, error);
  if (error) path = folder;
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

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
    if (component == QStringLiteral("..")) return std::string();
    hostPath += '/';
    hostPath += component.toStdString();
  }
  return hostPath;
}
