// The Today screen: one window that paints its own background with a date header, loads the
// item libraries listed in the registry, asks each for its item window and stacks the items
// below the header. The screen owns its window, its items and its font: its destruction
// destroys the window (and with it the item windows), then frees each library, which writes
// its settings.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "coredll/gdi.h"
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

class TodayScreen {
 public:
  // The Today window at x, y with the given size, the device's screen over which dialogs
  // open; for a strip (only the items, no header) frameless, above other windows and docked
  // as the desktop's bar along the top (or bottom) edge, its dialogs opening beside it.
  // Window() is null when it cannot be made.
  TodayScreen(int x, int y, int width, int height, bool strip, bool bottom = false);
  ~TodayScreen();
  TodayScreen(const TodayScreen&) = delete;
  TodayScreen& operator=(const TodayScreen&) = delete;

  HWND Window() const { return window; }
  std::deque<TodayItem>& Items() { return items; }
  // The date header text, for telling it apart from what items draw.
  const std::u16string& HeaderText() const { return headerText; }

  // Loads the library of every enabled entry (from the plug-in folders only), calls its
  // InitializeCustomItem and lays the items out.
  void LoadItems(const std::vector<ItemEntry>& entries);
  // Places the items below the header, each as wide as the Today window and cyp high.
  void LayOutItems();
  // The refresh: items are told to drop their caches, asked for their height and laid out.
  void RefreshItems();
  // Shows the item's options page: its dialog 500, run with its export 241.
  void ShowItemSettings(TodayItem& item);
  // A line the person must see while the screen runs (a registry that cannot be used): at the
  // foot of the Today window, and first in its menu. Empty for none.
  void SetNotice(std::u16string text);
  const std::u16string& Notice() const { return notice; }

  static constexpr int HEADER_HEIGHT = 28;
  static constexpr int NOTICE_HEIGHT = 34;  // two lines of the header font

 private:
  static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void PaintBand(HDC dc, const RECT& band, COLORREF colour, const std::u16string& text, UINT format);
  void PaintHeader(HDC dc, const RECT& client);
  void PaintNotice(HDC dc, const RECT& client);
  void QueryItemHeights();
  void FollowDate();

  HWND window = nullptr;
  bool strip = false;
  std::deque<TodayItem> items;
  std::u16string headerText;
  std::u16string notice;
  HFONT headerFont = nullptr;
};
