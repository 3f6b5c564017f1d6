// The main of the test programs that need an X server: a virtual one (Xvfb, found on the
// search path; 800 x 600 unless GLIMLINE_TEST_X_SCREEN says WIDTHxHEIGHT) started for the run
// with a display number of its choosing, one application
// object on it, then the tests. The server ends with the program. Without Xvfb each test is
// reported skipped, by name, with the reason.
#include <gtest/gtest.h>

#include <QApplication>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace {

constexpr char SERVER[] = "Xvfb";

// Whether the program is on the search path.
bool Installed(const char* program) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string folder = folders.substr(start, end - start);
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Starts the server; its display name ("" when it did not start within 20 s) and its process.
std::string StartServer(pid_t& server) {
  int ready[2];
  if (pipe(ready) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ready[1], 3);  // -displayfd 3: the number, when ready
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // 800 x 600 unless GLIMLINE_TEST_X_SCREEN names another size (WIDTHxHEIGHT).
  const char* size = std::getenv("GLIMLINE_TEST_X_SCREEN");
  std::string screen = std::string(size != nullptr && *size != 0 ? size : "800x600") + "x24";
  char program[sizeof SERVER];
  std::copy(SERVER, SERVER + sizeof SERVER, program);
  char* arguments[] = {program,
                       const_cast<char*>("-displayfd"),
                       const_cast<char*>("3"),
                       const_cast<char*>("-nolisten"),
                       const_cast<char*>("tcp"),
                       const_cast<char*>("-screen"),
                       const_cast<char*>("0"),
                       screen.data(),
                       nullptr};
  const bool started = posix_spawnp(&server, program, &actions, nullptr, arguments, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(ready[1]);
  std::string number;
  pollfd wait{ready[0], POLLIN, 0};
  char c;
  while (started && poll(&wait, 1, 20000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  return number.empty() ? "" : ":" + number;
}

// Reports each test skipped as it starts, saying why; it is then not run.
class WithoutServer : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    GTEST_SKIP() << SERVER << " is not installed (Debian package xvfb; ./glimline test installs it): the tests "
                 << "that run on a virtual X server are skipped";
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (!Installed(SERVER)) {
    // The tests' fixtures are still made (on the offscreen platform), but no test runs.
    ::testing::UnitTest::GetInstance()->listeners().Append(new WithoutServer);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
  }
  pid_t server = 0;
  const std::string display = StartServer(server);
  if (display.empty()) {
    std::fprintf(stderr, "the virtual X server %s did not start\n", SERVER);
    return 1;
  }
  setenv("DISPLAY", display.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // No session bus: with none named, the toolkit's bus library would start one for the new
  // display (and keep its memory to the end).
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  int result;
  {
    QApplication application(argc, argv);
    result = RUN_ALL_TESTS();
  }
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  return result;
}
