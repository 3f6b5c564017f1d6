// The item's page in the Today settings, run as the Today screen runs it: dialog 500 with
// CustomItemOptionsDlgProc, beside an item window of its own.
#include "host/options_page.h"

#include <gtest/gtest.h>

#include <functional>

#include "coredll/dialogs.h"
#include "coredll/gdi.h"
#include "coredll/host.h"
#include "coredll/icons.h"
#include "coredll/timers.h"
#include "host/host_variables.h"
#include "host/item_window.h"
#include "resources/resource_ids.h"
#include "testing/icon_pixels.h"
#include "testing/widget_input.h"
#include "ticker/painting_state.h"

namespace {
constexpr UINT_PTR SCRIPT_TIMER = 78;
constexpr DWORD WAIT_MS = 5000;

// The timer callback and the steps take no context argument, so they share these: RunPage resets
// them, RecordingPage fills page and paints, RunScript reads them.
HWND page = nullptr;
int paints = 0;
std::function<void()> script;

// Wraps the real procedure. The handle is stored before the call, and a paint is counted only
// after it, so paints above 0 means that the banner is drawn and the button moved.
LRESULT RecordingPage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) page = dialog;
  const LRESULT answer = CustomItemOptionsDlgProc(dialog, message, wParam, lParam);
  if (message == WM_PAINT) ++paints;
  return answer;
}

// Runs once inside the page's modal loop. The timer is killed first because waiting for the paint
// pumps messages, and a live timer could then enter this function again.
void RunScript(HWND window, UINT, UINT_PTR id, DWORD) {
  KillTimer(window, id);
  if (PumpMessagesUntil([] { return paints > 0; }, WAIT_MS) && script) script();
  // Closes a page the steps left open, since DialogBoxParamW would otherwise not return. IDCANCEL
  // differs from the 1 that Done gives, so the result tells the two endings apart.
  if (IsWindowVisible(page)) EndDialog(page, IDCANCEL);
}

// Runs the page modally with the steps inside its loop; answers the page's result.
int RunPage(HWND timerWindow, std::function<void()> steps) {
  page = nullptr;
  paints = 0;
  script = std::move(steps);
  // Has to be set before the modal call, which blocks until the page ends; the dialog's own loop
  // then delivers the timer.
  SetTimer(timerWindow, SCRIPT_TIMER, 10, RunScript);
  const int result = DialogBoxParamW(hInstance, MAKEINTRESOURCEW(DIALOG_TODAY_OPTIONS), nullptr, RecordingPage, 0);
  KillTimer(timerWindow, SCRIPT_TIMER);
  script = nullptr;
  return result;
}

// A control's rectangle in its dialog's client coordinates.
RECT PlaceInDialog(HWND control) {
  RECT place = {};
  GetWindowRect(control, &place);
  POINT origin = {0, 0};
  // The client area's origin in screen coordinates; subtracting it takes the caption and borders
  // out of the result.
  ClientToScreen(GetParent(control), &origin);
  return RECT{place.left - origin.x, place.top - origin.y, place.right - origin.x, place.bottom - origin.y};
}

// Whether the page shows the whole banner with its top-left corner at x, y.
bool ShowsBannerAt(HWND dialog, int x, int y) {
  HBITMAP banner = LoadBitmapW(hInstance, MAKEINTRESOURCEW(BITMAP_BANNER));
  HDC screen = GetDC(nullptr);
  HDC bannerDc = CreateCompatibleDC(screen);
  HGDIOBJ previous = SelectObject(bannerDc, banner);
  HDC pageDc = GetDC(dialog);
  // Without a banner this starts false, both loops are skipped and the answer is false. The first
  // differing pixel ends both loops too.
  bool same = banner != nullptr;
  for (int row = 0; same && row < 52; ++row) {
    for (int column = 0; same && column < 187; ++column) {
      same = GetPixel(pageDc, x + column, y + row) == GetPixel(bannerDc, column, row);
    }
  }
  ReleaseDC(dialog, pageDc);
  SelectObject(bannerDc, previous);
  DeleteDC(bannerDc);
  DeleteObject(banner);
  ReleaseDC(nullptr, screen);
  return same;
}

// Gives each test a hidden item window 240 wide as hwndItem. It runs the real ItemWndProc, so the
// tap posted when the page closes has its effect.
class TodayOptionsPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    hInstance = PluginResources();
    WNDCLASSW itemClass = {};
    itemClass.lpfnWndProc = ItemWndProc;
    itemClass.lpszClassName = u"OptionsPageTestItem";
    RegisterClassW(&itemClass);
  }
  void SetUp() override {
    // Not shown: the item only answers its messages here, it paints no frames.
    item = CreateWindowExW(0, u"OptionsPageTestItem", u"", 0, 0, 0, 240, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(item, nullptr);
    hwndItem = item;
  }
  void TearDown() override {
    DestroyWindow(item);
    hwndItem = nullptr;
  }
  HWND item = nullptr;
};

// All numbers come from the item's width of 240: 53 / 2 rounds down to 26 for the banner, and 30 /
// 2 + 120 gives 135 for the button.
TEST_F(TodayOptionsPage, LaidOutFromTheItemWidth) {
  RunPage(item, [] {
    EXPECT_TRUE(ShowsBannerAt(page, 26, 20));
    const RECT button = PlaceInDialog(GetDlgItem(page, CONTROL_OPTIONS_BUTTON));
    EXPECT_EQ(button.left, 135);
    EXPECT_EQ(button.right, 225);
    EXPECT_EQ(button.top, 150);
    EXPECT_EQ(button.bottom, 175);
  });
}

TEST_F(TodayOptionsPage, WithoutAnItemWindowTheDialogsOwnWidthLaysItOut) {
  // Only the global is cleared. The item window still exists, carries the script's timer and is
  // destroyed in TearDown.
  hwndItem = nullptr;
  RunPage(item, [] {
    RECT frame = {};
    GetWindowRect(page, &frame);
    const int width = frame.right - frame.left;
    EXPECT_TRUE(ShowsBannerAt(page, (width - 187) / 2, 20));
    EXPECT_EQ(PlaceInDialog(GetDlgItem(page, CONTROL_OPTIONS_BUTTON)).left, (width - 210) / 2 + 120);
  });
}

TEST_F(TodayOptionsPage, DoneEndsWithOneAndClosingResumesThePausedStrip) {
  paused = 1;
  itemOrigin = POINT{5, 7};
  const int result = RunPage(item, [] { EXPECT_TRUE(TapDoneButton(page)); });
  EXPECT_EQ(result, 1);
  // The tap is only posted while the page is destroyed, so paused can still be 1 when RunPage
  // returns; pumping delivers it. The origin started at 5, 7 so that the zeros below show a
  // change.
  EXPECT_TRUE(PumpMessagesUntil([] { return paused == 0; }, WAIT_MS));
  EXPECT_EQ(itemOrigin.x, 0);
  EXPECT_EQ(itemOrigin.y, 0);
}

}  // namespace
