// The record behind a window handle and the widget that shows it; shared by the
// window, timer, drawing and input files of this library only.
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "coredll/timers.h"
#include "coredll/windows.h"

class DeviceWindowWidget;
class QWindow;

struct WindowTimer {
  int qtTimerId;
  TIMERPROC procedure;
  UINT period;  // as asked for; short ones run stretched while the window cannot be seen (window_seen.h)
};

struct HWND__ {
  DeviceWindowWidget* widget = nullptr;
  WNDPROC procedure = nullptr;
  UINT classStyle = 0;
  HBRUSH classBrush = nullptr;
  HINSTANCE instance = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  int id = 0;
  HWND parent = nullptr;  // the parent of a child, the owner of a pop-up
  std::u16string text;
  std::vector<LONG_PTR> extra;  // the class's extra window bytes, in pointer-sized cells
  LONG_PTR userData = 0;
  QImage backing;   // the window's own pixels, client size at its pixel ratio, children not included
  QRegion invalid;  // client coordinates
  bool erasePending = false;
  bool paintQueued = false;
  bool paintBegun = false;  // BeginPaint ran during the current WM_PAINT
  bool presenting = false;  // within a paint: what is drawn is shown when it ends
  QRegion drawn;            // drawn during the paint, client coordinates
  bool destroying = false;
  std::map<UINT_PTR, WindowTimer> timers;
  QPoint origin;                  // the client area's top-left on the screen, as last mapped
  unsigned originGeneration = 0;  // the geometry generation origin was mapped in
};

// The widget of a window: turns Qt's events into messages for the window's procedure and
// shows the window's backing image.
class DeviceWindowWidget : public QWidget {
 public:
  DeviceWindowWidget(HWND record, QWidget* parent, bool popup);
  ~DeviceWindowWidget() override;
  HWND record;  // null once the window is destroyed
  HWND owned;   // freed with the widget, so a handle stays harmless while events are in flight

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
};

// The live windows (window_create.cpp).
std::unordered_set<HWND>& LiveWindows();
// The record of a live window, or null for a handle that names none.
HWND FindWindowRecord(HWND window);
// Brings the backing image to the widget's size and its screen's pixel ratio; sends WM_SIZE
// when the size changed.
void ApplyWindowSize(HWND window);
// Has the screen positions kept in the window records mapped again (window_positions.cpp).
void NoteGeometryChange();
// Shows the backing image again over the given client area: at the end of the window's
// paint when drawn during one, else when the toolkit next updates the screen.
void PresentWindow(HWND window, const QRect& area);
// Shows at once, in one piece, what the window's paint drew (paint_cycle.cpp).
void ShowDrawn(HWND window);
// Has the window painted when the event loop is about to wait, after the messages posted
// before it, as on the device (paint_cycle.cpp).
void QueuePaint(HWND window);
// Sends the pending erase and the paint message, then shows what they drew (window_paint.cpp).
void DispatchPaint(HWND window);
// Posted messages not yet delivered (paint_cycle.cpp).
int& PostedMessagesPending();
// The live windows whose top-level window's surface is the given one (window_create.cpp).
std::vector<HWND> WindowsOnSurface(const QWindow* surface);
// Starts each short timer of the window anew, at its own period or, while the window cannot be
// seen, stretched (timers.cpp).
void PaceTimers(HWND window);
// Stops every timer of the window (timers.cpp).
void KillAllTimers(HWND window);
// Delivers the timer with Qt's id to the window (timers.cpp).
void DeliverTimer(HWND window, int qtTimerId);
