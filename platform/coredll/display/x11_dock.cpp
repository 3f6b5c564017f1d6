/*
 * Sets window-manager hints as properties on a widget's X window, over the toolkit's own xcb
 * connection. Each entry point fetches that connection and does nothing without one. MarkAsDock
 * writes the type and desktop before the window is mapped; ReserveScreenEdge later turns the final
 * geometry into strut values.
 */
#include "display/x11_dock.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr std::uint32_t ALL_DESKTOPS = 0xFFFFFFFF;

// Null while no application object exists as well as on another platform, so callers need only
// this one check.
xcb_connection_t* X11Connection() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

template <typename Reply>
using ReplyHolder = std::unique_ptr<Reply, decltype(&std::free)>;

// Waits for the server's reply; the 0 makes the server create a name it does not know yet. A
// failed request gives XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  ReplyHolder<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr), &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

void SetCardinals(xcb_connection_t* connection, xcb_window_t window, const char* name, xcb_atom_t type,
                  const std::uint32_t* values, std::uint32_t count) {
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, Atom(connection, name), type, 32, count, values);
}

// The root window's height, or 0.
int RootHeight(xcb_connection_t* connection, xcb_window_t window) {
  // The window's own geometry is asked for only because its reply names the root window.
  ReplyHolder<xcb_get_geometry_reply_t> own(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
  if (!own) return 0;
  ReplyHolder<xcb_get_geometry_reply_t> root(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, own->root), nullptr), &std::free);
  return root ? root->height : 0;
}

}  // namespace

bool OnX11() { return X11Connection() != nullptr; }

void MarkAsDock(QWidget* window) {
  xcb_connection_t* connection = X11Connection();
  if (!connection || !window) return;
  // winId() creates the native window if there is none yet, so the properties can be set before it
  // is shown.
  const auto id = static_cast<xcb_window_t>(window->winId());
  const xcb_atom_t dock = Atom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
  SetCardinals(connection, id, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, &dock, 1);
  SetCardinals(connection, id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL, &ALL_DESKTOPS, 1);
  // xcb buffers requests, so the last property could otherwise stay unsent.
  xcb_flush(connection);
}

void ReserveScreenEdge(QWidget* window, bool bottom) {
  xcb_connection_t* connection = X11Connection();
  if (!connection || !window) return;
  const auto id = static_cast<xcb_window_t>(window->winId());
  // The strip's place in the root window's pixels: Qt's logical pixels times the ratio.
  const qreal ratio = window->devicePixelRatioF();
  const QRect geometry = window->geometry();
  // At ratio 2, a logical strip at (0, 520) of 960 x 20 becomes (0, 1040) of 1920 x 40.
  const QRect strip(QPoint(qRound(geometry.x() * ratio), qRound(geometry.y() * ratio)),
                    QSize(qRound(geometry.width() * ratio), qRound(geometry.height() * ratio)));
  const StrutPartial strut = StripStrut(strip, RootHeight(connection, id), bottom);
  SetCardinals(connection, id, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL, strut.data(), 12);
  // The older property takes just the first four values, the widths reserved at left, right, top
  // and bottom.
  SetCardinals(connection, id, "_NET_WM_STRUT", XCB_ATOM_CARDINAL, strut.data(), 4);
  xcb_flush(connection);
}
