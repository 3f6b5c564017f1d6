// Test support: acting on the device layer's dialog controls as a user would, through the
// widgets behind them (typing, tapping, picking a list entry), and finding the modal
// window a test runs inside. Header only; for test programs.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>

#include <algorithm>
#include <string>
#include <vector>

#include "coredll/host.h"
#include "coredll/test_hooks.h"

namespace widget_input_detail {

inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint at) {
  QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

inline void SendKey(QWidget* widget, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &release);
}

// The widget that takes the user's input for a control: an inner editor, button or list
// if the control's widget holds one, else the control's widget itself.
template <typename Inner>
QWidget* InputWidget(QWidget* control) {
  if (!control) return nullptr;
  if (auto* inner = qobject_cast<Inner*>(control)) return inner;
  if (auto* inner = control->findChild<Inner*>()) return inner;
  return control;
}

inline void Tap(QWidget* widget, QPoint at) {
  SendMouse(widget, QEvent::MouseButtonPress, at);
  SendMouse(widget, QEvent::MouseButtonRelease, at);
}

}  // namespace widget_input_detail

// A tap in the middle of a button, or on the box of a check box (a check box takes taps on
// its box and its text only, and its widget may be wider than both).
inline void TapControl(HWND control) {
  QWidget* widget = widget_input_detail::InputWidget<QAbstractButton>(WindowWidget(control));
  if (!widget) return;
  const QPoint middle = widget->rect().center();
  const bool checkBox = qobject_cast<QCheckBox*>(widget) != nullptr;
  widget_input_detail::Tap(widget, checkBox ? QPoint(std::min(6, middle.x()), middle.y()) : middle);
}

// A tap on the shell's Done (OK) button of a full-screen dialog, the viewer or a sheet.
inline bool TapDoneButton(HWND window) {
  QWidget* host = WindowWidget(window);
  auto* done = host ? host->findChild<QPushButton*>(QStringLiteral("DoneButton")) : nullptr;
  if (!done || !done->isVisible()) return false;
  widget_input_detail::Tap(done, done->rect().center());
  return true;
}

// Replaces an edit control's text by typing: everything selected, then the characters
// one key at a time (a line feed is the Return key).
inline void TypeIntoEdit(HWND edit, const std::u16string& text) {
  QWidget* control = WindowWidget(edit);
  QWidget* target = nullptr;
  if (auto* line = qobject_cast<QLineEdit*>(widget_input_detail::InputWidget<QLineEdit>(control))) {
    line->selectAll();
    target = line;
  } else if (auto* multi = qobject_cast<QPlainTextEdit*>(widget_input_detail::InputWidget<QPlainTextEdit>(control))) {
    multi->selectAll();
    target = multi;
  }
  if (!target) return;
  if (text.empty()) widget_input_detail::SendKey(target, Qt::Key_Delete, QString());
  for (char16_t c : text) {
    if (c == u'\n') {
      widget_input_detail::SendKey(target, Qt::Key_Return, QStringLiteral("\r"));
    } else {
      widget_input_detail::SendKey(target, 0, QString(QChar(c)));
    }
  }
}

// Picks the entry with the given text from a drop-down list, as a tap on it would.
inline bool PickComboEntry(HWND combo, const std::u16string& text) {
  auto* box = qobject_cast<QComboBox*>(widget_input_detail::InputWidget<QComboBox>(WindowWidget(combo)));
  if (!box) return false;
  const int index = box->findText(QString::fromStdU16String(text));
  if (index < 0) return false;
  box->setCurrentIndex(index);
  return true;
}

// The entries of a drop-down list, in order.
inline std::vector<std::u16string> ComboEntries(HWND combo) {
  std::vector<std::u16string> entries;
  auto* box = qobject_cast<QComboBox*>(widget_input_detail::InputWidget<QComboBox>(WindowWidget(combo)));
  for (int i = 0; box && i < box->count(); ++i) entries.push_back(box->itemText(i).toStdU16String());
  return entries;
}

// The property sheet on the screen (a shown window with tabs), or null.
inline HWND FrontSheet() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->isVisible() || !widget->findChild<QTabBar*>()) continue;
    if (HWND window = WindowFromWidget(widget)) return window;
  }
  return nullptr;
}

inline QTabBar* SheetTabs(HWND sheet) {
  QWidget* widget = WindowWidget(sheet);
  return widget ? widget->findChild<QTabBar*>() : nullptr;
}

// The sheet's tab titles, in order.
inline std::vector<std::u16string> SheetTabTitles(HWND sheet) {
  std::vector<std::u16string> titles;
  QTabBar* tabs = SheetTabs(sheet);
  for (int i = 0; tabs && i < tabs->count(); ++i) titles.push_back(tabs->tabText(i).toStdU16String());
  return titles;
}

// A tap on the sheet's tab at index.
inline void OpenSheetTab(HWND sheet, int index) {
  if (QTabBar* tabs = SheetTabs(sheet); tabs && index < tabs->count()) {
    widget_input_detail::Tap(tabs, tabs->tabRect(index).center());
  }
}

// Picks the colour in the colour chooser in front and confirms it; false while no chooser
// is shown.
inline bool ConfirmColorChooser(COLORREF colour) {
  auto* chooser = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
  if (!chooser) return false;
  chooser->setCurrentColor(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
  chooser->accept();
  return true;
}
