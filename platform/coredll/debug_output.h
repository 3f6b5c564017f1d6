// The debugger output channel: one wide text at a time, written to standard error as UTF-8.
#pragma once

#include <string>

#include "types.h"

void OutputDebugStringW(const WCHAR* text);

// Tests read what was written: while a capture is set, every text is also appended to it.
void SetDebugOutputCapture(std::u16string* capture);
