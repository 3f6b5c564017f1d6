// The plug-in's load and unload entry and its first export, InitializeCustomItem, by which
// the Today screen asks for the item window.
#pragma once

#include "coredll/types.h"
#include "todaycontract/today_contract.h"

// The ordinals of the two exports are the Today screen's contract (todaycontract/today_contract.h).
constexpr UINT ITEM_CLASS_STYLE = 11;  // redraw on both size changes, double clicks as messages
constexpr std::int32_t ITEM_HEIGHT = 20;
constexpr UINT FRAME_TIMER = 1, QUOTE_TIMER = 3, WEATHER_TIMER = 4;
constexpr UINT FRAME_PERIOD = 23;           // milliseconds, one animation frame
constexpr UINT WEATHER_PERIOD = 7'200'000;  // two hours

// Load: settings into tickerState, component library, hInstance, strings, window class.
// FALSE when the class cannot be registered.
BOOL AttachItemLibrary(HINSTANCE instance);
// Unload: component library, window class, then the settings are written.
void DetachItemLibrary();
// The entry a module definition names: process attach and detach; thread notices do nothing.
BOOL ItemLibraryEntry(HINSTANCE instance, DWORD reason, LPVOID reserved);

// Export 240: a new item window on parent with its three timers, or null when the item is
// switched off or the window cannot be made.
HWND InitializeCustomItem(TODAYLISTITEM* item, HWND parent);
