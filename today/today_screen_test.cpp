// The Today screen in the test program with the real plug-in: Quit from the menu and a stop
// signal end the run through the normal unload path, so the plug-in writes its settings; a screen reader hears
// the ticker's line through the item window's accessibility interface.
#include "today_screen.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QKeySequence>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <memory>
#include <utility>

#include "coredll/host.h"
#include "coredll/registry.h"
#include "coredll/test_hooks.h"
#include "item_registry.h"
#include "settings_written.h"
#include "testing/scoped_device_root.h"
#include "today_menu.h"
#include "today_run.h"

namespace {

QAction* FindAction(QWidget* widget, const QString& text) {
  for (QAction* action : widget->actions())
    if (action->text() == text) return action;
  return nullptr;
}

DWORD StoredFontColour() {
  HKEY key = nullptr;
  DWORD colour = 0, size = sizeof colour;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Quenmoor Works\\glimLine v1.0\\Options\\Misc", 0, 0, &key) ==
      ERROR_SUCCESS) {
    RegQueryValueExW(key, u"Font Color", nullptr, nullptr, reinterpret_cast<BYTE*>(&colour), &size);
    RegCloseKey(key);
  }
  return colour;
}

class TodayScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDefaultItem(QDir(QCoreApplication::applicationDirPath()).filePath("libglimLine.so").toStdU16String());
    screen = std::make_unique<TodayScreen>(100, 80, 240, 320, false);
    screen->LoadItems(ReadItemEntries());
    ASSERT_EQ(screen->Items().size(), 1u);
    ASSERT_NE(screen->Items().front().window, nullptr);
  }

  ScopedDeviceRoot deviceRoot;
  std::unique_ptr<TodayScreen> screen;
};

TEST_F(TodayScreenTest, QuitEndsTheRunAndTheItemsWriteTheirSettings) {
  AddScreenMenu(*screen);
  QWidget* widget = WindowWidget(screen->Window());
  QAction* quit = FindAction(widget, "Quit");
  ASSERT_NE(quit, nullptr);
  EXPECT_TRUE(quit->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Q)));
  EXPECT_FALSE(quit->shortcuts().contains(QKeySequence(Qt::Key_Escape))) << "Escape is for dialogs and menus";
  EXPECT_NE(FindAction(widget, "Refresh"), nullptr);
  EXPECT_NE(FindAction(widget, "Settings of glimLine"), nullptr);

  // Hiding the window does not end the run; should Quit not end it, the watchdog closes the
  // window, which ends it too.
  bool watchdogFired = false;
  QTimer::singleShot(100, widget, &QWidget::hide);
  QTimer::singleShot(200, widget, &QWidget::show);
  QTimer::singleShot(300, quit, &QAction::trigger);
  QTimer::singleShot(20000, widget, [&] {
    watchdogFired = true;
    widget->close();
  });
  RunUntilStopped(screen->Window(), 0);
  EXPECT_FALSE(watchdogFired);
  EXPECT_FALSE(SettingsWritten());
  screen.reset();
  EXPECT_TRUE(SettingsWritten());
}

// The top-level window whose widget holds a child of the given type, as a window handle.
template <typename Child>
HWND TopLevelWith() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->findChild<Child*>() != nullptr) return WindowFromWidget(top);
  return nullptr;
}

HWND ChildWithId(HWND parent, int id) {
  std::pair<int, HWND> search{id, nullptr};
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM lParam) {
        auto* found = reinterpret_cast<std::pair<int, HWND>*>(lParam);
        if (GetDlgCtrlID(child) == found->first) found->second = child;
        return found->second == nullptr ? TRUE : FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.second;
}

