/*
 * Runs launches and file searches on a device root that SetUp fills with a small script, a text
 * file, a folder and links. Some tests start scripts for real and wait, pumping messages, for the
 * files they write; the table of accepted and refused requests uses a recorder and looks at the
 * launches it collected. Messages are found by object name among the application's top-level
 * widgets, so TearDown deletes them to keep one test's message out of the next.
 */
#include "coredll/shell.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "coredll/host.h"
#include "testing/launch_recorder.h"
#include "testing/scoped_device_root.h"

namespace {

namespace fs = std::filesystem;

// A device root of its own holding Windows/ with a program, a plain file, a folder, a link to
// the program and a link to a program outside the device root.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root / "Windows" / "Folder");
    // The script writes its argument count and first argument to arguments.txt beside itself, so a
    // test can read back exactly what it was given.
    WriteFile("Windows/ctlpnl.exe", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$(dirname \"$0\")/arguments.txt\"\n",
              0755);
    WriteFile("Windows/readme.txt", "not a program\n", 0644);
    fs::create_symlink("ctlpnl.exe", root / "Windows" / "panel.exe");
    // /bin/sh is executable, so only the check of where the link leads can refuse this one.
    fs::create_symlink("/bin/sh", root / "Windows" / "shell.exe");
  }
  void WriteFile(const std::string& name, const std::string& text, mode_t mode) {
    std::ofstream(root / name) << text;
    ::chmod((root / name).c_str(), mode);
  }
  static SHELLEXECUTEINFO Request(LPCWSTR file, LPCWSTR parameters) {
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = u"open";
    info.lpFile = file;
    info.lpParameters = parameters;
    info.nShow = 1;
    return info;
  }
  // Also called in the middle of a test, between cases, to clear away the message of the case
  // before.
  void TearDown() override {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "ShellMessage") delete top;
  }
  // The text of the shell's message window shown now, or "" when none is.
  static QString ShownMessage() {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "ShellMessage" && top->isVisible()) return static_cast<QMessageBox*>(top)->text();
    return QString();
  }
  // Declared before root, whose initialiser asks it for the path; members are initialised in this
  // order.
  ScopedDeviceRoot deviceRoot;
  fs::path root = deviceRoot.Path();
};

TEST_F(ShellTest, StartsTheProgramDirectlyWithTheParametersAsOneArgument) {
  // The space, semicolon and $HOME would split, run or expand if a shell read this text; the
  // expected line shows a count of 1 and the text unchanged.
  SHELLEXECUTEINFO info = Request(u"\\Windows\\ctlpnl.exe", u"cplmain.cpl, 16; touch $HOME/x");
  ASSERT_TRUE(ShellExecuteEx(&info));
  fs::path written = root / "Windows" / "arguments.txt";
  // The script's redirection creates the file empty before printf fills it, so existence alone
  // would be too early to read.
  ASSERT_TRUE(PumpMessagesUntil([&] { return fs::exists(written) && fs::file_size(written) > 0; }, 5000));
  std::string text;
  std::getline(std::ifstream(written), text);
  EXPECT_EQ(text, "1|cplmain.cpl, 16; touch $HOME/x");
}

