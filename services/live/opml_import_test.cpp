// Importing an OPML file into the configuration: which feeds go where, the file's other lines
// kept, and what is not OPML refused.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "live_config.h"
#include "opml_import.h"
#include "testing/upstream_stand_in.h"

namespace {

QByteArray ReadText(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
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
  file.close();

  ASSERT_TRUE(ImportOpml(opml, config, report, error)) << error.toStdString();
  EXPECT_EQ(report, "added feeds: world 1, local 1, business 1, sports 1");
  LiveConfig read;
  ASSERT_TRUE(ReadLiveConfig(config, read, error)) << error.toStdString();
  // Folder "Sport" gives Sports; "Tech" names no category, so World; an outline's own
  // category wins over its folder; the gopher feed and the one already listed are left out.
  EXPECT_EQ(read.feeds[0],
            (QStringList{"https://feeds.bbci.co.uk/news/world/rss.xml", "https://gadgets.example/feed"}));
  EXPECT_EQ(read.feeds[1], QStringList{"https://local.example/rss?a=1,2"});
  EXPECT_EQ(read.feeds[2],
            (QStringList{"https://feeds.bbci.co.uk/news/business/rss.xml", "https://money.example/rss"}));
  EXPECT_EQ(read.feeds[4], (QStringList{"https://feeds.bbci.co.uk/sport/rss.xml", "https://sports.example/atom.xml"}));
  EXPECT_TRUE(ReadText(config).contains("; Local news is yours to choose"));

  ASSERT_TRUE(ImportOpml(opml, config, report, error));
  EXPECT_EQ(report, "no new feeds");
}

TEST(OpmlImport, RefusesWhatIsNotOpml) {
  for (const QByteArray& body :
       {QByteArray("<rss><channel/></rss>"), QByteArray("<opml><body><outline"), QByteArray("")}) {
    std::vector<OpmlFeed> feeds;
    QString error;
    EXPECT_FALSE(ReadOpml(body, feeds, error)) << body.toStdString();
    EXPECT_FALSE(error.isEmpty());
  }
}

}  // namespace
