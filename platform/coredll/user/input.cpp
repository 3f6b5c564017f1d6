/*
 * Plays taps on a window by sending left-button events straight to its widget, each delivered
 * before the call returns, and stops at the first step after which the window's record is gone.
 */
#include "coredll/test_hooks.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include "user/window_record.h"

namespace {

// Sends one left-button event and answers whether the window survived it.
bool SendButton(HWND window, QEvent::Type type, int x, int y) {
  if (!FindWindowRecord(window)) return false;
  QPointF local(x, y);
  QPointF global = window->widget->mapToGlobal(local);
  // Qt wants the buttons held after the event, so a release reports none.
  Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
  QCoreApplication::sendEvent(window->widget, &event);
  return FindWindowRecord(window) != nullptr;
}

}  // namespace

BOOL InjectTap(HWND window, int x, int y) {
  return SendButton(window, QEvent::MouseButtonPress, x, y) && SendButton(window, QEvent::MouseButtonRelease, x, y);
}

// The second press arrives as the double-click event, which takes its place.
BOOL InjectDoubleTap(HWND window, int x, int y) {
  return InjectTap(window, x, y) && SendButton(window, QEvent::MouseButtonDblClick, x, y) &&
         SendButton(window, QEvent::MouseButtonRelease, x, y);
}
