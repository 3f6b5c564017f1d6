// What is known of the application's Wayland connection, for the display files of this
// library: the toolkit's display and its windows' surfaces (through its native interface),
// and the globals this library binds itself on an event queue of its own. That queue's
// events are handled on the user-interface thread each time its loop is about to wait (the
// toolkit reads the connection and wakes the loop whenever anything arrives), and while a
// caller waits for an answer.
#pragma once

struct wl_compositor;
struct wl_display;
struct wl_event_queue;
struct wl_output;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_subcompositor;
struct wl_surface;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
class QScreen;
class QWindow;

struct WaylandLink {
  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;
  wl_registry* registry = nullptr;  // the globals' announcements, kept for the program's life
  wl_compositor* compositor = nullptr;
  wl_subcompositor* subcompositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* shell = nullptr;
  zwlr_layer_shell_v1* layerShell = nullptr;  // null where the compositor offers none
  unsigned layerShellVersion = 0;
};

// The link, or null when the application does not run on Wayland. Found when first asked,
// forgotten with the application.
WaylandLink* TheWaylandLink();
// The surface of a window's platform window (made now if need be), or null.
wl_surface* WindowSurface(QWindow* window);
// The output of a screen, or null.
wl_output* ScreenOutput(QScreen* screen);
// The input seat and the serial of its last input event, for a popup's grab (null, 0 when
// the toolkit does not tell).
wl_seat* InputSeat();
unsigned LastInputSerial();
// Handles what has arrived on the link's queue and sends what was asked.
void DispatchWayland();
// Sends what was asked and waits for the compositor to have answered all of it; false when
// the connection failed.
bool WaylandRoundTrip();
