// The user-interface thread's event loop, for hosts and tests: posted messages, timers,
// paints and download callbacks are all delivered from here.
#pragma once

#include <functional>

#include "types.h"

// Delivers events for the given time, then returns.
void PumpMessages(DWORD milliseconds);
// Delivers events until done() answers true (checked after each batch) or the time runs
// out; answers whether done() became true.
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMilliseconds);
