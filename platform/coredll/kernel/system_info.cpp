/*
 * Answers the device's calls for local time, power state and memory state from the Linux clocks,
 * the power supply directory in sysfs and /proc/meminfo. Each getter first looks for an override
 * set through the functions at the end; power and memory then reuse a cached reading while it is
 * young enough, and local time does so with its zone only. Power takes two steps: the supplies are
 * gathered into one survey, and the status fields are worked out from it. Caches and overrides are
 * file-wide state, so the functions that change a path also drop the reading taken from the old
 * one.
 */
#include "coredll/system_info.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "coredll/test_hooks.h"

namespace {

constexpr const char* DEFAULT_POWER_SUPPLY_DIRECTORY = "/sys/class/power_supply";
constexpr const char* DEFAULT_MEM_INFO_PATH = "/proc/meminfo";

std::string powerSupplyDirectory = DEFAULT_POWER_SUPPLY_DIRECTORY;
std::string memInfoPath = DEFAULT_MEM_INFO_PATH;

bool localTimeOverridden = false;
SYSTEMTIME localTimeOverride{};
bool powerStatusOverridden = false;
BOOL powerStatusOverrideSucceeded = TRUE;
SYSTEM_POWER_STATUS_EX powerStatusOverride{};
bool memoryStatusOverridden = false;
MEMORYSTATUS memoryStatusOverride{};

// Readings taken without asking for a fresh one are reused for a while, as the device keeps
// its last battery and memory figures: reading the system files costs more than a whole
// ticker line. The time zone is looked up again at most once a minute.
constexpr long long POWER_READING_LIFETIME_MS = 2000;
constexpr long long MEMORY_READING_LIFETIME_MS = 1000;
constexpr long long TIME_ZONE_LIFETIME_MS = 60000;
// -1 stands for no reading yet, which IsFresh treats as stale; the setters of the paths put it
// back to force a new one.
long long powerReadAt = -1;
SYSTEM_POWER_STATUS_EX powerReading{};
long long memoryReadAt = -1;
MEMORYSTATUS memoryReading{};
long long timeZoneReadAt = -1;

long long MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A reading made at 1000 with a lifetime of 2000 is reused at 2999 and made again at 3000.
bool IsFresh(long long readAt, long long lifetime, long long now) { return readAt >= 0 && now - readAt < lifetime; }

// Reads a whole small file into text (terminated, cut to size - 1 bytes); false if unreadable.
bool ReadSmallFile(const char* path, char* text, std::size_t size) {
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  std::size_t length = 0;
  // read may return fewer bytes than asked, so it is repeated until the end, an error or a full
  // buffer; one byte stays free for the terminator. An error after the file was opened keeps what
  // came before it and still answers true.
  while (length + 1 < size) {
    const ssize_t count = read(file, text + length, size - 1 - length);
    if (count <= 0) break;
    length += static_cast<std::size_t>(count);
  }
  close(file);
  text[length] = 0;
  return true;
}

// One attribute of a power supply, without its trailing line end.
bool ReadSupplyText(const char* supply, const char* attribute, char* text, std::size_t size) {
  char path[4096];
  const int length = std::snprintf(path, sizeof path, "%s/%s/%s", powerSupplyDirectory.c_str(), supply, attribute);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) return false;
  if (!ReadSmallFile(path, text, size)) return false;
  std::size_t end = std::strlen(text);
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == ' ' || text[end - 1] == '\r')) --end;
  text[end] = 0;
  return true;
}

// A numeric attribute: the whole text must be one integer. Rates some drivers report as
// negative while discharging count by their size.
bool ReadSupplyNumber(const char* supply, const char* attribute, long long* value) {
  char text[64];
  if (!ReadSupplyText(supply, attribute, text, sizeof text)) return false;
  const char* end = text + std::strlen(text);
  long long parsed = 0;
  const auto result = std::from_chars(text, end, parsed);
  // On failure value keeps what the caller put there. A text of -1200000 gives 1200000.
  if (result.ec != std::errc() || result.ptr != end || result.ptr == text) return false;
  *value = parsed < 0 ? -parsed : parsed;
  return true;
}

bool SupplyTextIs(const char* supply, const char* attribute, const char* expected) {
  char text[64];
  // An attribute that cannot be read counts as not equal, so a battery without a scope or present
  // file is still taken as the machine's own.
  return ReadSupplyText(supply, attribute, text, sizeof text) && std::strcmp(text, expected) == 0;
}

// Stored and flowing charge of the batteries, summed, in one family of units: energy
// (µWh, µW) or charge (µAh, µA).
struct Reserve {
  long long now = 0;
  long long full = 0;
  long long rate = 0;
  // Tells an empty reserve from one that no battery reported.
  bool known = false;
};

