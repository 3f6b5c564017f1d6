/*
 * Implements window classes, handles, messages, geometry and painting on top of Qt widgets. A
 * handle points to a record that is valid only while it is in the set of live windows.
 * CreateWindowExW pairs the record with a widget, which turns Qt's events into messages for the
 * record's procedure; drawing goes to the record's backing image and the widget's paint event
 * copies it to the screen. A handler may destroy its own window, so a handle has to be looked up
 * again after a message is sent. Destroying detaches the record from its widget at once, while the
 * memory is freed later with the widget.
 */
#include "coredll/windows.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

#include "coredll/gdi.h"
#include "coredll/host.h"
#include "coredll/test_hooks.h"
#include "device_screen.h"
#include "display/display.h"
#include "pixel_ratio.h"
#include "window_accessible.h"
#include "window_record.h"
#include "window_seen.h"

namespace {

// The class name pointer in info refers to the name kept beside it, so an entry must not be copied
// or moved once it is filled in.
struct WindowClass {
  ATOM atom;
  std::u16string name;
  WNDCLASSW info;
};

// A map keeps its entries in place while others come and go, which the pointers from FindClass and
// the name pointers inside the entries rely on.
std::map<ATOM, WindowClass>& Classes() {
  static std::map<ATOM, WindowClass> classes;
  return classes;
}

// Being in this set is what makes a handle valid; every check goes through it before the record is
// touched.
std::unordered_set<HWND>& LiveWindows() {
  static std::unordered_set<HWND> windows;
  return windows;
}

// Class names compare without regard to ASCII case, as on the device.
bool SameClassName(const std::u16string& a, LPCWSTR b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  // Both names must end together, otherwise Tap would match TapWindow.
  return i == a.size() && !b[i];
}

// The name may be a string or an atom carried in the pointer's value. Atoms start at 0xC000 and
// fit in 16 bits, which is how IS_INTRESOURCE tells them from real addresses.
WindowClass* FindClass(LPCWSTR name) {
  if (!name) return nullptr;
  for (auto& [atom, windowClass] : Classes()) {
    if (IS_INTRESOURCE(name) ? atom == reinterpret_cast<std::uintptr_t>(name) : SameClassName(windowClass.name, name))
      return &windowClass;
  }
  return nullptr;
}

const QEvent::Type POSTED_MESSAGE = static_cast<QEvent::Type>(QEvent::registerEventType());

// Counted while in the queue, so that paints wait for the messages posted before them.
struct PostedMessageEvent : QEvent {
  PostedMessageEvent(UINT message, WPARAM wParam, LPARAM lParam)
      : QEvent(POSTED_MESSAGE), message(message), wParam(wParam), lParam(lParam) {
    ++PostedMessagesPending();
  }
  // Also covers events that are thrown away undelivered, for instance with their widget; otherwise
  // the count would stay too high and paints would go on waiting.
  ~PostedMessageEvent() override { LeaveQueue(); }
  void LeaveQueue() {
    // The exchange makes the count drop once, although both delivery and the destructor come
    // through here.
    if (std::exchange(queued, false)) --PostedMessagesPending();
  }
  // A copy would lower the count a second time without ever having raised it.
  PostedMessageEvent(const PostedMessageEvent&) = delete;
  PostedMessageEvent& operator=(const PostedMessageEvent&) = delete;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool queued = true;
};

// A pop-up's parent is merely its owner. The distinction decides the coordinates used, the Qt
// parent and how the window is destroyed.
bool IsChildWindow(HWND window) { return window->parent && !(window->style & WS_POPUP); }

// The right and bottom of a RECT lie just outside it, while a QRect's corners are its last pixels:
// 10,5,60,25 becomes corners 10,5 and 59,24, a size of 50 by 20. ToRect is the reverse.
QRect ToQRect(const RECT& rect) { return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)); }

RECT ToRect(const QRect& rect) { return RECT{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1}; }

QRect ClientArea(HWND window) { return QRect(QPoint(0, 0), window->widget->size()); }

// The window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND window) {
  QRect geometry = window->widget->geometry();
  return ToRect(geometry);
}

