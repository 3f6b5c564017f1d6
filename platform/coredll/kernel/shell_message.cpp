/*
 * Shows one non-modal message box at a time, centred on the device's screen, and closes the
 * earlier one first.
 */
#include "kernel/shell_message.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "user/device_screen.h"
#include "user/window_widget.h"

void ShowShellMessage(HWND owner, const QString& text) {
  // Goes back to null by itself when the box is deleted, by a close or with its parent, so no
  // dangling pointer is used.
  static QPointer<QMessageBox> shown;
  if (shown != nullptr) shown->close();
  QWidget* ownerWidget = WindowWidget(owner);
  // A child window of the owner's top-level window, deleted with it or when closed.
  auto* message = new QMessageBox(QMessageBox::Information, QString(), text, QMessageBox::Ok,
                                  ownerWidget != nullptr ? ownerWidget->window() : nullptr);
  message->setObjectName(QStringLiteral("ShellMessage"));
  message->setAttribute(Qt::WA_DeleteOnClose);
  message->setModal(false);
  message->adjustSize();
  // Bounded so that a box larger than the screen starts at its origin instead of before it.
  const QSize size = message->size().boundedTo(DeviceScreenSize());
  message->move(DeviceScreenOrigin() + QPoint((DeviceScreenSize().width() - size.width()) / 2,
                                              (DeviceScreenSize().height() - size.height()) / 2));
  message->show();
  shown = message;
}
