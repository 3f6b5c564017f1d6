#include "settings/settings_store.h"

#include <algorithm>
#include <cstring>
#include <iterator>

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

// Where each value's record lies among the stored settings: in the order a save writes them.
constexpr int NEWS_SETTINGS = 0;  // one per category, in category order
constexpr int SYMBOL_SETTINGS = NEWS_SETTINGS + CATEGORY_COUNT;
constexpr int INTERVAL_SETTING = SYMBOL_SETTINGS + QUOTE_COUNT;
constexpr int WEATHER_SETTING = INTERVAL_SETTING + 1;
constexpr int PDA_STATUS_SETTING = WEATHER_SETTING + 1;
constexpr int DATE_SETTING = PDA_STATUS_SETTING + 1;
constexpr int TIME_SETTING = DATE_SETTING + 1;
constexpr int ZIP_SETTING = TIME_SETTING + 1;
constexpr int FONT_SIZE_SETTING = ZIP_SETTING + 1;
constexpr int SPEED_SETTING = FONT_SIZE_SETTING + 1;
constexpr int COLOR_SETTING = SPEED_SETTING + 1;
static_assert(COLOR_SETTING + 1 == SETTING_COUNT);
static_assert(TEXT_VALUE_BYTES <= SETTING_BYTES);

// Reads a value as stored, its type and first bytes, into its record; a missing value is
// recorded as missing.
void ReadStored(HKEY key, const WCHAR* name, StoredSetting& stored) {
  StoredSetting read;
  DWORD size = SETTING_BYTES;
  const LONG status = RegQueryValueExW(key, name, nullptr, &read.type, read.data, &size);
  if (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
    read.present = true;
    read.size = size;
  }
  stored = read;
}

// Copies a stored value over a copy of its field, as a read into a buffer of the field's
// size would: a missing or larger value leaves the copy as it was. The caller validates the
// copy before it becomes the field.
template <typename T>
void TakeValue(const StoredSetting& stored, T& value) {
  if (stored.present && stored.size <= sizeof(T)) std::memcpy(&value, stored.data, stored.size);
}

void LoadFlag(HKEY key, const WCHAR* name, StoredSetting& stored, std::int32_t& field) {
  ReadStored(key, name, stored);
  TakeValue(stored, field);
}

// A list index outside its table keeps the field's value, so no table is indexed out of bounds.
void LoadSelection(HKEY key, const WCHAR* name, StoredSetting& stored, OptionList& list) {
  ReadStored(key, name, stored);
  std::int32_t value = list.selected;
  TakeValue(stored, value);
  if (value >= 0 && static_cast<std::uint32_t>(value) < list.count) list.selected = value;
}

// A 50-byte text without a terminating zero is cut to its first 24 characters.
void LoadText(HKEY key, const WCHAR* name, StoredSetting& stored, WCHAR (&field)[SYMBOL_CHARS]) {
  ReadStored(key, name, stored);
  WCHAR value[SYMBOL_CHARS];
  std::memcpy(value, field, sizeof value);
  TakeValue(stored, value);
  value[SYMBOL_CHARS - 1] = 0;
  std::memcpy(field, value, sizeof value);
}

void FormatSymbolName(WCHAR (&name)[16], int index) { wsprintfW(name, u"Symbol[%02d]", index); }

bool IsSameStored(const StoredSetting& a, const StoredSetting& b) {
  return a.present == b.present && a.type == b.type && a.size == b.size &&
         std::memcmp(a.data, b.data, std::min(a.size, SETTING_BYTES)) == 0;
}

// Writes a value unless the registry holds it so already, as far as this process knows;
// `known` is what it knows, and becomes the value written.
void WriteSetting(HKEY key, const WCHAR* name, DWORD type, const void* bytes, DWORD size, StoredSetting& known) {
  StoredSetting wanted;
  wanted.present = true;
  wanted.type = type;
  wanted.size = size;
  std::memcpy(wanted.data, bytes, size);
  if (IsSameStored(known, wanted)) return;
  if (RegSetValueExW(key, name, 0, type, wanted.data, size) == ERROR_SUCCESS) known = wanted;
}

void WriteDword(HKEY key, const WCHAR* name, DWORD value, StoredSetting& known) {
  WriteSetting(key, name, REG_DWORD, &value, sizeof value, known);
}

