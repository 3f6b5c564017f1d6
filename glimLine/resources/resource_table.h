// The plug-in's resource table: its strings, icons, banner and dialog templates, for its
// module definition.
#pragma once

#include <cstddef>

#include "coredll/resources.h"

extern const DeviceResource resourceTable[];
extern const std::size_t resourceCount;
