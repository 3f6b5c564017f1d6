// What a window's paint draws, as the X server shows it: the test runs on a virtual X server
// (and again on a screen of two device pixels per logical one), draws frames into a child
// window as the ticker does (a whole off-screen frame copied onto the window in one block)
// and reads the pixels back from the X window that holds it.
#include <gtest/gtest.h>

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "coredll/gdi.h"
#include "coredll/host.h"
#include "coredll/windows.h"
#include "testing/memory_surface.h"

namespace {

constexpr int CHILD_X = 14, CHILD_Y = 9, WIDTH = 150, HEIGHT = 20;

// The frame's colour at a logical pixel: every pixel differs from its neighbours, and moving
// the pattern by `shift` pixels moves every column.
COLORREF Pattern(int x, int y, int shift) {
  const int column = x + shift;
  return RGB((column * 37) & 0xFF, (y * 53 + column) & 0xFF, (column * y * 11 + 7) & 0xFF);
}

MemorySurface* frame = nullptr;  // what the child's paint copies onto it

LRESULT FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  BitBlt(dc, 0, 0, WIDTH, HEIGHT, frame->dc, 0, 0, SRCCOPY);
  EndPaint(window, &paint);
  return 0;
}

template <typename Reply>
using ReplyHolder = std::unique_ptr<Reply, decltype(&std::free)>;

class X11PresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW frameClass{0, FrameProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"X11Frame"};
    WNDCLASSW plainClass{0,       DefWindowProcW, 0,       0,
                         nullptr, nullptr,        nullptr, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1),
                         nullptr, u"X11Plain"};
    ASSERT_NE(RegisterClassW(&frameClass), 0);
    ASSERT_NE(RegisterClassW(&plainClass), 0);
    surface = std::make_unique<MemorySurface>(WIDTH, HEIGHT);
    frame = surface.get();
    Draw(0);
    top = CreateWindowExW(0, u"X11Plain", u"", WS_VISIBLE, 30, 40, 200, 50, nullptr, nullptr, nullptr, nullptr);
    child = CreateWindowExW(0, u"X11Frame", u"", WS_CHILD | WS_VISIBLE, CHILD_X, CHILD_Y, WIDTH, HEIGHT, top, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    screen = WindowWidget(top)->window()->windowHandle();
    ASSERT_TRUE(PumpMessagesUntil([&] { return screen->isExposed(); }, 10000));
    PumpMessages(100);
    ratio = static_cast<int>(std::ceil(screen->devicePixelRatio() - 0.001));
  }
  void TearDown() override {
    DestroyWindow(top);
    UnregisterClassW(u"X11Frame", nullptr);
    UnregisterClassW(u"X11Plain", nullptr);
    frame = nullptr;
  }

  void Draw(int shift) {
    for (int y = 0; y < HEIGHT; ++y)
      for (int x = 0; x < WIDTH; ++x) SetPixel(surface->dc, x, y, Pattern(x, y, shift));
  }
  // One frame: the surface drawn, the child made invalid and painted when the loop waits.
  void ShowFrame(int shift) {
    Draw(shift);
    InvalidateRect(child, nullptr, FALSE);
    PumpMessages(30);
  }
  // The child's pixels as the X server has them, compared with the pattern; the first
  // differing device pixel is reported.
  void ExpectShown(int shift) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* connection = x11->connection();
    const int width = WIDTH * ratio, height = HEIGHT * ratio;
    // On the connection the pixels went over, so the server has taken them before it answers.
    ReplyHolder<xcb_get_image_reply_t> image(
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->winId(), CHILD_X * ratio,
                                          CHILD_Y * ratio, width, height, 0xFFFFFFFF),
                            nullptr),
        &std::free);
    ASSERT_TRUE(image);
    ASSERT_EQ(xcb_get_image_data_length(image.get()), width * height * 4);
    const std::uint8_t* data = xcb_get_image_data(image.get());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        std::uint32_t pixel;
        std::memcpy(&pixel, data + (y * width + x) * 4, 4);
        const COLORREF expected = Pattern(x / ratio, y / ratio, shift);
        const std::uint32_t wanted = GetRValue(expected) << 16 | GetGValue(expected) << 8 | GetBValue(expected);
        ASSERT_EQ(pixel & 0xFFFFFF, wanted) << "device pixel " << x << ", " << y << " of the frame moved by " << shift;
      }
  }

  std::unique_ptr<MemorySurface> surface;
  HWND top = nullptr, child = nullptr;
  QWindow* screen = nullptr;
  int ratio = 1;
};

TEST_F(X11PresentTest, EachFrameIsOnTheXWindowAtTheChildsPlace) {
  ExpectShown(0);
  for (int shift : {3, 6, 9, 40}) {
    ShowFrame(shift);
    ExpectShown(shift);
  }
}

TEST_F(X11PresentTest, AFrameChangedInPartIsShownWhole) {
  ShowFrame(5);
  // A few pixels in a few rows, away from the edges: only that part changes.
  for (int y = 7; y < 11; ++y)
    for (int x = 60; x < 70; ++x) SetPixel(surface->dc, x, y, RGB(250, 1, 2));
  InvalidateRect(child, nullptr, FALSE);
  PumpMessages(30);
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  ReplyHolder<xcb_get_image_reply_t> image(
      xcb_get_image_reply(x11->connection(),
                          xcb_get_image(x11->connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen->winId(),
                                        (CHILD_X + 65) * ratio, (CHILD_Y + 8) * ratio, 1, 1, 0xFFFFFFFF),
                          nullptr),
      &std::free);
  ASSERT_TRUE(image);
  std::uint32_t pixel;
  std::memcpy(&pixel, xcb_get_image_data(image.get()), 4);
  EXPECT_EQ(pixel & 0xFFFFFF, 0xFA0102u);
  // And the frame before it, whole again.
  ShowFrame(5);
  ExpectShown(5);
}

// When the window is uncovered the toolkit shows the area again from its own copy of the
// window, which holds the last frame too.
TEST_F(X11PresentTest, AnUncoveredWindowShowsTheLastFrame) {
  ShowFrame(12);
  QWidget cover;
  cover.setWindowFlag(Qt::X11BypassWindowManagerHint);
  cover.setGeometry(WindowWidget(top)->window()->geometry());
  cover.show();
  ASSERT_TRUE(PumpMessagesUntil([&] { return cover.windowHandle() && cover.windowHandle()->isExposed(); }, 10000));
  PumpMessages(50);
  cover.hide();
  PumpMessages(100);
  ExpectShown(12);
}

// Frames drawn while a toolkit widget lies over the window are shown by the toolkit; the next
// frame, the last one moved sideways, is shown right too.
TEST_F(X11PresentTest, AFrameAfterOnesTheToolkitShowedIsShownRight) {
  ShowFrame(3);
  {
    QWidget over(WindowWidget(top));
    over.setGeometry(CHILD_X + WIDTH - 4, CHILD_Y, 4, 4);
    over.show();
    ShowFrame(6);
    ShowFrame(9);
  }
  PumpMessages(30);
  ShowFrame(12);
  ExpectShown(12);
}

}  // namespace
