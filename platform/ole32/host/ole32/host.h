// What the component library offers the other device libraries and the tests beyond the
// device API. A device program (the plug-in) never includes this header.
#pragma once

#include "ole32/com.h"

// Whether the calling thread holds a CoInitializeEx that was not yet undone.
DEVICE_API bool CoIsInitialized();

// Device-layer libraries that keep per-thread work (downloads) register here to drop it
// when the thread's last CoUninitialize ends its session, e.g. before a library unloads.
using UninitializeHandler = void (*)();
DEVICE_API void CoRegisterUninitializeHandler(UninitializeHandler handler);
