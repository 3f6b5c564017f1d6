// The item host's variables: the library's instance, the item window's class name, title,
// handles, height and rectangle, the loaded icons, and the quote-refresh periods.
#pragma once

#include <cstdint>

#include "coredll/types.h"

constexpr int ITEM_TEXT_CHARS = 100;
constexpr int SPINNER_ICON_COUNT = 27;
constexpr int ARROW_ICON_COUNT = 6;
constexpr int UPDATE_INTERVAL_COUNT = 4;

extern HINSTANCE hInstance;                     // every resource is loaded from it
extern WCHAR itemClassName[ITEM_TEXT_CHARS];    // string resource 1
extern WCHAR itemWindowTitle[ITEM_TEXT_CHARS];  // string resource 2
extern HWND hwndParent;                         // the Today window of the latest InitializeCustomItem
extern HWND hwndItem;                           // the latest item window; null before the first
extern std::int32_t itemHeight;
// The new window's rectangle in screen coordinates at creation; from the first position
// check on, the item's rectangle in the Today window's client coordinates.
extern RECT itemRect;
extern HICON spinnerIcons[SPINNER_ICON_COUNT];  // icons 263 to 289
extern HICON arrowIcons[ARROW_ICON_COUNT];      // icons 293, 294, 295, 290, 291, 292

// Period of timer 3 in milliseconds, by updateIntervals.selected: 1, 5, 10, 15 minutes.
extern const std::uint32_t updateIntervalTable[UPDATE_INTERVAL_COUNT];
