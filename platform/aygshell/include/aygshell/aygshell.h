// The handheld shell's dialog services: full-screen dialogs with a Done button, and the
// OK button in a dialog's title bar. Both buttons send WM_COMMAND IDOK to the dialog;
// so does closing the dialog's window while such a button is shown.
#pragma once

#include "coredll/types.h"

constexpr DWORD SHIDIM_FLAGS = 0x0001;

constexpr DWORD SHIDIF_DONEBUTTON = 0x0001;
constexpr DWORD SHIDIF_SIZEDLG = 0x0002;
constexpr DWORD SHIDIF_SIZEDLGFULLSCREEN = 0x0004;
constexpr DWORD SHIDIF_SIPDOWN = 0x0008;

struct SHINITDLGINFO {
  DWORD dwMask;
  HWND hDlg;
  DWORD dwFlags;
};

// For a pop-up dialog: SHIDIF_SIZEDLG and SHIDIF_SIZEDLGFULLSCREEN place it over its
// owner's top-level window (the screen without an owner); SHIDIF_DONEBUTTON shows the
// Done button. A child dialog (a property sheet page) is sized and closed by its
// container, so only the mask is checked for it. There is no input panel to lower.
DEVICE_API BOOL SHInitDialog(SHINITDLGINFO* info);

constexpr DWORD SHDB_SHOW = 0x0001;
constexpr DWORD SHDB_HIDE = 0x0002;

// Shows or hides the OK button in the dialog's title bar.
DEVICE_API BOOL SHDoneButton(HWND dialog, DWORD state);
