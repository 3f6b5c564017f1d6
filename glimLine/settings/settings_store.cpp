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

// Reads a value as stored, its type and first bytes; a missing value is read as missing.
SettingBytes ReadStored(HKEY key, const WCHAR* name) {
  SettingBytes read;
  DWORD size = SETTING_BYTES;
  const LONG status = RegQueryValueExW(key, name, nullptr, &read.type, read.data, &size);
  if (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
    read.present = true;
    read.size = size;
  }
  return read;
}

// Copies a stored value over a copy of its field, as a read into a buffer of the field's
// size would: a missing or larger value leaves the copy as it was. The caller validates the
// copy before it becomes the field.
template <typename T>
void TakeValue(const SettingBytes& stored, T& value) {
  if (stored.present && stored.size <= sizeof(T)) std::memcpy(&value, stored.data, stored.size);
}

void LoadFlag(HKEY key, const WCHAR* name, StoredSetting& stored, std::int32_t& field) {
  stored.registry = ReadStored(key, name);
  TakeValue(stored.registry, field);
}

// A list index outside its table keeps the field's value, so no table is indexed out of bounds.
void LoadSelection(HKEY key, const WCHAR* name, StoredSetting& stored, OptionList& list) {
  stored.registry = ReadStored(key, name);
  std::int32_t value = list.selected;
  TakeValue(stored.registry, value);
  if (value >= 0 && static_cast<std::uint32_t>(value) < list.count) list.selected = value;
}

// A 50-byte text without a terminating zero is cut to its first 24 characters.
void LoadText(HKEY key, const WCHAR* name, StoredSetting& stored, WCHAR (&field)[SYMBOL_CHARS]) {
  stored.registry = ReadStored(key, name);
  WCHAR value[SYMBOL_CHARS];
  std::memcpy(value, field, sizeof value);
  TakeValue(stored.registry, value);
  value[SYMBOL_CHARS - 1] = 0;
  std::memcpy(field, value, sizeof value);
}

void FormatSymbolName(WCHAR (&name)[16], int index) { wsprintfW(name, u"Symbol[%02d]", index); }

bool IsSame(const SettingBytes& a, const SettingBytes& b) {
  return a.present == b.present && a.type == b.type && a.size == b.size &&
         std::memcmp(a.data, b.data, std::min(a.size, SETTING_BYTES)) == 0;
}

// The keys below the Options key, in the order a save writes them.
enum SettingKey { NewsKey, StocksKey, MiscKey, KEY_COUNT };
constexpr const WCHAR* KEY_NAMES[KEY_COUNT] = {NEWS_KEY, STOCKS_KEY, MISC_KEY};

// One value as a save writes it from the options.
struct OptionValue {
  SettingKey key = NewsKey;
  WCHAR name[16] = {};
  SettingBytes bytes;
};

void Describe(OptionValue& value, SettingKey key, const WCHAR* name, DWORD type, const void* bytes, DWORD size) {
  value.key = key;
  wcscpy(value.name, name);
  value.bytes.present = true;
  value.bytes.type = type;
  value.bytes.size = size;
  std::memcpy(value.bytes.data, bytes, size);
}

void DescribeDword(OptionValue& value, SettingKey key, const WCHAR* name, DWORD number) {
  Describe(value, key, name, REG_DWORD, &number, sizeof number);
}

void DescribeText(OptionValue& value, SettingKey key, const WCHAR* name, const WCHAR (&field)[SYMBOL_CHARS]) {
  Describe(value, key, name, REG_SZ, field, TEXT_VALUE_BYTES);
}

