// The article viewer's dialog procedure: the fetch and layout on the first paint of an
// opening, one page per paint, and the arrow buttons that page back and forth.
#include "viewer/article_viewer.h"

#include <algorithm>

#include "aygshell/aygshell.h"
#include "coredll/dialogs.h"
#include "coredll/gdi.h"
#include "coredll/icons.h"
#include "coredll/text_drawing.h"
#include "host/host_variables.h"
#include "resources/resource_ids.h"
#include "ticker/compose_line.h"
#include "ticker/painting_state.h"
#include "todaycontract/today_contract.h"

namespace {
constexpr int DIALOG_X = 30, DIALOG_Y = 30;
constexpr int DIALOG_MARGIN = 60;   // the dialog is this much narrower than the item window
constexpr int MEASURE_MARGIN = 80;  // the text is measured this much narrower than the item window
constexpr int FIRST_HEIGHT = 75;    // height until the story is laid out
constexpr int FRAME_HEIGHT = 71;    // height added to the text height
constexpr int ARROW_SIZE = 16;
constexpr COLORREF PAGE_TEXT_COLOR = 0x00FF0000;  // blue
constexpr const WCHAR* STATUS_TEXT = u"Connecting ...";

int DialogWidth() { return DialogLayoutWidth(ItemWidth()) - DIALOG_MARGIN; }

void ShowButton(HWND dialog, int id, bool shown, bool enabled) {
  HWND button = GetDlgItem(dialog, id);
  EnableWindow(button, enabled ? TRUE : FALSE);
  ShowWindow(button, shown ? SW_SHOW : SW_HIDE);
}

// A centred line of blanks on the opaque background over "Connecting ...": at least 20, and
// as many as cover it, since a blank of a narrow font is much narrower than the letters (20
// of them left the ends of the status text behind as specks under the story's title).
void EraseStatus(HDC dc, RECT status) {
  constexpr int LEAST_BLANKS = 20, MOST_BLANKS = 60;
  WCHAR blanks[MOST_BLANKS + 1] = {};
  const UINT measure = DT_SINGLELINE | DT_CALCRECT;
  RECT text = {0, 0, 0, 0};
  DrawTextW(dc, STATUS_TEXT, -1, &text, measure);
  int count = LEAST_BLANKS;
  for (;; ++count) {
    std::fill_n(blanks, count, u' ');
    RECT line = {0, 0, 0, 0};
    DrawTextW(dc, blanks, count, &line, measure);
    if (line.right - line.left >= text.right - text.left + 2 || count == MOST_BLANKS) break;
  }
  DrawTextW(dc, blanks, count, &status, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// "Connecting ..." while the story downloads, the fetch, the pages and the dialog's size.
// Answers false when the tap no longer lies on a headline.
bool LayoutArticle(HWND dialog, HDC dc) {
  articleNeedsLayout = 0;
  RECT status = {};
  GetClientRect(dialog, &status);
  SetTextColor(dc, static_cast<COLORREF>(SendMessageW(GetParent(dialog), TODAYM_GETCOLOR, TODAYCOLOR_TEXT, 0)));
  const UINT centred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  DrawTextW(dc, STATUS_TEXT, -1, &status, centred);

  articleText[0] = 0;
  if (HitTestTicker(tickerState, tapCharIndex, articleText) != TapHeadline) return false;

  const int textHeight = LayoutArticlePages(dc, DialogLayoutWidth(ItemWidth()) - MEASURE_MARGIN);
  EraseStatus(dc, status);
  MoveWindow(dialog, DIALOG_X, DIALOG_Y, DialogWidth(), textHeight + FRAME_HEIGHT, FALSE);
  if (pageCount > 1) {
    RECT frame = {};
    GetWindowRect(dialog, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    const int y = height - 49;
    MoveWindow(GetDlgItem(dialog, CONTROL_NEXT_PAGE), width / 2 + 25, y, ARROW_SIZE, ARROW_SIZE, TRUE);
    MoveWindow(GetDlgItem(dialog, CONTROL_PREVIOUS_PAGE), width / 2 - 41, y, ARROW_SIZE, ARROW_SIZE, TRUE);
  }
  return true;
}

void DrawCurrentPage(HWND dialog, HDC dc) {
  RECT client = {};
  GetClientRect(dialog, &client);
  RECT box = {10, 10, client.right - 20, client.bottom - 16};
  SetTextColor(dc, PAGE_TEXT_COLOR);
  const WCHAR* start = articleText + pageStarts[currentPage];
  if (currentPage + 1 < pageCount) {
    const int count = static_cast<int>(pageStarts[currentPage + 1]) - static_cast<int>(pageStarts[currentPage]);
    DrawTextW(dc, start, count, &box, DT_WORDBREAK);
    ShowButton(dialog, CONTROL_NEXT_PAGE, true, true);
    ShowButton(dialog, CONTROL_PREVIOUS_PAGE, true, currentPage > 0);
  } else {
    DrawTextW(dc, start, -1, &box, DT_WORDBREAK);
    ShowButton(dialog, CONTROL_NEXT_PAGE, pageCount > 1, false);
    ShowButton(dialog, CONTROL_PREVIOUS_PAGE, currentPage > 0, currentPage > 0);
  }
}

// The story is measured and drawn in the dialog's own font, that of its template.
LRESULT PaintViewer(HWND dialog) {
  PAINTSTRUCT paint = {};
  HDC dc = BeginPaint(dialog, &paint);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  const bool onHeadline = articleNeedsLayout != 1 || LayoutArticle(dialog, dc);
  if (onHeadline) DrawCurrentPage(dialog, dc);
  if (previous) SelectObject(dc, previous);
  EndPaint(dialog, &paint);
  if (!onHeadline) SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  return TRUE;
}

// The arrow buttons: the arrow icons normal, pressed or disabled, on blue.
LRESULT DrawArrow(const DRAWITEMSTRUCT& item) {
  if (item.CtlType != ODT_BUTTON && item.CtlID != CONTROL_PREVIOUS_PAGE && item.CtlID != CONTROL_NEXT_PAGE) {
    return FALSE;
  }
  // arrowIcons holds the left arrows, then the right ones, each normal, pressed, disabled.
  int icon = item.CtlID == CONTROL_NEXT_PAGE ? 3 : 0;
  if (item.itemState & ODS_DISABLED) {
    icon += 2;
  } else if (item.itemState & ODS_SELECTED) {
    icon += 1;
  }
  SetBkColor(item.hDC, PAGE_TEXT_COLOR);
  DrawIconEx(item.hDC, 0, 0, arrowIcons[icon], ARROW_SIZE, ARROW_SIZE, 0, nullptr, DI_NORMAL);
  return TRUE;
}

LRESULT OnCommand(HWND dialog, WORD command) {
  switch (command) {
    case IDOK:
    case IDCANCEL:
      EndDialog(dialog, command);
      return TRUE;
    case CONTROL_PREVIOUS_PAGE:
      if (currentPage > 0) {
        --currentPage;
        InvalidateRect(dialog, nullptr, TRUE);
      }
      return TRUE;
    case CONTROL_NEXT_PAGE:
      if (currentPage + 1 < PAGE_TABLE_SIZE) {
        ++currentPage;
        InvalidateRect(dialog, nullptr, TRUE);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

LRESULT ArticleViewer(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SHDoneButton(dialog, SHDB_SHOW);
      MoveWindow(dialog, DIALOG_X, DIALOG_Y, DialogWidth(), FIRST_HEIGHT, TRUE);
      ShowWindow(GetDlgItem(dialog, CONTROL_PREVIOUS_PAGE), SW_HIDE);
      ShowWindow(GetDlgItem(dialog, CONTROL_NEXT_PAGE), SW_HIDE);
      return TRUE;
    case WM_PAINT:
      return PaintViewer(dialog);
    case WM_DRAWITEM:
      return DrawArrow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_COMMAND:
      return OnCommand(dialog, LOWORD(wParam));
    case WM_DESTROY:
      articleNeedsLayout = 1;
      tapEnabled = 1;
      return TRUE;
    default:
      return DefWindowProcW(dialog, message, wParam, lParam);
  }
}
