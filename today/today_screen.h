// The Today screen: one window that paints its own background with a date header, loads the
// item libraries listed in the registry, asks each for its item window and stacks the items
// below the header.
#pragma once

#include <deque>

#include "coredll/module.h"
#include "coredll/windows.h"
#include "item_registry.h"
#include "todaycontract/today_contract.h"

struct TodayItem {
  ItemEntry entry;
  HMODULE module = nullptr;
  TODAYLISTITEM listItem{};  // handed to the library; it stays at this address
  HWND window = nullptr;
};

struct TodayScreen {
  HWND window = nullptr;
  bool strip = false;  // only the items, no header
  std::deque<TodayItem> items;
};

constexpr int HEADER_HEIGHT = 28;
constexpr UINT QUERY_TIMER = 1;  // every two seconds each item is asked for its height
constexpr UINT QUERY_PERIOD = 2000;
constexpr UINT CLOCK_TIMER = 2;  // the header follows the date
constexpr UINT CLOCK_PERIOD = 60000;

extern TodayScreen todayScreen;

// The Today window at x, y with the given size; frameless and above other windows for a strip.
HWND CreateTodayWindow(int x, int y, int width, int height, bool strip);
// Loads every enabled item library, calls its InitializeCustomItem and lays the items out.
void LoadItems();
// Each item's window goes with the Today window; here every library is freed, which
// writes its settings.
void UnloadItems();
// Places the items below the header, each as wide as the Today window and cyp high.
void LayOutItems();
// The refresh: items are told to drop their caches, asked for their height and laid out.
void RefreshItems();
// Shows the item's options page: its dialog 500, run with its export 241.
void ShowItemSettings(TodayItem& item);
// The date header text, for telling it apart from what items draw.
const std::u16string& HeaderText();
