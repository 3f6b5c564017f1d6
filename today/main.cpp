// today: the Today screen that hosts item plug-ins such as glimLine.
//   today [--width W] [--height H] [--strip] [--seconds N] [--screenshot FILE] [--lines]
//         [--frame-stats] [--device-root DIR]
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeySequence>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "coredll/host.h"
#include "coredll/text_drawing.h"
#include "device_programs.h"
#include "frame_stats.h"
#include "item_registry.h"
#include "today_screen.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void RequestStop(int) { stopRequested = 1; }

// --lines: every new text an item draws, one per line, as soon as it is drawn.
void PrintShownText(LPCWSTR text, int count) {
  std::u16string shown(text, count);
  if (shown == HeaderText()) return;
  std::printf("%s\n", QString::fromStdU16String(shown).toUtf8().constData());
  std::fflush(stdout);
}

struct Options {
  int width = 240, height = 320;
  bool widthGiven = false;
  bool strip = false;
  int seconds = 0;
  QString screenshot;
  bool lines = false;
  bool frameStats = false;
  QString deviceRoot;
};

Options ParseOptions(const QApplication& application) {
  QCommandLineParser parser;
  parser.setApplicationDescription("The Today screen with its item plug-ins.");
  parser.addHelpOption();
  QCommandLineOption width("width", "Window width in pixels (240).", "pixels");
  QCommandLineOption height("height", "Window height in pixels (320).", "pixels");
  QCommandLineOption strip("strip", "Only the items, as a bar across the top of the screen.");
  QCommandLineOption seconds("seconds", "Quit after N seconds.", "N");
  QCommandLineOption screenshot("screenshot", "Write a PNG of the window at exit.", "FILE");
  QCommandLineOption lines("lines", "Print every new text an item draws, one per line.");
  QCommandLineOption frameStats("frame-stats", "Print frame interval and CPU figures at exit.");
  QCommandLineOption deviceRoot("device-root", "Folder of the device's files and registry.", "DIR");
  parser.addOptions({width, height, strip, seconds, screenshot, lines, frameStats, deviceRoot});
  parser.process(application);
  Options options;
  options.widthGiven = parser.isSet(width);
  if (options.widthGiven) options.width = std::max(1, parser.value(width).toInt());
  if (parser.isSet(height)) options.height = std::max(1, parser.value(height).toInt());
  options.strip = parser.isSet(strip);
  options.seconds = std::max(0, parser.value(seconds).toInt());
  options.screenshot = parser.value(screenshot);
  options.lines = parser.isSet(lines);
  options.frameStats = parser.isSet(frameStats);
  options.deviceRoot = parser.value(deviceRoot);
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  Options options = ParseOptions(application);
  if (!options.deviceRoot.isEmpty()) SetDeviceRoot(options.deviceRoot.toStdString());

  CreateDevicePrograms();
  QString plugin = QDir(QCoreApplication::applicationDirPath()).filePath("libglimLine.so");
  RegisterDefaultItem(plugin.toStdU16String());
  if (options.lines) SetTextShownHook(PrintShownText);

  HWND today = nullptr;
  if (options.strip) {
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    int width = options.widthGiven ? options.width : screen.width();
    today = CreateTodayWindow(screen.left(), screen.top(), width, 20, true);
  } else {
    today = CreateTodayWindow(100, 100, options.width, options.height, false);
  }
  if (today == nullptr) {
    std::fprintf(stderr, "today: cannot create the Today window\n");
    return 1;
  }
  LoadItems();
  if (options.strip) {
    // The bar is exactly as high as its items.
    int height = 0;
    for (const TodayItem& item : todayScreen.items) height += static_cast<int>(item.listItem.cyp);
    RECT rect{};
    GetWindowRect(today, &rect);
    MoveWindow(today, rect.left, rect.top, rect.right - rect.left, std::max(height, 1), TRUE);
  }
  if (options.frameStats)
    for (const TodayItem& item : todayScreen.items)
      if (item.window) WatchItemFrames(item.window);

  // The Today screen's menu (right button) with its keys: each item's settings, the refresh.
  QWidget* widget = WindowWidget(today);
  widget->setContextMenuPolicy(Qt::ActionsContextMenu);
  bool firstSettings = true;
  for (TodayItem& item : todayScreen.items) {
    if (!item.listItem.fOptions) continue;
    auto* settings = new QAction(QString("Settings of %1").arg(QString::fromStdU16String(item.entry.name)), widget);
    if (std::exchange(firstSettings, false)) settings->setShortcut(QKeySequence(Qt::Key_F2));
    QObject::connect(settings, &QAction::triggered, [&item] { ShowItemSettings(item); });
    widget->addAction(settings);
  }
  auto* refresh = new QAction("Refresh", widget);
  refresh->setShortcut(QKeySequence(Qt::Key_F5));
  QObject::connect(refresh, &QAction::triggered, [] { RefreshItems(); });
  widget->addAction(refresh);

  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  // A loop of its own rather than the application's: quitting the application would close
  // the Today window before the screenshot and the figures are taken.
  QEventLoop running;
  QTimer stopWatch;
  QObject::connect(&stopWatch, &QTimer::timeout, [&] {
    if (stopRequested || !IsWindow(today) || !IsWindowVisible(today)) running.quit();
  });
  stopWatch.start(100);
  if (options.seconds > 0) QTimer::singleShot(options.seconds * 1000, &running, &QEventLoop::quit);
  running.exec();

  if (!options.screenshot.isEmpty() && IsWindow(today) && !widget->grab().save(options.screenshot, "PNG"))
    std::fprintf(stderr, "today: cannot write %s\n", qPrintable(options.screenshot));
  if (options.frameStats) std::printf("%s\n", DescribeFrameStats().c_str());
  SetTextShownHook(nullptr);
  // The normal unload path: the items go with the Today window, then each library is freed
  // and writes its settings.
  DestroyWindow(today);
  UnloadItems();
  std::fflush(stdout);
  return 0;
}
