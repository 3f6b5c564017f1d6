// Test support of the Today screen's tests on X: a client of the test's X server (the virtual
// one that testing/x11_test_main.cpp starts) that reads what a window manager reads, acts as
// a window manager acts, takes pictures of the screen and moves, presses and types as a
// person does (through the server's test extension, so that the events come as a real
// device's).
#pragma once

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QImage>
#include <QRect>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

template <typename Reply>
using ReplyHolder = std::unique_ptr<Reply, decltype(&std::free)>;

struct Property {
  xcb_atom_t type = XCB_ATOM_NONE;
  std::vector<std::uint32_t> values;
};

class X11Client {
 public:
  X11Client() : connection(xcb_connect(nullptr, nullptr)) {}
  ~X11Client() { xcb_disconnect(connection); }
  X11Client(const X11Client&) = delete;
  X11Client& operator=(const X11Client&) = delete;
  bool Ok() const { return xcb_connection_has_error(connection) == 0; }

  const xcb_screen_t& Screen() const { return *xcb_setup_roots_iterator(xcb_get_setup(connection)).data; }
  xcb_atom_t Atom(const char* name) {
    ReplyHolder<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }
  std::vector<xcb_window_t> TopLevels() {
    ReplyHolder<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, Screen().root), nullptr), &std::free);
    if (!tree) return {};
    xcb_window_t* children = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
  }
  Property Read(xcb_window_t window, const char* name) {
    ReplyHolder<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, Atom(name), XCB_ATOM_ANY, 0, 64),
                               nullptr),
        &std::free);
    Property property;
    if (!reply || reply->format != 32) return property;
    property.type = reply->type;
    auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    property.values.assign(values, values + xcb_get_property_value_length(reply.get()) / 4);
    return property;
  }
  void Remove(xcb_window_t window, const char* name) {
    xcb_delete_property(connection, window, Atom(name));
    Sync();
  }
  // The top-level window of the process, once it has one (_NET_WM_PID), else XCB_NONE.
  xcb_window_t WindowOf(std::int64_t process) {
    for (xcb_window_t window : TopLevels())
      if (Read(window, "_NET_WM_PID").values == std::vector<std::uint32_t>{static_cast<std::uint32_t>(process)})
        return window;
    return XCB_NONE;
  }
  // Iconifies or restores the window as a window manager does: its WM_STATE, then unmapped or
  // mapped.
  void Iconify(xcb_window_t window, bool iconic) {
    const xcb_atom_t state = Atom("WM_STATE");
    const std::uint32_t values[] = {iconic ? 3u : 1u, XCB_NONE};  // IconicState or NormalState
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, state, 32, 2, values);
    if (iconic)
      xcb_unmap_window(connection, window);
    else
      xcb_map_window(connection, window);
    xcb_flush(connection);
  }

  // A window's area on the screen, and that of the root window's child that holds it (the
  // window manager's frame around it, or the window itself).
  QRect Area(xcb_window_t window) {
    ReplyHolder<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
    ReplyHolder<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, window, Screen().root, 0, 0),
                                        nullptr),
        &std::free);
    if (!geometry || !at) return QRect();
    return QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
  }
  QRect FrameArea(xcb_window_t window) {
    for (;;) {
      ReplyHolder<xcb_query_tree_reply_t> tree(
          xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr), &std::free);
      if (!tree || tree->parent == XCB_NONE || tree->parent == Screen().root) break;
      window = tree->parent;
    }
    return Area(window);
  }

  // A picture of an area of the screen as it is shown (the root window's pixels).
  QImage Picture(const QRect& area) {
    ReplyHolder<xcb_get_image_reply_t> reply(
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, Screen().root, area.x(), area.y(),
                                          area.width(), area.height(), ~0u),
                            nullptr),
        &std::free);
    if (!reply || reply->depth != 24) return QImage();
    const auto* pixels = xcb_get_image_data(reply.get());
    QImage picture(pixels, area.width(), area.height(), area.width() * 4, QImage::Format_RGB32);
    return picture.copy();
  }
  // The pointer moved to x, y of the screen; buttons pressed and released there (1 left, 3 right).
  void MovePointer(int x, int y) {
    xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, Screen().root, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
    Sync();
  }
  void Click(int x, int y, std::uint8_t button = 1) {
    MovePointer(x, y);
    xcb_test_fake_input(connection, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    Sync();
  }
  // A key pressed and released, by its key symbol (X11/keysymdef.h); false when no key has it.
  bool Key(std::uint32_t symbol) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    ReplyHolder<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)),
            nullptr),
        &std::free);
    if (!mapping) return false;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    for (int i = 0; i < count * perCode; ++i) {
      if (symbols[i] != symbol) continue;
      const auto code = static_cast<std::uint8_t>(setup->min_keycode + i / perCode);
      xcb_test_fake_input(connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
      xcb_test_fake_input(connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
      Sync();
      return true;
    }
    return false;
  }

 private:
  // Waits until the server has handled every request sent.
  void Sync() { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }

  xcb_connection_t* connection;
};
