// The real plug-in, libglimLine.so beside this program, loaded and unloaded as the Today
// screen does it.
#include <gtest/gtest.h>

#include <string>

#include "coredll/module.h"
#include "coredll/registry.h"
#include "coredll/windows.h"
#include "todaycontract/today_contract.h"

namespace {

const WCHAR MISC_KEY[] = u"Software\\Quenmoor Works\\glimLine v1.0\\Options\\Misc";

// Builds the path from the running program's own, so the current directory does not matter.
std::u16string PluginPath() {
  WCHAR program[1024] = {};
  GetModuleFileNameW(nullptr, program, 1024);
  std::u16string path(program);
  return path.substr(0, path.rfind(u'/') + 1) + u"libglimLine.so";
}

// Leaves the caller's number to be trusted only after true; a missing key and a missing value both
// give false.
bool ReadSpeed(DWORD* speed) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, MISC_KEY, 0, 0, &key) != ERROR_SUCCESS) return false;
  DWORD size = sizeof *speed, type = 0;
  LONG result = RegQueryValueExW(key, u"Ticker Speed", nullptr, &type, reinterpret_cast<BYTE*>(speed), &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

// Stores a speed, loads the library, then deletes the key under it. The 4 found after the unload
// can therefore only come from what the library kept in memory.
TEST(PluginModuleTest, ExportsByOrdinalAndWritesTheSettingsAtUnloadWithoutAnyWindow) {
  HKEY key = nullptr;
  // Opens the key if it exists and creates it if not, so leftovers of an earlier run do no harm:
  // the speed is overwritten.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, MISC_KEY, 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
  DWORD speed = 4;
  RegSetValueExW(key, u"Ticker Speed", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&speed), sizeof speed);
  RegCloseKey(key);

  HMODULE plugin = LoadLibraryW(PluginPath().c_str());
  ASSERT_NE(plugin, nullptr);
  EXPECT_NE(GetProcAddressW(plugin, MAKEINTRESOURCEW(ORDINAL_INITIALIZE_CUSTOM_ITEM)), nullptr);
  EXPECT_EQ(GetProcAddressW(plugin, u"InitializeCustomItem"), nullptr);
  WNDCLASSW itemClass{};
  EXPECT_TRUE(GetClassInfoW(plugin, u"glimLine main program", &itemClass));
  EXPECT_EQ(itemClass.style, 11u);

  // What the library read at load is written back at unload.
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, MISC_KEY), ERROR_SUCCESS);
  // Proves the deletion took effect; otherwise the 4 stored above could pass for the library's
  // write.
  ASSERT_FALSE(ReadSpeed(&speed));
  EXPECT_TRUE(FreeLibrary(plugin));
  speed = 0;
  // Success also shows that the library created the deleted key again.
  ASSERT_TRUE(ReadSpeed(&speed));
  EXPECT_EQ(speed, 4u);
  EXPECT_FALSE(GetClassInfoW(plugin, u"glimLine main program", &itemClass));
}

}  // namespace
