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

// Swaps the program's file name for the library's; the + 1 keeps the slash. Without a slash rfind
// gives npos, npos + 1 wraps to 0 and the bare library name is left.
std::u16string PluginPath() {
  WCHAR program[1024] = {};
  GetModuleFileNameW(nullptr, program, 1024);
  std::u16string path(program);
  return path.substr(0, path.rfind(u'/') + 1) + u"libglimLine.so";
}

// False for a missing key as well as a missing value, so number counts only after true.
bool ReadMiscNumber(const WCHAR* name, DWORD* number) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, MISC_KEY, 0, 0, &key) != ERROR_SUCCESS) return false;
  DWORD size = sizeof *number, type = 0;
  LONG result = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(number), &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

// Stores the speed alone, so Font Size is missing when the library loads and its later presence
// shows the write.
TEST(PluginModuleTest, ExportsByOrdinalAndWritesTheSettingsAtUnloadWithoutAnyWindow) {
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, MISC_KEY);  // left by an earlier run
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, MISC_KEY, 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
  DWORD speed = 4;
  RegSetValueExW(key, u"Ticker Speed", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&speed), sizeof speed);
  RegCloseKey(key);

  HMODULE plugin = LoadLibraryW(PluginPath().c_str());
  ASSERT_NE(plugin, nullptr);
  EXPECT_NE(GetProcAddressW(plugin, MAKEINTRESOURCEW(ORDINAL_INITIALIZE_CUSTOM_ITEM)), nullptr);
  // The exports carry ordinals only, so a lookup by name has to fail.
  EXPECT_EQ(GetProcAddressW(plugin, u"InitializeCustomItem"), nullptr);
  WNDCLASSW itemClass{};
  EXPECT_TRUE(GetClassInfoW(plugin, u"glimLine main program", &itemClass));
  EXPECT_EQ(itemClass.style, 11u);

  // At unload the library writes the values it found missing and keeps the speed it read.
  DWORD fontSize = 0;
  // Checked before the unload, so the value read afterwards cannot have been written at load.
  ASSERT_FALSE(ReadMiscNumber(u"Font Size", &fontSize));
  EXPECT_TRUE(FreeLibrary(plugin));
  ASSERT_TRUE(ReadMiscNumber(u"Font Size", &fontSize));
  EXPECT_EQ(fontSize, 1u);
  // Cleared so that the 4 below has to come from the registry.
  speed = 0;
  ASSERT_TRUE(ReadMiscNumber(u"Ticker Speed", &speed));
  EXPECT_EQ(speed, 4u);
  // The library is gone by now; its old handle only serves as the value to look the class up by.
  EXPECT_FALSE(GetClassInfoW(plugin, u"glimLine main program", &itemClass));
}

}  // namespace
