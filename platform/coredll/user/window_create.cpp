// Windows made from their classes, shown or hidden, enabled or disabled, and destroyed with
// their children and owned pop-ups; the list of live windows that tells a handle from a stale one.
#include <QString>
#include <QWindow>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "coredll/windows.h"
#include "display/display.h"
#include "trace/trace.h"
#include "user/shown_trace.h"
#include "user/window_accessible.h"
#include "user/window_classes.h"
#include "user/window_geometry.h"
#include "user/window_paint.h"
#include "user/window_record.h"

namespace {

// Takes a window down from the top: WM_DESTROY reaches it first, then its children, then the
// pop-ups it owns. The record leaves the live set last, so handlers run along the way can still
// use the handle. Children go by recursion, since their widgets are deleted with the parent's;
// owned pop-ups are no Qt children and need DestroyWindow to delete their own.
void DestroyTree(HWND window) {
  if (!LiveWindows().count(window)) return;
  window->destroying = true;
  GLIMLINE_TRACE(TraceChannel::Window, "%p destroyed", static_cast<void*>(window));
  SendMessageW(window, WM_DESTROY, 0, 0);
  const QObjectList children = window->widget->children();  // WM_DESTROY handlers may change the list
  for (QObject* child : children) {
    auto* widget = dynamic_cast<DeviceWindowWidget*>(child);
    // The record is null for a child that a handler has already destroyed, so it gets no second
    // WM_DESTROY.
    if (widget && widget->record) DestroyTree(widget->record);
  }
  // Collected first, because DestroyWindow erases from the very set this loop walks.
  std::vector<HWND> owned;
  for (HWND other : LiveWindows())
    if (other->parent == window && !IsChildWindow(other)) owned.push_back(other);
  for (HWND popup : owned) DestroyWindow(popup);
  KillAllTimers(window);
  LiveWindows().erase(window);
  window->widget->record = nullptr;
}

// Keeps a pop-up above its owner's top-level window.
void AttachToOwner(HWND window) {
  if (IsChildWindow(window) || !FindWindowRecord(window->parent)) return;
  QWidget* ownerWidget = window->parent->widget->window();
  PrepareOwnedWindow(window->widget, ownerWidget);
  QWindow* owner = ownerWidget->windowHandle();
  // Asking for the id makes Qt create the native window; before the first show windowHandle()
  // could still be null and the owner would not be set.
  window->widget->winId();
  if (owner && window->widget->windowHandle()) window->widget->windowHandle()->setTransientParent(owner);
}

bool SizeIsDefault(int value) { return value == CW_USEDEFAULT; }

}  // namespace

std::unordered_set<HWND>& LiveWindows() {
  static std::unordered_set<HWND> windows;
  return windows;
}

// Looks the pointer up without reading through it, so a handle whose record is already freed can
// be asked about too.
HWND FindWindowRecord(HWND window) { return window && LiveWindows().count(window) ? window : nullptr; }

// Children have no surface of their own, so the top-level widget's is compared. The answer is a
// copy, which callers can walk while windows come and go.
std::vector<HWND> WindowsOnSurface(const QWindow* surface) {
  std::vector<HWND> windows;
  for (HWND window : LiveWindows())
    if (window->widget->window()->windowHandle() == surface) windows.push_back(window);
  return windows;
}

