// Test support, also for the tools that hold the plug-in's code: a module handle for the
// plug-in's resources, registered without running the plug-in's entry.
#pragma once

#include "coredll/host.h"
#include "coredll/module.h"
#include "coredll/test_hooks.h"
#include "resources/resource_table.h"

inline HINSTANCE PluginResources() {
  static const DeviceModuleDefinition definition = {nullptr, nullptr, 0, resourceTable, resourceCount};
  return RegisterStaticModule(&definition);
}
