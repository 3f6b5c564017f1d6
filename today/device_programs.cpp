#include "device_programs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "coredll/host.h"

namespace {

// The control panel: its one argument names the applet ("cplmain.cpl, 16" date and time,
// ", 3" power, ", 4" memory). It opens the first settings program of the common desktops that
// is installed (GNOME, Cinnamon, KDE Plasma 6 and 5, Xfce, MATE, LXQt), each PROGRAM:ARGUMENT;
// where none is, a line on standard error and a desktop notification say what was asked, the
// notification only where a session bus is there to carry it (nothing is started to find one)
// and a notification service answers. Failing that, it writes the message on its standard
// output and ends with status 1, and the device's shell shows the message in a window of its
// own. A settings program's own output goes to standard error: standard output is for the
// shell. The argument is only compared, never run nor shown to the notification service.
const char CONTROL_PANEL_SCRIPT[] = R"sh(#!/bin/sh
# Control panel of the glimLine device: opens this desktop's settings for the applet asked for.
case "$1" in
  "cplmain.cpl, 16") what="date and time"
    tools="gnome-control-center:datetime cinnamon-settings:calendar kcmshell6:kcm_clock kcmshell5:clock time-admin:" ;;
  "cplmain.cpl, 3") what="power"
    tools="gnome-control-center:power cinnamon-settings:power kcmshell6:kcm_powerdevilprofilesconfig
           kcmshell5:powerdevilprofilesconfig xfce4-power-manager-settings: mate-power-preferences:
           lxqt-config-powermanagement:" ;;
  "cplmain.cpl, 4") what="memory"
    tools="gnome-system-monitor:--show-resources-tab plasma-systemmonitor: ksysguard: xfce4-taskmanager:
           mate-system-monitor: lxtask:" ;;
  *) what="control panel"
    tools="gnome-control-center: cinnamon-settings: systemsettings: xfce4-settings-manager: mate-control-center:
           lxqt-config:" ;;
esac
for tool in $tools; do
  program=${tool%%:*}
  argument=${tool#*:}
  if command -v "$program" >/dev/null 2>&1; then
    if [ -n "$argument" ]; then exec "$program" "$argument" >&2; fi
    exec "$program" >&2
  fi
done
printf 'Control panel: %s (%s)\n' "$1" "$what" >&2
message="The $what settings were asked for, but no settings program was found on this desktop."
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
  if command -v notify-send >/dev/null 2>&1 &&
    notify-send --app-name=glimLine glimLine "$message" >/dev/null 2>&1; then
    exit 0
  fi
  if command -v gdbus >/dev/null 2>&1 &&
    gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
      --method org.freedesktop.Notifications.Notify glimLine 0 "" glimLine "$message" "[]" "{}" 5000 >/dev/null 2>&1; then
    exit 0
  fi
fi
printf '%s\n' "$message"
exit 1
)sh";

// The power settings: the control panel's power applet.
const char POWER_SCRIPT[] = R"sh(#!/bin/sh
# Power settings of the glimLine device: the control panel's power applet.
exec "${0%/*}/ctlpnl.exe" "cplmain.cpl, 3"
)sh";

// Every version of each of our programs names itself on its second line with the same words
// up to the first colon ("# Control panel of the glimLine device:"); a file without that line
// is the user's and is never touched.
constexpr off_t LARGEST_PROGRAM = 64 * 1024;

enum class Found { Missing, Current, OlderOurs, Other };

std::string SecondLine(const std::string& text) {
  const std::size_t start = text.find('\n');
  return start == std::string::npos ? std::string() : text.substr(start + 1, text.find('\n', start + 1) - start - 1);
}

bool MarkedAsOurs(const std::string& content, const std::string& script) {
  const std::string ours = SecondLine(script);
  const std::string mark = ours.substr(0, ours.find(':') + 1);
  return SecondLine(content).rfind(mark, 0) == 0;
}

// What lies at name in the folder, read without following a link: only a regular file can be
// ours.
Found Inspect(int folder, const char* name, const char* script) {
  const int file = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return errno == ENOENT ? Found::Missing : Found::Other;
  struct stat status {};
  std::string content;
  if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= LARGEST_PROGRAM) {
    content.resize(static_cast<std::size_t>(status.st_size));
    const ssize_t read = ::read(file, content.data(), content.size());
    content.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
  }
  ::close(file);
  if (content == script) return Found::Current;
  return MarkedAsOurs(content, script) ? Found::OlderOurs : Found::Other;
}

// Writes the program whole into a new file beside it, never through a link, then puts it in
// place in one step: over an older version of ours, or where nothing is (and if something
// came meanwhile, it stays). Nothing lands outside the folder.
void WriteProgram(int folder, const char* name, const char* script, bool replace) {
  const std::string temporary = "." + std::string(name) + "." + std::to_string(::getpid()) + ".new";
  const int file = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755);
  if (file < 0) return;
  ::fchmod(file, 0755);  // whatever the umask
  const std::size_t length = std::strlen(script);
  const bool written = ::write(file, script, length) == static_cast<ssize_t>(length) && ::fsync(file) == 0;
  ::close(file);
  if (!written || ::renameat2(folder, temporary.c_str(), folder, name, replace ? 0 : RENAME_NOREPLACE) != 0)
    ::unlinkat(folder, temporary.c_str(), 0);
}

// Writes a missing program, and rewrites one of ours that an older version left.
void UpdateProgram(int folder, const char* name, const char* script) {
  const Found found = Inspect(folder, name, script);
  if (found == Found::Missing || found == Found::OlderOurs)
    WriteProgram(folder, name, script, found == Found::OlderOurs);
}

}  // namespace

void CreateDevicePrograms() {
  std::filesystem::path windows = std::filesystem::path(GetDeviceRoot()) / "Windows";
  std::error_code error;
  std::filesystem::create_directories(windows, error);
  // The Windows folder itself is not followed if it is a link.
  const int folder = ::open(windows.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  UpdateProgram(folder, "ctlpnl.exe", CONTROL_PANEL_SCRIPT);
  UpdateProgram(folder, "power.exe", POWER_SCRIPT);
  ::close(folder);
}
