// Property sheets: a modal window with one tab per page, each page a child dialog made
// from its template the first time its tab is opened, and a Done button that closes the
// sheet.
#pragma once

#include "coredll/dialogs.h"

constexpr DWORD COMCTL32_VERSION = 0x20C;

// The device's records are 40 bytes; dwSize holds that value (or the size here).
constexpr DWORD PROPSHEETPAGE_RECORD_SIZE = 40;
constexpr DWORD PROPSHEETHEADER_RECORD_SIZE = 40;

// Page flags.
constexpr DWORD PSP_DEFAULT = 0x0000;
constexpr DWORD PSP_DLGINDIRECT = 0x0001;
constexpr DWORD PSP_USETITLE = 0x0008;
constexpr DWORD PSP_USECALLBACK = 0x0080;

// Sheet flags.
constexpr DWORD PSH_DEFAULT = 0x0000;
constexpr DWORD PSH_PROPSHEETPAGE = 0x0008;
constexpr DWORD PSH_USECALLBACK = 0x0100;
constexpr DWORD PSH_MAXIMIZE = 0x2000;

// Page callback messages.
constexpr UINT PSPCB_RELEASE = 1;
constexpr UINT PSPCB_CREATE = 2;

// Sheet callback messages.
constexpr UINT PSCB_INITIALIZED = 1;
constexpr UINT PSCB_GETTITLE = 3;    // lParam: a title buffer of PROPSHEET_TITLE_CAPACITY characters
constexpr UINT PSCB_GETVERSION = 5;  // answer the control library version the sheet was written for

constexpr int PROPSHEET_TITLE_CAPACITY = 128;

struct PropertySheetPage__;
using HPROPSHEETPAGE = PropertySheetPage__*;

struct PROPSHEETPAGEW;
using LPFNPSPCALLBACKW = UINT (*)(HWND window, UINT message, PROPSHEETPAGEW* page);
using PFNPROPSHEETCALLBACK = int (*)(HWND sheet, UINT message, LPARAM lParam);

struct PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  union {
    LPCWSTR pszTemplate;           // template number in hInstance's dialog resources
    const DLGTEMPLATE* pResource;  // with PSP_DLGINDIRECT
  };
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszTitle;  // the tab's text with PSP_USETITLE
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;  // with PSP_USECALLBACK
  UINT* pcRefParent;
};

struct PROPSHEETHEADERW {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszCaption;
  UINT nPages;
  union {
    UINT nStartPage;
    LPCWSTR pStartPage;
  };
  union {
    const PROPSHEETPAGEW* ppsp;  // with PSH_PROPSHEETPAGE
    HPROPSHEETPAGE* phpage;
  };
  PFNPROPSHEETCALLBACK pfnCallback;  // with PSH_USECALLBACK
};

// Copies the page description; null for a wrong dwSize.
DEVICE_API HPROPSHEETPAGE CreatePropertySheetPageW(const PROPSHEETPAGEW* page);
// Frees a page description; its callback (PSP_USECALLBACK) receives PSPCB_RELEASE.
DEVICE_API BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
// Runs the sheet modally over its parent (full screen with PSH_MAXIMIZE). The sheet
// callback receives PSCB_GETVERSION, then PSCB_INITIALIZED and PSCB_GETTITLE once the
// window exists; each page's callback receives PSPCB_CREATE just before the page is made
// (an answer of 0 leaves the tab empty). The start page is made at once, the others when
// their tab is first opened. Done destroys every page that was made (each gets
// WM_DESTROY), releases the page descriptions and answers 1. Answers -1, touching no page,
// for a wrong dwSize, no pages or a start page out of range.
DEVICE_API int PropertySheetW(const PROPSHEETHEADERW* header);
