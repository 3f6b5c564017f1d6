#include "device_programs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "coredll/host.h"

namespace {

// The control panel: its one argument names the applet ("cplmain.cpl, 16" date and time,
// ", 3" power, ", 4" memory). It opens the first settings program of the common desktops that
// is installed (GNOME, Cinnamon, KDE Plasma 6 and 5, Xfce, MATE, LXQt), each PROGRAM:ARGUMENT;
// where none is, a desktop notification and a line on standard error say what was asked.
// The argument is only compared, never run nor shown to the notification service.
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
    if [ -n "$argument" ]; then exec "$program" "$argument"; fi
    exec "$program"
  fi
done
printf 'Control panel: %s (%s)\n' "$1" "$what" >&2
message="The $what settings were asked for; this desktop has no settings program for them."
if command -v notify-send >/dev/null 2>&1; then
  exec notify-send --app-name=glimLine glimLine "$message"
fi
if command -v gdbus >/dev/null 2>&1; then
  exec gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
    --method org.freedesktop.Notifications.Notify glimLine 0 "" glimLine "$message" "[]" "{}" 5000 >/dev/null
fi
)sh";

// The power settings: the control panel's power applet.
const char POWER_SCRIPT[] = R"sh(#!/bin/sh
# Power settings of the glimLine device: the control panel's power applet.
exec "${0%/*}/ctlpnl.exe" "cplmain.cpl, 3"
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