void AddReserve(const char* supply, const char* nowName, const char* fullName, const char* rateName, Reserve* reserve) {
  long long value = 0;
  // A battery without a present amount adds nothing at all, since its full amount or rate alone
  // would distort the sums.
  if (!ReadSupplyNumber(supply, nowName, &value)) return;
  reserve->now += value;
  reserve->known = true;
  if (ReadSupplyNumber(supply, fullName, &value)) reserve->full += value;
  if (ReadSupplyNumber(supply, rateName, &value)) reserve->rate += value;
}

DWORD SecondsAt(long long amount, long long rate) {
  if (amount <= 0 || rate <= 0) return BATTERY_LIFE_UNKNOWN;
  // The units cancel out: 30000000 µWh at 10000000 µW are 3 hours, 10800 seconds. Without a
  // positive rate there is no estimate, which also keeps the division from zero.
  const long long seconds = amount * 3600 / rate;
  return seconds < static_cast<long long>(BATTERY_LIFE_UNKNOWN) ? static_cast<DWORD>(seconds) : BATTERY_LIFE_UNKNOWN;
}

BYTE ChargeFlag(BYTE percent, bool charging) {
  // The marker for an unknown percentage lies above 100, so it ends here and is not taken for a
  // high charge.
  if (percent > 100) return charging ? BATTERY_FLAG_CHARGING : BATTERY_FLAG_UNKNOWN;
  BYTE flag = 0;
  // 4 is critical, 5 to 32 low, 33 to 66 sets no level bit and 67 upwards is high.
  if (percent < 5)
    flag = BATTERY_FLAG_CRITICAL;
  else if (percent < 33)
    flag = BATTERY_FLAG_LOW;
  else if (percent > 66)
    flag = BATTERY_FLAG_HIGH;
  return charging ? flag | BATTERY_FLAG_CHARGING : flag;
}

// What the power supplies say, gathered over all of them.
struct SupplySurvey {
  int batteries = 0;
  long long capacitySum = 0;
  int capacityCount = 0;
  bool mainsFound = false;
  bool mainsOnline = false;
  bool charging = false;
  bool discharging = false;
  bool externallyPowered = false;  // a battery status that implies a charger is attached
  Reserve energy;
  Reserve charge;
};

void NoteMains(const char* supply, SupplySurvey& survey) {
  // Set even if the online attribute cannot be read; AcLineOf then says offline. With several
  // mains supplies one online is enough.
  survey.mainsFound = true;
  long long online = 0;
  if (ReadSupplyNumber(supply, "online", &online) && online != 0) survey.mainsOnline = true;
}

void NoteBattery(const char* supply, SupplySurvey& survey) {
  ++survey.batteries;
  long long capacity = 0;
  if (ReadSupplyNumber(supply, "capacity", &capacity) && capacity <= 100) {
    survey.capacitySum += capacity;
    ++survey.capacityCount;
  }
  char state[64];
  if (ReadSupplyText(supply, "status", state, sizeof state)) {
    if (std::strcmp(state, "Charging") == 0) survey.charging = true;
    if (std::strcmp(state, "Discharging") == 0) survey.discharging = true;
    if (std::strcmp(state, "Charging") == 0 || std::strcmp(state, "Full") == 0 ||
        std::strcmp(state, "Not charging") == 0) {
      survey.externallyPowered = true;
    }
  }
  // Energy and charge are kept apart because their units cannot be added; ReadPowerStatus picks
  // one of the two for the whole status.
  AddReserve(supply, "energy_now", "energy_full", "power_now", &survey.energy);
  AddReserve(supply, "charge_now", "charge_full", "current_now", &survey.charge);
}

SupplySurvey SurveySupplies() {
  SupplySurvey survey;
  DIR* directory = opendir(powerSupplyDirectory.c_str());
  // A machine without this directory gives an empty survey, which ReadPowerStatus reports as mains
  // power and no battery.
  if (directory == nullptr) return survey;
  while (const dirent* entry = readdir(directory)) {
    const char* supply = entry->d_name;
    if (supply[0] == '.') continue;
    if (SupplyTextIs(supply, "type", "Mains")) {
      NoteMains(supply, survey);
    } else if (SupplyTextIs(supply, "type", "Battery")) {
      // Batteries of attached devices (a mouse, a pen) say so; a removed battery is absent.
      if (SupplyTextIs(supply, "scope", "Device") || SupplyTextIs(supply, "present", "0")) continue;
      NoteBattery(supply, survey);
    }
  }
  closedir(directory);
  return survey;
}

