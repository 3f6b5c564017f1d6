/*
 * Each test builds a throwaway directory that imitates Linux's power supply tree or its meminfo
 * file, points the library at it through the test hooks, calls the public Windows-style functions
 * and compares the filled structures. The hooks change state that outlasts a single call, so the
 * shared fixture resets them after every test. Power and memory readings are also kept for a while
 * between calls, which is why the order of writing files, setting a path and reading matters
 * throughout.
 */
#include "coredll/system_info.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "coredll/host.h"
#include "coredll/test_hooks.h"

namespace {

using FixtureFiles = std::vector<std::pair<const char*, const char*>>;

// Writes each relative path with its content under root (supply attributes end in a line feed as in sysfs).
void WriteFixture(const QString& root, const FixtureFiles& files) {
  // The files are written in list order, and each one is closed at the end of its iteration, so
  // its content is on disk before the function under test looks for it.
  for (const auto& [path, content] : files) {
    const QString full = root + "/" + path;
    QDir().mkpath(QFileInfo(full).path());
    QFile file(full);
    // A fatal assertion leaves only this helper; the calling test carries on with an incomplete
    // tree, though it is still marked as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
}

// One imitation power supply tree and the status expected from it.
struct PowerCase {
  const char* name;
  FixtureFiles files;
  // A mains supply's online value decides this when there is one. Otherwise the battery status
  // does: Discharging means offline, Full means online, and an unreadable status gives unknown.
  // With no battery that counts, the answer is online.
  BYTE acLine;
  // The level picks the flag: 3 percent is critical, 20 is low, 40 to 57 in these cases set no
  // bit, and 80 or more is high. Charging is combined with the level bit.
  BYTE flag;
  // Taken from capacity, or else from energy: 25000000 of 50000000 gives 50. Two batteries at 40
  // and 60 give 50. 255 stands for unknown.
  BYTE percent;
  // Seconds left while discharging, the amount now divided by the rate: 28500000 / 13680000 * 3600
  // = 7500. The sign of a current is ignored, so 2500000 at -1200000 gives 7500 too.
  DWORD lifeTime;
  // Seconds from a full battery at the same rate, with the fraction dropped: 50000000 / 13680000 *
  // 3600 = 13157.9 becomes 13157.
  DWORD fullLifeTime;
};

constexpr DWORD UNKNOWN = BATTERY_LIFE_UNKNOWN;

// Besides the ordinary readings, the cases pin down the gaps. A rate of zero yields unknown times,
// and so does charging, even with energy and power present. A supply with scope Device, or with
// present at 0, does not count as a battery. Two batteries are added together: 20000000 + 30000000
// at 10000000 lasts 5 hours, or 18000 seconds, although only one of them reports a rate.
const PowerCase POWER_CASES[] = {
    {"no supplies", {}, AC_LINE_ONLINE, BATTERY_FLAG_NO_BATTERY, 255, UNKNOWN, UNKNOWN},
    {"mains only",
     {{"AC/type", "Mains\n"}, {"AC/online", "1\n"}},
     AC_LINE_ONLINE,
     BATTERY_FLAG_NO_BATTERY,
     255,
     UNKNOWN,
     UNKNOWN},
    {"discharging, energy and power",
     {{"AC/type", "Mains\n"},
      {"AC/online", "0\n"},
      {"BAT0/type", "Battery\n"},
      {"BAT0/status", "Discharging\n"},
      {"BAT0/capacity", "57\n"},
      {"BAT0/energy_now", "28500000\n"},
      {"BAT0/energy_full", "50000000\n"},
      {"BAT0/power_now", "13680000\n"}},
     AC_LINE_OFFLINE,
     0,
     57,
     7500,
     13157},
    {"discharging, charge and negative current, no mains supply",
     {{"BAT1/type", "Battery\n"},
      {"BAT1/status", "Discharging\n"},
      {"BAT1/capacity", "20\n"},
      {"BAT1/charge_now", "2500000\n"},
      {"BAT1/charge_full", "4000000\n"},
      {"BAT1/current_now", "-1200000\n"}},
     AC_LINE_OFFLINE,
     BATTERY_FLAG_LOW,
     20,
     7500,
     12000},
    {"charging on mains",
     {{"AC/type", "Mains\n"},
      {"AC/online", "1\n"},
      {"BAT0/type", "Battery\n"},
      {"BAT0/status", "Charging\n"},
      {"BAT0/capacity", "80\n"},
      {"BAT0/energy_now", "40000000\n"},
      {"BAT0/power_now", "20000000\n"}},
     AC_LINE_ONLINE,
     BATTERY_FLAG_HIGH | BATTERY_FLAG_CHARGING,
     80,
     UNKNOWN,
     UNKNOWN},
    {"no power reading",
     {{"BAT0/type", "Battery\n"},
      {"BAT0/status", "Discharging\n"},
      {"BAT0/capacity", "3\n"},
      {"BAT0/energy_now", "1000\n"},
      {"BAT0/power_now", "0\n"}},
     AC_LINE_OFFLINE,
     BATTERY_FLAG_CRITICAL,
     3,
     UNKNOWN,
     UNKNOWN},
    {"percent from energy without capacity",
     {{"BAT0/type", "Battery\n"},
      {"BAT0/status", "Discharging\n"},
      {"BAT0/energy_now", "25000000\n"},
      {"BAT0/energy_full", "50000000\n"}},
     AC_LINE_OFFLINE,
     0,
     50,
     UNKNOWN,
     UNKNOWN},
    {"full without mains supply",
     {{"BAT0/type", "Battery\n"}, {"BAT0/status", "Full\n"}, {"BAT0/capacity", "100\n"}},
     AC_LINE_ONLINE,
     BATTERY_FLAG_HIGH,
     100,
     UNKNOWN,
     UNKNOWN},
    {"unreadable values",
     {{"BAT0/type", "Battery\n"},
      {"BAT0/status", "???\n"},
      {"BAT0/capacity", "lots\n"},
      {"BAT0/energy_now", "12abc\n"},
      {"BAT0/power_now", "\n"}},
     AC_LINE_UNKNOWN,
     BATTERY_FLAG_UNKNOWN,
     255,
     UNKNOWN,
     UNKNOWN},
    {"device battery and removed battery left out",
     {{"hid-mouse/type", "Battery\n"},
      {"hid-mouse/scope", "Device\n"},
      {"hid-mouse/status", "Discharging\n"},
      {"hid-mouse/capacity", "10\n"},
      {"BAT0/type", "Battery\n"},
      {"BAT0/present", "0\n"}},
     AC_LINE_ONLINE,
     BATTERY_FLAG_NO_BATTERY,
     255,
     UNKNOWN,
     UNKNOWN},
    {"two batteries",
     {{"BAT0/type", "Battery\n"},
      {"BAT0/status", "Discharging\n"},
      {"BAT0/capacity", "40\n"},
      {"BAT0/energy_now", "20000000\n"},
      {"BAT0/power_now", "10000000\n"},
      {"BAT1/type", "Battery\n"},
      {"BAT1/status", "Unknown\n"},
      {"BAT1/capacity", "60\n"},
      {"BAT1/energy_now", "30000000\n"}},
     AC_LINE_OFFLINE,
     0,
     50,
     18000,
     UNKNOWN},
};

class SystemInfo : public ::testing::Test {
 protected:
  // Runs after a failed fatal assertion as well, so a directory or override set by one test cannot
  // leak into the next.
  void TearDown() override {
    SetPowerSupplyDirectory(nullptr);
    SetMemInfoPath(nullptr);
    OverrideLocalTime(nullptr);
    OverridePowerStatus(nullptr);
    OverrideMemoryStatus(nullptr);
  }
};

TEST_F(SystemInfo, ReadsPowerStatusFromPowerSupplyTrees) {
  for (const PowerCase& c : POWER_CASES) {
    SCOPED_TRACE(c.name);
    QTemporaryDir root;
    WriteFixture(root.path(), c.files);
    // The loop reads without asking for an update, so it depends on this call dropping the reading
    // kept from the previous case.
    SetPowerSupplyDirectory(root.path().toUtf8().constData());
    SYSTEM_POWER_STATUS_EX status{};
    ASSERT_EQ(GetSystemPowerStatusEx(&status, FALSE), TRUE);
    EXPECT_EQ(status.ACLineStatus, c.acLine);
    EXPECT_EQ(status.BatteryFlag, c.flag);
    EXPECT_EQ(status.BatteryLifePercent, c.percent);
    EXPECT_EQ(status.BatteryLifeTime, c.lifeTime);
    EXPECT_EQ(status.BatteryFullLifeTime, c.fullLifeTime);
    // No case supplies a backup battery, so its fields must come back as unknown whatever the main
    // battery says.
    EXPECT_EQ(status.BackupBatteryLifePercent, BATTERY_PERCENTAGE_UNKNOWN);
    EXPECT_EQ(status.BackupBatteryLifeTime, UNKNOWN);
  }
  // A directory that is missing must look the same as an empty one: on mains, with no known
  // percentage, and the call still succeeds.
  SetPowerSupplyDirectory("/nonexistent/power_supply");
  SYSTEM_POWER_STATUS_EX status{};
  ASSERT_EQ(GetSystemPowerStatusEx(&status, TRUE), TRUE);
  EXPECT_EQ(status.ACLineStatus, AC_LINE_ONLINE);
  EXPECT_EQ(status.BatteryLifePercent, BATTERY_PERCENTAGE_UNKNOWN);
  EXPECT_EQ(GetSystemPowerStatusEx(nullptr, FALSE), FALSE);
}

TEST_F(SystemInfo, ReadingsWithoutAnUpdateAreReusedForAWhile) {
  QTemporaryDir root;
  // These values have no closing line feed, so the reader must accept both forms.
  WriteFixture(root.path(), {{"BAT0/type", "Battery"}, {"BAT0/capacity", "57"}, {"BAT0/status", "Discharging"}});
  SetPowerSupplyDirectory(root.path().toUtf8().constData());
  SYSTEM_POWER_STATUS_EX status{};
  ASSERT_EQ(GetSystemPowerStatusEx(&status, FALSE), TRUE);
  EXPECT_EQ(status.BatteryLifePercent, 57);
  QFile::remove(root.filePath("BAT0/capacity"));
  WriteFixture(root.path(), {{"BAT0/capacity", "56"}});
  // The file now says 56, but without an update the kept 57 is returned.
  ASSERT_EQ(GetSystemPowerStatusEx(&status, FALSE), TRUE);
  EXPECT_EQ(status.BatteryLifePercent, 57);
  ASSERT_EQ(GetSystemPowerStatusEx(&status, TRUE), TRUE);  // a fresh reading is asked for
  EXPECT_EQ(status.BatteryLifePercent, 56);

  const QString memInfo = root.filePath("meminfo");
  WriteFixture(root.path(), {{"meminfo", "MemTotal: 100 kB\nMemAvailable: 50 kB\n"}});
  SetMemInfoPath(memInfo.toUtf8().constData());
  MEMORYSTATUS memory{};
  GlobalMemoryStatus(&memory);
  QFile::remove(memInfo);
  WriteFixture(root.path(), {{"meminfo", "MemTotal: 100 kB\nMemAvailable: 10 kB\n"}});
  // This call has no update argument, so the kept reading must win: 50 of 100 kB in use gives 50,
  // where a fresh read would give 90.
  GlobalMemoryStatus(&memory);
  EXPECT_EQ(memory.dwMemoryLoad, 50u);
}

TEST_F(SystemInfo, ReadsMemoryLoadFromMemInfo) {
  const struct {
    const char* name;
    const char* content;
    // Percent in use, rounded to nearest: 2 of 3 kB is 66.7, so 67. It is worked out from the full
    // sizes, so it stays 50 when both byte counts are capped.
    DWORD load;
    // Bytes, from kB times 1024, capped at 0xFFFFFFFF when they do not fit in 32 bits.
    DWORD totalPhys;
    // MemAvailable, or MemFree without it, and no more than the total: 5000 kB of 1000 kB is
    // reported as 1024000.
    DWORD availPhys;
    DWORD totalPageFile;
  } cases[] = {
      {"plain", "MemTotal:  1000 kB\nMemFree:  100 kB\nMemAvailable:  250 kB\nSwapTotal: 2048 kB\nSwapFree: 1024 kB\n",
       75, 1024000, 256000, 2097152},
      {"rounded to nearest", "MemTotal: 3 kB\nMemAvailable: 1 kB\n", 67, 3072, 1024, 0},
      {"free memory without MemAvailable", "MemTotal: 1000 kB\nMemFree: 400 kB\n", 60, 1024000, 409600, 0},
      {"more available than total", "MemTotal: 1000 kB\nMemAvailable: 5000 kB\n", 0, 1024000, 1024000, 0},
      {"sizes beyond 32 bits", "MemTotal: 24683500 kB\nMemAvailable: 12341750 kB\n", 50, 0xFFFFFFFF, 0xFFFFFFFF, 0},
      {"name must match whole", "XMemTotal: 9 kB\nMemTotal: 100 kB\nMemAvailableX: 99 kB\nMemAvailable: 10 kB\n", 90,
       102400, 10240, 0},
      {"no total", "MemAvailable: 10 kB\n", 0, 0, 0, 0},
      {"garbage", "\x01\x02 MemTotal\nMemTotal: lots\n", 0, 0, 0, 0},
  };
  QTemporaryDir root;
  const QString path = root.filePath("meminfo");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path);
    WriteFixture(root.path(), {{"meminfo", c.content}});
    SetMemInfoPath(path.toUtf8().constData());  // also forgets the last reading
    MEMORYSTATUS status{};
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwLength, sizeof(MEMORYSTATUS));
    EXPECT_EQ(status.dwMemoryLoad, c.load);
    EXPECT_EQ(status.dwTotalPhys, c.totalPhys);
    EXPECT_EQ(status.dwAvailPhys, c.availPhys);
    EXPECT_EQ(status.dwTotalPageFile, c.totalPageFile);
  }
  SetMemInfoPath(root.filePath("missing").toUtf8().constData());
  MEMORYSTATUS missing{};
  // A non-zero start shows that a missing file makes the call write 0 rather than leave the field
  // alone.
  missing.dwMemoryLoad = 42;
  GlobalMemoryStatus(&missing);
  EXPECT_EQ(missing.dwMemoryLoad, 0u);
  EXPECT_EQ(missing.dwLength, sizeof(MEMORYSTATUS));
}

