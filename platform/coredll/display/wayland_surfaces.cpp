#include "display/wayland_surfaces.h"

#include <qpa/qplatformwindow.h>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaMethod>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <wayland-client.h>

#include <algorithm>
#include <cassert>
#include <memory>
#include <vector>

#include "display/wayland_link.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

enum class Kind { Bar, Placed, Popup };

// One window's role, from its making until its surface goes.
class Role : public QObject {
  Q_OBJECT

 public:
  Role(QWindow* window, wl_surface* surface, Kind kind) : window(window), surface(surface), kind(kind) {}
  ~Role() override;
  Role(const Role&) = delete;
  Role& operator=(const Role&) = delete;

  // Sends the state and waits for the compositor's first configure.
  bool Configure();
  void FollowPlace();

  QPointer<QWindow> window;
  wl_surface* surface;
  Kind kind;
  zwlr_layer_surface_v1* layer = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_popup* popup = nullptr;
  QScreen* screen = nullptr;
  QRect place;  // of a placed surface, in the toolkit's global coordinates
  zwlr_layer_shell_v1_layer layerLevel = ZWLR_LAYER_SHELL_V1_LAYER_TOP;
  bool configured = false;
  std::function<void()> closed;

 public slots:
  // The toolkit is about to destroy the window's surface (when it hides the window): the
  // role goes first.
  void SurfaceGoing();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

std::vector<std::unique_ptr<Role>>& Roles() {
  static std::vector<std::unique_ptr<Role>> roles;
  return roles;
}

Role* FindRole(const QWindow* window) {
  for (const auto& role : Roles())
    if (role->window == window) return role.get();
  return nullptr;
}

// Roles ended while no event loop runs, as when the program ends: a deferred deletion would
// never come, so they are deleted with the application.
std::vector<std::unique_ptr<Role>>& RetiredRoles() {
  static std::vector<std::unique_ptr<Role>> retired;
  return retired;
}

void DeleteRetiredRoles() { RetiredRoles().clear(); }

// Whether placed surfaces can change their layer (the layer shell's second version).
bool PlacedSurfacesRestack() {
  WaylandLink* link = TheWaylandLink();
  return link != nullptr && link->layerShellVersion >= 2;
}

// The newest placed surface (the innermost of nested dialogs, the only one a person can use)
// lies on the overlay layer, the others on the top layer under it: compositors order the
// surfaces of one layer each their own way (sway puts a newer one under the older), but every
// one of them shows the overlay layer over the top layer.
void StackPlacedSurfaces() {
  if (!PlacedSurfacesRestack()) return;
  Role* newest = nullptr;
  for (const auto& role : Roles())
    if (role->kind == Kind::Placed && role->layer != nullptr) newest = role.get();
  for (const auto& role : Roles()) {
    if (role->kind != Kind::Placed || role->layer == nullptr) continue;
    const auto level = role.get() == newest ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_TOP;
    if (role->layerLevel == level) continue;
    role->layerLevel = level;
    zwlr_layer_surface_v1_set_layer(role->layer, level);
    if (role->configured) wl_surface_commit(role->surface);
  }
  wl_display_flush(TheWaylandLink()->display);
}

void EndRole(Role* ending) {
  auto& roles = Roles();
  const auto found =
      std::find_if(roles.begin(), roles.end(), [ending](const auto& role) { return role.get() == ending; });
  if (found == roles.end()) return;
  std::unique_ptr<Role> role = std::move(*found);
  roles.erase(found);
  if (role->kind == Kind::Placed) StackPlacedSurfaces();
  if (QThread::currentThread()->loopLevel() > 0) {
    role.release()->deleteLater();  // it may be in one of its own handlers
    return;
  }
  if (RetiredRoles().empty()) qAddPostRoutine(DeleteRetiredRoles);
  RetiredRoles().push_back(std::move(role));
}

Role::~Role() {
  if (popup) xdg_popup_destroy(popup);
  if (xdgSurface) xdg_surface_destroy(xdgSurface);
  if (layer) zwlr_layer_surface_v1_destroy(layer);
  if (WaylandLink* link = TheWaylandLink()) wl_display_flush(link->display);
}

void Role::SurfaceGoing() {
  if (popup) xdg_popup_destroy(std::exchange(popup, nullptr));
  if (xdgSurface) xdg_surface_destroy(std::exchange(xdgSurface, nullptr));
  if (layer) zwlr_layer_surface_v1_destroy(std::exchange(layer, nullptr));
  EndRole(this);
}

bool Role::eventFilter(QObject*, QEvent* event) {
  if (kind == Kind::Placed && layer && event->type() == QEvent::Resize && window->size() != place.size()) {
    place.setSize(window->size());
    FollowPlace();
  }
  return false;
}

// A placed surface sits at its place on its output, whatever the others reserve. The
// toolkit's own idea of the window's position is not used: it knows none on Wayland.
void Role::FollowPlace() {
  const QPoint offset = place.topLeft() - screen->geometry().topLeft();
  zwlr_layer_surface_v1_set_margin(layer, offset.y(), 0, 0, offset.x());
  zwlr_layer_surface_v1_set_size(layer, static_cast<uint32_t>(std::max(place.width(), 1)),
                                 static_cast<uint32_t>(std::max(place.height(), 1)));
  if (configured) {
    wl_surface_commit(surface);
    wl_display_flush(TheWaylandLink()->display);
  }
}

bool Role::Configure() {
  wl_surface_commit(surface);
  for (int answers = 0; !configured && answers < 3; ++answers)
    if (!WaylandRoundTrip()) return false;
  return configured;
}

void LayerConfigured(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height) {
  auto* role = static_cast<Role*>(data);
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  role->configured = true;
  // The bar takes the output's width; the height it has is the one it asked for.
  if (role->kind == Kind::Bar && role->window && width > 0 && height > 0 &&
      role->window->size() != QSize(int(width), int(height)))
    role->window->resize(int(width), int(height));
}

void LayerClosed(void* data, zwlr_layer_surface_v1*) {
  auto* role = static_cast<Role*>(data);
  const std::function<void()> closed = role->closed;
  role->SurfaceGoing();
  if (closed) QTimer::singleShot(0, closed);
}

const zwlr_layer_surface_v1_listener LAYER_LISTENER = {LayerConfigured, LayerClosed};

void XdgConfigured(void* data, xdg_surface* surface, uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  static_cast<Role*>(data)->configured = true;
}

const xdg_surface_listener XDG_SURFACE_LISTENER = {XdgConfigured};

void PopupPlaced(void*, xdg_popup*, int32_t, int32_t, int32_t, int32_t) {}

// The compositor dismissed the popup (a click elsewhere): the window closes as it would on Escape.
void PopupDone(void* data, xdg_popup*) {
  QPointer<QWindow> window = static_cast<Role*>(data)->window;
  QTimer::singleShot(0, [window] {
    if (window) window->close();
  });
}

void PopupRepositioned(void*, xdg_popup*, uint32_t) {}

const xdg_popup_listener POPUP_LISTENER = {PopupPlaced, PopupDone, PopupRepositioned};

// A new role for the window's surface, ended before the toolkit destroys the surface.
Role* NewRole(QWindow* window, Kind kind) {
  assert(window->flags() & Qt::BypassWindowManagerHint);
  wl_surface* surface = WindowSurface(window);
  if (surface == nullptr || FindRole(window)) return nullptr;
  Roles().push_back(std::make_unique<Role>(window, surface, kind));
  Role* role = Roles().back().get();
  if (auto* platform = dynamic_cast<QObject*>(window->handle())) {
    const int signal = platform->metaObject()->indexOfSignal("wlSurfaceDestroyed()");
    const int slot = role->metaObject()->indexOfSlot("SurfaceGoing()");
    if (signal >= 0)
      QObject::connect(platform, platform->metaObject()->method(signal), role, role->metaObject()->method(slot),
                       Qt::DirectConnection);
  }
  QObject::connect(window, &QObject::destroyed, role, &Role::SurfaceGoing);
  window->installEventFilter(role);
  return role;
}

zwlr_layer_surface_v1* NewLayer(Role* role, QScreen* screen, zwlr_layer_shell_v1_layer layer) {
  WaylandLink* link = TheWaylandLink();
  role->screen = screen;
  role->layer =
      zwlr_layer_shell_v1_get_layer_surface(link->layerShell, role->surface, ScreenOutput(screen), layer, "glimline");
  zwlr_layer_surface_v1_add_listener(role->layer, &LAYER_LISTENER, role);
  return role->layer;
}

}  // namespace