// Sends WM_ERASEBKGND for a pending erase; answers whether the window still needs erasing.
bool ErasePending(HWND window, HDC dc) {
  if (!window->erasePending) return false;
  // Cleared before sending, so that a handler which itself begins a paint does not get the erase
  // message again.
  window->erasePending = false;
  return SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
}

// Bumped whenever a window moves or changes its size, or the device's screen changes, so the
// screen positions kept in the window records are mapped again after a move and read from
// the record otherwise.
unsigned geometryGeneration = 1;

// In the device's screen coordinates.
QPoint ClientOrigin(HWND window) {
  // No window stands for the device's screen, whose origin is 0,0; MapWindowPoints relies on this.
  if (!window) return QPoint(0, 0);
  if (window->originGeneration != geometryGeneration) {
    // Qt answers in the host's screen coordinates, so the place of the device's screen on the host
    // is taken off.
    window->origin = window->widget->mapToGlobal(QPoint(0, 0)) - DeviceScreenOrigin();
    window->originGeneration = geometryGeneration;
  }
  return window->origin;
}

// A child's place is in its parent's client coordinates, a top-level window's on the device's
// screen; a pop-up with an owner (a dialog) is kept whole on the host's screen.
QRect HostGeometry(HWND window, int x, int y, int width, int height) {
  // Negative sizes become 0 here and below.
  if (IsChildWindow(window)) return QRect(x, y, std::max(width, 0), std::max(height, 0));
  const QRect geometry(DeviceScreenOrigin() + QPoint(x, y), QSize(std::max(width, 0), std::max(height, 0)));
  return window->parent ? WholeOnScreen(geometry) : geometry;
}

// Takes down a window with its children and the pop-ups it owns. The window hears WM_DESTROY
// first, while its children still exist, and then they follow in the same way.
void DestroyTree(HWND window) {
  if (!LiveWindows().count(window)) return;
  // Children arrive here without passing through DestroyWindow; the mark makes such a call from
  // their own WM_DESTROY handler return at once.
  window->destroying = true;
  SendMessageW(window, WM_DESTROY, 0, 0);
  const QObjectList children = window->widget->children();  // WM_DESTROY handlers may change the list
  for (QObject* child : children) {
    auto* widget = dynamic_cast<DeviceWindowWidget*>(child);
    if (widget && widget->record) DestroyTree(widget->record);
  }
  // Collected before any is destroyed, because each destruction erases from the set being walked.
  std::vector<HWND> owned;
  for (HWND other : LiveWindows())
    if (other->parent == window && !IsChildWindow(other)) owned.push_back(other);
  for (HWND popup : owned) DestroyWindow(popup);
  KillAllTimers(window);
  LiveWindows().erase(window);
  // From here on events still reaching the widget find no record and do nothing; the widget keeps
  // its second pointer to free the memory.
  window->widget->record = nullptr;
}

// Keeps a pop-up above its owner's top-level window.
void AttachToOwner(HWND window) {
  if (IsChildWindow(window) || !FindWindowRecord(window->parent)) return;
  // The owner may be a child window, so its top-level widget is the one to attach to.
  QWidget* ownerWidget = window->parent->widget->window();
  PrepareOwnedWindow(window->widget, ownerWidget);
  QWindow* owner = ownerWidget->windowHandle();
  // Asking for the id makes Qt create the native window; before that there may be no window handle
  // to give an owner to.
  window->widget->winId();
  if (owner && window->widget->windowHandle()) window->widget->windowHandle()->setTransientParent(owner);
}

bool SizeIsDefault(int value) { return value == CW_USEDEFAULT; }

// The pixel ratio of the window's surface on the screen it is shown on (pixel_ratio.h).
int WindowRatio(HWND window) { return SurfaceRatio(window->widget->devicePixelRatioF()); }

// A new backing image, white.
QImage MakeBacking(QSize size, int ratio) {
  QImage backing = MakeSurfaceImage(size, ratio);
  backing.fill(Qt::white);
  return backing;
}

}  // namespace

// One counter serves all windows, because moving a parent also moves every child on the screen.
// Each window maps its position again only when next asked for it.
void NoteGeometryChange() { ++geometryGeneration; }

