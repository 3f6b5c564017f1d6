/*
 * Drives SHInitDialog and SHDoneButton through real dialogs built from templates in memory.
 * PageProc calls SHInitDialog with the flags a test has put in initFlags, and notes the dialog in
 * current and its commands in commands. A modal dialog blocks its caller, so the checks are queued
 * with a zero timer before the dialog opens and run inside its loop. They must end the dialog, or
 * the test would not return.
 */
#include "aygshell/aygshell.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <vector>

#include "coredll/dialogs.h"
#include "coredll/host.h"

namespace {

constexpr DialogItem ITEMS[] = {
    {ControlClassButton, BS_PUSHBUTTON | WS_VISIBLE, 76, 85, 50, 14, 1055, u"Options"},
};
// The two templates differ mainly in WS_POPUP against WS_CHILD, which decides whether SHInitDialog
// acts on the flags or leaves the dialog to its container.
constexpr auto POPUP =
    BuildDialogTemplate<256>({WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 120, 90, u"Page", 8, u"System"}, ITEMS);
constexpr auto CHILD = BuildDialogTemplate<256>({WS_CHILD | DS_SETFONT, 0, 0, 120, 90, u"Page", 8, u"System"}, ITEMS);

HWND current = nullptr;
DWORD initFlags = 0;
std::vector<WPARAM> commands;

LRESULT PageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    current = dialog;
    SHINITDLGINFO info{SHIDIM_FLAGS, dialog, initFlags};
    SHInitDialog(&info);
    return TRUE;
  }
  if (message == WM_COMMAND) {
    // Noted before EndDialog, so a test can tell both that IDOK arrived and how many times.
    commands.push_back(wParam);
    if (LOWORD(wParam) == IDOK) EndDialog(dialog, IDOK);
    return TRUE;
  }
  return FALSE;
}

QPushButton* DoneButton(HWND dialog) {
  QWidget* widget = WindowWidget(dialog);
  return widget ? widget->findChild<QPushButton*>("DoneButton") : nullptr;
}

class ShellDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = u"ShellTestOwner";
    RegisterClassW(&windowClass);
    owner =
        CreateWindowExW(0, u"ShellTestOwner", u"", WS_VISIBLE, 10, 20, 240, 300, nullptr, nullptr, nullptr, nullptr);
    // These globals outlive a test, so they are cleared before the next one.
    commands.clear();
    current = nullptr;
  }
  void TearDown() override {
    DestroyWindow(owner);
    UnregisterClassW(u"ShellTestOwner", nullptr);
  }
  HWND owner = nullptr;
};

// A full-screen dialog covers the device's screen, for which the owner stands here as the
// Today window does (beside a bar, whose dialogs it opens, it is an area of its own).
TEST_F(ShellDialogTest, FullScreenDialogCoversTheDevicesScreenAndDoneSendsOk) {
  initFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN;
  SetDeviceScreen(owner);
  RECT placed{}, expected{};
  GetWindowRect(owner, &expected);
  QTimer::singleShot(0, [&] {
    GetWindowRect(current, &placed);
    QPushButton* done = DoneButton(current);
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(done->isVisible());
    // QRect::right() is the last column inside the rectangle, hence the 1: in a dialog 240 wide
    // the button spans 220 to 239, and 239 + 1 = 240.
    EXPECT_EQ(done->geometry().right() + 1, placed.right - placed.left) << "in the top-right corner";
    done->click();
  });
  int result = DialogBoxIndirectParamW(nullptr, POPUP.Template(), owner, PageProc, 0);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(placed.left, expected.left);
  EXPECT_EQ(placed.top, expected.top);
  EXPECT_EQ(placed.right, expected.right);
  EXPECT_EQ(placed.bottom, expected.bottom);
  // Reset before the ASSERT, which may leave the test early, and before TearDown destroys the
  // owner.
  SetDeviceScreen(nullptr);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], MAKEWPARAM(IDOK, BN_CLICKED));
}

TEST_F(ShellDialogTest, ClosingTheWindowWithAnOkButtonSendsOk) {
  initFlags = 0;
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(DoneButton(current), nullptr) << "no button without the flag";
    // SHDoneButton makes the button on this first request. Once it is visible, the close event is
    // swallowed and sent on as IDOK, which is why exactly one command is expected.
    SHDoneButton(current, SHDB_SHOW);
    WindowWidget(current)->close();
  });
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, POPUP.Template(), owner, PageProc, 0), IDOK);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0]), IDOK);
}

TEST_F(ShellDialogTest, ChildPageKeepsItsPlaceAndHasNoButtonOfItsOwn) {
  // For a child dialog SHInitDialog returns before it reads these flags, so the page is neither
  // stretched to the owner's width of 240 nor given a button.
  initFlags = SHIDIF_DONEBUTTON | SHIDIF_SIPDOWN | SHIDIF_SIZEDLGFULLSCREEN;
  HWND page = CreateDialogIndirectParamW(nullptr, CHILD.Template(), owner, PageProc, 0);
  ASSERT_NE(page, nullptr);
  RECT area;
  GetClientRect(page, &area);
  EXPECT_LT(area.right, 240);
  EXPECT_EQ(DoneButton(page), nullptr);
  SHINITDLGINFO wrongMask{0, page, SHIDIF_DONEBUTTON};
  EXPECT_FALSE(SHInitDialog(&wrongMask));
  EXPECT_FALSE(SHInitDialog(nullptr));
  DestroyWindow(page);
}

}  // namespace
