// Modules: dlopen'ed shared objects and statically registered definitions, one record per
// module, reference counted. A module handle is the address of its record.
#include "coredll/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "coredll/test_hooks.h"
#include "kernel/module_definition.h"
#include "trace/trace.h"

struct HINSTANCE__ {
  const DeviceModuleDefinition* definition;
  void* library;  // dlopen handle; null for a statically registered module
  int references;
};

namespace {

std::vector<std::unique_ptr<HINSTANCE__>>& LoadedModules() {
  static std::vector<std::unique_ptr<HINSTANCE__>> modules;
  return modules;
}

HINSTANCE__* FindModule(HMODULE module) {
  for (const auto& record : LoadedModules()) {
    if (record.get() == module) return record.get();
  }
  return nullptr;
}

HINSTANCE__* FindModuleByLibrary(void* library) {
  for (const auto& record : LoadedModules()) {
    if (record->library == library) return record.get();
  }
  return nullptr;
}

void RemoveModule(HINSTANCE__* module) {
  auto& modules = LoadedModules();
  modules.erase(
      std::remove_if(modules.begin(), modules.end(), [module](const auto& record) { return record.get() == module; }),
      modules.end());
}

void RunEntry(HINSTANCE__* module, DWORD reason) {
  if (module->definition->entry) module->definition->entry(module, reason, nullptr);
}

// As on the device, modules still loaded when the process ends get their detach
// notification, the latest loaded first. The shared objects stay mapped: the process is
// ending anyway.
void DetachRemainingModules() {
  auto& modules = LoadedModules();
  while (!modules.empty()) {
    HINSTANCE__* module = modules.back().get();
    if (module->library) RunEntry(module, DLL_PROCESS_DETACH);
    RemoveModule(module);  // by address: the entry may have freed other modules
  }
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR path) {
  if (!path || !*path) return nullptr;
  const QByteArray file = QFile::encodeName(QString::fromUtf16(path));
  // Only by its real path: a link on the way could lead out of the folder the path names.
  char real[PATH_MAX];
  if (realpath(file.constData(), real) == nullptr || file != real) {
    GLIMLINE_TRACE(TraceChannel::Modules, "%s: refused, not its real path", file.constData());
    return nullptr;
  }
  void* library = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    GLIMLINE_TRACE(TraceChannel::Modules, "%s: cannot be loaded: %s", file.constData(), dlerror());
    return nullptr;
  }
  if (HINSTANCE__* loaded = FindModuleByLibrary(library)) {
    dlclose(library);  // dlopen counted one more reference; ours is the count that matters
    ++loaded->references;
    return loaded;
  }
  const auto* definition = static_cast<const DeviceModuleDefinition*>(dlsym(library, DEVICE_MODULE_SYMBOL));
  if (!definition) {
    GLIMLINE_TRACE(TraceChannel::Modules, "%s: no module definition in it", file.constData());
    dlclose(library);
    return nullptr;
  }
  LoadedModules().push_back(std::make_unique<HINSTANCE__>(HINSTANCE__{definition, library, 1}));
  HINSTANCE__* module = LoadedModules().back().get();
  if (definition->entry && !definition->entry(module, DLL_PROCESS_ATTACH, nullptr)) {
    GLIMLINE_TRACE(TraceChannel::Modules, "%s: its entry refused to attach", file.constData());
    RemoveModule(module);
    dlclose(library);
    return nullptr;
  }
  // Registered after the entry ran, so that it runs before the destructors of whatever
  // the entry brought to life (exit handlers and static destructors run in reverse order).
  std::atexit(DetachRemainingModules);
  GLIMLINE_TRACE(TraceChannel::Modules, "%s: loaded", file.constData());
  return module;
}

BOOL FreeLibrary(HMODULE handle) {
  HINSTANCE__* module = FindModule(handle);
  if (!module) return FALSE;
  // A statically registered module is part of the program and stays.
  assert(!module->library || module->references > 0);
  if (!module->library || --module->references > 0) return TRUE;
  void* library = module->library;
  RunEntry(module, DLL_PROCESS_DETACH);
  RemoveModule(module);
  dlclose(library);
  // What the library wrote at its unload reaches the registry's database file.
  CloseRegistry();
  return TRUE;
}

FARPROC GetProcAddressW(HMODULE handle, LPCWSTR ordinal) {
  const HINSTANCE__* module = FindModule(handle);
  if (!module || !ordinal || !IS_INTRESOURCE(ordinal)) return nullptr;
  const WORD wanted = LOWORD(reinterpret_cast<std::uintptr_t>(ordinal));
  const DeviceModuleDefinition* definition = module->definition;
  for (std::size_t i = 0; i < definition->exportCount; ++i) {
    if (definition->exports[i].ordinal == wanted) return definition->exports[i].procedure;
  }
  return nullptr;
}

DWORD GetModuleFileNameW(HMODULE handle, LPWSTR buffer, DWORD capacity) {
  if (!buffer || capacity == 0) return 0;
  QString path;
  if (!handle) {
    char host[4096];
    const ssize_t length = readlink("/proc/self/exe", host, sizeof host - 1);
    if (length > 0) path = QFile::decodeName(QByteArray(host, length));
  } else if (const HINSTANCE__* module = FindModule(handle)) {
    Dl_info info{};
    if (dladdr(module->definition, &info) && info.dli_fname) path = QFile::decodeName(info.dli_fname);
  }
  const DWORD count = std::min<DWORD>(static_cast<DWORD>(path.size()), capacity - 1);
  std::copy_n(reinterpret_cast<const WCHAR*>(path.utf16()), count, buffer);
  buffer[count] = 0;
  return count;
}

HINSTANCE RegisterStaticModule(const DeviceModuleDefinition* definition) {
  if (!definition) return nullptr;
  for (const auto& record : LoadedModules()) {
    if (record->definition == definition) return record.get();
  }
  LoadedModules().push_back(std::make_unique<HINSTANCE__>(HINSTANCE__{definition, nullptr, 1}));
  return LoadedModules().back().get();
}

const DeviceModuleDefinition* GetModuleDefinition(HMODULE handle) {
  const HINSTANCE__* module = FindModule(handle);
  return module ? module->definition : nullptr;
}
