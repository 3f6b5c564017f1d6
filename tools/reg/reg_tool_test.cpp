/*
 * Tests the registry command line mostly in process: commands run against a temporary device root,
 * and their exit status, output and messages are checked together. Expected bytes are written or
 * read back through the registry calls of the same process, so the command's text is not the only
 * witness to what is stored. Those calls work on the root last given to SetDeviceRoot, which
 * therefore has to be set before them. A whole export serves as a snapshot for showing that a
 * registry was restored or left untouched. Two further settings are covered: separate program
 * processes sharing one root, and a root on a disk that has filled up.
 */
#include "reg/reg_tool.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <sstream>

#include "coredll/host.h"
#include "coredll/registry.h"
#include "coredll/test_hooks.h"
#include "testing/full_disk.h"

namespace {

using Bytes = std::vector<BYTE>;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Lays the text out as 16-bit units in a buffer of exactly size bytes, zero-filled behind the text
// and cut if the text is longer. The caller picks the terminator through size: u"IBM" with 50
// gives 6 bytes of text and 44 zeros, while 25 letters with 50 leave no room for a terminating
// zero.
Bytes TextBytes(const std::u16string& text, std::size_t size) {
  Bytes bytes(size, 0);
  std::memcpy(bytes.data(), text.data(), std::min(size, text.size() * sizeof(char16_t)));
  return bytes;
}

// The number of bytes in the hex list that follows prefix, continuation lines included.
std::size_t HexByteCount(const std::string& text, const std::string& prefix) {
  // The leading line break ties the prefix to the start of a line, so the same words inside a
  // value's text do not match. A missing prefix answers 0, while a found one starts at 1 because a
  // list has one comma fewer than bytes; the list must hold at least one byte.
  std::size_t at = text.find("\n" + prefix);
  if (at == std::string::npos) return 0;
  std::size_t count = 1;
  for (at += prefix.size() + 1; at < text.size() && text[at] != '\n'; ++at) {
    if (text[at] == ',') ++count;
    // Jumps to the line break behind the backslash, which the loop's own step then passes, so a
    // continued line does not end the count. In "01,02,\" followed by "  03" the comma before the
    // backslash is already counted: two commas, three bytes.
    if (text[at] == '\\') at = text.find('\n', at);
  }
  return count;
}

class RegToolTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works on an invalid folder.
  void SetUp() override { ASSERT_TRUE(rootFolder.isValid()); }

