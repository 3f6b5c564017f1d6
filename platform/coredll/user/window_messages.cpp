// Messages to a window: sent to its procedure at once, posted to arrive from the event loop,
// and what the default procedure does with them; the window's text goes by messages too.
#include <QCoreApplication>

#include <algorithm>

#include "coredll/gdi.h"
#include "coredll/windows.h"
#include "user/posted_message.h"
#include "user/window_geometry.h"
#include "user/window_record.h"

// Runs the procedure before returning. It may destroy the window, so callers that go on using the
// record check the handle again.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!FindWindowRecord(window)) return 0;
  WNDPROC procedure = window->procedure ? window->procedure : DefWindowProcW;
  return procedure(window, message, wParam, lParam);
}

// Qt's queue owns the event from here on; the message is delivered through the widget.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!FindWindowRecord(window)) return FALSE;
  QCoreApplication::postEvent(window->widget, new PostedMessageEvent(message, wParam, lParam));
  return TRUE;
}

// Calls the given procedure directly, without looking the window up, so one procedure can hand a
// message on to another.
LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return procedure ? procedure(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!FindWindowRecord(window)) return 0;
  switch (message) {
    case WM_ERASEBKGND: {
      // The 0 tells ErasePending that the background is still to be erased.
      if (!window->classBrush) return 0;
      // BeginPaint clears the invalid region only after the erase, so its bounding box is still
      // there to limit the fill.
      QRect area = window->invalid.isEmpty() ? ClientArea(window) : window->invalid.boundingRect();
      RECT rect = ToRect(area);
      FillRect(reinterpret_cast<HDC>(wParam), &rect, window->classBrush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // BeginPaint sends any pending erase and validates the window, which is all the default
      // paint does.
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SETTEXT:
      window->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      if (window->widget->isWindow()) window->widget->setWindowTitle(QString::fromUtf16(window->text.c_str()));
      return TRUE;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      if (!buffer || wParam == 0) return 0;
      // wParam counts the terminator: with 5, the text "Button" is copied as "Butt" plus a zero,
      // and the answer is 4.
      std::size_t count = std::min<std::size_t>(window->text.size(), wParam - 1);
      std::copy_n(window->text.data(), count, buffer);
      buffer[count] = 0;
      return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(window->text.size());
    default:
      return 0;
  }
}

// The result is the procedure's answer to WM_SETTEXT, so a procedure answering 0 makes this FALSE.
BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  return FindWindowRecord(window) && SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  // Terminated beforehand, so the buffer holds an empty string if the window is not live or its
  // procedure ignores the message.
  buffer[0] = 0;
  return static_cast<int>(
      SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(capacity), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND window) { return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)); }
