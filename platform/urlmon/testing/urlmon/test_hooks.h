// What the URL stream library offers its tests beyond the device API. The library that
// `cmake --install` installs does not export it.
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