TEST_F(ShellTest, AcceptsOnlyAnOpenRequestForAnExecutableFile) {
  LaunchRecorder recorder;
  std::vector<Launch>& launches = recorder.Launches();
  struct Case {
    const char* what;
    LPCWSTR verb;
    LPCWSTR file;
    LPCWSTR parameters;
    LPCWSTR directory;
    bool started;
    // The recorded path is the one asked for, not the link's target: panel.exe is launched as
    // panel.exe, though the check of the root resolves it to ctlpnl.exe.
    const char* program = "ctlpnl.exe";
  } cases[] = {
      {"program with parameters", u"open", u"\\Windows\\ctlpnl.exe", u"cplmain.cpl, 4", nullptr, true},
      {"no verb means open", nullptr, u"\\Windows\\ctlpnl.exe", nullptr, nullptr, true},
      {"forward separators", u"open", u"/Windows/ctlpnl.exe", nullptr, nullptr, true},
      {"missing program", u"open", u"\\Windows\\power.exe", nullptr, nullptr, false},
      {"file not executable", u"open", u"\\Windows\\readme.txt", nullptr, nullptr, false},
      {"a folder", u"open", u"\\Windows\\Folder", nullptr, nullptr, false},
      {"path leaving the root", u"open", u"\\Windows\\..\\..\\bin\\sh", nullptr, nullptr, false},
      {"link within the root", u"open", u"\\Windows\\panel.exe", nullptr, nullptr, true, "panel.exe"},
      {"link leaving the root", u"open", u"\\Windows\\shell.exe", nullptr, nullptr, false},
      {"another verb", u"print", u"\\Windows\\ctlpnl.exe", nullptr, nullptr, false},
      {"a working directory", u"open", u"\\Windows\\ctlpnl.exe", nullptr, u"\\Windows", false},
      {"no file", u"open", nullptr, nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    launches.clear();
    SHELLEXECUTEINFO info = Request(c.file, c.parameters);
    info.lpVerb = c.verb;
    info.lpDirectory = c.directory;
    EXPECT_EQ(ShellExecuteEx(&info), c.started ? TRUE : FALSE);
    // Asserted, not expected, because launches[0] below needs an element.
    ASSERT_EQ(launches.size(), c.started ? 1u : 0u);
    if (c.started) {
      EXPECT_EQ(launches[0].hostPath, (root / "Windows" / c.program).string());
      EXPECT_EQ(launches[0].parameters, c.parameters ? std::u16string(c.parameters) : std::u16string());
    }
  }
  // Requests whose size field is not the structure's own are refused before any other field is
  // read or written.
  SHELLEXECUTEINFO unsized = Request(u"\\Windows\\ctlpnl.exe", nullptr);
  unsized.cbSize = 0;
  EXPECT_FALSE(ShellExecuteEx(&unsized));
  EXPECT_FALSE(ShellExecuteEx(nullptr));
}

// What a program writes on its standard output is shown when, and only when, it ends with a
// failure status; a program that cannot be started is said too; SEE_MASK_FLAG_NO_UI keeps
// every message back. The programs mark their end in a file, so the test knows they are over.
TEST_F(ShellTest, AFailingProgramsWordsAreShownInTheShellsMessageWindow) {
  struct Case {
    const char* what;
    const char* script;  // empty: no such program
    ULONG mask;
    const char* shown;
  } cases[] = {
      {"failed with words", "printf 'The memory settings were asked for.\\n'; exit 1", 0,
       "The memory settings were asked for."},
      {"succeeded with words", "echo fine; exit 0", 0, ""},
      {"failed without a word", "exit 3", 0, ""},
      {"failed, quiet request", "echo quiet; exit 1", SEE_MASK_FLAG_NO_UI, ""},
      {"missing", "", 0, "The program \\Windows\\tool.exe cannot be started."},
      {"missing, quiet request", "", SEE_MASK_FLAG_NO_UI, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Message, program and end mark of the case before must go first; a leftover mark would end
    // the wait at once, and a leftover program would make the missing cases start something.
    TearDown();
    fs::remove(root / "Windows" / "tool.exe");
    fs::remove(root / "Windows" / "ended");
    if (*c.script)
      WriteFile("Windows/tool.exe", std::string("#!/bin/sh\ntrap 'touch \"${0%/*}/ended\"' EXIT\n") + c.script + "\n",
                0755);
    SHELLEXECUTEINFO info = Request(u"\\Windows\\tool.exe", nullptr);
    info.fMask = c.mask;
    EXPECT_EQ(ShellExecuteEx(&info), *c.script ? TRUE : FALSE);
    if (*c.script) {
      ASSERT_TRUE(PumpMessagesUntil([&] { return fs::exists(root / "Windows" / "ended"); }, 5000));
    }
    if (*c.shown) {
      EXPECT_TRUE(PumpMessagesUntil([] { return !ShownMessage().isEmpty(); }, 5000));
    } else {
      // The end mark is made in the script's EXIT trap, while the shell is still ending, so a
      // message could yet follow; this gives a wrong one time to appear.
      PumpMessages(300);
    }
    EXPECT_EQ(ShownMessage().toStdString(), c.shown);
  }
}

TEST_F(ShellTest, FindsFilesAndFoldersAtDevicePaths) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(u"\\Windows\\readme.txt", &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(found.cFileName), u"readme.txt");
  // The text written by SetUp is 13 characters and a line end.
  EXPECT_EQ(found.nFileSizeLow, 14u);
  EXPECT_EQ(found.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(FindClose(search));
  // The first close took the handle out of the live set, so the second is refused without touching
  // the freed memory.
  EXPECT_FALSE(FindClose(search));

  search = FindFirstFileW(u"\\Windows\\Folder", &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(found.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  FindClose(search);

  EXPECT_EQ(FindFirstFileW(u"\\Windows\\power.exe", &found), INVALID_HANDLE_VALUE);
  EXPECT_EQ(FindFirstFileW(u"\\..\\etc\\passwd", &found), INVALID_HANDLE_VALUE);
  EXPECT_EQ(FindFirstFileW(nullptr, &found), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

}  // namespace
