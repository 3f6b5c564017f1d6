// What the component library offers the other device libraries beyond the device API. A
// device program (the plug-in) never includes this header.
#pragma once

#include "ole32/com.h"

// Device-layer libraries that keep per-thread work (downloads) register here to drop it
// when the thread's last CoUninitialize ends its session, e.g. before a library unloads.
using UninitializeHandler = void (*)();
DEVICE_API void CoRegisterUninitializeHandler(UninitializeHandler handler);
