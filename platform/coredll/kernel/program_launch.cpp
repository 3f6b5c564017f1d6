#include "kernel/program_launch.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <optional>
#include <vector>

#include "kernel/shell_message.h"

extern char** environ;

namespace {

constexpr std::size_t KEPT_OUTPUT = 4096;

// One started program, followed until it ends (its pidfd becomes readable), then reaped; its
// output read as it comes, so that it never blocks on a full pipe. Owned by the application:
// a program still running when it ends is left running.
class ProgramWatch : public QObject {
 public:
  // owner: the window a message opens over; none: no message at all.
  ProgramWatch(pid_t pid, int process, int output, std::optional<HWND> owner)
      : QObject(QCoreApplication::instance()), pid(pid), process(process), output(output), owner(owner) {
    fcntl(output, F_SETFL, fcntl(output, F_GETFL) | O_NONBLOCK);
    reading = std::make_unique<QSocketNotifier>(output, QSocketNotifier::Read);
    connect(reading.get(), &QSocketNotifier::activated, this, [this] { Read(); });
    ending = std::make_unique<QSocketNotifier>(process, QSocketNotifier::Read);
    connect(ending.get(), &QSocketNotifier::activated, this, [this] { End(); });
  }
  ~ProgramWatch() override {
    reading.reset();
    ending.reset();
    close(output);
    close(process);
  }
  ProgramWatch(const ProgramWatch&) = delete;
  ProgramWatch& operator=(const ProgramWatch&) = delete;

 private:
  // Takes what the program wrote so far; at its end (all writers gone) stops reading.
  void Read() {
    char chunk[1024];
    ssize_t count;
    while ((count = read(output, chunk, sizeof chunk)) > 0)
      text.append(chunk, static_cast<std::size_t>(std::min<ssize_t>(count, KEPT_OUTPUT - text.size())));
    if (count == 0 && reading) reading->setEnabled(false);
  }
  void End() {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid) return;
    Read();  // what it wrote before it ended
    const bool failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    const QString said = QString::fromLocal8Bit(text).trimmed();
    if (failed && !said.isEmpty() && owner) ShowShellMessage(*owner, said);
    deleteLater();
  }

  pid_t pid;
  int process;  // the program's pidfd
  int output;   // the reading end of its standard output
  std::optional<HWND> owner;
  std::string text;
  std::unique_ptr<QSocketNotifier> reading, ending;
};

}  // namespace

bool LaunchDeviceProgram(const std::string& hostPath, const std::u16string& parameters, HWND owner, bool quiet) {
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  // A session of its own (a terminal's Ctrl+C for the ticker is not for it), with the signals
  // as a new program has them.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // The parameters go as one argument: no shell reads them.
  const std::string parameterText = QString::fromStdU16String(parameters).toLocal8Bit().toStdString();
  std::vector<char*> arguments{const_cast<char*>(hostPath.c_str())};
  if (!parameters.empty()) arguments.push_back(const_cast<char*>(parameterText.c_str()));
  arguments.push_back(nullptr);
  pid_t pid = 0;
  const bool started = posix_spawn(&pid, hostPath.c_str(), &actions, &attributes, arguments.data(), environ) == 0;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  if (!started) {
    close(output[0]);
    return false;
  }
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (process < 0) {  // a kernel without pidfds (before Linux 5.3): unheard, and unreaped until this program ends
    close(output[0]);
    return true;
  }
  new ProgramWatch(pid, process, output[0], quiet ? std::nullopt : std::optional<HWND>(owner));
  return true;
}
