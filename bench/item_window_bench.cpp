// The running strip as the Today screen shows it: the Today screen host with the plug-in
// library loaded from the build, its pages from the services stand-in on loopback, the item
// window painting at its own timer's pace. Once a line of headlines has entered and covers
// the whole strip, each iteration is one frame: the CPU time of the user-interface thread
// per frame (the wall time is the frame period). 240 pixels: the Today window with its
// header; 1920 pixels: a strip of items only.
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <string>

#include "coredll/host.h"
#include "coredll/windows.h"
#include "item_registry.h"
#include "testing/scoped_device_root.h"
#include "testing/stand_in_services.h"
#include "today_screen.h"

namespace {

constexpr int ITEM_HEIGHT = 20;
constexpr DWORD FRAME_WAIT = 1000;  // milliseconds; a frame is due every 23

// Paints of the watched item window, counted on the way to its own procedure; the wait for
// frames ends with the paint it waits for, so nothing but the item's own timer wakes the loop.
WNDPROC itemProcedure = nullptr;
unsigned long itemPaints = 0, awaitedPaints = 0;
QEventLoop* frameWait = nullptr;
LRESULT CountedItemProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CallWindowProcW(itemProcedure, window, message, wParam, lParam);
  if (message == WM_PAINT && ++itemPaints >= awaitedPaints && frameWait != nullptr) frameWait->quit();
  return result;
}

bool headlinesShown = false;
void NoteShownText(LPCWSTR text, int count) {
  if (std::u16string(text, count).find(u"News: ") != std::u16string::npos) headlinesShown = true;
}

bool WaitFrames(unsigned long frames) {
  awaitedPaints = itemPaints + frames;
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(FRAME_WAIT * frames), &loop, &QEventLoop::quit);
  frameWait = &loop;
  loop.exec();
  frameWait = nullptr;
  return itemPaints >= awaitedPaints;
}

void BM_ItemWindowFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const bool strip = width != 240;
  ScopedDeviceRoot root;
  StandInServices services;
  RegisterDefaultItem(QString(GLIMLINE_PLUGIN).toStdU16String());
  headlinesShown = false;
  SetTextShownHook(NoteShownText);
  {
    TodayScreen screen(0, 0, width, strip ? ITEM_HEIGHT : 320, strip);
    screen.LoadItems(ReadItemEntries());
    HWND item = screen.Items().empty() ? nullptr : screen.Items().front().window;
    if (item == nullptr) {
      state.SkipWithError("no item window");
    } else {
      itemProcedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(item, GWL_WNDPROC));
      SetWindowLongPtrW(item, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(CountedItemProc));
      // A line of headlines enters at 10 pixels a frame until it reaches the icon area.
      const bool ready = PumpMessagesUntil([] { return headlinesShown; }, 30000) && WaitFrames(width / 10 + 10);
      if (!ready) state.SkipWithError("no line of headlines came");
      for (auto _ : state) {
        if (!WaitFrames(1)) {
          state.SkipWithError("a frame did not come");
          break;
        }
      }
    }
  }
  SetTextShownHook(nullptr);
}
BENCHMARK(BM_ItemWindowFrame)->Arg(240)->Arg(1920)->Iterations(400)->Unit(benchmark::kMicrosecond);

}  // namespace
