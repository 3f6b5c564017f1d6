// The presentation seam: what a paint drew goes to the screen by the presenter of the
// platform in use, else through the toolkit's backing store and its flush.
#include <QBackingStore>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <cstring>

#include "display/display.h"
#include "display/wayland_present.h"
#include "display/wayland_surfaces.h"
#include "display/x11_present.h"
#include "display/x11_visibility.h"
#include "gdi/pixel_ratio.h"
#include "trace/trace.h"

namespace {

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

// Says on the paint trace how a widget's frames reach the screen, once each time that changes.
void TracePath(QWidget* widget, const char* path) {
  if (!IsTraceOn(TraceChannel::Paint)) return;
  static constexpr const char* PROPERTY = "glimlinePresentPath";
  if (widget->property(PROPERTY).toByteArray() == path) return;
  widget->setProperty(PROPERTY, QByteArray(path));
  WriteTrace(TraceChannel::Paint, "%s %p: frames %s", widget->metaObject()->className(), static_cast<void*>(widget),
             path);
}

// The toolkit's path, and the X11 presenter's source: the drawn pixels copied straight into
// the top-level window's backing store (without the toolkit's widget repaint, its paint event
// and painter), then put on the X window by one request of ours, or flushed by the toolkit.
bool PresentThroughBackingStore(QWidget* widget, const QImage& image, const QRegion& drawn) {
  QWidget* top = widget->window();
  QBackingStore* store = top->backingStore();
  QWindow* screenWindow = top->windowHandle();
  if (store == nullptr) return false;
  const QPoint offset = widget->mapTo(top, QPoint(0, 0));
  // A frame's drawing is one rectangle: clipped as a rectangle, it takes one region, not five.
  const QRegion shown = drawn.rectCount() == 1
                            ? QRegion((drawn.boundingRect() & widget->rect()).translated(offset) & top->rect())
                            : (drawn & widget->rect()).translated(offset) & top->rect();
  if (shown.isEmpty()) return true;
  store->beginPaint(shown);
  const bool copied = CopyToScreenImage(image, store->paintDevice(), offset, shown);
  store->endPaint();
  if (!copied) return false;
  if (PutOnX11Window(screenWindow, *static_cast<QImage*>(store->paintDevice()), shown)) {
    TracePath(widget, "put on the X window directly");
  } else {
    store->flush(shown, screenWindow);
    TracePath(widget, "flushed by the toolkit's backing store");
  }
  return true;
}

}  // namespace

bool PresentDrawn(QWidget* widget, const QImage& image, const QRegion& drawn) {
  QWindow* screenWindow = widget->window()->windowHandle();
  if (!widget->isVisible() || !widget->updatesEnabled() || screenWindow == nullptr || !screenWindow->isExposed())
    return false;
  if (MayBeCovered(widget)) {
    WithdrawFromWayland(widget);
    TracePath(widget, "left to the toolkit: a widget may lie over it");
    return false;
  }
  if (PresentOnWayland(widget, image, drawn)) {
    TracePath(widget, "committed on a Wayland surface of its own");
    return true;
  }
  WithdrawFromWayland(widget);
  return PresentThroughBackingStore(widget, image, drawn);
}

bool CopyToScreenImage(const QImage& image, QPaintDevice* device, QPoint origin, const QRegion& region) {
  if (device == nullptr || device->devType() != QInternal::Image) return false;
  auto* screen = static_cast<QImage*>(device);
  // Pixels go one to one while both images have the same device pixel ratio, onto an opaque
  // 32-bit format (the window's pixels are opaque, so they are valid premultiplied too).
  const QImage::Format format = screen->format();
  if (screen->devicePixelRatio() != image.devicePixelRatio() ||
      (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied &&
       format != QImage::Format_ARGB32))
    return false;
  const int ratio = ImageRatio(image);
  const QPoint shift = origin * ratio;
  for (const QRect& area : region) {
    const QRect from =
        ToDevicePixels(area, ratio).translated(-shift) & image.rect() & screen->rect().translated(-shift);
    if (from.isEmpty()) continue;
    const std::size_t bytes = static_cast<std::size_t>(from.width()) * 4;
    for (int y = from.top(); y <= from.bottom(); ++y)
      std::memcpy(screen->scanLine(y + shift.y()) + (from.left() + shift.x()) * 4,
                  image.constScanLine(y) + from.left() * 4, bytes);
  }
  return true;
}

void FollowToolkitPaint(QWidget* widget, const QImage& image, const QRegion& region) {
  if (HasOwnSurface(widget)) PresentOnWayland(widget, image, region);
}

bool FrameWaits(const QWidget* widget) { return WaylandFrameWaits(widget); }

void FollowVisibility(QWindow* surface) { WatchX11Visibility(surface); }
