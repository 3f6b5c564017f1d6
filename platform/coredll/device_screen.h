// The device's screen on the host's desktop: the client area of the window a host names with
// SetDeviceScreen (the Today window, as the Today screen fills the device's screen), or the
// area it names with SetDeviceScreenArea (beside a strip, which is no screen), else the host's
// primary screen. Screen coordinates of the device API count from its top-left corner, so a
// pop-up placed at the device's (30, 30) opens over the Today window. Shared by the window
// and drawing files of this library only.
#pragma once

#include <QPoint>
#include <QSize>

// Where the device screen's top-left corner lies on the host's desktop.
QPoint DeviceScreenOrigin();
// The device screen's size in pixels.
QSize DeviceScreenSize();
// The pixel ratio of surfaces made for the device's screen (pixel_ratio.h).
int DeviceScreenRatio();
