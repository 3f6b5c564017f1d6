// The one record of the system: every option, every fetched value and the composed line.
// Every other part reads and writes its fields directly.
#pragma once

#include <bit>
#include <cstdint>

#include "commdlg/commdlg.h"
#include "coredll/types.h"
#include "feeds/download_slot.h"
#include "feeds/headline_list.h"
#include "settings/settings_store.h"

constexpr std::size_t LINE_CHARS = 1024;  // ticker line, feed texts, option texts, addresses
constexpr std::size_t SYMBOL_CHARS = 25;  // a stock symbol or the ZIP code: 24 characters and a zero
constexpr int QUOTE_COUNT = 20;
constexpr int OPTION_ITEMS = 5;
constexpr int CATEGORY_COUNT = 5;

// The news categories, numbered as they are used everywhere (an index from 1).
enum NewsCategory : std::int32_t { World = 1, Local = 2, Business = 3, Entertainment = 4, Sports = 5 };

// The no-value mark of prices and temperature, compared bit for bit.
constexpr std::uint64_t NO_VALUE_BITS = 0x40C387FFFCB923A3ull;
constexpr double NO_VALUE = std::bit_cast<double>(NO_VALUE_BITS);  // 9999.9999
inline bool IsValuePresent(double value) { return std::bit_cast<std::uint64_t>(value) != NO_VALUE_BITS; }

// The choices of one drop-down list of the options sheet and the chosen index.
struct OptionList {
  std::int32_t selected = 0;
  std::uint32_t count = 0;
  WCHAR items[OPTION_ITEMS][LINE_CHARS] = {};
};

struct QuoteSlot {
  WCHAR symbol[SYMBOL_CHARS] = {};  // upper case; empty: no symbol in this slot
  double last = NO_VALUE;
  double change = NO_VALUE;
  std::uint8_t parsed = 0;
  DownloadSlot slot;
};

struct NewsFeed {
  WCHAR text[LINE_CHARS] = {};  // the category's headlines joined into one display text
  DownloadSlot slot;
  std::uint8_t parsed = 0;
  HeadlineList headlines;
};

struct TickerState {
  OptionList updateIntervals;
  OptionList fontSizes;
  OptionList tickerSpeeds;
  std::int32_t newsCursor = 0;
  std::int32_t showWeather = 0;
  std::int32_t showPdaStatus = 0;
  std::int32_t showDate = 0;
  std::int32_t showTime = 0;
  std::int32_t newsEnabled[CATEGORY_COUNT] = {};
  std::int32_t refreshNewsPending = 0;
  std::int32_t refreshQuotesPending = 0;
  std::int32_t refreshWeatherPending = 0;
  std::int32_t newsSource = 0;
  QuoteSlot quotes[QUOTE_COUNT];
  WCHAR zipCode[SYMBOL_CHARS] = {};
  double temperature = NO_VALUE;
  std::uint8_t weatherParsed = 0;
  DownloadSlot weatherSlot;
  NewsFeed feeds[CATEGORY_COUNT];  // feeds[c - 1] is category c
  CHOOSECOLORW* colorChooser = nullptr;
  COLORREF customColors[16] = {};
  std::uint32_t dateStart = 0, dateEnd = 0;
  std::uint32_t timeStart = 0, timeEnd = 0;
  std::uint32_t batteryStart = 0, batteryEnd = 0;
  std::uint32_t memoryStart = 0, memoryEnd = 0;
  WCHAR tickerLine[LINE_CHARS] = {};
  WCHAR newsUrl[CATEGORY_COUNT][LINE_CHARS] = {};  // newsUrl[c - 1] is category c
  WCHAR quoteUrl[LINE_CHARS] = {};
  WCHAR weatherUrl[LINE_CHARS] = {};
  std::int32_t headlineCategory = 0;
  std::uint32_t headlineStart = 0;
  std::uint32_t headlineEnd = 0;
  // The registry's values as this record last loaded or saved them; a save, which only reads
  // the options, records what it stored.
  mutable StoredSetting storedSettings[SETTING_COUNT];

  // Sets the initial values (the options before the stored settings are read).
  TickerState();
  ~TickerState();
  TickerState(const TickerState&) = delete;
  TickerState& operator=(const TickerState&) = delete;
};

// The system's one record. It is built when the library is loaded; the library entry reads
// the stored settings into it then, and writes them back before it is destroyed at unload.
extern TickerState tickerState;

inline NewsFeed& FeedOf(TickerState& state, std::int32_t category) { return state.feeds[category - 1]; }
inline bool IsCategory(std::int32_t category) { return category >= World && category <= Sports; }

// What a character of the ticker line shows; a tap on it acts accordingly.
enum TapTarget : std::int32_t { TapNothing = 0, TapHeadline = 1, TapDateTime = 2, TapBattery = 3, TapMemory = 4 };
