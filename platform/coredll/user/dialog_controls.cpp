// Each control is a child window holding one toolkit widget that fills it; the window's
// procedure turns the control messages into calls on that widget and the widget's clicks
// into WM_COMMAND for the dialog. An owner-drawn button has no widget: its dialog paints
// it through WM_DRAWITEM.
#include "user/dialog_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>

#include <algorithm>

#include "coredll/dialogs.h"
#include "coredll/gdi.h"
#include "user/window_widget.h"

namespace {

// The device draws a check box's text nearer its box than the toolkit's style does; the
// templates' narrowest check boxes count on it.
constexpr int CHECK_BOX_TEXT_GAP = 4;

class CheckBoxStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    return metric == PM_CheckBoxLabelSpacing ? CHECK_BOX_TEXT_GAP : QProxyStyle::pixelMetric(metric, option, widget);
  }
};

// One style for every check box, ended with the application.
QStyle* DeviceCheckBoxStyle() {
  static QPointer<CheckBoxStyle> style;
  if (!style) {
    style = new CheckBoxStyle;
    style->setParent(QCoreApplication::instance());
  }
  return style;
}

// A multi-line editor. The toolkit's editor draws the right and bottom lines of its frame on
// its last logical pixel, then its opaque text area, which ends where that pixel begins. On a
// screen of one and a half device pixels per logical one, both edges can fall in the middle of
// the same device pixel, and the text area painted over it hides the line. A logical pixel kept
// free between them keeps the frame whole at any pixel ratio; the free pixel shows the control's
// own white.
class MultilineEditor : public QPlainTextEdit {
 public:
  explicit MultilineEditor(bool framed) {
    setFrameShape(framed ? QFrame::StyledPanel : QFrame::NoFrame);
    if (framed) setViewportMargins(0, 0, 1, 1);
  }
};

// Extra cells of a control window.
constexpr int WIDGET_CELL = 0;  // the toolkit widget
constexpr int STATE_CELL = 4;   // owner-drawn button: pressed; multi-line edit: text limit

QWidget* ControlWidget(HWND control) { return reinterpret_cast<QWidget*>(GetWindowLongPtrW(control, WIDGET_CELL)); }

template <typename Widget>
Widget* ControlAs(HWND control) {
  return qobject_cast<Widget*>(ControlWidget(control));
}

void NotifyParent(HWND control, WORD code) {
  SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code),
               reinterpret_cast<LPARAM>(control));
}

// The device's edit control separates lines with CR LF; the toolkit's with LF.
QString ToDeviceText(QString text, bool multiline) {
  return multiline ? text.replace(QStringLiteral("\n"), QStringLiteral("\r\n")) : text;
}
QString FromDeviceText(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
QString FromDeviceText(LPARAM lParam) {
  auto* text = reinterpret_cast<LPCWSTR>(lParam);
  return text ? FromDeviceText(QString::fromUtf16(text)) : QString();
}

// Cuts a multi-line editor's text to the limit, counted as the device counts (CR LF is two).
void LimitMultilineText(QPlainTextEdit* editor, qsizetype limit) {
  QString text = ToDeviceText(editor->toPlainText(), true);
  if (limit <= 0 || text.size() <= limit) return;
  text.truncate(limit);
  if (text.endsWith(u'\r')) text.chop(1);
  editor->setPlainText(FromDeviceText(text));
  editor->moveCursor(QTextCursor::End);
}

QString WidgetText(QWidget* widget) {
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* line = qobject_cast<QLineEdit*>(widget)) return line->text();
  if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) return ToDeviceText(edit->toPlainText(), true);
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
  return QString();
}

void SetWidgetText(QWidget* widget, const QString& text) {
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setText(text);
  if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(text);
  if (auto* line = qobject_cast<QLineEdit*>(widget)) line->setText(text);
  if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) edit->setPlainText(text);
  if (auto* combo = qobject_cast<QComboBox*>(widget)) combo->setEditText(text);
}

