// Test support: an off-screen drawing surface with a bitmap of its own, made compatible with
// the screen (so at its pixel ratio); filled in one colour when one is given. Released at the
// end of the scope.
#pragma once

#include <optional>

#include "coredll/gdi.h"

struct MemorySurface {
  MemorySurface(int width, int height, std::optional<COLORREF> colour = std::nullopt)
      : dc(CreateCompatibleDC(nullptr)), bitmap(CreateCompatibleBitmap(dc, width, height)) {
    previous = SelectObject(dc, bitmap);
    if (!colour) return;
    HBRUSH brush = CreateSolidBrush(*colour);
    const RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  ~MemorySurface() {
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  MemorySurface(const MemorySurface&) = delete;
  MemorySurface& operator=(const MemorySurface&) = delete;

  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ previous;
};
