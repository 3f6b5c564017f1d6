/*
 * Defines the variables the item host shares, empty until the library and its window are set up,
 * and the quote periods.
 */
#include "host/host_variables.h"

HINSTANCE hInstance = nullptr;
WCHAR itemClassName[ITEM_TEXT_CHARS] = {};
WCHAR itemWindowTitle[ITEM_TEXT_CHARS] = {};
HWND hwndParent = nullptr;
HWND hwndItem = nullptr;
std::int32_t itemHeight = 0;
RECT itemRect = {};
HICON spinnerIcons[SPINNER_ICON_COUNT] = {};
HICON arrowIcons[ARROW_ICON_COUNT] = {};

const std::uint32_t updateIntervalTable[UPDATE_INTERVAL_COUNT] = {60000, 300000, 600000, 900000};
