// The user's options in the registry: three keys under HKEY_LOCAL_MACHINE, one per page of
// the options sheet. Every failure is silent: what cannot be read keeps its value.
#pragma once

#include "coredll/types.h"

struct TickerState;

// Every stored value, in the order a save writes them: the five news flags, the twenty
// symbols and the update interval, then the eight values of the Misc key.
constexpr int SETTING_COUNT = 34;
constexpr DWORD SETTING_BYTES = 50;  // the largest value the store writes

// A value as the registry held it when this process last loaded or saved it. A save writes
// only the values whose type or bytes differ from it, so a value changed by another process
// meanwhile, and not here, stays as that process left it.
struct StoredSetting {
  bool present = false;
  DWORD type = 0;
  DWORD size = 0;  // may exceed SETTING_BYTES, when only the first bytes are kept
  BYTE data[SETTING_BYTES] = {};
};

void LoadSettings(TickerState& state);
// Writes the values that differ from the registry's as last loaded or saved, in one change
// of the registry that is made whole or not at all.
void SaveSettings(const TickerState& state);
// The ticker text colour (0x00BBGGRR), the colour chooser's result.
COLORREF GetFontColor(const TickerState& state);
