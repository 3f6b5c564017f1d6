// A small loadable module for the module tests: it counts its attach notifications, can
// be told to refuse the next load, reports its detach, and carries two resources.
#include <cstdio>
#include <cstdlib>

#include "coredll/module.h"

namespace {

int attachCount = 0;
HINSTANCE attachedInstance = nullptr;
// Borrowed from the caller and written during detach, so the int must outlive the module's
// unloading; null turns the counting off.
int* detachCounter = nullptr;
bool announceDetach = false;

BOOL ModuleEntry(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Only the variable's presence counts, so even an empty value refuses. Returning before the
    // increment keeps a refused load out of attachCount and leaves attachedInstance unchanged.
    if (std::getenv("TEST_MODULE_REFUSE")) return FALSE;
    ++attachCount;
    attachedInstance = instance;
  } else if (reason == DLL_PROCESS_DETACH) {
    if (detachCounter) ++*detachCounter;
    if (announceDetach) std::fputs("test module detached\n", stderr);
  }
  return TRUE;
}

LRESULT CountAttaches() { return attachCount; }
LRESULT AttachedInstance() { return reinterpret_cast<LRESULT>(attachedInstance); }
void CountDetachesInto(int* counter) { detachCounter = counter; }
void AnnounceDetach() { announceDetach = true; }

// The cast to FARPROC drops each signature, so a caller must cast back to the exact type, such as
// void(int*) for 9.
const DeviceExport exports[] = {
    {7, reinterpret_cast<FARPROC>(CountAttaches)},
    {8, reinterpret_cast<FARPROC>(AttachedInstance)},
    {9, reinterpret_cast<FARPROC>(CountDetachesInto)},
    {10, reinterpret_cast<FARPROC>(AnnounceDetach)},
};

const char16_t greeting[] = u"hello from the module";
const unsigned char blob[] = {1, 2, 3, 4, 5};
// The string's size leaves out its terminating zero: 21 characters give 42 bytes, so readers must
// go by the size.
const DeviceResource resources[] = {
    {ResourceTypeString, 1, greeting, sizeof greeting - sizeof(char16_t)},
    {ResourceTypeBitmap, 1, blob, sizeof blob},
};

}  // namespace

DEVICE_MODULE_EXPORT const DeviceModuleDefinition deviceModule = {
    ModuleEntry, exports, sizeof exports / sizeof exports[0], resources, sizeof resources / sizeof resources[0]};
