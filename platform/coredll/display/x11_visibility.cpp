#include "display/x11_visibility.h"

#include <QtGui/qguiapplication_platform.h>
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "user/window_seen.h"

namespace {

// Turns the X server's visibility reports and exposures of watched windows into their
// presenter's word: wholly covered, or not.
class VisibilityReports : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7F) {
      case XCB_VISIBILITY_NOTIFY: {
        const auto* report = static_cast<const xcb_visibility_notify_event_t*>(message);
        SetSurfaceSeen(Find(report->window), report->state != XCB_VISIBILITY_FULLY_OBSCURED);
        break;
      }
      case XCB_EXPOSE:  // sent only for a part that can be seen
        SetSurfaceSeen(Find(reinterpret_cast<const xcb_expose_event_t*>(event)->window), true);
        break;
    }
    return false;  // the toolkit takes every event as usual
  }

  std::vector<QPointer<QWindow>> watched;

 private:
  QWindow* Find(xcb_window_t id) const {
    for (const QPointer<QWindow>& surface : watched)
      if (surface != nullptr && surface->handle() != nullptr && surface->winId() == id) return surface;
    return nullptr;
  }
};

// The reports' filter of the running application, made when first needed and ended with it.
VisibilityReports* Reports() {
  static std::unique_ptr<VisibilityReports> reports;
  static const QGuiApplication* application = nullptr;
  if (qGuiApp != application) {
    reports.reset();
    application = qGuiApp;
    if (application == nullptr) return nullptr;
    QObject::connect(application, &QObject::destroyed, [] {
      reports.reset();
      application = nullptr;
    });
    reports = std::make_unique<VisibilityReports>();
    qGuiApp->installNativeEventFilter(reports.get());
  }
  return reports.get();
}

}  // namespace

void WatchX11Visibility(QWindow* surface) {
  auto* x11 = QGuiApplication::platformName() == QLatin1String("xcb")
                  ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                  : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr || surface->handle() == nullptr) return;
  VisibilityReports* reports = Reports();
  std::erase_if(reports->watched, [](const QPointer<QWindow>& known) { return known == nullptr; });
  if (std::find(reports->watched.begin(), reports->watched.end(), surface) == reports->watched.end())
    reports->watched.emplace_back(surface);
  // The window's event mask for this client is the toolkit's: the reports are added to it.
  xcb_connection_t* connection = x11->connection();
  const auto id = static_cast<xcb_window_t>(surface->winId());
  std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr), &std::free);
  if (attributes == nullptr || (attributes->your_event_mask & XCB_EVENT_MASK_VISIBILITY_CHANGE)) return;
  const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
  xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection);
}
