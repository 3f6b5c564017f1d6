/*
 * Drives the colour chooser as a user would and checks what comes back in the record. ChooseColor
 * blocks until its dialog closes, so each test first queues a zero-delay timer, which fires inside
 * the dialog's own loop and finds it as the active modal widget. What the timer saw is kept in
 * locals and checked once the call has returned.
 */
#include "commdlg/commdlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "coredll/host.h"
#include "coredll/windows.h"

namespace {

// What the chooser held when it opened, read before the answer changes it. seen stays false if no
// chooser was up.
struct Shown {
  bool seen = false;
  QColor initial;
  QColor custom5;
};

// Answers the chooser the next ChooseColor shows: picks colour, sets custom colour 5 to
// custom and presses the given button, as a user would.
void AnswerChooser(Shown* shown, QColor colour, QColor custom, QDialogButtonBox::StandardButton button) {
  // The lambda copies the pointer, not the record, so the caller's Shown must outlive the timer.
  QTimer::singleShot(0, [=] {
    auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    shown->seen = true;
    shown->initial = dialog->currentColor();
    shown->custom5 = QColorDialog::customColor(5);
    dialog->setCurrentColor(colour);
    QColorDialog::setCustomColor(5, custom);
    dialog->findChild<QDialogButtonBox*>()->button(button)->click();
  });
}

// A valid record that starts at blue, so a result of blue afterwards means nothing was written.
CHOOSECOLORW Chooser(COLORREF* custom) {
  CHOOSECOLORW chooser{};
  chooser.lStructSize = CHOOSECOLOR_RECORD_SIZE;
  chooser.rgbResult = RGB(0, 0, 255);
  chooser.lpCustColors = custom;
  chooser.Flags = CC_RGBINIT | CC_FULLOPEN;
  return chooser;
}

// Both cases make the same changes in the dialog and differ only in the button. Custom colour 5
// starts as RGB(0, 5, 0); OK brings back RGB(1, 2, 3), while Cancel leaves the caller's array
// alone although the dialog's shared table was changed.
TEST(ChooseColorTest, ConfirmWritesTheColourAndCustomColoursCancelKeepsThem) {
  struct Case {
    QDialogButtonBox::StandardButton button;
    BOOL answer;
    COLORREF result;
    COLORREF custom5;
  };
  const Case cases[] = {
      {QDialogButtonBox::Ok, TRUE, RGB(10, 20, 30), RGB(1, 2, 3)},
      {QDialogButtonBox::Cancel, FALSE, RGB(0, 0, 255), RGB(0, 5, 0)},
  };
  for (const Case& c : cases) {
    COLORREF custom[16];
    for (int i = 0; i < 16; ++i) custom[i] = RGB(0, i, 0);
    CHOOSECOLORW chooser = Chooser(custom);
    Shown shown;
    AnswerChooser(&shown, QColor(10, 20, 30), QColor(1, 2, 3), c.button);
    EXPECT_EQ(ChooseColor(&chooser), c.answer);
    ASSERT_TRUE(shown.seen);
    EXPECT_EQ(shown.initial, QColor(0, 0, 255)) << "starts at the current colour";
    EXPECT_EQ(shown.custom5, QColor(0, 5, 0)) << "shows the given custom colours";
    EXPECT_EQ(chooser.rgbResult, c.result);
    EXPECT_EQ(custom[5], c.custom5);
  }
}

TEST(ChooseColorTest, WrongRecordSizeShowsNothing) {
  COLORREF custom[16] = {};
  CHOOSECOLORW chooser = Chooser(custom);
  // Neither the device's 36 nor the size of the structure here.
  chooser.lStructSize = 40;
  Shown shown;
  AnswerChooser(&shown, QColor(10, 20, 30), QColor(1, 2, 3), QDialogButtonBox::Ok);
  EXPECT_FALSE(ChooseColor(&chooser));
  // Lets the queued timer fire while shown still exists; it finds no modal dialog and leaves seen
  // false.
  QApplication::processEvents();
  EXPECT_FALSE(shown.seen);
  EXPECT_EQ(chooser.rgbResult, RGB(0, 0, 255));
}

// The chooser opens over the window that asked (the sheet's page), centred on it, and whole on
// its screen where centring would leave the screen.
TEST(ChooseColorTest, OpensCentredOverItsOwnerAndWholeOnTheScreen) {
  WNDCLASSW ownerClass{};
  ownerClass.lpfnWndProc = DefWindowProcW;
  ownerClass.lpszClassName = u"ChooserOwner";
  RegisterClassW(&ownerClass);
  const QRect screen = QApplication::primaryScreen()->availableGeometry();
  const struct Case {
    const char* what;
    QRect owner;
    bool centred;  // else moved onto the screen
  } cases[] = {{"in the middle of the screen", QRect(screen.center() - QPoint(120, 160), QSize(240, 320)), true},
               {"in the screen's corner", QRect(screen.topLeft(), QSize(240, 320)), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND owner = CreateWindowExW(0, u"ChooserOwner", u"", WS_VISIBLE, c.owner.x(), c.owner.y(), c.owner.width(),
                                 c.owner.height(), nullptr, nullptr, nullptr, nullptr);
    COLORREF custom[16] = {};
    CHOOSECOLORW chooser = Chooser(custom);
    chooser.hwndOwner = owner;
    QRect placed;
    // Notes the frame before rejecting, since the dialog is gone when ChooseColor returns. An
    // empty rectangle afterwards means no chooser appeared.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      placed = dialog->frameGeometry();
      dialog->reject();
    });
    ChooseColor(&chooser);
    ASSERT_FALSE(placed.isEmpty());
    EXPECT_TRUE(screen.contains(placed)) << "whole on the screen";
    if (c.centred) {
      EXPECT_LE((placed.center() - c.owner.center()).manhattanLength(), 8);
    } else {
      // A chooser larger than its 240 x 320 owner would start above and left of the screen if
      // centred here, so it must end exactly in the corner.
      EXPECT_EQ(placed.topLeft(), screen.topLeft()) << "moved no further than onto the screen";
    }
    DestroyWindow(owner);
  }
  UnregisterClassW(u"ChooserOwner", nullptr);
}

}  // namespace
