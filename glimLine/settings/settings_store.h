// The user's options in the registry: three keys under HKEY_LOCAL_MACHINE, one per page of
// the options sheet. Every failure is silent: what cannot be read keeps its value.
#pragma once

#include "coredll/types.h"

struct TickerState;

// Every stored value, in the order a save writes them: the five news flags, the twenty
// symbols and the update interval, then the eight values of the Misc key.
constexpr int SETTING_COUNT = 34;
constexpr DWORD SETTING_BYTES = 50;  // the largest value the store writes

// A value's type and first bytes, or its absence.
struct SettingBytes {
  bool present = false;
  DWORD type = 0;
  DWORD size = 0;  // may exceed SETTING_BYTES, when only the first bytes are kept
  BYTE data[SETTING_BYTES] = {};
};

// What this process knows of one stored value since it last loaded or saved it: what the
// registry held then, and what its option held then, as a save writes it. A save writes the
// options changed here since; any other value only where the registry still holds what was
// known, so that a value another process created, changed or removed meanwhile stays as that
// process left it.
struct StoredSetting {
  SettingBytes registry;
  SettingBytes option;
};

void LoadSettings(TickerState& state);
// Writes, in one change of the registry that is made whole or not at all, the options changed
// here since they were last loaded or saved, and the values that differ from the options
// where no other process changed them meanwhile.
void SaveSettings(const TickerState& state);
// The ticker text colour (0x00BBGGRR), the colour chooser's result.
COLORREF GetFontColor(const TickerState& state);
