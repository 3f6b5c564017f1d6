// A category's headlines from its feeds: order, duplicates, how many, and their texts.
#include <gtest/gtest.h>

#include "line_budget.h"
#include "news_merge.h"
#include "testing/generated_feed.h"
#include "testing/upstream_stand_in.h"

namespace {

std::vector<FeedItem> Read(const QByteArray& body) {
  FeedReading reading = ReadFeed(body, {}, QUrl("https://news.example/feed"));
  EXPECT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
  return std::move(reading.items);
}

std::vector<std::string> Titles(const std::vector<NewsItem>& headlines) {
  std::vector<std::string> titles;
  for (const NewsItem& headline : headlines) titles.push_back(headline.title);
  return titles;
}

TEST(NewsMerge, NewestFirstAcrossFeedsEachItemOnce) {
  const std::vector<FeedItem> gazette = Read(ReadFixture("rss2.xml"));
  const std::vector<FeedItem> courier = Read(ReadFixture("second_world.xml"));
  const std::vector<NewsItem> headlines = MergeFeeds({&gazette, &courier});
  // The Courier's ferry story has the Gazette's guid, its lighthouse story the link of the
  // Gazette's cafe story; the newer of each pair stays. Undated items come last.
  EXPECT_EQ(Titles(headlines),
            (std::vector<std::string>{"Lighthouse reopens to visitors", "Ferry strike over (Courier)",
                                      "Tide tables for the spring", "Tokyo ?? summit opens",
                                      "Undated notice from the harbour master"}));
  EXPECT_EQ(headlines[1].story, "Same story, same guid.");
  EXPECT_EQ(headlines[1].link, "https://courier.example/ferry");
  EXPECT_EQ(headlines[4].link, "https://news.example/world/notice");
  // Ids are positive, differ within the list and stay from one merge to the next.
  const std::vector<NewsItem> again = MergeFeeds({&courier, &gazette});
  for (std::size_t i = 0; i < headlines.size(); ++i) {
    EXPECT_GT(headlines[i].id, 0);
    EXPECT_EQ(headlines[i].id, again[i].id);
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(headlines[i].id, headlines[j].id);
  }
}

TEST(NewsMerge, KeepsAsManyOfALargeFeedAsTheTickerShows) {
  const std::vector<FeedItem> wire = Read(MakeGeneratedFeed(300, 3000));
  ASSERT_EQ(wire.size(), 300u);
  const std::vector<NewsItem> headlines = MergeFeeds({&wire});
  ASSERT_FALSE(headlines.empty());
  EXPECT_EQ(CountShownHeadlines(headlines), headlines.size());
  std::vector<NewsItem> oneMore = headlines;
  oneMore.push_back(headlines.back());
  EXPECT_LT(CountShownHeadlines(oneMore), oneMore.size());
  EXPECT_EQ(headlines[0].title, "Wire story 299: council backs the harbour works after a long debate");
  EXPECT_EQ(headlines[1].title, "Wire story 298: council backs the harbour works after a long debate");
  EXPECT_EQ(headlines[0].story.substr(0, 48), "The council met on Tuesday & agreed the plan for");
}

// However many of the newest items are duplicates, the line is filled from those after them.
TEST(NewsMerge, FillsTheLinePastManyDuplicates) {
  std::vector<FeedItem> items;
  for (int i = 0; i < 1500; ++i) {
    FeedItem item;
    item.title = "Headline " + QByteArray::number(i);
    item.id = i < 1200 ? QStringLiteral("repeated") : QStringLiteral("item-%1").arg(i);
    item.published = 1773100800 - i;
    items.push_back(item);
  }
  const std::vector<NewsItem> headlines = MergeFeeds({&items});
  ASSERT_GT(headlines.size(), 2u);
  EXPECT_EQ(CountShownHeadlines(headlines), headlines.size());
  EXPECT_EQ(headlines[0].title, "Headline 0");
  EXPECT_EQ(headlines[1].title, "Headline 1200");
  EXPECT_EQ(headlines[2].title, "Headline 1201");
}

TEST(NewsMerge, LongTitlesAreShortenedAndTitlesAreTextAsABrowserShowsIt) {
  const QByteArray feed = "<rss><channel><item><title>" + QByteArray(300, 'w').replace(10, 1, " ") +
                          "</title><link>https://x.example/1</link></item><item><title>&lt;b&gt;Bold&lt;/b&gt; "
                          "&amp;amp; \xE2\x80\x9Cquoted\xE2\x80\x9D &lt;script&gt;x()&lt;/script&gt;</title>"
                          "<link>https://x.example/2</link></item></channel></rss>";
  const std::vector<FeedItem> items = Read(feed);
  const std::vector<NewsItem> headlines = MergeFeeds({&items});
  EXPECT_EQ(Titles(headlines), (std::vector<std::string>{std::string(10, 'w') + " ...", "Bold & \"quoted\""}));
}

// A headline needs a title or a link: without a title it shows the start of its story, else
// its link. Items without a link stay apart by their guid, else by their title.
TEST(NewsMerge, HeadlinesWithoutTitleOrLink) {
  const std::vector<FeedItem> radio = Read(ReadFixture("rss092.xml"));
  const std::vector<FeedItem> notices = Read(ReadFixture("rss094.xml"));
  std::vector<FeedItem> bare(1);
  bare[0].link = "https://x.example/bare";
  const std::vector<NewsItem> headlines = MergeFeeds({&radio, &notices, &bare});
  EXPECT_EQ(Titles(headlines), (std::vector<std::string>{"Tonight: the harbour choir live from the quay.",
                                                         "Weather at sea", "Market moves to the square", "Road closed",
                                                         "Road closed", "Library hours", "https://x.example/bare"}));
  EXPECT_EQ(headlines[3].link, "");
  for (std::size_t i = 0; i < headlines.size(); ++i)
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(headlines[i].id, headlines[j].id);
}

}  // namespace
