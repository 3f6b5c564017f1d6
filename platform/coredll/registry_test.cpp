/*
 * Drives the registry through its public calls in a folder of the test's own, then looks at the
 * files left there: the database, its write-ahead log, the lock file and whatever was set aside.
 * The fixture's helpers write with Create and Set and read back with Open, Query and KeyNames. The
 * open registry is shared by the whole process and outlives single key handles, so tests that
 * inspect, replace or link its files call CloseRegistry at the point where the log must be gone.
 * Messages to the user are checked by capturing stderr around the call that opens the database.
 */
#include "coredll/registry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "coredll/host.h"
#include "coredll/test_hooks.h"
#include "testing/registry_file.h"
#include "testing/scoped_device_root.h"

namespace {

using Bytes = std::vector<BYTE>;

// Lays text out as UTF-16 in exactly size bytes, zero-filled behind it or cut short. "IBM" in 50
// bytes gives 6 bytes of text and 44 zeros; 25 characters in 50 bytes leave no terminator.
Bytes TextBytes(std::u16string text, std::size_t size) {
  Bytes bytes(size, 0);
  std::memcpy(bytes.data(), text.data(), std::min(size, text.size() * sizeof(char16_t)));
  return bytes;
}

// GoogleTest builds a new fixture object for each test, so each starts with its own device folder
// and no database in it.
class RegistryTest : public ::testing::Test {
 protected:
  QString Root() const { return QString::fromStdString(deviceRoot.Path().string()); }
  QString DatabasePath() const { return QDir(Root()).filePath(QStringLiteral("registry.db")); }

  // A failure is reported but does not stop the test: the caller then goes on with whatever key
  // holds, null if the call left it alone. The caller closes the handle.
  HKEY Create(const char16_t* path, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, 0, nullptr, &key, disposition), ERROR_SUCCESS);
    return key;
  }

  // Returns the status unchecked, since many tests expect the open to fail.
  LONG Open(const char16_t* path, HKEY* key) { return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, key); }

  // The assertion leaves only this helper when it fails; the calling test carries on. The same
  // holds for SetDword.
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
    // The first call asked for the size alone. The fill makes bytes that the second call fails to
    // write show up in the caller's comparison. For an empty value the size is 0 and data() may be
    // null, and the call must still succeed.
    bytes->assign(size, 0xCC);
    status = RegQueryValueExW(key, name, nullptr, type, bytes->data(), &size);
    EXPECT_EQ(size, bytes->size());
    return status;
  }

  std::vector<std::u16string> KeyNames(HKEY key) {
    std::vector<std::u16string> names;
    WCHAR name[256];
    for (DWORD i = 0;; ++i) {
      // The call overwrites length with the name's length, so it has to be set back to the
      // buffer's size for each index.
      DWORD length = 256;
      const LONG status = RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (status == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(status, ERROR_SUCCESS);
      // Any other error has to end the loop too, or a lasting failure would keep it running
      // without end.
      if (status != ERROR_SUCCESS) break;
      names.emplace_back(name, length);
    }
    return names;
  }

  // Must outlive the registry calls of a test, as the database lies in its folder; Root and
  // DatabasePath are derived from it.
  ScopedDeviceRoot deviceRoot;
};

TEST_F(RegistryTest, ValuesKeepTheirTypeAndExactBytes) {
  struct Case {
    const char16_t* name;
    DWORD type;
    Bytes bytes;
  };
  // Each case guards against a store that tidies values: padding behind a terminator, an odd byte
  // count, a missing terminator, no bytes at all, zeros inside a blob. The list is built with an
  // explicit length of 6 because its text holds zeros, at which a plain literal would end.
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
  // Closing and opening again makes the reads go through a new handle rather than the one that
  // wrote.
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  ASSERT_EQ(Open(u"Software\\Test", &key), ERROR_SUCCESS);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    // No case has this type, so a query that does not set it is noticed.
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
  // Has to stand before the Create below, which makes the database. From there on the same two
  // errors are checked with a database present.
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
  // "07981" takes 10 of the value's 52 bytes, so a copy cut to 50 bytes would look complete as
  // text. The fill shows that not one byte was written, while size still reports the 52 needed.
  std::memset(buffer, 0xCC, sizeof buffer);
  DWORD size = sizeof buffer;
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Zip Code", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 52u);
  for (BYTE b : buffer) ASSERT_EQ(b, 0xCC);
  RegCloseKey(key);
}

