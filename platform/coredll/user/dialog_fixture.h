// The dialog tests' fixture: a dialog of every control made from one template, with a
// procedure that records the messages it is sent.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "coredll/dialogs.h"
#include "coredll/host.h"

namespace dialog_test {

// The ids must differ from one another, because GetDlgItem finds a control by its id alone.
constexpr WORD CHECK = 100, LINE = 101, LIMITED = 102, MULTI = 103, COMBO = 104, PUSH = 105, OWNER = 106, LABEL = 107;

// Places and sizes are in dialog units. The check box has to stay first: a test expects the first
// control as the wParam of WM_INITDIALOG. The combo box's 55 units do not become its window
// height, which is one edit line.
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
// The style lacks WS_VISIBLE, so creating the dialog leaves it hidden and Open() has to show it.
constexpr auto TEMPLATE =
    BuildDialogTemplate<512>({WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 150, 130, u"Test", 8, u"System"}, ITEMS);

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // Taken as the message arrives, since the dialog may be shown, hidden or gone by the time a test
  // looks.
  bool visible;
};
// Global because a dialog procedure is a plain function without a place for a test's own data.
inline std::vector<Seen> seen;
inline std::vector<DRAWITEMSTRUCT> drawn;
inline int endWith = 0;  // the result the procedure ends with when asked by END_NOW
constexpr UINT END_NOW = WM_USER + 1;

inline LRESULT RecordingDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  seen.push_back({message, wParam, lParam, IsWindowVisible(dialog) != FALSE});
  switch (message) {
    case WM_DRAWITEM:
      // Copied, because the structure belongs to the sender of the message.
      drawn.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case END_NOW:
      EndDialog(dialog, endWith);
      return TRUE;
  }
  // FALSE passes the message on to DefDlgProcW, so the default handling is under test too.
  return FALSE;
}

// Keeps the order of arrival and repeated messages, so tests can compare whole sequences and
// counts.
inline std::vector<UINT> SeenMessages(std::initializer_list<UINT> wanted) {
  std::vector<UINT> messages;
  for (const Seen& s : seen)
    if (std::find(wanted.begin(), wanted.end(), s.message) != wanted.end()) messages.push_back(s.message);
  return messages;
}

// The Qt control is a descendant of the window's widget and is found by its type. Null if there is
// no such widget or descendant.
template <typename Widget>
Widget* Inner(HWND dialog, int id) {
  QWidget* window = WindowWidget(GetDlgItem(dialog, id));
  return window ? window->findChild<Widget*>() : nullptr;
}

inline void TypeText(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    // The key code is 0 and the character travels as the event's text, which is what the editors
    // insert.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

inline void Mouse(QWidget* widget, QEvent::Type type, QPoint at) {
  // The held buttons are those after the event, so a release reports none.
  QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

inline void Click(QWidget* widget, QPoint at) {
  Mouse(widget, QEvent::MouseButtonPress, at);
  Mouse(widget, QEvent::MouseButtonRelease, at);
}

inline std::u16string TextOf(HWND dialog, int id) {
  WCHAR buffer[256];
  // At most 255 characters and the terminator fit; a longer text comes back cut.
  LRESULT count = SendDlgItemMessageW(dialog, id, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer));
  return std::u16string(buffer, static_cast<std::size_t>(count));
}

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seen.clear();
    drawn.clear();
  }
  void TearDown() override {
    // Modal tests leave this null, as their dialogs are destroyed by the modal call.
    if (dialog) DestroyWindow(dialog);
  }
  HWND Open() {
    // The parameter 7 is what the test of WM_INITDIALOG expects in lParam.
    dialog = CreateDialogIndirectParamW(nullptr, TEMPLATE.Template(), nullptr, RecordingDialog, 7);
    ShowWindow(dialog, SW_SHOW);
    return dialog;
  }
  HWND dialog = nullptr;
};

}  // namespace dialog_test
