// The item host through the real window layer: InitializeCustomItem, the item window's
// timers, taps, tap actions and the Today screen's questions.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QWidget>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "coredll/debug_output.h"
#include "coredll/host.h"
#include "coredll/module.h"
#include "coredll/shell.h"
#include "coredll/test_hooks.h"
#include "coredll/windows.h"
#include "host/host_variables.h"
#include "host/item_library.h"
#include "host/item_window.h"
#include "testing/launch_recorder.h"
#include "testing/plugin_resources.h"
#include "ticker/paint_ticker.h"
#include "ticker/painting_state.h"
#include "ticker/ticker_state.h"
#include "todaycontract/today_contract.h"

namespace {

namespace fs = std::filesystem;

int todayPaints = 0;
int pausedWhileViewerOpen = -1;  // paused as the Today window was disabled by a modal dialog
LRESULT TodayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) ++todayPaints;
  if (message == WM_ENABLE && wParam == FALSE) pausedWhileViewerOpen = static_cast<int>(paused);
  return DefWindowProcW(window, message, wParam, lParam);
}

// The plug-in attached as a loaded library would be, and a 240 x 320 Today window.
class ItemHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AttachItemLibrary(PluginResources()));
    WNDCLASSW todayClass{};
    todayClass.lpfnWndProc = TodayProc;
    todayClass.lpszClassName = u"host test today";
    RegisterClassW(&todayClass);
    today = CreateWindowExW(0, u"host test today", u"", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(today, nullptr);
    hwndItem = nullptr;
    paused = 0;
    tapEnabled = 1;
    tapX = 0;
    todayPaints = 0;
  }
  void TearDown() override {
    DestroyWindow(today);
    UnregisterClassW(u"host test today", nullptr);
    DetachItemLibrary();
    hwndItem = nullptr;
  }
  HWND MakeItem() {
    TODAYLISTITEM item{};
    item.fEnabled = TRUE;
    return InitializeCustomItem(&item, today);
  }
  HWND today = nullptr;
};

// The periods of the Qt timers behind a window's timers.
std::vector<int> TimerPeriods(HWND window) {
  std::vector<int> periods;
  for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(WindowWidget(window)))
    periods.push_back(timer.interval);
  std::sort(periods.begin(), periods.end());
  return periods;
}

