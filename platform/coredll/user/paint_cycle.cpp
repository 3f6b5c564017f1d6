// The paint cycle of the windows: a window made invalid is painted when the thread has
// nothing else to do (the event loop is about to wait) and no posted message is still
// queued, as on the device; what its paint drew reaches the screen at once, in one piece,
// so a frame costs one wake-up of the loop and one update of the screen.
#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

#include "display/display.h"
#include "user/window_record.h"
#include "user/window_seen.h"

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
  if (!drawn.isEmpty() && !PresentDrawn(window->widget, window->backing, drawn)) window->widget->repaint(drawn);
}