// The key name has a letter outside ASCII, so folding A to Z alone would not be enough to find it
// again.
TEST_F(RegistryTest, NamesAreCaseInsensitiveAndKeepTheirFirstCase) {
  DWORD disposition = 0;
  HKEY key = Create(u"Software\\Quenmoor Works\\Äpfel", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  SetDword(key, u"Font Color", 1);
  // Differs only in case, so it replaces the value 1 with 2 instead of adding a second value. The
  // enumeration below finds a single entry, still spelled as in the first write.
  SetDword(key, u"FONT COLOR", 2);
  RegCloseKey(key);

  key = Create(u"SOFTWARE\\quenmoor works\\äPFEL", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);
  ASSERT_EQ(Open(u"software\\QUENMOOR WORKS\\ÄPFEL", &key), ERROR_SUCCESS);
  DWORD value = 0;
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExW(key, u"font color", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 2u);
  WCHAR name[32];
  DWORD length = 32;
  ASSERT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name, length), u"Font Color");
  EXPECT_EQ(RegEnumValueW(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);

  ASSERT_EQ(Open(u"Software", &key), ERROR_SUCCESS);
  // The later create in capitals opened the existing key, so it left the first spelling in place.
  EXPECT_EQ(KeyNames(key), std::vector<std::u16string>{u"Quenmoor Works"});
  RegCloseKey(key);
}

