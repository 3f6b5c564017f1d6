// The configuration file on disk: read only from a regular file of bounded size, created only
// where nothing stands, replaced whole.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "config_file.h"

namespace {

// The ASSERT here ends only this helper, not the calling test. The QFile closes as it goes out of
// scope, so the bytes are on disk before the caller reads them.
void Write(const QString& path, const QByteArray& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

TEST(ConfigFile, ReadsOnlyARegularFileOfBoundedSize) {
  QTemporaryDir folder;
  const QString plain = folder.filePath("plain.conf");
  Write(plain, "[news]\n");
  const QString linked = folder.filePath("linked.conf");
  ASSERT_TRUE(QFile::link(plain, linked));
  const QString fifo = folder.filePath("fifo.conf");
  // Nobody writes to this FIFO, so a blocking open for reading would hang the test; the case
  // passes only while ReadConfigFile opens without blocking.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString dangling = folder.filePath("dangling.conf");
  ASSERT_TRUE(QFile::link(folder.filePath("missing.conf"), dangling));
  const QString large = folder.filePath("large.conf");
  // The two sizes pin the limit as inclusive: 4194305 bytes are refused, while 4194304 bytes, in
  // full.conf below, are still read.
  Write(large, QByteArray(CONFIG_SIZE_LIMIT + 1, ';'));
  const QString full = folder.filePath("full.conf");
  Write(full, QByteArray(CONFIG_SIZE_LIMIT, ';'));

  const struct {
    QString path;
    const char* refusal;  // empty: read
  } cases[] = {
      {plain, ""},
      {linked, ""},
      {full, ""},
      {fifo, "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {folder.path(), "not a regular file"},
      {dangling, "No such file or directory"},
      {large, "larger than 4194304 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    QByteArray text;
    QString error;
    const bool read = ReadConfigFile(c.path, text, error);
    // An empty refusal has the terminating zero as its first character, which marks the case as
    // one that must be read.
    EXPECT_EQ(read, *c.refusal == '\0');
    if (read) {
      QFile file(c.path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(text, file.readAll());
    } else {
      // System reasons come from strerror, so the expected texts hold for its English messages.
      EXPECT_EQ(error, c.path + ": cannot be read: " + c.refusal);
      EXPECT_TRUE(text.isEmpty());
    }
  }
}

TEST(ConfigFile, CreatesOnlyWhereNothingStandsAndReplacesWhole) {
  QTemporaryDir folder;
  const QString path = folder.filePath("new/glimline/services.conf");
  QString error;
  EXPECT_TRUE(IsConfigMissing(path));
  ASSERT_TRUE(CreateConfigFile(path, "[news]\n", error)) << error.toStdString();
  EXPECT_FALSE(IsConfigMissing(path));
  // The temporary file is created for its owner alone, and the hard link names that same file, so
  // the permissions carry over.
  EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
  // The folder exists by now, so what refuses this call is the link step; the read below shows
  // that the first text survived.
  EXPECT_FALSE(CreateConfigFile(path, "[refresh]\n", error));
  QByteArray text;
  ASSERT_TRUE(ReadConfigFile(path, text, error));
  EXPECT_EQ(text, "[news]\n");

  // A dangling link is something: nothing is written through it.
  const QString dangling = folder.filePath("dangling.conf");
  const QString target = folder.filePath("target.conf");
  ASSERT_TRUE(QFile::link(target, dangling));
  EXPECT_FALSE(IsConfigMissing(dangling));
  EXPECT_FALSE(CreateConfigFile(dangling, "[news]\n", error));
  EXPECT_TRUE(error.contains("File exists")) << error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(target));
  // Hidden would reveal a leftover .services.conf temporary, and System is needed to list a
  // dangling link. The folder "new" is left out because only files are asked for.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Hidden | QDir::Files | QDir::System), (QStringList{"dangling.conf"}));

  ASSERT_TRUE(ReplaceConfigFile(path, "[weather]\n", error)) << error.toStdString();
  ASSERT_TRUE(ReadConfigFile(path, text, error));
  EXPECT_EQ(text, "[weather]\n");
}

}  // namespace
