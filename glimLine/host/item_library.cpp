#include "host/item_library.h"

#include "coredll/gdi.h"
#include "coredll/module.h"
#include "coredll/resources.h"
#include "coredll/timers.h"
#include "coredll/windows.h"
#include "host/host_variables.h"
#include "host/item_window.h"
#include "host/load_item_icons.h"
#include "ole32/com.h"
#include "resources/resource_ids.h"
#include "settings/settings_store.h"
#include "ticker/background_capture.h"
#include "ticker/ticker_font.h"
#include "ticker/ticker_state.h"

namespace {

// The quote period for the chosen interval; a stored index out of range counts as the last.
UINT QuotePeriod() {
  std::int32_t selected = tickerState.updateIntervals.selected;
  if (selected < 0 || selected >= UPDATE_INTERVAL_COUNT) selected = UPDATE_INTERVAL_COUNT - 1;
  return updateIntervalTable[selected];
}

}  // namespace

BOOL AttachItemLibrary(HINSTANCE instance) {
  // tickerState was built with its initial values when the library's objects were made.
  LoadSettings(tickerState);
  CoInitializeEx(nullptr, 0);
  hInstance = instance;
  LoadStringW(hInstance, STRING_ITEM_CLASS_NAME, itemClassName, ITEM_TEXT_CHARS);
  LoadStringW(hInstance, STRING_ITEM_WINDOW_TITLE, itemWindowTitle, ITEM_TEXT_CHARS);

  WNDCLASSW itemClass{};
  itemClass.style = ITEM_CLASS_STYLE;
  itemClass.lpfnWndProc = ItemWndProc;
  itemClass.hInstance = hInstance;
  itemClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  itemClass.lpszClassName = itemClassName;
  return RegisterClassW(&itemClass) ? TRUE : FALSE;
}

void DetachItemLibrary() {
  CoUninitialize();
  UnregisterClassW(itemClassName, hInstance);
  // The drawing objects the item windows used, which are gone by now.
  ReleaseItemIcons();
  ReleaseBackground();
  DeleteTickerFont();
  // The rest of tickerState goes when the library's objects are destroyed.
  SaveSettings(tickerState);
}

BOOL ItemLibraryEntry(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return AttachItemLibrary(instance);
  if (reason == DLL_PROCESS_DETACH) DetachItemLibrary();
  return TRUE;
}

HWND InitializeCustomItem(TODAYLISTITEM* item, HWND parent) {
  if (item == nullptr || item->fEnabled == 0) return nullptr;
  itemHeight = ITEM_HEIGHT;
  hwndParent = parent;
  LoadItemIcons();

  // An earlier item window gives the width; the first one starts as wide as the Today
  // window, which lays the item out itself afterwards.
  RECT earlier{};
  if (!GetWindowRect(hwndItem, &earlier)) GetClientRect(hwndParent, &earlier);
  int width = earlier.right - earlier.left;

  hwndItem = CreateWindowExW(0, itemClassName, itemWindowTitle, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, width,
                             itemHeight, hwndParent, nullptr, hInstance, nullptr);
  if (hwndItem == nullptr) return nullptr;
  GetWindowRect(hwndItem, &itemRect);
  CreateTickerFont(hwndItem);

  SetTimer(hwndItem, FRAME_TIMER, FRAME_PERIOD, nullptr);
  SetTimer(hwndItem, QUOTE_TIMER, QuotePeriod(), nullptr);
  SetTimer(hwndItem, WEATHER_TIMER, WEATHER_PERIOD, nullptr);
  return hwndItem;
}