// Every field unknown, the backup battery included.
SYSTEM_POWER_STATUS_EX UnknownPowerStatus() {
  // The line status, battery flag and battery percentage are left at zero here; ReadPowerStatus
  // sets them on both its paths.
  SYSTEM_POWER_STATUS_EX status{};
  status.BackupBatteryFlag = BATTERY_FLAG_UNKNOWN;
  status.BackupBatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
  status.BackupBatteryLifeTime = BATTERY_LIFE_UNKNOWN;
  status.BackupBatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
  status.BatteryLifeTime = BATTERY_LIFE_UNKNOWN;
  status.BatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
  return status;
}

// A mains supply tells; without one, a discharging battery means offline and a charged or
// charging one online.
BYTE AcLineOf(const SupplySurvey& survey) {
  if (survey.mainsFound) return survey.mainsOnline ? AC_LINE_ONLINE : AC_LINE_OFFLINE;
  if (survey.discharging) return AC_LINE_OFFLINE;
  return survey.externallyPowered ? AC_LINE_ONLINE : AC_LINE_UNKNOWN;
}

// The batteries' own percentages averaged, else the stored share of the full reserve.
BYTE ChargePercentOf(const SupplySurvey& survey, const Reserve& reserve) {
  // Adding half the count rounds to the nearest: 80 and 85 give (165 + 1) / 2 = 83. Each battery
  // counts the same, whatever its size.
  if (survey.capacityCount > 0)
    return static_cast<BYTE>((survey.capacitySum + survey.capacityCount / 2) / survey.capacityCount);
  // A stored amount above the full one, as when a battery gives no full amount, leaves the
  // percentage unknown. 2 of 3 give (200 + 1) / 3 = 67.
  if (reserve.full > 0 && reserve.now <= reserve.full)
    return static_cast<BYTE>((reserve.now * 100 + reserve.full / 2) / reserve.full);
  return BATTERY_PERCENTAGE_UNKNOWN;
}

void ReadPowerStatus(SYSTEM_POWER_STATUS_EX* status) {
  *status = UnknownPowerStatus();
  const SupplySurvey survey = SurveySupplies();
  if (survey.batteries == 0) {
    status->ACLineStatus = AC_LINE_ONLINE;
    status->BatteryFlag = BATTERY_FLAG_NO_BATTERY;
    status->BatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
    return;
  }
  status->ACLineStatus = AcLineOf(survey);
  const Reserve& reserve = survey.energy.known ? survey.energy : survey.charge;
  status->BatteryLifePercent = ChargePercentOf(survey, reserve);
  status->BatteryFlag = ChargeFlag(status->BatteryLifePercent, survey.charging);
  // Otherwise both times keep the unknown value from UnknownPowerStatus: while charging, the rate
  // does not say how long the battery will last.
  if (survey.discharging && status->ACLineStatus != AC_LINE_ONLINE) {
    status->BatteryLifeTime = SecondsAt(reserve.now, reserve.rate);
    status->BatteryFullLifeTime = SecondsAt(reserve.full, reserve.rate);
  }
}

// A "Name:   1234 kB" line of meminfo, in kB; false when the name is not there.
bool FindMemInfoValue(const char* text, const char* name, unsigned long long* kilobytes) {
  const std::size_t nameLength = std::strlen(name);
  for (const char* line = text; *line != 0;) {
    if (std::strncmp(line, name, nameLength) == 0 && line[nameLength] == ':') {
      const char* digits = line + nameLength + 1;
      while (*digits == ' ' || *digits == '\t') ++digits;
      const char* end = digits;
      while (*end >= '0' && *end <= '9') ++end;
      // A line without digits, or with a number too large, also answers false and leaves kilobytes
      // as it was.
      return std::from_chars(digits, end, *kilobytes).ec == std::errc();
    }
    const char* next = std::strchr(line, '\n');
    if (next == nullptr) break;
    line = next + 1;
  }
  return false;
}

DWORD BytesOf(unsigned long long kilobytes) {
  // The largest count whose bytes fit 32 bits is 4194303; from 4194304 kB, 4 GB, the result is
  // held at 0xFFFFFFFF instead of wrapping round to 0.
  constexpr unsigned long long LIMIT = 0xFFFFFFFFULL / 1024;
  return kilobytes > LIMIT ? 0xFFFFFFFFu : static_cast<DWORD>(kilobytes * 1024);
}

