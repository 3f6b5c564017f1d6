// The Today screen's contract with its item libraries: the item record, the messages the
// screen sends to an item and the colour query an item may send to the screen.
#pragma once

#include "coredll/types.h"

constexpr UINT WM_TODAYCUSTOM_CLEARCACHE = 1266;         // WM_USER + 242
constexpr UINT WM_TODAYCUSTOM_QUERYREFRESHCACHE = 1267;  // WM_USER + 243
constexpr UINT TODAYM_GETCOLOR = 1124;                   // WM_USER + 100
constexpr WPARAM TODAYCOLOR_TEXT = 0x10000004;
constexpr WPARAM TODAYCOLOR_HIGHLIGHT = 0x10000022;
constexpr WPARAM TODAYCOLOR_HIGHLIGHTEDTEXT = 0x10000023;

// Item libraries export these two operations by ordinal only.
constexpr unsigned ORDINAL_INITIALIZE_CUSTOM_ITEM = 240;
constexpr unsigned ORDINAL_CUSTOM_ITEM_OPTIONS_DLG_PROC = 241;

constexpr int MAX_ITEMNAME = 32;

enum TODAYLISTITEMTYPE { tlitOwnerInfo = 0, tlitAppointments, tlitMail, tlitTasks, tlitCustom, tlitNil };

struct TODAYLISTITEM {
  WCHAR szName[MAX_ITEMNAME];
  TODAYLISTITEMTYPE tlit;
  DWORD dwOrder;
  DWORD cyp;      // the item's height in pixels
  BOOL fEnabled;  // nonzero when the user switched the item on
  BOOL fOptions;  // the item has an options page
  DWORD grfFlags;
  WCHAR szDLLPath[260];
  HINSTANCE hinstDLL;
  HWND hwndCustom;
  BOOL fSizeOnDraw;
  BYTE* prgbCachedData;
  DWORD cbCachedData;
};

using PFNCUSTOMINITIALIZEITEM = HWND (*)(TODAYLISTITEM* item, HWND parent);
using PFNCUSTOMOPTIONSDLGPROC = LRESULT (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