// Both members start with the same pointer: record is cleared when the window is destroyed, while
// owned stays so that the destructor can free it.
DeviceWindowWidget::DeviceWindowWidget(HWND record, QWidget* parent, bool popup)
    : QWidget(parent, popup ? Qt::Window : Qt::Widget), record(record), owned(record) {
  // The backing image covers the whole widget, so Qt need not fill a background before each paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

DeviceWindowWidget::~DeviceWindowWidget() {
  // Reached with a record when Qt deletes the widget without DestroyWindow; the handle must leave
  // the set before its memory is freed.
  if (record) LiveWindows().erase(record);
  delete owned;
}

bool DeviceWindowWidget::event(QEvent* event) {
  if (event->type() == POSTED_MESSAGE) {
    auto* posted = static_cast<PostedMessageEvent*>(event);
    posted->LeaveQueue();  // a nested loop in its handler paints as usual
    // A message posted to a window destroyed in the meantime is dropped here, and the event still
    // counts as handled.
    if (record) SendMessageW(record, posted->message, posted->wParam, posted->lParam);
    return true;
  }
  // On a screen of another pixel density the window is drawn again at the new ratio.
  if (event->type() == QEvent::ScreenChangeInternal && record) ApplyWindowSize(record);
  return QWidget::event(event);
}

void DeviceWindowWidget::paintEvent(QPaintEvent* event) {
  if (!record || record->backing.isNull()) return;
  FollowToolkitPaint(this, record->backing, event->region());
  QPoint offset;
  // Inside a paint event this is the device Qt draws the widget on. The negated offset is the
  // widget's place there, so the region is shifted by the same amount.
  QPaintDevice* device = redirected(&offset);
  // A direct copy is tried first; the painter below is the fallback.
  if (device && CopyToScreenImage(record->backing, device, -offset, event->region().translated(-offset))) return;
  QPainter painter(this);
  const int ratio = ImageRatio(record->backing);
  // On a screen whose ratio is not a whole number the image is scaled down smoothly.
  if (painter.device()->devicePixelRatioF() != ratio) painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (const QRect& area : event->region())
    painter.drawImage(area.topLeft(), record->backing, ToDevicePixels(area, ratio));
}

// After MoveWindow the size may have been applied already; the second call then finds nothing
// changed and sends no second WM_SIZE.
void DeviceWindowWidget::resizeEvent(QResizeEvent*) {
  NoteGeometryChange();
  if (record) ApplyWindowSize(record);
}

void DeviceWindowWidget::moveEvent(QMoveEvent*) { NoteGeometryChange(); }

void DeviceWindowWidget::showEvent(QShowEvent*) {
  NoteGeometryChange();
  // Only top-level windows are watched, as child widgets are drawn on their top-level's surface.
  if (isWindow()) WatchSurface(windowHandle());
  if (record) ApplyWindowSize(record);  // the screen it is shown on may have another pixel ratio
  // The record is tested again because the call above may send WM_SIZE, and its handler may
  // destroy the window.
  if (record) QueuePaint(record);
}

void DeviceWindowWidget::closeEvent(QCloseEvent* event) {
  // Keeps Qt from closing the widget by itself. The procedure decides, and the default handling of
  // WM_CLOSE destroys the window.
  event->ignore();
  if (record) SendMessageW(record, WM_CLOSE, 0, 0);
}

void DeviceWindowWidget::timerEvent(QTimerEvent* event) {
  if (record) DeliverTimer(record, event->timerId());
}

namespace {

// Each coordinate is cut to 16 bits. During a drag beyond the left edge x is negative, and -3
// travels as 0xFFFD, so a receiver has to read the words as signed.
LPARAM MousePosition(const QMouseEvent* event) {
  QPoint at = event->position().toPoint();
  return MAKELPARAM(static_cast<WORD>(at.x()), static_cast<WORD>(at.y()));
}

}  // namespace

void DeviceWindowWidget::mousePressEvent(QMouseEvent* event) {
  NotePointerPress(this, event->globalPosition().toPoint());
  if (record && event->button() == Qt::LeftButton)
    SendMessageW(record, WM_LBUTTONDOWN, MK_LBUTTON, MousePosition(event));
}

void DeviceWindowWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (record && event->button() == Qt::LeftButton) SendMessageW(record, WM_LBUTTONUP, 0, MousePosition(event));
}

