#include "device_screen.h"

#include <QGuiApplication>
#include <QScreen>

#include "coredll/host.h"
#include "window_record.h"

namespace {

HWND deviceScreen = nullptr;

}  // namespace

void SetDeviceScreen(HWND window) { deviceScreen = window; }

QPoint DeviceScreenOrigin() {
  return FindWindowRecord(deviceScreen) ? deviceScreen->widget->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
}

QSize DeviceScreenSize() {
  if (FindWindowRecord(deviceScreen)) return deviceScreen->widget->size();
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize(240, 320);
}
