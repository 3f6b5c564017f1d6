#include "coredll/icons.h"

#include <QPainter>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "coredll/resources.h"
#include "gdi/gdi_record.h"
#include "gdi/pixel_ratio.h"
#include "gdi/resource_images.h"
#include "user/device_screen.h"

struct HICON__ {
  QImage image;                 // premultiplied alpha; the alpha channel is the mask
  std::vector<QImage> sharper;  // the same picture at 2, 3 ... times the size, for denser surfaces
};

namespace {

std::unordered_set<HICON>& LiveIcons() {
  static std::unordered_set<HICON> icons;
  return icons;
}

HICON FindIcon(HICON icon) { return icon && LiveIcons().count(icon) ? icon : nullptr; }

std::vector<QImage> DecodeResource(HINSTANCE instance, LPCWSTR name, LPCWSTR type) {
  HRSRC resource = FindResourceW(instance, name, type);
  if (!resource) return {};
  return DecodeResourceImages(LockResource(LoadResource(instance, resource)), SizeofResource(instance, resource));
}

QImage Scaled(const QImage& image, int width, int height) {
  if (width <= 0 || height <= 0 || image.size() == QSize(width, height)) return image;
  return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// An icon of the pictures, scaled to width x height (at their scales) when those are not 0.
HICON MakeIcon(std::vector<QImage> pictures, int width, int height) {
  if (pictures.empty()) return nullptr;
  std::sort(pictures.begin(), pictures.end(), [](const QImage& a, const QImage& b) { return a.width() < b.width(); });
  auto* icon =
      new HICON__{Scaled(pictures.front(), width, height).convertToFormat(QImage::Format_ARGB32_Premultiplied), {}};
  for (std::size_t i = 1; i < pictures.size(); ++i) {
    const int scale = PictureScale(pictures.front(), pictures[i]);
    if (scale < 2) continue;
    icon->sharper.push_back(
        Scaled(pictures[i], width * scale, height * scale).convertToFormat(QImage::Format_ARGB32_Premultiplied));
  }
  LiveIcons().insert(icon);
  return icon;
}

// The icon's picture for an area of size device pixels: the one of that size, else the
// smallest larger one (or the largest) scaled to it.
QImage Picture(const HICON__& icon, QSize size) {
  const QImage* best = &icon.image;
  for (const QImage& sharper : icon.sharper) {
    if (best->width() >= size.width() && best->height() >= size.height()) break;
    best = &sharper;
  }
  for (const QImage& sharper : icon.sharper)
    if (sharper.size() == size) best = &sharper;
  return Scaled(*best, size.width(), size.height());
}

// Premultiplied source over an opaque 32-bit target.
void BlendOver(QImage& target, const QImage& icon, int x, int y, bool useMask) {
  QRect area = QRect(x, y, icon.width(), icon.height()) & target.rect();
  for (int row = area.top(); row <= area.bottom(); ++row) {
    auto* to = reinterpret_cast<QRgb*>(target.scanLine(row));
    auto* from = reinterpret_cast<const QRgb*>(icon.constScanLine(row - y));
    for (int column = area.left(); column <= area.right(); ++column) {
      QRgb source = from[column - x];
      int alpha = useMask ? qAlpha(source) : 255;
      if (alpha == 0) continue;
      QRgb under = to[column];
      int keep = 255 - alpha;
      to[column] =
          qRgb(qRed(source) + (qRed(under) * keep + 127) / 255, qGreen(source) + (qGreen(under) * keep + 127) / 255,
               qBlue(source) + (qBlue(under) * keep + 127) / 255);
    }
  }
}

void DrawMask(QImage& target, const QImage& icon, int x, int y) {
  QRect area = QRect(x, y, icon.width(), icon.height()) & target.rect();
  for (int row = area.top(); row <= area.bottom(); ++row) {
    auto* to = reinterpret_cast<QRgb*>(target.scanLine(row));
    auto* from = reinterpret_cast<const QRgb*>(icon.constScanLine(row - y));
    for (int column = area.left(); column <= area.right(); ++column)
      if (qAlpha(from[column - x]) >= 128) to[column] = qRgb(0, 0, 0);
  }
}

}  // namespace

HICON CreateIconFromResourceEx(const BYTE* bytes, DWORD size, BOOL, DWORD, int width, int height, UINT) {
  if (!bytes || !size) return nullptr;
  return MakeIcon(DecodeResourceImages(bytes, size), width, height);
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT) {
  if (type == IMAGE_BITMAP) return LoadBitmapW(instance, name);
  if (type != IMAGE_ICON) return nullptr;
  return MakeIcon(DecodeResource(instance, name, RT_ICON), width, height);
}

// The bitmap is made at the device screen's pixel ratio from the resource's picture of that
// scale, else at its own size.
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  const std::vector<QImage> pictures = DecodeResource(instance, name, RT_BITMAP);
  if (pictures.empty()) return nullptr;
  const int ratio = DeviceScreenRatio();
  int scale = 1;
  const QImage* picture = &pictures.front();
  for (const QImage& sharper : pictures)
    if (sharper.size() == pictures.front().size() * ratio) {
      picture = &sharper;
      scale = ratio;
    }
  // A bitmap has no transparency: transparent parts show white.
  QImage opaque(picture->size(), QImage::Format_RGB32);
  opaque.fill(Qt::white);
  QPainter painter(&opaque);
  painter.drawImage(0, 0, *picture);
  painter.end();
  opaque.setDevicePixelRatio(scale);
  auto* bitmap = new HGDIOBJ__(GdiKind::Bitmap);
  bitmap->image = opaque;
  return AddGdiObject(bitmap);
}

// The icon covers width x height logical pixels, drawn from its picture for as many device
// pixels as the surface has there.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT flags) {
  if (!FindDc(dc) || !FindIcon(icon) || !(flags & DI_NORMAL)) return FALSE;
  QImage* target = SurfaceImage(dc);
  if (!target) return TRUE;
  const int ratio = ImageRatio(*target);
  const QSize size = width <= 0 || height <= 0 ? icon->image.size() : QSize(width, height);
  const QImage picture = Picture(*icon, size * ratio);
  if ((flags & DI_NORMAL) == DI_MASK)
    DrawMask(*target, picture, x * ratio, y * ratio);
  else
    BlendOver(*target, picture, x * ratio, y * ratio, flags & DI_MASK);
  NoteDrawn(dc, QRect(QPoint(x, y), size));
  return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

BOOL DestroyIcon(HICON icon) {
  if (!FindIcon(icon)) return FALSE;
  LiveIcons().erase(icon);
  delete icon;
  return TRUE;
}
