#include "user/device_screen.h"

#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "coredll/host.h"
#include "display/bar_place.h"
#include "display/display.h"
#include "gdi/pixel_ratio.h"
#include "user/window_record.h"

namespace {

// The device's screen beside a bar is a handheld's, of the Today window's size in the
// desktop's own pixels (twice as many device pixels on a desktop scaled twice): the bar's
// dialogs are laid out for a handheld, not for the bar's width.
constexpr QSize BAR_DEVICE_SCREEN_SIZE(240, 320);

HWND deviceScreen = nullptr;
QRect deviceScreenArea;  // on the host's desktop; empty unless named
QPointer<QWidget> bar;
int barPressX = 0;  // where the bar was last pressed, on the desktop

QScreen* ScreenOf(const QRect& area) {
  QScreen* screen = area.isEmpty() ? nullptr : QGuiApplication::screenAt(area.center());
  return screen ? screen : QGuiApplication::primaryScreen();
}

QScreen* HostScreen() { return bar ? ScreenOf(BarPlace(*bar)) : ScreenOf(deviceScreenArea); }

QRect BesideBar(const QScreen& screen) { return AreaBesideStrip(screen.availableGeometry(), BarPlace(*bar)); }

QRect BarDeviceScreen() {
  QScreen* screen = HostScreen();
  if (screen == nullptr) return QRect(QPoint(0, 0), BAR_DEVICE_SCREEN_SIZE);
  return DeviceScreenBesideBar(BesideBar(*screen), BarPlace(*bar), BAR_DEVICE_SCREEN_SIZE, barPressX);
}

}  // namespace

void SetDeviceScreen(HWND window) {
  deviceScreen = window;
  deviceScreenArea = QRect();
  bar = nullptr;
  NoteGeometryChange();
}

void SetDeviceScreenArea(int x, int y, int width, int height) {
  deviceScreen = nullptr;
  deviceScreenArea = QRect(x, y, std::max(width, 0), std::max(height, 0));
  bar = nullptr;
  NoteGeometryChange();
}

void SetDeviceScreenBar(QWidget* barWidget) {
  deviceScreen = nullptr;
  deviceScreenArea = QRect();
  bar = barWidget;
  if (bar) barPressX = BarPlace(*bar).center().x();
  NoteGeometryChange();
}

void NotePointerPress(const QWidget* widget, QPoint global) {
  if (!bar || widget->window() != bar || global.x() == barPressX) return;
  barPressX = global.x();
  NoteGeometryChange();
}

QRect PlacementArea(const QRect& geometry) {
  QScreen* screen = bar ? HostScreen() : ScreenOf(geometry);
  if (screen == nullptr) return QRect();
  return bar ? BesideBar(*screen) : screen->availableGeometry();
}

QPoint DeviceScreenOrigin() {
  if (FindWindowRecord(deviceScreen)) return WindowOrigin(*deviceScreen->widget);
  if (bar) return BarDeviceScreen().topLeft();
  return deviceScreenArea.isEmpty() ? QPoint(0, 0) : deviceScreenArea.topLeft();
}

QSize DeviceScreenSize() {
  if (FindWindowRecord(deviceScreen)) return deviceScreen->widget->size();
  if (bar) return BAR_DEVICE_SCREEN_SIZE;
  if (!deviceScreenArea.isEmpty()) return deviceScreenArea.size();
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize(240, 320);
}

int DeviceScreenRatio() {
  if (FindWindowRecord(deviceScreen)) return SurfaceRatio(deviceScreen->widget->devicePixelRatioF());
  QScreen* screen = HostScreen();
  return SurfaceRatio(screen ? screen->devicePixelRatio() : 1.0);
}
