/*
 * Drives the controls of an open dialog from both sides, by window messages and by synthesized Qt
 * events, and compares what the messages answer with the state of the Qt widget inside.
 * Notifications are judged from the messages that the fixture's dialog procedure records, owner
 * drawing from the structures it copies. Both records are global lists, emptied before each test;
 * the owner-draw test also empties its list between steps, so that a wait can be met only by a new
 * drawing.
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

// Whether the device pixels of the band along an edge (the last two columns or rows of the
// image, over its middle half) hold a line darker than the editor's white.
bool EdgeHasLine(const QImage& image, bool right) {
  // The middle half keeps the corners out, where the line of the adjoining edge would count. A
  // length of 63 scans positions 15 to 46.
  const int length = right ? image.height() : image.width();
  for (int along = length / 4; along < length * 3 / 4; ++along) {
    bool dark = false;
    // Depth 1 is the outermost column or row. One dark pixel of the two is enough, as the line may
    // fall on either.
    for (int depth = 1; depth <= 2; ++depth) {
      const QPoint at = right ? QPoint(image.width() - depth, along) : QPoint(along, image.height() - depth);
      // White is 255 in qGray, so a line that is blended with the white around it still counts as
      // long as it stays below 200.
      dark = dark || qGray(image.pixel(at)) < 200;
    }
    // A single gap fails the edge: the line has to be unbroken.
    if (!dark) return false;
  }
  return true;
}

// The multi-line edit is 104 x 42 dialog units, an even number of pixels each way: on a screen
// of one and a half device pixels per logical one its frame's far lines end half way into a
// device pixel (run again there, see the CMakeLists).
TEST_F(DialogsTest, FramedMultilineEditShowsItsWholeFrame) {
  Open();
  QWidget* edit = WindowWidget(GetDlgItem(dialog, MULTI));
  ASSERT_NE(edit, nullptr);
  PumpMessages(50);
  // The grabbed image is measured in device pixels, so at a scale of one and a half it is larger
  // than the widget's logical size.
  const QImage shown = edit->grab().toImage();
  EXPECT_TRUE(EdgeHasLine(shown, true)) << "right edge";
  EXPECT_TRUE(EdgeHasLine(shown, false)) << "bottom edge";
}

TEST_F(DialogsTest, CheckBoxFollowsMessagesAndClicks) {
  Open();
  auto* box = Inner<QCheckBox>(dialog, CHECK);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "World");
  EXPECT_EQ(SendDlgItemMessageW(dialog, CHECK, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  SendDlgItemMessageW(dialog, CHECK, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(SendDlgItemMessageW(dialog, CHECK, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_TRUE(SeenMessages({WM_COMMAND}).empty()) << "setting by message is no click";

  // Aims at the left end, where the box has its check mark. The box is checked by now, so the
  // click has to clear it.
  Click(box, QPoint(6, box->height() / 2));
  EXPECT_EQ(SendDlgItemMessageW(dialog, CHECK, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  ASSERT_EQ(SeenMessages({WM_COMMAND}).size(), 1u);
  // The size assertion above ensures that the search finds a message, so its result can be
  // dereferenced.
  const Seen& command = *std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.message == WM_COMMAND; });
  EXPECT_EQ(command.wParam, MAKEWPARAM(CHECK, BN_CLICKED));
  EXPECT_EQ(reinterpret_cast<HWND>(command.lParam), GetDlgItem(dialog, CHECK));
}

TEST_F(DialogsTest, PushButtonClickSendsItsCommand) {
  Open();
  auto* button = Inner<QPushButton>(dialog, PUSH);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isDefault());
  Click(button, button->rect().center());
  ASSERT_EQ(SeenMessages({WM_COMMAND}).size(), 1u);
  // This reads the last recorded message, so it also expects that nothing reaches the dialog after
  // the click's command.
  EXPECT_EQ(LOWORD(seen.back().wParam), PUSH);
  EXPECT_EQ(HIWORD(seen.back().wParam), BN_CLICKED);
}

TEST_F(DialogsTest, EditsRoundTripTypedAndSetText) {
  Open();
  auto* line = Inner<QLineEdit>(dialog, LINE);
  ASSERT_NE(line, nullptr);
  TypeText(line, "10001");
  EXPECT_EQ(TextOf(dialog, LINE), u"10001");
  EXPECT_EQ(SendDlgItemMessageW(dialog, LINE, WM_GETTEXTLENGTH, 0, 0), 5);
  WCHAR small[3];
  // Room for three characters takes two and the terminator, so the answer is 2 and not the full
  // length 5.
  EXPECT_EQ(SendDlgItemMessageW(dialog, LINE, WM_GETTEXT, 3, reinterpret_cast<LPARAM>(small)), 2);
  EXPECT_EQ(std::u16string(small), u"10");
  // No selection was made here, and the whole field is still expected to be emptied.
  SendDlgItemMessageW(dialog, LINE, WM_CLEAR, 0, 0);
  EXPECT_EQ(TextOf(dialog, LINE), u"");
  EXPECT_TRUE(SetWindowTextW(GetDlgItem(dialog, LINE), u"94043"));
  EXPECT_EQ(line->text(), "94043");

  // The limit acts on typed keys: the 5 and the 6 are dropped.
  SendDlgItemMessageW(dialog, LIMITED, EM_LIMITTEXT, 4, 0);
  TypeText(Inner<QLineEdit>(dialog, LIMITED), "123456");
  EXPECT_EQ(TextOf(dialog, LIMITED), u"1234");

  auto* multi = Inner<QPlainTextEdit>(dialog, MULTI);
  ASSERT_NE(multi, nullptr);
  // The window text has a two-character line break where the Qt document has one; reading the text
  // back must restore the pair.
  SendDlgItemMessageW(dialog, MULTI, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"MSFT\r\nIBM "));
  EXPECT_EQ(multi->toPlainText(), "MSFT\nIBM ");
  // Keys insert at the cursor, so it is moved behind the text that was just set.
  multi->moveCursor(QTextCursor::End);
  TypeText(multi, "dji");
  EXPECT_EQ(TextOf(dialog, MULTI), u"MSFT\r\nIBM dji");
  SendDlgItemMessageW(dialog, MULTI, EM_LIMITTEXT, 8, 0);  // a line break counts two
  // The text holds 13 characters by now, already over the limit of 8. After one more key it is cut
  // to 4 for MSFT, 2 for the break and 2 for IB.
  TypeText(multi, "x");
  EXPECT_EQ(TextOf(dialog, MULTI), u"MSFT\r\nIB");
  SendDlgItemMessageW(dialog, MULTI, WM_CLEAR, 0, 0);
  EXPECT_TRUE(multi->toPlainText().isEmpty());
}

TEST_F(DialogsTest, ComboBoxEntriesCarryItemDataAndSelection) {
  Open();
  auto* combo = Inner<QComboBox>(dialog, COMBO);
  ASSERT_NE(combo, nullptr);
  const char16_t* entries[] = {u"1 min", u"5 min", u"10 min", u"15 min"};
  for (int i = 0; i < 4; ++i) {
    LRESULT at = SendDlgItemMessageW(dialog, COMBO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entries[i]));
    EXPECT_EQ(at, i);
    // Item data is 10 plus the index, so a value read back tells which entry it came from: 13
    // belongs to index 3.
    EXPECT_NE(SendDlgItemMessageW(dialog, COMBO, CB_SETITEMDATA, at, 10 + i), CB_ERR);
  }
  // Adding entries alone must not select one.
  EXPECT_EQ(SendDlgItemMessageW(dialog, COMBO, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendDlgItemMessageW(dialog, COMBO, CB_SETCURSEL, 3, 0), 3);
  EXPECT_EQ(combo->currentText(), "15 min");
  EXPECT_EQ(SendDlgItemMessageW(dialog, COMBO, CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(SendDlgItemMessageW(dialog, COMBO, CB_GETITEMDATA, 3, 0), 13);

  combo->setCurrentIndex(0);  // the user picks "1 min" from the list
  LRESULT chosen = SendDlgItemMessageW(dialog, COMBO, CB_GETCURSEL, 0, 0);
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(SendDlgItemMessageW(dialog, COMBO, CB_GETITEMDATA, chosen, 0), 10);

  // Selecting everything first makes the typed text replace "1 min" instead of being added to it.
  combo->lineEdit()->selectAll();
  TypeText(combo->lineEdit(), "2 min");  // typed text that is no entry
  EXPECT_EQ(combo->currentText(), "2 min");
  EXPECT_EQ(SendDlgItemMessageW(dialog, COMBO, CB_GETCURSEL, 0, 0), CB_ERR);

  struct OutOfRange {
    UINT message;
    WPARAM index;
  };
  // Four entries have the indices 0 to 3, so 4 is the first one past the end. An index of minus
  // one has to answer CB_ERR as well.
  for (OutOfRange c : {OutOfRange{CB_SETCURSEL, 4}, OutOfRange{CB_SETITEMDATA, 4}, OutOfRange{CB_GETITEMDATA, 9},
                       OutOfRange{CB_SETCURSEL, static_cast<WPARAM>(-1)}})
    EXPECT_EQ(SendDlgItemMessageW(dialog, COMBO, c.message, c.index, 0), CB_ERR) << c.message << " " << c.index;
  EXPECT_EQ(SendDlgItemMessageW(dialog, COMBO, CB_GETCURSEL, 0, 0), CB_ERR);

  SendDlgItemMessageW(dialog, COMBO, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendDlgItemMessageW(dialog, COMBO, CB_GETCOUNT, 0, 0), 0);
}

TEST_F(DialogsTest, OwnerDrawnButtonIsDrawnByTheDialogInEachState) {
  Open();
  HWND owner = GetDlgItem(dialog, OWNER);
  // The drawing comes with a paint, which may happen only once messages are pumped, hence the
  // wait.
  ASSERT_TRUE(PumpMessagesUntil([] { return !drawn.empty(); }, 2000));
  RECT client;
  GetClientRect(owner, &client);
  const DRAWITEMSTRUCT first = drawn.back();
  EXPECT_EQ(first.CtlType, ODT_BUTTON);
  EXPECT_EQ(first.CtlID, OWNER);
  EXPECT_EQ(first.hwndItem, owner);
  EXPECT_NE(first.hDC, nullptr);
  EXPECT_EQ(first.itemState, 0u);
  EXPECT_EQ(first.rcItem.right, client.right);
  EXPECT_EQ(first.rcItem.bottom, client.bottom);

  QWidget* widget = WindowWidget(owner);
  drawn.clear();
  // The button is just 8 x 8 dialog units; a point this near its corner is still inside.
  Mouse(widget, QEvent::MouseButtonPress, QPoint(2, 2));
  ASSERT_TRUE(PumpMessagesUntil([] { return !drawn.empty(); }, 2000));
  EXPECT_EQ(drawn.back().itemState, ODS_SELECTED);
  EXPECT_TRUE(SeenMessages({WM_COMMAND}).empty()) << "a press alone is no click";

  drawn.clear();
  Mouse(widget, QEvent::MouseButtonRelease, QPoint(2, 2));
  // Nothing is pumped between the release and this check: the command has to be sent within the
  // release event itself.
  ASSERT_EQ(SeenMessages({WM_COMMAND}).size(), 1u);
  EXPECT_EQ(seen.back().wParam, MAKEWPARAM(OWNER, BN_CLICKED));
  ASSERT_TRUE(PumpMessagesUntil([] { return !drawn.empty(); }, 2000));
  EXPECT_EQ(drawn.back().itemState, 0u);

  drawn.clear();
  EnableWindow(owner, FALSE);
  ASSERT_TRUE(PumpMessagesUntil([] { return !drawn.empty(); }, 2000));
  EXPECT_EQ(drawn.back().itemState, ODS_DISABLED);
}

}  // namespace
