// What the URL stream library offers its hosts beyond the device API. A device program (the
// plug-in) never includes this header.
#pragma once

#include "coredll/types.h"

// For a host that stops: the blocking fetch now waiting, if any, ends at once with E_ABORT, so
// that the thread it holds goes on. Safe to call from a signal handler.
DEVICE_API void AbortBlockingFetch();
