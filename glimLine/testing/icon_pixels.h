// Test support: what an icon looks like, read back through the device layer. The icon is
// drawn with its mask over a magenta background, so transparent pixels read as magenta.
#pragma once

#include <vector>

#include "coredll/gdi.h"
#include "coredll/icons.h"
#include "testing/plugin_resources.h"

constexpr COLORREF ICON_BACKGROUND = RGB(255, 0, 255);

// The 16 x 16 pixels of icon drawn over the background, row by row.
inline std::vector<COLORREF> IconPixels(HICON icon, COLORREF background = ICON_BACKGROUND) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  HBRUSH brush = CreateSolidBrush(background);
  const RECT all = {0, 0, 16, 16};
  FillRect(dc, &all, brush);
  DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) pixels.push_back(GetPixel(dc, x, y));
  }
  SelectObject(dc, previous);
  DeleteObject(brush);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return pixels;
}

inline std::vector<COLORREF> ResourceIconPixels(WORD id) {
  HICON icon = static_cast<HICON>(LoadImageW(PluginResources(), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0));
  std::vector<COLORREF> pixels = IconPixels(icon);
  DestroyIcon(icon);
  return pixels;
}
