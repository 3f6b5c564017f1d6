// What the core library offers its hosts (the Today screen, the tools, the tests) and the
// other device libraries beyond the device API: the device root, the event loop, taps,
// statically linked modules, fixed readings and hooks that observe what items do. A device
// program (the plug-in) never includes this header.
#pragma once

#include <functional>
#include <string>

#include "coredll/module.h"
#include "coredll/system_info.h"
#include "coredll/types.h"

class QAccessibleEvent;
class QWidget;

// The device root: the host folder that stands for the handheld's file system and holds its
// registry database. Chosen by SetDeviceRoot (a command-line option), else by the
// environment variable GLIMLINE_DEVICE_ROOT, else $XDG_DATA_HOME/glimline/device
// (~/.local/share/glimline/device).
DEVICE_API void SetDeviceRoot(const std::string& folder);
DEVICE_API std::string GetDeviceRoot();
// A device path such as "\Windows\ctlpnl.exe" as a host path under the device root.
DEVICE_API std::string DevicePathToHostPath(const WCHAR* devicePath);
// Whether the device root can hold the device's files and registry: it is a folder (made now
// if missing) that this program can write, and its registry.db, if there is one, a file it
// can read and write. Otherwise *problem says what is wrong.
DEVICE_API bool CheckDeviceRoot(std::string* problem);

// The mark of a Today screen running on the device root (today.lock there, held shared), from
// construction to destruction. Other programs can tell from it that a running ticker uses the
// root's registry.
class DEVICE_API TodayRunningMark {
 public:
  TodayRunningMark();
  ~TodayRunningMark();
  TodayRunningMark(const TodayRunningMark&) = delete;
  TodayRunningMark& operator=(const TodayRunningMark&) = delete;

 private:
  int lockFile = -1;
};
// Whether a Today screen is running on the device root.
DEVICE_API bool IsTodayRunning();

// How windows reach an X server, for a host to call before it makes its application object:
// each update's pixels are sent with the update, not through shared memory, with which the
// toolkit waits for the server to be done with the last update before drawing the next (a
// round trip every frame). A QT_XCB_NO_MITSHM already in the environment is kept.
DEVICE_API void PrepareDisplay();

// The user-interface thread's event loop: posted messages, timers, paints and download
// callbacks are all delivered from here. Delivers events for the given time, then returns.
DEVICE_API void PumpMessages(DWORD milliseconds);
// Delivers events until done() answers true (checked after each batch) or the time runs
// out; answers whether done() became true.
DEVICE_API bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMilliseconds);

// For a host that stops: ends every modal loop of the device libraries now running (dialog
// boxes, property sheets, the colour chooser), the innermost first, each as its Cancel does;
// the code that opened each goes on as after a Cancel once the event loop is left.
DEVICE_API void CancelModalLoops();
// A modal loop, marked from just before it runs until it has ended, with how to end it as its
// Cancel does: as its window's close box (which a dialog takes for IDCANCEL), and for certain.
class DEVICE_API ModalLoopMark {
 public:
  explicit ModalLoopMark(std::function<void()> cancel);
  ~ModalLoopMark();
  ModalLoopMark(const ModalLoopMark&) = delete;
  ModalLoopMark& operator=(const ModalLoopMark&) = delete;

 private:
  friend void CancelModalLoops();
  std::function<void()> cancel;
};

// Taps for tests and scripted hosts: mouse events delivered to a window's widget exactly as a
// pointer would deliver them, so they reach the procedure through the same translation
// (WM_LBUTTONDOWN, WM_LBUTTONUP and, for CS_DBLCLKS classes, WM_LBUTTONDBLCLK).
// A tap at x, y in the window's client coordinates: button down, button up.
DEVICE_API BOOL InjectTap(HWND window, int x, int y);
// A double tap: down, up, double click, up.
DEVICE_API BOOL InjectDoubleTap(HWND window, int x, int y);

// The device's screen: the window whose client area stands for it on the host's desktop (the
// Today window), or null for the host's primary screen. The device API's screen coordinates
// (pop-up places, GetWindowRect, ClientToScreen) count from its top-left corner, and
// GetSystemMetrics answers its size.
DEVICE_API void SetDeviceScreen(HWND window);
// The device's screen as an area of the host's desktop (x, y, width, height in the desktop's
// coordinates), for a host whose own window is no screen for dialogs (a strip); replaces the
// window named with SetDeviceScreen, and SetDeviceScreen(nullptr) returns to the primary screen.
DEVICE_API void SetDeviceScreenArea(int x, int y, int width, int height);

// The widget behind each window, for the other device libraries' controls and for hosts that
// need Qt's view of a window (screenshots, frameless strips). Null for an invalid handle.
DEVICE_API QWidget* WindowWidget(HWND window);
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

// Runs writes (a function making Reg* calls) as one transaction: every change it made is
// kept when it returns true and the commit succeeds, none otherwise. Answers ERROR_SUCCESS
// when the changes were committed.
DEVICE_API LONG RunRegistryTransaction(const std::function<bool()>& writes);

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

// For hosts that report what their items show (a status line, a script): called with each
// single line of text the first time it is drawn after being laid out anew, so a line
// scrolled over many frames is reported once. Null stops the reports.
using TextShownHook = void (*)(LPCWSTR text, int count);
DEVICE_API void SetTextShownHook(TextShownHook hook);

// Device windows answer the toolkit's accessibility interface: the window's text as the name,
// the one line it draws as the text; a window whose line moves is a marquee named
// "<window text> ticker", animated while the line moves. For tests: called with every
// accessibility event a window sends (a new line, moving or still again), also when no
// assistive technology listens and the toolkit drops them. Null stops the calls.
using AccessibleEventHook = void (*)(QAccessibleEvent* event);
DEVICE_API void SetAccessibleEventHook(AccessibleEventHook hook);

// While a capture is set, every text written to the debugger output is also appended to it.
DEVICE_API void SetDebugOutputCapture(std::u16string* capture);

// One character of the default code page: the wide character of a byte, and the byte of a
// wide character (false when the code page has none for it).
DEVICE_API WCHAR DecodeAnsiByte(char byte);
DEVICE_API bool EncodeAnsiChar(WCHAR c, char* byte);
