/*
 * Decodes icons and bitmaps from resources or raw bytes and paints icons onto a device context's
 * 32-bit surface. Both icon makers scale the decoded image, convert it to premultiplied alpha and
 * enter the new handle in one shared set. Drawing and destroying look a handle up in that set
 * before touching it, so an icon lives until DestroyIcon. Bitmaps go to the GDI object table
 * instead.
 */
#include "coredll/icons.h"

#include <QPainter>

#include <unordered_set>

#include "coredll/resources.h"
#include "gdi_record.h"

struct HICON__ {
  QImage image;  // premultiplied alpha; the alpha channel is the mask
};

namespace {

std::unordered_set<HICON>& LiveIcons() {
  static std::unordered_set<HICON> icons;
  return icons;
}

// Compares the handle's value only and never reads through it, so a stale or foreign handle
// answers null.
HICON FindIcon(HICON icon) { return icon && LiveIcons().count(icon) ? icon : nullptr; }

// A missing, empty or undecodable resource gives a null image, which the callers turn into a null
// handle.
QImage DecodeResource(HINSTANCE instance, LPCWSTR name, LPCWSTR type) {
  HRSRC resource = FindResourceW(instance, name, type);
  if (!resource) return QImage();
  const void* bytes = LockResource(LoadResource(instance, resource));
  DWORD size = SizeofResource(instance, resource);
  if (!bytes || !size) return QImage();
  return QImage::fromData(static_cast<const uchar*>(bytes), static_cast<int>(size));
}

// Both sizes must be positive to scale; with either at zero or below, the image keeps its own
// size. Proportions are not kept.
QImage Scaled(const QImage& image, int width, int height) {
  if (width <= 0 || height <= 0 || image.size() == QSize(width, height)) return image;
  return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Premultiplied source over an opaque 32-bit target.
void BlendOver(QImage& target, const QImage& icon, int x, int y, bool useMask) {
  QRect area = QRect(x, y, icon.width(), icon.height()) & target.rect();
  for (int row = area.top(); row <= area.bottom(); ++row) {
    auto* to = reinterpret_cast<QRgb*>(target.scanLine(row));
    auto* from = reinterpret_cast<const QRgb*>(icon.constScanLine(row - y));
    for (int column = area.left(); column <= area.right(); ++column) {
      QRgb source = from[column - x];
      // Without the mask, alpha counts as 255: every pixel replaces the target, and fully
      // transparent ones come out black.
      int alpha = useMask ? qAlpha(source) : 255;
      if (alpha == 0) continue;
      QRgb under = to[column];
      int keep = 255 - alpha;
      // The source is already multiplied by its alpha, so only the target is weighted; 127 rounds
      // to nearest. Source red 100 at alpha 128 over 200: keep is 127, (25400 + 127) / 255 is 100,
      // the sum 200.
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
    // The mask is all or nothing: alpha 128 and above paints black, anything lower leaves the
    // target alone.
    for (int column = area.left(); column <= area.right(); ++column)
      if (qAlpha(from[column - x]) >= 128) to[column] = qRgb(0, 0, 0);
  }
}

}  // namespace

HICON CreateIconFromResourceEx(const BYTE* bytes, DWORD size, BOOL, DWORD, int width, int height, UINT) {
  if (!bytes || !size) return nullptr;
  QImage image = QImage::fromData(bytes, static_cast<int>(size));
  if (image.isNull()) return nullptr;
  auto* icon = new HICON__{Scaled(image, width, height).convertToFormat(QImage::Format_ARGB32_Premultiplied)};
  LiveIcons().insert(icon);
  return icon;
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT) {
  // Width and height are not passed on: a bitmap keeps its stored size.
  if (type == IMAGE_BITMAP) return LoadBitmapW(instance, name);
  if (type != IMAGE_ICON) return nullptr;
  QImage image = DecodeResource(instance, name, RT_ICON);
  if (image.isNull()) return nullptr;
  auto* icon = new HICON__{Scaled(image, width, height).convertToFormat(QImage::Format_ARGB32_Premultiplied)};
  LiveIcons().insert(icon);
  return icon;
}

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  QImage image = DecodeResource(instance, name, RT_BITMAP);
  if (image.isNull()) return nullptr;
  // A bitmap has no transparency: transparent parts show white.
  QImage opaque(image.size(), QImage::Format_RGB32);
  opaque.fill(Qt::white);
  QPainter painter(&opaque);
  painter.drawImage(0, 0, image);
  painter.end();
  auto* bitmap = new HGDIOBJ__(GdiKind::Bitmap);
  bitmap->image = opaque;
  return AddGdiObject(bitmap);
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT flags) {
  // Either bit of DI_NORMAL is enough to draw; with neither, the call fails.
  if (!FindDc(dc) || !FindIcon(icon) || !(flags & DI_NORMAL)) return FALSE;
  QImage* target = SurfaceImage(dc);
  if (!target) return TRUE;
  QImage picture = Scaled(icon->image, width, height);
  if ((flags & DI_NORMAL) == DI_MASK)
    DrawMask(*target, picture, x, y);
  else
    BlendOver(*target, picture, x, y, flags & DI_MASK);
  NoteDrawn(dc, QRect(x, y, picture.width(), picture.height()));
  return TRUE;
}

// Zero width and height make Scaled keep the icon's own size.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

BOOL DestroyIcon(HICON icon) {
  if (!FindIcon(icon)) return FALSE;
  // The handle leaves the set before its memory is freed, so a second call answers FALSE.
  LiveIcons().erase(icon);
  delete icon;
  return TRUE;
}
