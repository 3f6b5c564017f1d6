// The user's options in the registry: three keys under HKEY_LOCAL_MACHINE, one per page of
// the options sheet. Every failure is silent: what cannot be read keeps its value.
#pragma once

#include "coredll/types.h"

struct TickerState;

void LoadSettings(TickerState& state);
void SaveSettings(const TickerState& state);
// The ticker text colour (0x00BBGGRR), the colour chooser's result.
COLORREF GetFontColor(const TickerState& state);
