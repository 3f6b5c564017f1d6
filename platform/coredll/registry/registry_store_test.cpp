/*
 * Drives the public registry calls and checks both the answers they give and what is left in the
 * device root: the database, its log, and files moved aside. Tests reach the store through
 * handles, so the order of calls matters: closing the outer key ends a held group of writes, and
 * CloseRegistry empties the log into the database and lets the next call open it afresh. The store
 * and the device root are shared by the process, so a test that points the root elsewhere closes
 * the registry and puts the root back. The disk cases plant garbage, a folder, a damaged log or a
 * link before the next open, then compare the messages on standard error and the surviving bytes.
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
#include "registry/registry_fixture.h"
#include "testing/registry_file.h"

namespace {

TEST_F(RegistryTest, NamesAreCaseInsensitiveAndKeepTheirFirstCase) {
  DWORD disposition = 0;
  HKEY key = Create(u"Software\\Quenmoor Works\\Äpfel", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  SetDword(key, u"Font Color", 1);
  SetDword(key, u"FONT COLOR", 2);
  RegCloseKey(key);

  // Case folding has to reach beyond ASCII: Äpfel, äPFEL and ÄPFEL must all find one key, or this
  // call would report a newly created one.
  key = Create(u"SOFTWARE\\quenmoor works\\äPFEL", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);
  ASSERT_EQ(Open(u"software\\QUENMOOR WORKS\\ÄPFEL", &key), ERROR_SUCCESS);
  DWORD value = 0;
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExW(key, u"font color", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  // The second SetDword replaced the first value rather than adding a sibling, so the data is 2
  // while the name below is still the first spelling.
  EXPECT_EQ(value, 2u);
  WCHAR name[32];
  DWORD length = 32;
  ASSERT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name, length), u"Font Color");
  // Index 0 was the one value, so index 1 is already past the end; a second entry here would mean
  // FONT COLOR was stored separately.
  EXPECT_EQ(RegEnumValueW(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);

  ASSERT_EQ(Open(u"Software", &key), ERROR_SUCCESS);
  EXPECT_EQ(KeyNames(key), std::vector<std::u16string>{u"Quenmoor Works"});
  RegCloseKey(key);
}

TEST_F(RegistryTest, CreateMakesParentsAndEnumerationFollowsNameOrder) {
  RegCloseKey(Create(u"Software\\b\\deep\\deeper"));
  RegCloseKey(Create(u"Software\\C"));
  // The trailing backslash leaves an empty last component, which is skipped, so this makes the key
  // a and not a nameless child below it.
  RegCloseKey(Create(u"Software\\a\\"));
  HKEY key = nullptr;
  ASSERT_EQ(Open(u"Software\\b\\deep", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(Open(u"Software", &key), ERROR_SUCCESS);
  // Plain code unit order would put C (0x43) before a (0x61); the expected order shows that
  // sorting ignores case.
  EXPECT_EQ(KeyNames(key), (std::vector<std::u16string>{u"a", u"b", u"C"}));

  // The name a needs two units with its terminator, so a buffer of one is too small and length
  // comes back as 2.
  WCHAR small[1];
  DWORD length = 1;
  EXPECT_EQ(RegEnumKeyExW(key, 0, small, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(length, 2u);

  // Set out of name order, so the loop below cannot pass on insertion order. Alpha gets 20 bytes
  // to overflow the 4-byte data buffer used there.
  SetDword(key, u"zeta", 1);
  Set(key, u"Alpha", REG_BINARY, Bytes(20, 9));
  SetDword(key, u"beta", 3);
  const char16_t* expected[] = {u"Alpha", u"beta", u"zeta"};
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
      // The type is reported even though the data did not fit.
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
  EXPECT_EQ(RegDeleteValueW(key, u"DROP"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, u"Drop"), ERROR_FILE_NOT_FOUND);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Drop", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExW(key, u"Keep", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);

  // This handle is opened before the delete and outlives it, to see what becomes of a handle whose
  // key is gone.
  HKEY branch = nullptr;
  ASSERT_EQ(RegOpenKeyExW(key, u"Branch", 0, KEY_READ, &branch), ERROR_SUCCESS);
  // Branch still has the child Leaf; the delete takes the whole subtree instead of refusing a key
  // that is not empty.
  EXPECT_EQ(RegDeleteKeyW(key, u"branch"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(key, u"Branch"), ERROR_FILE_NOT_FOUND);
  HKEY gone = nullptr;
  EXPECT_EQ(Open(u"Software\\Tree\\Branch\\Leaf", &gone), ERROR_FILE_NOT_FOUND);
  // A handle to a deleted key takes no new values, and a recreated key starts empty.
  EXPECT_NE(RegSetValueExW(branch, u"y", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  RegCloseKey(branch);
  branch = Create(u"Software\\Tree\\Branch");
  // Leaf must not reappear: children of the deleted key may not attach themselves to a new key of
  // the same name.
  EXPECT_EQ(KeyNames(branch), std::vector<std::u16string>{});
  RegCloseKey(branch);
  EXPECT_EQ(RegQueryValueExW(key, u"Keep", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(RegistryTest, CorruptDatabaseIsMovedAsideAndANewOneStarted) {
  // These bytes lack the header that a SQLite database begins with, so opening it finds damage
  // rather than an empty database.
  const QByteArray garbage(4096, 'x');
  {
    QFile file(DatabasePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(garbage);
  }
  HKEY key = nullptr;
  testing::internal::CaptureStderr();
  // A read is enough to move the damaged file aside, and it then answers as if the key did not
  // exist.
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
  EXPECT_NE(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
  // The folder stays where it was and nothing is moved aside: failing to open is treated
  // differently from damage.
  EXPECT_TRUE(QFileInfo(DatabasePath()).isDir());
  EXPECT_TRUE(QDir(Root()).entryList({QStringLiteral("*.corrupt-*")}).isEmpty());
}

TEST_F(RegistryTest, WritesBelowAnOpenKeyReachTheFileTogetherWhenThatKeyCloses) {
  HKEY outer = Create(u"Software\\Held");
  HKEY inner = nullptr;
  // Creating a key through outer is what starts the hold here; closing inner does not end it,
  // closing outer does.
  ASSERT_EQ(RegCreateKeyExW(outer, u"Inner", 0, nullptr, 0, 0, nullptr, &inner, nullptr), ERROR_SUCCESS);
  SetDword(inner, u"one", 1);
  EXPECT_EQ(RegCloseKey(inner), ERROR_SUCCESS);
  SetDword(outer, u"two", 2);
  DWORD size = 0;
  // Readers in this process see the value before it is committed, while the file checks below do
  // not find it yet.
  EXPECT_EQ(RegQueryValueExW(outer, u"two", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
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
  // Checked with the registry still open: ending the hold must also copy the log into the
  // database, not just commit.
  EXPECT_TRUE(IsValueInDatabaseFileAlone(database, "saved"));

  // No key is opened below this one, so its value may stay in the log until CloseRegistry; it is
  // therefore checked after that call.
  HKEY single = Create(u"Software\\Single");
  SetDword(single, u"single", 2);
  RegCloseKey(single);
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
  // The log is read while the registry is open, because closing it would remove the file.
  QFile log(DatabasePath() + "-wal");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray written = log.readAll();
  // A log has a 32-byte header, then frames of 24 bytes plus a 4096-byte page. Being longer than
  // 32 + 3 * 4120 = 12392 bytes, it holds more than three frames, so damage to the last one leaves
  // earlier ones intact.
  ASSERT_GT(written.size(), 32 + 3 * (24 + 4096)) << "the values are in the log";

  struct Case {
    const char* what;
    qsizetype damagedByte;  // -1: none
    bool damageSaid;
  };
  // Byte 26 lies in the checksum part of the 32-byte header, which makes the whole log unusable;
  // 100 bytes before the end lies in the page of the last frame.
  const Case cases[] = {
      {"healthy log", -1, false},
      {"damaged header", 26, true},
      {"damaged last frame", written.size() - 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir copyRoot;
    QFile::copy(DatabasePath(), copyRoot.filePath("registry.db"));
    // Each case starts from the bytes as written, so damage does not add up across cases.
    QByteArray damaged = written;
    // XOR with a nonzero mask changes the byte whatever it was, so the damage is real for any log
    // content.
    if (c.damagedByte >= 0) damaged[c.damagedByte] = static_cast<char>(damaged[c.damagedByte] ^ 0x5A);
    QFile copiedLog(copyRoot.filePath("registry.db-wal"));
    ASSERT_TRUE(copiedLog.open(QIODevice::WriteOnly));
    copiedLog.write(damaged);
    // QFile buffers its writes; closing puts the bytes on disk before the registry opens the copy.
    copiedLog.close();

    SetDeviceRoot(copyRoot.path().toStdString());
    testing::internal::CaptureStderr();
    HKEY copied = nullptr;
    const LONG opened = Open(u"Software\\Logged", &copied);
    const std::string said = testing::internal::GetCapturedStderr();
    // For damaged logs the result is not asserted, since the key may have been in the lost part; a
    // handle exists to close only on success.
    if (opened == ERROR_SUCCESS) RegCloseKey(copied);
    // The copy has to be closed before the root moves back and copyRoot deletes its folder at the
    // end of the pass.
    CloseRegistry();
    SetDeviceRoot(Root().toStdString());

    const QStringList kept = QDir(copyRoot.path()).entryList({"registry.db-wal.damaged-*"}, QDir::Files);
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
    // Compared inside EXPECT_TRUE so that a failure does not print the whole binary log.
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
  // Closing removes the real log, which frees its name for the link.
  CloseRegistry();
  QTemporaryDir elsewhere;
  const QByteArray content(1 << 20, 'x');
  QFile target(elsewhere.filePath("target"));
  ASSERT_TRUE(target.open(QIODevice::WriteOnly));
  target.write(content);
  target.close();
  // A failing ASSERT in here leaves the lambda but not the test.
  const auto linkLog = [&] { ASSERT_TRUE(QFile::link(target.fileName(), DatabasePath() + "-wal")); };
  // Opens the registry afresh, checks the kept value, tries a write and closes again; the status
  // of the write tells whether the registry was writable. It uses EXPECT because ASSERT cannot
  // return from a lambda that yields a value.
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
    // The first pass finds the link and reports it; the later ones find it gone and must stay
    // silent.
    EXPECT_EQ(said.find("-wal is a link, which is not followed") != std::string::npos, open == 0) << said;
  }
  // The pattern wants a dot after the hyphen, so it matches the name the link was set aside under
  // and not registry.db-wal itself. One match after three opens means it was moved once.
  EXPECT_EQ(QDir(Root()).entryList({"registry.db-*.*"}, QDir::Files | QDir::System).size(), 1);

  // Another process holds the database: the link cannot be set aside.
  const int other = ::open((Root() + "/registry.lock").toStdString().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // A flock belongs to the open file description, so this second descriptor counts as another
  // process. A shared lock still lets the registry take its own shared one but denies it the
  // exclusive one needed to move the link.
  ASSERT_EQ(::flock(other, LOCK_SH), 0);
  linkLog();
  testing::internal::CaptureStderr();
  EXPECT_EQ(readKept(), ERROR_ACCESS_DENIED);
  // The second call closes and reopens the registry, which gives the message a chance to be
  // repeated; the check below wants it once.
  EXPECT_EQ(readKept(), ERROR_ACCESS_DENIED);
  const std::string said = testing::internal::GetCapturedStderr();
  ::close(other);
  EXPECT_NE(said.find("is not followed, and the registry is only read until it is gone"), std::string::npos) << said;
  EXPECT_EQ(said.find("is not followed", said.find("is not followed") + 1), std::string::npos) << "said once: " << said;
  EXPECT_TRUE(QFileInfo(DatabasePath() + "-wal").isSymLink());

  ASSERT_TRUE(target.open(QIODevice::ReadOnly));
  EXPECT_TRUE(target.readAll() == content);
  // The link must be treated neither as a damaged log nor as a foreign one to be copied, as both
  // would mean reading its target.
  EXPECT_TRUE(QDir(Root()).entryList({"*damaged*", "*copy*"}, QDir::Files).isEmpty());
}

TEST_F(RegistryTest, HeldWritesOfAKeyLeftOpenAreKeptWhenTheProcessEnds) {
  // The child runs this test again up to the statement, so the folder travels in the environment.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The final 0 keeps a value that is already set. The child starts the test anew with its own
  // Root(), so overwriting would send its writes to its own folder and the parent would find
  // nothing.
  setenv("REGISTRY_TEST_EXIT_ROOT", Root().toUtf8().constData(), 0);
  // The handle from Create is dropped without being closed, so the write is still held when
  // std::exit runs the exit handlers, which must commit it. Exiting this way skips the fixture's
  // cleanup, hence the explicit removal of the child's folder.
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
  // Left set, the variable would survive into a repeated run in this process, where the 0 above
  // would keep the old folder.
  unsetenv("REGISTRY_TEST_EXIT_ROOT");
  EXPECT_TRUE(IsValueInRegistryFile(DatabasePath().toStdString(), "kept"));
}

}  // namespace