TEST_F(RegistryTest, CreateMakesParentsAndEnumerationFollowsNameOrder) {
  RegCloseKey(Create(u"Software\\b\\deep\\deeper"));
  RegCloseKey(Create(u"Software\\C"));
  // The trailing backslash adds no further level: the key is listed as plain "a".
  RegCloseKey(Create(u"Software\\a\\"));
  HKEY key = nullptr;
  ASSERT_EQ(Open(u"Software\\b\\deep", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(Open(u"Software", &key), ERROR_SUCCESS);
  // The keys were made in the order b, C, a, and by character code C would come first; the
  // expected order ignores both.
  EXPECT_EQ(KeyNames(key), (std::vector<std::u16string>{u"a", u"b", u"C"}));

  WCHAR small[1];
  DWORD length = 1;
  EXPECT_EQ(RegEnumKeyExW(key, 0, small, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  // On a short buffer the length counts the terminator, 1 + 1 for "a". On success it does not,
  // which is why KeyNames can use it as the text's length.
  EXPECT_EQ(length, 2u);

  SetDword(key, u"zeta", 1);
  Set(key, u"Alpha", REG_BINARY, Bytes(20, 9));
  SetDword(key, u"beta", 3);
  const char16_t* expected[] = {u"Alpha", u"beta", u"zeta"};
  // Index 0 fails for want of room, yet index 1 and 2 must still be served: a value that is too
  // large does not end the enumeration.
  for (DWORD i = 0; i < 3; ++i) {
    WCHAR name[16];
    DWORD nameLength = 16;
    DWORD type = 0;
    BYTE data[4];
    DWORD size = sizeof data;
    const LONG status = RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size);
    if (i == 0) {
      // Too small for the 20-byte value: the size needed comes back.
      EXPECT_EQ(status, ERROR_MORE_DATA);
      EXPECT_EQ(size, 20u);
      EXPECT_EQ(type, REG_BINARY);
      continue;
    }
    ASSERT_EQ(status, ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name, nameLength), expected[i]);
    EXPECT_EQ(size, 4u);
  }
  RegCloseKey(key);
}

TEST_F(RegistryTest, DeleteRemovesValuesAndWholeTrees) {
  HKEY key = Create(u"Software\\Tree\\Branch\\Leaf");
  SetDword(key, u"x", 1);
  RegCloseKey(key);
  key = Create(u"Software\\Tree");
  SetDword(key, u"Keep", 1);
  SetDword(key, u"Drop", 1);
  // Deleting matches names without regard to case, so the second delete, in the original spelling,
  // finds nothing left.
  EXPECT_EQ(RegDeleteValueW(key, u"DROP"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, u"Drop"), ERROR_FILE_NOT_FOUND);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Drop", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExW(key, u"Keep", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);

  // Held open across the delete on purpose, to see what a handle does once its key is gone.
  HKEY branch = nullptr;
  ASSERT_EQ(RegOpenKeyExW(key, u"Branch", 0, KEY_READ, &branch), ERROR_SUCCESS);
  // Branch still contains Leaf, so this delete has to take the subkeys along instead of refusing.
  EXPECT_EQ(RegDeleteKeyW(key, u"branch"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(key, u"Branch"), ERROR_FILE_NOT_FOUND);
  HKEY gone = nullptr;
  EXPECT_EQ(Open(u"Software\\Tree\\Branch\\Leaf", &gone), ERROR_FILE_NOT_FOUND);
  // A handle to a deleted key takes no new values, and a recreated key starts empty.
  EXPECT_NE(RegSetValueExW(branch, u"y", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  RegCloseKey(branch);
  branch = Create(u"Software\\Tree\\Branch");
  // Leaf must not come back with the recreated parent.
  EXPECT_EQ(KeyNames(branch), std::vector<std::u16string>{});
  RegCloseKey(branch);
  EXPECT_EQ(RegQueryValueExW(key, u"Keep", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(RegistryTest, BadHandlesAreRefused) {
  HKEY key = Create(u"Software\\Test");
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
  int notAKey = 0;
  // Points at a live local variable, so it is neither null nor a handle the registry gave out. It
  // has to be recognised as foreign.
  HKEY bogus = reinterpret_cast<HKEY>(&notAKey);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(bogus, u"x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegSetValueExW(bogus, u"x", 0, REG_DWORD, nullptr, 0), ERROR_INVALID_HANDLE);
  // The predefined root is never opened by the tests, and closing it is accepted without error.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST_F(RegistryTest, TwoHandlesSeeEachOthersWrites) {
  HKEY writer = Create(u"Software\\Shared");
  HKEY reader = nullptr;
  ASSERT_EQ(Open(u"Software\\Shared", &reader), ERROR_SUCCESS);
  // The reader was opened before this write, so it would miss the value if a handle kept its own
  // snapshot.
  SetDword(writer, u"n", 42);
  DWORD value = 0;
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExW(reader, u"n", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(value, 42u);
  RegCloseKey(writer);
  // Closing one handle must not invalidate another to the same key.
  EXPECT_EQ(RegQueryValueExW(reader, u"n", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(reader);
}

TEST_F(RegistryTest, CorruptDatabaseIsMovedAsideAndANewOneStarted) {
  const QByteArray garbage(4096, 'x');
  {
    // The inner block closes the file, so the garbage is flushed to disk before the registry opens
    // it.
    QFile file(DatabasePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(garbage);
  }
  HKEY key = nullptr;
  testing::internal::CaptureStderr();
  // The damage is found on first use, and the caller sees it as an empty registry, not as an error
  // of its own.
  EXPECT_EQ(Open(u"Software", &key), ERROR_FILE_NOT_FOUND);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(DatabasePath().toStdString() + " is damaged; it is kept as "), std::string::npos) << said;
  key = Create(u"Software\\Fresh");
  SetDword(key, u"n", 5);
  RegCloseKey(key);

  const QStringList aside = QDir(Root()).entryList({QStringLiteral("registry.db.corrupt-*")}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  QFile kept(QDir(Root()).filePath(aside.front()));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  // The old file is kept byte for byte, so that its contents can still be examined or rescued.
  EXPECT_EQ(kept.readAll(), garbage);
  ASSERT_EQ(Open(u"Software\\Fresh", &key), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"n", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(RegistryTest, UnreadableDatabaseBehavesAsNoKeys) {
  // A folder in the database's place cannot be opened by anyone, root included.
  ASSERT_TRUE(QDir(Root()).mkdir(QStringLiteral("registry.db")));
  HKEY key = nullptr;
  EXPECT_EQ(Open(u"Software", &key), ERROR_FILE_NOT_FOUND);
  // Reads may pass for a missing key, but a create has to fail, or the caller would take its data
  // for saved.
  EXPECT_NE(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(QFileInfo(DatabasePath()).isDir());
  // Failing to open is not the same as damage: nothing may be moved aside here.
  EXPECT_TRUE(QDir(Root()).entryList({QStringLiteral("*.corrupt-*")}).isEmpty());
}

TEST_F(RegistryTest, TransactionKeepsAllOrNothing) {
  // Returns the callable to run inside the transaction. What that callable returns decides: true
  // keeps both values, false drops them.
  auto writeTwo = [this](bool keep) {
    return [this, keep] {
      HKEY key = Create(u"Software\\Batch");
      SetDword(key, u"one", 1);
      SetDword(key, u"two", 2);
      RegCloseKey(key);
      return keep;
    };
  };
  EXPECT_NE(RunRegistryTransaction(writeTwo(false)), ERROR_SUCCESS);
  HKEY key = nullptr;
  // The key was created inside the transaction, so it has to vanish along with its values.
  EXPECT_EQ(Open(u"Software\\Batch", &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RunRegistryTransaction(writeTwo(true)), ERROR_SUCCESS);
  ASSERT_EQ(Open(u"Software\\Batch", &key), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"two", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(RegistryTest, WritesBelowAnOpenKeyReachTheFileTogetherWhenThatKeyCloses) {
  HKEY outer = Create(u"Software\\Held");
  HKEY inner = nullptr;
  // Created relative to outer, which stays open; that open key above it is what holds back the
  // writes.
  ASSERT_EQ(RegCreateKeyExW(outer, u"Inner", 0, nullptr, 0, 0, nullptr, &inner, nullptr), ERROR_SUCCESS);
  SetDword(inner, u"one", 1);
  EXPECT_EQ(RegCloseKey(inner), ERROR_SUCCESS);
  SetDword(outer, u"two", 2);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(outer, u"two", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  // The query above already sees "two", so the value is known to the registry but not yet in the
  // file. Closing inner was not enough to save "one" either.
  EXPECT_FALSE(IsValueInRegistryFile(DatabasePath().toStdString(), "one"));
  EXPECT_FALSE(IsValueInRegistryFile(DatabasePath().toStdString(), "two"));

  EXPECT_EQ(RegCloseKey(outer), ERROR_SUCCESS);
  EXPECT_TRUE(IsValueInRegistryFile(DatabasePath().toStdString(), "one"));
  EXPECT_TRUE(IsValueInRegistryFile(DatabasePath().toStdString(), "two"));
}

// A save of held writes, and every value once the registry is closed, reach the database file
// itself, so that it holds them without its log.
TEST_F(RegistryTest, TheDatabaseFileAloneHoldsASaveAndEveryValueOnceClosed) {
  const std::string database = DatabasePath().toStdString();
  HKEY outer = Create(u"Software\\Saved");
  HKEY inner = nullptr;
  ASSERT_EQ(RegCreateKeyExW(outer, u"Inner", 0, nullptr, 0, 0, nullptr, &inner, nullptr), ERROR_SUCCESS);
  SetDword(inner, u"saved", 1);
  RegCloseKey(inner);
  RegCloseKey(outer);
  // Checked while the registry is still open: the save itself must have reached the database file,
  // not just the log.
  EXPECT_TRUE(IsValueInDatabaseFileAlone(database, "saved"));

  HKEY single = Create(u"Software\\Single");
  SetDword(single, u"single", 2);
  RegCloseKey(single);
  // No key was open above Single, so its write was not part of a held save; the close is what must
  // bring it into the database file.
  CloseRegistry();
  EXPECT_TRUE(IsValueInDatabaseFileAlone(database, "single"));
  EXPECT_FALSE(QFile::exists(DatabasePath() + "-wal")) << "the last connection removes the log";
  ASSERT_EQ(Open(u"Software\\Single", &single), ERROR_SUCCESS);  // opened again on use
  RegCloseKey(single);
}

// A log whose header or frames are damaged would lose its values without a word: it is kept
// aside and said, and the registry goes on with what the log holds before the damage.
TEST_F(RegistryTest, ADamagedLogIsKeptAsideAndSaid) {
  HKEY key = Create(u"Software\\Logged");
  for (const char16_t* name : {u"a", u"b", u"c", u"d"}) SetDword(key, name, 1);
  RegCloseKey(key);
  QFile log(DatabasePath() + "-wal");
  // Read while the registry is still open, since closing it would remove the log.
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray written = log.readAll();
  // The log's header takes 32 bytes and each frame 24 plus a page of 4096, so this asks for more
  // than 12392 bytes, that is, for more than three frames.
  ASSERT_GT(written.size(), 32 + 3 * (24 + 4096)) << "the values are in the log";

  struct Case {
    const char* what;
    qsizetype damagedByte;  // -1: none
    bool damageSaid;
  };
  // Byte 26 lies in the header's stored checksum, bytes 24 to 31, so the magic and page size stay
  // valid and only the checksum can tell. The byte 100 from the end lies in the page of the last
  // frame, behind frames that are still good.
  const Case cases[] = {
      {"healthy log", -1, false},
      {"damaged header", 26, true},
      {"damaged last frame", written.size() - 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir copyRoot;
    QFile::copy(DatabasePath(), copyRoot.filePath("registry.db"));
    QByteArray damaged = written;
    // XOR with a value other than zero changes the byte whatever it was.
    if (c.damagedByte >= 0) damaged[c.damagedByte] = static_cast<char>(damaged[c.damagedByte] ^ 0x5A);
    QFile copiedLog(copyRoot.filePath("registry.db-wal"));
    ASSERT_TRUE(copiedLog.open(QIODevice::WriteOnly));
    copiedLog.write(damaged);
    copiedLog.close();

    SetDeviceRoot(copyRoot.path().toStdString());
    testing::internal::CaptureStderr();
    HKEY copied = nullptr;
    const LONG opened = Open(u"Software\\Logged", &copied);
    const std::string said = testing::internal::GetCapturedStderr();
    if (opened == ERROR_SUCCESS) RegCloseKey(copied);
    // The copy has to be closed before the root goes back to the fixture's folder and before the
    // temporary folder is removed at the end of the round.
    CloseRegistry();
    SetDeviceRoot(Root().toStdString());

    const QStringList kept = QDir(copyRoot.path()).entryList({"registry.db-wal.damaged-*"}, QDir::Files);
    // Only the healthy log must yield the key. With a damaged one, whether it opens depends on
    // what had reached the database or the frames before the damage, so that result is not
    // checked.
    if (!c.damageSaid) {
      EXPECT_EQ(opened, ERROR_SUCCESS);
      EXPECT_TRUE(said.empty()) << said;
      EXPECT_TRUE(kept.isEmpty());
      continue;
    }
    EXPECT_NE(said.find(copiedLog.fileName().toStdString() + " is damaged; it is kept as "), std::string::npos) << said;
    ASSERT_EQ(kept.size(), 1);
    QFile keptLog(copyRoot.filePath(kept.front()));
    ASSERT_TRUE(keptLog.open(QIODevice::ReadOnly));
    EXPECT_TRUE(keptLog.readAll() == damaged);
  }
}

// A link in place of the log or the index is never followed: nothing is read, copied or
// written through it, and the values stay readable. Where this process has the database to
// itself, the link is set aside once and the registry goes on as ever; where another process
// uses the database too, the registry is only read while the link stays.
TEST_F(RegistryTest, ALinkInPlaceOfTheLogIsNeverFollowed) {
  HKEY key = Create(u"Software\\Linked");
  SetDword(key, u"kept", 7);
  RegCloseKey(key);
  // Removes the log, which leaves its name free for the link; QFile::link does not replace an
  // existing file.
  CloseRegistry();
  QTemporaryDir elsewhere;
  const QByteArray content(1 << 20, 'x');
  QFile target(elsewhere.filePath("target"));
  ASSERT_TRUE(target.open(QIODevice::WriteOnly));
  target.write(content);
  target.close();
  const auto linkLog = [&] { ASSERT_TRUE(QFile::link(target.fileName(), DatabasePath() + "-wal")); };
  // One full use of the registry: open, read the kept value, try a write, close it all so that the
  // next call meets the files afresh. It returns the result of the write, which tells whether the
  // registry is writable. The checks are EXPECT because ASSERT cannot return from a lambda that
  // has a result.
  const auto readKept = [&] {
    HKEY linked = nullptr;
    DWORD type = 0;
    Bytes bytes;
    EXPECT_EQ(Open(u"Software\\Linked", &linked), ERROR_SUCCESS);
    EXPECT_EQ(Query(linked, u"kept", &type, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, Bytes({7, 0, 0, 0}));
    const DWORD value = 8;
    const LONG written = RegSetValueExW(linked, u"new", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(linked);
    CloseRegistry();
    return written;
  };

  linkLog();
  for (int open = 0; open < 3; ++open) {
    SCOPED_TRACE(open);
    testing::internal::CaptureStderr();
    EXPECT_EQ(readKept(), ERROR_SUCCESS);
    const std::string said = testing::internal::GetCapturedStderr();
    // Compares two truths: the message has to appear on the first open and be absent from the next
    // two, by which time the link has been set aside.
    EXPECT_EQ(said.find("-wal is a link, which is not followed") != std::string::npos, open == 0) << said;
  }
  // The pattern needs a dot after the dash, so it matches a name with a suffix behind
  // "registry.db-wal" but not the log itself. One entry means that the link was moved once in
  // three opens.
  EXPECT_EQ(QDir(Root()).entryList({"registry.db-*.*"}, QDir::Files | QDir::System).size(), 1);

  // Another process holds the database: the link cannot be set aside.
  const int other = ::open((Root() + "/registry.lock").toStdString().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // flock belongs to the open file description, so this separate descriptor conflicts with the
  // registry's own just as another process would. A shared lock is enough to deny the registry an
  // exclusive one.
  ASSERT_EQ(::flock(other, LOCK_SH), 0);
  linkLog();
  testing::internal::CaptureStderr();
  // Reading still works inside readKept; only the write is refused. The second call shows that
  // closing and reopening changes nothing while the link stays.
  EXPECT_EQ(readKept(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(readKept(), ERROR_ACCESS_DENIED);
  const std::string said = testing::internal::GetCapturedStderr();
  ::close(other);
  EXPECT_NE(said.find("is not followed, and the registry is only read until it is gone"), std::string::npos) << said;
  // Searches again from just behind the first hit, so a repeat by the second call would be found.
  EXPECT_EQ(said.find("is not followed", said.find("is not followed") + 1), std::string::npos) << "said once: " << said;
  EXPECT_TRUE(QFileInfo(DatabasePath() + "-wal").isSymLink());

  ASSERT_TRUE(target.open(QIODevice::ReadOnly));
  // The target must hold its original 1 MiB, which shows that nothing was written through either
  // link.
  EXPECT_TRUE(target.readAll() == content);
  EXPECT_TRUE(QDir(Root()).entryList({"*damaged*", "*copy*"}, QDir::Files).isEmpty());
}

TEST_F(RegistryTest, HeldWritesOfAKeyLeftOpenAreKeptWhenTheProcessEnds) {
  // The child runs this test again up to the statement, so the folder travels in the environment.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The last argument 0 means do not overwrite. The child runs this line too, with a folder of its
  // own, and must keep the value inherited from the parent.
  setenv("REGISTRY_TEST_EXIT_ROOT", Root().toUtf8().constData(), 0);
  // The child leaves both keys open, so the write is still held when std::exit runs, and only the
  // clean-up at process end can save it. It removes its own folder by hand because std::exit does
  // not destroy the fixture.
  EXPECT_EXIT(
      {
        SetDeviceRoot(std::getenv("REGISTRY_TEST_EXIT_ROOT"));
        HKEY inner = nullptr;
        RegCreateKeyExW(Create(u"Software\\LeftOpen"), u"Inner", 0, nullptr, 0, 0, nullptr, &inner, nullptr);
        SetDword(inner, u"kept", 7);
        std::filesystem::remove_all(deviceRoot.Path());  // the child's own folder
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // A value left behind would survive the no-overwrite setenv if the test were repeated in this
  // process, and point to a folder already gone.
  unsetenv("REGISTRY_TEST_EXIT_ROOT");
  // Checked by the parent in its own folder, which the child wrote to after switching its device
  // root.
  EXPECT_TRUE(IsValueInRegistryFile(DatabasePath().toStdString(), "kept"));
}

}  // namespace
