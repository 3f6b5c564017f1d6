// Surfaces at the screen's pixel density. These tests run on the ordinary screen and again on
// screens of two and of one and a half device pixels per logical one (QT_SCALE_FACTOR, set by
// the build for those runs); what they expect follows the screen they find.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <vector>

#include "coredll/gdi.h"
#include "coredll/host.h"
#include "coredll/icons.h"
#include "coredll/module.h"
#include "coredll/test_hooks.h"
#include "coredll/windows.h"
#include "testing/memory_surface.h"

namespace {

constexpr COLORREF CANVAS = RGB(0, 0, 0);

// Whether surfaces hold more than one device pixel per logical one on this test's screen:
// they do on any screen denser than one (its ratio rounded up).
bool DenseScreen() { return QGuiApplication::primaryScreen()->devicePixelRatio() > 1.001; }

// PNG files of one colour, one after the other: a resource's pictures at 1x, 2x ...
QByteArray Pictures(QSize size, std::initializer_list<QRgb> colours) {
  QByteArray bytes;
  int scale = 1;
  for (QRgb colour : colours) {
    QImage image(size * scale++, QImage::Format_ARGB32);
    image.fill(colour);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::Append);
    image.save(&buffer, "PNG");
  }
  return bytes;
}

constexpr QRgb RED = qRgb(255, 0, 0), BLUE = qRgb(0, 0, 255), GREEN = qRgb(0, 128, 0), YELLOW = qRgb(255, 255, 0);

HINSTANCE ModuleWithPictures() {
  static const QByteArray sharpIcon = Pictures(QSize(16, 16), {RED, BLUE});
  static const QByteArray plainIcon = Pictures(QSize(16, 16), {RED});
  static const QByteArray sharpBitmap = Pictures(QSize(20, 10), {GREEN, YELLOW});
  static const QByteArray plainBitmap = Pictures(QSize(20, 10), {GREEN});
  static const DeviceResource resources[] = {
      {ResourceTypeIcon, 1, sharpIcon.constData(), static_cast<DWORD>(sharpIcon.size())},
      {ResourceTypeIcon, 2, plainIcon.constData(), static_cast<DWORD>(plainIcon.size())},
      {ResourceTypeBitmap, 3, sharpBitmap.constData(), static_cast<DWORD>(sharpBitmap.size())},
      {ResourceTypeBitmap, 4, plainBitmap.constData(), static_cast<DWORD>(plainBitmap.size())},
  };
  static const DeviceModuleDefinition definition{nullptr, nullptr, 0, resources, 4};
  return RegisterStaticModule(&definition);
}

COLORREF Colour(QRgb rgb) { return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb)); }

// A black memory surface at the screen's ratio.
struct Canvas : MemorySurface {
  Canvas() : MemorySurface(80, 40, CANVAS) {}
};

// An icon drawn at w x h logical pixels uses the picture of w x h device pixels where the
// resource has one, else its nearest larger (or its largest) scaled; a bitmap is made from
// the picture at the screen's ratio, else from its first at one pixel per pixel and enlarged
// where it is copied. Each stays its logical size.
TEST(PixelRatioTest, IconsAndBitmapsUseThePictureMadeForTheScreensDensity) {
  const bool dense = DenseScreen();
  HINSTANCE module = ModuleWithPictures();
  const struct {
    WORD icon;
    int size;
    QRgb expected;
  } icons[] = {{1, 16, dense ? BLUE : RED}, {1, 32, BLUE}, {2, 16, RED}, {2, 32, RED}};
  for (const auto& c : icons) {
    Canvas canvas;
    HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(c.icon), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(DrawIconEx(canvas.dc, 2, 3, icon, c.size, c.size, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(GetPixel(canvas.dc, 2, 3), Colour(c.expected)) << c.icon << " at " << c.size;
    EXPECT_EQ(GetPixel(canvas.dc, 1 + c.size, 2 + c.size), Colour(c.expected)) << c.icon << " at " << c.size;
    EXPECT_EQ(GetPixel(canvas.dc, 2 + c.size, 3 + c.size), CANVAS) << c.icon << " at " << c.size;
    DestroyIcon(icon);
  }
  const struct {
    WORD bitmap;
    QRgb expected;
  } bitmaps[] = {{3, dense ? YELLOW : GREEN}, {4, GREEN}};
  for (const auto& c : bitmaps) {
    Canvas canvas;
    HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(c.bitmap));
    BITMAP info{};
    ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(QSize(info.bmWidth, info.bmHeight), QSize(20, 10));
    HDC source = CreateCompatibleDC(canvas.dc);
    HGDIOBJ previous = SelectObject(source, bitmap);
    ASSERT_TRUE(BitBlt(canvas.dc, 5, 5, 30, 30, source, 0, 0, SRCCOPY));
    for (auto [x, y] : {std::pair{5, 5}, {24, 14}})
      EXPECT_EQ(GetPixel(canvas.dc, x, y), Colour(c.expected)) << c.bitmap;
    for (auto [x, y] : {std::pair{4, 5}, {25, 14}, {24, 15}}) EXPECT_EQ(GetPixel(canvas.dc, x, y), CANVAS) << c.bitmap;
    SelectObject(source, previous);
    DeleteDC(source);
    DeleteObject(bitmap);
  }
}

// Paints its whole client area in the colour kept in its user data.
LRESULT SolidProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(window, GWL_USERDATA)));
  FillRect(dc, &paint.rcPaint, brush);
  DeleteObject(brush);
  EndPaint(window, &paint);
  return 0;
}

// The screen shows a window at its device pixels, and areas painted one after the other meet
// without a seam, also where they meet inside a device pixel (at a ratio of 1.5, logical
// pixel 15 begins halfway into device pixel 22).
TEST(PixelRatioTest, AWindowIsShownAtTheScreensDensityWithoutSeams) {
  WNDCLASSW solid{0, SolidProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"DenseSolidWindow"};
  RegisterClassW(&solid);
  HWND window =
      CreateWindowExW(0, u"DenseSolidWindow", u"", WS_VISIBLE, 0, 0, 61, 31, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(window, GWL_USERDATA, RGB(250, 0, 0));
  PumpMessages(50);
  SetWindowLongPtrW(window, GWL_USERDATA, RGB(0, 90, 200));
  for (const RECT& part : {RECT{0, 0, 15, 31}, RECT{15, 0, 61, 17}, RECT{15, 17, 61, 31}}) {
    InvalidateRect(window, &part, FALSE);
    PumpMessages(20);
  }
  QWidget* widget = WindowWidget(window);
  const qreal ratio = widget->devicePixelRatioF();
  // The screen is read at one device pixel per logical one only: the offscreen platform's
  // screen grab holds the window's logical size from its top-left corner at any density (the X
  // tests read the screen at density 2).
  std::vector<QImage> views = {widget->grab().toImage()};
  if (ratio == 1) views.push_back(widget->screen()->grabWindow(widget->winId()).toImage());
  for (const QImage& shown : views) {
    ASSERT_EQ(shown.size(), (QSizeF(61, 31) * ratio).toSize());
    int other = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) other += QColor(shown.pixel(x, y)) != QColor(0, 90, 200);
    EXPECT_EQ(other, 0);
  }
  DestroyWindow(window);
  UnregisterClassW(u"DenseSolidWindow", nullptr);
}

}  // namespace
