// Percent-encoding of a value that goes into a page address.
#pragma once

#include "coredll/types.h"

// Writes text into output (capacity characters, always terminated) with every character
// outside the unreserved URL characters (A-Z a-z 0-9 - . _ ~) and `keep` written as %XX of
// its UTF-8 bytes, so that the value cannot change the host, path or query it is put in.
// A value that does not fit whole is cut before the first character that does not fit.
void EscapeUrlValue(const WCHAR* text, WCHAR* output, std::size_t capacity, const char* keep = "");
