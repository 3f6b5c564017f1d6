/*
 * Builds one dialog from a template in memory and checks its controls from both sides: through
 * device messages and through the toolkit widgets inside them. RecordingDialog notes each message
 * it gets in a shared list, and the tests read order, parameters and visibility from there. The
 * fixture empties the lists before each test and destroys the dialog after it. Modal tests cannot
 * act while their call blocks, so they set up timers beforehand that work inside the dialog's
 * loop.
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

namespace {

constexpr WORD CHECK = 100, LINE = 101, LIMITED = 102, MULTI = 103, COMBO = 104, PUSH = 105, OWNER = 106, LABEL = 107;

// The four numbers after the styles are x, y, width and height in dialog units, not pixels. CHECK
// comes first, which makes it the control named in WM_INITDIALOG.
constexpr DialogItem ITEMS[] = {
    {ControlClassButton, BS_AUTOCHECKBOX | WS_VISIBLE, 7, 8, 101, 9, CHECK, u"World"},
    {ControlClassEdit, ES_AUTOHSCROLL | WS_BORDER | WS_VISIBLE, 7, 20, 60, 12, LINE, nullptr},
    {ControlClassEdit, ES_AUTOHSCROLL | WS_BORDER | WS_VISIBLE, 70, 20, 60, 12, LIMITED, nullptr},
    {ControlClassEdit, ES_MULTILINE | ES_AUTOVSCROLL | WS_BORDER | WS_VISIBLE, 7, 34, 104, 42, MULTI, nullptr},
    {ControlClassComboBox, CBS_DROPDOWN | WS_VSCROLL | WS_VISIBLE, 67, 80, 44, 55, COMBO, nullptr},
    {ControlClassButton, BS_DEFPUSHBUTTON | WS_VISIBLE, 7, 95, 46, 14, PUSH, u"Apply"},
    {ControlClassButton, BS_OWNERDRAW | WS_VISIBLE, 88, 95, 8, 8, OWNER, nullptr},
    {ControlClassStatic, WS_VISIBLE, 7, 112, 129, 12, LABEL, u"Label"},
};
constexpr auto TEMPLATE =
    BuildDialogTemplate<512>({WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 150, 130, u"Test", 8, u"System"}, ITEMS);

// One message as the procedure received it. Visibility is noted at that moment, because by the
// time a test looks the dialog may have been shown, hidden or destroyed.
struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool visible;
};
std::vector<Seen> seen;
std::vector<DRAWITEMSTRUCT> drawn;
int endWith = 0;  // the result the procedure ends with when asked by END_NOW
constexpr UINT END_NOW = WM_USER + 1;

// Records first, then acts, so even the message that ends the dialog is in the list. It answers
// FALSE to WM_CLOSE and WM_COMMAND and ends the dialog only for END_NOW; the cancel tests depend
// on that.
LRESULT RecordingDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  seen.push_back({message, wParam, lParam, IsWindowVisible(dialog) != FALSE});
  switch (message) {
    case WM_DRAWITEM:
      // Keeps a copy, since the pointer is good only while the message is handled.
      drawn.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case END_NOW:
      EndDialog(dialog, endWith);
      return TRUE;
  }
  return FALSE;
}

// Keeps arrival order and drops all other messages, so a test can compare a sequence without
// naming everything that came between.
std::vector<UINT> SeenMessages(std::initializer_list<UINT> wanted) {
  std::vector<UINT> messages;
  for (const Seen& s : seen)
    if (std::find(wanted.begin(), wanted.end(), s.message) != wanted.end()) messages.push_back(s.message);
  return messages;
}

// The toolkit widget inside a control's window, or null when the control has no window or holds no
// widget of that type.
template <typename Widget>
Widget* Inner(HWND dialog, int id) {
  QWidget* window = WindowWidget(GetDlgItem(dialog, id));
  return window ? window->findChild<Widget*>() : nullptr;
}

// Sends each character as a press and a release that carry only text, with key code 0. The events
// are delivered directly, so the widget has handled them when this returns.
void TypeText(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

// For a release the set of held buttons is already empty, as the toolkit reports it; the button
// that caused the event is still the left one.
void Mouse(QWidget* widget, QEvent::Type type, QPoint at) {
  QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

void Click(QWidget* widget, QPoint at) {
  Mouse(widget, QEvent::MouseButtonPress, at);
  Mouse(widget, QEvent::MouseButtonRelease, at);
}

// WM_GETTEXT answers the characters copied without the terminator, so the buffer's 256 places hold
// texts of up to 255.
std::u16string TextOf(HWND dialog, int id) {
  WCHAR buffer[256];
  LRESULT count = SendDlgItemMessageW(dialog, id, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer));
  return std::u16string(buffer, static_cast<std::size_t>(count));
}

// Holds the dialog in a member so that it is destroyed even when a failed assertion leaves a test
// early. Tests that run a modal dialog leave the member null, and TearDown then has nothing to do.
class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seen.clear();
    drawn.clear();
  }
  void TearDown() override {
    if (dialog) DestroyWindow(dialog);
  }
  // The last argument, 7, is the value the procedure must find in lParam of WM_INITDIALOG.
  HWND Open() {
    dialog = CreateDialogIndirectParamW(nullptr, TEMPLATE.Template(), nullptr, RecordingDialog, 7);
    ShowWindow(dialog, SW_SHOW);
    return dialog;
  }
  HWND dialog = nullptr;
};

TEST_F(DialogsTest, ControlsSitAtTheirDialogUnitsMeasuredWithTheTemplateFont) {
  Open();
  ASSERT_NE(dialog, nullptr);
  LOGFONTW description{};
  // 8 * 96 / 72 is 10.67, rounded to 11; the minus sign asks for character height rather than line
  // height.
  description.lfHeight = -11;  // 8 points at 96 dots per inch
  std::u16string face = u"DejaVu Sans";
  std::copy(face.begin(), face.end(), description.lfFaceName);
  HFONT font = CreateFontIndirectW(&description);
  HDC dc = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
  // The font must be out of the context before it is deleted.
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  // A horizontal unit is a quarter of the average character width and a vertical one an eighth of
  // the height, with the fraction cut off. If the font measured 6 by 13, CHECK would sit at 7 * 6
  // / 4 = 10 and 8 * 13 / 8 = 13, and be 101 * 6 / 4 = 151 wide and 9 * 13 / 8 = 14 high.
  const int baseX = metrics.tmAveCharWidth, baseY = metrics.tmHeight;

  RECT client;
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, 150 * baseX / 4);
  EXPECT_EQ(client.bottom, 130 * baseY / 8);
  RECT check;
  GetWindowRect(GetDlgItem(dialog, CHECK), &check);
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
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

// Whether the device pixels of the band along an edge (the last two columns or rows of the
// image, over its middle half) hold a line darker than the editor's white.
bool EdgeHasLine(const QImage& image, bool right) {
  const int length = right ? image.height() : image.width();
  // For a length of 100 this looks at 25 to 74, clear of the corners, where the frame's other
  // lines would count as dark. One place without a dark pixel is enough to fail the edge.
  for (int along = length / 4; along < length * 3 / 4; ++along) {
    bool dark = false;
    for (int depth = 1; depth <= 2; ++depth) {
      const QPoint at = right ? QPoint(image.width() - depth, along) : QPoint(along, image.height() - depth);
      dark = dark || qGray(image.pixel(at)) < 200;
    }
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
  // The grabbed image is in device pixels, so its last columns and rows are what the screen would
  // show.
  const QImage shown = edit->grab().toImage();
  EXPECT_TRUE(EdgeHasLine(shown, true)) << "right edge";
  EXPECT_TRUE(EdgeHasLine(shown, false)) << "bottom edge";
}

// The procedure must be able to fill in its controls before the user sees them: WM_INITDIALOG is
// the first of the two messages and finds the dialog still hidden. A paint may not have come yet
// when Open returns, so the last line waits up to two seconds for it.
TEST_F(DialogsTest, InitDialogComesBeforeShowingWithTheParam) {
  Open();
  std::vector<UINT> order = SeenMessages({WM_INITDIALOG, WM_PAINT});
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front(), WM_INITDIALOG);
  const Seen& init = *std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.message == WM_INITDIALOG; });
  EXPECT_FALSE(init.visible);
  EXPECT_EQ(init.lParam, 7);
  EXPECT_EQ(reinterpret_cast<HWND>(init.wParam), GetDlgItem(dialog, CHECK));
  EXPECT_TRUE(PumpMessagesUntil([] { return !SeenMessages({WM_PAINT}).empty(); }, 2000));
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

  Click(box, QPoint(6, box->height() / 2));
  // The box was checked by message and the click cleared it. The procedure did nothing for that:
  // an automatic check box changes its own state.
  EXPECT_EQ(SendDlgItemMessageW(dialog, CHECK, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  ASSERT_EQ(SeenMessages({WM_COMMAND}).size(), 1u);
  const Seen& command = *std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.message == WM_COMMAND; });
  // The low word holds the control's id and the high word the notification; lParam holds the
  // control's window.
  EXPECT_EQ(command.wParam, MAKEWPARAM(CHECK, BN_CLICKED));
  EXPECT_EQ(reinterpret_cast<HWND>(command.lParam), GetDlgItem(dialog, CHECK));
}

TEST_F(DialogsTest, PushButtonClickSendsItsCommand) {
  Open();
  auto* button = Inner<QPushButton>(dialog, PUSH);
  ASSERT_NE(button, nullptr);
  // The default look comes from BS_DEFPUSHBUTTON in the template.
  EXPECT_TRUE(button->isDefault());
  Click(button, button->rect().center());
  ASSERT_EQ(SeenMessages({WM_COMMAND}).size(), 1u);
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
  // Three places hold two characters and the terminator, so "10001" comes back as "10" and the
  // answer is 2.
  EXPECT_EQ(SendDlgItemMessageW(dialog, LINE, WM_GETTEXT, 3, reinterpret_cast<LPARAM>(small)), 2);
  EXPECT_EQ(std::u16string(small), u"10");
  SendDlgItemMessageW(dialog, LINE, WM_CLEAR, 0, 0);
  EXPECT_EQ(TextOf(dialog, LINE), u"");
  EXPECT_TRUE(SetWindowTextW(GetDlgItem(dialog, LINE), u"94043"));
  EXPECT_EQ(line->text(), "94043");

  SendDlgItemMessageW(dialog, LIMITED, EM_LIMITTEXT, 4, 0);
  TypeText(Inner<QLineEdit>(dialog, LIMITED), "123456");
  EXPECT_EQ(TextOf(dialog, LIMITED), u"1234");

  auto* multi = Inner<QPlainTextEdit>(dialog, MULTI);
  ASSERT_NE(multi, nullptr);
  SendDlgItemMessageW(dialog, MULTI, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"MSFT\r\nIBM "));
  // The device's text breaks lines with two characters, the widget's with one; reading it back
  // below restores both.
  EXPECT_EQ(multi->toPlainText(), "MSFT\nIBM ");
  // Typing goes in at the cursor, so it is moved behind "IBM " first.
  multi->moveCursor(QTextCursor::End);
  TypeText(multi, "dji");
  EXPECT_EQ(TextOf(dialog, MULTI), u"MSFT\r\nIBM dji");
  // The text is 13 characters long by now: MSFT is 4, the break 2 and "IBM dji" 7. After the next
  // key the first 8 remain: 4 for MSFT, 2 for the break and 2 for "IB".
  SendDlgItemMessageW(dialog, MULTI, EM_LIMITTEXT, 8, 0);  // a line break counts two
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
    // Item data of 10 to 13 differs from the indices 0 to 3, so a mix-up of the two would show.
    EXPECT_NE(SendDlgItemMessageW(dialog, COMBO, CB_SETITEMDATA, at, 10 + i), CB_ERR);
  }
  // Adding entries selects none of them.
  EXPECT_EQ(SendDlgItemMessageW(dialog, COMBO, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendDlgItemMessageW(dialog, COMBO, CB_SETCURSEL, 3, 0), 3);
  EXPECT_EQ(combo->currentText(), "15 min");
  EXPECT_EQ(SendDlgItemMessageW(dialog, COMBO, CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(SendDlgItemMessageW(dialog, COMBO, CB_GETITEMDATA, 3, 0), 13);

  combo->setCurrentIndex(0);  // the user picks "1 min" from the list
  LRESULT chosen = SendDlgItemMessageW(dialog, COMBO, CB_GETCURSEL, 0, 0);
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(SendDlgItemMessageW(dialog, COMBO, CB_GETITEMDATA, chosen, 0), 10);

  combo->lineEdit()->selectAll();
  TypeText(combo->lineEdit(), "2 min");  // typed text that is no entry
  EXPECT_EQ(combo->currentText(), "2 min");
  EXPECT_EQ(SendDlgItemMessageW(dialog, COMBO, CB_GETCURSEL, 0, 0), CB_ERR);

  struct OutOfRange {
    UINT message;
    WPARAM index;
  };
  // With four entries the last valid index is 3, so 4 is the first one refused. Index -1 clears
  // the selection and answers CB_ERR as well. None of these calls may leave an entry selected,
  // which the next check confirms.
  for (OutOfRange c : {OutOfRange{CB_SETCURSEL, 4}, OutOfRange{CB_SETITEMDATA, 4}, OutOfRange{CB_GETITEMDATA, 9},
                       OutOfRange{CB_SETCURSEL, static_cast<WPARAM>(-1)}})
    EXPECT_EQ(SendDlgItemMessageW(dialog, COMBO, c.message, c.index, 0), CB_ERR) << c.message << " " << c.index;
  EXPECT_EQ(SendDlgItemMessageW(dialog, COMBO, CB_GETCURSEL, 0, 0), CB_ERR);

  SendDlgItemMessageW(dialog, COMBO, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendDlgItemMessageW(dialog, COMBO, CB_GETCOUNT, 0, 0), 0);
}

// Follows the button through idle, pressed, released and disabled. Repainting happens later, not
// inside the call that changes the state, so each step empties the list, makes its change and
// pumps messages until a new drawing request arrives. Without the emptying, the wait would end at
// once on an old request.
TEST_F(DialogsTest, OwnerDrawnButtonIsDrawnByTheDialogInEachState) {
  Open();
  HWND owner = GetDlgItem(dialog, OWNER);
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
  Mouse(widget, QEvent::MouseButtonPress, QPoint(2, 2));
  ASSERT_TRUE(PumpMessagesUntil([] { return !drawn.empty(); }, 2000));
  EXPECT_EQ(drawn.back().itemState, ODS_SELECTED);
  EXPECT_TRUE(SeenMessages({WM_COMMAND}).empty()) << "a press alone is no click";

  drawn.clear();
  Mouse(widget, QEvent::MouseButtonRelease, QPoint(2, 2));
  // The command arrives while the release is being handled, before messages are pumped, so it is
  // still the last one recorded.
  ASSERT_EQ(SeenMessages({WM_COMMAND}).size(), 1u);
  EXPECT_EQ(seen.back().wParam, MAKEWPARAM(OWNER, BN_CLICKED));
  ASSERT_TRUE(PumpMessagesUntil([] { return !drawn.empty(); }, 2000));
  EXPECT_EQ(drawn.back().itemState, 0u);

  drawn.clear();
  EnableWindow(owner, FALSE);
  ASSERT_TRUE(PumpMessagesUntil([] { return !drawn.empty(); }, 2000));
  EXPECT_EQ(drawn.back().itemState, ODS_DISABLED);
}

// The owner's timer ends the dialog after a few ticks: it kept running in the modal loop.
int ownerTicks = 0;
// The modal call gives out no handle before it returns, so ModalDialog stores it here at
// WM_INITDIALOG. OwnerProc needs it to end the dialog, and the tests to check that the window is
// gone.
HWND modalDialog = nullptr;
LRESULT OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Comparing with exactly 5 posts the request once, however many ticks follow. It is posted, not
  // sent, so the dialog's loop picks it up after the timer message is done.
  if (message == WM_TIMER && ++ownerTicks == 5) PostMessageW(modalDialog, END_NOW, 0, 0);
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT ModalDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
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
  // Starts as true, so the check below also fails if the timer never ran inside the loop.
  bool ownerEnabledInside = true;
  QTimer::singleShot(0, [&] { ownerEnabledInside = IsWindowEnabled(owner); });

  int result = DialogBoxIndirectParamW(nullptr, TEMPLATE.Template(), owner, ModalDialog, 0);

  EXPECT_EQ(result, 42);
  EXPECT_GE(ownerTicks, 5);
  EXPECT_FALSE(ownerEnabledInside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindow(modalDialog));
  // The owner is enabled again and the dialog destroyed by the time the call returns, so the whole
  // life of the dialog can be read from the list.
  std::vector<UINT> order = SeenMessages({WM_INITDIALOG, END_NOW, WM_DESTROY});
  EXPECT_EQ(order, (std::vector<UINT>{WM_INITDIALOG, END_NOW, WM_DESTROY}));
  EXPECT_FALSE(seen.back().visible) << "EndDialog hides the dialog before it is destroyed";
  DestroyWindow(owner);
  UnregisterClassW(u"DialogsTestOwner", nullptr);
}

// Ends the dialog before its loop has begun.
LRESULT EndAtInit(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) EndDialog(dialog, 9);
  return FALSE;
}

// The result 9 must survive although the dialog ended during WM_INITDIALOG; a loop that started
// anyway would wait forever. A null template and a resource number that is not found both answer
// -1.
TEST_F(DialogsTest, DialogEndedWhileStartingAnswersAtOnceAndMissingTemplateFails) {
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, TEMPLATE.Template(), nullptr, EndAtInit, 0), 9);
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, nullptr, nullptr, EndAtInit, 0), -1);
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(999), nullptr, EndAtInit, 0), -1);
}

// The close box and Escape both reach the procedure as WM_COMMAND with IDCANCEL. Closing is only a
// request: this procedure ignores it, so the window must still exist and can take the Escape key
// afterwards.
TEST_F(DialogsTest, ClosingTheWindowOrPressingEscapeCommandsCancel) {
  Open();
  SendMessageW(dialog, WM_CLOSE, 0, 0);
  ASSERT_EQ(SeenMessages({WM_COMMAND}).size(), 1u);
  EXPECT_EQ(LOWORD(seen.back().wParam), IDCANCEL);
  EXPECT_TRUE(IsWindow(dialog));

  QWidget* widget = WindowWidget(dialog);
  widget->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(widget));
  QTest::keyClick(widget, Qt::Key_Escape);
  // The list was not emptied, so the second command brings the count to 2.
  ASSERT_EQ(SeenMessages({WM_COMMAND}).size(), 2u);
  EXPECT_EQ(LOWORD(seen.back().wParam), IDCANCEL);
}

// A procedure that takes neither the close box nor IDCANCEL: a stop ends its dialog all the
// same, with IDCANCEL, after offering it the close box.
TEST_F(DialogsTest, CancellingModalLoopsEndsADialogAsCancelEvenIfItIgnoresTheCloseBox) {
  // Set before the modal call, which blocks; it fires once the dialog's loop is running.
  QTimer::singleShot(50, [] { CancelModalLoops(); });
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, TEMPLATE.Template(), nullptr, ModalDialog, 0), IDCANCEL);
  // WM_CLOSE is turned into the IDCANCEL command; as neither ends the dialog, the stop does, and
  // WM_DESTROY follows.
  std::vector<UINT> order = SeenMessages({WM_CLOSE, WM_COMMAND, WM_DESTROY});
  EXPECT_EQ(order, (std::vector<UINT>{WM_CLOSE, WM_COMMAND, WM_DESTROY}));
  EXPECT_FALSE(IsWindow(modalDialog));
  CancelModalLoops();  // with none running: nothing to do
}

}  // namespace
