// today: the Today screen that hosts item plug-ins such as glimLine (its options are in
// today_options.h).
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QKeySequence>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "coredll/host.h"
#include "device_programs.h"
#include "frame_stats.h"
#include "item_registry.h"
#include "today_options.h"
#include "today_screen.h"

namespace {

// --lines: every new text an item draws, one per line, as soon as it is drawn (the text hook
// takes no context, so the screen whose header is left out is kept here).
const TodayScreen* printedScreen = nullptr;
void PrintShownText(LPCWSTR text, int count) {
  std::u16string shown(text, count);
  if (printedScreen != nullptr && shown == printedScreen->HeaderText()) return;
  std::printf("%s\n", QString::fromStdU16String(shown).toUtf8().constData());
  std::fflush(stdout);
}

// Where the Today window starts: a strip across the top of the screen (as wide as the
// screen unless a width is given), else a window of the given size.
QRect WindowPlace(const TodayOptions& options) {
  if (!options.strip) return QRect(100, 100, options.width, options.height);
  const QRect display = QGuiApplication::primaryScreen()->geometry();
  return QRect(display.left(), display.top(), options.widthGiven ? options.width : display.width(), 20);
}

// A strip is exactly as high as its items.
void FitStripToItems(TodayScreen& screen) {
  int height = 0;
  for (const TodayItem& item : screen.Items()) height += static_cast<int>(item.listItem.cyp);
  RECT rect{};
  GetWindowRect(screen.Window(), &rect);
  MoveWindow(screen.Window(), rect.left, rect.top, rect.right - rect.left, std::max(height, 1), TRUE);
}

// The Today screen's menu (right button) with its keys: each item's settings, the refresh.
void AddScreenMenu(TodayScreen& screen) {
  QWidget* widget = WindowWidget(screen.Window());
  widget->setContextMenuPolicy(Qt::ActionsContextMenu);
  bool firstSettings = true;
  for (TodayItem& item : screen.Items()) {
    if (!item.listItem.fOptions) continue;
    auto* settings = new QAction(QString("Settings of %1").arg(QString::fromStdU16String(item.entry.name)), widget);
    if (std::exchange(firstSettings, false)) settings->setShortcut(QKeySequence(Qt::Key_F2));
    QObject::connect(settings, &QAction::triggered, [&screen, &item] { screen.ShowItemSettings(item); });
    widget->addAction(settings);
  }
  auto* refresh = new QAction("Refresh", widget);
  refresh->setShortcut(QKeySequence(Qt::Key_F5));
  QObject::connect(refresh, &QAction::triggered, [&screen] { screen.RefreshItems(); });
  widget->addAction(refresh);
}

// Runs until the seconds are over (0: no limit), the window is closed or hidden, or a stop
// signal comes. A loop of its own rather than the application's: quitting the application
// would close the Today window before the screenshot and the figures are taken. Nothing here
// wakes the loop on a schedule: a stop signal writes to a pipe the loop watches, and the
// window's hiding or end is an event of its own.
int stopPipe[2] = {-1, -1};
void RequestStop(int) {
  const char stop = 1;
  if (write(stopPipe[1], &stop, 1) < 0) return;  // the loop stops at the first byte anyway
}

class StopWatch : public QObject {
 public:
  StopWatch(QEventLoop& running, QWidget* window) : running(running) { window->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) running.quit();
    return false;
  }

 private:
  QEventLoop& running;
};

void RunUntilStopped(HWND window, int seconds) {
  QEventLoop running;
  if (pipe(stopPipe) != 0) return;
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  QSocketNotifier stopSignal(stopPipe[0], QSocketNotifier::Read);
  QObject::connect(&stopSignal, &QSocketNotifier::activated, &running, &QEventLoop::quit);
  QWidget* widget = WindowWidget(window);
  StopWatch watch(running, widget);
  QObject::connect(widget, &QObject::destroyed, &running, &QEventLoop::quit);
  if (seconds > 0) QTimer::singleShot(seconds * 1000, &running, &QEventLoop::quit);
  if (IsWindowVisible(window)) running.exec();
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  for (int& end : stopPipe) close(std::exchange(end, -1));
}

int RunToday(const TodayOptions& options) {
  if (!options.deviceRoot.isEmpty()) SetDeviceRoot(options.deviceRoot.toStdString());
  CreateDevicePrograms();
  QString plugin = QDir(QCoreApplication::applicationDirPath()).filePath("libglimLine.so");
  RegisterDefaultItem(plugin.toStdU16String());

  const QRect place = WindowPlace(options);
  TodayScreen screen(place.x(), place.y(), place.width(), place.height(), options.strip);
  if (screen.Window() == nullptr) {
    std::fprintf(stderr, "today: cannot create the Today window\n");
    return 1;
  }
  if (options.lines) {
    printedScreen = &screen;
    SetTextShownHook(PrintShownText);
  }
  screen.LoadItems();
  if (options.strip) FitStripToItems(screen);
  if (options.frameStats)
    for (const TodayItem& item : screen.Items())
      if (item.window) WatchItemFrames(item.window);
  AddScreenMenu(screen);

  RunUntilStopped(screen.Window(), options.seconds);
  const std::string frameStats = options.frameStats ? DescribeFrameStats() : std::string();

  if (!options.screenshot.isEmpty() && IsWindow(screen.Window()) &&
      !WindowWidget(screen.Window())->grab().save(options.screenshot, "PNG"))
    std::fprintf(stderr, "today: cannot write %s\n", qPrintable(options.screenshot));
  if (options.frameStats) std::printf("%s\n", frameStats.c_str());
  SetTextShownHook(nullptr);
  printedScreen = nullptr;
  // The screen goes: the items with the Today window, then each library is freed and
  // writes its settings.
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  PrepareDisplay();
  QApplication application(argc, argv);
  const int status = RunToday(ReadTodayOptions(application));
  std::fflush(stdout);
  return status;
}