// The second press of a double click: a message of its own only for CS_DBLCLKS classes.
void DeviceWindowWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!record || event->button() != Qt::LeftButton) return;
  UINT message = (record->classStyle & CS_DBLCLKS) ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
  SendMessageW(record, message, MK_LBUTTON, MousePosition(event));
}

void DeviceWindowWidget::mouseMoveEvent(QMouseEvent* event) {
  if (record)
    SendMessageW(record, WM_MOUSEMOVE, (event->buttons() & Qt::LeftButton) ? MK_LBUTTON : 0, MousePosition(event));
}

// Compares the pointer's value without following it, so a handle whose record has been freed can
// still be asked about.
HWND FindWindowRecord(HWND window) { return window && LiveWindows().count(window) ? window : nullptr; }

// A child shares its top-level's surface, so the result holds the top-level window and its
// descendants, in no particular order.
std::vector<HWND> WindowsOnSurface(const QWindow* surface) {
  std::vector<HWND> windows;
  for (HWND window : LiveWindows())
    if (window->widget->window()->windowHandle() == surface) windows.push_back(window);
  return windows;
}

// Brings the backing image in line with the widget's size and pixel ratio, marks what needs
// drawing and reports a new size to the procedure.
void ApplyWindowSize(HWND window) {
  const QSize size = window->widget->size();
  const QSize old = LogicalRect(window->backing).size();
  const int ratio = WindowRatio(window);
  const bool newRatio = ratio != ImageRatio(window->backing);
  // Makes repeated calls harmless: the move, resize and show paths may all come here for one
  // change.
  if (size == old && !newRatio) return;
  QImage fresh = MakeBacking(size, ratio);
  if (!window->backing.isNull() && !fresh.isNull()) {
    QPainter painter(&fresh);
    // The old picture stays at the top left, so without the redraw styles only newly gained area
    // has to be drawn.
    painter.drawImage(0, 0, window->backing);
  }
  window->backing = fresh;
  bool redrawAll = newRatio || ((window->classStyle & CS_HREDRAW) && size.width() != old.width()) ||
                   ((window->classStyle & CS_VREDRAW) && size.height() != old.height());
  // Growing from 100 by 40 to 120 by 40 exposes just the 20 wide strip at the right; shrinking
  // exposes nothing.
  QRegion exposed =
      redrawAll ? QRegion(ClientArea(window)) : QRegion(ClientArea(window)) - QRegion(QRect(QPoint(0, 0), old));
  // Clipping drops invalid areas that a smaller window no longer has.
  window->invalid = (window->invalid + exposed) & QRegion(ClientArea(window));
  if (!exposed.isEmpty()) window->erasePending = true;
  QueuePaint(window);
  // A new pixel ratio alone sends no WM_SIZE. The message goes last because its handler may
  // destroy the window.
  if (size != old)
    SendMessageW(window, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(size.width()), static_cast<WORD>(size.height())));
}

// What the erase and the paint draw is shown together when the paint is over.
void DispatchPaint(HWND window) {
  // A handler may call UpdateWindow and so start a paint within a paint; only the outermost one
  // shows the result.
  const bool outermost = !std::exchange(window->presenting, true);
  if (window->erasePending) {
    HDC dc = GetDC(window);
    ErasePending(window, dc);
    ReleaseDC(window, dc);
    if (!IsWindow(window)) return;
  }
  // BeginPaint sets this again, which tells below whether the procedure really took up the paint.
  window->paintBegun = false;
  {
    const PaintingWindowScope painting(window);
    SendMessageW(window, WM_PAINT, 0, 0);
  }
  if (!IsWindow(window)) return;
  // A procedure that never validates would otherwise be asked to paint forever.
  if (!window->paintBegun) window->invalid = QRegion();
  if (outermost) {
    window->presenting = false;
    ShowDrawn(window);
  }
}

QWidget* WindowWidget(HWND window) { return FindWindowRecord(window) ? window->widget : nullptr; }

