/*
 * Runs whole property sheets and compares the order of what happened. The page procedure and both
 * callbacks append to events, which the tests match against exact lists, so a changed order of
 * creation, destruction or release shows up. PropertySheetW blocks, so clicks and checks are
 * queued with a zero timer and run inside the sheet's loop. They find the sheet through
 * sheetWindow, which the title callback sets, and must close it for the call to return.
 */
#include "commctrl/commctrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "coredll/host.h"

namespace {

constexpr DialogItem ITEMS[] = {
    {ControlClassButton, BS_AUTOCHECKBOX | WS_VISIBLE, 7, 8, 101, 9, 1042, u"World"},
};
constexpr auto PAGE = BuildDialogTemplate<256>({WS_CHILD | DS_SETFONT, 0, 0, 148, 89, u"", 8, u"System"}, ITEMS);

// What happened, in order: "init 0", "destroy 2", "create 1", "release 0", "version", "title".
std::vector<std::string> events;
HWND sheetWindow = nullptr;
// Pages are numbered 0 to 2, so 99 refuses none.
UINT refusePage = 99;  // the page whose callback answers 0
HWND pageWindows[3];

std::string Event(const char* what, LPARAM page) { return std::string(what) + " " + std::to_string(page); }

LRESULT PageProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The description's lParam carries the page's number. It is kept in the dialog's DWL_USER slot
    // because WM_DESTROY brings no description.
    LPARAM page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam;
    SetWindowLongPtrW(dialog, DWL_USER, page);
    pageWindows[page] = dialog;
    events.push_back(Event("init", page));
    return TRUE;
  }
  if (message == WM_DESTROY) {
    events.push_back(Event("destroy", GetWindowLongPtrW(dialog, DWL_USER)));
    return TRUE;
  }
  return FALSE;
}

UINT PageCallback(HWND, UINT message, PROPSHEETPAGEW* page) {
  if (message == PSPCB_CREATE) {
    events.push_back(Event("create", page->lParam));
    // Zero keeps the dialog from being created; the handle itself lives on and still gets its
    // release.
    return static_cast<UINT>(page->lParam) == refusePage ? 0 : 1;
  }
  if (message == PSPCB_RELEASE) events.push_back(Event("release", page->lParam));
  return 0;
}

int SheetCallback(HWND sheet, UINT message, LPARAM lParam) {
  if (message == PSCB_GETVERSION) {
    events.push_back("version");
    return static_cast<int>(COMCTL32_VERSION);
  }
  if (message == PSCB_GETTITLE) {
    // The title is asked for after the sheet's window exists, whereas the version call comes with
    // a null window, so the handle is taken here.
    sheetWindow = sheet;
    events.push_back("title");
    std::u16string title = u"GlimLine Options";
    std::copy(title.begin(), title.end() + 1, reinterpret_cast<LPWSTR>(lParam));
  }
  return 0;
}

const char16_t* TITLES[] = {u"News", u"Stock Quotes", u"Misc"};

PROPSHEETPAGEW PageDescription(int index) {
  PROPSHEETPAGEW page{};
  // Takes the constant record size, one of the two sizes CreatePropertySheetPageW accepts.
  page.dwSize = PROPSHEETPAGE_RECORD_SIZE;
  page.dwFlags = PSP_USETITLE | PSP_USECALLBACK | PSP_DLGINDIRECT;
  page.pResource = PAGE.Template();
  page.pszTitle = TITLES[index];
  page.pfnDlgProc = PageProc;
  page.lParam = index;
  page.pfnCallback = PageCallback;
  return page;
}

PROPSHEETHEADERW SheetDescription(HPROPSHEETPAGE* pages) {
  PROPSHEETHEADERW header{};
  header.dwSize = PROPSHEETHEADER_RECORD_SIZE;
  header.dwFlags = PSH_USECALLBACK | PSH_MAXIMIZE;
  // Must match the three handles in the fixture's array, as the sheet reads this many.
  header.nPages = 3;
  header.nStartPage = 0;
  header.phpage = pages;
  header.pfnCallback = SheetCallback;
  return header;
}

QTabBar* Tabs() { return WindowWidget(sheetWindow)->findChild<QTabBar*>(); }

// Sends both halves of a click straight to the tab bar, since a widget style may switch tabs on
// the press or on the release.
void ClickTab(int index) {
  QTabBar* tabs = Tabs();
  QPoint at = tabs->tabRect(index).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, tabs->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(tabs, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, tabs->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(tabs, &release);
}

void PressDone() { WindowWidget(sheetWindow)->findChild<QPushButton*>("DoneButton")->click(); }

class PropertySheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events.clear();
    sheetWindow = nullptr;
    refusePage = 99;
    // The description is a local that ends with each turn; the handle keeps its own copy. There is
    // no TearDown, so each test must use up these pages, through a sheet that runs or by
    // destroying them.
    for (int i = 0; i < 3; ++i) {
      PROPSHEETPAGEW description = PageDescription(i);
      pages[i] = CreatePropertySheetPageW(&description);
    }
  }
  HPROPSHEETPAGE pages[3] = {};
};

