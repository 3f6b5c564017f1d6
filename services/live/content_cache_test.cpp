// The cache kept across runs: answers and places, their age, and a damaged file.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>

#include "content_cache.h"

namespace {

// Writes through one cache object, destroyed at the end of the inner block, and reads through a
// second on the same path, so what the second finds must have come from the file.
TEST(ContentCache, KeepsAnswersAndPlacesAcrossOpenings) {
  QTemporaryDir folder;
  // The "cache" folder does not exist yet, so opening has to create it; a fallback to memory would
  // leave the second cache empty.
  const QString path = folder.filePath("cache/services.sqlite");
  {
    ContentCache cache(path);
    cache.StoreAnswer(
        {"https://a.example/feed", "news", "world", "<rss/>", 1000, "\"v1\"", "Tue", "text/xml; charset=koi8-r"});
    cache.StoreAnswer({"https://q.example/IBM", "quote", "IBM", "{}", 500, {}, {}, {}});
    // Moves the quote's time from 500 to 900; left at 500 it would be dropped by the load from 800
    // below.
    cache.ConfirmAnswer("https://q.example/IBM", 900);
    cache.StoreAnswer({"https://old.example/feed", "news", "world", "<rss/>", 100, {}, {}, {}});
    cache.StorePlace("10001|US", {40.7, -74.0}, 1000);
  }
  ContentCache cache(path);
  // The times are now 1000, 900 and 100, so the first two are returned and the third is removed.
  const std::vector<StoredAnswer> answers = cache.LoadAnswers(800);
  ASSERT_EQ(answers.size(), 2u);
  for (const StoredAnswer& answer : answers) {
    if (answer.kind == "news") {
      EXPECT_EQ(answer.body, "<rss/>");
      EXPECT_EQ(answer.etag, "\"v1\"");
      EXPECT_EQ(answer.lastModified, "Tue");
      EXPECT_EQ(answer.contentType, "text/xml; charset=koi8-r");
    } else {
      EXPECT_EQ(answer.fetched, 900);
    }
  }
  // An answer older than asked for is gone for good.
  EXPECT_EQ(cache.LoadAnswers(0).size(), 2u);
  StoredPlace place;
  // The place was stored at 1000: asking from 1001 misses it and from 1000 finds it, as the bound
  // is inclusive.
  EXPECT_FALSE(cache.FindPlace("10001|US", 1001, place));
  ASSERT_TRUE(cache.FindPlace("10001|US", 1000, place));
  EXPECT_DOUBLE_EQ(place.latitude, 40.7);
  cache.ForgetAnswer("https://a.example/feed");
  EXPECT_EQ(cache.LoadAnswers(0).size(), 1u);
}

// A cache written before answers kept their Content-Type keeps its answers, without one.
TEST(ContentCache, ACacheOfTheEarlierFormKeepsItsAnswers) {
  QTemporaryDir folder;
  const QString path = folder.filePath("services.sqlite");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db,
                   "CREATE TABLE answers (address TEXT PRIMARY KEY, kind TEXT NOT NULL, subject TEXT NOT NULL,"
                   " body BLOB NOT NULL, fetched INTEGER NOT NULL, etag BLOB NOT NULL, last_modified BLOB NOT NULL);"
                   "INSERT INTO answers VALUES ('https://a.example/feed', 'news', 'world', '<rss/>', 1000, '', '');",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  // Closed first, so that the cache opens the finished file with no other connection on it.
  sqlite3_close(db);
  ContentCache cache(path);
  std::vector<StoredAnswer> answers = cache.LoadAnswers(0);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].body, "<rss/>");
  EXPECT_TRUE(answers[0].contentType.isEmpty());
  // The address is the table's primary key, so this replaces the old row and the count stays 1.
  cache.StoreAnswer({"https://a.example/feed", "news", "world", "<rss/>", 1000, {}, {}, "text/xml"});
  answers = cache.LoadAnswers(0);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].contentType, "text/xml");
}

TEST(ContentCache, ADamagedFileIsStartedAfresh) {
  QTemporaryDir folder;
  const QString path = folder.filePath("services.sqlite");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // 4096 bytes without SQLite's header, which SQLite rejects as not a database.
  file.write(QByteArray(4096, 'x'));
  file.close();
  ContentCache cache(path);
  // Stored and found through the same object: the cache must be usable after the damage, be it in
  // a new file or in memory.
  cache.StorePlace("1|US", {1, 2}, 10);
  StoredPlace place;
  EXPECT_TRUE(cache.FindPlace("1|US", 0, place));
}

}  // namespace
