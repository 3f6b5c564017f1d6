// The sheet is a pop-up over its parent's top-level window: a top bar with the title and
// the Done button, the page area, and the tabs along the bottom edge as on the handheld.
#include "commctrl/commctrl.h"

#include <QEventLoop>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QWidget>

#include <map>
#include <set>
#include <vector>

#include "coredll/gdi.h"
#include "coredll/host.h"
#include "coredll/resources.h"

// What an HPROPSHEETPAGE points to. It holds its own copy of the description, so the caller's
// record need not outlive CreatePropertySheetPageW.
struct PropertySheetPage__ {
  PROPSHEETPAGEW description;
  HWND window = nullptr;
  bool tried = false;  // creation was attempted (the callback may have refused it)
};

namespace {

constexpr char16_t SHEET_CLASS[] = u"PropertySheet";
constexpr int TOP_BAR_HEIGHT = 24;

// The handles now valid. A handle is looked up here by value before it is dereferenced, so a stale
// or foreign pointer is refused without being read.
std::set<HPROPSHEETPAGE>& LivePages() {
  static std::set<HPROPSHEETPAGE> pages;
  return pages;
}

bool SizeIsValid(DWORD size, std::size_t own) { return size == PROPSHEETPAGE_RECORD_SIZE || size == own; }

// The state of one open sheet. It lives on RunSheet's stack, and Sheets() lets the window
// procedure find it from the window.
struct SheetRun {
  HWND window = nullptr;
  std::vector<HPROPSHEETPAGE> pages;
  QTabBar* tabs = nullptr;
  QEventLoop loop;
  bool ended = false;
};

std::map<HWND, SheetRun*>& Sheets() {
  static std::map<HWND, SheetRun*> sheets;
  return sheets;
}

// Does nothing for an unknown or already ended sheet. The flag is needed beside quit(), which has
// no effect on a loop not yet started: a callback may close the sheet while it is being built, and
// RunSheet then skips the loop.
void EndSheet(HWND sheet) {
  auto found = Sheets().find(sheet);
  if (found == Sheets().end() || found->second->ended) return;
  found->second->ended = true;
  found->second->loop.quit();
}

LRESULT SheetProcedure(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) EndSheet(sheet);
      return 0;
    // WM_CLOSE stops here because the default handling would destroy the window at once; RunSheet
    // does that itself, after the pages.
    case WM_CLOSE:
    case WM_DESTROY:
      EndSheet(sheet);
      return 0;
  }
  return DefWindowProcW(sheet, message, wParam, lParam);
}

LPCWSTR SheetClass() {
  WNDCLASSW existing;
  if (!GetClassInfoW(nullptr, SHEET_CLASS, &existing)) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = SheetProcedure;
    windowClass.hbrBackground = GetStockObject(WHITE_BRUSH);
    windowClass.lpszClassName = SHEET_CLASS;
    RegisterClassW(&windowClass);
  }
  return SHEET_CLASS;
}

bool IsChildWindow(HWND window) { return GetParent(window) && !(GetWindowLongW(window, GWL_STYLE) & WS_POPUP); }

// Climbs past child windows to the first pop-up or parentless window; null gives null.
HWND TopLevelOf(HWND window) {
  while (window && IsChildWindow(window)) window = GetParent(window);
  return window;
}

const DLGTEMPLATE* PageTemplate(const PROPSHEETPAGEW& page) {
  if (page.dwFlags & PSP_DLGINDIRECT) return page.pResource;
  HRSRC resource = FindResourceW(page.hInstance, page.pszTemplate, RT_DIALOG);
  return resource ? static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(page.hInstance, resource))) : nullptr;
}

// Needs the tabs already made and sized by BuildFrame. With a client area of 240 by 300 and tabs
// 30 high, the result is {0, 24, 240, 270}.
RECT PageArea(const SheetRun& run) {
  RECT client;
  GetClientRect(run.window, &client);
  return RECT{0, TOP_BAR_HEIGHT, client.right, client.bottom - run.tabs->height()};
}

