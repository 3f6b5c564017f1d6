// The cache kept across runs: answers and places, their age, and a damaged file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "content_cache.h"

namespace {

TEST(ContentCache, KeepsAnswersAndPlacesAcrossOpenings) {
  QTemporaryDir folder;
  const QString path = folder.filePath("cache/services.sqlite");
  {
    ContentCache cache(path);
    cache.StoreAnswer({"https://a.example/feed", "news", "world", "<rss/>", 1000, "\"v1\"", "Tue"});
    cache.StoreAnswer({"https://q.example/IBM", "quote", "IBM", "{}", 500, {}, {}});
    cache.ConfirmAnswer("https://q.example/IBM", 900);
    cache.StoreAnswer({"https://old.example/feed", "news", "world", "<rss/>", 100, {}, {}});
    cache.StorePlace("10001|US", {40.7, -74.0}, 1000);
  }
  ContentCache cache(path);
  const std::vector<StoredAnswer> answers = cache.LoadAnswers(800);
  ASSERT_EQ(answers.size(), 2u);
  for (const StoredAnswer& answer : answers) {
    if (answer.kind == "news") {
      EXPECT_EQ(answer.body, "<rss/>");
      EXPECT_EQ(answer.etag, "\"v1\"");
      EXPECT_EQ(answer.lastModified, "Tue");
    } else {
      EXPECT_EQ(answer.fetched, 900);
    }
  }
  // An answer older than asked for is gone for good.
  EXPECT_EQ(cache.LoadAnswers(0).size(), 2u);
  StoredPlace place;
  EXPECT_FALSE(cache.FindPlace("10001|US", 1001, place));
  ASSERT_TRUE(cache.FindPlace("10001|US", 1000, place));
  EXPECT_DOUBLE_EQ(place.latitude, 40.7);
  cache.ForgetAnswer("https://a.example/feed");
  EXPECT_EQ(cache.LoadAnswers(0).size(), 1u);
}

TEST(ContentCache, ADamagedFileIsStartedAfresh) {
  QTemporaryDir folder;
  const QString path = folder.filePath("services.sqlite");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(4096, 'x'));
  file.close();
  ContentCache cache(path);
  cache.StorePlace("1|US", {1, 2}, 10);
  StoredPlace place;
  EXPECT_TRUE(cache.FindPlace("1|US", 0, place));
}

}  // namespace
