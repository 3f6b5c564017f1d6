// Icons and bitmaps from a module's resources. Resources hold PNG images: an icon's alpha
// channel is its mask. Icons are found with type RT_ICON, bitmaps with RT_BITMAP.
#pragma once

#include "coredll/types.h"

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;

// LoadImageW flags.
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_DEFAULTSIZE = 0x0040;

// DrawIconEx flags.
constexpr UINT DI_MASK = 0x0001;    // the mask only: black where the icon is opaque
constexpr UINT DI_IMAGE = 0x0002;   // the colours only, ignoring the mask
constexpr UINT DI_NORMAL = 0x0003;  // the colours through the mask

// Loads an icon (IMAGE_ICON) or bitmap (IMAGE_BITMAP) resource by name or number. An icon
// is scaled to width x height when they are not 0 and differ from the image's size.
DEVICE_API HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT flags);
DEVICE_API HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);
// An icon from a resource's bytes (PNG); width and height as for LoadImageW.
DEVICE_API HICON CreateIconFromResourceEx(const BYTE* bytes, DWORD size, BOOL icon, DWORD version, int width,
                                          int height, UINT flags);
// Draws the icon at x, y; a width or height of 0 takes the icon's own. step and
// flickerFreeBrush are accepted and not used.
DEVICE_API BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flickerFreeBrush,
                           UINT flags);
DEVICE_API BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
DEVICE_API BOOL DestroyIcon(HICON icon);
