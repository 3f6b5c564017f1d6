/*
 * Keeps, for each thread, a count of successful CoInitializeEx calls and the model its first call
 * chose. CoUninitialize counts down and, on reaching zero, runs on that same thread the handlers
 * registered in one process-wide list, which a mutex guards.
 */
#include "ole32/com.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "ole32/host.h"
#include "ole32/test_hooks.h"

namespace {

// The calling thread's initialisation: how many calls are outstanding and in which model.
struct ThreadInitialisation {
  unsigned count = 0;
  DWORD model = COINIT_MULTITHREADED;
};

thread_local ThreadInitialisation threadInitialisation;

std::mutex handlersMutex;
std::vector<UninitializeHandler> uninitializeHandlers;

DWORD ModelOf(DWORD flags) { return flags & COINIT_APARTMENTTHREADED; }

}  // namespace

HRESULT CoInitializeEx(void*, DWORD model) {
  ThreadInitialisation& state = threadInitialisation;
  if (state.count == 0) {
    state.model = ModelOf(model);
    state.count = 1;
    return S_OK;
  }
  if (state.model != ModelOf(model)) return RPC_E_CHANGED_MODE;
  ++state.count;
  return S_FALSE;
}

void CoUninitialize() {
  ThreadInitialisation& state = threadInitialisation;
  if (state.count == 0) return;
  if (--state.count > 0) return;
  // The list is copied and the mutex released before the handlers run, so a handler may itself
  // register another without deadlocking. CoIsInitialized is already false by then.
  std::vector<UninitializeHandler> handlers;
  {
    std::lock_guard lock(handlersMutex);
    handlers = uninitializeHandlers;
  }
  for (UninitializeHandler handler : handlers) handler();
}

void CoRegisterUninitializeHandler(UninitializeHandler handler) {
  std::lock_guard lock(handlersMutex);
  if (std::find(uninitializeHandlers.begin(), uninitializeHandlers.end(), handler) == uninitializeHandlers.end())
    uninitializeHandlers.push_back(handler);
}

bool CoIsInitialized() { return threadInitialisation.count > 0; }
