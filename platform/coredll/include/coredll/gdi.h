// Drawing surfaces (device contexts), bitmaps, brushes and pixel copies.
// A window's surface draws on the window's own pixels (its children not included), so a
// GetDC of a parent reads what the parent painted under its children. Memory surfaces
// draw on the bitmap selected into them. Colours are 0x00BBGGRR.
#pragma once

#include "coredll/types.h"

// Object kinds for GetCurrentObject.
constexpr UINT OBJ_PEN = 1;
constexpr UINT OBJ_BRUSH = 2;
constexpr UINT OBJ_FONT = 6;
constexpr UINT OBJ_BITMAP = 7;

// Stock objects for GetStockObject.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

// System colours for GetSysColor; a brush handle may also be such an index + 1.
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;

// Raster operations for BitBlt.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

// Surfaces. GetDC(null) gives a surface for measuring and for making compatible surfaces;
// drawing on it has no effect. A memory surface starts with a 1 x 1 bitmap selected.
DEVICE_API HDC GetDC(HWND window);
DEVICE_API int ReleaseDC(HWND window, HDC dc);
DEVICE_API HDC CreateCompatibleDC(HDC dc);
DEVICE_API BOOL DeleteDC(HDC dc);

// Objects. Bitmaps are 32-bit colour, initially black, whatever the surface.
DEVICE_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
DEVICE_API HBRUSH CreateSolidBrush(COLORREF colour);
// Stock objects are never deleted; DeleteObject answers TRUE for them and does nothing.
DEVICE_API HGDIOBJ GetStockObject(int index);
// Selects a bitmap, font or brush and answers the one it replaces (null on failure).
// A bitmap can be selected into one memory surface at a time.
DEVICE_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
DEVICE_API HGDIOBJ GetCurrentObject(HDC dc, UINT kind);
// An object still selected into a surface is freed when it is no longer selected.
DEVICE_API BOOL DeleteObject(HGDIOBJ object);
// Copies a font's LOGFONTW or a bitmap's BITMAP; answers the bytes copied, or the size
// needed when buffer is null, or 0 for an unknown handle or a too small buffer.
DEVICE_API int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
DEVICE_API COLORREF GetSysColor(int index);

// Drawing. BitBlt clips to both surfaces; SRCCOPY copies the pixels exactly.
DEVICE_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
DEVICE_API BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                       DWORD operation);
DEVICE_API COLORREF GetPixel(HDC dc, int x, int y);
DEVICE_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