int ChildCount(HWND parent) {
  int count = 0;
  EnumChildWindows(
      parent, [](HWND, LPARAM counter) { return ++*reinterpret_cast<int*>(counter), TRUE; },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

TEST_F(ItemHostTest, DisabledItemMakesNoWindowAndNoTimer) {
  TODAYLISTITEM item{};
  item.fEnabled = 0;
  EXPECT_EQ(InitializeCustomItem(&item, today), nullptr);
  EXPECT_EQ(hwndItem, nullptr);
  EXPECT_EQ(ChildCount(today), 0);
}

TEST_F(ItemHostTest, TimersRunAtTheFramePeriodTheChosenIntervalAndTwoHours) {
  struct Case {
    std::int32_t selected;
    int quotePeriod;
  } cases[] = {{0, 60000}, {1, 300000}, {2, 600000}, {3, 900000}, {-1, 900000}, {9, 900000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    tickerState.updateIntervals.selected = c.selected;
    HWND item = MakeItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(TimerPeriods(item), (std::vector<int>{23, c.quotePeriod, 7200000}));
    DestroyWindow(item);
  }
  tickerState.updateIntervals.selected = 3;
}

TEST_F(ItemHostTest, EachCallMakesANewWindowAsWideAsTheLastOne) {
  HWND first = MakeItem();
  ASSERT_NE(first, nullptr);
  RECT rect{};
  GetWindowRect(first, &rect);
  EXPECT_EQ(rect.right - rect.left, 240);  // the Today window's width for the first
  EXPECT_EQ(rect.bottom - rect.top, 20);
  MoveWindow(first, 0, 40, 200, 20, TRUE);

  HWND second = MakeItem();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(hwndItem, second);
  EXPECT_TRUE(IsWindow(first));
  GetWindowRect(second, &rect);
  EXPECT_EQ(rect.right - rect.left, 200);
  EXPECT_EQ(TimerPeriods(second).size(), 3u);
}

TEST_F(ItemHostTest, TapsPauseAndResumeAndATapOnTheIconRecapturesSixTimes) {
  HWND item = MakeItem();
  MoveWindow(item, 0, 40, 240, 20, TRUE);
  // The first frames capture the background after the move, then the line scrolls.
  ASSERT_TRUE(
      PumpMessagesUntil([] { return tickerStarted == 1 && recapturePending == 0 && recaptureCount == 0; }, 5000));

  SendMessageW(item, WM_LBUTTONUP, 0, MAKELPARAM(100, 5));
  EXPECT_EQ(paused, 1u);
  std::uint32_t standing = scrollOffset;
  PumpMessages(100);
  EXPECT_EQ(scrollOffset, standing);
  SendMessageW(item, WM_LBUTTONUP, 0, MAKELPARAM(100, 5));
  EXPECT_EQ(paused, 0u);
  SendMessageW(item, WM_LBUTTONUP, 0, MAKELPARAM(100, 5));
  EXPECT_EQ(paused, 1u);

  todayPaints = 0;
  SendMessageW(item, WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
  EXPECT_EQ(paused, 0u);
  standing = scrollOffset;
  // Each capture follows its own hide, repaint of the Today window and show.
  ASSERT_TRUE(PumpMessagesUntil([&] { return scrollOffset != standing; }, 5000));
  EXPECT_EQ(todayPaints, 6);
  EXPECT_EQ(recaptureCount, 0);

  // A tap on the icon while scrolling leaves it scrolling.
  SendMessageW(item, WM_LBUTTONUP, 0, MAKELPARAM(29, 0));
  EXPECT_EQ(paused, 0u);

  // At the very top of the Today window a tap on the icon captures six times as well.
  MoveWindow(item, 0, 0, 240, 20, TRUE);
  PumpMessages(500);
  ASSERT_TRUE(PumpMessagesUntil([] { return recapturePending == 0 && recaptureCount == 0; }, 5000));
  todayPaints = 0;
  SendMessageW(item, WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
  standing = scrollOffset;
  ASSERT_TRUE(PumpMessagesUntil([&] { return scrollOffset != standing; }, 5000));
  EXPECT_EQ(todayPaints, 6);
}

TEST_F(ItemHostTest, TapActionsLaunchTheMatchingProgramAndMakeTapsReadyAgain) {
  HWND item = MakeItem();
  fs::path windows = fs::path(GetDeviceRoot()) / "Windows";
  fs::create_directories(windows);
  auto makeProgram = [&](const char* name) {
    std::ofstream(windows / name) << "#!/bin/sh\n";
    ::chmod((windows / name).c_str(), 0755);
  };
  makeProgram("ctlpnl.exe");
  LaunchRecorder recorder;
  std::vector<Launch>& launches = recorder.Launches();

  struct Case {
    const char* what;
    WPARAM target;
    bool powerProgram;
    const char* program;  // null: no launch
    std::u16string parameters;
  } cases[] = {
      {"date or time", TapDateTime, false, "ctlpnl.exe", u"cplmain.cpl, 16"},
      {"battery, power program there", TapBattery, true, "power.exe", u""},
      {"battery, no power program", TapBattery, false, "ctlpnl.exe", u"cplmain.cpl, 3"},
      {"memory", TapMemory, false, "ctlpnl.exe", u"cplmain.cpl, 4"},
      {"nothing under the tap", TapNothing, false, nullptr, u""},
      {"unknown target", 9, false, nullptr, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(windows / "power.exe");
    if (c.powerProgram) makeProgram("power.exe");
    launches.clear();
    tapEnabled = 0;
    paused = 0;
    EXPECT_EQ(SendMessageW(item, TapActionMessage, c.target, 0), 0);
    ASSERT_EQ(launches.size(), c.program ? 1u : 0u);
    if (c.program) {
      EXPECT_EQ(launches[0].hostPath, (windows / c.program).string());
      EXPECT_EQ(launches[0].parameters, c.parameters);
    }
    EXPECT_EQ(tapEnabled, 1u);
    EXPECT_EQ(paused, 0u);
    // The next double tap is recorded at once.
    SendMessageW(item, WM_LBUTTONDBLCLK, 0, MAKELPARAM(150, 7));
    EXPECT_EQ(tapX, 150u);
    tapX = 0;
  }

  // A program that is not there is not launched; the cycle is ready again all the same.
  fs::remove(windows / "ctlpnl.exe");
  launches.clear();
  tapEnabled = 0;
  SendMessageW(item, TapActionMessage, TapMemory, 0);
  EXPECT_TRUE(launches.empty());
  EXPECT_EQ(tapEnabled, 1u);
}

TEST_F(ItemHostTest, HeadlineStandsTheLineStillWhileTheViewerIsOpen) {
  HWND item = MakeItem();
  tapEnabled = 0;
  pausedWhileViewerOpen = -1;
  // The modal viewer disables the Today window while it is open; with no story under the
  // tap it closes itself at its first paint.
  EXPECT_EQ(SendMessageW(item, TapActionMessage, TapHeadline, 0), 0);
  EXPECT_EQ(pausedWhileViewerOpen, 1);
  EXPECT_EQ(paused, 0u);
  EXPECT_EQ(tapEnabled, 1u);  // set again by the viewer as it closes

  // Without its template no viewer opens, and the next double tap is possible all the same.
  static const DeviceModuleDefinition noTemplates = {nullptr, nullptr, 0, nullptr, 0};
  HINSTANCE own = std::exchange(hInstance, RegisterStaticModule(&noTemplates));
  tapEnabled = 0;
  pausedWhileViewerOpen = -1;
  SendMessageW(item, TapActionMessage, TapHeadline, 0);
  hInstance = own;
  EXPECT_EQ(pausedWhileViewerOpen, -1);
  EXPECT_EQ(tapEnabled, 1u);
  EXPECT_EQ(paused, 0u);
}

TEST_F(ItemHostTest, DoubleTapIsRecordedOnlyWhileTapsAreEnabled) {
  HWND item = MakeItem();
  tapEnabled = 0;
  SendMessageW(item, WM_LBUTTONDBLCLK, 0, MAKELPARAM(120, 3));
  EXPECT_EQ(tapX, 0u);
  tapEnabled = 1;
  SendMessageW(item, WM_LBUTTONDBLCLK, 0, MAKELPARAM(65535, 3));
  EXPECT_EQ(tapX, 65535u);
  tapX = 0;
}

TEST_F(ItemHostTest, AnswersTheTodayScreenAndRaisesRefreshFlags) {
  HWND item = MakeItem();
  TODAYLISTITEM listItem{};
  EXPECT_EQ(SendMessageW(item, WM_TODAYCUSTOM_QUERYREFRESHCACHE, reinterpret_cast<WPARAM>(&listItem), 0), 1);
  EXPECT_EQ(listItem.cyp, 20u);
  EXPECT_EQ(SendMessageW(item, WM_TODAYCUSTOM_QUERYREFRESHCACHE, reinterpret_cast<WPARAM>(&listItem), 0), 0);
  EXPECT_EQ(listItem.cyp, 20u);
  EXPECT_EQ(SendMessageW(item, WM_TODAYCUSTOM_CLEARCACHE, 0, 0), 0);
  EXPECT_EQ(SendMessageW(item, WM_ERASEBKGND, 0, 0), 1);

  HFONT font = reinterpret_cast<HFONT>(std::uintptr_t{0x1234});
  HFONT own = tickerFont;
  SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  EXPECT_EQ(tickerFont, font);
  tickerFont = own;

  std::u16string trace;
  SetDebugOutputCapture(&trace);
  tickerState.refreshQuotesPending = tickerState.refreshWeatherPending = 0;
  SendMessageW(item, WM_TIMER, 9, 0);
  EXPECT_EQ(tickerState.refreshQuotesPending + tickerState.refreshWeatherPending, 0);
  SendMessageW(item, WM_TIMER, QUOTE_TIMER, 0);
  EXPECT_EQ(tickerState.refreshQuotesPending, 1);
  EXPECT_EQ(tickerState.refreshWeatherPending, 0);
  EXPECT_NE(trace.find(u"stock update timer expired"), std::u16string::npos);
  SendMessageW(item, WM_TIMER, WEATHER_TIMER, 0);
  EXPECT_EQ(tickerState.refreshWeatherPending, 1);
  SetDebugOutputCapture(nullptr);
  tickerState.refreshQuotesPending = tickerState.refreshWeatherPending = 0;
}

}  // namespace
