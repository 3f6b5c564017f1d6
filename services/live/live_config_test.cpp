// The configuration file: the default, refusals with their line, feed lists.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "live_config.h"

namespace {

// The file is closed when the function returns, which flushes the text to disk before a test reads
// it. The folder has to outlive the returned path, since its destructor removes what is in it.
QString WriteFile(const QTemporaryDir& folder, const QByteArray& text) {
  const QString path = folder.filePath("services.conf");
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text);
  return path;
}

// Neither "new" nor "glimline" stands in the folder yet, so the write has to make both. Reading
// the file back ties the default text to the initialisers of LiveConfig: an address or period
// changed in one and not in the other fails here.
TEST(LiveConfig, DefaultFileReadsAsTheDefaults) {
  QTemporaryDir folder;
  const QString path = folder.filePath("new/glimline/services.conf");
  QString error;
  ASSERT_TRUE(WriteDefaultConfig(path, error)) << error.toStdString();
  LiveConfig config;
  ASSERT_TRUE(ReadLiveConfig(path, config, error)) << error.toStdString();
  const LiveConfig defaults;
  // LiveConfig has no built-in feeds, so these are compared with the addresses in the default
  // text.
  EXPECT_EQ(config.feeds[0], QStringList{"https://feeds.bbci.co.uk/news/world/rss.xml"});
  // "local =" has an empty value, which ReadList leaves out: the list is empty and does not hold
  // one empty address.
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

// An unquoted comma parts two feeds, while the one in the quoted "f?x=1,2" stays in its address.
// The 300 for news is exactly the shortest period and is accepted, 60.25 and 0.5 keep their
// fractions, and "gb" comes back in capitals.
TEST(LiveConfig, ReadsListsAndPeriodsWithFractions) {
  QTemporaryDir folder;
  const QString path = WriteFile(folder,
                                 "[news]\n"
                                 "world = http://a.example/1.xml, \"https://b.example/f?x=1,2\"\n"
                                 "business=https://c.example/rss\n"
                                 "[refresh]\nquotes = 60.25\nnews = 300\n[upstream]\ntimeout = 0.5\n"
                                 "[weather]\ncountry = gb\n");
  LiveConfig config;
  QString error;
  // The list starts with an entry to show that a successful read replaces what the caller's list
  // held and does not add to it.
  QStringList warnings{"not cleared"};
  ASSERT_TRUE(ReadLiveConfig(path, config, error, &warnings)) << error.toStdString();
  EXPECT_EQ(config.feeds[0], (QStringList{"http://a.example/1.xml", "https://b.example/f?x=1,2"}));
  EXPECT_EQ(config.feeds[2], QStringList{"https://c.example/rss"});
  EXPECT_TRUE(config.feeds[4].isEmpty());
  EXPECT_EQ(config.quoteSeconds, 60.25);
  EXPECT_EQ(config.newsSeconds, 300);
  EXPECT_EQ(config.timeoutSeconds, 0.5);
  EXPECT_EQ(config.country, "GB");
  EXPECT_TRUE(warnings.isEmpty());
}

// A setting given twice is taken from its last line, with a warning naming both lines.
TEST(LiveConfig, WarnsOfASettingSetTwice) {
  const QByteArray text =
      "[news]\nworld = https://a.example/rss\n[refresh]\nnews = 900\n[news]\n; again\nworld = https://b.example/rss\n";
  LiveConfig config;
  QString error;
  QStringList warnings;
  // The path serves the messages alone here: the text is parsed from memory, and no such file has
  // to exist.
  ASSERT_TRUE(ParseLiveConfig(text, "services.conf", config, error, &warnings)) << error.toStdString();
  EXPECT_EQ(config.feeds[0], QStringList{"https://b.example/rss"});
  EXPECT_EQ(warnings, QStringList{"services.conf:7: \"world\" in [news] is set again (first on line 2); the last "
                                  "value is taken"});
}

TEST(LiveConfig, RefusesABadSettingWithItsLineAndTheReason) {
  const struct {
    const char* text;
    // Counted from 1, with comments and section lines included.
    int line;
    // A part of the message, not the whole of it.
    const char* reason;
  } cases[] = {
      {"[news]\nworld = https://a.example/\nweather = https://b.example/\n", 3, "unknown category \"weather\""},
      {"; feeds\n[news]\nworld = https://a.example/, ftp://b.example/feed\n", 3,
       "feed address is not http or https: ftp://b.example/feed"},
      {"[news]\nsports = feeds.example/rss\n", 2, "not http or https"},
      {"[refresh]\n; minutes?\nnews = 0\n", 3, "at least 300"},
      {"[refresh]\nnews = 299.9\n", 2, "at least 300"},
      {"[refresh]\nquotes = 0.0000001\n", 2, "at least 60"},
      {"[refresh]\nweather = -5\n", 2, "at least 60"},
      {"[upstream]\ntimeout = 0\n", 2, "above 0"},
      {"[upstream]\ntimeout = soon\n", 2, "seconds"},
      {"[quotes]\naddress = https://q.example/chart\n", 2, "{symbol}"},
      {"[weather]\nforecast = https://f.example/?lat={lat}\n", 2, "{lat} and {lon}"},
      {"[weather]\ncountry = USA\n", 2, "two letters"},
      {"stray = 1\n[news]\n", 1, "outside any section"},
      {"[colours]\nred = 1\n", 2, "unknown setting \"red\" in [colours]"},
      {"[news]\nthis line is no setting\n", 2, "not a setting"},
      {"[news]\n; three feeds\nworld = https://a.example/x;sid=1, https://b.example/, https://c.example/\n", 3,
       "write it as %3B"},
  };
  // Each text has one bad line, and the error has to begin with the file's path and that line's
  // number. The trace names the text at fault, as a failed ASSERT ends the whole test at that
  // case.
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
  // With no file there is no line to name, and the parser is not reached.
  EXPECT_FALSE(ReadLiveConfig("/nonexistent/services.conf", config, error));
  EXPECT_TRUE(error.contains("cannot be read"));
}

// A ";" after a blank is a comment, as ever; inside double quotes it is part of the address.
TEST(LiveConfig, TakesASemicolonInQuotesAndAfterABlankAsWritten) {
  // Both semicolons pass the check for cut addresses: the first stands between quotes, the second
  // follows a blank. The settings class then drops "; a comment", and the blank before it is
  // trimmed from the second feed.
  const QByteArray text = "[news]\nworld = \"https://a.example/x;sid=1\", https://b.example/ ; a comment\n";
  LiveConfig config;
  QString error;
  ASSERT_TRUE(ParseLiveConfig(text, "services.conf", config, error)) << error.toStdString();
  EXPECT_EQ(config.feeds[0], (QStringList{"https://a.example/x;sid=1", "https://b.example/"}));
}

}  // namespace
