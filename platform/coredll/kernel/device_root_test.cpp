/*
 * Checks how the device root is chosen, how device paths map below it, what makes a root unusable
 * and how a running Today screen is noticed. The chosen root and the environment belong to the
 * whole process, so each test clears the root it set, and SavedVariable restores the variables.
 * The usability and lock tests work on real files in temporary folders.
 */
#include "coredll/host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

// Puts an environment variable back as it was when the test ends.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : variable(name) {
    // Stays empty for an unset variable, so the destructor removes it rather than setting it to an
    // empty text. The value is copied because setenv may replace what getenv points to.
    if (const char* value = std::getenv(name)) saved = value;
  }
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
  // Drops a root chosen earlier, which would hide the environment.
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

TEST(DeviceRootTest, DevicePathsMapBelowTheRootAndNeverEscapeIt) {
  SetDeviceRoot("/srv/device");
  // Empty results mark refusals: the last case would stay below the root if ".." were resolved,
  // but is refused too.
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

namespace {

// What is wrong with a device root, if anything; a missing one is made.
TEST(DeviceRootTest, CheckSaysWhyARootCannotBeUsed) {
  QTemporaryDir folder;
  const std::filesystem::path base = folder.path().toStdString();
  std::ofstream(base / "file");
  // A folder in the place of the database file.
  std::filesystem::create_directories(base / "folder-registry" / "registry.db");
  std::filesystem::create_directories(base / "read-only");
  // Entering and listing stay allowed, so only the write check can fail.
  std::filesystem::permissions(base / "read-only",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const bool permissionsHold = geteuid() != 0;  // root writes read-only folders all the same
  struct Case {
    std::filesystem::path root;
    bool usable;
    const char* problem;
  } cases[] = {
      {base / "new" / "root", true, ""},
      {base / "file", false, "is not a folder"},
      {base / "file" / "below", false, "cannot be made (Not a directory)"},
      {base / "folder-registry", false, "holds a registry.db that is not a file"},
      {base / "read-only", !permissionsHold, permissionsHold ? "cannot be written (Permission denied)" : ""},
  };
  for (const Case& c : cases) {
    SetDeviceRoot(c.root.string());
    // A fresh text for each case, since a usable root leaves it untouched.
    std::string problem;
    EXPECT_EQ(CheckDeviceRoot(&problem), c.usable) << c.root;
    EXPECT_EQ(problem, c.problem) << c.root;
  }
  EXPECT_TRUE(std::filesystem::is_directory(base / "new" / "root"));
  SetDeviceRoot("");
  std::filesystem::permissions(base / "read-only", std::filesystem::perms::owner_all);
}

TEST(DeviceRootTest, ATodayScreenMarksTheRootItRunsOnWhileItRuns) {
  QTemporaryDir folder, elsewhere;
  SetDeviceRoot(folder.path().toStdString());
  // No today.lock exists yet, and asking does not make one.
  EXPECT_FALSE(IsTodayRunning());
  {
    TodayRunningMark running;
    EXPECT_TRUE(IsTodayRunning());
    TodayRunningMark second;  // a second Today screen on the same root
    EXPECT_TRUE(IsTodayRunning());
  }
  // The file is still there; only its locks are gone.
  EXPECT_FALSE(IsTodayRunning());

  // The mark is never made through a link.
  const std::filesystem::path target = std::filesystem::path(elsewhere.path().toStdString()) / "made";
  // The first marks left the file behind, and the link needs its name.
  std::filesystem::remove(folder.path().toStdString() + "/today.lock");
  std::filesystem::create_symlink(target, folder.path().toStdString() + "/today.lock");
  // Opening would create the missing target if the link were followed.
  TodayRunningMark linked;
  EXPECT_FALSE(std::filesystem::exists(target));
  SetDeviceRoot("");
}

}  // namespace
