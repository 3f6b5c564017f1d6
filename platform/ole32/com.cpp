#include "com.h"

namespace {

// The calling thread's initialisation: how many calls are outstanding and in which model.
struct ThreadInitialisation {
  unsigned count = 0;
  DWORD model = COINIT_MULTITHREADED;
};

thread_local ThreadInitialisation threadInitialisation;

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
  if (state.count > 0) --state.count;
}

bool CoIsInitialized() { return threadInitialisation.count > 0; }
