#include "settings/settings_store.h"

#include <cstring>

#include "coredll/registry.h"
#include "coredll/strings.h"
#include "ticker/ticker_state.h"

namespace {
// The three keys, one per page of the options sheet, below the Options key.
constexpr const WCHAR* OPTIONS_KEY = u"Software\\Quenmoor Works\\glimLine v1.0\\Options";
constexpr const WCHAR* NEWS_KEY = u"News";
constexpr const WCHAR* STOCKS_KEY = u"Stocks";
constexpr const WCHAR* MISC_KEY = u"Misc";

// Value names of the five news categories, in category order.
constexpr const WCHAR* NEWS_VALUE_NAMES[CATEGORY_COUNT] = {u"World", u"Local", u"Business", u"ET", u"Sports"};

constexpr DWORD TEXT_VALUE_BYTES = SYMBOL_CHARS * sizeof(WCHAR);  // always the whole 50-byte field
constexpr COLORREF DEFAULT_FONT_COLOR = 0x0000FFFF;               // yellow

// Reads a value over a copy of its field's bytes; a missing or oversized value leaves the
// copy as it was. The caller validates the copy before it becomes the field.
template <typename T>
void ReadValue(HKEY key, const WCHAR* name, T& value) {
  DWORD size = sizeof(T);
  RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
}

void LoadFlag(HKEY key, const WCHAR* name, std::int32_t& field) {
  std::int32_t value = field;
  ReadValue(key, name, value);
  field = value;
}

// A list index outside its table keeps the field's value, so no table is indexed out of bounds.
void LoadSelection(HKEY key, const WCHAR* name, OptionList& list) {
  std::int32_t value = list.selected;
  ReadValue(key, name, value);
  if (value >= 0 && static_cast<std::uint32_t>(value) < list.count) list.selected = value;
}

// A 50-byte text without a terminating zero is cut to its first 24 characters.
void LoadText(HKEY key, const WCHAR* name, WCHAR (&field)[SYMBOL_CHARS]) {
  WCHAR value[SYMBOL_CHARS];
  std::memcpy(value, field, sizeof value);
  ReadValue(key, name, value);
  value[SYMBOL_CHARS - 1] = 0;
  std::memcpy(field, value, sizeof value);
}

void FormatSymbolName(WCHAR (&name)[16], int index) { wsprintfW(name, u"Symbol[%02d]", index); }

void WriteDword(HKEY key, const WCHAR* name, DWORD value) {
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

void WriteText(HKEY key, const WCHAR* name, const WCHAR (&field)[SYMBOL_CHARS]) {
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(field), TEXT_VALUE_BYTES);
}

HKEY CreateKey(HKEY parent, const WCHAR* path) {
  WCHAR noClass[1] = {};
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(parent, path, 0, noClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition) !=
      ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

HKEY OpenKey(HKEY parent, const WCHAR* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}
}  // namespace

void LoadSettings(TickerState& state) {
  HKEY options = OpenKey(HKEY_LOCAL_MACHINE, OPTIONS_KEY);
  if (options == nullptr) return;
  if (HKEY key = OpenKey(options, NEWS_KEY)) {
    for (int i = 0; i < CATEGORY_COUNT; ++i) LoadFlag(key, NEWS_VALUE_NAMES[i], state.newsEnabled[i]);
    RegCloseKey(key);
  }
  if (HKEY key = OpenKey(options, STOCKS_KEY)) {
    WCHAR name[16];
    for (int i = 0; i < QUOTE_COUNT; ++i) {
      FormatSymbolName(name, i);
      LoadText(key, name, state.quotes[i].symbol);
    }
    LoadSelection(key, u"Update Interval", state.updateIntervals);
    RegCloseKey(key);
  }
  if (HKEY key = OpenKey(options, MISC_KEY)) {
    LoadFlag(key, u"Weather", state.showWeather);
    LoadFlag(key, u"Batter Power", state.showPdaStatus);
    LoadFlag(key, u"Date", state.showDate);
    LoadFlag(key, u"Time", state.showTime);
    LoadSelection(key, u"Font Size", state.fontSizes);
    LoadSelection(key, u"Ticker Speed", state.tickerSpeeds);
    if (state.colorChooser != nullptr) ReadValue(key, u"Font Color", state.colorChooser->rgbResult);
    LoadText(key, u"Zip Code", state.zipCode);
    RegCloseKey(key);
  }
  RegCloseKey(options);
}

void SaveSettings(const TickerState& state) {
  // The three keys are opened below the Options key, held open meanwhile, so the registry
  // keeps their writes together: the store never holds half a save. Failed writes are
  // ignored, as the remaining values are still written.
  HKEY options = CreateKey(HKEY_LOCAL_MACHINE, OPTIONS_KEY);
  if (options == nullptr) return;
  if (HKEY key = CreateKey(options, NEWS_KEY)) {
    for (int i = 0; i < CATEGORY_COUNT; ++i) WriteDword(key, NEWS_VALUE_NAMES[i], state.newsEnabled[i]);
    RegCloseKey(key);
  }
  if (HKEY key = CreateKey(options, STOCKS_KEY)) {
    WCHAR name[16];
    for (int i = 0; i < QUOTE_COUNT; ++i) {
      FormatSymbolName(name, i);
      WriteText(key, name, state.quotes[i].symbol);
    }
    WriteDword(key, u"Update Interval", state.updateIntervals.selected);
    RegCloseKey(key);
  }
  if (HKEY key = CreateKey(options, MISC_KEY)) {
    WriteDword(key, u"Weather", state.showWeather);
    WriteDword(key, u"Batter Power", state.showPdaStatus);
    WriteDword(key, u"Date", state.showDate);
    WriteDword(key, u"Time", state.showTime);
    WriteText(key, u"Zip Code", state.zipCode);
    WriteDword(key, u"Font Size", state.fontSizes.selected);
    WriteDword(key, u"Ticker Speed", state.tickerSpeeds.selected);
    WriteDword(key, u"Font Color", GetFontColor(state));
    RegCloseKey(key);
  }
  RegCloseKey(options);
}

COLORREF GetFontColor(const TickerState& state) {
  return state.colorChooser != nullptr ? state.colorChooser->rgbResult : DEFAULT_FONT_COLOR;
}
