// What the core library offers its tests (and the tools and benchmarks that run in the build
// tree) beyond the device API and the host header: taps, fixed readings, statically linked
// modules and hooks that observe or replace what the device does. The libraries that
// `cmake --install` installs do not export these.
#pragma once

#include <string>

#include "coredll/module.h"
#include "coredll/system_info.h"
#include "coredll/types.h"

class QAccessibleEvent;
class QWidget;

// Taps: mouse events delivered to a window's widget exactly as a pointer would deliver them,
// so they reach the procedure through the same translation (WM_LBUTTONDOWN, WM_LBUTTONUP and,
// for CS_DBLCLKS classes, WM_LBUTTONDBLCLK).
// A tap at x, y in the window's client coordinates: button down, button up.
DEVICE_API BOOL InjectTap(HWND window, int x, int y);
// A double tap: down, up, double click, up.
DEVICE_API BOOL InjectDoubleTap(HWND window, int x, int y);

// The window a widget stands for, or null.
DEVICE_API HWND WindowFromWidget(const QWidget* widget);

// Makes a module definition linked into the program (a test, a tool holding the plug-in's
// code) usable as a module: the handle works with the resource functions and
// GetProcAddressW. The entry is not run, FreeLibrary leaves it registered, and the same
// definition always gives the same handle.
DEVICE_API HINSTANCE RegisterStaticModule(const DeviceModuleDefinition* definition);
// The definition behind a module handle, or null when the handle is not a known module.
DEVICE_API const DeviceModuleDefinition* GetModuleDefinition(HMODULE module);

// Closes the registry's database, its log copied into registry.db, until the next registry
// call opens it again. Done by itself when a library is unloaded and when the process ends.
DEVICE_API void CloseRegistry();

// Called with the host path of the program and the parameter text in place of starting it;
// its answer is the launch's result. Null starts programs again.
using LaunchHook = bool (*)(const std::string& hostPath, const std::u16string& parameters);
DEVICE_API void SetLaunchHook(LaunchHook hook);

// Fixed readings in place of the host machine's; a null pointer returns to the real reading.
DEVICE_API void OverrideLocalTime(const SYSTEMTIME* time);
// succeeded FALSE makes GetSystemPowerStatusEx fail (status may then be null).
DEVICE_API void OverridePowerStatus(const SYSTEM_POWER_STATUS_EX* status, BOOL succeeded = TRUE);
DEVICE_API void OverrideMemoryStatus(const MEMORYSTATUS* status);
// Where the power-supply and meminfo readers look (tests point them at a fixture tree).
DEVICE_API void SetPowerSupplyDirectory(const char* path);
DEVICE_API void SetMemInfoPath(const char* path);

// Device windows answer the toolkit's accessibility interface: the window's text as the name,
// the one line it draws as the text; a window whose line moves is a marquee named
// "<window text> ticker", animated while the line moves. Called with every accessibility
// event a window sends (a new line, moving or still again), also when no assistive
// technology listens and the toolkit drops them. Null stops the calls.
using AccessibleEventHook = void (*)(QAccessibleEvent* event);
DEVICE_API void SetAccessibleEventHook(AccessibleEventHook hook);

// While a capture is set, every text written to the debugger output is also appended to it.
DEVICE_API void SetDebugOutputCapture(std::u16string* capture);

// One character of the default code page: the wide character of a byte, and the byte of a
// wide character (false when the code page has none for it).
DEVICE_API WCHAR DecodeAnsiByte(char byte);
DEVICE_API bool EncodeAnsiChar(WCHAR c, char* byte);
