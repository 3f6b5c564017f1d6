// What the component library offers its tests beyond the device API. The library that
// `cmake --install` installs does not export it.
#pragma once

#include "ole32/com.h"

// Whether the calling thread holds a CoInitializeEx that was not yet undone.
DEVICE_API bool CoIsInitialized();
