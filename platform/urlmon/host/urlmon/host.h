// What the URL stream library offers its hosts and tests beyond the device API. A device
// program (the plug-in) never includes this header.
#pragma once

#include "coredll/types.h"

// The time limits of the downloads, in milliseconds. A pull download fails when its request
// is not sent within `connect` (the connection was not made), when no byte arrives for
// `idle` after that, or when it is not over after `pullTotal`. A blocking fetch, connection,
// headers and body, is over within `blockingTotal`.
struct DownloadTimeouts {
  int connect = 15000;
  int idle = 30000;
  int pullTotal = 60000;
  int blockingTotal = 15000;
};

// Tests of hung servers shorten the limits; DownloadTimeouts{} restores the usual ones.
// Downloads already started keep the limits they started with.
DEVICE_API void SetDownloadTimeouts(const DownloadTimeouts& timeouts);

// For a host that stops: the blocking fetch now waiting, if any, ends at once with E_ABORT, so
// that the thread it holds goes on. Safe to call from a signal handler.
DEVICE_API void AbortBlockingFetch();
