// The plug-in's resource table: its strings, icons and banner (and, as they are made, its
// dialog templates), for its module definition.
#pragma once

#include <cstddef>

#include "coredll/resources.h"

extern const DeviceResource resourceTable[];
extern const std::size_t resourceCount;
