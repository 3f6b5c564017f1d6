// Reading feeds of the three formats into items, and refusing what is not a whole feed.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "feed_reader.h"
#include "page_text.h"
#include "testing/upstream_stand_in.h"

namespace {

// 2026-03-10 00:00:00 UTC.
constexpr std::int64_t MIDNIGHT = 1773100800;
constexpr std::int64_t HOUR = 3600;

struct ExpectedItem {
  const char* title;
  const char* link;
  const char* id;
  std::int64_t published;
  const char* content;  // a part of the content
};

struct FeedCase {
  const char* fixture;
  const char* address;
  std::vector<ExpectedItem> items;
};

TEST(FeedReader, ReadsItemsOfEachFormat) {
  const FeedCase cases[] = {
      {"rss2.xml",
       "https://news.example/feeds/world.xml",
       {{"Ferry strike ends after talks \u2013 \u201Ca fair deal\u201D", "https://news.example/world/ferry-strike",
         "gazette-1001", MIDNIGHT + 11 * HOUR, "Ferries across the strait"},
        {"Caf\u00E9 owners in Z\u00FCrich vote on longer hours", "https://news.example/world/zurich-cafes",
         "https://news.example/world/zurich-cafes", MIDNIGHT + 11 * HOUR + 1800, "<i>Sunday</i>"},
        {"Tokyo \u6771\u4EAC summit opens", "https://news.example/world/summit", "", MIDNIGHT + 4 * HOUR,
         "Leaders meet"},
        {"Undated notice from the harbour master", "https://news.example/world/notice", "", 0, "No time given."}}},
      {"atom.xml",
       "https://sports.example/feeds/atom.xml",
       {{"Rovers win the cup", "https://sports.example/match/cup-final", "urn:valley:sports:77",
         MIDNIGHT + 9 * HOUR + 900, "<strong>2\u20131</strong>"},
        {"Marathon route changes", "https://sports.example/marathon", "urn:valley:sports:78", MIDNIGHT + 9 * HOUR,
         "old mill &amp; the bridge"}}},
      {"rdf.xml",
       "https://market.example/rdf",
       {{"Mill shares rise on new orders", "https://market.example/notes/41", "https://market.example/notes/41",
         MIDNIGHT + 8 * HOUR, "rose by a fifth"},
        {"Bank keeps rates", "https://market.example/notes/40", "https://market.example/notes/40", MIDNIGHT - 8 * HOUR,
         "Rates stay at 3%."}}},
      {"latin1.xml",
       "https://local.example/rss",
       {{"F\u00EAte du village: caf\u00E9 cr\u00E8me \u00E0 1 \u00A3", "https://local.example/fete", "",
         MIDNIGHT + 7 * HOUR, "R\u00E9sum\u00E9"}}},
  };
  for (const FeedCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::vector<FeedItem> items;
    QString error;
    ASSERT_TRUE(ReadFeed(ReadFixture(c.fixture), QUrl(c.address), items, error)) << error.toStdString();
    ASSERT_EQ(items.size(), c.items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      const ExpectedItem& expected = c.items[i];
      SCOPED_TRACE(expected.title);
      EXPECT_EQ(items[i].title, QString::fromUtf8(expected.title));
      EXPECT_EQ(items[i].link, QString::fromUtf8(expected.link));
      EXPECT_EQ(items[i].id, QString::fromUtf8(expected.id));
      EXPECT_EQ(items[i].published, expected.published);
      EXPECT_TRUE(items[i].content.contains(QString::fromUtf8(expected.content))) << items[i].content.toStdString();
    }
  }
}

TEST(FeedReader, FullContentWinsOverTheDescriptionAndBecomesPlainText) {
  std::vector<FeedItem> items;
  QString error;
  ASSERT_TRUE(ReadFeed(ReadFixture("rss2.xml"), QUrl("https://news.example/"), items, error));
  EXPECT_EQ(MakePageText(ConvertHtmlToText(items[0].content)),
            "Ferries across the strait run again from tomorrow morning. Unions & owners agreed on pay after three "
            "days of talks.");
  ASSERT_TRUE(ReadFeed(ReadFixture("atom.xml"), QUrl("https://sports.example/"), items, error));
  EXPECT_EQ(MakePageText(ConvertHtmlToText(items[0].content)),
            "Rovers won the cup 2-1 in extra time. Goal: Ames Goal: Brook");
}

TEST(FeedReader, RefusesWhatIsNotAWholeFeed) {
  const struct {
    const char* name;
    QByteArray body;
    const char* error;
  } cases[] = {
      {"truncated", ReadFixture("truncated.xml"), "not well-formed"},
      {"entities declared", ReadFixture("entity_declaring.xml"), "declares entities"},
      {"a web page", "<html><body><p>Hello</p></body></html>", "not an RSS or Atom feed"},
      {"empty", "", "not"},
      {"too large", "<rss>" + QByteArray(FEED_SIZE_LIMIT, ' ') + "</rss>", "larger than"},
  };
  for (const auto& c : cases) {
    std::vector<FeedItem> items;
    QString error;
    EXPECT_FALSE(ReadFeed(c.body, QUrl("https://x.example/"), items, error)) << c.name;
    EXPECT_TRUE(items.empty()) << c.name;
    EXPECT_TRUE(error.contains(QLatin1String(c.error))) << c.name << ": " << error.toStdString();
  }
}

// Text nested in elements is read without recursion; a document nested deeper than any feed
// is refused with the reason, however deep it goes.
TEST(FeedReader, ReadsNestedTextAndRefusesADocumentNestedTooDeep) {
  const auto feed = [](int depth) {
    return "<rss><channel><item><title>" + QByteArray("<b>").repeated(depth) + "Deep" +
           QByteArray("</b>").repeated(depth) + "</title><link>https://x.example/1</link></item></channel></rss>";
  };
  std::vector<FeedItem> items;
  QString error;
  ASSERT_TRUE(ReadFeed(feed(FEED_NESTING_LIMIT - 4), QUrl("https://x.example/"), items, error)) << error.toStdString();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].title, "Deep");
  for (int depth : {FEED_NESTING_LIMIT - 3, 60000}) {
    EXPECT_FALSE(ReadFeed(feed(depth), QUrl("https://x.example/"), items, error)) << depth;
    EXPECT_TRUE(items.empty());
    EXPECT_TRUE(error.contains("nested deeper than 256")) << error.toStdString();
  }
}

TEST(FeedReader, ReadsTheTimesFeedsWrite) {
  const struct {
    const char* text;
    std::int64_t expected;
  } cases[] = {
      {"Tue, 10 Mar 2026 12:00:00 GMT", MIDNIGHT + 12 * HOUR},
      {"Sun, 10 Mar 2026 12:00:00 UT", MIDNIGHT + 12 * HOUR},  // wrong day name
      {"10 Mar 2026 12:00 -0500", MIDNIGHT + 17 * HOUR},
      {"Tue, 10 Mar 2026 12:00:00 PDT", MIDNIGHT + 19 * HOUR},
      {"2026-03-10T12:00:00+02:00", MIDNIGHT + 10 * HOUR},
      {"2026-03-10T12:00:00", MIDNIGHT + 12 * HOUR},  // no zone: UTC
      {"yesterday", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadFeedTime(QString::fromLatin1(c.text)), c.expected) << c.text;
}

}  // namespace
