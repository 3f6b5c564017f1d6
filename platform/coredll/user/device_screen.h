// The device's screen on the host's desktop: the client area of the window a host names with
// SetDeviceScreen (the Today window, as the Today screen fills the device's screen), or the
// area it names with SetDeviceScreenArea, or, for a bar docked with DockAsBar (which is no
// screen), a handheld's screen of the Today window's size right beside it (under the place
// it was last pressed), else the host's
// primary screen. Screen coordinates of the device API count from its top-left
// corner, so a pop-up placed at the device's (30, 30) opens over the Today window, or next to
// the place of the bar that was tapped. Shared by the window and drawing files of this
// library only.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where the device screen's top-left corner lies on the host's desktop.
QPoint DeviceScreenOrigin();
// The device screen's size in pixels.
QSize DeviceScreenSize();
// The pixel ratio of surfaces made for the device's screen (pixel_ratio.h).
int DeviceScreenRatio();
// The bar whose dialogs open beside it (null for none): its top-level widget.
void SetDeviceScreenBar(QWidget* bar);
// A press of the pointer at a place of the desktop on a window's widget: a press on the bar
// moves the device's screen there.
void NotePointerPress(const QWidget* widget, QPoint global);
// The area of the desktop a top-level window of a program is kept wholly within: its
// screen's available area, less the bar.
QRect PlacementArea(const QRect& geometry);