  // Takes its own copy of the arguments because the device root option has to stand before the
  // command. An empty list thus still reaches the tool as the option and its folder with no
  // command.
  Outcome Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--device-root", rootFolder.path().toStdString()});
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunRegTool(arguments, out, err);
    return {status, out.str(), err.str()};
  }

  std::string Export() {
    const Outcome outcome = Run({"export"});
    // EXPECT rather than ASSERT, since a fatal assertion can only stand in a function returning
    // void.
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return outcome.out;
  }

  // Writes the bytes as given: without the Text flag no line ending is translated, and invalid
  // UTF-8 passes through unchanged. The file is closed when the QFile goes out of scope, so the
  // content is complete before an import reads the returned path.
  std::string WriteFile(const char* name, const std::string& text) {
    const QString path = rootFolder.filePath(QString::fromUtf8(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    return path.toStdString();
  }

  // Reads in two calls: the first asks only for type and size, the second fills a buffer of just
  // that size. Comparing the vector with the expected one therefore checks the stored length as
  // well as the content. Once the key is open it is closed on success and failure alike.
  static LONG Query(HKEY root, const char16_t* path, const char16_t* name, DWORD* type, Bytes* bytes) {
    HKEY key = nullptr;
    LONG status = RegOpenKeyExW(root, path, 0, KEY_READ, &key);
    if (status != ERROR_SUCCESS) return status;
    DWORD size = 0;
    status = RegQueryValueExW(key, name, nullptr, type, nullptr, &size);
    bytes->assign(size, 0);
    if (status == ERROR_SUCCESS) status = RegQueryValueExW(key, name, nullptr, type, bytes->data(), &size);
    RegCloseKey(key);
    return status;
  }

  QTemporaryDir rootFolder;
};

struct StoredValue {
  HKEY root;
  const char16_t* path;
  const char16_t* name;
  DWORD type;
  Bytes bytes;
};

// Values picked for what a text format could lose: zeros behind a terminator, a text with no
// terminator, a text of 3 bytes that ends in half a character, a REG_DWORD of 3 bytes, quotes,
// backslashes and a line break, letters outside ASCII, an empty value, an unnamed value and a type
// number with no name here. The list is built with an explicit length of 6 because its inner zeros
// would otherwise end it after "a".
const StoredValue STORED[] = {
    {HKEY_LOCAL_MACHINE, u"Software\\Quenmoor Works\\Stocks", u"Symbol[05]", REG_SZ, TextBytes(u"IBM", 50)},
    {HKEY_LOCAL_MACHINE, u"Software\\Quenmoor Works\\Stocks", u"Full", REG_SZ,
     TextBytes(u"ABCDEFGHIJKLMNOPQRSTUVWXY", 50)},
    {HKEY_LOCAL_MACHINE, u"Software\\Quenmoor Works\\Stocks", u"Odd", REG_SZ, Bytes{'A', 0, 'B'}},
    {HKEY_LOCAL_MACHINE, u"Software\\Quenmoor Works\\Misc", u"Plain", REG_SZ, TextBytes(u"say \"hi\" C:\\x", 28)},
    {HKEY_LOCAL_MACHINE, u"Software\\Quenmoor Works\\Misc", u"Line\\break \"name\"", REG_SZ, TextBytes(u"a\nb", 8)},
    {HKEY_LOCAL_MACHINE, u"Software\\Quenmoor Works\\Misc", u"Zürich", REG_SZ, TextBytes(u"Grüße €", 16)},
    {HKEY_LOCAL_MACHINE, u"Software\\Quenmoor Works\\Misc", u"Font Color", REG_DWORD, Bytes{0xFF, 0, 0, 0}},
    {HKEY_LOCAL_MACHINE, u"Software\\Quenmoor Works\\Misc", u"Short", REG_DWORD, Bytes{1, 2, 3}},
    {HKEY_LOCAL_MACHINE, u"Software\\Quenmoor Works\\Misc", u"Blob", REG_BINARY, Bytes(200, 0xA5)},
    {HKEY_LOCAL_MACHINE, u"Software\\Quenmoor Works\\Misc", u"Nothing", REG_BINARY, Bytes{}},
    {HKEY_LOCAL_MACHINE, u"Software\\Quenmoor Works\\Misc", u"List", REG_MULTI_SZ,
     TextBytes(std::u16string(u"a\0bc\0\0", 6), 12)},
    {HKEY_LOCAL_MACHINE, u"Software\\Quenmoor Works\\Misc", u"", REG_EXPAND_SZ, TextBytes(u"%TEMP%", 14)},
    {HKEY_CURRENT_USER, u"Software\\Other", u"Odd type", 0x1234, Bytes{9}},
};

TEST_F(RegToolTest, ExportThenImportRestoresEveryByte) {
  SetDeviceRoot(rootFolder.path().toStdString());
  for (const StoredValue& v : STORED) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(v.root, v.path, 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, v.name, 0, v.type, v.bytes.data(), static_cast<DWORD>(v.bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  HKEY empty = nullptr;
  // A key without values has only its own header line to carry it through the export.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Quenmoor Works\\Empty", 0, nullptr, 0, 0, nullptr, &empty,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(empty);

  const std::string exported = Export();
  // Each expected piece starts with a line break so that it matches whole lines only. Plain text
  // is written in quotes where that keeps every byte; Symbol[05] goes out as hex(1) because its 50
  // bytes hold more than "IBM" and one zero, and Short as hex(4) because 3 bytes do not make a
  // dword.
  for (const char* line : {"REGEDIT4\n\n", "\n[HKEY_LOCAL_MACHINE\\Software\\Quenmoor Works\\Empty]\n\n",
                           "\n\"Plain\"=\"say \\\"hi\\\" C:\\\\x\"\n", "\n\"Font Color\"=dword:000000ff\n",
                           "\n\"Zürich\"=\"Grüße €\"\n", "\n\"Nothing\"=hex:\n", "\n\"Short\"=hex(4):01,02,03\n",
                           "\n@=hex(2):25,00,54,00", "\n\"Odd type\"=hex(1234):09\n",
                           "\n\"Symbol[05]\"=hex(1):49,00,42,00,4d,00,00,00,00,00,00,00,00,00,00,00,00,00,"}) {
    EXPECT_NE(exported.find(line), std::string::npos) << line << "\n" << exported;
  }
  // A text shown as hex keeps all its bytes, over as many lines as it takes.
  EXPECT_EQ(HexByteCount(exported, "\"Symbol[05]\"=hex(1):"), 50u);
  EXPECT_EQ(HexByteCount(exported, "\"Blob\"=hex:"), 200u);

  const std::string file = WriteFile("backup.reg", exported);
  ASSERT_EQ(Run({"delete", "HKLM\\Software"}).status, 0);
  ASSERT_EQ(Run({"delete", "HKEY_CURRENT_USER\\Software"}).status, 0);
  // Only the header may be left; otherwise values that survived the delete could pass for restored
  // ones.
  ASSERT_EQ(Export(), "REGEDIT4\n\n");
  const Outcome imported = Run({"import", file});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(Export(), exported);
  // Equal exports alone would not show a loss that both exports share, so type and bytes are also
  // read straight from the registry.
  for (const StoredValue& v : STORED) {
    DWORD type = 0;
    Bytes bytes;
    ASSERT_EQ(Query(v.root, v.path, v.name, &type, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(type, v.type);
    EXPECT_EQ(bytes, v.bytes);
  }
}

TEST_F(RegToolTest, AddStoresTheTypeAndBytesAsked) {
  // With --size the text is zero-filled to that many bytes; without it one terminator is added, so
  // "Zürich" takes 6 * 2 + 2 = 14 bytes. 4294967295 is the largest number a REG_DWORD holds, and
  // numbers are stored low byte first: 0x0000FFFF becomes FF FF 00 00. The list argument contains
  // a backslash and a 0 as two typed characters, which the command turns into one separating zero.
  const struct {
    std::vector<std::string> arguments;
    DWORD type;
    Bytes bytes;
  } cases[] = {
      {{"Symbol[05]", "REG_SZ", "IBM", "--size", "50"}, REG_SZ, TextBytes(u"IBM", 50)},
      {{"Full", "REG_SZ", "ABCDEFGHIJKLMNOPQRSTUVWXY", "--size", "50"},
       REG_SZ,
       TextBytes(u"ABCDEFGHIJKLMNOPQRSTUVWXY", 50)},
      {{"Zip Code", "REG_SZ", "Zürich"}, REG_SZ, TextBytes(u"Zürich", 14)},
      {{"Font Color", "REG_DWORD", "0x0000FFFF"}, REG_DWORD, Bytes{0xFF, 0xFF, 0, 0}},
      {{"Ticker Speed", "REG_DWORD", "4294967295"}, REG_DWORD, Bytes{0xFF, 0xFF, 0xFF, 0xFF}},
      {{"Blob", "REG_BINARY", "01,0a,FF"}, REG_BINARY, Bytes{1, 10, 255}},
      {{"Nothing", "REG_BINARY", ""}, REG_BINARY, Bytes{}},
      {{"List", "REG_MULTI_SZ", "a\\0bc"}, REG_MULTI_SZ, TextBytes(std::u16string(u"a\0bc\0\0", 6), 12)},
      {{"", "REG_EXPAND_SZ", "%TEMP%"}, REG_EXPAND_SZ, TextBytes(u"%TEMP%", 14)},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments{"add", "HKLM\\Software\\Quenmoor Works\\Stocks"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome outcome = Run(arguments);
    ASSERT_EQ(outcome.status, 0) << c.arguments[0] << ": " << outcome.err;
    SetDeviceRoot(rootFolder.path().toStdString());
    DWORD type = 0;
    Bytes bytes;
    // Widens byte by byte, which is right only for ASCII. The value names in the table keep to
    // that; letters beyond it appear in the data alone.
    const std::u16string name(c.arguments[0].begin(), c.arguments[0].end());
    ASSERT_EQ(Query(HKEY_LOCAL_MACHINE, u"Software\\Quenmoor Works\\Stocks", name.c_str(), &type, &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(type, c.type) << c.arguments[0];
    EXPECT_EQ(bytes, c.bytes) << c.arguments[0];
  }
  // Keys and value names are found whatever their case. The answer spells out the root and repeats
  // the key path as it was typed, but shows the value name as it was stored.
  const Outcome queried = Run({"query", "hklm\\SOFTWARE\\quenmoor works\\stocks", "font color"});
  EXPECT_EQ(queried.status, 0);
  EXPECT_EQ(queried.out,
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\quenmoor works\\stocks]\n"
            "\"Font Color\"=dword:0000ffff\n");
  EXPECT_EQ(Run({"delete", "HKLM\\Software\\Quenmoor Works\\Stocks", "FONT COLOR"}).status, 0);
  EXPECT_NE(Run({"query", "HKLM\\Software\\Quenmoor Works\\Stocks", "Font Color"}).status, 0);
}

TEST_F(RegToolTest, BadInputIsRefusedAndChangesNothing) {
  ASSERT_EQ(Run({"add", "HKLM\\Software\\Quenmoor Works\\Misc", "Weather", "REG_DWORD", "1"}).status, 0);
  // One value exists before the snapshot, so a refused command that overwrote or removed it would
  // show as well as one that added something.
  const std::string before = Export();
  const std::string missing = rootFolder.filePath(QStringLiteral("missing.reg")).toStdString();
  const std::string badHeader = WriteFile("header.reg", "REGEDIT5\n\n[HKEY_LOCAL_MACHINE\\Software\\New]\n");
  // Good sections first: nothing of them may be written when a later line is malformed.
  const std::string badLater = WriteFile("later.reg",
                                         "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\New]\n\"a\"=dword:00000001\n\n"
                                         "[HKEY_LOCAL_MACHINE\\Software\\Quenmoor Works\\Misc]\n\"Weather\"=dword:0\n"
                                         "\"b\"=hex:01,02,\\\n  0g\n");
  const std::string badRoot = WriteFile("root.reg", "REGEDIT4\n[HKEY_NOWHERE\\x]\n");
  // A value line before any key line has no key to belong to.
  const std::string orphan = WriteFile("orphan.reg", "REGEDIT4\n\"a\"=dword:00000001\n");
  // The last line promises a continuation, and the file ends there.
  const std::string cutShort = WriteFile("cut.reg", "REGEDIT4\n[HKLM\\Software\\New]\n\"b\"=hex:01,\\\n");
  const std::string badString = WriteFile("string.reg", "REGEDIT4\n[HKLM\\Software\\New]\n\"b\"=\"open\n");
  // The byte 0xFF never occurs in UTF-8.
  const std::string notUtf8 = WriteFile("bytes.reg", "REGEDIT4\n[HKLM\\Software\\New]\n\"b\"=\"\xff\"\n");
  // Some cases sit just past a limit: 4294967296 is one more than 32 bits hold, and "IBM" needs 6
  // bytes where --size allows 4. Others are well formed but name something the registry lacks, or
  // ask for what is refused, such as deleting a whole root or giving a size for a REG_DWORD.
  const std::vector<std::string> cases[] = {
      {},
      {"frobnicate"},
      {"--verbose", "export"},
      {"add", "HKLM\\Software\\New", "x", "REG_QWORD", "1"},
      {"add", "HKLM\\Software\\New", "x", "REG_DWORD", "ten"},
      {"add", "HKLM\\Software\\New", "x", "REG_DWORD", "4294967296"},
      {"add", "HKLM\\Software\\New", "x", "REG_DWORD", "-1"},
      {"add", "HKLM\\Software\\New", "x", "REG_BINARY", "1,2,zz"},
      {"add", "HKLM\\Software\\New", "x", "REG_SZ", "IBM", "--size", "4"},
      {"add", "HKLM\\Software\\New", "x", "REG_DWORD", "1", "--size", "50"},
      {"add", "HKLM\\Software\\New", "x", "REG_SZ"},
      {"add", "HKXX\\Software\\New", "x", "REG_SZ", "a"},
      {"query", "HKLM\\Software\\Missing"},
      {"query", "HKLM\\Software\\Quenmoor Works\\Misc", "Missing"},
      {"delete", "HKLM\\Software\\Missing"},
      {"delete", "HKLM\\Software\\Quenmoor Works\\Misc", "Missing"},
      {"delete", "HKLM"},
      {"export", "HKLM\\Software\\Missing"},
      {"import"},
      {"import", missing},
      {"import", badHeader},
      {"import", badLater},
      {"import", badRoot},
      {"import", orphan},
      {"import", cutShort},
      {"import", badString},
      {"import", notUtf8},
  };
  for (const auto& arguments : cases) {
    std::string shown;
    for (const std::string& a : arguments) shown += a + " ";
    const Outcome outcome = Run(arguments);
    EXPECT_NE(outcome.status, 0) << shown;
    EXPECT_NE(outcome.err.find("glimline-reg: "), std::string::npos) << shown;
    EXPECT_EQ(outcome.out, "") << shown;
    // Compared after each command, so the failure message names the one that changed something.
    EXPECT_EQ(Export(), before) << shown;
  }
}

// The program itself, several copies at once beside this process on one device root.
TEST_F(RegToolTest, ProgramsShareOneDeviceRootAtOnce) {
  const QString root = rootFolder.path();
  std::vector<std::unique_ptr<QProcess>> programs;
  for (int i = 0; i < 6; ++i) {
    // QProcess can be neither copied nor moved, so the vector holds pointers. start() does not
    // wait for the program to finish, which lets the six overlap with each other and with the
    // writes below.
    auto program = std::make_unique<QProcess>();
    program->start(
        QStringLiteral(GLIMLINE_REG_PROGRAM),
        {QStringLiteral("--device-root"), root, QStringLiteral("add"), QStringLiteral("HKLM\\Software\\Race"),
         QStringLiteral("p%1").arg(i), QStringLiteral("REG_DWORD"), QString::number(i)});
    programs.push_back(std::move(program));
  }
  SetDeviceRoot(root.toStdString());
  HKEY key = nullptr;
  // Any of the seven processes may create the key first; for the others the same call opens the
  // existing one.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Race", 0, nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (DWORD i = 0; i < 30; ++i) {
    // The 30 names run from "owna" to "own~" (97 + 29 = 126). They hold no capitals, so no two are
    // equal when case is ignored, and none clashes with p0 to p5.
    const std::u16string name = u"own" + std::u16string(1, static_cast<char16_t>(u'a' + i));
    EXPECT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4), ERROR_SUCCESS);
  }
  for (auto& program : programs) {
    ASSERT_TRUE(program->waitForFinished(30000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0) << program->readAllStandardError().toStdString();
  }
  DWORD count = 0;
  WCHAR name[16];
  // The call replaces length with the length of the name found, so it is set back to the full
  // buffer size before each round. The first status other than success ends the count.
  for (DWORD length = 16; RegEnumValueW(key, count, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
       length = 16)
    ++count;
  // 6 values from the programs and 30 from this process; a write lost to another process's would
  // make the count smaller.
  EXPECT_EQ(count, 36u);
  RegCloseKey(key);

  QProcess bad;
  bad.start(QStringLiteral(GLIMLINE_REG_PROGRAM),
            {QStringLiteral("--device-root"), root, QStringLiteral("frobnicate")});
  ASSERT_TRUE(bad.waitForFinished(30000));
  EXPECT_NE(bad.exitCode(), 0);
  EXPECT_TRUE(bad.readAllStandardError().contains("unknown command 'frobnicate'"));
}

// A change under a device root a Today screen runs on is made, and said to reach the running
// ticker only at its next start; reading says nothing, and without a Today screen nothing is said.
TEST_F(RegToolTest, AChangeWhileATodayScreenRunsSaysWhenTheTickerSeesIt) {
  const std::string note =
      "a Today screen is running on this device root; its ticker reads the change at its next start";
  const std::string file = WriteFile("one.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\T]\n\"b\"=dword:2\n");
  // The cases run in order on one registry: the add creates the key, the import puts a second
  // value in it, and the value has to be deleted before its key is.
  struct Case {
    std::vector<std::string> command;
    bool changes;
  } cases[] = {
      {{"add", "HKLM\\Software\\T", "a", "REG_DWORD", "1"}, true},
      {{"import", file}, true},
      {{"query", "HKLM\\Software\\T"}, false},
      {{"export"}, false},
      {{"delete", "HKLM\\Software\\T", "a"}, true},
      {{"delete", "HKLM\\Software\\T"}, true},
  };
  SetDeviceRoot(rootFolder.path().toStdString());
  {
    // The mark lasts to the end of this block, so the add after it runs with no Today screen
    // marked.
    TodayRunningMark running;
    for (const Case& c : cases) {
      const Outcome outcome = Run(c.command);
      EXPECT_EQ(outcome.status, 0) << c.command[0] << ": " << outcome.err;
      // Compares two truth values, so a note missing after a change and a note given after a read
      // both fail.
      EXPECT_EQ(outcome.err.find(note) != std::string::npos, c.changes) << c.command[0] << ": " << outcome.err;
    }
  }
  const Outcome alone = Run({"add", "HKLM\\Software\\T", "a", "REG_DWORD", "1"});
  EXPECT_EQ(alone.status, 0);
  EXPECT_EQ(alone.err, "");
}

// A registry on a full disk is read as it stands, and a change is refused saying why; once
// space is free again every value is there, and the change is taken.
TEST(RegToolOnAFullDisk, ReadsTheStoredValuesAndSaysWhyAChangeIsRefused) {
  FullDisk disk(1024);
  if (!disk.Mounted()) GTEST_SKIP() << "skipped: only root can mount the small file system the disk fills";
  const std::string root = disk.Path() + "/device";
  // Does what the fixture's Run does, but on the small disk. Closing the registry after each
  // command makes the next one start from what is on the disk rather than from a registry still
  // open in this process.
  const auto run = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--device-root", root});
    std::ostringstream out, err;
    const int status = RunRegTool(arguments, out, err);
    CloseRegistry();  // as the program ends
    return Outcome{status, out.str(), err.str()};
  };
  // Stored while there is still room, so that the full disk has a value to be read.
  ASSERT_EQ(run({"add", "HKLM\\Software\\Full", "Symbol", "REG_SZ", "IBM"}).status, 0);
  ASSERT_TRUE(disk.Fill());

  const Outcome read = run({"query", "HKLM\\Software\\Full", "Symbol"});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_NE(read.out.find("\"Symbol\"=\"IBM\""), std::string::npos) << read.out;
  const Outcome refused = run({"add", "HKLM\\Software\\Full", "Other", "REG_SZ", "X"});
  EXPECT_NE(refused.status, 0);
  // The pieces are looked for one by one, leaving open what the message says between them.
  // Together they require the file, the system's reason and the assurance that nothing changed.
  for (const char* said : {"registry.db cannot be written (", "No space left on device", "); nothing changed"})
    EXPECT_NE(refused.err.find(said), std::string::npos) << refused.err;

  disk.Free();
  // The very command that was refused, so only the freed space can account for its success.
  EXPECT_EQ(run({"add", "HKLM\\Software\\Full", "Other", "REG_SZ", "X"}).status, 0);
  const Outcome both = run({"query", "HKLM\\Software\\Full"});
  EXPECT_NE(both.out.find("\"Symbol\"=\"IBM\""), std::string::npos) << both.out;
  EXPECT_NE(both.out.find("\"Other\"=\"X\""), std::string::npos) << both.out;
  SetDeviceRoot("");
}

}  // namespace
