// The common colour chooser. It is the toolkit's colour dialog, run application-modal
// (so a test finds it as the active modal widget).
#pragma once

#include "coredll/types.h"

constexpr DWORD CC_RGBINIT = 0x1;
constexpr DWORD CC_FULLOPEN = 0x2;
constexpr DWORD CC_PREVENTFULLOPEN = 0x4;

// The device's record is 36 bytes; lStructSize holds that value here too.
constexpr DWORD CHOOSECOLOR_RECORD_SIZE = 36;

using LPCCHOOKPROC = UINT (*)(HWND, UINT, WPARAM, LPARAM);

struct CHOOSECOLORW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;  // 16 custom colours
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
};

// Shows the chooser, starting at rgbResult with CC_RGBINIT, with the 16 custom colours of
// lpCustColors. On confirmation writes the chosen colour into rgbResult and the custom
// colours back, and answers TRUE; on cancel changes nothing and answers FALSE. FALSE too
// for a record whose lStructSize is neither CHOOSECOLOR_RECORD_SIZE nor its size here.
DEVICE_API BOOL ChooseColor(CHOOSECOLORW* chooser);
