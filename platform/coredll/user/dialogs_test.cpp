/*
 * Checks dialogs as whole windows: their layout in dialog units, the timing of WM_INITDIALOG, the
 * modal loop with its results, and the cancel command that closing gives. Most checks read the
 * messages recorded by the fixture's procedure, in their order of arrival. A modal call blocks the
 * test until its dialog is gone, so whatever has to happen meanwhile is set up beforehand, as a
 * timer or in the dialog procedure.
 */
#include "coredll/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "coredll/gdi.h"
#include "coredll/host.h"
#include "coredll/text_drawing.h"
#include "coredll/timers.h"
#include "user/dialog_fixture.h"

namespace {

using namespace dialog_test;

TEST_F(DialogsTest, ControlsSitAtTheirDialogUnitsMeasuredWithTheTemplateFont) {
  Open();
  ASSERT_NE(dialog, nullptr);
  LOGFONTW description{};
  description.lfHeight = -11;  // 8 points at 96 dots per inch
  std::u16string face = u"DejaVu Sans";
  std::copy(face.begin(), face.end(), description.lfFaceName);
  HFONT font = CreateFontIndirectW(&description);
  HDC dc = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  // The expected pixels below follow from the font's metrics and not from fixed numbers.
  const int baseX = metrics.tmAveCharWidth, baseY = metrics.tmHeight;

  RECT client;
  GetClientRect(dialog, &client);
  // Multiplies before dividing, as the library does; the other order would truncate differently: 7
  // * 6 / 4 is 10, but 7 * (6 / 4) is 7.
  EXPECT_EQ(client.right, 150 * baseX / 4);
  EXPECT_EQ(client.bottom, 130 * baseY / 8);
  RECT check;
  GetWindowRect(GetDlgItem(dialog, CHECK), &check);
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  // The control's rectangle is in screen coordinates, so the dialog's client origin is taken off
  // to compare it with the template.
  EXPECT_EQ(check.left - origin.x, 7 * baseX / 4);
  EXPECT_EQ(check.top - origin.y, 8 * baseY / 8);
  EXPECT_EQ(check.right - check.left, 101 * baseX / 4);
  EXPECT_EQ(check.bottom - check.top, 9 * baseY / 8);
  RECT combo;  // one edit line high, whatever the list's height
  GetWindowRect(GetDlgItem(dialog, COMBO), &combo);
  EXPECT_EQ(combo.bottom - combo.top, 12 * baseY / 8);

  RECT units{7, 8, 101, 9};  // each value is mapped on its own
  ASSERT_TRUE(MapDialogRect(dialog, &units));
  EXPECT_EQ(units.left, check.left - origin.x);
  EXPECT_EQ(units.top, check.top - origin.y);
  EXPECT_EQ(units.right, check.right - check.left);
  EXPECT_EQ(units.bottom, check.bottom - check.top);
  EXPECT_EQ(GetWindowTextLengthW(dialog), 4);
  EXPECT_EQ(TextOf(dialog, LABEL), u"Label");
}

TEST_F(DialogsTest, InitDialogComesBeforeShowingWithTheParam) {
  Open();
  // Nothing has been pumped since Open(), so a paint may still be missing. Only the first entry is
  // checked here, and the paint is awaited at the end.
  std::vector<UINT> order = SeenMessages({WM_INITDIALOG, WM_PAINT});
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front(), WM_INITDIALOG);
  const Seen& init = *std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.message == WM_INITDIALOG; });
  EXPECT_FALSE(init.visible);
  EXPECT_EQ(init.lParam, 7);
  // The check box is the template's first item, and so the first control that was created.
  EXPECT_EQ(reinterpret_cast<HWND>(init.wParam), GetDlgItem(dialog, CHECK));
  EXPECT_TRUE(PumpMessagesUntil([] { return !SeenMessages({WM_PAINT}).empty(); }, 2000));
}

// The owner's timer ends the dialog after a few ticks: it kept running in the modal loop.
int ownerTicks = 0;
HWND modalDialog = nullptr;
LRESULT OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The count equals 5 only once, so the message is posted a single time although the timer goes
  // on. Posting leaves it to the modal loop to deliver the message to the dialog.
  if (message == WM_TIMER && ++ownerTicks == 5) PostMessageW(modalDialog, END_NOW, 0, 0);
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT ModalDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The handle is kept because the modal call does not return it, and the dialog is already
  // destroyed when the call comes back.
  if (message == WM_INITDIALOG) modalDialog = dialog;
  return RecordingDialog(dialog, message, wParam, lParam);
}

