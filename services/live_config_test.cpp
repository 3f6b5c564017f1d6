// The configuration file: the default, refusals with their line, feed lists, OPML import.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "live_config.h"
#include "opml_import.h"
#include "upstream_stand_in.h"

namespace {

// Checks the reading and writing of the configuration file, and the import of OPML feeds, against
// real files in temporary folders. A test puts a file in place, through WriteDefaultConfig or from
// literal text through WriteFile, then reads it back with ReadLiveConfig and compares the fields
// or the refusal. The import test goes the whole way round: default file, import, fresh read,
// second import. QTemporaryDir removes its folder at the end of its scope, so each row of the
// refusal table gets an empty one.
QString WriteFile(const QTemporaryDir& folder, const QByteArray& text) {
  const QString path = folder.filePath("services.conf");
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text);
  return path;
}

QByteArray ReadText(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

// The path runs through two folders that do not exist yet, so the write succeeds only if
// WriteDefaultConfig creates them.
TEST(LiveConfig, DefaultFileReadsAsTheDefaults) {
  QTemporaryDir folder;
  const QString path = folder.filePath("new/glimline/services.conf");
  QString error;
  ASSERT_TRUE(WriteDefaultConfig(path, error)) << error.toStdString();
  LiveConfig config;
  ASSERT_TRUE(ReadLiveConfig(path, config, error)) << error.toStdString();
  // Built in code, without a file: comparing the addresses with it keeps the text of the default
  // file and the initial values of the struct from drifting apart.
  const LiveConfig defaults;
  EXPECT_EQ(config.feeds[0], QStringList{"https://feeds.bbci.co.uk/news/world/rss.xml"});
  EXPECT_TRUE(config.feeds[static_cast<int>(FeedCategory::Local)].isEmpty());
  EXPECT_EQ(config.feeds[static_cast<int>(FeedCategory::Sports)],
            QStringList{"https://feeds.bbci.co.uk/sport/rss.xml"});
  EXPECT_EQ(config.quoteAddress, defaults.quoteAddress);
  EXPECT_EQ(config.geocodingAddress, defaults.geocodingAddress);
  EXPECT_EQ(config.forecastAddress, defaults.forecastAddress);
  EXPECT_EQ(config.country, "US");
  EXPECT_EQ(config.newsSeconds, 600);
  EXPECT_EQ(config.quoteSeconds, 60);
  EXPECT_EQ(config.weatherSeconds, 600);
  EXPECT_EQ(config.timeoutSeconds, 10);
}

TEST(LiveConfig, ReadsListsAndShortPeriods) {
  QTemporaryDir folder;
  // The second address is quoted because it holds a comma: the comma between the addresses
  // separates them, the one in "x=1,2" must not.
  const QString path = WriteFile(folder,
                                 "[news]\n"
                                 "world = http://a.example/1.xml, \"https://b.example/f?x=1,2\"\n"
                                 "business=https://c.example/rss\n"
                                 "[refresh]\nquotes = 0.25\n[upstream]\ntimeout = 0.5\n"
                                 "[weather]\ncountry = gb\n");
  LiveConfig config;
  QString error;
  ASSERT_TRUE(ReadLiveConfig(path, config, error)) << error.toStdString();
  EXPECT_EQ(config.feeds[0], (QStringList{"http://a.example/1.xml", "https://b.example/f?x=1,2"}));
  EXPECT_EQ(config.feeds[2], QStringList{"https://c.example/rss"});
  // Sports is not named in this file and stays empty: the feed the default file lists for it is no
  // fallback for a missing setting.
  EXPECT_TRUE(config.feeds[4].isEmpty());
  EXPECT_EQ(config.quoteSeconds, 0.25);
  EXPECT_EQ(config.timeoutSeconds, 0.5);
  EXPECT_EQ(config.country, "GB");
}

TEST(LiveConfig, RefusesABadSettingWithItsLineAndTheReason) {
  const struct {
    const char* text;
    int line;
    const char* reason;
  } cases[] = {
      {"[news]\nworld = https://a.example/\nweather = https://b.example/\n", 3, "unknown category \"weather\""},
      {"; feeds\n[news]\nworld = https://a.example/, ftp://b.example/feed\n", 3,
       "feed address is not http or https: ftp://b.example/feed"},
      {"[news]\nsports = feeds.example/rss\n", 2, "not http or https"},
      {"[refresh]\n; minutes?\nnews = 0\n", 3, "above 0"},
      {"[refresh]\nweather = -5\n", 2, "above 0"},
      {"[upstream]\ntimeout = soon\n", 2, "seconds"},
      {"[quotes]\naddress = https://q.example/chart\n", 2, "{symbol}"},
      {"[weather]\nforecast = https://f.example/?lat={lat}\n", 2, "{lat} and {lon}"},
      {"[weather]\ncountry = USA\n", 2, "two letters"},
      {"stray = 1\n[news]\n", 1, "outside any section"},
      {"[colours]\nred = 1\n", 2, "unknown setting \"red\" in [colours]"},
      {"[news]\nthis line is no setting\n", 2, "not a setting"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    QTemporaryDir folder;
    const QString path = WriteFile(folder, c.text);
    LiveConfig config;
    QString error;
    ASSERT_FALSE(ReadLiveConfig(path, config, error));
    EXPECT_TRUE(error.startsWith(path + ":" + QString::number(c.line) + ": ")) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
  }
  LiveConfig config;
  QString error;
  // Nothing was read, so there is no line to name and only the reason is checked.
  EXPECT_FALSE(ReadLiveConfig("/nonexistent/services.conf", config, error));
  EXPECT_TRUE(error.contains("cannot be read"));
}

TEST(OpmlImport, AddsNewFeedsToTheirCategoriesKeepingTheFile) {
  QTemporaryDir folder;
  const QString config = folder.filePath("services.conf");
  const QString opml = folder.filePath("subscriptions.opml");
  QString error, report;
  ASSERT_TRUE(WriteDefaultConfig(config, error));
  QFile file(opml);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(ReadFixture("subscriptions.opml"));
  // ImportOpml opens the file by its path, so the buffered bytes have to be written out before the
  // call.
  file.close();

  ASSERT_TRUE(ImportOpml(opml, config, report, error)) << error.toStdString();
  // Entertainment gains no feed and is left out of the report rather than listed with 0.
  EXPECT_EQ(report, "added feeds: world 1, local 1, business 1, sports 1");
  LiveConfig read;
  ASSERT_TRUE(ReadLiveConfig(config, read, error)) << error.toStdString();
  // Folder "Sport" gives Sports; "Tech" names no category, so World; an outline's own
  // category wins over its folder; the gopher feed and the one already listed are left out.
  EXPECT_EQ(read.feeds[0],
            (QStringList{"https://feeds.bbci.co.uk/news/world/rss.xml", "https://gadgets.example/feed"}));
  // The address holds a comma, so the import has to write it in quotes; without them this read
  // would give two entries.
  EXPECT_EQ(read.feeds[1], QStringList{"https://local.example/rss?a=1,2"});
  EXPECT_EQ(read.feeds[2],
            (QStringList{"https://feeds.bbci.co.uk/news/business/rss.xml", "https://money.example/rss"}));
  EXPECT_EQ(read.feeds[4], (QStringList{"https://feeds.bbci.co.uk/sport/rss.xml", "https://sports.example/atom.xml"}));
  EXPECT_TRUE(ReadText(config).contains("; Local news is yours to choose"));

  // The second run finds the addresses of the first already listed, so importing the same file
  // again adds no duplicates.
  ASSERT_TRUE(ImportOpml(opml, config, report, error));
  EXPECT_EQ(report, "no new feeds");
}

TEST(OpmlImport, RefusesWhatIsNotOpml) {
  // Well-formed XML with another root, OPML cut off inside a tag, and no bytes at all: each must
  // give false together with a reason.
  for (const QByteArray& body :
       {QByteArray("<rss><channel/></rss>"), QByteArray("<opml><body><outline"), QByteArray("")}) {
    std::vector<OpmlFeed> feeds;
    QString error;
    EXPECT_FALSE(ReadOpml(body, feeds, error)) << body.toStdString();
    EXPECT_FALSE(error.isEmpty());
  }
}

}  // namespace
