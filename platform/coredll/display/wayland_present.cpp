#include "display/wayland_present.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <vector>

#include "display/wayland_link.h"
#include "gdi/pixel_ratio.h"
#include "user/window_seen.h"

namespace {

constexpr std::size_t MOST_BUFFERS = 4;
// A frame asked for and not answered for this long: the compositor does not show the surface
// (window_seen.h); the next answer says it does again.
constexpr qint64 FRAME_SILENCE_MS = 1000;

// A shared-memory buffer the size of the widget's image.
struct ShmBuffer {
  wl_buffer* buffer = nullptr;
  std::uint8_t* pixels = nullptr;
  std::size_t bytes = 0;
  QRegion stale;      // device pixels changed since this buffer was written
  bool held = false;  // the compositor may read it
  ~ShmBuffer() {
    if (buffer) wl_buffer_destroy(buffer);
    if (pixels) munmap(pixels, bytes);
  }
};

void Released(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->held = false; }
const wl_buffer_listener BUFFER_LISTENER = {Released};

std::unique_ptr<ShmBuffer> MakeBuffer(wl_shm* shm, QSize pixels) {
  auto made = std::make_unique<ShmBuffer>();
  const int stride = pixels.width() * 4;
  made->bytes = static_cast<std::size_t>(stride) * pixels.height();
  const int file = memfd_create("glimline-frame", MFD_CLOEXEC);
  if (file < 0) return nullptr;
  if (ftruncate(file, static_cast<off_t>(made->bytes)) != 0) {
    close(file);
    return nullptr;
  }
  void* mapped = mmap(nullptr, made->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  if (mapped == MAP_FAILED) {
    close(file);
    return nullptr;
  }
  made->pixels = static_cast<std::uint8_t*>(mapped);
  wl_shm_pool* pool = wl_shm_create_pool(shm, file, static_cast<int32_t>(made->bytes));
  made->buffer = wl_shm_pool_create_buffer(pool, 0, pixels.width(), pixels.height(), stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(file);
  wl_buffer_add_listener(made->buffer, &BUFFER_LISTENER, made.get());
  made->stale = QRect(QPoint(0, 0), pixels);
  return made;
}

// A widget's own surface over its top-level window's.
struct Pane {
  QPointer<QWidget> widget;
  QPointer<QWindow> top;
  wl_surface* parent = nullptr;
  wl_surface* surface = nullptr;
  wl_subsurface* subsurface = nullptr;
  QPoint position;  // on the parent surface
  QSize pixels;
  int ratio = 1;
  std::vector<std::unique_ptr<ShmBuffer>> buffers;
  ShmBuffer* waiting = nullptr;  // written, not yet committed
  QRegion waitingDamage;
  wl_callback* frame = nullptr;  // asked for, not yet answered
  QElapsedTimer asked;           // since the frame was asked for
  bool shown = false;            // a buffer is attached
  ~Pane() {
    if (frame) {
      wl_callback_destroy(frame);
      if (top) SetSurfaceSeen(top, true);  // no answer is awaited any more: nothing says otherwise
    }
    buffers.clear();
    if (subsurface) wl_subsurface_destroy(subsurface);
    if (surface) wl_surface_destroy(surface);
  }
};

std::vector<std::unique_ptr<Pane>>& Panes() {
  static std::vector<std::unique_ptr<Pane>> panes;
  return panes;
}

Pane* FindPane(const QWidget* widget) {
  for (const auto& pane : Panes())
    if (pane->widget == widget) return pane.get();
  return nullptr;
}

void DropPane(const QWidget* widget) {
  auto& panes = Panes();
  panes.erase(std::remove_if(panes.begin(), panes.end(),
                             [widget](const auto& pane) { return pane->widget == widget || pane->widget.isNull(); }),
              panes.end());
  if (WaylandLink* link = TheWaylandLink()) wl_display_flush(link->display);
}

void DropPanesOf(const QWindow* top) {
  auto& panes = Panes();
  panes.erase(std::remove_if(panes.begin(), panes.end(), [top](const auto& pane) { return pane->top == top; }),
              panes.end());
}

// A top-level window's surface goes when the window hides: so do the panes over it.
class TopWatch : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide) DropPanesOf(static_cast<QWindow*>(watched));
    return false;
  }
};

void Commit(Pane& pane);

void FrameAsked(void* data, wl_callback* callback, uint32_t) {
  auto* pane = static_cast<Pane*>(data);
  assert(pane->frame == callback);
  wl_callback_destroy(callback);
  pane->frame = nullptr;
  SetSurfaceSeen(pane->top, true);
  if (pane->waiting) Commit(*pane);
}
const wl_callback_listener FRAME_LISTENER = {FrameAsked};

// Attaches the waiting buffer with its damage and asks for the next frame.
void Commit(Pane& pane) {
  assert(pane.waiting && !pane.frame);
  ShmBuffer* buffer = std::exchange(pane.waiting, nullptr);
  wl_surface_attach(pane.surface, buffer->buffer, 0, 0);
  for (const QRect& area : std::exchange(pane.waitingDamage, QRegion()))
    wl_surface_damage_buffer(pane.surface, area.x(), area.y(), area.width(), area.height());
  pane.frame = wl_surface_frame(pane.surface);
  pane.asked.start();
  wl_callback_add_listener(pane.frame, &FRAME_LISTENER, &pane);
  wl_surface_commit(pane.surface);
  buffer->held = true;
  pane.shown = true;
  wl_display_flush(TheWaylandLink()->display);
}

