#include "coredll/gdi.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QScreen>
#include <QWidget>

#include <random>

#include "coredll/host.h"
#include "coredll/windows.h"
#include "testing/memory_surface.h"

namespace {

constexpr COLORREF PARENT_COLOUR = RGB(0, 0, 200);
constexpr COLORREF CHILD_COLOUR = RGB(220, 0, 0);

// Paints its whole client area in the colour kept in its user data.
LRESULT SolidProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(window, GWL_USERDATA)));
  RECT all;
  GetClientRect(window, &all);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  EndPaint(window, &paint);
  return 0;
}

COLORREF PatternAt(int x, int y) { return RGB((x * 37 + y) & 0xFF, (y * 11) & 0xFF, (x ^ y) & 0xFF); }

// The colour shown at the middle of a logical pixel in a picture of the screen, which holds
// the screen's device pixels (the tests also run on denser screens).
QColor Shown(const QImage& picture, int x, int y) {
  const qreal ratio = picture.devicePixelRatio();
  return QColor(picture.pixel(static_cast<int>((x + 0.5) * ratio), static_cast<int>((y + 0.5) * ratio)));
}

void FillPattern(HDC dc, int width, int height) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) SetPixel(dc, x, y, PatternAt(x, y));
}

TEST(GdiTest, AParentsSurfaceHoldsWhatTheParentPaintedWithoutItsChildren) {
  WNDCLASSW solid{0, SolidProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"SolidWindow"};
  RegisterClassW(&solid);
  HWND parent = CreateWindowExW(0, u"SolidWindow", u"", WS_VISIBLE, 0, 0, 100, 60, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(parent, GWL_USERDATA, PARENT_COLOUR);
  HWND child = CreateWindowExW(0, u"SolidWindow", u"", 0, 10, 20, 50, 20, parent, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(child, GWL_USERDATA, CHILD_COLOUR);
  ShowWindow(child, SW_SHOW);
  PumpMessages(50);

  MemorySurface copy(50, 20);
  HDC parentDc = GetDC(parent);
  ASSERT_TRUE(BitBlt(copy.dc, 0, 0, 50, 20, parentDc, 10, 20, SRCCOPY));
  ReleaseDC(parent, parentDc);
  EXPECT_EQ(GetPixel(copy.dc, 25, 10), PARENT_COLOUR);
  // The screen shows the child on top of the parent.
  QImage shown = WindowWidget(parent)->grab().toImage();
  EXPECT_EQ(Shown(shown, 35, 30), QColor(220, 0, 0));
  EXPECT_EQ(Shown(shown, 5, 5), QColor(0, 0, 200));
  // And so does the screen the windows were shown on.
  QWidget* top = WindowWidget(parent);
  QImage screen = top->screen()->grabWindow(top->winId()).toImage();
  ASSERT_EQ(screen.size(), (QSizeF(100, 60) * top->devicePixelRatioF()).toSize());
  EXPECT_EQ(Shown(screen, 35, 30), QColor(220, 0, 0));
  EXPECT_EQ(Shown(screen, 5, 5), QColor(0, 0, 200));
  // A later paint of the child reaches the screen at once, in the child's place only.
  SetWindowLongPtrW(child, GWL_USERDATA, RGB(0, 150, 30));
  InvalidateRect(child, nullptr, FALSE);
  PumpMessages(30);
  screen = top->screen()->grabWindow(top->winId()).toImage();
  for (auto [x, y] : {std::pair{10, 20}, {35, 30}, {59, 39}}) EXPECT_EQ(Shown(screen, x, y), QColor(0, 150, 30));
  for (auto [x, y] : {std::pair{9, 20}, {60, 30}, {35, 19}, {35, 40}})
    EXPECT_EQ(Shown(screen, x, y), QColor(0, 0, 200));
  // A window above it stays above it when the child paints again.
  HWND above = CreateWindowExW(0, u"SolidWindow", u"", WS_VISIBLE, 50, 30, 20, 20, parent, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(above, GWL_USERDATA, RGB(250, 250, 0));
  PumpMessages(30);
  SetWindowLongPtrW(child, GWL_USERDATA, RGB(90, 0, 90));
  InvalidateRect(child, nullptr, FALSE);
  PumpMessages(30);
  screen = top->screen()->grabWindow(top->winId()).toImage();
  EXPECT_EQ(Shown(screen, 55, 35), QColor(250, 250, 0));
  EXPECT_EQ(Shown(screen, 45, 35), QColor(90, 0, 90));

  DestroyWindow(parent);
  UnregisterClassW(u"SolidWindow", nullptr);
}

TEST(GdiTest, BitBltCopiesPixelsExactlyAndClipsToBothSurfaces) {
  struct Case {
    int x, y, width, height, sourceX, sourceY;
  };
  const Case cases[] = {
      {0, 0, 40, 30, 0, 0},    // whole
      {5, 3, 20, 10, 7, 9},    // inside
      {-4, -2, 20, 10, 0, 0},  // off the target's top-left
      {30, 25, 20, 10, 0, 0},  // off the target's bottom-right
      {0, 0, 20, 10, -6, -3},  // off the source's top-left
      {0, 0, 50, 50, 35, 25},  // past the source's bottom-right
  };
  MemorySurface source(40, 30);
  FillPattern(source.dc, 40, 30);
  for (const Case& c : cases) {
    MemorySurface target(40, 30);
    RECT all{0, 0, 40, 30};
    FillRect(target.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(BitBlt(target.dc, c.x, c.y, c.width, c.height, source.dc, c.sourceX, c.sourceY, SRCCOPY));
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        int fromX = x - c.x + c.sourceX, fromY = y - c.y + c.sourceY;
        bool copied = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height && fromX >= 0 && fromX < 40 &&
                      fromY >= 0 && fromY < 30;
        COLORREF expected = copied ? PatternAt(fromX, fromY) : RGB(255, 255, 255);
        ASSERT_EQ(GetPixel(target.dc, x, y), expected) << "case at " << c.x << "," << c.y << " pixel " << x << "," << y;
      }
    }
  }
}

// A whole frame copied onto a whole window of its size may share its pixels; drawing on
// either side afterwards never shows on the other.
TEST(GdiTest, AFrameShownOnAWindowStaysApartFromIt) {
  WNDCLASSW plain{0, DefWindowProcW, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"PlainGdiWindow"};
  RegisterClassW(&plain);
  HWND window = CreateWindowExW(0, u"PlainGdiWindow", u"", 0, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
  HDC shown = GetDC(window);
  {
    MemorySurface frame(40, 30);
    FillPattern(frame.dc, 40, 30);
    ASSERT_TRUE(BitBlt(shown, 0, 0, 40, 30, frame.dc, 0, 0, SRCCOPY));
    SetPixel(frame.dc, 3, 4, RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(shown, 3, 4), PatternAt(3, 4));
    SetPixel(shown, 5, 6, RGB(4, 5, 6));
    EXPECT_EQ(GetPixel(frame.dc, 5, 6), PatternAt(5, 6));
  }
  MemorySurface next(40, 30);  // may take the window's earlier image
  RECT all{0, 0, 40, 30};
  FillRect(next.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetPixel(shown, 39, 29), PatternAt(39, 29));
  EXPECT_EQ(GetPixel(shown, 5, 6), RGB(4, 5, 6));
  // A frame that differs from the last in a few pixels reaches the screen whole.
  ShowWindow(window, SW_SHOW);
  PumpMessages(30);
  QWidget* widget = WindowWidget(window);
  for (COLORREF colour : {RGB(9, 9, 9), RGB(200, 100, 50)}) {
    BitBlt(next.dc, 0, 0, 40, 30, shown, 0, 0, SRCCOPY);
    SetPixel(next.dc, 20, 12, colour);
    SetPixel(next.dc, 21, 25, colour);
    BitBlt(shown, 0, 0, 40, 30, next.dc, 0, 0, SRCCOPY);
    PumpMessages(30);
    QImage screen = widget->screen()->grabWindow(widget->winId()).toImage();
    for (auto [x, y] : {std::pair{20, 12}, {21, 25}, {5, 6}, {39, 29}}) {
      const QColor colour = Shown(screen, x, y);
      EXPECT_EQ(RGB(colour.red(), colour.green(), colour.blue()), GetPixel(shown, x, y)) << x << ", " << y;
    }
  }
  ReleaseDC(window, shown);
  DestroyWindow(window);
  UnregisterClassW(u"PlainGdiWindow", nullptr);
}

TEST(GdiTest, BitBltWithinOneSurfaceCopiesOverlappingAreas) {
  MemorySurface surface(30, 30);
  FillPattern(surface.dc, 30, 30);
  ASSERT_TRUE(BitBlt(surface.dc, 3, 4, 20, 20, surface.dc, 0, 0, SRCCOPY));
  for (int y = 4; y < 24; ++y)
    for (int x = 3; x < 23; ++x) ASSERT_EQ(GetPixel(surface.dc, x, y), PatternAt(x - 3, y - 4));
}

// Bitmaps made and freed at one size (as every ticker frame does) get images of freed
// bitmaps back; no two live bitmaps ever share pixels.
TEST(GdiTest, BitmapsMadeAgainAtOneSizeNeverSharePixels) {
  for (int round = 0; round < 3; ++round) {
    MemorySurface first(12, 6), second(12, 6);
    RECT all{0, 0, 12, 6};
    FillRect(first.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FillRect(second.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    BITMAP info{};
    ASSERT_EQ(GetObjectW(first.bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 12);
    EXPECT_EQ(info.bmHeight, 6);
    EXPECT_EQ(GetPixel(first.dc, 11, 5), RGB(255, 255, 255)) << "round " << round;
    EXPECT_EQ(GetPixel(second.dc, 11, 5), RGB(0, 0, 0)) << "round " << round;
  }
}

TEST(GdiTest, ObjectsStayUsableWhileSelectedAndHandlesValidate) {
  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(first);
  HBITMAP bitmap = CreateCompatibleBitmap(first, 8, 8);
  HGDIOBJ original = SelectObject(first, bitmap);
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(GetCurrentObject(first, OBJ_BITMAP), bitmap);
  EXPECT_EQ(SelectObject(second, bitmap), nullptr) << "a bitmap belongs to one surface at a time";
  BITMAP info{};
  EXPECT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 8);
  // Deleting a selected bitmap waits until it is no longer selected.
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_EQ(SetPixel(first, 2, 2, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(first, 2, 2), RGB(1, 2, 3));
  SelectObject(first, original);
  EXPECT_EQ(GetObjectW(bitmap, sizeof info, &info), 0);
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
  EXPECT_NE(GetObjectW(GetStockObject(SYSTEM_FONT), 0, nullptr), 0);
  DeleteDC(first);
  DeleteDC(second);
  RECT rect{0, 0, 1, 1};
  EXPECT_FALSE(DeleteDC(first));
  EXPECT_EQ(FillRect(first, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
  EXPECT_FALSE(BitBlt(first, 0, 0, 1, 1, second, 0, 0, SRCCOPY));
  EXPECT_EQ(SelectObject(first, GetStockObject(BLACK_BRUSH)), nullptr);
}

}  // namespace
