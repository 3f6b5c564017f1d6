#include "aygshell/aygshell.h"

#include <QEvent>
#include <QPushButton>
#include <QWidget>

#include "coredll/dialogs.h"
#include "coredll/host.h"

namespace {

const QString DONE_BUTTON_NAME = QStringLiteral("DoneButton");
// The shell's OK is a small square button of the title bar's height. Here it sits in the
// dialog's top-right corner, within the right margin that the device's dialogs leave free.
constexpr int DONE_BUTTON_SIZE = 20;

void SendDone(HWND dialog) { SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

// Keeps the Done button in the dialog's top-right corner and turns closing the dialog's
// window into the Done command.
class DoneButtonKeeper : public QObject {
 public:
  DoneButtonKeeper(HWND dialog, QPushButton* button) : QObject(button), dialog(dialog), button(button) {}

  void Place() {
    QWidget* host = button->parentWidget();
    button->setGeometry(host->width() - DONE_BUTTON_SIZE, 0, DONE_BUTTON_SIZE, DONE_BUTTON_SIZE);
    button->raise();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) Place();
    if (event->type() == QEvent::Close && button->isVisible()) {
      event->ignore();
      SendDone(dialog);
      return true;
    }
    return false;
  }

 private:
  HWND dialog;
  QPushButton* button;
};

bool IsChildWindow(HWND window) { return GetParent(window) && !(GetWindowLongW(window, GWL_STYLE) & WS_POPUP); }

}  // namespace

BOOL SHDoneButton(HWND dialog, DWORD state) {
  QWidget* host = WindowWidget(dialog);
  if (!host || (state != SHDB_SHOW && state != SHDB_HIDE)) return FALSE;
  auto* button = host->findChild<QPushButton*>(DONE_BUTTON_NAME, Qt::FindDirectChildrenOnly);
  if (!button) {
    if (state == SHDB_HIDE) return TRUE;
    button = new QPushButton(QStringLiteral("OK"), host);
    button->setObjectName(DONE_BUTTON_NAME);
    QObject::connect(button, &QPushButton::clicked, [dialog] { SendDone(dialog); });
    auto* keeper = new DoneButtonKeeper(dialog, button);
    host->installEventFilter(keeper);
    keeper->Place();
  }
  button->setVisible(state == SHDB_SHOW);
  return TRUE;
}

BOOL SHInitDialog(SHINITDLGINFO* info) {
  if (!info || !(info->dwMask & SHIDIM_FLAGS) || !IsWindow(info->hDlg)) return FALSE;
  HWND dialog = info->hDlg;
  if (IsChildWindow(dialog)) return TRUE;
  // A full-screen dialog covers the device's screen: the Today window, or the area of its
  // size beside a bar (never the bar itself).
  if (info->dwFlags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN)) {
    ShowWithoutFrame(WindowWidget(dialog));
    MoveWindow(dialog, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), TRUE);
  }
  if (info->dwFlags & SHIDIF_DONEBUTTON) SHDoneButton(dialog, SHDB_SHOW);
  return TRUE;
}
