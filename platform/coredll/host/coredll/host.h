// What the core library offers its hosts (the Today screen, the tools, the tests) and the
// other device libraries beyond the device API: the device root, the event loop, the device's
// screen, the registry's transactions and a hook that observes what items draw. A device
// program (the plug-in) never includes this header; what only tests use is in
// coredll/test_hooks.h.
#pragma once

#include <functional>
#include <string>

#include "coredll/types.h"

class QMenu;
class QPoint;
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

// How the device root's registry can be used now: its database (if there is one) opened to be
// read and written, to be read alone (the disk is full or fails, or it cannot be written
// here), or not at all (it cannot be read). Then *problem says why in a few words, such as
// "database or disk is full". A write that failed for the disk makes it ReadOnly. What is
// stored is never written over with anything else for it.
enum class RegistryState { Usable, ReadOnly, Unreadable };
DEVICE_API RegistryState CheckRegistry(std::string* problem);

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

// How windows reach the display, for a host to call before it makes its application object.
// On X, each update's pixels are sent with the update, not through shared memory, with which
// the toolkit waits for the server to be done with the last update before drawing the next (a
// round trip every frame); a QT_XCB_NO_MITSHM already in the environment is kept. On Wayland,
// the bar, its dialogs and its menu get their roles from this library (DockAsBar).
DEVICE_API void PrepareDisplay();

// The desktop's bar: a top-level window, not yet shown, docked along the top (or bottom) edge
// of its screen, which other windows keep clear of: on X11 a dock window with a strut, on
// Wayland a layer surface with an exclusive zone (`closed` is called when the compositor
// ends it). False when the desktop offers programs no docked bars: the window stays an
// ordinary one of its size.
DEVICE_API bool DockAsBar(HWND window, bool bottom, void (*closed)());
// Once the bar has its final place and height (after MoveWindow): the room it reserves
// follows, and from then on dialogs open right beside the bar, on a device's screen as wide as
// the bar (the item's dialogs are laid out from its width) and as high as the Today window.
DEVICE_API void SetBarHeight(HWND window, int height);
// A window of the toolkit's own (a chooser of another device library), not yet shown, placed
// centred over its owner's window and whole on the screen.
DEVICE_API void PlaceOverOwner(QWidget* window, QWidget* owner);
// Opens a menu at `at` (over's coordinates) as a popup of over's window.
DEVICE_API void PopUpMenu(QMenu* menu, QWidget* over, QPoint at);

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

// Runs writes (a function making Reg* calls) as one transaction: every change it made is
// kept when it returns true and the commit succeeds, none otherwise. Answers ERROR_SUCCESS
// when the changes were committed.
DEVICE_API LONG RunRegistryTransaction(const std::function<bool()>& writes);

// For hosts that report what their items show (a status line, a script): called with each
// single line of text the first time it is drawn after being laid out anew, so a line
// scrolled over many frames is reported once. Null stops the reports.
using TextShownHook = void (*)(LPCWSTR text, int count);
DEVICE_API void SetTextShownHook(TextShownHook hook);