// Every value of the options as a save writes them, in its order.
void DescribeOptions(const TickerState& state, OptionValue (&values)[SETTING_COUNT]) {
  for (int i = 0; i < CATEGORY_COUNT; ++i)
    DescribeDword(values[NEWS_SETTINGS + i], NewsKey, NEWS_VALUE_NAMES[i], state.newsEnabled[i]);
  WCHAR name[16];
  for (int i = 0; i < QUOTE_COUNT; ++i) {
    FormatSymbolName(name, i);
    DescribeText(values[SYMBOL_SETTINGS + i], StocksKey, name, state.quotes[i].symbol);
  }
  DescribeDword(values[INTERVAL_SETTING], StocksKey, u"Update Interval", state.updateIntervals.selected);
  DescribeDword(values[WEATHER_SETTING], MiscKey, u"Weather", state.showWeather);
  DescribeDword(values[PDA_STATUS_SETTING], MiscKey, u"Batter Power", state.showPdaStatus);
  DescribeDword(values[DATE_SETTING], MiscKey, u"Date", state.showDate);
  DescribeDword(values[TIME_SETTING], MiscKey, u"Time", state.showTime);
  DescribeText(values[ZIP_SETTING], MiscKey, u"Zip Code", state.zipCode);
  DescribeDword(values[FONT_SIZE_SETTING], MiscKey, u"Font Size", state.fontSizes.selected);
  DescribeDword(values[SPEED_SETTING], MiscKey, u"Ticker Speed", state.tickerSpeeds.selected);
  DescribeDword(values[COLOR_SETTING], MiscKey, u"Font Color", GetFontColor(state));
}

// Writes a value where this process has a say in it: its option changed here since it was
// last loaded or saved, or the registry still holds what was known of it then. Reads and
// writes happen in the save's held change, which no other writer can enter meanwhile.
void SaveValue(HKEY key, const OptionValue& value, StoredSetting& known) {
  const bool changedHere = !IsSame(value.bytes, known.option);
  if (!changedHere) {
    const SettingBytes current = ReadStored(key, value.name);
    if (!IsSame(current, known.registry)) return;  // another process's value now
    if (IsSame(current, value.bytes)) {
      known.option = value.bytes;
      return;
    }
  }
  if (RegSetValueExW(key, value.name, 0, value.bytes.type, value.bytes.data, value.bytes.size) == ERROR_SUCCESS) {
    known.registry = value.bytes;
    known.option = value.bytes;
  }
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
  if (HKEY options = OpenKey(HKEY_LOCAL_MACHINE, OPTIONS_KEY)) {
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
      stored[COLOR_SETTING].registry = ReadStored(key, u"Font Color");
      if (state.colorChooser != nullptr) TakeValue(stored[COLOR_SETTING].registry, state.colorChooser->rgbResult);
      LoadText(key, u"Zip Code", stored[ZIP_SETTING], state.zipCode);
      RegCloseKey(key);
    }
    RegCloseKey(options);
  }
  OptionValue values[SETTING_COUNT];
  DescribeOptions(state, values);
  for (int i = 0; i < SETTING_COUNT; ++i) stored[i].option = values[i].bytes;
}

void SaveSettings(const TickerState& state) {
  // The three keys are opened below the Options key, held open meanwhile, so the registry
  // keeps their reads and writes together: the store never holds half a save, and no other
  // writer comes between a value's check and its write. Failed writes are ignored, as the
  // remaining values are still written. What the registry holds is known anew once the save
  // is in.
  OptionValue values[SETTING_COUNT];
  DescribeOptions(state, values);
  StoredSetting known[SETTING_COUNT];
  std::copy(std::begin(state.storedSettings), std::end(state.storedSettings), known);
  HKEY options = CreateKey(HKEY_LOCAL_MACHINE, OPTIONS_KEY);
  if (options == nullptr) return;
  for (int k = 0; k < KEY_COUNT; ++k) {
    HKEY key = CreateKey(options, KEY_NAMES[k]);
    if (key == nullptr) continue;
    for (int i = 0; i < SETTING_COUNT; ++i)
      if (values[i].key == k) SaveValue(key, values[i], known[i]);
    RegCloseKey(key);
  }
  if (RegCloseKey(options) == ERROR_SUCCESS) std::copy(std::begin(known), std::end(known), state.storedSettings);
}

COLORREF GetFontColor(const TickerState& state) {
  return state.colorChooser != nullptr ? state.colorChooser->rgbResult : DEFAULT_FONT_COLOR;
}