// Text messages common to every control with a widget; answers whether it handled one.
bool HandleText(HWND control, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  QWidget* widget = ControlWidget(control);
  if (!widget) return false;
  switch (message) {
    case WM_SETTEXT:
      SetWidgetText(widget, FromDeviceText(lParam));
      *result = TRUE;
      return true;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      *result = 0;
      if (!buffer || wParam == 0) return true;
      QString text = WidgetText(widget);
      std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(text.size()), wParam - 1);
      std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), count, buffer);
      buffer[count] = 0;
      *result = static_cast<LRESULT>(count);
      return true;
    }
    case WM_GETTEXTLENGTH:
      *result = WidgetText(widget).size();
      return true;
    case WM_SIZE:
      widget->setGeometry(0, 0, LOWORD(lParam), HIWORD(lParam));
      *result = 0;
      return true;
  }
  return false;
}

// Places a new widget inside the control's window.
void Embed(HWND control, QWidget* widget, const CREATESTRUCTW* create) {
  widget->setParent(WindowWidget(control));
  widget->setGeometry(0, 0, create->cx, create->cy);
  if (create->lpszName) SetWidgetText(widget, QString::fromUtf16(create->lpszName));
  widget->show();
  SetWindowLongPtrW(control, WIDGET_CELL, reinterpret_cast<LONG_PTR>(widget));
}

// Owner-drawn button: its dialog draws every state.
LRESULT OwnerDrawnButton(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(button, &paint);
      DRAWITEMSTRUCT item{};
      item.CtlType = ODT_BUTTON;
      item.CtlID = static_cast<UINT>(GetDlgCtrlID(button));
      item.itemAction = ODA_DRAWENTIRE;
      item.itemState =
          (GetWindowLongPtrW(button, STATE_CELL) ? ODS_SELECTED : 0) | (IsWindowEnabled(button) ? 0 : ODS_DISABLED);
      item.hwndItem = button;
      item.hDC = dc;
      GetClientRect(button, &item.rcItem);
      SendMessageW(GetParent(button), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
      EndPaint(button, &paint);
      return 0;
    }
    case WM_LBUTTONDOWN:
      SetWindowLongPtrW(button, STATE_CELL, 1);
      InvalidateRect(button, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP: {
      if (!GetWindowLongPtrW(button, STATE_CELL)) return 0;
      SetWindowLongPtrW(button, STATE_CELL, 0);
      InvalidateRect(button, nullptr, FALSE);
      RECT area;
      GetClientRect(button, &area);
      POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (PtInRect(&area, at)) NotifyParent(button, BN_CLICKED);
      return 0;
    }
    case WM_ENABLE:
      InvalidateRect(button, nullptr, FALSE);
      return 0;
  }
  return DefWindowProcW(button, message, wParam, lParam);
}

LRESULT ButtonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    DWORD kind = static_cast<DWORD>(create->style) & BS_TYPEMASK;
    if (kind == BS_OWNERDRAW) return 0;
    QAbstractButton* widget;
    if (kind == BS_AUTOCHECKBOX) {
      widget = new QCheckBox;
      widget->setStyle(DeviceCheckBoxStyle());
    } else {
      auto* push = new QPushButton;
      push->setAutoDefault(false);
      push->setDefault(kind == BS_DEFPUSHBUTTON);
      widget = push;
    }
    QObject::connect(widget, &QAbstractButton::clicked, [button] { NotifyParent(button, BN_CLICKED); });
    Embed(button, widget, create);
    return 0;
  }
  if ((GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW)
    return OwnerDrawnButton(button, message, wParam, lParam);
  LRESULT result;
  if (HandleText(button, message, wParam, lParam, &result)) return result;
  auto* box = ControlAs<QCheckBox>(button);
  switch (message) {
    case BM_GETCHECK:
      return box && box->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      if (box) box->setChecked(wParam == static_cast<WPARAM>(BST_CHECKED));
      return 0;
  }
  return DefWindowProcW(button, message, wParam, lParam);
}

