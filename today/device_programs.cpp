#include "device_programs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "coredll/host.h"

namespace {

// The control panel: its one argument names the applet ("cplmain.cpl, 16" date and time,
// ", 3" power, ", 4" memory). The argument is only compared, never run.
const char CONTROL_PANEL_SCRIPT[] = R"sh(#!/bin/sh
# Control panel of the glimLine device: opens the desktop's own view of the applet asked for.
case "$1" in
  "cplmain.cpl, 16") what="date and time"; panel=datetime ;;
  "cplmain.cpl, 3") what="power"; panel=power ;;
  "cplmain.cpl, 4") what="memory"; panel="" ;;
  *) what="control panel"; panel="" ;;
esac
if [ -n "$panel" ] && command -v gnome-control-center >/dev/null 2>&1; then
  exec gnome-control-center "$panel"
fi
if [ "$what" = "memory" ] && command -v gnome-system-monitor >/dev/null 2>&1; then
  exec gnome-system-monitor --show-resources-tab
fi
echo "Control panel: $1 ($what)" >&2
)sh";

const char POWER_SCRIPT[] = R"sh(#!/bin/sh
# Power settings of the glimLine device: opens the desktop's own power view.
if command -v gnome-control-center >/dev/null 2>&1; then
  exec gnome-control-center power
fi
echo "Power: battery and power settings" >&2
)sh";

// Writes a program that is missing in the folder. It is made as a new file, never through a
// link or over anything already there, so it cannot land outside the device root.
void WriteProgram(int folder, const char* name, const char* script) {
  const int file = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755);
  if (file < 0) return;
  ::fchmod(file, 0755);  // whatever the umask
  const std::size_t length = std::strlen(script);
  if (::write(file, script, length) != static_cast<ssize_t>(length)) ::unlinkat(folder, name, 0);
  ::close(file);
}

}  // namespace

void CreateDevicePrograms() {
  std::filesystem::path windows = std::filesystem::path(GetDeviceRoot()) / "Windows";
  std::error_code error;
  std::filesystem::create_directories(windows, error);
  // The Windows folder itself is not followed if it is a link.
  const int folder = ::open(windows.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  WriteProgram(folder, "ctlpnl.exe", CONTROL_PANEL_SCRIPT);
  WriteProgram(folder, "power.exe", POWER_SCRIPT);
  ::close(folder);
}