bool OffersLayerSurfaces() {
  WaylandLink* link = TheWaylandLink();
  return link != nullptr && link->layerShell != nullptr;
}

bool MakeBarSurface(QWindow* window, QScreen* screen, bool bottom, int height, std::function<void()> closed) {
  if (!OffersLayerSurfaces()) return false;
  Role* role = NewRole(window, Kind::Bar);
  if (role == nullptr) return false;
  role->closed = std::move(closed);
  zwlr_layer_surface_v1* layer = NewLayer(role, screen, ZWLR_LAYER_SHELL_V1_LAYER_TOP);
  zwlr_layer_surface_v1_set_anchor(layer,
                                   (bottom ? ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM : ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP) |
                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  // Keys reach the bar once it is tapped (its menu's keys), where the compositor can give them
  // on demand; never all the time, which would take them from every other window.
  zwlr_layer_surface_v1_set_keyboard_interactivity(layer, TheWaylandLink()->layerShellVersion >= 4
                                                              ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND
                                                              : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  SetBarSurfaceHeight(window, height);
  return role->Configure();
}

void SetBarSurfaceHeight(QWindow* window, int height) {
  Role* role = FindRole(window);
  if (role == nullptr || role->kind != Kind::Bar || role->layer == nullptr) return;
  height = std::max(height, 1);
  zwlr_layer_surface_v1_set_size(role->layer, 0, static_cast<uint32_t>(height));
  zwlr_layer_surface_v1_set_exclusive_zone(role->layer, height);
  if (role->configured) {
    wl_surface_commit(role->surface);
    wl_display_flush(TheWaylandLink()->display);
  }
}

bool MakePlacedSurface(QWindow* window, QScreen* screen, const QRect& place) {
  if (!OffersLayerSurfaces() || screen == nullptr) return false;
  Role* role = NewRole(window, Kind::Placed);
  if (role == nullptr) return false;
  role->layerLevel = PlacedSurfacesRestack() ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_TOP;
  zwlr_layer_surface_v1* layer = NewLayer(role, screen, role->layerLevel);
  zwlr_layer_surface_v1_set_anchor(layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
  zwlr_layer_surface_v1_set_exclusive_zone(layer, -1);
  zwlr_layer_surface_v1_set_keyboard_interactivity(layer, TheWaylandLink()->layerShellVersion >= 4
                                                              ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND
                                                              : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
  role->place = place;
  role->FollowPlace();
  StackPlacedSurfaces();  // the surfaces it opens over go under it
  return role->Configure();
}

void MovePlacedSurface(QWindow* window, const QRect& place) {
  Role* role = FindRole(window);
  if (role == nullptr || role->kind != Kind::Placed || role->layer == nullptr || role->place == place) return;
  role->place = place;
  role->FollowPlace();
}

bool HasLayerSurface(const QWindow* window) {
  const Role* role = FindRole(window);
  return role != nullptr && role->layer != nullptr;
}

QRect PlacedSurfacePlace(const QWindow* window) {
  const Role* role = FindRole(window);
  return role != nullptr && role->kind == Kind::Placed && role->layer != nullptr ? role->place : QRect();
}

bool MakePopupSurface(QWindow* popup, QWindow* parent, QPoint at, QSize size) {
  WaylandLink* link = TheWaylandLink();
  Role* parentRole = FindRole(parent);
  if (link == nullptr || link->shell == nullptr || parentRole == nullptr || parentRole->layer == nullptr) return false;
  Role* role = NewRole(popup, Kind::Popup);
  if (role == nullptr) return false;
  xdg_positioner* positioner = xdg_wm_base_create_positioner(link->shell);
  xdg_positioner_set_size(positioner, std::max(size.width(), 1), std::max(size.height(), 1));
  xdg_positioner_set_anchor_rect(positioner, at.x(), at.y(), 1, 1);
  xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
  xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
  xdg_positioner_set_constraint_adjustment(positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                                                           XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y |
                                                           XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
  role->xdgSurface = xdg_wm_base_get_xdg_surface(link->shell, role->surface);
  xdg_surface_add_listener(role->xdgSurface, &XDG_SURFACE_LISTENER, role);
  role->popup = xdg_surface_get_popup(role->xdgSurface, nullptr, positioner);
  xdg_positioner_destroy(positioner);
  xdg_popup_add_listener(role->popup, &POPUP_LISTENER, role);
  zwlr_layer_surface_v1_get_popup(parentRole->layer, role->popup);
  if (wl_seat* seat = InputSeat(); seat != nullptr && LastInputSerial() != 0)
    xdg_popup_grab(role->popup, seat, LastInputSerial());
  return role->Configure();
}

#include "wayland_surfaces.moc"
