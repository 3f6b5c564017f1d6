/*
 * Checks that the options survive loading and saving, on a registry that starts empty for each
 * test. A test seeds values with Store or StoreDword, or changes the registry file directly to act
 * as another process, then gets a state from Loaded, alters it and calls SaveSettings. The outcome
 * is read back through a second state or through Query, which shows the type and size that a load
 * hides. Order matters where another writer is played: the state has to be loaded before the
 * outside change, because a save compares the registry with what that same state last saw there.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "coredll/host.h"
#include "coredll/registry.h"
#include "coredll/strings.h"
#include "testing/registry_file.h"
#include "testing/scoped_device_root.h"
#include "ticker/ticker_state.h"

namespace {
// Full paths from HKEY_LOCAL_MACHINE, spelled out again because the store keeps its own in an
// unnamed namespace. The two sets must agree, or seeded values are never loaded.
const WCHAR* const NEWS_KEY = u"Software\\Quenmoor Works\\glimLine v1.0\\Options\\News";
const WCHAR* const STOCKS_KEY = u"Software\\Quenmoor Works\\glimLine v1.0\\Options\\Stocks";
const WCHAR* const MISC_KEY = u"Software\\Quenmoor Works\\glimLine v1.0\\Options\\Misc";

// The index is padded to two digits, so 5 gives Symbol[05]; that is 10 characters and a
// terminator, which fit the 16 of the buffer.
std::u16string SymbolName(int index) {
  WCHAR name[16];
  wsprintfW(name, u"Symbol[%02d]", index);
  return name;
}

// Every test runs on a registry of its own: a fresh device root in a new temporary folder.
class SettingsStoreTest : public ::testing::Test {
 protected:
  // Creates the key if it is missing, so a test can seed a value in an empty registry. The size
  // counts bytes, not characters. A failed ASSERT returns from this helper only; the calling test
  // runs on and is reported as failed.
  static void Store(const WCHAR* keyPath, const WCHAR* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    WCHAR noClass[1] = {};
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, noClass, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // The value is signed so that a test can store a negative list index; -1 goes in as the four
  // bytes of 0xFFFFFFFF.
  static void StoreDword(const WCHAR* keyPath, const WCHAR* name, std::int32_t value) {
    Store(keyPath, name, REG_DWORD, &value, sizeof value);
  }

  // A missing key and a missing value both leave found false, which tells them from a value that
  // exists with no bytes.
  struct StoredValue {
    bool found = false;
    DWORD type = 0;
    std::vector<BYTE> bytes;
  };
  // Asks for the size first, with no buffer, then reads exactly that many bytes. Nothing is
  // refused for its length or range as a load would do, so a test sees what is really stored.
  static StoredValue Query(const WCHAR* keyPath, const WCHAR* name) {
    StoredValue value;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
      value.bytes.resize(size);
      value.found = RegQueryValueExW(key, name, nullptr, &value.type, value.bytes.data(), &size) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return value;
  }

  // Starts from a new state each time, so a field whose stored value is missing or refused shows
  // its initial value, not one left by an earlier load.
  static std::unique_ptr<TickerState> Loaded() {
    auto state = std::make_unique<TickerState>();
    LoadSettings(*state);
    return state;
  }

  // GoogleTest builds a new fixture object for each test, so this member is set up before the test
  // body runs and destroyed after it. Its path also leads to the registry file that some tests
  // read or change directly.
  ScopedDeviceRoot deviceRoot;
};

TEST_F(SettingsStoreTest, WithoutKeysEveryFieldKeepsItsInitialValueAndNoKeyIsCreated) {
  auto state = Loaded();
  for (std::int32_t enabled : state->newsEnabled) EXPECT_EQ(enabled, 1);
  EXPECT_EQ(state->showWeather, 1);
  EXPECT_EQ(state->showPdaStatus, 1);
  EXPECT_EQ(state->showDate, 1);
  EXPECT_EQ(state->showTime, 1);
  for (const QuoteSlot& quote : state->quotes) EXPECT_EQ(quote.symbol[0], 0);
  EXPECT_EQ(std::u16string(state->zipCode), u"07981");
  // The choices are compared by their text, so a reordered table is noticed as well as a changed
  // index.
  EXPECT_EQ(std::u16string(state->updateIntervals.items[state->updateIntervals.selected]), u"15 min");
  EXPECT_EQ(std::u16string(state->fontSizes.items[state->fontSizes.selected]), u"Normal");
  EXPECT_EQ(std::u16string(state->tickerSpeeds.items[state->tickerSpeeds.selected]), u"Normal");
  EXPECT_EQ(GetFontColor(*state), 0x0000FFFFu);

  HKEY key = nullptr;
  // A load opens keys without creating them; creating is left to a save. An open that succeeded
  // here would mean that a mere load had written to the registry.
  for (const WCHAR* path : {NEWS_KEY, STOCKS_KEY, MISC_KEY})
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(SettingsStoreTest, StoredValuesOverrideOnlyTheirOwnFields) {
  StoreDword(MISC_KEY, u"Batter Power", 0);
  StoreDword(MISC_KEY, u"Font Color", 0x000000FF);
  StoreDword(NEWS_KEY, u"ET", 0);
  auto state = Loaded();
  EXPECT_EQ(state->showPdaStatus, 0);
  EXPECT_EQ(GetFontColor(*state), 0x000000FFu);  // red
  // The category constants count from 1 and the flags from 0, hence the subtraction.
  EXPECT_EQ(state->newsEnabled[Entertainment - 1], 0);
  EXPECT_EQ(state->showWeather, 1);
  EXPECT_EQ(state->showDate, 1);
  EXPECT_EQ(state->showTime, 1);
  EXPECT_EQ(state->newsEnabled[Sports - 1], 1);
}

TEST_F(SettingsStoreTest, OneStoredSymbolLoadsIntoItsSlotAndTheNextSaveWritesAllTwenty) {
  WCHAR symbol[SYMBOL_CHARS] = u"MSFT";
  Store(STOCKS_KEY, u"Symbol[05]", REG_SZ, symbol, sizeof symbol);
  auto state = Loaded();
  for (int i = 0; i < QUOTE_COUNT; ++i)
    EXPECT_EQ(std::u16string(state->quotes[i].symbol), i == 5 ? u"MSFT" : u"") << "slot " << i;

  // The other nineteen symbols were absent at the load and still are, so the registry matches what
  // the state knows of them and the save fills them in as empty texts.
  SaveSettings(*state);
  for (int i = 0; i < QUOTE_COUNT; ++i) {
    StoredValue value = Query(STOCKS_KEY, SymbolName(i).c_str());
    ASSERT_TRUE(value.found) << "slot " << i;
    EXPECT_EQ(value.type, REG_SZ);
    // Text is saved as the whole field of 25 two-byte characters, even where MSFT and its
    // terminator need just 10 bytes.
    ASSERT_EQ(value.bytes.size(), 50u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(value.bytes.data())), i == 5 ? u"MSFT" : u"");
  }
}

TEST_F(SettingsStoreTest, TextValueLongerThanFiftyBytesIsNotTaken) {
  // 30 characters make 60 bytes, over the 50 that the store reads. The read then reports more
  // data, the value is recorded as present with its full size, and the field is left alone.
  WCHAR tooLong[30] = u"LONGZIP";
  Store(MISC_KEY, u"Zip Code", REG_SZ, tooLong, sizeof tooLong);
  Store(STOCKS_KEY, u"Symbol[00]", REG_SZ, tooLong, sizeof tooLong);
  StoreDword(MISC_KEY, u"Date", 0);  // a later value of the same key is still read
  auto state = Loaded();
  EXPECT_EQ(std::u16string(state->zipCode), u"07981");
  EXPECT_EQ(state->quotes[0].symbol[0], 0);
  EXPECT_EQ(state->showDate, 0);
}

TEST_F(SettingsStoreTest, FullFiftyByteTextWithoutTerminatorIsCutToTwentyFourCharacters) {
  // All 25 characters are filled, leaving no room for a terminator; the load puts a zero over the
  // last one, so 24 remain.
  WCHAR full[SYMBOL_CHARS];
  for (WCHAR& c : full) c = u'Z';
  Store(MISC_KEY, u"Zip Code", REG_SZ, full, sizeof full);
  auto state = Loaded();
  EXPECT_EQ(std::u16string(state->zipCode), std::u16string(24, u'Z'));
}

// The cases rest on tables of 4, 3 and 5 entries and initial choices of 3, 1 and 2. The first
// index refused is the one equal to the count.
TEST_F(SettingsStoreTest, ListIndexOutsideItsTableKeepsTheInitialChoice) {
  struct Case {
    std::int32_t interval, fontSize, speed;
    std::int32_t wantInterval, wantFontSize, wantSpeed;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0},     // lowest choices are taken
      {3, 2, 4, 3, 2, 4},     // highest choices are taken
      {4, 3, 5, 3, 1, 2},     // one past the end
      {-1, -1, -1, 3, 1, 2},  // negative
      {1000, 77, 9999, 3, 1, 2},
  };
  for (const Case& c : cases) {
    // Each case overwrites the three values of the case before it, so the cases need no cleaning
    // up between them.
    StoreDword(STOCKS_KEY, u"Update Interval", c.interval);
    StoreDword(MISC_KEY, u"Font Size", c.fontSize);
    StoreDword(MISC_KEY, u"Ticker Speed", c.speed);
    auto state = Loaded();
    EXPECT_EQ(state->updateIntervals.selected, c.wantInterval) << c.interval;
    EXPECT_EQ(state->fontSizes.selected, c.wantFontSize) << c.fontSize;
    EXPECT_EQ(state->tickerSpeeds.selected, c.wantSpeed) << c.speed;
  }
}

TEST_F(SettingsStoreTest, SaveThenLoadReproducesEveryFieldWithExactTypesAndSizes) {
  auto saved = std::make_unique<TickerState>();
  const std::int32_t enabled[CATEGORY_COUNT] = {0, 1, 0, 1, 0};
  std::memcpy(saved->newsEnabled, enabled, sizeof enabled);
  saved->showWeather = 0;
  saved->showPdaStatus = 0;
  saved->showDate = 1;
  saved->showTime = 0;
  wcscpy(saved->quotes[0].symbol, u"IBM");
  // 24 characters are the most a field holds beside its terminator, and slot 19 is the last one,
  // so this covers both limits.
  wcscpy(saved->quotes[19].symbol, std::u16string(24, u'Q').c_str());
  wcscpy(saved->zipCode, u"10001");
  saved->updateIntervals.selected = 0;
  saved->fontSizes.selected = 2;
  saved->tickerSpeeds.selected = 4;
  saved->colorChooser->rgbResult = 0x00123456;
  // These three fields are set away from their initial values although no save stores them; the
  // checks at the end would otherwise pass even if they were stored.
  saved->newsCursor = Sports;
  saved->newsSource = 1;
  saved->customColors[0] = 0x00ABCDEF;
  SaveSettings(*saved);

  struct Expected {
    const WCHAR* key;
    const WCHAR* name;
    DWORD type;
    std::size_t size;
  };
  // Fourteen values with fixed names; the twenty symbols added below bring the list to the 34 of
  // SETTING_COUNT.
  std::vector<Expected> expected = {
      {NEWS_KEY, u"World", REG_DWORD, 4},        {NEWS_KEY, u"Local", REG_DWORD, 4},
      {NEWS_KEY, u"Business", REG_DWORD, 4},     {NEWS_KEY, u"ET", REG_DWORD, 4},
      {NEWS_KEY, u"Sports", REG_DWORD, 4},       {STOCKS_KEY, u"Update Interval", REG_DWORD, 4},
      {MISC_KEY, u"Weather", REG_DWORD, 4},      {MISC_KEY, u"Batter Power", REG_DWORD, 4},
      {MISC_KEY, u"Date", REG_DWORD, 4},         {MISC_KEY, u"Time", REG_DWORD, 4},
      {MISC_KEY, u"Zip Code", REG_SZ, 50},       {MISC_KEY, u"Font Size", REG_DWORD, 4},
      {MISC_KEY, u"Ticker Speed", REG_DWORD, 4}, {MISC_KEY, u"Font Color", REG_DWORD, 4},
  };
  // All names are gathered before any pointer to them is taken. Adding to the vector may move its
  // strings, which would leave pointers from c_str() dangling, so it must not grow once expected
  // refers to it.
  std::vector<std::u16string> symbolNames;
  for (int i = 0; i < QUOTE_COUNT; ++i) symbolNames.push_back(SymbolName(i));
  for (const std::u16string& name : symbolNames) expected.push_back({STOCKS_KEY, name.c_str(), REG_SZ, 50});
  for (const Expected& e : expected) {
    StoredValue value = Query(e.key, e.name);
    std::string name(e.name, e.name + wcslen(e.name));
    ASSERT_TRUE(value.found) << name;
    EXPECT_EQ(value.type, e.type) << name;
    EXPECT_EQ(value.bytes.size(), e.size) << name;
  }
  // The colour is also checked as raw bytes, since a load and a save that both altered it in
  // matching ways would still agree with each other.
  StoredValue color = Query(MISC_KEY, u"Font Color");
  DWORD storedColor = 0;
  std::memcpy(&storedColor, color.bytes.data(), sizeof storedColor);
  EXPECT_EQ(storedColor, 0x00123456u);

  auto loaded = Loaded();
  for (int i = 0; i < CATEGORY_COUNT; ++i) EXPECT_EQ(loaded->newsEnabled[i], enabled[i]) << i;
  EXPECT_EQ(loaded->showWeather, 0);
  EXPECT_EQ(loaded->showPdaStatus, 0);
  EXPECT_EQ(loaded->showDate, 1);
  EXPECT_EQ(loaded->showTime, 0);
  for (int i = 0; i < QUOTE_COUNT; ++i)
    EXPECT_EQ(std::u16string(loaded->quotes[i].symbol), std::u16string(saved->quotes[i].symbol)) << i;
  EXPECT_EQ(std::u16string(loaded->zipCode), u"10001");
  EXPECT_EQ(loaded->updateIntervals.selected, 0);
  EXPECT_EQ(loaded->fontSizes.selected, 2);
  EXPECT_EQ(loaded->tickerSpeeds.selected, 4);
  EXPECT_EQ(GetFontColor(*loaded), 0x00123456u);
  // Not stored: these come back at their initial values.
  EXPECT_EQ(loaded->newsCursor, World);
  EXPECT_EQ(loaded->newsSource, 2);
  EXPECT_EQ(loaded->customColors[0], 0u);
}

TEST_F(SettingsStoreTest, SaveReachesTheRegistryFileWholeWhenItReturns) {
  auto state = std::make_unique<TickerState>();
  SaveSettings(*state);
  const std::string database = (deviceRoot.Path() / "registry.db").string();
  // World is the first value a save writes and Font Color the last, with names from all three keys
  // between them, so a save cut short would show here.
  for (const char* name : {"World", "Sports", "Symbol[00]", "Symbol[19]", "Update Interval", "Weather", "Font Color"})
    EXPECT_TRUE(IsValueInRegistryFile(database, name)) << name;
}

// Values another process writes while the ticker runs stay as it wrote them, unless they were
// changed here too: a save writes only what differs from what was last loaded or saved.
TEST_F(SettingsStoreTest, SaveKeepsWhatAnotherProcessWroteUnlessItChangedHereToo) {
  // Stores all the values first, so that the state loaded next knows each of them as present and
  // the changes made in the file have something to replace.
  SaveSettings(*std::make_unique<TickerState>());
  auto state = Loaded();
  const std::string database = (deviceRoot.Path() / "registry.db").string();
  const auto writeElsewhere = [&](const char* name, const void* data, int size) {
    ASSERT_TRUE(ChangeValueInRegistryFile(database, name, data, size)) << name;
  };
  const DWORD off = 0, red = 0x000000FF;
  WCHAR symbol[SYMBOL_CHARS] = u"AAPL", zip[SYMBOL_CHARS] = u"90210";
  writeElsewhere("World", &off, sizeof off);
  writeElsewhere("Symbol[03]", symbol, sizeof symbol);
  writeElsewhere("Zip Code", zip, sizeof zip);
  writeElsewhere("Font Color", &red, sizeof red);
  // The zip code is now changed on both sides and the speed on this side alone; World, Symbol[03]
  // and the colour are changed elsewhere alone.
  wcscpy(state->zipCode, u"10001");
  state->tickerSpeeds.selected = 4;
  SaveSettings(*state);

  auto reloaded = Loaded();
  EXPECT_EQ(reloaded->newsEnabled[World - 1], 0);
  EXPECT_EQ(std::u16string(reloaded->quotes[3].symbol), u"AAPL");
  EXPECT_EQ(GetFontColor(*reloaded), red);
  EXPECT_EQ(std::u16string(reloaded->zipCode), u"10001");  // changed here as well: this save wins
  EXPECT_EQ(reloaded->tickerSpeeds.selected, 4);

  // What this save wrote is what it knows: a later change elsewhere survives the next save.
  writeElsewhere("Zip Code", zip, sizeof zip);
  SaveSettings(*state);
  EXPECT_EQ(std::u16string(Loaded()->zipCode), u"90210");
}

// Values not stored when the ticker loaded and created elsewhere since (as glimline-reg does
// while the ticker runs) stay, and so does the absence of a value removed elsewhere, at every
// later save too; values nobody else touched are written, and a value changed here is written
// over another process's.
TEST_F(SettingsStoreTest, SaveLeavesValuesCreatedOrRemovedElsewhereSinceTheLoad) {
  // Date has to be stored before the load, so that its later removal differs from what the state
  // knows.
  StoreDword(MISC_KEY, u"Date", 0);
  auto state = Loaded();
  WCHAR msft[SYMBOL_CHARS] = u"MSFT", ibm[SYMBOL_CHARS] = u"IBM", zip[SYMBOL_CHARS] = u"90210";
  // Written from this process, but past the loaded state, which still knows these values as
  // absent. To the save they look like another process's work.
  Store(STOCKS_KEY, u"Symbol[01]", REG_SZ, msft, sizeof msft);
  Store(STOCKS_KEY, u"Symbol[02]", REG_SZ, ibm, sizeof ibm);
  Store(MISC_KEY, u"Zip Code", REG_SZ, zip, sizeof zip);
  StoreDword(MISC_KEY, u"Font Color", 0x000000FF);
  HKEY misc = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, MISC_KEY, 0, KEY_ALL_ACCESS, &misc), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueW(misc, u"Date"), ERROR_SUCCESS);
  RegCloseKey(misc);
  wcscpy(state->quotes[2].symbol, u"ORCL");

  // The second save matters because the first must not take the foreign values into its records.
  // If it did, they would match the registry at the next save and be overwritten by the older
  // options.
  for (int save = 1; save <= 2; ++save) {
    SCOPED_TRACE(save);
    SaveSettings(*state);
    auto reloaded = Loaded();
    EXPECT_EQ(std::u16string(reloaded->quotes[1].symbol), u"MSFT");
    EXPECT_EQ(std::u16string(reloaded->quotes[2].symbol), u"ORCL");
    EXPECT_EQ(std::u16string(reloaded->zipCode), u"90210");
    EXPECT_EQ(GetFontColor(*reloaded), 0x000000FFu);
    EXPECT_FALSE(Query(MISC_KEY, u"Date").found);
    EXPECT_EQ(Query(STOCKS_KEY, u"Symbol[00]").bytes.size(), 50u);
    EXPECT_EQ(Query(MISC_KEY, u"Weather").bytes, std::vector<BYTE>({1, 0, 0, 0}));
  }
}

// With no other writer, a save leaves every value exactly as a save of all of them would,
// also values stored with another type or size than the ones the store writes.
TEST_F(SettingsStoreTest, SaveRewritesStoredValuesOfAnotherTypeOrSizeAsItsFieldsHoldThem) {
  struct Case {
    const WCHAR* key;
    const WCHAR* name;
    DWORD storedType;
    std::vector<BYTE> stored;
    DWORD savedType;
    std::vector<BYTE> saved;
  };
  // The text is 60 bytes, over the limit of 50. The expected zip field is 50 zero bytes with the
  // 12 bytes of the default and its terminator copied to the front.
  std::vector<BYTE> longText(60, 'x'), zipField(50, 0);
  const char16_t defaultZip[] = u"07981";
  std::memcpy(zipField.data(), defaultZip, sizeof defaultZip);
  // A load looks at size, not type: the four bytes of the text in World become the number 48 and
  // are saved back as a number. For the interval, the bytes 1, 0 replace the low half of the
  // initial 3, which gives 1 and is saved at four bytes.
  const Case cases[] = {
      {NEWS_KEY, u"World", REG_SZ, {'0', 0, 0, 0}, REG_DWORD, {'0', 0, 0, 0}},       // taken as its bytes
      {MISC_KEY, u"Font Size", REG_DWORD, {7, 0, 0, 0}, REG_DWORD, {1, 0, 0, 0}},    // out of range: not taken
      {MISC_KEY, u"Zip Code", REG_SZ, longText, REG_SZ, zipField},                   // too long: not taken
      {STOCKS_KEY, u"Update Interval", REG_DWORD, {1, 0}, REG_DWORD, {1, 0, 0, 0}},  // two bytes over 3
      {MISC_KEY, u"Weather", REG_DWORD, {0, 0, 0, 0}, REG_DWORD, {0, 0, 0, 0}},      // as it will be saved
  };
  for (const Case& c : cases) Store(c.key, c.name, c.storedType, c.stored.data(), static_cast<DWORD>(c.stored.size()));
  // No option changes between load and save. The values are rewritten because the registry still
  // holds what was loaded while the options, described as a save writes them, differ in type, size
  // or bytes.
  SaveSettings(*Loaded());
  for (const Case& c : cases) {
    const StoredValue value = Query(c.key, c.name);
    std::string name(c.name, c.name + wcslen(c.name));
    EXPECT_EQ(value.type, c.savedType) << name;
    EXPECT_EQ(value.bytes, c.saved) << name;
  }
}

TEST_F(SettingsStoreTest, WithoutColourChooserTheColourIsYellowAndLoadAndSaveStillWork) {
  StoreDword(MISC_KEY, u"Font Color", 0x000000FF);
  // Loaded is not used here, as the chooser has to be gone before the load runs.
  auto state = std::make_unique<TickerState>();
  delete state->colorChooser;
  // Load and save test this pointer for null, so leaving it set after the delete would send them
  // to freed memory.
  state->colorChooser = nullptr;
  LoadSettings(*state);
  EXPECT_EQ(GetFontColor(*state), 0x0000FFFFu);
  // The stored red had nowhere to go at the load, so the option is the default yellow. The
  // registry still holds the known red, which differs from it, and the save replaces it.
  SaveSettings(*state);
  StoredValue color = Query(MISC_KEY, u"Font Color");
  ASSERT_EQ(color.bytes.size(), 4u);
  DWORD storedColor = 0;
  std::memcpy(&storedColor, color.bytes.data(), sizeof storedColor);
  EXPECT_EQ(storedColor, 0x0000FFFFu);
}
}  // namespace