void ReadMemoryStatus(MEMORYSTATUS* status) {
  *status = MEMORYSTATUS{};
  status->dwLength = sizeof(MEMORYSTATUS);
  char text[16384];
  // An unreadable file or a missing total leaves every field but the length at zero.
  if (!ReadSmallFile(memInfoPath.c_str(), text, sizeof text)) return;
  unsigned long long total = 0;
  unsigned long long available = 0;
  unsigned long long swapTotal = 0;
  unsigned long long swapFree = 0;
  if (!FindMemInfoValue(text, "MemTotal", &total) || total == 0) return;
  // Kernels before 3.14 have no MemAvailable; free memory is the nearest they offer.
  if (!FindMemInfoValue(text, "MemAvailable", &available)) FindMemInfoValue(text, "MemFree", &available);
  // The values are unsigned, so an available amount above the total would make the subtraction
  // below wrap.
  if (available > total) available = total;
  FindMemInfoValue(text, "SwapTotal", &swapTotal);
  FindMemInfoValue(text, "SwapFree", &swapFree);
  // Rounded to the nearest percent: 8000 in all with 3000 available give (500000 + 4000) / 8000 =
  // 63.
  status->dwMemoryLoad = static_cast<DWORD>(((total - available) * 100 + total / 2) / total);
  status->dwTotalPhys = BytesOf(total);
  status->dwAvailPhys = BytesOf(available);
  status->dwTotalPageFile = BytesOf(swapTotal);
  status->dwAvailPageFile = BytesOf(swapFree);
}

}  // namespace

void GetLocalTime(SYSTEMTIME* time) {
  if (time == nullptr) return;
  if (localTimeOverridden) {
    *time = localTimeOverride;
    return;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long nowMs = MonotonicMilliseconds();
  if (!IsFresh(timeZoneReadAt, TIME_ZONE_LIFETIME_MS, nowMs)) {
    tzset();  // follow a change of the machine's time zone
    timeZoneReadAt = nowMs;
  }
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  time->wYear = static_cast<WORD>(local.tm_year + 1900);
  time->wMonth = static_cast<WORD>(local.tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  time->wDay = static_cast<WORD>(local.tm_mday);
  time->wHour = static_cast<WORD>(local.tm_hour);
  time->wMinute = static_cast<WORD>(local.tm_min);
  // A leap second (60) shows as 59, the range the device's field has.
  time->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
  time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

BOOL GetSystemPowerStatusEx(SYSTEM_POWER_STATUS_EX* status, BOOL update) {
  if (status == nullptr) return FALSE;
  // The override comes before the cache, so even update does not reach the system files. A failing
  // override leaves status untouched.
  if (powerStatusOverridden) {
    if (!powerStatusOverrideSucceeded) return FALSE;
    *status = powerStatusOverride;
    return TRUE;
  }
  const long long now = MonotonicMilliseconds();
  // A forced update also renews the cached reading, so later calls without update share it.
  if (update || !IsFresh(powerReadAt, POWER_READING_LIFETIME_MS, now)) {
    ReadPowerStatus(&powerReading);
    powerReadAt = now;
  }
  *status = powerReading;
  return TRUE;
}

void GlobalMemoryStatus(MEMORYSTATUS* status) {
  if (status == nullptr) return;
  if (memoryStatusOverridden) {
    *status = memoryStatusOverride;
    return;
  }
  const long long now = MonotonicMilliseconds();
  // Unlike the power call there is no way to force a reading here; a new one waits for the
  // lifetime to run out or for SetMemInfoPath.
  if (!IsFresh(memoryReadAt, MEMORY_READING_LIFETIME_MS, now)) {
    ReadMemoryStatus(&memoryReading);
    memoryReadAt = now;
  }
  *status = memoryReading;
}

void OverrideLocalTime(const SYSTEMTIME* time) {
  localTimeOverridden = time != nullptr;
  if (time != nullptr) localTimeOverride = *time;
}

void OverridePowerStatus(const SYSTEM_POWER_STATUS_EX* status, BOOL succeeded) {
  // A null status with succeeded FALSE still overrides, to make the call fail; only null with
  // success lifts the override.
  powerStatusOverridden = status != nullptr || !succeeded;
  powerStatusOverrideSucceeded = succeeded;
  if (status != nullptr) powerStatusOverride = *status;
}

void OverrideMemoryStatus(const MEMORYSTATUS* status) {
  memoryStatusOverridden = status != nullptr;
  if (status != nullptr) memoryStatusOverride = *status;
}

void SetPowerSupplyDirectory(const char* path) {
  powerSupplyDirectory = path != nullptr ? path : DEFAULT_POWER_SUPPLY_DIRECTORY;
  // Without this a reading from the old directory would be handed out for up to two seconds.
  powerReadAt = -1;
}

void SetMemInfoPath(const char* path) {
  memInfoPath = path != nullptr ? path : DEFAULT_MEM_INFO_PATH;
  memoryReadAt = -1;
}
