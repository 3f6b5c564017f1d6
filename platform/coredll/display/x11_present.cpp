#include "display/x11_present.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QImage>
#include <QRegion>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "gdi/pixel_ratio.h"

namespace {

template <typename Reply>
using ReplyHolder = std::unique_ptr<Reply, decltype(&std::free)>;

const xcb_visualtype_t* FindVisual(const xcb_setup_t* setup, xcb_visualid_t id, std::uint8_t depth) {
  for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens))
    for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem; xcb_depth_next(&depths)) {
      if (depths.data->depth != depth) continue;
      for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals))
        if (visuals.data->visual_id == id) return visuals.data;
    }
  return nullptr;
}

bool HasWordPixels(const xcb_setup_t* setup, std::uint8_t depth) {
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats))
    if (formats.data->depth == depth) return formats.data->bits_per_pixel == 32 && formats.data->scanline_pad == 32;
  return false;
}

// The X window's depth when its pixels are 32-bit words of 8-bit red, green and blue from the
// top byte down (and alpha above them at depth 32) in this machine's byte order: the layout of
// the toolkit's RGB32 and premultiplied ARGB32 images, so their bytes go over as they are.
// Else 0.
std::uint8_t ImageBytesDepth(xcb_connection_t* connection, xcb_window_t id) {
  if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) return 0;
  const xcb_setup_t* setup = xcb_get_setup(connection);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return 0;
  const auto geometryCookie = xcb_get_geometry(connection, id);
  const auto attributesCookie = xcb_get_window_attributes(connection, id);
  ReplyHolder<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, geometryCookie, nullptr),
                                                 &std::free);
  ReplyHolder<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(connection, attributesCookie, nullptr), &std::free);
  if (!geometry || !attributes || (geometry->depth != 24 && geometry->depth != 32)) return 0;
  const xcb_visualtype_t* visual = FindVisual(setup, attributes->visual, geometry->depth);
  const bool takes = visual != nullptr && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                     visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF &&
                     HasWordPixels(setup, geometry->depth);
  return takes ? geometry->depth : 0;
}

// What is known of the application's X connection: found when first needed, forgotten
// with the application.
struct X11Link {
  xcb_connection_t* connection;
  std::size_t requestBytes;                                       // the largest request the server takes
  std::vector<std::pair<std::uint8_t, xcb_gcontext_t>> contexts;  // by depth
  std::vector<std::pair<xcb_window_t, std::uint8_t>> depths;      // ImageBytesDepth by X window
};

// The link, or null off X.
X11Link* Link() {
  static std::optional<X11Link> link;
  static const QGuiApplication* application = nullptr;
  if (qGuiApp == application) return link ? &*link : nullptr;
  application = qGuiApp;
  link.reset();
  if (application == nullptr) return nullptr;
  QObject::connect(application, &QObject::destroyed, [] {
    link.reset();
    application = nullptr;
  });
  auto* x11 = QGuiApplication::platformName() == QLatin1String("xcb")
                  ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                  : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return nullptr;
  link.emplace(X11Link{x11->connection(), std::size_t(xcb_get_maximum_request_length(x11->connection())) * 4, {}, {}});
  return &*link;
}

// The graphics context puts are drawn with, one per depth, with no exposure events (the
// requests copy nothing from the window, so there is nothing the server could report).
xcb_gcontext_t ContextFor(X11Link& link, xcb_window_t id, std::uint8_t depth) {
  for (const auto& [known, context] : link.contexts)
    if (known == depth) return context;
  const xcb_gcontext_t context = xcb_generate_id(link.connection);
  const std::uint32_t noExposures = 0;
  xcb_create_gc(link.connection, context, id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  link.contexts.emplace_back(depth, context);
  return context;
}

// ImageBytesDepth of an X window, found out once per X window: the windows presented to are
// few (the Today screen's, a dialog's), so a short list is kept, started again when full.
std::uint8_t TargetDepth(X11Link& link, xcb_window_t id) {
  for (const auto& [window, depth] : link.depths)
    if (window == id) return depth;
  if (link.depths.size() == 16) link.depths.clear();
  link.depths.emplace_back(id, ImageBytesDepth(link.connection, id));
  return link.depths.back().second;
}

// Puts the image's area at the same place on the X window, in bands no larger than one request.
void PutArea(const X11Link& link, xcb_window_t id, xcb_gcontext_t context, std::uint8_t depth, const QImage& image,
             const QRect& area) {
  static std::vector<std::uint8_t> rows;  // an area narrower than the image, gathered row by row
  const std::size_t rowBytes = static_cast<std::size_t>(area.width()) * 4;
  const int bandRows = static_cast<int>(std::max<std::size_t>(1, (link.requestBytes - 64) / rowBytes));
  const bool whole = rowBytes == static_cast<std::size_t>(image.bytesPerLine());
  for (int top = area.top(); top <= area.bottom(); top += bandRows) {
    const int height = std::min(bandRows, area.bottom() + 1 - top);
    const std::uint8_t* data = image.constScanLine(top) + area.left() * 4;
    if (!whole) {
      rows.resize(rowBytes * height);
      for (int row = 0; row < height; ++row)
        std::memcpy(rows.data() + row * rowBytes, image.constScanLine(top + row) + area.left() * 4, rowBytes);
      data = rows.data();
    }
    xcb_put_image(link.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, id, context, area.width(), height, area.left(), top, 0,
                  depth, static_cast<std::uint32_t>(rowBytes * height), data);
  }
}

}  // namespace

bool PutOnX11Window(QWindow* window, const QImage& image, const QRegion& region) {
  const QImage::Format format = image.format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return false;
  X11Link* link = Link();
  if (link == nullptr || window->handle() == nullptr) return false;
  const auto id = static_cast<xcb_window_t>(window->winId());
  const std::uint8_t depth = TargetDepth(*link, id);
  if (depth == 0) return false;
  const xcb_gcontext_t context = ContextFor(*link, id, depth);
  const int ratio = ImageRatio(image);
  for (const QRect& area : region) {
    const QRect pixels = ToDevicePixels(area, ratio) & image.rect();
    if (!pixels.isEmpty()) PutArea(*link, id, context, depth, image, pixels);
  }
  xcb_flush(link->connection);
  return true;
}