TEST_F(DialogsTest, ModalLoopRunsOwnerTimersAndAnswersEndDialogThenDestroys) {
  WNDCLASSW ownerClass{};
  ownerClass.lpfnWndProc = OwnerProc;
  ownerClass.lpszClassName = u"DialogsTestOwner";
  RegisterClassW(&ownerClass);
  HWND owner =
      CreateWindowExW(0, u"DialogsTestOwner", u"", WS_VISIBLE, 0, 0, 240, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  SetTimer(owner, 1, 10, nullptr);
  ownerTicks = 0;
  endWith = 42;
  // Starts as true, so the test also fails if the timer below never runs.
  bool ownerEnabledInside = true;
  // Fires once an event loop runs, which is the modal one; by then the owner has to be disabled.
  QTimer::singleShot(0, [&] { ownerEnabledInside = IsWindowEnabled(owner); });

  int result = DialogBoxIndirectParamW(nullptr, TEMPLATE.Template(), owner, ModalDialog, 0);

  EXPECT_EQ(result, 42);
  EXPECT_GE(ownerTicks, 5);
  EXPECT_FALSE(ownerEnabledInside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindow(modalDialog));
  std::vector<UINT> order = SeenMessages({WM_INITDIALOG, END_NOW, WM_DESTROY});
  // WM_DESTROY comes last because EndDialog only hides the dialog and quits the loop; the modal
  // call destroys it afterwards.
  EXPECT_EQ(order, (std::vector<UINT>{WM_INITDIALOG, END_NOW, WM_DESTROY}));
  EXPECT_FALSE(seen.back().visible) << "EndDialog hides the dialog before it is destroyed";
  DestroyWindow(owner);
  // The class can go only after its last window, so the owner is destroyed first.
  UnregisterClassW(u"DialogsTestOwner", nullptr);
}

// Ends the dialog before its loop has started, so the modal call has to rely on the run's ended
// mark and not on quitting the loop.
LRESULT EndAtInit(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) EndDialog(dialog, 9);
  return FALSE;
}

TEST_F(DialogsTest, DialogEndedWhileStartingAnswersAtOnceAndMissingTemplateFails) {
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, TEMPLATE.Template(), nullptr, EndAtInit, 0), 9);
  // A null template creates no window, so the answer is -1 and the procedure is not called.
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, nullptr, nullptr, EndAtInit, 0), -1);
  // No dialog resource is expected under this number; the lookup fails before a template is read.
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(999), nullptr, EndAtInit, 0), -1);
}

TEST_F(DialogsTest, ClosingTheWindowOrPressingEscapeCommandsCancel) {
  Open();
  SendMessageW(dialog, WM_CLOSE, 0, 0);
  ASSERT_EQ(SeenMessages({WM_COMMAND}).size(), 1u);
  EXPECT_EQ(LOWORD(seen.back().wParam), IDCANCEL);
  // The procedure ignores the command, so the dialog has to survive being closed.
  EXPECT_TRUE(IsWindow(dialog));

  QWidget* widget = WindowWidget(dialog);
  // A shortcut works only in the active window, so the test waits for the activation before it
  // presses the key.
  widget->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(widget));
  QTest::keyClick(widget, Qt::Key_Escape);
  // One command from WM_CLOSE above and one from Escape.
  ASSERT_EQ(SeenMessages({WM_COMMAND}).size(), 2u);
  EXPECT_EQ(LOWORD(seen.back().wParam), IDCANCEL);
}

// A procedure that takes neither the close box nor IDCANCEL: a stop ends its dialog all the
// same, with IDCANCEL, after offering it the close box.

TEST_F(DialogsTest, CancellingModalLoopsEndsADialogAsCancelEvenIfItIgnoresTheCloseBox) {
  // The timer can fire only inside the modal loop, as the next call blocks until the dialog has
  // ended.
  QTimer::singleShot(50, [] { CancelModalLoops(); });
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, TEMPLATE.Template(), nullptr, ModalDialog, 0), IDCANCEL);
  std::vector<UINT> order = SeenMessages({WM_CLOSE, WM_COMMAND, WM_DESTROY});
  // WM_CLOSE comes from the cancelled loop's mark, and DefDlgProcW turns it into WM_COMMAND. As
  // neither ends the dialog, EndDialog is forced, and WM_DESTROY follows when the loop has
  // returned.
  EXPECT_EQ(order, (std::vector<UINT>{WM_CLOSE, WM_COMMAND, WM_DESTROY}));
  EXPECT_FALSE(IsWindow(modalDialog));
  CancelModalLoops();  // with none running: nothing to do
}

}  // namespace
