// Test support: while a LaunchRecorder lives, the shell records each launch (the program's
// host path and the parameter text) in place of starting the program.
#pragma once

#include <string>
#include <vector>

#include "coredll/host.h"
#include "coredll/test_hooks.h"

struct Launch {
  std::string hostPath;
  std::u16string parameters;
};

class LaunchRecorder {
 public:
  LaunchRecorder() {
    Recorded().clear();
    SetLaunchHook(Record);
  }
  ~LaunchRecorder() { SetLaunchHook(nullptr); }
  LaunchRecorder(const LaunchRecorder&) = delete;
  LaunchRecorder& operator=(const LaunchRecorder&) = delete;

  // Every launch since the recorder began or was last cleared, in order.
  std::vector<Launch>& Launches() { return Recorded(); }

 private:
  // The launch hook takes no context, so the launches are kept here.
  static std::vector<Launch>& Recorded() {
    static std::vector<Launch> launches;
    return launches;
  }
  static bool Record(const std::string& hostPath, const std::u16string& parameters) {
    Recorded().push_back({hostPath, parameters});
    return true;
  }
};
