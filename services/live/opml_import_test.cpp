// Importing an OPML file into the configuration: which feeds go where, the file's other lines
// kept, and what is not OPML refused.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "config_file.h"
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

// An address the configuration would not read back as written (a blank, braces, a quote, a
// backslash) refuses the whole import, naming its outline: the configuration stays as it was,
// or, where there was none, none is written.
TEST(OpmlImport, WritesAllOrNothingAndNamesTheOutlineRefused) {
  for (const char* address : {"https://a.example/x y", "https://a.example/{feed}", "https://a.example/&quot;q&quot;",
                              "https://a.example/back\\slash"}) {
    SCOPED_TRACE(address);
    QTemporaryDir folder;
    const QString opml = folder.filePath("subscriptions.opml");
    QFile file(opml);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("<opml version=\"2.0\"><body>\n<outline text=\"Fine\" xmlUrl=\"https://fine.example/rss\"/>\n"
                          "<outline text=\"Odd one\" xmlUrl=\"") +
               address + "\"/>\n</body></opml>");
    file.close();
    const QString missing = folder.filePath("none/services.conf");
    const QString existing = folder.filePath("services.conf");
    QString error, report;
    ASSERT_TRUE(WriteDefaultConfig(existing, error));
    const QByteArray before = ReadText(existing);
    for (const QString& config : {existing, missing}) {
      EXPECT_FALSE(ImportOpml(opml, config, report, error));
      EXPECT_TRUE(error.startsWith(opml + ":3: outline \"Odd one\" is refused: feed address is not http or https: "))
          << error.toStdString();
      EXPECT_TRUE(error.endsWith("; the configuration is left as it was")) << error.toStdString();
    }
    EXPECT_EQ(ReadText(existing), before);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("none")));
  }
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

// Entities would multiply a small file's addresses: a document type, with entities or
// without, is refused like a feed's, before any outline is read.
TEST(OpmlImport, RefusesADocumentTypeOrEntities) {
  const QByteArray outline = "<opml><body><outline text=\"W\" xmlUrl=\"https://a.example/&w;\"/></body></opml>";
  for (const QByteArray& body :
       {"<?xml version=\"1.0\"?>\n<!DOCTYPE opml [<!ENTITY w \"" + QByteArray("x").repeated(1000) + "\">]>" + outline,
        QByteArray("<!DOCTYPE opml>\n<opml><body><outline xmlUrl=\"https://a.example/rss\"/></body></opml>")}) {
    std::vector<OpmlFeed> feeds;
    QString error;
    EXPECT_FALSE(ReadOpml(body, feeds, error));
    EXPECT_TRUE(error.startsWith("declares a document type or entities")) << error.toStdString();
    EXPECT_TRUE(feeds.empty());
  }
}

// An import whose configuration would be larger than the services read at their start is
// refused, naming the limit, and changes nothing.
TEST(OpmlImport, RefusesAConfigurationLargerThanTheStartReads) {
  QTemporaryDir folder;
  const QString config = folder.filePath("services.conf");
  QFile file(config);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const QByteArray padding = "; " + QByteArray("x").repeated(1000) + "\n";
  QByteArray text = DefaultConfigText();
  while (text.size() + padding.size() < CONFIG_SIZE_LIMIT - 2000) text += padding;
  file.write(text);
  file.close();
  QByteArray outlines;
  for (int i = 0; i < 200; ++i)
    outlines += "<outline xmlUrl=\"https://feeds.example/" + QByteArray::number(i) + "/rss\"/>";
  const QString opml = folder.filePath("subscriptions.opml");
  QFile list(opml);
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  list.write("<opml><body>" + outlines + "</body></opml>");
  list.close();
  QString report, error;
  EXPECT_FALSE(ImportOpml(opml, config, report, error)) << report.toStdString();
  EXPECT_TRUE(error.contains("larger than the 4194304 bytes the services read; it is left as it was"))
      << error.toStdString();
  EXPECT_EQ(ReadText(config), text);
}

// Folders within folders are read without recursion: a feed deep inside takes the category
// of the innermost folder that names one; outlines nested deeper than any list has are
// refused, however deep they go.
TEST(OpmlImport, ReadsNestedFoldersAndRefusesOutlinesNestedTooDeep) {
  const auto opml = [](int depth) {
    return "<opml><body><outline text=\"Sports\">" + QByteArray("<outline text=\"More\">").repeated(depth - 2) +
           "<outline text=\"Club\" xmlUrl=\"https://club.example/rss\"/>" +
           QByteArray("</outline>").repeated(depth - 1) +
           "<outline xmlUrl=\"https://after.example/rss\"/></body></opml>";
  };
  std::vector<OpmlFeed> feeds;
  QString error;
  ASSERT_TRUE(ReadOpml(opml(256), feeds, error)) << error.toStdString();
  ASSERT_EQ(feeds.size(), 2u);
  EXPECT_EQ(feeds[0].category, FeedCategory::Sports);
  EXPECT_EQ(feeds[0].address, "https://club.example/rss");
  EXPECT_EQ(feeds[1].category, FeedCategory::World);
  for (int depth : {257, 50000}) {
    EXPECT_FALSE(ReadOpml(opml(depth), feeds, error)) << depth;
    EXPECT_TRUE(error.contains("nested deeper than 256")) << error.toStdString();
  }
}

}  // namespace
