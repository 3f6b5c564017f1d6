/*
 * Tests icon and bitmap loading from PNG bytes built in memory, so no artwork files are needed.
 * One test decodes an icon straight from bytes and reads back single pixels after drawing it on a
 * blue canvas. The other goes through a registered module, finding its pictures by resource
 * number.
 */
#include "coredll/icons.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "coredll/gdi.h"
#include "coredll/host.h"
#include "coredll/module.h"
#include "coredll/test_hooks.h"
#include "testing/memory_surface.h"

namespace {

constexpr COLORREF BACKGROUND = RGB(0, 0, 255);

// A 16 x 16 icon: opaque red left half, transparent right half, one half-transparent
// white pixel at (8, 8).
QByteArray IconPng(int size = 16) {
  QImage image(size, size, QImage::Format_ARGB32);
  // A new QImage holds uninitialised pixels, so the right half must be cleared explicitly.
  image.fill(Qt::transparent);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size / 2; ++x) image.setPixel(x, y, qRgba(255, 0, 0, 255));
  image.setPixel(size / 2, size / 2, qRgba(255, 255, 255, 128));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QByteArray BannerPng() {
  QImage image(20, 10, QImage::Format_RGB32);
  image.fill(qRgb(0, 128, 0));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

HINSTANCE ModuleWithArtwork() {
  // The resource table keeps raw pointers into these arrays, so they are static and stay alive as
  // long as the table does.
  static const QByteArray icon = IconPng(32);
  static const QByteArray banner = BannerPng();
  static const DeviceResource resources[] = {
      {ResourceTypeIcon, 263, icon.constData(), static_cast<DWORD>(icon.size())},
      {ResourceTypeBitmap, 130, banner.constData(), static_cast<DWORD>(banner.size())},
  };
  static const DeviceModuleDefinition definition{nullptr, nullptr, 0, resources, 2};
  return RegisterStaticModule(&definition);
}

// The surface the icons are drawn on.
struct Canvas : MemorySurface {
  Canvas() : MemorySurface(40, 20, BACKGROUND) {}
};

TEST(IconsTest, AnIconIsDrawnThroughItsMask) {
  QByteArray png = IconPng();
  HICON icon =
      CreateIconFromResourceEx(reinterpret_cast<const BYTE*>(png.constData()), png.size(), TRUE, 0x30000, 0, 0, 0);
  ASSERT_NE(icon, nullptr);
  Canvas canvas;
  ASSERT_TRUE(DrawIconEx(canvas.dc, 1, 1, icon, 16, 16, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(canvas.dc, 1, 1), RGB(255, 0, 0));
  // Drawn at (1, 1), the icon's last red pixel (7, 15) lands here; column 12 below is icon column
  // 11, in the transparent half.
  EXPECT_EQ(GetPixel(canvas.dc, 8, 16), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(canvas.dc, 12, 5), BACKGROUND);
  EXPECT_EQ(GetPixel(canvas.dc, 0, 0), BACKGROUND) << "drawn at (1, 1)";
  // Icon pixel (8, 8) lands at (9, 9). Premultiplied white at alpha 128 keeps 127/255 of the blue
  // beneath: red is 128 + 0, blue 128 + 127 = 255.
  COLORREF blended = GetPixel(canvas.dc, 9, 9);
  EXPECT_NEAR(GetRValue(blended), 128, 2);
  EXPECT_NEAR(GetBValue(blended), 255, 1);
  EXPECT_TRUE(DestroyIcon(icon));
  // The destroyed handle is looked up among the live icons without being dereferenced, so both
  // calls just return FALSE.
  EXPECT_FALSE(DrawIconEx(canvas.dc, 1, 1, icon, 16, 16, 0, nullptr, DI_NORMAL));
  EXPECT_FALSE(DestroyIcon(icon));
  const BYTE garbage[] = {1, 2, 3};
  EXPECT_EQ(CreateIconFromResourceEx(garbage, sizeof garbage, TRUE, 0x30000, 0, 0, 0), nullptr);
}

TEST(IconsTest, ResourcesLoadAsIconsScaledToTheAskedSizeAndAsBitmaps) {
  HINSTANCE module = ModuleWithArtwork();
  auto icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(263), IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(icon, nullptr);
  Canvas canvas;
  // Zero sizes draw the icon at its own size, here the 16 x 16 asked of LoadImageW.
  DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(GetPixel(canvas.dc, 3, 3), RGB(255, 0, 0));
  // Unscaled, the 32-pixel picture would be red up to column 15, so background at column 13 proves
  // the scaling.
  EXPECT_EQ(GetPixel(canvas.dc, 13, 3), BACKGROUND);
  EXPECT_EQ(GetPixel(canvas.dc, 20, 3), BACKGROUND) << "the 32-pixel picture was not scaled to 16";
  DestroyIcon(icon);
  EXPECT_EQ(LoadImageW(module, MAKEINTRESOURCEW(264), IMAGE_ICON, 16, 16, 0), nullptr);

  HBITMAP banner = LoadBitmapW(module, MAKEINTRESOURCEW(130));
  ASSERT_NE(banner, nullptr);
  BITMAP info{};
  GetObjectW(banner, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 20);
  EXPECT_EQ(info.bmHeight, 10);
  HDC source = CreateCompatibleDC(canvas.dc);
  HGDIOBJ previous = SelectObject(source, banner);
  BitBlt(canvas.dc, 0, 0, 20, 10, source, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(canvas.dc, 19, 9), RGB(0, 128, 0));
  // A bitmap deleted while selected is only marked for deletion, so it is deselected first.
  SelectObject(source, previous);
  DeleteDC(source);
  DeleteObject(banner);
}

}  // namespace
