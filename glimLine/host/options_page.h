// The item's page in the Today screen's settings (dialog 500): the banner, two lines of
// product information and the "Options" button that opens the options sheet.
#pragma once

#include "coredll/types.h"
#include "coredll/windows.h"

// The page's dialog procedure, exported by ordinal 241. Closing the page posts a tap at
// x 0 to the item window, which resumes the strip and captures its background again.
LRESULT CustomItemOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
