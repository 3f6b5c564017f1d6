// The ticker's font, made for the Font Size option.
#pragma once

#include "coredll/types.h"

// Remakes tickerFont for the current Font Size.
void CreateTickerFont(HWND item);
// Destroys the font CreateTickerFont made last (at the library's unload); tickerFont is then
// none.
void DeleteTickerFont();