// Fills the record, makes the widget, enters the window in the live set and only then sends
// WM_CREATE and WM_SIZE and shows it. Answers null for an unknown class, a parent that is not
// live, a WM_CREATE answered with -1, or a window its own handlers destroyed.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  const WNDCLASSW* windowClass = FindWindowClass(className);
  if (!windowClass || (parent && !FindWindowRecord(parent))) return nullptr;
  // With WS_POPUP the parent is only the owner, and the window is top-level.
  bool child = parent && !(style & WS_POPUP);
  QSize screen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  if (SizeIsDefault(x)) x = 0;
  if (SizeIsDefault(y)) y = 0;
  // Defaults are replaced before the clamp below, which would turn the negative CW_USEDEFAULT into
  // 0 for top-level windows too.
  if (SizeIsDefault(width)) width = child ? 0 : screen.width();
  if (SizeIsDefault(height)) height = child ? 0 : screen.height();
  width = std::max(width, 0);
  height = std::max(height, 0);

  InstallWindowAccessibility();
  TraceShownWindows();
  auto* window = new HWND__;
  window->procedure = windowClass->lpfnWndProc;
  window->classStyle = windowClass->style;
  window->classBrush = windowClass->hbrBackground;
  window->instance = instance;
  // WS_VISIBLE stays out until ShowWindow sets it; with the bit already set, ShowWindow would
  // return without showing anything.
  window->style = style & ~WS_VISIBLE;
  window->exStyle = exStyle;
  // For a child the menu argument carries the control id.
  window->id = child ? static_cast<int>(reinterpret_cast<std::intptr_t>(menu)) : 0;
  window->parent = parent;
  // One cell for every four bytes, rounded up: 10 extra bytes give (10 + 3) / 4 = 3 cells.
  window->extra.assign((std::max(windowClass->cbWndExtra, 0) + 3) / 4, 0);
  if (windowName) window->text = windowName;
  // An owned pop-up is a window of its own rather than a Qt child of its owner, so that
  // disabling the owner (as a modal loop does) leaves the pop-up usable.
  window->widget = new class DeviceWindowWidget(window, child ? parent->widget : nullptr, !child);
  // HostGeometry reads the style and parent from the record, so both must be set by now.
  window->widget->setGeometry(HostGeometry(window, x, y, width, height));
  NoteGeometryChange();
  if (!child) window->widget->setWindowTitle(QString::fromUtf16(window->text.c_str()));
  // Hidden explicitly, or Qt would show a child along with its parent.
  if (!(style & WS_VISIBLE)) window->widget->hide();
  if (style & WS_DISABLED) window->widget->setEnabled(false);
  window->backing = MakeBacking(QSize(width, height), WindowRatio(window));
  // Must come before WM_CREATE, as SendMessageW drops messages to windows outside the set.
  LiveWindows().insert(window);

  CREATESTRUCTW create{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                       windowName, className, exStyle};
  if (SendMessageW(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(window);
    return nullptr;
  }
  if (!IsWindow(window)) return nullptr;
  SendMessageW(window, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
  if ((style & WS_VISIBLE) && IsWindow(window)) ShowWindow(window, SW_SHOW);
  GLIMLINE_TRACE(TraceChannel::Window, "%p created: class \"%s\", %s, %dx%d at %d,%d", static_cast<void*>(window),
                 QString::fromUtf16(windowClass->lpszClassName).toUtf8().constData(),
                 child ? "child" : (parent ? "owned pop-up" : "top-level"), width, height, x, y);
  // Looked up again, since the WM_SIZE or show handlers may have destroyed the window.
  return FindWindowRecord(window);
}

// Answers FALSE for a window already being destroyed, so a WM_DESTROY handler that calls this
// again does nothing.
BOOL DestroyWindow(HWND window) {
  if (!FindWindowRecord(window) || window->destroying) return FALSE;
  window->destroying = true;
  // Read while the window still stands; once the widget is hidden, it no longer tells whether the
  // parent was covered.
  bool uncoverParent = IsChildWindow(window) && !window->widget->isHidden();
  RECT area = RectInParent(window);
  DestroyTree(window);
  window->widget->hide();
  window->widget->deleteLater();  // the widget frees the record; events in flight stay harmless
  if (uncoverParent) InvalidateRect(window->parent, &area, TRUE);
  return TRUE;
}

BOOL IsWindow(HWND window) { return FindWindowRecord(window) ? TRUE : FALSE; }

// Answers whether the window was visible before the call, not whether the call worked. Every
// command but SW_HIDE shows the window.
BOOL ShowWindow(HWND window, int command) {
  if (!FindWindowRecord(window)) return FALSE;
  bool wasVisible = window->style & WS_VISIBLE;
  if (command == SW_HIDE) {
    if (!wasVisible) return FALSE;
    window->style &= ~WS_VISIBLE;
    window->widget->hide();
    if (IsChildWindow(window)) {
      RECT area = RectInParent(window);
      InvalidateRect(window->parent, &area, TRUE);
    }
    return TRUE;
  }
  if (wasVisible) return TRUE;
  window->style |= WS_VISIBLE;
  // The owner is set before the show, so the pop-up first appears with it.
  AttachToOwner(window);
  window->widget->show();
  InvalidateRect(window, nullptr, TRUE);
  return FALSE;
}

// Asks the widget rather than the style bit: a child with WS_VISIBLE under a hidden parent is not
// visible.
BOOL IsWindowVisible(HWND window) { return FindWindowRecord(window) && window->widget->isVisible() ? TRUE : FALSE; }

// Answers whether the window was disabled before. WM_ENABLE is sent only on a change.
BOOL EnableWindow(HWND window, BOOL enable) {
  if (!FindWindowRecord(window)) return FALSE;
  bool wasDisabled = window->style & WS_DISABLED;
  if (wasDisabled == !enable) return wasDisabled;
  window->style = enable ? (window->style & ~WS_DISABLED) : (window->style | WS_DISABLED);
  window->widget->setEnabled(enable);
  SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

// Looks at the window's own style only; a disabled parent does not count.
BOOL IsWindowEnabled(HWND window) { return FindWindowRecord(window) && !(window->style & WS_DISABLED) ? TRUE : FALSE; }