LRESULT EditProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    DWORD style = static_cast<DWORD>(create->style);
    if (style & ES_MULTILINE) {
      auto* widget = new MultilineEditor(style & WS_BORDER);
      widget->setLineWrapMode((style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
      widget->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
      // The toolkit's multi-line editor has no length limit of its own: cut what goes over.
      QObject::connect(widget, &QPlainTextEdit::textChanged, [edit, widget] {
        LimitMultilineText(widget, static_cast<qsizetype>(GetWindowLongPtrW(edit, STATE_CELL)));
      });
      Embed(edit, widget, create);
    } else {
      auto* widget = new QLineEdit;
      widget->setFrame(style & WS_BORDER);
      Embed(edit, widget, create);
    }
    return 0;
  }
  LRESULT result;
  if (HandleText(edit, message, wParam, lParam, &result)) return result;
  switch (message) {
    case EM_LIMITTEXT:
      if (auto* line = ControlAs<QLineEdit>(edit)) line->setMaxLength(wParam ? static_cast<int>(wParam) : 32767);
      SetWindowLongPtrW(edit, STATE_CELL, static_cast<LONG_PTR>(wParam));
      return 0;
    case WM_CLEAR:
      SetWidgetText(ControlWidget(edit), QString());
      return 0;
  }
  return DefWindowProcW(edit, message, wParam, lParam);
}

LRESULT StaticProcedure(HWND label, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    auto* widget = new QLabel;
    widget->setTextFormat(Qt::PlainText);
    widget->setWordWrap(true);
    widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Embed(label, widget, reinterpret_cast<const CREATESTRUCTW*>(lParam));
    return 0;
  }
  LRESULT result;
  if (HandleText(label, message, wParam, lParam, &result)) return result;
  return DefWindowProcW(label, message, wParam, lParam);
}

// The chosen entry is the one whose text the edit field shows; typing another text leaves
// no entry chosen.
LRESULT ChosenEntry(QComboBox* combo) {
  int index = combo->currentIndex();
  return index >= 0 && combo->itemText(index) == combo->currentText() ? index : CB_ERR;
}

LRESULT ComboBoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    auto* widget = new QComboBox;
    widget->setEditable(true);
    widget->setInsertPolicy(QComboBox::NoInsert);
    Embed(box, widget, reinterpret_cast<const CREATESTRUCTW*>(lParam));
    return 0;
  }
  LRESULT result;
  if (HandleText(box, message, wParam, lParam, &result)) return result;
  auto* combo = ControlAs<QComboBox>(box);
  if (!combo) return DefWindowProcW(box, message, wParam, lParam);
  auto index = static_cast<int>(static_cast<LONG>(wParam));
  bool inRange = index >= 0 && index < combo->count();
  switch (message) {
    case CB_RESETCONTENT:
      combo->clear();
      return 0;
    case CB_ADDSTRING: {
      if (!lParam) return CB_ERR;
      // The toolkit selects the first entry added; the device selects nothing.
      int chosen = combo->currentIndex();
      QString shown = combo->currentText();
      combo->addItem(QString::fromUtf16(reinterpret_cast<LPCWSTR>(lParam)));
      if (chosen < 0) {
        combo->setCurrentIndex(-1);
        combo->setEditText(shown);
      }
      return combo->count() - 1;
    }
    case CB_GETCOUNT:
      return combo->count();
    case CB_SETITEMDATA:
      if (!inRange) return CB_ERR;
      combo->setItemData(index, QVariant::fromValue<qlonglong>(lParam));
      return TRUE;
    case CB_GETITEMDATA:
      return inRange ? static_cast<LRESULT>(combo->itemData(index).toLongLong()) : CB_ERR;
    case CB_SETCURSEL:
      combo->setCurrentIndex(inRange ? index : -1);
      return inRange ? index : CB_ERR;
    case CB_GETCURSEL:
      return ChosenEntry(combo);
  }
  return DefWindowProcW(box, message, wParam, lParam);
}

struct ControlClass {
  WORD atom;
  const char16_t* name;
  WNDPROC procedure;
};

constexpr ControlClass CONTROL_CLASSES[] = {
    {ControlClassButton, u"Button", ButtonProcedure},
    {ControlClassEdit, u"Edit", EditProcedure},
    {ControlClassStatic, u"Static", StaticProcedure},
    {ControlClassComboBox, u"ComboBox", ComboBoxProcedure},
};

}  // namespace

LPCWSTR ControlClassName(WORD classAtom) {
  for (const ControlClass& entry : CONTROL_CLASSES) {
    if (entry.atom != classAtom) continue;
    WNDCLASSW existing;
    if (!GetClassInfoW(nullptr, entry.name, &existing)) {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = entry.procedure;
      windowClass.cbWndExtra = 8;
      windowClass.lpszClassName = entry.name;
      RegisterClassW(&windowClass);
    }
    return entry.name;
  }
  return nullptr;
}
