// glimline-today: the Today screen that hosts item plug-ins such as glimLine (its options are
// in today_options.h).
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "coredll/host.h"
#include "device_programs.h"
#include "frame_stats.h"
#include "item_registry.h"
#include "registry_notice.h"
#include "service_notices.h"
#include "today_menu.h"
#include "today_options.h"
#include "today_run.h"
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

// The plug-in built with this program: beside it in the build tree, in the plug-in folder of
// the installation once installed.
std::u16string BuiltPlugin() {
  const QDir programFolder(QCoreApplication::applicationDirPath());
  const QString beside = programFolder.filePath("libglimLine.so");
  if (QFileInfo::exists(beside)) return beside.toStdU16String();
  return QDir::cleanPath(programFolder.filePath(GLIMLINE_INSTALLED_PLUGIN_DIR "/libglimLine.so")).toStdU16String();
}

// Where the Today window starts on its screen: a strip along the top or bottom edge (as wide
// as the screen unless a width is given; its height follows its items), else a window of the
// given size.
QRect WindowPlace(const TodayOptions& options, const QScreen& screen) {
  const QRect display = screen.geometry();
  if (!options.strip) return QRect(display.topLeft() + QPoint(100, 100), QSize(options.width, options.height));
  const int width = options.widthGiven ? options.width : display.width();
  const int height = 20;
  return QRect(display.left(), options.stripAtBottom ? display.bottom() + 1 - height : display.top(), width, height);
}

// A strip is exactly as high as its items, against its edge of the screen.
void FitStripToItems(TodayScreen& screen, const TodayOptions& options, const QScreen& display) {
  int height = 0;
  for (const TodayItem& item : screen.Items()) height += static_cast<int>(item.listItem.cyp);
  height = std::max(height, 1);
  RECT rect{};
  GetWindowRect(screen.Window(), &rect);
  const int top = options.stripAtBottom ? display.geometry().bottom() + 1 - height : rect.top;
  MoveWindow(screen.Window(), rect.left, top, rect.right - rect.left, height, TRUE);
  SetBarHeight(screen.Window(), height);
}

int RunToday(const TodayOptions& options, const QScreen& display) {
  if (!options.deviceRoot.isEmpty()) SetDeviceRoot(options.deviceRoot.toStdString());
  std::string problem;
  const bool rootUsable = CheckDeviceRoot(&problem);
  if (!rootUsable) {
    // A registry that can still be read is read: its items and settings show, and changes
    // to them are not kept.
    const bool readable = QFileInfo(QString::fromStdString(GetDeviceRoot() + "/registry.db")).isReadable();
    std::fprintf(stderr, "glimline-today: the device root %s %s; the Today screen shows %s\n", GetDeviceRoot().c_str(),
                 problem.c_str(),
                 readable ? "the items and settings stored there and keeps no change to them"
                          : "its default item with default options");
  }
  const RegistryNotices registryNotices(!rootUsable);  // its last word once the items have saved
  const TodayRunningMark running;                      // until the screen is gone and its items have saved
  const ServiceNotices notices;
  CreateDevicePrograms();
  const std::u16string plugin = BuiltPlugin();
  RegisterDefaultItem(plugin);
  // Without a usable registry there are no entries: the default item runs all the same.
  std::vector<ItemEntry> entries = ReadItemEntries();
  if (entries.empty()) entries.push_back(DefaultItemEntry(plugin));

  const QRect place = WindowPlace(options, display);
  TodayScreen screen(place.x(), place.y(), place.width(), place.height(), options.strip, options.stripAtBottom);
  if (screen.Window() == nullptr) {
    std::fprintf(stderr, "glimline-today: cannot create the Today window\n");
    return 1;
  }
  if (options.lines) {
    printedScreen = &screen;
    SetTextShownHook(PrintShownText);
  }
  screen.LoadItems(entries);
  if (options.strip) {
    FitStripToItems(screen, options, display);
  }
  if (options.frameStats)
    for (const TodayItem& item : screen.Items())
      if (item.window) WatchItemFrames(item.window);
  screen.SetNotice(registryNotices.VisibleLine());
  AddScreenMenu(screen);

  RunUntilStopped(screen.Window(), options.seconds);
  const std::string frameStats = options.frameStats ? DescribeFrameStats() : std::string();

  if (!options.screenshot.isEmpty() && IsWindow(screen.Window()) &&
      !WindowWidget(screen.Window())->grab().save(options.screenshot, "PNG"))
    std::fprintf(stderr, "glimline-today: cannot write %s\n", qPrintable(options.screenshot));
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
  QGuiApplication::setDesktopFileName(QStringLiteral("glimline-today"));
  const TodayCommand command = ReadTodayCommand(QCoreApplication::arguments().mid(1));
  switch (command.kind) {
    case TodayCommand::Help:
    case TodayCommand::Version:
      std::fputs(qPrintable(command.text), stdout);
      return 0;
    case TodayCommand::Refused:
      std::fprintf(stderr, "glimline-today: %s\n", qPrintable(command.text));
      return 2;
    case TodayCommand::Run:
      break;
  }
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (command.options.screen >= screens.size()) {
    std::fprintf(stderr, "glimline-today: there is no screen %d (screens 0 to %d)\n", command.options.screen,
                 static_cast<int>(screens.size()) - 1);
    return 2;
  }
  const int status = RunToday(command.options, *screens[command.options.screen]);
  std::fflush(stdout);
  return status;
}
