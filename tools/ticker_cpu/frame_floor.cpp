// glimline-frame-floor [--width W] [--step PX] [--period MS]
//
// The least a toolkit program on X can do for a scrolling strip: one timer per frame, the
// visible slice of a line rendered once copied into the frame, and the frame's text rows put
// onto the X window by one request. No device layer, no ticker: compare-with-tickr runs it
// beside the Today screen and tickr to show the floor under the Today screen's figures.
#include <QtGui/qguiapplication_platform.h>
#include <QCommandLineParser>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption widthOption("width", "strip width", "W", "240");
  const QCommandLineOption stepOption("step", "pixels per frame", "PX", "3");
  const QCommandLineOption periodOption("period", "milliseconds per frame", "MS", "23");
  parser.addOptions({widthOption, stepOption, periodOption});
  parser.addHelpOption();
  parser.process(application);
  const int width = parser.value(widthOption).toInt(), step = parser.value(stepOption).toInt();
  constexpr int HEIGHT = 20;
  auto* x11 = application.nativeInterface<QNativeInterface::QX11Application>();
  if (width <= 0 || step <= 0 || x11 == nullptr) {
    std::fprintf(stderr, "glimline-frame-floor: runs on X, with a width and step above 0\n");
    return 2;
  }

  // The line, rendered once, wider than the strip by its length.
  QString text;
  while (text.size() < 600) text += "World News: Markets rally as rain ends in the capital   ";
  QFont font("Sans");
  font.setPixelSize(12);
  const int lineWidth = QFontMetrics(font).horizontalAdvance(text);
  QImage line(lineWidth + width, HEIGHT, QImage::Format_RGB32);
  line.fill(Qt::white);
  {
    QPainter painter(&line);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(width, 15, text);
  }

  QWindow window;
  window.setSurfaceType(QSurface::RasterSurface);
  window.resize(width, HEIGHT);
  window.show();
  xcb_connection_t* connection = x11->connection();
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_gcontext_t context = xcb_generate_id(connection);
  const std::uint32_t noExposures = 0;
  xcb_create_gc(connection, context, id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);

  QImage frame(width, HEIGHT, QImage::Format_RGB32);
  int offset = 0;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    offset = (offset + step) % lineWidth;
    for (int y = 0; y < HEIGHT; ++y)
      std::memcpy(frame.scanLine(y), line.constScanLine(y) + offset * 4, static_cast<std::size_t>(width) * 4);
    // The rows the text crosses, as the Today screen sends them.
    constexpr int TOP = 4, ROWS = 13;
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, id, context, width, ROWS, 0, TOP, 0, 24,
                  static_cast<std::uint32_t>(width * ROWS * 4), frame.constScanLine(TOP));
    xcb_flush(connection);
  });
  timer.start(parser.value(periodOption).toInt());
  return application.exec();
}
