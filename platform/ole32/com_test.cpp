#include "ole32/com.h"

#include <gtest/gtest.h>

#include <thread>

#include "ole32/host.h"
#include "ole32/test_hooks.h"

namespace {

TEST(CoInitializeEx, CountsCallsPerThreadAndRefusesTheOtherModel) {
  ASSERT_FALSE(CoIsInitialized());
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);

  // Another thread has its own count and may choose its own model.
  HRESULT otherFirst = E_FAIL;
  bool otherSawInitialised = true;
  std::thread other([&] {
    otherSawInitialised = CoIsInitialized();
    otherFirst = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CoUninitialize();
  });
  other.join();
  EXPECT_FALSE(otherSawInitialised);
  EXPECT_EQ(otherFirst, S_OK);

  // Two successful calls need two matching uninitialisations; the refused one is not counted.
  CoUninitialize();
  EXPECT_TRUE(CoIsInitialized());
  CoUninitialize();
  EXPECT_FALSE(CoIsInitialized());

  // An unmatched uninitialisation does nothing; the next call starts afresh in any model.
  CoUninitialize();
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  CoUninitialize();
  EXPECT_FALSE(CoIsInitialized());
}

}  // namespace