// Null for widgets of any other kind, and for a window's widget once the window is destroyed.
HWND WindowFromWidget(const QWidget* widget) {
  auto* windowWidget = dynamic_cast<const class DeviceWindowWidget*>(widget);
  return windowWidget ? windowWidget->record : nullptr;
}

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
  if (!windowClass || !windowClass->lpszClassName || IS_INTRESOURCE(windowClass->lpszClassName)) return 0;
  if (FindClass(windowClass->lpszClassName)) return 0;
  // Atoms run from 0xC000 to 0xFFFE and are not used again after a class is unregistered; when
  // they run out, registering fails with 0.
  static ATOM nextAtom = 0xC000;
  if (nextAtom == 0xFFFF) return 0;
  ATOM atom = nextAtom++;
  WindowClass& entry = Classes()[atom];
  entry.atom = atom;
  entry.name = windowClass->lpszClassName;
  entry.info = *windowClass;
  // Points at the entry's own copy, since the caller's string need not outlive the call.
  entry.info.lpszClassName = entry.name.c_str();
  entry.info.lpszMenuName = nullptr;
  return atom;
}

// Existing windows go on working, because they took the procedure, style and brush into their own
// records when they were created.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  WindowClass* windowClass = FindClass(className);
  if (!windowClass) return FALSE;
  Classes().erase(windowClass->atom);
  return TRUE;
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, WNDCLASSW* info) {
  WindowClass* windowClass = FindClass(className);
  if (!windowClass || !info) return FALSE;
  *info = windowClass->info;
  return TRUE;
}

