// The options sheet through its widgets: the user opens tabs, types, taps check boxes and
// buttons, picks list entries and a colour, and closes the sheet with Done.
#include "settings/options_sheet.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "coredll/dialogs.h"
#include "coredll/host.h"
#include "coredll/timers.h"
#include "host/host_variables.h"
#include "resources/resource_ids.h"
#include "settings/settings_store.h"
#include "testing/icon_pixels.h"
#include "testing/scoped_device_root.h"
#include "testing/widget_input.h"
#include "ticker/ticker_state.h"

namespace {
// Timers on the item window. The first two run a callback, so only timer 3 reaches ItemProc as a
// tick to count.
constexpr UINT_PTR SCRIPT_TIMER = 79, COLOR_TIMER = 80, QUOTE_TIMER = 3;
constexpr DWORD WAIT_MS = 5000;

// Global because a timer callback has no parameter for user data.
std::function<void(HWND)> script;
int quoteTicks = 0;

// The item window stands in for the ticker: it counts the ticks of timer 3.
LRESULT ItemProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == QUOTE_TIMER) ++quoteTicks;
  return DefWindowProcW(window, message, wParam, lParam);
}

// Runs inside the modal loop of OptionsSheet, the only place where a test can act while that call
// blocks. The timer is killed first because the steps pump messages and it would otherwise fire
// again in the middle of them.
void RunScript(HWND window, UINT, UINT_PTR id, DWORD) {
  KillTimer(window, id);
  HWND sheet = nullptr;
  PumpMessagesUntil([&sheet] { return (sheet = FrontSheet()) != nullptr; }, WAIT_MS);
  if (sheet != nullptr && script) script(sheet);
  // Ends the modal loop unless the steps already closed the sheet. A failed ASSERT in the steps
  // leaves only their lambda, so Done is still tapped.
  if (IsWindow(sheet)) TapDoneButton(sheet);
}

struct FindControl {
  int id;
  HWND found;
};

