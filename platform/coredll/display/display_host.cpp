// What the display offers the hosts (coredll/host.h) and the other device libraries: the
// display's preparation, the desktop's bar, windows placed over their owners and menus at
// the pointer.
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstdio>

#include "coredll/host.h"
#include "display/bar_place.h"
#include "display/display.h"
#include "display/wayland_link.h"
#include "display/wayland_surfaces.h"
#include "display/x11_dock.h"
#include "user/device_screen.h"

namespace {

enum class BarKind { None, X11Dock, LayerSurface, Ordinary };

// The one bar of the application.
struct Bar {
  QPointer<QWidget> widget;
  BarKind kind = BarKind::None;
  bool bottom = false;
};
Bar bar;

QScreen* ScreenOf(const QWidget* widget) {
  QScreen* screen = QGuiApplication::screenAt(widget->geometry().center());
  return screen ? screen : QGuiApplication::primaryScreen();
}

// Whether the window is the bar or lies over it: then, on Wayland, it has a layer surface.
bool OnLayerSurface(const QWidget* window) {
  return window != nullptr && window->windowHandle() != nullptr && HasLayerSurface(window->windowHandle());
}

// The toolkit gives a window with the bypass hint no role of its own on Wayland.
void TakeRoleFromToolkit(QWidget* window) {
  window->setWindowFlag(Qt::BypassWindowManagerHint);
  window->winId();
}

}  // namespace

void PrepareDisplay() {
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  // Read by the toolkit's Wayland platform as it starts: windows with the bypass hint are
  // left without a role, for this library to give them theirs (wayland_surfaces.h).
  qputenv("QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT", "1");
}

bool DockAsBar(HWND window, bool bottom, void (*closed)()) {
  QWidget* widget = WindowWidget(window);
  if (widget == nullptr) return true;
  bar = Bar{widget, BarKind::None, bottom};
  if (OnX11()) {
    bar.kind = BarKind::X11Dock;
    MarkAsDock(widget);
    return true;
  }
  if (TheWaylandLink() == nullptr) return true;  // the offscreen platform: nothing to ask
  if (OffersLayerSurfaces()) {
    TakeRoleFromToolkit(widget);
    if (MakeBarSurface(widget->windowHandle(), ScreenOf(widget), bottom, widget->height(), closed)) {
      bar.kind = BarKind::LayerSurface;
      return true;
    }
  }
  // An ordinary window of the strip's size: a fixed size also keeps tiling desktops from
  // stretching it over the screen.
  bar.kind = BarKind::Ordinary;
  widget->setFixedSize(widget->size());
  return false;
}

void SetBarHeight(HWND window, int height) {
  QWidget* widget = WindowWidget(window);
  if (widget == nullptr || widget != bar.widget) return;
  switch (bar.kind) {
    case BarKind::X11Dock:
      ReserveScreenEdge(widget, bar.bottom);
      break;
    case BarKind::LayerSurface:
      SetBarSurfaceHeight(widget->windowHandle(), height);
      break;
    case BarKind::Ordinary:
      widget->setFixedSize(widget->width(), height);
      break;
    case BarKind::None:
      break;
  }
  // From now on the device's screen lies beside the bar (the bar's own place counted from the
  // desktop's corner until then).
  SetDeviceScreenBar(widget);
}

void PlaceOverOwner(QWidget* window, QWidget* owner) {
  if (window == nullptr || owner == nullptr) return;
  const QRect over(WindowOrigin(*owner->window()), owner->window()->size());
  QRect place(QPoint(0, 0), window->size().isValid() && !window->isHidden() ? window->size() : window->sizeHint());
  place.moveCenter(over.center());
  window->move(WholeOnScreen(place).topLeft());
  PrepareOwnedWindow(window, owner);
}

void PopUpMenu(QMenu* menu, QWidget* over, QPoint at) {
  QWidget* top = over->window();
  if (OnLayerSurface(top)) {
    TakeRoleFromToolkit(menu);
    const QMargins frame = top->windowHandle()->frameMargins();
    MakePopupSurface(menu->windowHandle(), top->windowHandle(),
                     over->mapTo(top, at) + QPoint(frame.left(), frame.top()), menu->sizeHint());
  }
  menu->popup(over->mapToGlobal(at));
}

void ShowWithoutFrame(QWidget* window) {
  const Qt::WindowFlags flags = window->windowFlags() | Qt::FramelessWindowHint;
  // Told to the window's platform window as it is, not made anew: that would lose the role
  // and the owner it was given.
  window->overrideWindowFlags(flags);
  if (window->windowHandle() != nullptr) window->windowHandle()->setFlags(flags);
}

void PrepareOwnedWindow(QWidget* window, const QWidget* owner) {
  if (owner == nullptr || window->testAttribute(Qt::WA_WState_Created) || !OnLayerSurface(owner->window())) return;
  const QRect place = window->geometry();
  TakeRoleFromToolkit(window);
  MakePlacedSurface(window->windowHandle(), ScreenOf(window), place);
}

void FollowOwnedWindowPlace(QWidget* window, const QRect& place) {
  if (window->windowHandle() != nullptr) MovePlacedSurface(window->windowHandle(), place);
}

QRect BarPlace(const QWidget& widget) {
  if (&widget != bar.widget || bar.kind != BarKind::LayerSurface || widget.screen() == nullptr)
    return widget.geometry();
  const QRect output = widget.screen()->geometry();
  const int top = bar.bottom ? output.bottom() + 1 - widget.height() : output.top();
  return QRect(output.left(), top, output.width(), widget.height());
}

QPoint WindowOrigin(const QWidget& window) {
  if (&window == bar.widget) return BarPlace(window).topLeft();
  if (window.windowHandle() != nullptr) {
    const QRect placed = PlacedSurfacePlace(window.windowHandle());
    if (!placed.isEmpty()) return placed.topLeft();
  }
  return window.mapToGlobal(QPoint(0, 0));
}

QRect WholeOnScreen(const QRect& geometry) { return WholeWithin(geometry, PlacementArea(geometry)); }
