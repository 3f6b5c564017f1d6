/*
 * Handles the item window's messages. Timer ticks request a repaint or raise a refresh flag,
 * single taps pause or resume the line, and a double tap only records its position. The action for
 * a double tap arrives later as TapActionMessage and opens the article viewer or starts a program.
 * The shared variables paused, tapEnabled and tapX link these steps: tapEnabled must be 1 again
 * before another double tap is recorded.
 */
#include "host/item_window.h"

#include "coredll/dialogs.h"
#include "coredll/resources.h"
#include "coredll/shell.h"
#include "feeds/trace_line.h"
#include "host/host_variables.h"
#include "host/item_library.h"
#include "resources/resource_ids.h"
#include "ticker/background_capture.h"
#include "ticker/paint_ticker.h"
#include "ticker/painting_state.h"
#include "ticker/ticker_font.h"
#include "ticker/ticker_state.h"
#include "todaycontract/today_contract.h"
#include "viewer/article_viewer.h"

namespace {

constexpr WCHAR CONTROL_PANEL[] = u"\\Windows\\ctlpnl.exe";
constexpr WCHAR POWER_PROGRAM[] = u"\\Windows\\power.exe";
constexpr WCHAR DATE_TIME_APPLET[] = u"cplmain.cpl, 16";
constexpr WCHAR POWER_APPLET[] = u"cplmain.cpl, 3";
constexpr WCHAR MEMORY_APPLET[] = u"cplmain.cpl, 4";

// The low 16 bits are the x coordinate, read as unsigned: 0x00050064 gives 100, and a position
// left of the window becomes a large number, not one inside the icon area.
std::uint32_t TapPosition(LPARAM lParam) { return static_cast<std::uint32_t>(lParam) & 0xFFFF; }

// Asks the shell to open a program; whether it started is not reported to anyone.
void LaunchProgram(HWND owner, LPCWSTR file, LPCWSTR parameters) {
  SHELLEXECUTEINFO request{};
  request.cbSize = sizeof request;
  request.hwnd = owner;
  request.lpVerb = u"open";
  request.lpFile = file;
  request.lpParameters = parameters;
  request.nShow = SW_SHOWNORMAL;
  ShellExecuteEx(&request);
}

bool FileExists(LPCWSTR path) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(path, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

// A headline: the line stands still while the article viewer (template 137) shows its
// story; the viewer makes double taps possible again when its window goes. A viewer that
// could not be made never goes, so then the tap cycle is made ready here.
void ShowHeadline(HWND window) {
  // The modal dialog runs its own message loop, so frame ticks still arrive here; paused is what
  // holds the line.
  paused = 1;
  HRSRC viewer = FindResourceW(hInstance, MAKEINTRESOURCEW(DIALOG_ARTICLE_VIEWER), RT_DIALOG);
  HGLOBAL loaded = viewer ? LoadResource(hInstance, viewer) : nullptr;
  // This is also what the dialog call returns on failure, so a missing template and a failed
  // dialog are both handled by the test below.
  int result = -1;
  if (loaded != nullptr)
    result = DialogBoxIndirectParamW(hInstance, static_cast<const DLGTEMPLATE*>(LockResource(loaded)), window,
                                     ArticleViewer, 0);
  if (result == -1) tapEnabled = 1;
  paused = 0;
}

void RunTapAction(HWND window, WPARAM target) {
  switch (target) {
    case TapHeadline:
      ShowHeadline(window);
      // Returns without reaching the end of the function, because ShowHeadline or the viewer sets
      // tapEnabled itself.
      return;
    case TapDateTime:
      LaunchProgram(window, CONTROL_PANEL, DATE_TIME_APPLET);
      break;
    case TapBattery:
      if (FileExists(POWER_PROGRAM))
        LaunchProgram(window, POWER_PROGRAM, nullptr);
      else
        LaunchProgram(window, CONTROL_PANEL, POWER_APPLET);
      break;
    case TapMemory:
      LaunchProgram(window, CONTROL_PANEL, MEMORY_APPLET);
      break;
    default:
      break;
  }
  // Unknown targets come here too; otherwise no further double tap would be recorded.
  tapEnabled = 1;
}

void OnTimer(HWND window, WPARAM id) {
  switch (id) {
    case FRAME_TIMER:
      // Comparing on each frame lets a newly chosen font size take effect at the next tick.
      if (currentFontIndex != tickerState.fontSizes.selected) CreateTickerFont(window);
      InvalidateRect(window, nullptr, FALSE);
      break;
    case QUOTE_TIMER:
      TraceLine(u"stock update timer expired");
      // Only a flag is raised, so several ticks before it is handled count as one request.
      tickerState.refreshQuotesPending = 1;
      break;
    case WEATHER_TIMER:
      tickerState.refreshWeatherPending = 1;
      break;
    default:
      break;
  }
}

void OnTap(std::uint32_t x) {
  if (x < ICON_AREA_TAP_LIMIT) {
    // The next paint sees a move, captures the Today background again and scrolls on.
    ForgetItemPosition();
    paused = 0;
  } else {
    // The limit itself belongs to this part: x = 29 resumes the line, x = 30 toggles it.
    paused = paused == 1 ? 0 : 1;
  }
}

LRESULT AnswerHeightQuery(WPARAM wParam) {
  auto* item = reinterpret_cast<TODAYLISTITEM*>(wParam);
  // A height that is already set is left alone and answered with 0, so only the first query on a
  // cleared item reports a change.
  if (item == nullptr || item->cyp != 0) return 0;
  item->cyp = ITEM_HEIGHT;
  return 1;
}

}  // namespace

LRESULT ItemWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC surface = BeginPaint(window, &paint);
      OnItemPaint(window, hwndParent, surface);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the background as erased, so the class's white brush is not painted before each
      // frame and the line does not flicker.
      return 1;
    case WM_SETFONT:
      tickerFont = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_TIMER:
      OnTimer(window, wParam);
      return 0;
    case WM_LBUTTONUP:
      OnTap(TapPosition(lParam));
      return 0;
    case WM_LBUTTONDBLCLK:
      // Windows sends a button-up for both taps of a double tap, so OnTap runs twice: outside the
      // icon area paused goes from 0 to 1 and back to 0.
      if (tapEnabled == 1) tapX = TapPosition(lParam);
      return 0;
    case TapActionMessage:
      RunTapAction(window, wParam);
      return 0;
    case WM_TODAYCUSTOM_CLEARCACHE:
      return 0;
    case WM_TODAYCUSTOM_QUERYREFRESHCACHE:
      return AnswerHeightQuery(wParam);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}
