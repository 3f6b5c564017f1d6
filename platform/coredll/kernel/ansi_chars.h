// One character of the default code page (codepage.cpp), for the narrow formatting; the tests
// have the same functions from coredll/test_hooks.h.
#pragma once

#include "coredll/types.h"

// The wide character of a byte.
DEVICE_API WCHAR DecodeAnsiByte(char byte);
// The byte of a wide character; false when the code page has none for it.
DEVICE_API bool EncodeAnsiChar(WCHAR c, char* byte);
