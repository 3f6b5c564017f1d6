// Conversion between 8-bit text and wide text. The default 8-bit code page (CP_ACP) is
// Windows-1252: one byte is always one wide character, so positions agree on both sides.
#pragma once

#include "coredll/types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

// Two-call protocol: with wideCount 0 returns the size needed (terminator included when
// byteCount is -1); otherwise converts and returns the characters written, or 0 when the
// buffer is too small (nothing is written then). Flags are accepted and ignored; an
// unknown code page, a null text or a byteCount of 0 or below -1 answers 0.
// Malformed UTF-8 becomes U+FFFD.
DEVICE_API int MultiByteToWideChar(UINT codePage, DWORD flags, const char* bytes, int byteCount, WCHAR* wide,
                                   int wideCount);
// The reverse; characters the code page cannot hold become defaultChar (or '?') and set
// *usedDefaultChar. With CP_UTF8 both of these must be null, as on the device.
DEVICE_API int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* wide, int wideCount, char* bytes,
                                   int byteCount, const char* defaultChar, BOOL* usedDefaultChar);
