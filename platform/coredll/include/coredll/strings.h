// Wide (16-bit) and 8-bit text operations and printf-style formatting into fixed buffers.
// Formatting always terminates its output and never writes past the capacity it is given.
#pragma once

#include <cstdarg>
#include <cstring>

#include "coredll/types.h"

// Wide text: the device's wcs* family on 16-bit characters.
DEVICE_API std::size_t wcslen(const WCHAR* text);
DEVICE_API WCHAR* wcscpy(WCHAR* destination, const WCHAR* source);
// Copies at most count characters; pads with zeros like the C function (no terminator if source is longer).
DEVICE_API WCHAR* wcsncpy(WCHAR* destination, const WCHAR* source, std::size_t count);
DEVICE_API WCHAR* wcscat(WCHAR* destination, const WCHAR* source);
DEVICE_API int wcscmp(const WCHAR* a, const WCHAR* b);
DEVICE_API const WCHAR* wcsstr(const WCHAR* text, const WCHAR* pattern);
DEVICE_API WCHAR* wcsstr(WCHAR* text, const WCHAR* pattern);
DEVICE_API WCHAR* _wcsupr(WCHAR* text);
// Alphabetic in any script (Unicode letter categories), as the device's iswalpha.
DEVICE_API bool iswalpha(WCHAR c);

// Formats wide text. Conversions: %s (wide text), %S (8-bit text, default code page),
// %d %i %u %x %X %c %%, flags - + 0 and blank, width and precision (also *), %f %e %g
// (and upper case) for doubles, always with a decimal point whatever the process locale.
// %C is a character of the other width. Size prefixes: h (16 bits; with s and c 8-bit
// text), l (32 bits, as on the device; with s and c wide text) and ll (64 bits). A null
// text prints "(null)"; an unknown conversion is copied as it stands.
// Returns the number of characters written without the terminator; the output is cut at
// capacity - 1 characters and always terminated (capacity 0 writes nothing).
DEVICE_API int wvnsprintfW(WCHAR* buffer, std::size_t capacity, const WCHAR* format, va_list arguments);
DEVICE_API int wnsprintfW(WCHAR* buffer, std::size_t capacity, const WCHAR* format, ...);

// The device's wsprintfW, bounded by the array it writes into.
template <std::size_t N, typename... Args>
int wsprintfW(WCHAR (&buffer)[N], const WCHAR* format, Args... arguments) {
  return wnsprintfW(buffer, N, format, arguments...);
}

// 8-bit formatting in the C locale: %s takes 8-bit text and %S wide text (converted with
// the default code page, '?' for what it cannot hold); otherwise as wnsprintfW.
DEVICE_API int vnsprintfA(char* buffer, std::size_t capacity, const char* format, va_list arguments);
DEVICE_API int nsprintfA(char* buffer, std::size_t capacity, const char* format, ...);

template <std::size_t N, typename... Args>
int sprintfA(char (&buffer)[N], const char* format, Args... arguments) {
  return nsprintfA(buffer, N, format, arguments...);
}

// 8-bit text to double in the manner of atof, always in the C locale (a decimal point),
// whatever locale the user runs: leading white space, optional sign, digits, optional
// point and exponent; stops at the first other character; 0.0 when no number begins
// ("inf", "nan" and hexadecimal are not numbers here); beyond a double's range, infinity
// or the nearest value toward zero, with the sign.
DEVICE_API double atof_c(const char* text);