// Builds the record, widget and backing image, then lets the procedure see WM_CREATE, WM_SIZE and
// the first show, in that order. Null means an unknown class, a dead parent or a window that did
// not survive these messages.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  WindowClass* windowClass = FindClass(className);
  if (!windowClass || (parent && !FindWindowRecord(parent))) return nullptr;
  bool child = parent && !(style & WS_POPUP);
  QSize screen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  if (SizeIsDefault(x)) x = 0;
  if (SizeIsDefault(y)) y = 0;
  // A default size is empty for a child and the whole device screen for a top-level window.
  if (SizeIsDefault(width)) width = child ? 0 : screen.width();
  if (SizeIsDefault(height)) height = child ? 0 : screen.height();
  width = std::max(width, 0);
  height = std::max(height, 0);

  InstallWindowAccessibility();
  auto* window = new HWND__;
  window->procedure = windowClass->info.lpfnWndProc;
  window->classStyle = windowClass->info.style;
  window->classBrush = windowClass->info.hbrBackground;
  window->instance = instance;
  // The visible bit is left out so that ShowWindow at the end finds the window hidden and really
  // shows it.
  window->style = style & ~WS_VISIBLE;
  window->exStyle = exStyle;
  window->id = child ? static_cast<int>(reinterpret_cast<std::intptr_t>(menu)) : 0;
  window->parent = parent;
  // Extra bytes are rounded up to cells of four: 8 bytes give two cells, and 5 bytes give two as
  // well.
  window->extra.assign((std::max(windowClass->info.cbWndExtra, 0) + 3) / 4, 0);
  if (windowName) window->text = windowName;
  // An owned pop-up is a window of its own rather than a Qt child of its owner, so that
  // disabling the owner (as a modal loop does) leaves the pop-up usable.
  window->widget = new class DeviceWindowWidget(window, child ? parent->widget : nullptr, !child);
  window->widget->setGeometry(HostGeometry(window, x, y, width, height));
  NoteGeometryChange();
  if (!child) window->widget->setWindowTitle(QString::fromUtf16(window->text.c_str()));
  // An explicit hide keeps Qt from showing a child together with its parent.
  if (!(style & WS_VISIBLE)) window->widget->hide();
  if (style & WS_DISABLED) window->widget->setEnabled(false);
  window->backing = MakeBacking(QSize(width, height), WindowRatio(window));
  // Must come before WM_CREATE, as SendMessageW ignores windows outside the set. The backing image
  // is ready by then, so the handler may draw.
  LiveWindows().insert(window);

  CREATESTRUCTW create{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                       windowName, className, exStyle};
  if (SendMessageW(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(window);
    return nullptr;
  }
  if (!IsWindow(window)) return nullptr;
  // Sent by hand because the backing image already has this size, so ApplyWindowSize would see no
  // change.
  SendMessageW(window, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
  if ((style & WS_VISIBLE) && IsWindow(window)) ShowWindow(window, SW_SHOW);
  return FindWindowRecord(window);
}

BOOL DestroyWindow(HWND window) {
  // The second test stops a WM_DESTROY handler from destroying its window again.
  if (!FindWindowRecord(window) || window->destroying) return FALSE;
  window->destroying = true;
  // Taken with the rectangle before the teardown, whose handlers may change both.
  bool uncoverParent = IsChildWindow(window) && !window->widget->isHidden();
  RECT area = RectInParent(window);
  DestroyTree(window);
  window->widget->hide();
  window->widget->deleteLater();  // the widget frees the record; events in flight stay harmless
  if (uncoverParent) InvalidateRect(window->parent, &area, TRUE);
  return TRUE;
}

BOOL IsWindow(HWND window) { return FindWindowRecord(window) ? TRUE : FALSE; }

// Calls the procedure directly and returns its answer, with no queue in between. A dead handle
// gives 0, and a window without a procedure gets the default handling.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!FindWindowRecord(window)) return 0;
  WNDPROC procedure = window->procedure ? window->procedure : DefWindowProcW;
  return procedure(window, message, wParam, lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!FindWindowRecord(window)) return FALSE;
  // Qt owns the event from here on and deletes it whether or not it is delivered.
  QCoreApplication::postEvent(window->widget, new PostedMessageEvent(message, wParam, lParam));
  return TRUE;
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return procedure ? procedure(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!FindWindowRecord(window)) return 0;
  switch (message) {
    case WM_ERASEBKGND: {
      // Without a brush the answer 0 says that nothing was erased, which BeginPaint passes on in
      // fErase.
      if (!window->classBrush) return 0;
      // With nothing invalid the whole client area is filled.
      QRect area = window->invalid.isEmpty() ? ClientArea(window) : window->invalid.boundingRect();
      RECT rect = ToRect(area);
      FillRect(reinterpret_cast<HDC>(wParam), &rect, window->classBrush);
      return 1;
    }
    // An empty begin and end are enough: BeginPaint clears the invalid region, so the window is
    // not asked to paint again.
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SETTEXT:
      window->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      if (window->widget->isWindow()) window->widget->setWindowTitle(QString::fromUtf16(window->text.c_str()));
      return TRUE;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      if (!buffer || wParam == 0) return 0;
      // The capacity includes the closing zero: with 3, Title is cut to Ti and the answer is 2.
      std::size_t count = std::min<std::size_t>(window->text.size(), wParam - 1);
      std::copy_n(window->text.data(), count, buffer);
      buffer[count] = 0;
      return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(window->text.size());
    default:
      return 0;
  }
}

HWND GetParent(HWND window) { return FindWindowRecord(window) ? FindWindowRecord(window->parent) : nullptr; }

// Searches direct children only and returns the first match in the order of the widget's children.
HWND GetDlgItem(HWND parent, int id) {
  if (!FindWindowRecord(parent)) return nullptr;
  for (QObject* child : parent->widget->children()) {
    auto* widget = dynamic_cast<class DeviceWindowWidget*>(child);
    if (widget && widget->record && IsChildWindow(widget->record) && widget->record->id == id) return widget->record;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND window) { return FindWindowRecord(window) ? window->id : 0; }

namespace {

// Depth first; answers false once the procedure asked to stop.
bool EnumerateChildren(HWND parent, WNDENUMPROC procedure, LPARAM lParam) {
  // Copied first, because the procedure may create or destroy windows while it is called.
  std::vector<HWND> children;
  for (QObject* child : parent->widget->children()) {
    auto* widget = dynamic_cast<class DeviceWindowWidget*>(child);
    if (widget && widget->record && IsChildWindow(widget->record)) children.push_back(widget->record);
  }
  for (HWND child : children) {
    if (!FindWindowRecord(child)) continue;
    if (!procedure(child, lParam)) return false;
    // The child is looked up again, since the procedure may just have destroyed it.
    if (FindWindowRecord(child) && !EnumerateChildren(child, procedure, lParam)) return false;
  }
  return true;
}

}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC procedure, LPARAM lParam) {
  if (!FindWindowRecord(parent) || !procedure) return FALSE;
  // Stopping early is not reported as a failure; the caller gets TRUE either way.
  EnumerateChildren(parent, procedure, lParam);
  return TRUE;
}

