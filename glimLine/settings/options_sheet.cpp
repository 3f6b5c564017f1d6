// The options sheet: its three page descriptions, the sheet header and callbacks, and the
// page procedures that fill and apply each page.
#include "settings/options_sheet.h"

#include "aygshell/aygshell.h"
#include "commctrl/commctrl.h"
#include "coredll/strings.h"
#include "resources/resource_ids.h"
#include "ticker/ticker_state.h"

namespace {
constexpr int PAGE_COUNT = 3;

// What makes one page procedure: its Apply and Cancel ids and its fill and apply operations.
struct PageOperations {
  int applyId;
  int cancelId;
  void (*fill)(HWND, const TickerState&);
  void (*apply)(HWND, TickerState&);
};

// RunPage recognises the Misc page by the address of its record, so the page procedures must pass
// these objects themselves, not copies.
constexpr PageOperations NEWS_PAGE = {CONTROL_NEWS_APPLY, CONTROL_NEWS_CANCEL, FillNewsPage, ApplyNewsPage};
constexpr PageOperations STOCK_PAGE = {CONTROL_STOCK_APPLY, CONTROL_STOCK_CANCEL, FillStockPage, ApplyStockPage};
constexpr PageOperations MISC_PAGE = {CONTROL_MISC_APPLY, CONTROL_MISC_CANCEL, FillMiscPage, ApplyMiscPage};

// Shared body of the three page procedures. TRUE means the message was handled, FALSE leaves it to
// the dialog's default handling. All pages work on the global tickerState.
LRESULT RunPage(const PageOperations& page, HWND dialog, UINT message, WPARAM wParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SHINITDLGINFO info = {SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIPDOWN | SHIDIF_SIZEDLGFULLSCREEN};
      SHInitDialog(&info);
      // Has to come before any apply, which copies whatever the controls hold into tickerState.
      page.fill(dialog, tickerState);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == page.applyId) {
        page.apply(dialog, tickerState);
      } else if (id == page.cancelId) {
        // Drops edits by showing the record again. It goes back to the last applied values, not to
        // those from when the sheet opened.
        page.fill(dialog, tickerState);
      } else if (&page == &MISC_PAGE && id == CONTROL_FONT_COLOR) {
        // Only the Misc page has this button; on another page the id falls through to FALSE.
        ChooseFontColor(dialog, tickerState);
      } else {
        return FALSE;
      }
      return TRUE;
    }
    case WM_DESTROY:
      // The child controls still exist when their parent gets WM_DESTROY, so they can be read a
      // last time. A page that was not created gets no such message and changes nothing.
      page.apply(dialog, tickerState);
      return TRUE;
    default:
      return FALSE;
  }
}

LRESULT NewsPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return RunPage(NEWS_PAGE, dialog, message, wParam);
}
LRESULT StockPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return RunPage(STOCK_PAGE, dialog, message, wParam);
}
LRESULT MiscPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return RunPage(MISC_PAGE, dialog, message, wParam);
}

// Every page is made; nothing is done when a page is released.
UINT PageCallback(HWND, UINT message, PROPSHEETPAGEW*) { return message == PSPCB_CREATE ? 1 : 0; }

int SheetCallback(HWND, UINT message, LPARAM lParam) {
  switch (message) {
    case PSCB_GETVERSION:
      return static_cast<int>(COMCTL32_VERSION);
    case PSCB_GETTITLE:
      // The title is delivered here, which is why OptionsSheet leaves pszCaption null.
      wcscpy(reinterpret_cast<WCHAR*>(lParam), u"GlimLine Options");
      return 0;
    default:
      return 0;
  }
}

PROPSHEETPAGEW PageDescription(HINSTANCE instance, WORD templateId, LPCWSTR title, DLGPROC procedure, LPARAM data) {
  PROPSHEETPAGEW page = {};
  page.dwSize = PROPSHEETPAGE_RECORD_SIZE;
  // Without these flags the title and the callback set below would be ignored.
  page.dwFlags = PSP_USETITLE | PSP_USECALLBACK;
  page.hInstance = instance;
  page.pszTemplate = MAKEINTRESOURCEW(templateId);
  page.hIcon = nullptr;
  page.pszTitle = title;
  page.pfnDlgProc = procedure;
  page.lParam = data;
  page.pfnCallback = PageCallback;
  page.pcRefParent = nullptr;
  return page;
}

// Releases the first `count` handles; for pages that no sheet has taken over.
void DestroyPages(HPROPSHEETPAGE* pages, int count) {
  for (int i = 0; i < count; ++i) DestroyPropertySheetPage(pages[i]);
}

}  // namespace

int OptionsSheet(HWND parent, HINSTANCE instance) {
  const PROPSHEETPAGEW descriptions[PAGE_COUNT] = {
      PageDescription(instance, DIALOG_NEWS_PAGE, u"News", NewsPageProc, 0),
      PageDescription(instance, DIALOG_STOCK_PAGE, u"Stock Quotes", StockPageProc, 1),
      PageDescription(instance, DIALOG_MISC_PAGE, u"Misc", MiscPageProc, 2),
  };
  HPROPSHEETPAGE pages[PAGE_COUNT] = {};
  for (int i = 0; i < PAGE_COUNT; ++i) {
    pages[i] = CreatePropertySheetPageW(&descriptions[i]);
    if (pages[i] == nullptr) {
      // Only the pages before i exist: a failure at i = 2 releases pages 0 and 1.
      DestroyPages(pages, i);
      return 0;
    }
  }
  PROPSHEETHEADERW header = {};
  header.dwSize = PROPSHEETHEADER_RECORD_SIZE;
  header.dwFlags = PSH_USECALLBACK | PSH_MAXIMIZE;
  header.hwndParent = parent;
  header.hInstance = instance;
  header.hIcon = nullptr;
  header.pszCaption = nullptr;
  header.nPages = PAGE_COUNT;
  header.nStartPage = 0;
  header.phpage = pages;
  header.pfnCallback = SheetCallback;
  // Blocks until the sheet is closed. After -1 the pages still belong to this function; otherwise
  // the sheet releases them.
  if (PropertySheetW(&header) == -1) {
    DestroyPages(pages, PAGE_COUNT);
    return 0;
  }
  return 1;
}
