/*
 * Exercises the module loader with a real shared object that lies beside the test program, and
 * with a definition registered in the program itself. Paths are derived from the running program's
 * own file, so the working directory does not matter. The library's exports, fetched by ordinal,
 * tell the tests how often its entry ran and with what effect. Loader records are shared by the
 * whole process, so a test must free what it loads, or the counts seen by later tests would be
 * off.
 */
#include "coredll/module.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "coredll/host.h"
#include "coredll/test_hooks.h"

namespace {

// The test programs and libtest_module.so are built into the same folder.
std::u16string FileBesideProgram(const char16_t* name) {
  WCHAR program[1024];
  const DWORD length = GetModuleFileNameW(nullptr, program, 1024);
  std::u16string path(program, length);
  // Keeps everything through the last slash: "/out/tests" gives "/out/". Without a slash, npos + 1
  // wraps to 0 and the bare name is left.
  return path.substr(0, path.rfind(u'/') + 1) + name;
}

std::u16string TestModulePath() { return FileBesideProgram(u"libtest_module.so"); }

// The cast checks nothing, so the caller must name the procedure's true signature. An unknown
// ordinal gives null, which must not be called.
template <typename Procedure>
Procedure Export(HMODULE module, WORD ordinal) {
  return reinterpret_cast<Procedure>(GetProcAddressW(module, MAKEINTRESOURCEW(ordinal)));
}

LRESULT AttachCount(HMODULE module) { return Export<LRESULT (*)()>(module, 7)(); }

TEST(ModuleTest, LoadIsCountedAndEntryRunsOnceEachWay) {
  HMODULE first = LoadLibraryW(TestModulePath().c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(AttachCount(first), 1);
  EXPECT_EQ(Export<LRESULT (*)()>(first, 8)(), reinterpret_cast<LRESULT>(first));

  // dlopen returns the same library handle again, so the loader finds its record, raises the count
  // to 2 and does not run the entry.
  HMODULE second = LoadLibraryW(TestModulePath().c_str());
  EXPECT_EQ(second, first);
  EXPECT_EQ(AttachCount(first), 1);

  // The counter lives in the test because the library's own memory may be gone after the last
  // FreeLibrary.
  int detaches = 0;
  Export<void (*)(int*)>(first, 9)(&detaches);
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(detaches, 0);
  EXPECT_NE(GetProcAddressW(first, MAKEINTRESOURCEW(7)), nullptr);
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(detaches, 1);

  EXPECT_EQ(GetProcAddressW(first, MAKEINTRESOURCEW(7)), nullptr);
  // A stale handle is only compared with the addresses of known records, not read through, so it
  // simply is not found.
  EXPECT_FALSE(FreeLibrary(first));
}

TEST(ModuleTest, ExportsAreFoundByOrdinalOnly) {
  HMODULE module = LoadLibraryW(TestModulePath().c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_NE(GetProcAddressW(module, MAKEINTRESOURCEW(10)), nullptr);
  EXPECT_EQ(GetProcAddressW(module, MAKEINTRESOURCEW(11)), nullptr);
  // A pointer to real text is no ordinal, so the lookup ends before the export table is searched.
  EXPECT_EQ(GetProcAddressW(module, u"CountAttaches"), nullptr);
  EXPECT_EQ(GetProcAddressW(module, u"deviceModule"), nullptr);
  FreeLibrary(module);
}

// A library loads only by its real path: not through a link to it or to its folder, where the
// folder named could be another than the one it lies in.
TEST(ModuleTest, ALibraryLoadsOnlyByItsRealPath) {
  const std::filesystem::path real(TestModulePath());
  QTemporaryDir links;
  const std::filesystem::path folder = links.path().toStdString();
  std::filesystem::create_symlink(real, folder / "linked.so");
  std::filesystem::create_directory_symlink(real.parent_path(), folder / "linked");
  // The last path contains no link, only a "." step. realpath removes that step and the loader
  // compares the texts, so this spelling is refused too.
  for (const std::filesystem::path& path :
       {folder / "linked.so", folder / "linked" / real.filename(), real.parent_path() / "." / real.filename()})
    EXPECT_EQ(LoadLibraryW(path.u16string().c_str()), nullptr) << path;
  HMODULE module = LoadLibraryW(real.u16string().c_str());
  EXPECT_NE(module, nullptr);
  FreeLibrary(module);
}

TEST(ModuleTest, RefusedOrUnusableLibrariesAreNotLoaded) {
  setenv("TEST_MODULE_REFUSE", "1", 1);
  EXPECT_EQ(LoadLibraryW(TestModulePath().c_str()), nullptr);
  unsetenv("TEST_MODULE_REFUSE");

  // A shared object without a module definition, a missing file, no path at all.
  EXPECT_EQ(LoadLibraryW(FileBesideProgram(u"libcoredll.so").c_str()), nullptr);
  // realpath already fails for a missing file, so dlopen is not reached.
  EXPECT_EQ(LoadLibraryW(FileBesideProgram(u"no_such_module.so").c_str()), nullptr);
  EXPECT_EQ(LoadLibraryW(u""), nullptr);
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);

  // The refused load closed the library again: the next load attaches a fresh copy.
  HMODULE module = LoadLibraryW(TestModulePath().c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(AttachCount(module), 1);
  EXPECT_TRUE(FreeLibrary(module));
  // The refused load left no reference behind, so one release was enough.
  EXPECT_FALSE(FreeLibrary(module));
}

TEST(ModuleTest, ModulesStillLoadedAtExitAreDetached) {
  // Runs in a child process, whose exit leaves the test program alive. The module is not freed on
  // purpose: the handler registered by LoadLibraryW must detach it, and the text is expected on
  // standard error.
  EXPECT_EXIT(
      {
        HMODULE module = LoadLibraryW(TestModulePath().c_str());
        if (module) Export<void (*)()>(module, 10)();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "test module detached");
}

TEST(ModuleTest, ModuleFileNameIsTheLoadedFile) {
  HMODULE module = LoadLibraryW(TestModulePath().c_str());
  ASSERT_NE(module, nullptr);
  WCHAR name[1024];
  const DWORD length = GetModuleFileNameW(module, name, 1024);
  EXPECT_EQ(std::u16string(name, length), TestModulePath());

  WCHAR cut[5];
  // The capacity includes the null, so 5 units hold 4 characters, and the cut length is returned.
  EXPECT_EQ(GetModuleFileNameW(module, cut, 5), 4u);
  EXPECT_EQ(std::u16string(cut), TestModulePath().substr(0, 4));
  FreeLibrary(module);
}

TEST(ModuleTest, StaticModuleKeepsOneHandleAndStaysRegistered) {
  // Static, since the record keeps pointing at the definition after the test ends. The unary plus
  // turns the lambda into a function pointer, which reinterpret_cast needs.
  static const DeviceExport exports[] = {{240, reinterpret_cast<FARPROC>(+[]() -> LRESULT { return 42; })}};
  static const DeviceModuleDefinition definition = {nullptr, exports, 1, nullptr, 0};
  HINSTANCE instance = RegisterStaticModule(&definition);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(RegisterStaticModule(&definition), instance);
  // Reports success but drops nothing: the handle still works below.
  EXPECT_TRUE(FreeLibrary(instance));
  EXPECT_EQ(GetModuleDefinition(instance), &definition);
  EXPECT_EQ(Export<LRESULT (*)()>(instance, 240)(), 42);
}

}  // namespace
