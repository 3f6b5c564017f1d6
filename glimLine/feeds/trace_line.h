// The system's one diagnostic output: "**UTLTrace==>", the formatted message and a line feed,
// written to the debugger output.
#pragma once

#include "coredll/types.h"

void TraceLine(const WCHAR* format, ...);