TEST_F(SystemInfo, LocalTimeFollowsTheTimeZone) {
  const char* previous = std::getenv("TZ");
  // Copied because the text getenv points to may not survive the setenv below.
  const std::string saved = previous != nullptr ? previous : "";
  setenv("TZ", "XYZ-05:30", 1);  // five and a half hours east of UTC
  SYSTEMTIME local{};
  std::time_t before;
  std::time_t after;
  // Repeats until the second is the same on both sides of the call, so the local time read in
  // between belongs to exactly that second.
  do {
    before = std::time(nullptr);
    GetLocalTime(&local);
    after = std::time(nullptr);
  } while (before != after);
  // An unset variable and an empty one mean different zones, so each is put back as it was.
  if (previous != nullptr)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();

  // Adding the offset and then splitting as UTC gives the expected local fields without using the
  // zone code under test.
  const std::time_t shifted = before + 5 * 3600 + 30 * 60;
  std::tm expected{};
  gmtime_r(&shifted, &expected);
  EXPECT_EQ(local.wYear, expected.tm_year + 1900);
  EXPECT_EQ(local.wMonth, expected.tm_mon + 1);
  EXPECT_EQ(local.wDay, expected.tm_mday);
  EXPECT_EQ(local.wDayOfWeek, expected.tm_wday);
  EXPECT_EQ(local.wHour, expected.tm_hour);
  EXPECT_EQ(local.wMinute, expected.tm_min);
  EXPECT_EQ(local.wSecond, expected.tm_sec);
  EXPECT_LT(local.wMilliseconds, 1000);
}