// Windows have no frame of their own here, so this is the client area placed on the device's
// screen.
BOOL GetWindowRect(HWND window, RECT* rect) {
  if (!FindWindowRecord(window) || !rect) return FALSE;
  *rect = ToRect(QRect(ClientOrigin(window), window->widget->size()));
  return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  if (!FindWindowRecord(window) || !rect) return FALSE;
  *rect = ToRect(ClientArea(window));
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  if ((from && !FindWindowRecord(from)) || (to && !FindWindowRecord(to))) return 0;
  // A child at 100,240 in a parent at 100,200 gives 0,40, which is added to each point. The points
  // may be null when only the packed offset is wanted; 0 means either no offset or a dead handle.
  QPoint offset = ClientOrigin(from) - ClientOrigin(to);
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += offset.x();
    points[i].y += offset.y();
  }
  return static_cast<int>(MAKELPARAM(static_cast<WORD>(offset.x()), static_cast<WORD>(offset.y())));
}

BOOL ClientToScreen(HWND window, POINT* point) {
  if (!FindWindowRecord(window) || !point) return FALSE;
  MapWindowPoints(window, nullptr, point, 1);
  return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
  if (!FindWindowRecord(window) || !point) return FALSE;
  MapWindowPoints(nullptr, window, point, 1);
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  if (!FindWindowRecord(window)) return FALSE;
  RECT old = RectInParent(window);
  const QRect place = HostGeometry(window, x, y, width, height);
  window->widget->setGeometry(place);
  if (!IsChildWindow(window)) FollowOwnedWindowPlace(window->widget, place);
  // Done at once rather than left to the move event, which Qt holds back while a widget is hidden.
  NoteGeometryChange();
  ApplyWindowSize(window);
  // Applying the size may have sent WM_SIZE, whose handler could destroy the window.
  if (repaint && FindWindowRecord(window)) {
    // The parent has to redraw the place the child has left.
    if (IsChildWindow(window) && !window->widget->isHidden()) InvalidateRect(window->parent, &old, TRUE);
    InvalidateRect(window, nullptr, TRUE);
  }
  return TRUE;
}

// Answers whether the window was visible before the call, not whether the call succeeded.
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
  // The owner is set before the show, so the window is already tied to it when it appears.
  AttachToOwner(window);
  window->widget->show();
  InvalidateRect(window, nullptr, TRUE);
  return FALSE;
}

// Asks the widget rather than the style bit, so a child shown inside a hidden parent counts as not
// visible.
BOOL IsWindowVisible(HWND window) { return FindWindowRecord(window) && window->widget->isVisible() ? TRUE : FALSE; }

BOOL EnableWindow(HWND window, BOOL enable) {
  if (!FindWindowRecord(window)) return FALSE;
  bool wasDisabled = window->style & WS_DISABLED;
  // Nothing changes, so no WM_ENABLE is sent.
  if (wasDisabled == !enable) return wasDisabled;
  window->style = enable ? (window->style & ~WS_DISABLED) : (window->style | WS_DISABLED);
  window->widget->setEnabled(enable);
  SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

// Reads the window's own style bit alone; a disabled parent does not count.
BOOL IsWindowEnabled(HWND window) { return FindWindowRecord(window) && !(window->style & WS_DISABLED) ? TRUE : FALSE; }

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  return FindWindowRecord(window) && SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  // Leaves an empty string if the handle is dead or the procedure does not answer the message.
  buffer[0] = 0;
  return static_cast<int>(
      SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(capacity), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND window) { return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)); }

LONG GetWindowLongW(HWND window, int index) { return static_cast<LONG>(GetWindowLongPtrW(window, index)); }