TEST_F(PropertySheetTest, TabsInOrderPagesMadeWhenOpenedAndDestroyedOnDone) {
  std::vector<std::string> whileOpen, afterTab;
  QStringList tabTexts;
  QString title;
  int current = -1;
  // Snapshots of events are taken while the sheet is open and compared after it closes, which
  // separates what opening did from what the tab click added.
  QTimer::singleShot(0, [&] {
    whileOpen = events;
    for (int i = 0; i < Tabs()->count(); ++i) tabTexts << Tabs()->tabText(i);
    current = Tabs()->currentIndex();
    title = WindowWidget(sheetWindow)->findChild<QLabel*>("SheetTitle")->text();
    ClickTab(2);
    afterTab = events;
    EXPECT_FALSE(IsWindowVisible(pageWindows[0]));
    EXPECT_TRUE(IsWindowVisible(pageWindows[2]));
    // Page 0 is shown again from its existing window, so the final list has "create 0" and "init
    // 0" once.
    ClickTab(0);  // already made: not made again
    PressDone();
  });
  PROPSHEETHEADERW header = SheetDescription(pages);
  EXPECT_EQ(PropertySheetW(&header), 1);

  EXPECT_EQ(tabTexts, (QStringList{"News", "Stock Quotes", "Misc"}));
  EXPECT_EQ(current, 0);
  EXPECT_EQ(title, "GlimLine Options");
  // Only the start page exists at first; pages 1 and 2 wait for their tabs.
  EXPECT_EQ(whileOpen, (std::vector<std::string>{"version", "title", "create 0", "init 0"}));
  EXPECT_EQ(afterTab, (std::vector<std::string>{"version", "title", "create 0", "init 0", "create 2", "init 2"}));
  // Page 1 was never opened, so it has no "destroy", yet it is released like the others. Both
  // windows go before the first release.
  EXPECT_EQ(events, (std::vector<std::string>{"version", "title", "create 0", "init 0", "create 2", "init 2",
                                              "destroy 0", "destroy 2", "release 0", "release 1", "release 2"}));
  EXPECT_FALSE(IsWindow(sheetWindow));
  // The handle has left the set of live pages, so this answers FALSE without touching the freed
  // page.
  EXPECT_FALSE(DestroyPropertySheetPage(pages[0])) << "the sheet released its pages";
}

// Escape, and a stop's cancel, close the sheet as its close box does: the pages made are
// destroyed as on Done.
TEST_F(PropertySheetTest, EscapeAndAStopCloseTheSheetAsItsCloseBox) {
  for (bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "stop");
    events.clear();
    // The first sheet used up the fixture's handles, so the second run needs new ones.
    for (int i = 0; i < 3 && !escape; ++i) {  // the fixture made the first run's pages
      PROPSHEETPAGEW description = PageDescription(i);
      pages[i] = CreatePropertySheetPageW(&description);
    }
    QTimer::singleShot(0, [escape] {
      // Goes through the mark that RunSheet sets around its loop, which sends the sheet WM_CLOSE.
      if (!escape) return CancelModalLoops();
      QWidget* sheet = WindowWidget(sheetWindow);
      sheet->activateWindow();
      // A shortcut fires only in the active window, so the key must wait for the activation.
      EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
      QTest::keyClick(sheet, Qt::Key_Escape);
    });
    PROPSHEETHEADERW header = SheetDescription(pages);
    EXPECT_EQ(PropertySheetW(&header), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"version", "title", "create 0", "init 0", "destroy 0", "release 0",
                                                "release 1", "release 2"}));
    EXPECT_FALSE(IsWindow(sheetWindow));
  }
}

TEST_F(PropertySheetTest, RefusedPageIsNeverMadeAndTheSheetStillCloses) {
  refusePage = 1;
  QTimer::singleShot(0, [&] {
    ClickTab(1);
    PressDone();
  });
  PROPSHEETHEADERW header = SheetDescription(pages);
  // Starting on the refused page means the callback is asked during the build, before the loop.
  // Clicking the same tab must not ask again: "create 1" appears once, with no "init 1" or
  // "destroy 1".
  header.nStartPage = 1;
  EXPECT_EQ(PropertySheetW(&header), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"version", "title", "create 1", "release 0", "release 1", "release 2"}));
}

TEST_F(PropertySheetTest, BadSheetsFailWithoutTouchingThePages) {
  struct Case {
    const char* name;
    void (*spoil)(PROPSHEETHEADERW&);
  };
  const Case cases[] = {
      {"size", [](PROPSHEETHEADERW& h) { h.dwSize = 12; }},
      {"no pages", [](PROPSHEETHEADERW& h) { h.nPages = 0; }},
      {"start page", [](PROPSHEETHEADERW& h) { h.nStartPage = 3; }},
  };
  for (const Case& c : cases) {
    PROPSHEETHEADERW header = SheetDescription(pages);
    c.spoil(header);
    EXPECT_EQ(PropertySheetW(&header), -1) << c.name;
  }
  // The header is checked before any callback is called, so not even "version" is noted.
  EXPECT_TRUE(events.empty());
  PROPSHEETPAGEW wrongSize = PageDescription(0);
  wrongSize.dwSize = 4;
  EXPECT_EQ(CreatePropertySheetPageW(&wrongSize), nullptr);
  // After a refused sheet the handles are still valid and still the caller's to destroy, and each
  // release is reported once.
  for (HPROPSHEETPAGE page : pages) EXPECT_TRUE(DestroyPropertySheetPage(page));
  EXPECT_EQ(events, (std::vector<std::string>{"release 0", "release 1", "release 2"}));
}

}  // namespace
