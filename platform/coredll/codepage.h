// Conversion between 8-bit text and wide text. The default 8-bit code page (CP_ACP) is
// Windows-1252: one byte is always one wide character, so positions agree on both sides.
#pragma once

#include "types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

// Two-call protocol: with wideCount 0 returns the size needed (terminator included when
// byteCount is -1); otherwise converts and returns the characters written, or 0 when the
// buffer is too small (nothing beyond wideCount is written).
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* bytes, int byteCount, WCHAR* wide, int wideCount);
// The reverse; characters the code page cannot hold become '?'.
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* wide, int wideCount, char* bytes, int byteCount,
                        const char* defaultChar, BOOL* usedDefaultChar);
