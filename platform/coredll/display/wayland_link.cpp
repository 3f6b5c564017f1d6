/*
 * Borrows the Wayland connection Qt already holds and binds its own globals on it, on a separate
 * event queue. TheWaylandLink makes the link on first request and keeps it in theLink; the
 * surface, output, seat and serial lookups go through it before asking Qt's native interface.
 * Listeners run when DispatchWayland is called as the event loop is about to block, or inside a
 * blocking WaylandRoundTrip. Those two do not make the link themselves: without one, the first
 * does nothing and the second returns false.
 */
#include "display/wayland_link.h"

#include <qpa/qplatformnativeinterface.h>
#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <wayland-client.h>

#include <cstring>
#include <optional>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

constexpr unsigned LAYER_SHELL_VERSION = 4;

QPlatformNativeInterface* Native() { return QGuiApplication::platformNativeInterface(); }

void Announce(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  auto* found = static_cast<WaylandLink*>(data);
  // Binding above the announced version is a protocol error, so the lower number wins: a
  // compositor announcing 6 is bound at 4, one announcing 3 at 3.
  auto bind = [&](const wl_interface* wanted, unsigned most) {
    return wl_registry_bind(registry, name, wanted, std::min<unsigned>(version, most));
  };
  if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !found->compositor)
    found->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0 && !found->subcompositor)
    found->subcompositor = static_cast<wl_subcompositor*>(bind(&wl_subcompositor_interface, 1));
  else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !found->shm)
    found->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && !found->shell)
    found->shell = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 2));
  else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 && !found->layerShell) {
    found->layerShell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, LAYER_SHELL_VERSION));
    found->layerShellVersion = std::min<unsigned>(version, LAYER_SHELL_VERSION);
  }
}

void Withdraw(void*, wl_registry*, uint32_t) {}

const wl_registry_listener REGISTRY_LISTENER = {Announce, Withdraw};

void AnswerPing(void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }

const xdg_wm_base_listener SHELL_LISTENER = {AnswerPing};

// The queue's events are handled each time the loop is about to wait.
void WatchIdleLoop() {
  // The QPointer clears itself when the dispatcher dies, so a later one at the same address is
  // still connected.
  static QPointer<QAbstractEventDispatcher> watched;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (dispatcher == nullptr || dispatcher == watched) return;
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, DispatchWayland);
  watched = dispatcher;
}

std::optional<WaylandLink> theLink;
const QGuiApplication* linkedApplication = nullptr;

// Binds the globals on a queue of this library's own.
void Connect(wl_display* display) {
  theLink.emplace();
  theLink->display = display;
  theLink->queue = wl_display_create_queue(display);
  // A proxy inherits its queue from the one that creates it. The wrapper puts the registry, and
  // all that is bound through it, on the new queue while Qt's display proxy keeps its own.
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), theLink->queue);
  theLink->registry = wl_display_get_registry(wrapped);
  wl_proxy_wrapper_destroy(wrapped);
  wl_registry_add_listener(theLink->registry, &REGISTRY_LISTENER, &*theLink);
  // The globals are announced during this wait, so the link's pointers are filled only after it; a
  // missing global stays null.
  wl_display_roundtrip_queue(display, theLink->queue);
  if (theLink->shell) xdg_wm_base_add_listener(theLink->shell, &SHELL_LISTENER, nullptr);
  WatchIdleLoop();
}

}  // namespace

WaylandLink* TheWaylandLink() {
  // A null result is remembered too: after a failed attempt the same application gets null without
  // another try.
  if (qGuiApp == linkedApplication) return theLink ? &*theLink : nullptr;
  linkedApplication = qGuiApp;
  theLink.reset();  // the connection it was made on is gone with its application
  if (qGuiApp == nullptr || !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return nullptr;
  QObject::connect(qGuiApp, &QObject::destroyed, [] {
    theLink.reset();
    linkedApplication = nullptr;
  });
  auto* display = static_cast<wl_display*>(Native()->nativeResourceForIntegration("wl_display"));
  if (display == nullptr) return nullptr;
  Connect(display);
  return &*theLink;
}

wl_surface* WindowSurface(QWindow* window) {
  if (TheWaylandLink() == nullptr || window == nullptr) return nullptr;
  // Without a platform window there is no surface to ask for.
  window->create();
  return static_cast<wl_surface*>(Native()->nativeResourceForWindow("surface", window));
}

wl_output* ScreenOutput(QScreen* screen) {
  if (TheWaylandLink() == nullptr || screen == nullptr) return nullptr;
  return static_cast<wl_output*>(Native()->nativeResourceForScreen("output", screen));
}

wl_seat* InputSeat() {
  return TheWaylandLink() ? static_cast<wl_seat*>(Native()->nativeResourceForIntegration("wl_seat")) : nullptr;
}

unsigned LastInputSerial() {
  if (TheWaylandLink() == nullptr) return 0;
  // The serial travels in the pointer's own value; it is not an address to read from.
  return static_cast<unsigned>(reinterpret_cast<quintptr>(Native()->nativeResourceForIntegration("serial")));
}

void DispatchWayland() {
  if (!theLink) return;
  // This takes only events already queued and does not block; the flush then sends requests the
  // handlers made, such as a pong.
  wl_display_dispatch_queue_pending(theLink->display, theLink->queue);
  wl_display_flush(theLink->display);
}

bool WaylandRoundTrip() { return theLink && wl_display_roundtrip_queue(theLink->display, theLink->queue) >= 0; }
