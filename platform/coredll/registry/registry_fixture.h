// The registry tests' fixture: a device root of their own, and the Reg* calls they repeat.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "coredll/registry.h"
#include "testing/scoped_device_root.h"

using Bytes = std::vector<BYTE>;

// Copies the raw UTF-16 bytes of the text, cut off or padded with zeros to size: u"ab" with size 6
// gives four text bytes and a two-byte terminator, with size 4 no terminator.
inline Bytes TextBytes(std::u16string text, std::size_t size) {
  Bytes bytes(size, 0);
  std::memcpy(bytes.data(), text.data(), std::min(size, text.size() * sizeof(char16_t)));
  return bytes;
}

class RegistryTest : public ::testing::Test {
 protected:
  QString Root() const { return QString::fromStdString(deviceRoot.Path().string()); }
  QString DatabasePath() const { return QDir(Root()).filePath(QStringLiteral("registry.db")); }

  // A failed create is recorded but doesn't stop the test; the returned key is then null, which
  // later calls refuse with ERROR_INVALID_HANDLE.
  HKEY Create(const char16_t* path, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, 0, nullptr, &key, disposition), ERROR_SUCCESS);
    return key;
  }

  LONG Open(const char16_t* path, HKEY* key) { return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, key); }

  // ASSERT_EQ returns from this helper alone, so the calling test runs on after a failed write.
  static void Set(HKEY key, const char16_t* name, DWORD type, const Bytes& bytes) {
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())), ERROR_SUCCESS);
  }

  static void SetDword(HKEY key, const char16_t* name, DWORD value) {
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
  }

  // The value's type and bytes, read with a buffer of exactly the size the registry reports.
  static LONG Query(HKEY key, const char16_t* name, DWORD* type, Bytes* bytes) {
    DWORD size = 0;
    LONG status = RegQueryValueExW(key, name, nullptr, type, nullptr, &size);
    if (status != ERROR_SUCCESS) return status;
    // The 0xCC fill makes bytes that the second call leaves unwritten show up in a comparison.
    bytes->assign(size, 0xCC);
    status = RegQueryValueExW(key, name, nullptr, type, bytes->data(), &size);
    EXPECT_EQ(size, bytes->size());
    return status;
  }

  std::vector<std::u16string> KeyNames(HKEY key) {
    std::vector<std::u16string> names;
    WCHAR name[256];
    for (DWORD i = 0;; ++i) {
      // Reset each round, because the call overwrites it with the name's length: left at 3 after
      // "abc", it would fail the next three-letter name with ERROR_MORE_DATA.
      DWORD length = 256;
      const LONG status = RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (status == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(status, ERROR_SUCCESS);
      // Without this, an error that repeats at every index would loop forever.
      if (status != ERROR_SUCCESS) break;
      names.emplace_back(name, length);
    }
    return names;
  }

  ScopedDeviceRoot deviceRoot;
};
