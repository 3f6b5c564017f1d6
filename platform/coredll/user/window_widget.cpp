// The widget of a window: turns the toolkit's events (posted messages, paints, moves, the
// close box, timers, the pointer) into messages for the window's procedure and shows the
// window's backing image.
#include "user/window_widget.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>

#include "coredll/host.h"
#include "coredll/test_hooks.h"
#include "display/display.h"
#include "gdi/pixel_ratio.h"
#include "user/device_screen.h"
#include "user/posted_message.h"
#include "user/window_record.h"
#include "user/window_seen.h"

DeviceWindowWidget::DeviceWindowWidget(HWND record, QWidget* parent, bool popup)
    : QWidget(parent, popup ? Qt::Window : Qt::Widget), record(record), owned(record) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

DeviceWindowWidget::~DeviceWindowWidget() {
  if (record) LiveWindows().erase(record);
  delete owned;
}

bool DeviceWindowWidget::event(QEvent* event) {
  if (event->type() == POSTED_MESSAGE) {
    auto* posted = static_cast<PostedMessageEvent*>(event);
    posted->LeaveQueue();  // a nested loop in its handler paints as usual
    if (record) SendMessageW(record, posted->message, posted->wParam, posted->lParam);
    return true;
  }
  // On a screen of another pixel density the window is drawn again at the new ratio.
  if (event->type() == QEvent::ScreenChangeInternal && record) ApplyWindowSize(record);
  return QWidget::event(event);
}

void DeviceWindowWidget::paintEvent(QPaintEvent* event) {
  if (!record || record->backing.isNull()) return;
  FollowToolkitPaint(this, record->backing, event->region());
  QPoint offset;
  QPaintDevice* device = redirected(&offset);
  if (device && CopyToScreenImage(record->backing, device, -offset, event->region().translated(-offset))) return;
  QPainter painter(this);
  const int ratio = ImageRatio(record->backing);
  // On a screen whose ratio is not a whole number the image is scaled down smoothly.
  if (painter.device()->devicePixelRatioF() != ratio) painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (const QRect& area : event->region())
    painter.drawImage(area.topLeft(), record->backing, ToDevicePixels(area, ratio));
}

void DeviceWindowWidget::resizeEvent(QResizeEvent*) {
  NoteGeometryChange();
  if (record) ApplyWindowSize(record);
}

void DeviceWindowWidget::moveEvent(QMoveEvent*) { NoteGeometryChange(); }

void DeviceWindowWidget::showEvent(QShowEvent*) {
  NoteGeometryChange();
  if (isWindow()) WatchSurface(windowHandle());
  if (record) ApplyWindowSize(record);  // the screen it is shown on may have another pixel ratio
  if (record) QueuePaint(record);
}

void DeviceWindowWidget::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (record) SendMessageW(record, WM_CLOSE, 0, 0);
}

void DeviceWindowWidget::timerEvent(QTimerEvent* event) {
  if (record) DeliverTimer(record, event->timerId());
}

namespace {

LPARAM MousePosition(const QMouseEvent* event) {
  QPoint at = event->position().toPoint();
  return MAKELPARAM(static_cast<WORD>(at.x()), static_cast<WORD>(at.y()));
}

}  // namespace

void DeviceWindowWidget::mousePressEvent(QMouseEvent* event) {
  NotePointerPress(this, event->globalPosition().toPoint());
  if (record && event->button() == Qt::LeftButton)
    SendMessageW(record, WM_LBUTTONDOWN, MK_LBUTTON, MousePosition(event));
}

void DeviceWindowWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (record && event->button() == Qt::LeftButton) SendMessageW(record, WM_LBUTTONUP, 0, MousePosition(event));
}

// The second press of a double click: a message of its own only for CS_DBLCLKS classes.
void DeviceWindowWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!record || event->button() != Qt::LeftButton) return;
  UINT message = (record->classStyle & CS_DBLCLKS) ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
  SendMessageW(record, message, MK_LBUTTON, MousePosition(event));
}

void DeviceWindowWidget::mouseMoveEvent(QMouseEvent* event) {
  if (record)
    SendMessageW(record, WM_MOUSEMOVE, (event->buttons() & Qt::LeftButton) ? MK_LBUTTON : 0, MousePosition(event));
}

QWidget* WindowWidget(HWND window) { return FindWindowRecord(window) ? window->widget : nullptr; }

HWND WindowFromWidget(const QWidget* widget) {
  auto* windowWidget = dynamic_cast<const class DeviceWindowWidget*>(widget);
  return windowWidget ? windowWidget->record : nullptr;
}
