// The Misc page: which status segments are shown, the ZIP code of the weather, the font
// size, the scrolling speed and the text colour.
#include "commdlg/commdlg.h"
#include "coredll/dialogs.h"
#include "resources/resource_ids.h"
#include "settings/options_sheet.h"
#include "settings/settings_store.h"
#include "ticker/ticker_state.h"

namespace {
// The check boxes in the order they are filled and read, with their fields.
constexpr struct {
  int control;
  std::int32_t TickerState::*field;
} MISC_BOXES[] = {{CONTROL_SHOW_WEATHER, &TickerState::showWeather},
                  {CONTROL_SHOW_PDA_STATUS, &TickerState::showPdaStatus},
                  {CONTROL_SHOW_DATE, &TickerState::showDate},
                  {CONTROL_SHOW_TIME, &TickerState::showTime}};
}  // namespace

void FillMiscPage(HWND page, const TickerState& state) {
  for (const auto& box : MISC_BOXES) {
    SendDlgItemMessageW(page, box.control, BM_SETCHECK, static_cast<WPARAM>(state.*box.field), 0);
  }
  // The ZIP code holds at most SYMBOL_CHARS - 1 characters; the edit takes no more.
  SendDlgItemMessageW(page, CONTROL_ZIP_CODE, EM_LIMITTEXT, SYMBOL_CHARS - 1, 0);
  SendDlgItemMessageW(page, CONTROL_ZIP_CODE, WM_CLEAR, 0, 0);
  SendDlgItemMessageW(page, CONTROL_ZIP_CODE, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(state.zipCode));
  FillOptionCombo(GetDlgItem(page, CONTROL_FONT_SIZE), state.fontSizes);
  FillOptionCombo(GetDlgItem(page, CONTROL_TICKER_SPEED), state.tickerSpeeds);
}

void ApplyMiscPage(HWND page, TickerState& state) {
  for (const auto& box : MISC_BOXES) {
    state.*box.field = SendDlgItemMessageW(page, box.control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  }
  // WM_GETTEXT cuts a longer text to the capacity it is given.
  SendDlgItemMessageW(page, CONTROL_ZIP_CODE, WM_GETTEXT, SYMBOL_CHARS, reinterpret_cast<LPARAM>(state.zipCode));
  state.fontSizes.selected = ChosenOption(GetDlgItem(page, CONTROL_FONT_SIZE), state.fontSizes);
  state.tickerSpeeds.selected = ChosenOption(GetDlgItem(page, CONTROL_TICKER_SPEED), state.tickerSpeeds);
  SaveSettings(state);
}

void ChooseFontColor(HWND page, TickerState& state) {
  if (state.colorChooser == nullptr) return;
  state.colorChooser->hwndOwner = page;
  state.colorChooser->hInstance = nullptr;
  ChooseColor(state.colorChooser);
}
