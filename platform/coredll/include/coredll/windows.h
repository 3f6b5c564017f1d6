// Window classes, windows, messages and paint cycles. Every window is a widget on the
// user-interface thread; its procedure receives the widget's events as messages.
//
// A window with a parent is a child window unless its style has WS_POPUP; a pop-up with a
// parent is a separate top-level window owned by it (GetParent answers the owner), kept
// above the owner and not disabled with it.
// A window has no non-client area: its window rectangle and client rectangle have the
// same size. Each window keeps its own painted pixels (a backing image, children not
// included); what the screen shows is that image with the visible children on top.
#pragma once

#include "coredll/types.h"

using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Messages.
constexpr UINT WM_NULL = 0;
constexpr UINT WM_CREATE = 1;
constexpr UINT WM_DESTROY = 2;
constexpr UINT WM_MOVE = 3;
constexpr UINT WM_SIZE = 5;
constexpr UINT WM_ENABLE = 10;
constexpr UINT WM_SETTEXT = 12;
constexpr UINT WM_GETTEXT = 13;
constexpr UINT WM_GETTEXTLENGTH = 14;
constexpr UINT WM_PAINT = 15;
constexpr UINT WM_CLOSE = 16;
constexpr UINT WM_ERASEBKGND = 20;
constexpr UINT WM_SHOWWINDOW = 24;
constexpr UINT WM_DRAWITEM = 43;
constexpr UINT WM_SETFONT = 48;
constexpr UINT WM_GETFONT = 49;
constexpr UINT WM_NOTIFY = 78;
constexpr UINT WM_INITDIALOG = 272;
constexpr UINT WM_COMMAND = 273;
constexpr UINT WM_TIMER = 275;
constexpr UINT WM_MOUSEMOVE = 512;
constexpr UINT WM_LBUTTONDOWN = 513;
constexpr UINT WM_LBUTTONUP = 514;
constexpr UINT WM_LBUTTONDBLCLK = 515;
constexpr UINT WM_USER = 1024;
constexpr UINT WM_APP = 0x8000;

// Key state in the first parameter of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_POPUP = 0x80000000;

// Position or size left to the system (x, y, width or height of CreateWindowExW).
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_SHOWNA = 8;

// GetWindowLongW / SetWindowLongW indexes; 0 and up address the window's extra bytes.
constexpr int GWL_WNDPROC = -4;
constexpr int GWL_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_USERDATA = -21;

// GetSystemMetrics indexes.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;  // filled by DefWindowProcW's WM_ERASEBKGND; may be null
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

// What WM_CREATE's second parameter points to.
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;   // TRUE when the background still needs erasing (WM_ERASEBKGND answered 0)
  RECT rcPaint;  // bounds of the invalid area, client coordinates
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

// Window classes. A class name may also be the atom RegisterClassW returned, passed as
// MAKEINTRESOURCEW(atom). Registering a name twice fails. A class may be unregistered
// while windows of it exist; they keep their procedure.
DEVICE_API ATOM RegisterClassW(const WNDCLASSW* windowClass);
DEVICE_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
DEVICE_API BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* windowClass);

// Creates a window: WM_CREATE (an answer of -1 fails the creation), then WM_SIZE, then
// shown if the style has WS_VISIBLE. For a child window menu is its control id.
// CW_USEDEFAULT places a window at 0, 0 and sizes a top-level window to the screen.
DEVICE_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                                int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Sends WM_DESTROY to the window and then to its descendants and owned pop-ups, kills
// their timers and invalidates the parent's area under a visible child. The handles are
// invalid afterwards.
DEVICE_API BOOL DestroyWindow(HWND window);
// Whether the handle names a window that still exists. Every operation here answers
// failure (FALSE, 0 or null) for a handle that does not.
DEVICE_API BOOL IsWindow(HWND window);

// Messages. SendMessageW calls the procedure at once; PostMessageW queues the message and
// the procedure receives it after the current message is done, in posting order. Posted
// messages to a window that is destroyed meanwhile are dropped.
DEVICE_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
DEVICE_API BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
DEVICE_API LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Defaults: WM_ERASEBKGND fills the invalid area with the class brush (answers 1, or 0
// without a brush); WM_PAINT validates through BeginPaint/EndPaint; WM_CLOSE destroys the
// window; WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH work on the window text; others 0.
DEVICE_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Window tree and placement.
DEVICE_API HWND GetParent(HWND window);
// The child window with the given control id, or null.
DEVICE_API HWND GetDlgItem(HWND parent, int id);
DEVICE_API int GetDlgCtrlID(HWND window);
using WNDENUMPROC = BOOL (*)(HWND window, LPARAM lParam);
// Calls the procedure for each descendant (depth first, in creation order) until it answers FALSE.
DEVICE_API BOOL EnumChildWindows(HWND parent, WNDENUMPROC procedure, LPARAM lParam);
// Screen coordinates.
DEVICE_API BOOL GetWindowRect(HWND window, RECT* rect);
// Always left 0, top 0.
DEVICE_API BOOL GetClientRect(HWND window, RECT* rect);
// Maps points from one window's client coordinates to another's; null is the screen.
// Answers the horizontal offset in the low 16 bits and the vertical in the high 16 bits.
DEVICE_API int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
DEVICE_API BOOL ClientToScreen(HWND window, POINT* point);
DEVICE_API BOOL ScreenToClient(HWND window, POINT* point);
// x and y are in the parent's client coordinates (screen for a top-level window).
// repaint TRUE invalidates the window and the parent's area it left.
DEVICE_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// Answers whether the window was visible before. Hiding a child invalidates (with erasing)
// the parent's area under it; showing a window invalidates all of it with erasing.
DEVICE_API BOOL ShowWindow(HWND window, int command);
// Whether the window and all its ancestors are shown.
DEVICE_API BOOL IsWindowVisible(HWND window);
// Answers whether the window was disabled before.
DEVICE_API BOOL EnableWindow(HWND window, BOOL enable);
DEVICE_API BOOL IsWindowEnabled(HWND window);

// Window text and data.
DEVICE_API BOOL SetWindowTextW(HWND window, LPCWSTR text);
DEVICE_API int GetWindowTextW(HWND window, LPWSTR buffer, int capacity);
DEVICE_API int GetWindowTextLengthW(HWND window);
DEVICE_API LONG GetWindowLongW(HWND window, int index);
DEVICE_API LONG SetWindowLongW(HWND window, int index, LONG value);
// Pointer-sized values (GWL_WNDPROC, GWL_USERDATA, extra bytes holding a pointer).
DEVICE_API LONG_PTR GetWindowLongPtrW(HWND window, int index);
DEVICE_API LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);

// Paint cycle. A window's invalid area collects InvalidateRect calls; while the window is
// visible and its area is not empty it receives (after the queued messages) WM_ERASEBKGND
// if an invalidation asked for erasing, then WM_PAINT. UpdateWindow does the same at once.
// A null rectangle means the whole client area.
DEVICE_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
DEVICE_API BOOL ValidateRect(HWND window, const RECT* rect);
DEVICE_API BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
DEVICE_API BOOL UpdateWindow(HWND window);
// Gives a drawing surface on the window's own pixels and validates the invalid area.
DEVICE_API HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
DEVICE_API BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// Screen size (SM_CXSCREEN, SM_CYSCREEN).
DEVICE_API int GetSystemMetrics(int index);

// Rectangle helpers. A point on the left or top edge is inside, one on the right or bottom edge is not.
DEVICE_API BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
DEVICE_API BOOL IsRectEmpty(const RECT* rect);
DEVICE_API BOOL PtInRect(const RECT* rect, POINT point);
