// The system's metrics: the device's screen size.
#include "coredll/windows.h"
#include "user/device_screen.h"

int GetSystemMetrics(int index) {
  const QSize size = DeviceScreenSize();
  switch (index) {
    case SM_CXSCREEN:
      return size.width();
    case SM_CYSCREEN:
      return size.height();
    default:
      return 0;
  }
}