LONG SetWindowLongW(HWND window, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrW(window, index, value));
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  if (!FindWindowRecord(window)) return 0;
  switch (index) {
    case GWL_WNDPROC:
      return reinterpret_cast<LONG_PTR>(window->procedure);
    case GWL_ID:
      return window->id;
    case GWL_STYLE:
      return static_cast<LONG>(window->style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(window->exStyle);
    case GWL_USERDATA:
      return window->userData;
  }
  // Index 4 is cell 1. A negative index turns into a huge cell number here, but the sign is tested
  // before the cell is used.
  std::size_t cell = static_cast<std::size_t>(index) / 4;
  return index >= 0 && cell < window->extra.size() ? window->extra[cell] : 0;
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  if (!FindWindowRecord(window)) return 0;
  LONG_PTR previous = GetWindowLongPtrW(window, index);
  switch (index) {
    case GWL_WNDPROC:
      window->procedure = reinterpret_cast<WNDPROC>(value);
      break;
    case GWL_ID:
      window->id = static_cast<int>(value);
      break;
    case GWL_STYLE:
      // The visible bit keeps its current value, because changing it has to go through ShowWindow
      // for the widget to follow.
      window->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | (window->style & WS_VISIBLE);
      break;
    case GWL_EXSTYLE:
      window->exStyle = static_cast<DWORD>(value);
      break;
    case GWL_USERDATA:
      window->userData = value;
      break;
    default: {
      std::size_t cell = static_cast<std::size_t>(index) / 4;
      // A write outside the extra bytes is refused, and 0 is returned.
      if (index < 0 || cell >= window->extra.size()) return 0;
      window->extra[cell] = value;
    }
  }
  return previous;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  if (!FindWindowRecord(window)) return FALSE;
  QRect area = rect ? ToQRect(*rect) & ClientArea(window) : ClientArea(window);
  if (area.isEmpty()) return TRUE;
  window->invalid += area;
  // Once asked for, an erase stays pending; a later call without erase does not cancel it.
  if (erase) window->erasePending = true;
  QueuePaint(window);
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  if (!FindWindowRecord(window)) return FALSE;
  if (rect) {
    window->invalid -= ToQRect(*rect);
  } else {
    window->invalid = QRegion();
  }
  // A pending erase survives as long as any part of the window is still invalid.
  if (window->invalid.isEmpty()) window->erasePending = false;
  return TRUE;
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL) {
  if (!FindWindowRecord(window)) return FALSE;
  // The box around the whole region, which may include parts that are valid.
  if (rect) *rect = window->invalid.isEmpty() ? RECT{0, 0, 0, 0} : ToRect(window->invalid.boundingRect());
  return window->invalid.isEmpty() ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND window) {
  if (!FindWindowRecord(window)) return FALSE;
  // Paints inside the call instead of waiting for the event loop; a hidden window keeps its
  // invalid region for later.
  if (window->widget->isVisible() && !window->invalid.isEmpty()) DispatchPaint(window);
  return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  if (!FindWindowRecord(window) || !paint) return nullptr;
  *paint = PAINTSTRUCT{};
  HDC dc = GetDC(window);
  // The erase runs before the region is cleared, because the default handling fills the region's
  // bounding box.
  paint->fErase = ErasePending(window, dc) ? TRUE : FALSE;
  // The erase handler may have destroyed the window, so the context is released without naming it.
  if (!FindWindowRecord(window)) {
    ReleaseDC(nullptr, dc);
    return nullptr;
  }
  paint->hdc = dc;
  paint->rcPaint = window->invalid.isEmpty() ? RECT{0, 0, 0, 0} : ToRect(window->invalid.boundingRect());
  // Cleared before the caller draws, so anything invalidated during the painting leads to another
  // paint.
  window->invalid = QRegion();
  window->paintBegun = true;
  return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  ReleaseDC(window, paint->hdc);
  return TRUE;
}

int GetSystemMetrics(int index) {
  const QSize size = DeviceScreenSize();
  switch (index) {
    case SM_CXSCREEN:
      return size.width();
    case SM_CYSCREEN:
      return size.height();
    default:
      return 0;
  }
}

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

// A missing rectangle counts as empty.
BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

// The left and top edges belong to the rectangle, the right and bottom do not: in 0,0,10,10 the
// point 9,9 is inside and 10,10 is not.
BOOL PtInRect(const RECT* rect, POINT point) {
  return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}
