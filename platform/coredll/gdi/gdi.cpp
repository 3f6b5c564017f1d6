#include "coredll/gdi.h"

#include <QPainter>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

#include "gdi/gdi_record.h"
#include "gdi/pixel_ratio.h"
#include "user/device_screen.h"
#include "user/window_record.h"

namespace {

std::unordered_set<HDC>& LiveDcs() {
  static std::unordered_set<HDC> dcs;
  return dcs;
}

std::unordered_set<HGDIOBJ>& LiveObjects() {
  static std::unordered_set<HGDIOBJ> objects;
  return objects;
}

constexpr int STOCK_COUNT = 18;
constexpr int SPARE_IMAGES = 4;
constexpr qsizetype SPARE_IMAGE_BYTES = 1 << 20;

// Images of deleted bitmaps, newest last, kept for the next bitmap of the same size: a
// surface made and freed every frame (the ticker's) takes its image over, already allocated
// and with its paint engine, instead of allocating and clearing a new one.
std::vector<QImage>& SpareImages() {
  static std::vector<QImage> images;
  return images;
}

void KeepSpareImage(QImage& image) {
  if (image.isNull() || !image.isDetached() || image.sizeInBytes() > SPARE_IMAGE_BYTES) return;
  std::vector<QImage>& spare = SpareImages();
  if (spare.size() == SPARE_IMAGES) spare.erase(spare.begin());
  spare.push_back(std::move(image));
}

// A bitmap's image of a logical size at a pixel ratio: a spare one of that many device pixels
// as it is (a new bitmap's pixels are undefined), else a new one, black.
QImage TakeImage(QSize size, int ratio) {
  std::vector<QImage>& spare = SpareImages();
  for (auto image = spare.rbegin(); image != spare.rend(); ++image) {
    if (image->size() != size * ratio) continue;
    QImage taken = std::move(*image);
    spare.erase(std::next(image).base());
    taken.setDevicePixelRatio(ratio);
    return taken;
  }
  QImage image = MakeSurfaceImage(size, ratio);
  if (!image.isNull()) image.fill(Qt::black);
  return image;
}

HGDIOBJ MakeBrush(COLORREF colour, bool hollow) {
  auto* brush = new HGDIOBJ__(GdiKind::Brush);
  brush->colour = colour & 0xFFFFFF;
  brush->hollow = hollow;
  return AddGdiObject(brush);
}

// The 1 x 1 bitmap every memory surface starts with.
HGDIOBJ DefaultBitmap() {
  static HGDIOBJ bitmap = [] {
    auto* object = new HGDIOBJ__(GdiKind::Bitmap);
    object->stock = true;
    object->image = QImage(1, 1, QImage::Format_RGB32);
    object->image.fill(Qt::black);
    return AddGdiObject(object);
  }();
  return bitmap;
}

void Deselect(HGDIOBJ object) {
  if (!object) return;
  --object->selections;
  assert(object->selections >= 0);
  if (object->deletePending && object->selections <= 0) DeleteObject(object);
}

HDC MakeDc(HWND window, bool memory, int ratio = 1) {
  auto* dc = new HDC__;
  dc->window = window;
  dc->memory = memory;
  dc->ratio = ratio;
  dc->font = GetStockObject(SYSTEM_FONT);
  dc->brush = GetStockObject(WHITE_BRUSH);
  if (memory) dc->bitmap = DefaultBitmap();
  for (HGDIOBJ object : {dc->font, dc->brush, dc->bitmap})
    if (object) ++object->selections;
  LiveDcs().insert(dc);
  return dc;
}

void FreeDc(HDC dc) {
  LiveDcs().erase(dc);
  for (HGDIOBJ object : {dc->font, dc->brush, dc->bitmap}) Deselect(object);
  delete dc;
}

QRgb ToQRgb(COLORREF colour) { return qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

COLORREF FromQRgb(QRgb pixel) { return RGB(qRed(pixel), qGreen(pixel), qBlue(pixel)); }

// The pixel ratio of what a surface draws on: a window's, a memory surface's (that of the
// surface it was made compatible with), or the device screen's.
int DcRatio(HDC dc) {
  if (dc->memory) return dc->ratio;
  return FindWindowRecord(dc->window) ? ImageRatio(dc->window->backing) : DeviceScreenRatio();
}

void FillArea(HDC dc, QImage* image, QRect area, QRgb colour) {
  area &= LogicalRect(*image);
  if (area.isEmpty()) return;
  const QRect pixels = ToDevicePixels(area, ImageRatio(*image));
  uchar* bits = image->bits();
  for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(bits + y * image->bytesPerLine());
    std::fill_n(row + pixels.left(), pixels.width(), colour);
  }
  NoteDrawn(dc, area);
}

// Copies an area between images of different pixel ratios, each logical pixel from the block
// of device pixels nearest to it.
void CopyScaled(QImage& target, const QRect& area, const QImage& origin, QPoint from) {
  QPainter painter(&target);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(area, origin, ToDevicePixels(QRect(from, area.size()), ImageRatio(origin)));
}

// The smallest rectangle holding every pixel in which two images of one size and format
// differ: a frame that repeats most of the last one is shown by its changes alone.
QRect ChangedArea(const QImage& before, const QImage& after) {
  constexpr int BLOCK = 16;
  assert(before.size() == after.size() && before.format() == after.format() && before.depth() == 32);
  const std::size_t rowBytes = static_cast<std::size_t>(after.width()) * 4;
  int top = -1, bottom = -1, left = after.width(), right = -1;
  for (int y = 0; y < after.height(); ++y) {
    const auto* old = reinterpret_cast<const quint32*>(before.constScanLine(y));
    const auto* now = reinterpret_cast<const quint32*>(after.constScanLine(y));
    if (std::memcmp(old, now, rowBytes) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
    // The row's ends are passed over a block of pixels at a time, then pixel by pixel.
    int first = 0, last = after.width() - 1;
    while (first + BLOCK <= last && std::memcmp(old + first, now + first, BLOCK * 4) == 0) first += BLOCK;
    while (old[first] == now[first]) ++first;
    while (last - BLOCK >= first && std::memcmp(old + last - BLOCK + 1, now + last - BLOCK + 1, BLOCK * 4) == 0)
      last -= BLOCK;
    while (old[last] == now[last]) --last;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

HDC FindDc(HDC dc) { return dc && LiveDcs().count(dc) ? dc : nullptr; }

HGDIOBJ FindGdiObject(HGDIOBJ object) { return object && LiveObjects().count(object) ? object : nullptr; }

HGDIOBJ AddGdiObject(HGDIOBJ__* object) {
  LiveObjects().insert(object);
  return object;
}

QImage* SurfaceImage(HDC dc) {
  if (dc->memory) return &dc->bitmap->image;
  return FindWindowRecord(dc->window) ? &dc->window->backing : nullptr;
}

void NoteDrawn(HDC dc, const QRect& area) {
  if (dc->window) PresentWindow(dc->window, area);
}

QColor ToQColor(COLORREF colour) { return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

HDC GetDC(HWND window) {
  if (window && !FindWindowRecord(window)) return nullptr;
  return MakeDc(window, false);
}

int ReleaseDC(HWND, HDC dc) {
  if (!FindDc(dc) || dc->memory) return 0;
  FreeDc(dc);
  return 1;
}

HDC CreateCompatibleDC(HDC dc) {
  if (dc && !FindDc(dc)) return nullptr;
  return MakeDc(nullptr, true, dc ? DcRatio(dc) : DeviceScreenRatio());
}

BOOL DeleteDC(HDC dc) {
  if (!FindDc(dc)) return FALSE;
  FreeDc(dc);
  return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  if ((dc && !FindDc(dc)) || width < 0 || height < 0) return nullptr;
  QImage image = TakeImage(QSize(std::max(width, 1), std::max(height, 1)), dc ? DcRatio(dc) : DeviceScreenRatio());
  if (image.isNull()) return nullptr;
  auto* bitmap = new HGDIOBJ__(GdiKind::Bitmap);
  bitmap->image = std::move(image);
  return AddGdiObject(bitmap);
}

HBRUSH CreateSolidBrush(COLORREF colour) { return MakeBrush(colour, false); }

HGDIOBJ GetStockObject(int index) {
  static HGDIOBJ stock[STOCK_COUNT] = {};
  if (index < 0 || index >= STOCK_COUNT) return nullptr;
  if (stock[index]) return stock[index];
  static const COLORREF brushes[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                     RGB(0, 0, 0)};
  HGDIOBJ object = nullptr;
  if (index <= BLACK_BRUSH) {
    object = MakeBrush(brushes[index], false);
  } else if (index == NULL_BRUSH) {
    object = MakeBrush(0, true);
  } else if (index == SYSTEM_FONT || index == DEFAULT_GUI_FONT) {
    LOGFONTW font{};
    font.lfHeight = 13;
    font.lfWeight = FW_NORMAL;
    std::memcpy(font.lfFaceName, u"DejaVu Sans", sizeof(u"DejaVu Sans"));
    object = MakeFontObject(font);
  }
  if (object) object->stock = true;
  stock[index] = object;
  return object;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (!FindDc(dc) || !FindGdiObject(object) || object->deletePending) return nullptr;
  HGDIOBJ* slot = nullptr;
  switch (object->kind) {
    case GdiKind::Bitmap:
      if (!dc->memory) return nullptr;
      if (object->selections > 0 && !object->stock && object != dc->bitmap) return nullptr;
      slot = &dc->bitmap;
      break;
    case GdiKind::Font:
      slot = &dc->font;
      break;
    case GdiKind::Brush:
      slot = &dc->brush;
      break;
  }
  HGDIOBJ previous = *slot;
  ++object->selections;
  *slot = object;
  Deselect(previous);
  return previous;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT kind) {
  if (!FindDc(dc)) return nullptr;
  switch (kind) {
    case OBJ_FONT:
      return dc->font;
    case OBJ_BRUSH:
      return dc->brush;
    case OBJ_BITMAP:
      return dc->bitmap;
    default:
      return nullptr;
  }
}

BOOL DeleteObject(HGDIOBJ object) {
  if (!FindGdiObject(object)) return FALSE;
  if (object->stock) return TRUE;
  if (object->selections > 0) {
    object->deletePending = true;
    return TRUE;
  }
  LiveObjects().erase(object);
  if (object->kind == GdiKind::Bitmap) KeepSpareImage(object->image);
  delete object;
  return TRUE;
}

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
  if (!FindGdiObject(object)) return 0;
  switch (object->kind) {
    case GdiKind::Font:
      if (!buffer) return sizeof(LOGFONTW);
      if (size < static_cast<int>(sizeof(LOGFONTW))) return 0;
      std::memcpy(buffer, &object->face->logFont, sizeof(LOGFONTW));
      return sizeof(LOGFONTW);
    case GdiKind::Bitmap: {
      if (!buffer) return sizeof(BITMAP);
      if (size < static_cast<int>(sizeof(BITMAP))) return 0;
      const QSize size = LogicalRect(object->image).size();
      BITMAP bitmap{0, size.width(), size.height(), size.width() * 4, 1, 32, nullptr};
      std::memcpy(buffer, &bitmap, sizeof(BITMAP));
      return sizeof(BITMAP);
    }
    default:
      return 0;
  }
}

COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
      return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT:
      return RGB(0, 0, 128);
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_WINDOW:
      return RGB(255, 255, 255);
    case COLOR_BTNFACE:
      return RGB(192, 192, 192);
    case COLOR_GRAYTEXT:
      return RGB(128, 128, 128);
    default:
      return RGB(255, 255, 255);
  }
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!FindDc(dc) || !rect) return 0;
  COLORREF colour;
  auto value = reinterpret_cast<std::uintptr_t>(brush);
  if (FindGdiObject(brush) && brush->kind == GdiKind::Brush) {
    if (brush->hollow) return 1;
    colour = brush->colour;
  } else if (value >= 1 && value <= 31) {  // a system colour index + 1
    colour = GetSysColor(static_cast<int>(value - 1));
  } else {
    return 0;
  }
  QImage* image = SurfaceImage(dc);
  if (image)
    FillArea(dc, image, QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)),
             ToQRgb(colour));
  return 1;
}

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD operation) {
  if (!FindDc(destination)) return FALSE;
  QImage* target = SurfaceImage(destination);
  if (operation == BLACKNESS || operation == WHITENESS) {
    if (target)
      FillArea(destination, target, QRect(x, y, width, height),
               operation == BLACKNESS ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return TRUE;
  }
  if (operation != SRCCOPY || !FindDc(source)) return FALSE;
  QImage* origin = SurfaceImage(source);
  if (!target || !origin) return TRUE;
  // Clip to both surfaces, moving the other side's corner along.
  if (sourceX < 0) {
    x -= sourceX;
    width += sourceX;
    sourceX = 0;
  }
  if (sourceY < 0) {
    y -= sourceY;
    height += sourceY;
    sourceY = 0;
  }
  if (x < 0) {
    sourceX -= x;
    width += x;
    x = 0;
  }
  if (y < 0) {
    sourceY -= y;
    height += y;
    y = 0;
  }
  const QRect originArea = LogicalRect(*origin), targetArea = LogicalRect(*target);
  width = std::min({width, originArea.width() - sourceX, targetArea.width() - x});
  height = std::min({height, originArea.height() - sourceY, targetArea.height() - y});
  if (width <= 0 || height <= 0) return TRUE;
  const int ratio = ImageRatio(*target);
  // A whole off-screen frame onto a whole window of its size: the window shares the frame's
  // pixels until either side is drawn on again, and the window's own image is kept for the
  // next bitmap of that size (the next frame).
  if (destination->window && origin->size() == target->size() && origin->format() == target->format() &&
      ImageRatio(*origin) == ratio && QRect(x, y, width, height) == targetArea && QPoint(sourceX, sourceY).isNull()) {
    QImage replaced = std::exchange(*target, *origin);
    const QRect changed = ChangedArea(replaced, *target);
    KeepSpareImage(replaced);
    if (!changed.isEmpty()) NoteDrawn(destination, ToLogicalPixels(changed, ratio));
    return TRUE;
  }
  if (ImageRatio(*origin) != ratio) {
    CopyScaled(*target, QRect(x, y, width, height), *origin, QPoint(sourceX, sourceY));
    NoteDrawn(destination, QRect(x, y, width, height));
    return TRUE;
  }
  const qsizetype sourceStride = origin->bytesPerLine();
  const qsizetype targetStride = target->bytesPerLine();
  const uchar* from =
      (origin == target ? target->bits() : origin->constBits()) + sourceY * ratio * sourceStride + sourceX * ratio * 4;
  uchar* to = target->bits() + y * ratio * targetStride + x * ratio * 4;
  // A copy within one image that moves down goes bottom-up so no row is read after it was overwritten.
  bool bottomUp = origin == target && y > sourceY;
  const int rows = height * ratio;
  for (int row = 0; row < rows; ++row) {
    int r = bottomUp ? rows - 1 - row : row;
    std::memmove(to + r * targetStride, from + r * sourceStride, static_cast<std::size_t>(width) * ratio * 4);
  }
  NoteDrawn(destination, QRect(x, y, width, height));
  return TRUE;
}

// A logical pixel reads as the top-left one of its block of device pixels.
COLORREF GetPixel(HDC dc, int x, int y) {
  constexpr COLORREF INVALID = 0xFFFFFFFF;
  if (!FindDc(dc)) return INVALID;
  QImage* image = SurfaceImage(dc);
  if (!image || !LogicalRect(*image).contains(x, y)) return INVALID;
  const int ratio = ImageRatio(*image);
  return FromQRgb(image->pixel(x * ratio, y * ratio));
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
  constexpr COLORREF INVALID = 0xFFFFFFFF;
  if (!FindDc(dc)) return INVALID;
  QImage* image = SurfaceImage(dc);
  if (!image || !LogicalRect(*image).contains(x, y)) return INVALID;
  FillArea(dc, image, QRect(x, y, 1, 1), ToQRgb(colour));
  return colour & 0xFFFFFF;
}
