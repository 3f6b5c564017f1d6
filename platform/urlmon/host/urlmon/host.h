// What the URL stream library offers the tests beyond the device API. A device program (the
// plug-in) never includes this header.
#pragma once

#include "coredll/types.h"

// The blocking fetch's time-out, for tests of a hung server (milliseconds).
DEVICE_API void SetBlockingStreamTimeout(int milliseconds);
