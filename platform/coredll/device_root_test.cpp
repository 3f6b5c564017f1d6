/*
 * Checks which folder becomes the device root and how device paths map below it. The chosen root
 * and the environment belong to the whole process, so the tests clear the one with an empty
 * SetDeviceRoot and put the other back through SavedVariable.
 */
#include "coredll/host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Puts an environment variable back as it was when the test ends.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : variable(name) {
    if (const char* value = std::getenv(name)) saved = value;
  }
  // A variable that was not set is removed again rather than left empty.
  ~SavedVariable() {
    if (saved)
      setenv(variable, saved->c_str(), 1);
    else
      unsetenv(variable);
  }

 private:
  const char* variable;
  std::optional<std::string> saved;
};

}  // namespace

TEST(DeviceRootTest, ChosenFolderWinsOverTheEnvironment) {
  SavedVariable root("GLIMLINE_DEVICE_ROOT"), dataHome("XDG_DATA_HOME"), home("HOME");
  setenv("GLIMLINE_DEVICE_ROOT", "/tmp/from-environment/", 1);
  // An empty folder drops the choice, so the environment decides.
  SetDeviceRoot("");
  EXPECT_EQ(GetDeviceRoot(), "/tmp/from-environment");
  SetDeviceRoot("/tmp/chosen//root/");
  EXPECT_EQ(GetDeviceRoot(), "/tmp/chosen/root");
  SetDeviceRoot("");
  unsetenv("GLIMLINE_DEVICE_ROOT");
  setenv("XDG_DATA_HOME", "/tmp/data", 1);
  EXPECT_EQ(GetDeviceRoot(), "/tmp/data/glimline/device");
  // A relative XDG_DATA_HOME is ignored, as the base directory convention asks.
  setenv("XDG_DATA_HOME", "relative", 1);
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(GetDeviceRoot(), "/home/someone/.local/share/glimline/device");
}

// Any ".." gives an empty path, even in "\Windows/../x", which would have stayed below the root.
// Empty components and "." are skipped.
TEST(DeviceRootTest, DevicePathsMapBelowTheRootAndNeverEscapeIt) {
  SetDeviceRoot("/srv/device");
  const struct {
    const char16_t* devicePath;
    const char* hostPath;
  } cases[] = {
      {u"\\Windows\\ctlpnl.exe", "/srv/device/Windows/ctlpnl.exe"},
      {u"\\Windows\\\\power.exe", "/srv/device/Windows/power.exe"},
      {u"Windows/./x", "/srv/device/Windows/x"},
      {u"\\", "/srv/device"},
      {u"\\Windows\\..\\..\\etc\\passwd", ""},
      {u"\\..", ""},
      {u"\\Windows/../x", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DevicePathToHostPath(c.devicePath), c.hostPath) << c.hostPath;
  EXPECT_EQ(DevicePathToHostPath(nullptr), "");
  SetDeviceRoot("");
}
