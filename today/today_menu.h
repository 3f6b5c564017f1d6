// The Today screen's menu (right button) with its keys: each item's settings, the refresh and
// Quit.
#pragma once

#include "today_screen.h"

// Adds the menu to the screen's window. Quit (Ctrl+Q, Escape) asks the run to stop, so the
// program ends through the normal unload path and the items write their settings.
void AddScreenMenu(TodayScreen& screen);
