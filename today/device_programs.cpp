#include "device_programs.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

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

void WriteProgram(const std::filesystem::path& path, const char* script) {
  std::error_code error;
  if (std::filesystem::exists(path, error)) return;
  std::ofstream(path) << script;
  ::chmod(path.c_str(), 0755);
}

}  // namespace

void CreateDevicePrograms() {
  std::filesystem::path windows = std::filesystem::path(GetDeviceRoot()) / "Windows";
  std::error_code error;
  std::filesystem::create_directories(windows, error);
  WriteProgram(windows / "ctlpnl.exe", CONTROL_PANEL_SCRIPT);
  WriteProgram(windows / "power.exe", POWER_SCRIPT);
}
