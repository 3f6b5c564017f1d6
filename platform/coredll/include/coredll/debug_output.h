// The debugger output channel: one wide text at a time, written to standard error as UTF-8
// when the trace's debug channel is on (GLIMLINE_DEBUG=debug or all).
#pragma once

#include "coredll/types.h"

DEVICE_API void OutputDebugStringW(const WCHAR* text);