// SIGTERM with the item's options page, the options sheet over it and the colour chooser over
// that: each ends as its Cancel does, innermost first, the run ends, and the items write their
// settings as they unload; the colour picked in the chooser is not taken.
TEST_F(TodayScreenTest, AStopEndsOpenDialogsAsCancelAndTheSettingsAreWritten) {
  constexpr int OPTIONS_BUTTON = 1055, FONT_COLOR_BUTTON = 1032, MISC_PAGE = 2;
  TodayItem& item = screen->Items().front();
  bool chooserReached = false, watchdogFired = false;
  QTimer::singleShot(100, [&] {
    QTimer::singleShot(200, [&] {  // the options page is open: its Options button
      HWND page = TopLevelWith<QPushButton>();
      ASSERT_NE(page, nullptr);
      QTimer::singleShot(200, [&] {  // the sheet is open: its Misc page's Font Color button
        HWND sheet = TopLevelWith<QTabBar>();
        ASSERT_NE(sheet, nullptr);
        WindowWidget(sheet)->findChild<QTabBar*>()->setCurrentIndex(MISC_PAGE);
        HWND fontColor = ChildWithId(sheet, FONT_COLOR_BUTTON);
        ASSERT_NE(fontColor, nullptr);
        QTimer::singleShot(200, [&] {  // the chooser is open: a colour picked, then the stop
          auto* chooser = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
          ASSERT_NE(chooser, nullptr);
          chooser->setCurrentColor(QColor(255, 0, 0));
          chooserReached = true;
          std::raise(SIGTERM);
        });
        SendMessageW(GetParent(fontColor), WM_COMMAND, FONT_COLOR_BUTTON, reinterpret_cast<LPARAM>(fontColor));
      });
      SendMessageW(page, WM_COMMAND, OPTIONS_BUTTON, 0);
    });
    screen->ShowItemSettings(item);
  });
  QTimer::singleShot(20000, [&] {  // each window closed as by its close button
    watchdogFired = true;
    for (QWidget* top : QApplication::topLevelWidgets()) top->close();
  });
  RunUntilStopped(screen->Window(), 0);
  EXPECT_TRUE(chooserReached);
  EXPECT_FALSE(watchdogFired);
  EXPECT_EQ(TopLevelWith<QTabBar>(), nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  screen.reset();
  EXPECT_TRUE(SettingsWritten());
  EXPECT_NE(StoredFontColour(), 0x0000FFu) << "the chooser's colour is not taken";
}

TEST_F(TodayScreenTest, ScreenReaderHearsTheTickerItsLineAndItsPause) {
  HWND item = screen->Items().front().window;
  QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(WindowWidget(item));
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(reader->textInterface(), nullptr);
  ASSERT_TRUE(PumpMessagesUntil([reader] { return reader->state().animated; }, 10000));
  EXPECT_EQ(reader->text(QAccessible::Name).toStdString(), "glimLine ticker");
  EXPECT_EQ(reader->role(), QAccessible::Animation);
  EXPECT_TRUE(reader->state().marqueed);
  const QString line = reader->textInterface()->text(0, reader->textInterface()->characterCount());
  EXPECT_TRUE(line.contains(QRegularExpression(R"(Memory Usage: \d+%)"))) << line.toStdString();

  // A tap pauses the strip, another lets it scroll on.
  for (const bool animated : {false, true}) {
    InjectTap(item, 120, 10);
    EXPECT_TRUE(PumpMessagesUntil([&] { return reader->state().animated == animated; }, 5000)) << animated;
  }
}

TEST_F(TodayScreenTest, PopUpsOpenOverTheTodayWindowAsOnTheDevicesScreen) {
  RECT today{};
  GetWindowRect(screen->Window(), &today);
  EXPECT_EQ(today.left, 0);
  EXPECT_EQ(today.top, 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 320);
  // Placed as the article viewer places itself: at (30, 30) of the screen, 60 pixels narrower
  // than the item.
  WNDCLASSW popUpClass{};
  popUpClass.lpfnWndProc = DefWindowProcW;
  popUpClass.lpszClassName = u"TodayScreenTestPopUp";
  RegisterClassW(&popUpClass);
  HWND popUp = CreateWindowExW(0, u"TodayScreenTestPopUp", u"", WS_POPUP, 0, 0, 10, 10, screen->Items().front().window,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(popUp, nullptr);
  MoveWindow(popUp, 30, 30, 180, 75, TRUE);
  const QRect todayArea = WindowWidget(screen->Window())->geometry();
  EXPECT_EQ(WindowWidget(popUp)->geometry(), QRect(todayArea.topLeft() + QPoint(30, 30), QSize(180, 75)));
  RECT placed{};
  GetWindowRect(popUp, &placed);
  EXPECT_EQ(placed.left, 30);
  EXPECT_EQ(placed.top, 30);
  DestroyWindow(popUp);
  UnregisterClassW(u"TodayScreenTestPopUp", nullptr);
}

// A strip is no screen: its host names an area of the desktop beside it, and pop-ups and the
// screen's size follow that area until the strip is gone.
TEST(TodayStripTest, PopUpsOpenOverTheAreaTheHostNamesBesideTheStrip) {
  ScopedDeviceRoot deviceRoot;
  WNDCLASSW popUpClass{};
  popUpClass.lpfnWndProc = DefWindowProcW;
  popUpClass.lpszClassName = u"TodayStripTestPopUp";
  RegisterClassW(&popUpClass);
  {
    TodayScreen strip(0, 0, 640, 20, true);
    SetDeviceScreenArea(0, 20, 640, 460);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 460);
    HWND popUp = CreateWindowExW(0, u"TodayStripTestPopUp", u"", WS_POPUP, 30, 30, 180, 75, strip.Window(), nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(WindowWidget(popUp)->geometry(), QRect(30, 50, 180, 75));
    RECT placed{};
    GetWindowRect(popUp, &placed);
    EXPECT_EQ(QPoint(placed.left, placed.top), QPoint(30, 30));
    DestroyWindow(popUp);
  }
  EXPECT_NE(GetSystemMetrics(SM_CYSCREEN), 460) << "the strip's area went with it";
  UnregisterClassW(u"TodayStripTestPopUp", nullptr);
}

// A docked bar: its dialogs open on a handheld's screen of the Today window's size, right
// beside it (below a top bar, above a bottom one) under the place last tapped (the bar's
// middle pixel, 399, before any tap), and stay whole on the screen.
TEST(TodayStripTest, DialogsOfADockedBarOpenBesideIt) {
  ScopedDeviceRoot deviceRoot;
  WNDCLASSW popUpClass{};
  popUpClass.lpfnWndProc = DefWindowProcW;
  popUpClass.lpszClassName = u"TodayBarTestPopUp";
  RegisterClassW(&popUpClass);
  const struct Case {
    const char* what;
    int barTop;
    bool bottom;
    QPoint popUp;  // where a pop-up at the device's (30, 30) opens on the desktop
  } cases[] = {
      {"top bar", 0, false, {399 - 120 + 30, 20 + 30}},
      {"bottom bar", 580, true, {399 - 120 + 30, 580 - 320 + 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TodayScreen bar(0, c.barTop, 800, 20, true, c.bottom);  // across the 800 x 600 offscreen screen
    SetBarHeight(bar.Window(), 20);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 320);
    HWND popUp = CreateWindowExW(0, u"TodayBarTestPopUp", u"", WS_POPUP, 30, 30, 180, 75, bar.Window(), nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(WindowWidget(popUp)->pos(), c.popUp);
    // A pop-up wider than the room left is moved, not cut: whole on the screen.
    MoveWindow(popUp, 30, 30, 780, 75, TRUE);
    EXPECT_EQ(WindowWidget(popUp)->geometry().right(), 799);
    DestroyWindow(popUp);
  }
  UnregisterClassW(u"TodayBarTestPopUp", nullptr);
}

}  // namespace