// The page of the sheet that holds the control, or null when that page was not made.
HWND PageWith(HWND sheet, int id) {
  // Ids are unique within a page, not across the sheet: the symbol edit and the ZIP code edit are
  // both 1010. Callers therefore search for an id that one page alone has, then address other
  // controls through that page.
  FindControl search = {id, nullptr};
  EnumChildWindows(
      sheet,
      [](HWND window, LPARAM lParam) {
        auto* wanted = reinterpret_cast<FindControl*>(lParam);
        if (GetDlgCtrlID(window) != wanted->id) return TRUE;
        wanted->found = GetParent(window);
        // FALSE ends the enumeration at the first match.
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::u16string Text(HWND page, int id) {
  // Zeroed, so a control that does not exist reads as an empty text.
  WCHAR text[LINE_CHARS] = {};
  SendDlgItemMessageW(page, id, WM_GETTEXT, LINE_CHARS, reinterpret_cast<LPARAM>(text));
  return text;
}

bool Checked(HWND page, int id) { return SendDlgItemMessageW(page, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Lists the filled slots in slot order and skips empty ones.
std::vector<std::u16string> Symbols() {
  std::vector<std::u16string> symbols;
  for (const QuoteSlot& quote : tickerState.quotes) {
    if (quote.symbol[0] != 0) symbols.emplace_back(quote.symbol);
  }
  return symbols;
}

// What the registry holds, read back into a record of its own.
std::unique_ptr<TickerState> Stored() {
  // Loads anew on every call, so it shows what is saved at that moment, independent of
  // tickerState.
  auto stored = std::make_unique<TickerState>();
  LoadSettings(*stored);
  return stored;
}

class OptionsSheetTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite; the window class is registered here and each test makes its own
  // window from it.
  static void SetUpTestSuite() {
    hInstance = PluginResources();
    WNDCLASSW itemClass = {};
    itemClass.lpfnWndProc = ItemProc;
    itemClass.lpszClassName = u"OptionsSheetTestItem";
    RegisterClassW(&itemClass);
  }
  void SetUp() override {
    hwndItem =
        CreateWindowExW(0, u"OptionsSheetTestItem", u"", WS_VISIBLE, 0, 0, 240, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwndItem, nullptr);
    // tickerState is global and keeps what an earlier test left, so the fields that the tests
    // start from are set again.
    for (std::int32_t& enabled : tickerState.newsEnabled) enabled = 1;
    tickerState.showWeather = 1;
    // Index 3 is "15 min", so picking "1 min" counts as a change.
    tickerState.updateIntervals.selected = 3;
    tickerState.colorChooser->rgbResult = RGB(0xFF, 0xFF, 0x00);
    for (QuoteSlot& quote : tickerState.quotes) quote.symbol[0] = 0;
    quoteTicks = 0;
  }
  void TearDown() override {
    DestroyWindow(hwndItem);
    hwndItem = nullptr;
  }

  // Runs the sheet over the item window with the steps inside its loop.
  int RunSheet(std::function<void(HWND)> steps) {
    script = std::move(steps);
    // Must be started before OptionsSheet, which does not return until the sheet is closed. The
    // callback comes once a message loop dispatches it.
    SetTimer(hwndItem, SCRIPT_TIMER, 10, RunScript);
    const int result = OptionsSheet(hwndItem, hInstance);
    // Covers a sheet that failed before the timer fired.
    KillTimer(hwndItem, SCRIPT_TIMER);
    script = nullptr;
    return result;
  }

  // A new one for each test, constructed before SetUp and destroyed after TearDown.
  ScopedDeviceRoot deviceRoot;
};

TEST_F(OptionsSheetTest, OpensOnNewsWithItsTitleAndTabsMakingPagesAsTheyAreOpened) {
  const int result = RunSheet([](HWND sheet) {
    WCHAR title[64] = {};
    GetWindowTextW(sheet, title, 64);
    EXPECT_EQ(std::u16string(title), u"GlimLine Options");
    EXPECT_EQ(SheetTabTitles(sheet), (std::vector<std::u16string>{u"News", u"Stock Quotes", u"Misc"}));
    EXPECT_NE(PageWith(sheet, CONTROL_NEWS_WORLD), nullptr);
    // A page is made when its tab is first opened; until then its controls cannot be found.
    EXPECT_EQ(PageWith(sheet, CONTROL_STOCK_STATUS), nullptr);
    OpenSheetTab(sheet, 1);
    HWND stock = PageWith(sheet, CONTROL_STOCK_STATUS);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(Text(stock, CONTROL_STOCK_STATUS), u"Stock Quotes   (Max 20)");
    EXPECT_EQ(ComboEntries(GetDlgItem(stock, CONTROL_UPDATE_INTERVAL)),
              (std::vector<std::u16string>{u"1 min", u"5 min", u"10 min", u"15 min"}));
    EXPECT_EQ(SendDlgItemMessageW(stock, CONTROL_UPDATE_INTERVAL, CB_GETCURSEL, 0, 0), 3);
  });
  EXPECT_EQ(result, 1);
}

TEST_F(OptionsSheetTest, TypedSymbolsAreAppliedInUpperCaseAndListedAgain) {
  RunSheet([](HWND sheet) {
    OpenSheetTab(sheet, 1);
    HWND stock = PageWith(sheet, CONTROL_STOCK_STATUS);
    ASSERT_NE(stock, nullptr);
    // Only runs of letters count, so the comma, the spaces and the caret separate symbols and are
    // dropped.
    TypeIntoEdit(GetDlgItem(stock, CONTROL_STOCK_SYMBOLS), u"msft, ibm ^dji");
    TapControl(GetDlgItem(stock, CONTROL_STOCK_APPLY));
    EXPECT_EQ(Symbols(), (std::vector<std::u16string>{u"MSFT", u"IBM", u"DJI"}));
    EXPECT_EQ(Stored()->quotes[2].symbol, std::u16string(u"DJI"));
    TapControl(GetDlgItem(stock, CONTROL_STOCK_CANCEL));
    // The page lists each symbol followed by a space, the last one included.
    EXPECT_EQ(Text(stock, CONTROL_STOCK_SYMBOLS), u"MSFT IBM DJI ");

    std::u16string words;
    // Makes 25 symbols, "sa" to "sy", one to a line. Only 20 slots exist, so the last one kept is
    // the twentieth, "ST".
    for (int i = 0; i < 25; ++i) words += u"s" + std::u16string(1, u'a' + i) + u"\n";
    TypeIntoEdit(GetDlgItem(stock, CONTROL_STOCK_SYMBOLS), words);
    TapControl(GetDlgItem(stock, CONTROL_STOCK_APPLY));
    const std::vector<std::u16string> symbols = Symbols();
    ASSERT_EQ(symbols.size(), static_cast<std::size_t>(QUOTE_COUNT));
    EXPECT_EQ(symbols.front(), u"SA");
    EXPECT_EQ(symbols.back(), u"ST");
  });
}

TEST_F(OptionsSheetTest, ANewIntervalRestartsTheQuoteTimerOnlyWhenItChanged) {
  RunSheet([](HWND sheet) {
    OpenSheetTab(sheet, 1);
    HWND stock = PageWith(sheet, CONTROL_STOCK_STATUS);
    ASSERT_NE(stock, nullptr);
    // A quick timer 3 shows whether Apply restarts it: ticks stop under a period of minutes.
    SetTimer(hwndItem, QUOTE_TIMER, 5, nullptr);
    ASSERT_TRUE(PickComboEntry(GetDlgItem(stock, CONTROL_UPDATE_INTERVAL), u"1 min"));
    TapControl(GetDlgItem(stock, CONTROL_STOCK_APPLY));
    EXPECT_EQ(tickerState.updateIntervals.selected, 0);
    EXPECT_EQ(updateIntervalTable[0], 60000u);
    // Lets ticks already queued under the 5 ms period arrive before the count starts from zero.
    PumpMessages(20);
    quoteTicks = 0;
    PumpMessages(200);
    // With the old period, 200 ms would bring dozens of ticks; under one minute none is due.
    EXPECT_EQ(quoteTicks, 0) << "timer 3 still runs with its old period";

    // Sets the quick period once more. The selection is still index 0, so this Apply must leave
    // the timer alone and the ticks must go on.
    SetTimer(hwndItem, QUOTE_TIMER, 5, nullptr);
    TapControl(GetDlgItem(stock, CONTROL_STOCK_APPLY));
    quoteTicks = 0;
    PumpMessages(200);
    EXPECT_GT(quoteTicks, 0) << "an unchanged interval restarted timer 3";
    // Stops the quick timer before the sheet closes.
    KillTimer(hwndItem, QUOTE_TIMER);
  });
  EXPECT_EQ(Stored()->updateIntervals.selected, 0);
}

TEST_F(OptionsSheetTest, ClosingAppliesAndSavesEveryMadePageWithoutApply) {
  RunSheet([](HWND sheet) {
    HWND news = PageWith(sheet, CONTROL_NEWS_WORLD);
    ASSERT_NE(news, nullptr);
    TapControl(GetDlgItem(news, CONTROL_NEWS_LOCAL));
    EXPECT_FALSE(Checked(news, CONTROL_NEWS_LOCAL));
    // A tap changes only the check box. The record follows when RunScript taps Done and the
    // destroyed page applies itself, which the checks after RunSheet rely on.
    EXPECT_EQ(tickerState.newsEnabled[Local - 1], 1) << "nothing applied before Done";
  });
  EXPECT_EQ(tickerState.newsEnabled[Local - 1], 0);
  EXPECT_EQ(Stored()->newsEnabled[Local - 1], 0);
  // An untouched box must be saved as it was.
  EXPECT_EQ(Stored()->newsEnabled[World - 1], 1);
}

TEST_F(OptionsSheetTest, CancelRefillsTheMiscPage) {
  RunSheet([](HWND sheet) {
    OpenSheetTab(sheet, 2);
    HWND misc = PageWith(sheet, CONTROL_SHOW_WEATHER);
    ASSERT_NE(misc, nullptr);
    TapControl(GetDlgItem(misc, CONTROL_SHOW_WEATHER));
    EXPECT_FALSE(Checked(misc, CONTROL_SHOW_WEATHER));
    // 28 characters, of which the edit keeps the first 24.
    TypeIntoEdit(GetDlgItem(misc, CONTROL_ZIP_CODE), u"1234567890123456789012345678");
    EXPECT_EQ(Text(misc, CONTROL_ZIP_CODE).size(), SYMBOL_CHARS - 1) << "the ZIP code edit takes 24 characters";
    TapControl(GetDlgItem(misc, CONTROL_MISC_CANCEL));
    EXPECT_TRUE(Checked(misc, CONTROL_SHOW_WEATHER));
    // Nothing was applied, so the record still holds the old ZIP code and Cancel brings it back.
    EXPECT_EQ(Text(misc, CONTROL_ZIP_CODE), std::u16string(tickerState.zipCode));
    EXPECT_EQ(tickerState.showWeather, 1);
  });
}

// Picks a colour in the chooser and confirms it.
void AnswerColorChooser(HWND window, UINT, UINT_PTR id, DWORD) {
  // Runs in the chooser's own message loop, while the tap on the colour button is still waiting.
  // Killed first, since the wait below pumps messages; it retries until the chooser accepts the
  // colour.
  KillTimer(window, id);
  PumpMessagesUntil([] { return ConfirmColorChooser(RGB(0x12, 0x34, 0x56)); }, WAIT_MS);
}

TEST_F(OptionsSheetTest, PickedColourOutlivesCancelAndIsSavedOnClose) {
  RunSheet([](HWND sheet) {
    OpenSheetTab(sheet, 2);
    HWND misc = PageWith(sheet, CONTROL_SHOW_WEATHER);
    ASSERT_NE(misc, nullptr);
    // Started before the tap, because the tap returns only after the chooser is closed.
    SetTimer(hwndItem, COLOR_TIMER, 10, AnswerColorChooser);
    TapControl(GetDlgItem(misc, CONTROL_FONT_COLOR));
    EXPECT_EQ(GetFontColor(tickerState), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(tickerState.colorChooser->hwndOwner, misc);
    // Cancel refills the page's controls only; the colour went into the record when it was
    // confirmed.
    TapControl(GetDlgItem(misc, CONTROL_MISC_CANCEL));
    EXPECT_EQ(GetFontColor(tickerState), RGB(0x12, 0x34, 0x56));
  });
  // Closing the sheet applies the Misc page, and that saves the whole record, colour included.
  EXPECT_EQ(GetFontColor(*Stored()), RGB(0x12, 0x34, 0x56));
}

}  // namespace
