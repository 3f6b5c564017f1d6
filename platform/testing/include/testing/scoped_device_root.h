// Test support: a device root of the test's own. While the object lives, a new empty folder is
// the device root (so the registry and the device's files start empty); at its end the device
// root is again the one the environment chooses and the folder is removed.
#pragma once

#include <QTemporaryDir>

#include <filesystem>

#include "coredll/host.h"

class ScopedDeviceRoot {
 public:
  ScopedDeviceRoot() { SetDeviceRoot(Path().string()); }
  ~ScopedDeviceRoot() { SetDeviceRoot(""); }
  ScopedDeviceRoot(const ScopedDeviceRoot&) = delete;
  ScopedDeviceRoot& operator=(const ScopedDeviceRoot&) = delete;

  std::filesystem::path Path() const { return folder.path().toStdString(); }

 private:
  QTemporaryDir folder;
};