TEST_F(SystemInfo, OverridesReplaceAndRestoreTheReadings) {
  // A Thursday at 00:05:09.
  const SYSTEMTIME thursday{2026, 1, 4, 1, 0, 5, 9, 0};
  OverrideLocalTime(&thursday);
  SYSTEMTIME time{};
  GetLocalTime(&time);
  // Compares all fields at once, including the weekday, which stands third in the structure,
  // before the day.
  EXPECT_EQ(std::memcmp(&time, &thursday, sizeof time), 0);
  OverrideLocalTime(nullptr);
  GetLocalTime(&time);
  EXPECT_GE(time.wYear, 2024);

  QTemporaryDir empty;
  SetPowerSupplyDirectory(empty.path().toUtf8().constData());
  SYSTEM_POWER_STATUS_EX battery{};
  battery.ACLineStatus = AC_LINE_OFFLINE;
  battery.BatteryLifePercent = 57;
  battery.BatteryLifeTime = 125 * 60;
  OverridePowerStatus(&battery);
  SYSTEM_POWER_STATUS_EX status{};
  ASSERT_EQ(GetSystemPowerStatusEx(&status, FALSE), TRUE);
  EXPECT_EQ(status.ACLineStatus, AC_LINE_OFFLINE);
  EXPECT_EQ(status.BatteryLifePercent, 57);
  EXPECT_EQ(status.BatteryLifeTime, 7500u);

  SYSTEM_POWER_STATUS_EX unknown{};
  unknown.ACLineStatus = AC_LINE_UNKNOWN;
  unknown.BatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
  unknown.BatteryLifeTime = BATTERY_LIFE_UNKNOWN;
  OverridePowerStatus(&unknown);
  ASSERT_EQ(GetSystemPowerStatusEx(&status, FALSE), TRUE);
  EXPECT_EQ(status.ACLineStatus, AC_LINE_UNKNOWN);
  EXPECT_EQ(status.BatteryLifeTime, BATTERY_LIFE_UNKNOWN);

  // The second argument is what the overridden call returns; the next pair shows that FALSE works
  // without a status as well.
  OverridePowerStatus(&battery, FALSE);
  EXPECT_EQ(GetSystemPowerStatusEx(&status, FALSE), FALSE);
  OverridePowerStatus(nullptr, FALSE);
  EXPECT_EQ(GetSystemPowerStatusEx(&status, FALSE), FALSE);
  OverridePowerStatus(nullptr);
  ASSERT_EQ(GetSystemPowerStatusEx(&status, FALSE), TRUE);
  EXPECT_EQ(status.BatteryFlag, BATTERY_FLAG_NO_BATTERY);  // the empty fixture again

  QTemporaryDir memory;
  WriteFixture(memory.path(), {{"meminfo", "MemTotal: 100 kB\nMemAvailable: 20 kB\n"}});
  SetMemInfoPath(memory.filePath("meminfo").toUtf8().constData());
  MEMORYSTATUS fixed{};
  fixed.dwMemoryLoad = 33;
  OverrideMemoryStatus(&fixed);
  MEMORYSTATUS read{};
  GlobalMemoryStatus(&read);
  EXPECT_EQ(read.dwMemoryLoad, 33u);
  OverrideMemoryStatus(nullptr);
  GlobalMemoryStatus(&read);
  // The file set before the override is read again: 80 of 100 kB in use.
  EXPECT_EQ(read.dwMemoryLoad, 80u);
}

}  // namespace
