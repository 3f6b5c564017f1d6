// What the composition tests share: one ticker state, rebuilt fresh for every test, a fixed
// clock, power and memory reading, and pages put straight into download slots.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "coredll/host.h"
#include "coredll/strings.h"
#include "coredll/system_info.h"
#include "coredll/test_hooks.h"
#include "ole32/com.h"
#include "ticker/compose_line.h"
#include "ticker/ticker_state.h"

// Thursday, 17 December 2026, 13:07:03.
constexpr SYSTEMTIME FIXED_TIME = {2026, 12, 4, 17, 13, 7, 3, 0};

inline void ArrivePage(DownloadSlot& slot, const std::string& page) {
  std::memset(slot.buffer, 0, sizeof slot.buffer);
  std::memcpy(slot.buffer, page.data(), std::min(page.size(), sizeof slot.buffer - 1));
  slot.received = static_cast<std::uint32_t>(page.size());
  slot.status = 0;
  slot.complete = 1;
}

// A slot whose download was started and has not finished.
inline void SetInFlight(DownloadSlot& slot) {
  slot.status = E_PENDING;
  slot.complete = 0;
}

inline std::string QuotePage(const std::string& last, const std::string& change) {
  return "<wml><card><p>Last: " + last + "<br/>Chg: " + change + "<br/></p></card></wml>";
}

// A headline page of news service 2 with the given items.
inline std::string Service2Page(std::initializer_list<std::string> items) {
  std::string page = "<wml><card><select>";
  int n = 0;
  for (const std::string& item : items)
    page += "<option onpick=\"/x/" + std::to_string(++n) + "\" title=\"OK\">" + item + "</option>";
  return page + "</select></card></wml>";
}

// A headline page of news service 1 with the given items.
inline std::string Service1Page(std::initializer_list<std::string> items) {
  std::string page = "<wml><card><p>";
  int n = 0;
  for (const std::string& item : items)
    page += "<a href=\"/wmlabc/abcnewsstory?cat=us&amp;index=" + std::to_string(++n) +
            "&amp;carrier=generic&amp;browser=null\">" + item + "</a><br/>";
  return page + "</p></card></wml>";
}

inline std::u16string Line(const TickerState& state) { return state.tickerLine; }

inline std::u16string Range(const TickerState& state, std::uint32_t start, std::uint32_t end) {
  return Line(state).substr(start, end - start);
}

inline std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class ComposeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One record for the whole program, rebuilt in place: downloads started by an earlier
    // test may still report to its slots while a later test runs the event loop.
    static TickerState* record = new TickerState;
    record->~TickerState();
    state = new (record) TickerState;
    // The counters live as long as the library; each test starts them from known values.
    composeCount = 1;
    connectingCount = 0;
    SetClock(FIXED_TIME);
    SetPower(TRUE, AC_LINE_ONLINE, 100, BATTERY_LIFE_UNKNOWN);
    MEMORYSTATUS memory{};
    memory.dwMemoryLoad = 42;
    OverrideMemoryStatus(&memory);
  }
  void TearDown() override {
    OverrideLocalTime(nullptr);
    OverridePowerStatus(nullptr);
    OverrideMemoryStatus(nullptr);
  }

  static void SetClock(const SYSTEMTIME& time) { OverrideLocalTime(&time); }
  static void SetPower(BOOL succeeded, BYTE acLine, BYTE percent, DWORD seconds) {
    SYSTEM_POWER_STATUS_EX power{};
    power.ACLineStatus = acLine;
    power.BatteryLifePercent = percent;
    power.BatteryLifeTime = seconds;
    OverridePowerStatus(&power, succeeded);
  }
  // Only the news segment: date, time, status, weather off.
  void NewsOnly() { state->showDate = state->showTime = state->showPdaStatus = state->showWeather = 0; }
  void EnableOnly(std::initializer_list<std::int32_t> categories) {
    for (std::int32_t& enabled : state->newsEnabled) enabled = 0;
    for (std::int32_t c : categories) state->newsEnabled[c - 1] = 1;
  }

  TickerState* state = nullptr;
};
