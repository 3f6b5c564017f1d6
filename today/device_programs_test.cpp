// The device root's programs: written where missing, rewritten where an older version of ours
// is, and anything else (the user's own file, a link) left exactly as it is.
#include "device_programs.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "testing/scoped_device_root.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty, so a program never written fails the comparison. A
// link is followed to its target's content.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void Write(const fs::path& file, const std::string& content) { std::ofstream(file, std::ios::binary) << content; }

// The opening up to the colon and blank takes 50 characters, so the cut at 60 among the cases
// keeps that mark whole.
const std::string OLDER_OURS =
    "#!/bin/sh\n# Control panel of the glimLine device: opens the desktop's own view of the applet asked for.\n"
    "exec xdg-open settings://\n";
// The phrase stands here after "My", so the file does not begin as ours do.
const std::string USERS_OWN = "#!/bin/sh\n# My control panel of the glimLine device: mine.\nexec true\n";

TEST(DeviceProgramsTest, OlderVersionsOfOursAreRewrittenAndNothingElseIsTouched) {
  std::string current;
  {
    ScopedDeviceRoot fresh;
    CreateDevicePrograms();
    current = Read(fresh.Path() / "Windows" / "ctlpnl.exe");
  }
  // Searching back from position 0 matches only at the very start; an empty result stops here
  // instead of becoming the expected content.
  ASSERT_EQ(current.rfind("#!/bin/sh\n# Control panel of the glimLine device: ", 0), 0u);

  QTemporaryDir outside;
  const fs::path away = fs::path(outside.path().toStdString()) / "ctlpnl.exe";
  Write(away, OLDER_OURS);
  const struct Case {
    const char* what;
    std::string before;  // empty: no file; "link": a link to an older version of ours elsewhere
    std::string after;
  } cases[] = {
      {"missing", "", current},
      {"an older version of ours", OLDER_OURS, current},
      {"the current version", current, current},
      {"ours cut short", OLDER_OURS.substr(0, 60), current},
      {"the user's own, with a look-alike mark", USERS_OWN, USERS_OWN},
      {"a link", "link", OLDER_OURS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedDeviceRoot root;
    const fs::path windows = root.Path() / "Windows", program = windows / "ctlpnl.exe";
    fs::create_directories(windows);
    if (c.before == "link")
      fs::create_symlink(away, program);
    else if (!c.before.empty())
      Write(program, c.before);
    CreateDevicePrograms();
    EXPECT_EQ(Read(program), c.after);
    // A copy with the same text would pass the comparison above, so the link itself is checked
    // too.
    EXPECT_EQ(fs::is_symlink(program), c.before == "link");
    // The mode is checked only where CreateDevicePrograms had to write the file; the one already
    // current was made by Write, with the mode the umask left.
    if (c.before != current && c.after == current) {
      EXPECT_EQ(fs::status(program).permissions() & fs::perms::all, fs::perms(0755));
    }
    const auto files = std::distance(fs::directory_iterator(windows), fs::directory_iterator());
    EXPECT_EQ(files, 2) << "the two programs and no file left over";
  }
  EXPECT_EQ(Read(away), OLDER_OURS);
}

}  // namespace
