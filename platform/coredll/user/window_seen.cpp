#include "user/window_seen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWindow>

#include <map>
#include <utility>

#include "display/display.h"
#include "user/window_record.h"

namespace {

struct SurfaceState {
  bool exposed = true;  // the toolkit's last word: exposed (mapped, on this workspace)
  bool minimized = false;
  bool presented = true;  // a presenter's last word: some of it is shown
  bool watched = false;
  bool Seen() const { return exposed && !minimized && presented; }
};

std::map<const QWindow*, SurfaceState>& Surfaces() {
  static std::map<const QWindow*, SurfaceState> surfaces;
  return surfaces;
}

// A change of whether the surface is seen reaches its windows: their timers are paced
// anew, and seen again, what waits to be painted is painted.
void Apply(QWindow* surface, bool seen) {
  for (HWND window : WindowsOnSurface(surface)) {
    PaceTimers(window);
    if (seen) QueuePaint(window);
  }
}

template <typename Change>
void Update(QWindow* surface, Change change) {
  SurfaceState& state = Surfaces()[surface];
  const bool before = state.Seen();
  change(state);
  if (state.Seen() != before) Apply(surface, state.Seen());
}

// Reads the toolkit's word from the surface's expose and state events, after the toolkit has
// taken them in.
class SurfaceWatch : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Expose && event->type() != QEvent::WindowStateChange) return false;
    auto* surface = static_cast<QWindow*>(object);
    const bool wasExposed = Surfaces()[surface].exposed;
    Update(surface, [surface](SurfaceState& state) {
      state.exposed = surface->isExposed();
      state.minimized = surface->windowStates() & Qt::WindowMinimized;
    });
    if (!wasExposed && surface->isExposed()) FollowVisibility(surface);  // mapped again
    return false;
  }
};

SurfaceWatch* Watch() {
  static QPointer<SurfaceWatch> watch;
  if (watch == nullptr) {
    watch = new SurfaceWatch;
    watch->setParent(QCoreApplication::instance());
  }
  return watch;
}

}  // namespace

void SetSurfaceSeen(QWindow* surface, bool seen) {
  if (surface != nullptr) Update(surface, [seen](SurfaceState& state) { state.presented = seen; });
}

bool IsWindowSeen(HWND window) {
  const QWindow* surface = window->widget->window()->windowHandle();
  const auto found = surface != nullptr ? Surfaces().find(surface) : Surfaces().end();
  return found == Surfaces().end() || found->second.Seen();
}

void WatchSurface(QWindow* surface) {
  if (surface == nullptr || std::exchange(Surfaces()[surface].watched, true)) return;
  surface->installEventFilter(Watch());
  QObject::connect(surface, &QObject::destroyed, [surface] { Surfaces().erase(surface); });
  // The windows may come from a surface that went while it was not seen.
  Apply(surface, Surfaces()[surface].Seen());
  FollowVisibility(surface);
}