// Shows the page of the tab, making it the first time (unless its callback refuses).
void ShowPage(SheetRun& run, int index) {
  for (HPROPSHEETPAGE page : run.pages)
    if (page->window) ShowWindow(page->window, SW_HIDE);
  HPROPSHEETPAGE page = run.pages[static_cast<std::size_t>(index)];
  PROPSHEETPAGEW& description = page->description;
  if (!page->tried) {
    // Set before the callback is asked, so a page that is refused or fails to be created is not
    // tried again when its tab is reopened.
    page->tried = true;
    bool refused = (description.dwFlags & PSP_USECALLBACK) && description.pfnCallback &&
                   description.pfnCallback(nullptr, PSPCB_CREATE, &description) == 0;
    if (!refused)
      page->window = CreateDialogIndirectParamW(description.hInstance, PageTemplate(description), run.window,
                                                description.pfnDlgProc, reinterpret_cast<LPARAM>(&description));
  }
  // A page without a window leaves its area blank, with the other pages hidden.
  if (!IsWindow(page->window)) return;
  RECT area = PageArea(run);
  MoveWindow(page->window, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
  ShowWindow(page->window, SW_SHOW);
}

void BuildFrame(SheetRun& run, const PROPSHEETHEADERW& header) {
  QWidget* frame = WindowWidget(run.window);
  WCHAR title[PROPSHEET_TITLE_CAPACITY] = {};
  if ((header.dwFlags & PSH_USECALLBACK) && header.pfnCallback) {
    header.pfnCallback(run.window, PSCB_INITIALIZED, 0);
    header.pfnCallback(run.window, PSCB_GETTITLE, reinterpret_cast<LPARAM>(title));
    // Ends the text within the buffer even if the callback filled it to the last character.
    title[PROPSHEET_TITLE_CAPACITY - 1] = 0;
  }
  // The callback's title wins; the caption serves only when that is empty, and with neither the
  // title stays empty.
  LPCWSTR shown = !title[0] && header.pszCaption ? header.pszCaption : title;
  SetWindowTextW(run.window, shown);

  auto* label = new QLabel(QString::fromUtf16(shown), frame);
  label->setObjectName(QStringLiteral("SheetTitle"));
  // In a frame 240 wide the label spans 4 to 196 and the button 200 to 238.
  label->setGeometry(4, 0, frame->width() - 48, TOP_BAR_HEIGHT);
  auto* done = new QPushButton(QStringLiteral("OK"), frame);
  done->setObjectName(QStringLiteral("DoneButton"));
  done->setGeometry(frame->width() - 40, 2, 38, TOP_BAR_HEIGHT - 4);
  // The handlers copy the window handle, and their messages reach EndSheet through SheetProcedure,
  // so button, Escape and close box share one way out.
  HWND sheet = run.window;
  QObject::connect(done, &QPushButton::clicked, [sheet] { SendMessageW(sheet, WM_COMMAND, IDOK, 0); });
  // Escape closes the sheet as its close box does.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), frame);
  QObject::connect(escape, &QShortcut::activated, [sheet] { SendMessageW(sheet, WM_CLOSE, 0, 0); });

  run.tabs = new QTabBar(frame);
  run.tabs->setShape(QTabBar::RoundedSouth);
  run.tabs->setExpanding(false);
  for (HPROPSHEETPAGE page : run.pages) {
    const PROPSHEETPAGEW& description = page->description;
    bool titled = (description.dwFlags & PSP_USETITLE) && description.pszTitle;
    // An untitled page still gets a tab, since a tab's index is used as the index into run.pages.
    run.tabs->addTab(titled ? QString::fromUtf16(description.pszTitle) : QString());
  }
  int height = run.tabs->sizeHint().height();
  run.tabs->setGeometry(0, frame->height() - height, frame->width(), height);
  label->show();
  done->show();
  run.tabs->show();
}

// Runs a sheet over valid pages; answers 1 when it was closed.
int RunSheet(const PROPSHEETHEADERW& header, std::vector<HPROPSHEETPAGE> pages) {
  HWND top = TopLevelOf(header.hwndParent);
  // Without a parent the sheet takes the whole screen.
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (top) GetWindowRect(top, &area);
  SheetRun run;
  run.pages = std::move(pages);
  run.window = CreateWindowExW(0, SheetClass(), u"", WS_POPUP, area.left, area.top, area.right - area.left,
                               area.bottom - area.top, header.hwndParent, nullptr, header.hInstance, nullptr);
  if (!run.window) return -1;
  // Registered before the frame and first page are made, because their callbacks may already send
  // a message that ends the sheet.
  Sheets()[run.window] = &run;
  ShowWithoutFrame(WindowWidget(run.window));  // it covers its owner's window, as full-screen pages do
  BuildFrame(run, header);

  int start = static_cast<int>(header.nStartPage);
  // The start tab is selected before the signal is connected, so the first page is shown once, by
  // the direct call.
  run.tabs->setCurrentIndex(start);
  ShowPage(run, start);
  QObject::connect(run.tabs, &QTabBar::currentChanged, [&run](int index) {
    if (index >= 0) ShowPage(run, index);
  });
  // Remembered so that an owner that was already disabled, perhaps by another modal window, is not
  // enabled at the end.
  bool disabled = top && IsWindowEnabled(top);
  if (disabled) EnableWindow(top, FALSE);
  ShowWindow(run.window, SW_SHOW);
  {
    // Lets CancelModalLoops close this sheet like its close box. The mark goes out of scope before
    // the teardown begins.
    const ModalLoopMark mark([&run] { SendMessageW(run.window, WM_CLOSE, 0, 0); });
    if (!run.ended) run.loop.exec();
  }

  // The handler refers to run and would show pages again, so it is cut off before they are
  // destroyed.
  QObject::disconnect(run.tabs, nullptr, nullptr, nullptr);
  // Every page window goes before the first release callback runs, and clearing the field tells
  // DestroyPropertySheetPage that no window is left.
  for (HPROPSHEETPAGE page : run.pages) {
    if (IsWindow(page->window)) DestroyWindow(page->window);
    page->window = nullptr;
  }
  // The owner is enabled while the sheet still exists, so that it can take the activation when the
  // sheet goes.
  if (disabled) EnableWindow(top, TRUE);
  // Erased first, so the WM_DESTROY that follows finds no entry and EndSheet does nothing.
  Sheets().erase(run.window);
  DestroyWindow(run.window);
  // A sheet that ran uses up its pages, including handles the caller made; they must not be used
  // afterwards.
  for (HPROPSHEETPAGE page : run.pages) DestroyPropertySheetPage(page);
  return 1;
}

}  // namespace

