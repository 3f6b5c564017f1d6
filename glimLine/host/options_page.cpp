// The item's options page, laid out at every paint from the item window's width.
#include "host/options_page.h"

#include "aygshell/aygshell.h"
#include "coredll/dialogs.h"
#include "coredll/gdi.h"
#include "coredll/icons.h"
#include "coredll/text_drawing.h"
#include "host/host_variables.h"
#include "resources/resource_ids.h"
#include "settings/options_sheet.h"
#include "ticker/painting_state.h"
#include "todaycontract/today_contract.h"

namespace {
constexpr int BANNER_WIDTH = 187, BANNER_HEIGHT = 52, BANNER_TOP = 20;
constexpr int LINE_TOP = 100, LINE_HEIGHT = 20;
constexpr int BUTTON_LEFT = 120, BUTTON_TOP = 150, BUTTON_WIDTH = 90, BUTTON_HEIGHT = 25;
constexpr UINT LINE_FLAGS = DT_CENTER | DT_VCENTER;  // without DT_SINGLELINE: at the top of the band

constexpr const WCHAR* PRODUCT_LINES[] = {u"glimLine 1.0 - the Today screen ticker",
                                          u"News, quotes and weather at a glance"};

// The width the page is laid out in: the item window's (or the page's own without one), no
// more than the device's screen.
int LayoutWidth(HWND dialog) {
  // GetWindowRect fails for a null or destroyed hwndItem; that failure selects the dialog's own
  // rectangle.
  RECT frame = {};
  if (!GetWindowRect(hwndItem, &frame)) GetWindowRect(dialog, &frame);
  return DialogLayoutWidth(frame.right - frame.left);
}

// Places the button as well as drawing, so picture, text and button follow one width, taken anew
// at each paint.
void PaintPage(HWND dialog) {
  HBITMAP banner = LoadBitmapW(hInstance, MAKEINTRESOURCEW(BITMAP_BANNER));
  PAINTSTRUCT paint = {};
  HDC dc = BeginPaint(dialog, &paint);
  HDC bannerDc = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(bannerDc, banner);
  const int width = LayoutWidth(dialog);
  // The halving rounds down: a width of 240 gives (240 - 187) / 2 = 26.
  BitBlt(dc, (width - BANNER_WIDTH) / 2, BANNER_TOP, BANNER_WIDTH, BANNER_HEIGHT, bannerDc, 0, 0, SRCCOPY);

  SetTextColor(dc, static_cast<COLORREF>(SendMessageW(dialog, TODAYM_GETCOLOR, TODAYCOLOR_TEXT, 0)));
  SetBkMode(dc, TRANSPARENT);
  int top = LINE_TOP;
  for (const WCHAR* line : PRODUCT_LINES) {
    // The bands touch: 100 to 120, then 120 to 140, which leaves 10 pixels above the button at
    // 150.
    RECT band = {0, top, width, top + LINE_HEIGHT};
    DrawTextW(dc, line, -1, &band, LINE_FLAGS);
    top += LINE_HEIGHT;
  }
  // 210 is BUTTON_LEFT plus BUTTON_WIDTH, the block that is centred. At width 240 it starts at 15,
  // so the button spans 135 to 225.
  MoveWindow(GetDlgItem(dialog, CONTROL_OPTIONS_BUTTON), (width - 210) / 2 + BUTTON_LEFT, BUTTON_TOP, BUTTON_WIDTH,
             BUTTON_HEIGHT, TRUE);

  // The old bitmap goes back first, because a bitmap still selected into a device context cannot
  // be deleted.
  SelectObject(bannerDc, previous);
  DeleteDC(bannerDc);
  DeleteObject(banner);
  EndPaint(dialog, &paint);
}

}  // namespace

LRESULT CustomItemOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      // Posted, not sent, so the item handles the tap from its message queue and not in the middle
      // of this window's destruction.
      PostMessageW(hwndItem, WM_LBUTTONUP, 0, 0);
      return 1;
    case WM_PAINT:
      PaintPage(dialog);
      return 1;
    case WM_INITDIALOG: {
      // The Done button asked for here reports its tap as WM_COMMAND with IDOK, which ends the
      // dialog below with result 1.
      SHINITDLGINFO info = {SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
      SHInitDialog(&info);
      return 1;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        EndDialog(dialog, 1);
        return 1;
      }
      if (LOWORD(wParam) == CONTROL_OPTIONS_BUTTON) {
        OptionsSheet(dialog, hInstance);
        return 1;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(dialog, message, wParam, lParam);
}
