// The options sheet: three full-screen pages ("News", "Stock Quotes", "Misc") that edit
// TickerState directly. Each page is filled from the record when it is created and on its
// "Cancel", and copied back and saved on its "Apply" and when the sheet closes.
#pragma once

#include <cstdint>

#include "coredll/types.h"
#include "coredll/windows.h"

struct TickerState;
struct OptionList;

// Shows the sheet modally; answers 1 once it was shown and closed, 0 if it could not be made.
int OptionsSheet(HWND parent, HINSTANCE instance);

// The page operations, on the page's dialog window.
void FillNewsPage(HWND page, const TickerState& state);
void ApplyNewsPage(HWND page, TickerState& state);
void FillStockPage(HWND page, const TickerState& state);
void ApplyStockPage(HWND page, TickerState& state);
void FillMiscPage(HWND page, const TickerState& state);
void ApplyMiscPage(HWND page, TickerState& state);
// Opens the colour chooser owned by the page; a confirmed colour is the ticker's at once.
void ChooseFontColor(HWND page, TickerState& state);

// Reads the symbol edit of the Stock Quotes page into the quote slots.
void ParseSymbolList(HWND page, TickerState& state);
// Up to 20 symbols from the text: runs of letters (any script, at most 24 kept), upper
// case, in slots from 0; the slots after the last one are emptied.
void ParseSymbolText(TickerState& state, const WCHAR* text);

// Fills the combo box with the list's items and selects `selected`; answers FALSE, with
// nothing selected, when the box refuses an item.
BOOL FillOptionCombo(HWND combo, const OptionList& list);
// The list index of the chosen entry, or `selected` when no entry is chosen or its item
// data is not an index of the list.
std::int32_t ChosenOption(HWND combo, const OptionList& list);
