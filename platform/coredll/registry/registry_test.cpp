/*
 * Checks the registry calls from the outside: what is written through one handle is read back
 * through another, and failures are told apart by their error codes. The tests share the
 * RegistryTest fixture, whose helpers create, open, write and query keys, so a test body holds
 * little but the order of calls and the expected results. Stored values are read after the key is
 * closed and opened again, and a transaction is judged by what can be opened once it has returned.
 */
#include "coredll/registry.h"

#include <gtest/gtest.h>

#include <QFile>

#include <string>

#include "coredll/host.h"
#include "registry/registry_fixture.h"

namespace {

TEST_F(RegistryTest, ValuesKeepTheirTypeAndExactBytes) {
  struct Case {
    const char16_t* name;
    DWORD type;
    Bytes bytes;
  };
  // The sizes are part of what is tested: the unterminated text has 25 characters, so its 50 bytes
  // leave no room for a terminator, and the three-byte text is not a whole number of UTF-16 units.
  // The empty name stands for a key's default value.
  const Case cases[] = {
      {u"Symbol[05]", REG_SZ, TextBytes(u"IBM", 50)},
      {u"Odd text", REG_SZ, Bytes{'A', 0, 'B'}},
      {u"Unterminated", REG_SZ, TextBytes(u"ABCDEFGHIJKLMNOPQRSTUVWXY", 50)},
      {u"Font Color", REG_DWORD, Bytes{0xFF, 0x00, 0x00, 0x00}},
      {u"Empty", REG_BINARY, Bytes{}},
      {u"Blob", REG_BINARY, Bytes{0x00, 0xFF, 0x00, 0x7F, 0x80}},
      {u"Path", REG_EXPAND_SZ, TextBytes(u"%TEMP%", 14)},
      {u"List", REG_MULTI_SZ, TextBytes(std::u16string(u"a\0bc\0\0", 6), 12)},
      {u"", REG_NONE, Bytes{1, 2, 3}},
  };
  HKEY key = Create(u"Software\\Test");
  for (const Case& c : cases) Set(key, c.name, c.type, c.bytes);
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  ASSERT_EQ(Open(u"Software\\Test", &key), ERROR_SUCCESS);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    // Starts at a type that no case uses, so a query that leaves it unset fails the comparison.
    DWORD type = 0xFFFF;
    Bytes bytes;
    ASSERT_EQ(Query(key, c.name, &type, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(bytes, c.bytes);
  }
  // Writing again replaces type and size.
  SetDword(key, u"Symbol[05]", 7);
  DWORD type = 0;
  Bytes bytes;
  ASSERT_EQ(Query(key, u"Symbol[05]", &type, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(bytes, (Bytes{7, 0, 0, 0}));
  RegCloseKey(key);
}

TEST_F(RegistryTest, MissingDatabaseKeyOrValueIsNotFoundAndReadsCreateNothing) {
  HKEY key = nullptr;
  EXPECT_EQ(Open(u"Software\\Quenmoor Works", &key), ERROR_FILE_NOT_FOUND);
  DWORD size = 4;
  BYTE data[4];
  EXPECT_EQ(RegQueryValueExW(HKEY_LOCAL_MACHINE, u"World", nullptr, nullptr, data, &size), ERROR_FILE_NOT_FOUND);
  // Checked before the first Create: neither the failed open nor the failed query may have made
  // the database file.
  EXPECT_FALSE(QFile::exists(DatabasePath()));

  key = Create(u"Software\\Quenmoor Works");
  HKEY other = nullptr;
  EXPECT_EQ(Open(u"Software\\Quenmoor Works\\Options", &other), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExW(key, u"World", nullptr, nullptr, data, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(RegistryTest, ValueLargerThanTheBufferIsNotCopied) {
  HKEY key = Create(u"Software\\Test");
  Set(key, u"Zip Code", REG_SZ, TextBytes(u"07981", 52));
  BYTE buffer[50];
  // The 52-byte value misses the 50-byte buffer by two bytes; the fill would show even a partial
  // copy.
  std::memset(buffer, 0xCC, sizeof buffer);
  DWORD size = sizeof buffer;
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Zip Code", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 52u);
  for (BYTE b : buffer) ASSERT_EQ(b, 0xCC);
  RegCloseKey(key);
}

TEST_F(RegistryTest, BadHandlesAreRefused) {
  HKEY key = Create(u"Software\\Test");
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
  int notAKey = 0;
  // A non-null pointer that no registry call handed out; it must be refused just as a closed
  // handle is.
  HKEY bogus = reinterpret_cast<HKEY>(&notAKey);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(bogus, u"x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegSetValueExW(bogus, u"x", 0, REG_DWORD, nullptr, 0), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST_F(RegistryTest, TwoHandlesSeeEachOthersWrites) {
  HKEY writer = Create(u"Software\\Shared");
  HKEY reader = nullptr;
  ASSERT_EQ(Open(u"Software\\Shared", &reader), ERROR_SUCCESS);
  SetDword(writer, u"n", 42);
  DWORD value = 0;
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExW(reader, u"n", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(value, 42u);
  RegCloseKey(writer);
  // A null data pointer asks for the size alone, and the reader must outlive the writer's handle.
  EXPECT_EQ(RegQueryValueExW(reader, u"n", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(reader);
}

TEST_F(RegistryTest, TransactionKeepsAllOrNothing) {
  auto writeTwo = [this](bool keep) {
    return [this, keep] {
      HKEY key = Create(u"Software\\Batch");
      SetDword(key, u"one", 1);
      SetDword(key, u"two", 2);
      RegCloseKey(key);
      return keep;
    };
  };
  // A callable that returns false undoes its writes, and the key it created goes with them.
  EXPECT_NE(RunRegistryTransaction(writeTwo(false)), ERROR_SUCCESS);
  HKEY key = nullptr;
  EXPECT_EQ(Open(u"Software\\Batch", &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RunRegistryTransaction(writeTwo(true)), ERROR_SUCCESS);
  ASSERT_EQ(Open(u"Software\\Batch", &key), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"two", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace
