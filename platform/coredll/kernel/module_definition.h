// The definition behind a module handle (module.cpp), for the resource functions; the tests
// have the same function from coredll/test_hooks.h.
#pragma once

#include "coredll/module.h"
#include "coredll/types.h"

// Null when the handle is not a known module.
DEVICE_API const DeviceModuleDefinition* GetModuleDefinition(HMODULE module);