HPROPSHEETPAGE CreatePropertySheetPageW(const PROPSHEETPAGEW* page) {
  if (!page || !SizeIsValid(page->dwSize, sizeof(PROPSHEETPAGEW))) return nullptr;
  auto* handle = new PropertySheetPage__{*page};
  LivePages().insert(handle);
  return handle;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  // Removing the handle first makes a second call, even one from the release callback, answer
  // FALSE.
  if (!LivePages().erase(page)) return FALSE;
  if (IsWindow(page->window)) DestroyWindow(page->window);
  PROPSHEETPAGEW& description = page->description;
  if ((description.dwFlags & PSP_USECALLBACK) && description.pfnCallback)
    description.pfnCallback(nullptr, PSPCB_RELEASE, &description);
  delete page;
  return TRUE;
}

int PropertySheetW(const PROPSHEETHEADERW* header) {
  if (!header || !(header->dwSize == PROPSHEETHEADER_RECORD_SIZE || header->dwSize == sizeof(PROPSHEETHEADERW)) ||
      header->nPages == 0 || header->nStartPage >= header->nPages || !header->phpage ||
      (header->hwndParent && !IsWindow(header->hwndParent)))
    return -1;
  // Pages made here from records are also destroyed here on failure, whereas handles passed in
  // stay the caller's when the answer is -1.
  bool described = header->dwFlags & PSH_PROPSHEETPAGE;
  std::vector<HPROPSHEETPAGE> pages;
  for (UINT i = 0; i < header->nPages; ++i) {
    HPROPSHEETPAGE page = described ? CreatePropertySheetPageW(&header->ppsp[i]) : header->phpage[i];
    // Covers both a stale handle and a failed creation, since null is never put into the set.
    if (!LivePages().count(page)) {
      if (described)
        for (HPROPSHEETPAGE made : pages) DestroyPropertySheetPage(made);
      return -1;
    }
    pages.push_back(page);
  }
  if ((header->dwFlags & PSH_USECALLBACK) && header->pfnCallback) header->pfnCallback(nullptr, PSCB_GETVERSION, 0);
  int result = RunSheet(*header, pages);
  if (result < 0 && described)
    for (HPROPSHEETPAGE made : pages) DestroyPropertySheetPage(made);
  return result;
}