void WriteText(HKEY key, const WCHAR* name, const WCHAR (&field)[SYMBOL_CHARS], StoredSetting& known) {
  WriteSetting(key, name, REG_SZ, field, TEXT_VALUE_BYTES, known);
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
  StoredSetting* stored = state.storedSettings;
  for (int i = 0; i < SETTING_COUNT; ++i) stored[i] = StoredSetting{};
  HKEY options = OpenKey(HKEY_LOCAL_MACHINE, OPTIONS_KEY);
  if (options == nullptr) return;
  if (HKEY key = OpenKey(options, NEWS_KEY)) {
    for (int i = 0; i < CATEGORY_COUNT; ++i)
      LoadFlag(key, NEWS_VALUE_NAMES[i], stored[NEWS_SETTINGS + i], state.newsEnabled[i]);
    RegCloseKey(key);
  }
  if (HKEY key = OpenKey(options, STOCKS_KEY)) {
    WCHAR name[16];
    for (int i = 0; i < QUOTE_COUNT; ++i) {
      FormatSymbolName(name, i);
      LoadText(key, name, stored[SYMBOL_SETTINGS + i], state.quotes[i].symbol);
    }
    LoadSelection(key, u"Update Interval", stored[INTERVAL_SETTING], state.updateIntervals);
    RegCloseKey(key);
  }
  if (HKEY key = OpenKey(options, MISC_KEY)) {
    LoadFlag(key, u"Weather", stored[WEATHER_SETTING], state.showWeather);
    LoadFlag(key, u"Batter Power", stored[PDA_STATUS_SETTING], state.showPdaStatus);
    LoadFlag(key, u"Date", stored[DATE_SETTING], state.showDate);
    LoadFlag(key, u"Time", stored[TIME_SETTING], state.showTime);
    LoadSelection(key, u"Font Size", stored[FONT_SIZE_SETTING], state.fontSizes);
    LoadSelection(key, u"Ticker Speed", stored[SPEED_SETTING], state.tickerSpeeds);
    ReadStored(key, u"Font Color", stored[COLOR_SETTING]);
    if (state.colorChooser != nullptr) TakeValue(stored[COLOR_SETTING], state.colorChooser->rgbResult);
    LoadText(key, u"Zip Code", stored[ZIP_SETTING], state.zipCode);
    RegCloseKey(key);
  }
  RegCloseKey(options);
}

void SaveSettings(const TickerState& state) {
  // The three keys are opened below the Options key, held open meanwhile, so the registry
  // keeps their writes together: the store never holds half a save. Failed writes are
  // ignored, as the remaining values are still written. What the registry holds is known
  // anew once the save is in.
  StoredSetting known[SETTING_COUNT];
  std::copy(std::begin(state.storedSettings), std::end(state.storedSettings), known);
  HKEY options = CreateKey(HKEY_LOCAL_MACHINE, OPTIONS_KEY);
  if (options == nullptr) return;
  if (HKEY key = CreateKey(options, NEWS_KEY)) {
    for (int i = 0; i < CATEGORY_COUNT; ++i)
      WriteDword(key, NEWS_VALUE_NAMES[i], state.newsEnabled[i], known[NEWS_SETTINGS + i]);
    RegCloseKey(key);
  }
  if (HKEY key = CreateKey(options, STOCKS_KEY)) {
    WCHAR name[16];
    for (int i = 0; i < QUOTE_COUNT; ++i) {
      FormatSymbolName(name, i);
      WriteText(key, name, state.quotes[i].symbol, known[SYMBOL_SETTINGS + i]);
    }
    WriteDword(key, u"Update Interval", state.updateIntervals.selected, known[INTERVAL_SETTING]);
    RegCloseKey(key);
  }
  if (HKEY key = CreateKey(options, MISC_KEY)) {
    WriteDword(key, u"Weather", state.showWeather, known[WEATHER_SETTING]);
    WriteDword(key, u"Batter Power", state.showPdaStatus, known[PDA_STATUS_SETTING]);
    WriteDword(key, u"Date", state.showDate, known[DATE_SETTING]);
    WriteDword(key, u"Time", state.showTime, known[TIME_SETTING]);
    WriteText(key, u"Zip Code", state.zipCode, known[ZIP_SETTING]);
    WriteDword(key, u"Font Size", state.fontSizes.selected, known[FONT_SIZE_SETTING]);
    WriteDword(key, u"Ticker Speed", state.tickerSpeeds.selected, known[SPEED_SETTING]);
    WriteDword(key, u"Font Color", GetFontColor(state), known[COLOR_SETTING]);
    RegCloseKey(key);
  }
  if (RegCloseKey(options) == ERROR_SUCCESS) std::copy(std::begin(known), std::end(known), state.storedSettings);
}

COLORREF GetFontColor(const TickerState& state) {
  return state.colorChooser != nullptr ? state.colorChooser->rgbResult : DEFAULT_FONT_COLOR;
}
