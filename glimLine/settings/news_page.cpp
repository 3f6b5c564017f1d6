// The News page: which news categories take turns in the ticker.
#include "coredll/dialogs.h"
#include "resources/resource_ids.h"
#include "settings/options_sheet.h"
#include "settings/settings_store.h"
#include "ticker/ticker_state.h"

namespace {
// The check boxes in the order they are filled and read, with their categories.
constexpr struct {
  int control;
  NewsCategory category;
} NEWS_BOXES[] = {{CONTROL_NEWS_WORLD, World},
                  {CONTROL_NEWS_LOCAL, Local},
                  {CONTROL_NEWS_ENTERTAINMENT, Entertainment},
                  {CONTROL_NEWS_SPORTS, Sports},
                  {CONTROL_NEWS_BUSINESS, Business}};
}  // namespace

void FillNewsPage(HWND page, const TickerState& state) {
  for (const auto& box : NEWS_BOXES) {
    SendDlgItemMessageW(page, box.control, BM_SETCHECK, static_cast<WPARAM>(state.newsEnabled[box.category - 1]), 0);
  }
}

void ApplyNewsPage(HWND page, TickerState& state) {
  for (const auto& box : NEWS_BOXES) {
    state.newsEnabled[box.category - 1] =
        SendDlgItemMessageW(page, box.control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  }
  SaveSettings(state);
}
