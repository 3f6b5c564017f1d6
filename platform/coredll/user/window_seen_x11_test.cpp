// What only the display can tell about whether a window can be seen, on a virtual X server:
// the window unmapped by another client (as a window manager does for another workspace), and
// wholly covered by another window. Meanwhile it is not painted and its timers wake it every
// two seconds; seen again, it goes on at once.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "user/seen_strip.h"
#include "user/window_seen.h"

namespace {

// A client of its own on the same X server, as a window manager or another program is.
class OtherClient {
 public:
  OtherClient() : connection(xcb_connect(nullptr, nullptr)) {}
  ~OtherClient() { xcb_disconnect(connection); }
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;

  void Map(xcb_window_t window, bool mapped) {
    if (mapped)
      xcb_map_window(connection, window);
    else
      xcb_unmap_window(connection, window);
    xcb_flush(connection);
  }
  // A window above all others at the given place, not managed by any window manager.
  xcb_window_t Cover(int x, int y, int width, int height) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t cover = xcb_generate_id(connection);
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, cover, screen->root, x, y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    Map(cover, true);
    return cover;
  }
  // The window's place on the screen, in the server's pixels.
  QRect Place(xcb_window_t window) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr),
        &std::free);
    if (!geometry || !origin) return QRect();
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
  }
  void Remove(xcb_window_t window) {
    xcb_destroy_window(connection, window);
    xcb_flush(connection);
  }
  bool Ok() const { return xcb_connection_has_error(connection) == 0; }

 private:
  xcb_connection_t* connection;
};

class WindowSeenX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(other.Ok());
    ASSERT_TRUE(PumpMessagesUntil([this] { return Surface()->isExposed(); }, 5000));
    ASSERT_TRUE(strip.FrameTimerBecomes(23));
  }
  QWindow* Surface() const { return WindowWidget(strip.today)->windowHandle(); }
  xcb_window_t XWindow() const { return static_cast<xcb_window_t>(Surface()->winId()); }

  SeenStrip strip;
  OtherClient other;
};

TEST_F(WindowSeenX11Test, UnmappedByAnotherClientItRestsAndMappedAgainItGoesOn) {
  other.Map(XWindow(), false);
  ASSERT_TRUE(strip.FrameTimerBecomes(UNSEEN_TIMER_PERIOD));
  EXPECT_TRUE(strip.PaintsWithheld());
  other.Map(XWindow(), true);
  EXPECT_TRUE(strip.FrameTimerBecomes(23));
  EXPECT_TRUE(strip.Painted());
}

TEST_F(WindowSeenX11Test, WhollyCoveredItRestsPartlyCoveredOrUncoveredItGoesOn) {
  const QRect place = other.Place(XWindow());
  ASSERT_FALSE(place.isEmpty());
  const xcb_window_t part = other.Cover(place.x(), place.y(), place.width() / 2, place.height());
  EXPECT_FALSE(PumpMessagesUntil([this] { return strip.RunningPeriods() != std::vector<int>{23}; }, 300))
      << "half of it can still be seen";
  EXPECT_FALSE(strip.PaintsWithheld());

  const xcb_window_t whole = other.Cover(place.x() - 5, place.y() - 5, place.width() + 10, place.height() + 10);
  ASSERT_TRUE(strip.FrameTimerBecomes(UNSEEN_TIMER_PERIOD));
  EXPECT_TRUE(strip.PaintsWithheld());
  other.Remove(whole);
  EXPECT_TRUE(strip.FrameTimerBecomes(23));
  EXPECT_TRUE(strip.Painted());
  other.Remove(part);
}

}  // namespace
