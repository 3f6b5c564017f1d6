#include "user/shown_trace.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "trace/trace.h"
#include "user/window_record.h"

namespace {

// Says each top-level widget shown or hidden, by its class and title, with its client area
// and frame on the desktop (on Wayland, where the toolkit knows no window's place, the place
// it was given).
class ShownWindowTrace : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow()) return false;
    const QRect client = widget->geometry(), frame = widget->frameGeometry();
    const char* kind =
        dynamic_cast<const DeviceWindowWidget*>(widget) ? "DeviceWindow" : widget->metaObject()->className();
    WriteTrace(TraceChannel::Window, "%s %s \"%s\" %p (native %llx): %dx%d at %d,%d, frame %dx%d at %d,%d",
               type == QEvent::Show ? "shown" : "hidden", kind, widget->windowTitle().left(60).toUtf8().constData(),
               static_cast<void*>(widget), static_cast<unsigned long long>(widget->internalWinId()), client.width(),
               client.height(), client.x(), client.y(), frame.width(), frame.height(), frame.x(), frame.y());
    return false;
  }
};

}  // namespace

void TraceShownWindows() {
  static bool installed = false;
  if (installed || !IsTraceOn(TraceChannel::Window) || qApp == nullptr) return;
  installed = true;
  qApp->installEventFilter(new ShownWindowTrace(qApp));
}
