// The paint cycle of the windows: a window made invalid is painted when the thread has
// nothing else to do (the event loop is about to wait) and no posted message is still
// queued, as on the device; what its paint drew reaches the screen at once, in one piece,
// so a frame costs one wake-up of the loop and one update of the screen.
#include <QAbstractEventDispatcher>
#include <QBackingStore>
#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cstring>
#include <utility>
#include <vector>

#include "coredll/host.h"
#include "pixel_ratio.h"
#include "window_record.h"
#include "window_seen.h"
#include "x11_present.h"

namespace {

std::vector<HWND>& QueuedWindows() {
  static std::vector<HWND> windows;
  return windows;
}

void PaintQueuedWindows() {
  if (PostedMessagesPending() > 0 || QueuedWindows().empty()) return;
  const std::vector<HWND> queued = std::exchange(QueuedWindows(), {});
  for (HWND window : queued) {
    if (!FindWindowRecord(window) || !window->paintQueued) continue;
    window->paintQueued = false;
    // A window that cannot be seen keeps what is invalid until it can (window_seen.h).
    if (window->widget->isVisible() && !window->invalid.isEmpty() && IsWindowSeen(window)) DispatchPaint(window);
  }
}

// Paints are dispatched each time the loop of this thread is about to wait.
void WatchIdleLoop() {
  static QPointer<QAbstractEventDispatcher> watched;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (dispatcher == nullptr || dispatcher == watched) return;
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, PaintQueuedWindows);
  watched = dispatcher;
}

// Whether a widget of the toolkit's own may lie over the window: a child of its widget, or a
// widget stacked above it or above one of its ancestors.
bool MayBeCovered(const QWidget* widget) {
  for (const QObject* child : widget->children())
    if (child->isWidgetType() && static_cast<const QWidget*>(child)->isVisible()) return true;
  for (const QWidget* level = widget; !level->isWindow(); level = level->parentWidget()) {
    const QObjectList& siblings = level->parentWidget()->children();
    for (qsizetype i = siblings.indexOf(level) + 1; i < siblings.size(); ++i) {
      const QObject* sibling = siblings[i];
      if (sibling->isWidgetType() && static_cast<const QWidget*>(sibling)->isVisible() &&
          static_cast<const QWidget*>(sibling)->geometry().intersects(level->geometry()))
        return true;
    }
  }
  return false;
}

// What a paint drew, copied straight into the top-level window's backing store and put on
// the screen (on X by one request of ours, else by the toolkit's flush), without the
// toolkit's widget repaint (its paint event and painter); false
// when the window may be covered or its screen image is not one to copy into, and then the
// toolkit repaints.
bool FlushDrawn(HWND window, const QRegion& drawn) {
  QWidget* widget = window->widget;
  QWidget* top = widget->window();
  QBackingStore* store = top->backingStore();
  QWindow* screenWindow = top->windowHandle();
  if (!widget->isVisible() || !widget->updatesEnabled() || store == nullptr || screenWindow == nullptr ||
      !screenWindow->isExposed() || MayBeCovered(widget))
    return false;
  const QPoint offset = widget->mapTo(top, QPoint(0, 0));
  // A frame's drawing is one rectangle: clipped as a rectangle, it takes one region, not five.
  const QRegion shown = drawn.rectCount() == 1
                            ? QRegion((drawn.boundingRect() & widget->rect()).translated(offset) & top->rect())
                            : (drawn & widget->rect()).translated(offset) & top->rect();
  if (shown.isEmpty()) return true;
  store->beginPaint(shown);
  const bool copied = CopyToScreenImage(window->backing, store->paintDevice(), offset, shown);
  store->endPaint();
  if (copied && !PutOnX11Window(screenWindow, *static_cast<QImage*>(store->paintDevice()), shown))
    store->flush(shown, screenWindow);
  return copied;
}

}  // namespace

int& PostedMessagesPending() {
  static int pending = 0;
  return pending;
}

void QueuePaint(HWND window) {
  if (window->paintQueued || window->invalid.isEmpty()) return;
  window->paintQueued = true;
  QueuedWindows().push_back(window);
  WatchIdleLoop();
}

void PresentWindow(HWND window, const QRect& area) {
  if (!FindWindowRecord(window)) return;
  if (window->presenting)
    window->drawn += area;
  else
    window->widget->update(area);
}

void ShowDrawn(HWND window) {
  const QRegion drawn = std::exchange(window->drawn, QRegion());
  if (!drawn.isEmpty() && !FlushDrawn(window, drawn)) window->widget->repaint(drawn);
}

bool CopyToScreenImage(const QImage& backing, QPaintDevice* device, QPoint origin, const QRegion& region) {
  if (device == nullptr || device->devType() != QInternal::Image) return false;
  auto* screen = static_cast<QImage*>(device);
  // Pixels go one to one while both images have the same device pixel ratio, onto an opaque
  // 32-bit format (the backing's pixels are opaque, so they are valid premultiplied too).
  const QImage::Format format = screen->format();
  if (screen->devicePixelRatio() != backing.devicePixelRatio() ||
      (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied &&
       format != QImage::Format_ARGB32))
    return false;
  const int ratio = ImageRatio(backing);
  const QPoint shift = origin * ratio;
  for (const QRect& area : region) {
    const QRect from =
        ToDevicePixels(area, ratio).translated(-shift) & backing.rect() & screen->rect().translated(-shift);
    if (from.isEmpty()) continue;
    const std::size_t bytes = static_cast<std::size_t>(from.width()) * 4;
    for (int y = from.top(); y <= from.bottom(); ++y)
      std::memcpy(screen->scanLine(y + shift.y()) + (from.left() + shift.x()) * 4,
                  backing.constScanLine(y) + from.left() * 4, bytes);
  }
  return true;
}

void PrepareDisplay() {
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
}