// A new surface over the parent, taking no input, showing nothing until its first frame.
std::unique_ptr<Pane> MakePane(const WaylandLink& link, QWidget* widget, QWindow* top, wl_surface* parent, int ratio,
                               QSize pixels) {
  auto pane = std::make_unique<Pane>();
  pane->widget = widget;
  pane->top = top;
  pane->parent = parent;
  pane->ratio = ratio;
  pane->pixels = pixels;
  pane->surface = wl_compositor_create_surface(link.compositor);
  pane->subsurface = wl_subcompositor_get_subsurface(link.subcompositor, pane->surface, parent);
  wl_subsurface_set_desync(pane->subsurface);
  wl_region* nothing = wl_compositor_create_region(link.compositor);
  wl_surface_set_input_region(pane->surface, nothing);
  wl_region_destroy(nothing);
  wl_surface_set_buffer_scale(pane->surface, ratio);
  pane->position = QPoint(-1, -1);
  static TopWatch topWatch;
  top->removeEventFilter(&topWatch);
  top->installEventFilter(&topWatch);
  QObject::connect(widget, &QObject::destroyed, [widget] { DropPane(widget); });
  return pane;
}

// The buffer to write: the one waiting for a frame, else one the compositor does not read.
ShmBuffer* FreeBuffer(const WaylandLink& link, Pane& pane) {
  if (pane.waiting) return pane.waiting;
  for (const auto& buffer : pane.buffers)
    if (!buffer->held) return buffer.get();
  if (pane.buffers.size() == MOST_BUFFERS) return nullptr;
  std::unique_ptr<ShmBuffer> made = MakeBuffer(link.shm, pane.pixels);
  if (!made) return nullptr;
  pane.buffers.push_back(std::move(made));
  return pane.buffers.back().get();
}

// Copies the image's pixels over the area (device pixels) into the buffer, row by row.
void CopyArea(const QImage& image, ShmBuffer& buffer, const QRect& area, int stride) {
  const std::size_t bytes = static_cast<std::size_t>(area.width()) * 4;
  for (int y = area.top(); y <= area.bottom(); ++y)
    std::memcpy(buffer.pixels + static_cast<std::size_t>(y) * stride + area.left() * 4,
                image.constScanLine(y) + area.left() * 4, bytes);
}

}  // namespace

bool PresentOnWayland(QWidget* widget, const QImage& image, const QRegion& region) {
  WaylandLink* link = TheWaylandLink();
  if (link == nullptr || link->subcompositor == nullptr || link->shm == nullptr) return false;
  const QImage::Format format = image.format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return false;
  const int ratio = ImageRatio(image);
  QWidget* topWidget = widget->window();
  QWindow* top = topWidget->windowHandle();
  if (top == nullptr || widget->devicePixelRatioF() != ratio) return false;
  Pane* pane = FindPane(widget);
  if (pane && (pane->top != top || pane->pixels != image.size() || pane->ratio != ratio)) {
    DropPane(widget);
    pane = nullptr;
  }
  if (pane == nullptr) {
    wl_surface* parent = WindowSurface(top);
    if (parent == nullptr) return false;
    Panes().push_back(MakePane(*link, widget, top, parent, ratio, image.size()));
    pane = Panes().back().get();
  }
  // Where the widget lies on its window's surface, inside any frame the toolkit draws there.
  const QMargins frame = top->frameMargins();
  const QPoint position = widget->mapTo(topWidget, QPoint(0, 0)) + QPoint(frame.left(), frame.top());
  if (position != pane->position) {
    pane->position = position;
    wl_subsurface_set_position(pane->subsurface, position.x(), position.y());
    wl_surface_commit(pane->parent);  // a subsurface's place is the parent's state
  }
  // Frames keep waiting while the compositor does not show the surface: it cannot be seen.
  if (pane->frame != nullptr && pane->asked.hasExpired(FRAME_SILENCE_MS)) SetSurfaceSeen(top, false);
  ShmBuffer* buffer = FreeBuffer(*link, *pane);
  if (buffer == nullptr) return false;
  const QRect bounds = image.rect();
  QRegion changed;
  for (const QRect& area : region) changed += ToDevicePixels(area, ratio) & bounds;
  const int stride = image.width() * 4;
  for (const QRect& area : buffer->stale + changed) CopyArea(image, *buffer, area & bounds, stride);
  buffer->stale = QRegion();
  for (const auto& other : pane->buffers)
    if (other.get() != buffer) other->stale += changed;
  pane->waiting = buffer;
  pane->waitingDamage += pane->shown ? changed : QRegion(bounds);
  if (pane->frame == nullptr) Commit(*pane);
  return true;
}

void WithdrawFromWayland(QWidget* widget) {
  if (FindPane(widget) == nullptr) return;
  DropPane(widget);
  widget->update();  // what lay under the surface is drawn again
}

bool WaylandFrameWaits(const QWidget* widget) {
  const Pane* pane = FindPane(widget);
  return pane != nullptr && pane->frame != nullptr;
}

bool HasOwnSurface(const QWidget* widget) { return FindPane(widget) != nullptr; }
