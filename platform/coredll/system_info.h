// Local time, power status and memory load, read from the host machine.
// Tests put fixed values in place of each through the Override functions.
#pragma once

#include "types.h"

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;      // 1 to 12
  WORD wDayOfWeek;  // 0 = Sunday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

constexpr BYTE AC_LINE_OFFLINE = 0;
constexpr BYTE AC_LINE_ONLINE = 1;
constexpr BYTE AC_LINE_UNKNOWN = 0xFF;
constexpr BYTE BATTERY_PERCENTAGE_UNKNOWN = 0xFF;
constexpr DWORD BATTERY_LIFE_UNKNOWN = 0xFFFFFFFF;

struct SYSTEM_POWER_STATUS_EX {
  BYTE ACLineStatus;
  BYTE BatteryFlag;
  BYTE BatteryLifePercent;
  BYTE Reserved1;
  DWORD BatteryLifeTime;      // seconds
  DWORD BatteryFullLifeTime;  // seconds
  BYTE Reserved2;
  BYTE BackupBatteryFlag;
  BYTE BackupBatteryLifePercent;
  BYTE Reserved3;
  DWORD BackupBatteryLifeTime;
  DWORD BackupBatteryFullLifeTime;
};

struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;  // percent
  DWORD dwTotalPhys;
  DWORD dwAvailPhys;
  DWORD dwTotalPageFile;
  DWORD dwAvailPageFile;
  DWORD dwTotalVirtual;
  DWORD dwAvailVirtual;
};

void GetLocalTime(SYSTEMTIME* time);
// The battery from /sys/class/power_supply; a machine without a battery reports AC line 1.
BOOL GetSystemPowerStatusEx(SYSTEM_POWER_STATUS_EX* status, BOOL update);
// Memory load from /proc/meminfo (MemTotal, MemAvailable).
void GlobalMemoryStatus(MEMORYSTATUS* status);

// Fixed values for tests; a null pointer returns to the real reading.
void OverrideLocalTime(const SYSTEMTIME* time);
// succeeded FALSE makes GetSystemPowerStatusEx fail.
void OverridePowerStatus(const SYSTEM_POWER_STATUS_EX* status, BOOL succeeded = TRUE);
void OverrideMemoryStatus(const MEMORYSTATUS* status);
// Where the power-supply and meminfo readers look (tests point them at a fixture tree).
void SetPowerSupplyDirectory(const char* path);
void SetMemInfoPath(const char* path);
