// The drop-down lists of the options sheet: filled from an OptionList, each entry carrying
// its index in the list as item data.
#include "coredll/dialogs.h"
#include "settings/options_sheet.h"
#include "ticker/ticker_state.h"

BOOL FillOptionCombo(HWND combo, const OptionList& list) {
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (std::uint32_t i = 0; i < list.count && i < OPTION_ITEMS; ++i) {
    const LRESULT position = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(list.items[i]));
    if (position == CB_ERR || position == CB_ERRSPACE) return FALSE;
    SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(position), static_cast<LPARAM>(i));
  }
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(list.selected), 0);
  return TRUE;
}

std::int32_t ChosenOption(HWND combo, const OptionList& list) {
  const LRESULT position = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (position == CB_ERR) return list.selected;
  const LRESULT index = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(position), 0);
  if (index < 0 || index >= static_cast<LRESULT>(list.count)) return list.selected;
  return static_cast<std::int32_t>(index);
}
