/*
 * Answers where the device's screen lies on the host's desktop, its size and its pixel ratio. A
 * named window counts while its record is found, then a named area, then the primary screen.
 * Naming one drops the other, and both setters note a geometry change.
 */
#include "device_screen.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <algorithm>

#include "coredll/host.h"
#include "pixel_ratio.h"
#include "window_record.h"

namespace {

HWND deviceScreen = nullptr;
QRect deviceScreenArea;  // on the host's desktop; empty unless named

QScreen* HostScreen() {
  QScreen* screen = deviceScreenArea.isEmpty() ? nullptr : QGuiApplication::screenAt(deviceScreenArea.center());
  return screen ? screen : QGuiApplication::primaryScreen();
}

}  // namespace

void SetDeviceScreen(HWND window) {
  deviceScreen = window;
  deviceScreenArea = QRect();
  NoteGeometryChange();
}

void SetDeviceScreenArea(int x, int y, int width, int height) {
  deviceScreen = nullptr;
  // A negative size becomes 0, which leaves the area empty and so counts as unnamed.
  deviceScreenArea = QRect(x, y, std::max(width, 0), std::max(height, 0));
  NoteGeometryChange();
}

QPoint DeviceScreenOrigin() {
  if (FindWindowRecord(deviceScreen)) return deviceScreen->widget->mapToGlobal(QPoint(0, 0));
  return deviceScreenArea.isEmpty() ? QPoint(0, 0) : deviceScreenArea.topLeft();
}

QSize DeviceScreenSize() {
  if (FindWindowRecord(deviceScreen)) return deviceScreen->widget->size();
  if (!deviceScreenArea.isEmpty()) return deviceScreenArea.size();
  QScreen* screen = QGuiApplication::primaryScreen();
  // Without any host screen the size is still usable.
  return screen ? screen->geometry().size() : QSize(240, 320);
}

int DeviceScreenRatio() {
  if (FindWindowRecord(deviceScreen)) return SurfaceRatio(deviceScreen->widget->devicePixelRatioF());
  QScreen* screen = HostScreen();
  return SurfaceRatio(screen ? screen->devicePixelRatio() : 1.0);
}
