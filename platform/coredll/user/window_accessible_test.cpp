// A device window as a screen reader sees it through the toolkit's accessibility interface:
// a window that draws one line per frame off-screen, as a ticker does.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>

#include <string>
#include <vector>

#include "coredll/gdi.h"
#include "coredll/host.h"
#include "coredll/test_hooks.h"
#include "coredll/text_drawing.h"
#include "coredll/windows.h"

namespace {

// The next frame's text and left edge, set by the test before it forces a paint.
std::u16string frameText;
int frameX = 0;

// One frame: the line drawn at frameX on an off-screen surface, copied to the window.
LRESULT FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC surface = BeginPaint(window, &paint);
  HDC frame = CreateCompatibleDC(surface);
  HBITMAP bitmap = CreateCompatibleBitmap(surface, 240, 20);
  HGDIOBJ previous = SelectObject(frame, bitmap);
  // Only the left edge moves, so left-aligned text starts at frameX; at 240 the rectangle has no
  // width left.
  RECT line{frameX, 0, 240, 20};
  DrawTextW(frame, frameText.c_str(), -1, &line, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT);
  BitBlt(surface, 0, 0, 240, 20, frame, 0, 0, SRCCOPY);
  // The bitmap must be out of the context before it can be deleted.
  SelectObject(frame, previous);
  DeleteObject(bitmap);
  DeleteDC(frame);
  EndPaint(window, &paint);
  return 0;
}

struct Heard {
  QAccessible::Event type;
  QString inserted;
};
std::vector<Heard> heard;

// Keeps text updates and changes of the animated state, and drops other events. The inserted text
// is copied out because the event lives only as long as the call that announces it.
void Listen(QAccessibleEvent* event) {
  if (event->type() == QAccessible::TextUpdated) {
    heard.push_back({event->type(), static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted()});
  } else if (event->type() == QAccessible::StateChanged &&
             static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().animated) {
    heard.push_back({event->type(), QString()});
  }
}

TEST(WindowAccessible, TellsTheLineItsWindowDrawsAndWhetherItMoves) {
  WNDCLASSW frameClass{};
  frameClass.lpfnWndProc = FrameProc;
  frameClass.lpszClassName = u"AccessibleFrames";
  RegisterClassW(&frameClass);
  HWND window = CreateWindowExW(0, u"AccessibleFrames", u"glimLine", WS_VISIBLE, 0, 0, 240, 20, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  SetAccessibleEventHook(Listen);
  // Asked for once and kept: its answers are looked up at each call, so it follows the frames.
  QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(WindowWidget(window));
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(reader->textInterface(), nullptr);

  // Each frame is judged against the one before. The first line at 200 is new text; 195 is a move,
  // which makes the window a marquee for good; 190 moves on without a fresh event; 190 again stops
  // it, and 185 starts it anew. The last frame changes the text as well as the place, which counts
  // as new text only, so the animated state stays as it was.
  const struct Frame {
    const char16_t* text;
    int x;
    const char* name;  // what the reader hears after the frame
    QAccessible::Role role;
    bool animated;
    std::vector<QAccessible::Event> events;
  } frames[] = {
      {u"Mon Jan 5, 2026 Battery 80%", 200, "glimLine", QAccessible::Client, false, {QAccessible::TextUpdated}},
      {u"Mon Jan 5, 2026 Battery 80%",
       195,
       "glimLine ticker",
       QAccessible::Animation,
       true,
       {QAccessible::StateChanged}},
      {u"Mon Jan 5, 2026 Battery 80%", 190, "glimLine ticker", QAccessible::Animation, true, {}},
      {u"Mon Jan 5, 2026 Battery 80%",
       190,
       "glimLine ticker",
       QAccessible::Animation,
       false,
       {QAccessible::StateChanged}},
      {u"Mon Jan 5, 2026 Battery 80%", 190, "glimLine ticker", QAccessible::Animation, false, {}},
      {u"Mon Jan 5, 2026 Battery 80%",
       185,
       "glimLine ticker",
       QAccessible::Animation,
       true,
       {QAccessible::StateChanged}},
      {u"IBM 131.25 +0.50", 240, "glimLine ticker", QAccessible::Animation, true, {QAccessible::TextUpdated}},
  };
  for (const Frame& f : frames) {
    const QString text = QString::fromUtf16(f.text);
    SCOPED_TRACE(text.toStdString() + " at " + std::to_string(f.x));
    frameText = f.text;
    frameX = f.x;
    // Drops what earlier frames, or the making of the window, announced.
    heard.clear();
    InvalidateRect(window, nullptr, FALSE);
    // Paints now instead of when the loop goes idle, so the checks below see this frame.
    UpdateWindow(window);
    EXPECT_EQ(reader->text(QAccessible::Name).toStdString(), f.name);
    EXPECT_EQ(reader->role(), f.role);
    EXPECT_EQ(reader->textInterface()->text(0, reader->textInterface()->characterCount()), text);
    EXPECT_EQ(reader->state().marqueed, f.role == QAccessible::Animation);
    EXPECT_EQ(reader->state().animated, f.animated);
    std::vector<QAccessible::Event> types;
    for (const Heard& h : heard) {
      types.push_back(h.type);
      if (h.type == QAccessible::TextUpdated) {
        EXPECT_EQ(h.inserted, text);
      }
    }
    // Compares the whole list, so an extra event fails as a missing one does.
    EXPECT_EQ(types, f.events);
  }
  // The hook is global and would go on calling Listen for windows of later tests.
  SetAccessibleEventHook(nullptr);
  DestroyWindow(window);
  UnregisterClassW(u"AccessibleFrames", nullptr);
}

}  // namespace
