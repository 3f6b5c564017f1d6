// Reading feeds of every dialect, in any encoding and with the common faults, into items as
// feed readers read them, within the limits a document from the network is held to.
#include <gtest/gtest.h>

#include "feed_reader.h"
#include "feed_time.h"
#include "html_text.h"
#include "testing/upstream_stand_in.h"

namespace {

// 2026-03-10 00:00:00 UTC.
constexpr std::int64_t MIDNIGHT = 1773100800;
constexpr std::int64_t HOUR = 3600;

QString TitleText(const FeedItem& item) { return ConvertHtmlToText(item.title, TextForm::Line); }

struct ExpectedItem {
  const char* title;
  const char* link;
  const char* id;
  std::int64_t published;
  const char* content;  // a part of the content
};

TEST(FeedReader, ReadsEveryFieldOfTheCommonFormats) {
  const struct {
    const char* fixture;
    const char* address;
    std::vector<ExpectedItem> items;
  } cases[] = {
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const FeedReading reading = ReadFeed(ReadFixture(c.fixture), {}, QUrl(c.address));
    ASSERT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
    EXPECT_TRUE(reading.undeclared.isEmpty()) << reading.undeclared.toStdString();
    EXPECT_TRUE(reading.repaired.isEmpty()) << reading.repaired.toStdString();
    ASSERT_EQ(reading.items.size(), c.items.size());
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      const FeedItem& item = reading.items[i];
      const ExpectedItem& expected = c.items[i];
      SCOPED_TRACE(expected.title);
      EXPECT_EQ(TitleText(item), QString::fromUtf8(expected.title));
      EXPECT_EQ(item.link, QString::fromUtf8(expected.link));
      EXPECT_EQ(item.id, QString::fromUtf8(expected.id));
      EXPECT_EQ(item.published, expected.published);
      EXPECT_TRUE(item.content.contains(expected.content)) << item.content.toStdString();
    }
  }
}

TEST(FeedReader, FullContentWinsOverTheDescriptionAndKeepsItsParagraphs) {
  const FeedReading rss = ReadFeed(ReadFixture("rss2.xml"), {}, QUrl("https://news.example/"));
  ASSERT_FALSE(rss.items.empty());
  EXPECT_EQ(MakePageText(ConvertHtmlToText(rss.items[0].content, TextForm::Paragraphs), TextForm::Paragraphs),
            "Ferries across the strait run again from tomorrow morning.\n\nUnions & owners agreed on pay after three "
            "days of talks.");
  const FeedReading atom = ReadFeed(ReadFixture("atom.xml"), {}, QUrl("https://sports.example/"));
  ASSERT_FALSE(atom.items.empty());
  EXPECT_EQ(MakePageText(ConvertHtmlToText(atom.items[0].content, TextForm::Paragraphs), TextForm::Paragraphs),
            "Rovers won the cup 2-1 in extra time.\n\nGoal: Ames\nGoal: Brook");
}

struct Headline {
  const char* title;  // as text, UTF-8
  const char* link;
};

// One fixture of each class: dialects, titles from elsewhere, HTML in titles, encodings and
// ill-formed feeds, with what each item reads as and what the status says of the reading.
TEST(FeedReader, ReadsEveryDialectEncodingAndCommonFaultAsReadersDo) {
  const struct {
    const char* fixture;
    const char* contentType;
    std::vector<Headline> items;
    const char* undeclared;  // a part of the note on the encoding, or null for none
    const char* repaired;    // a part of the note on the repair, or null for none
  } cases[] = {
      {"rss090.xml",
       "",
       {{"Water wheel turns again", "http://mill.example/wheel.html"},
        {"Flour prices steady", "http://mill.example/flour.html"}},
       nullptr,
       nullptr},
      // A document type of its own, whose HTML entities it does not load.
      {"rss091.xml",
       "",
       {{"F\u00EAte au march\u00E9\u00A0: le caf\u00E9 est ouvert", "http://courier.example/fete"},
        {"Le pont rouvre", "http://courier.example/pont"}},
       nullptr,
       nullptr},
      // Items without title, one also without link.
      {"rss092.xml",
       "",
       {{"", "http://radio.example/shows/choir"}, {"", ""}, {"Weather at sea", "http://radio.example/sea"}},
       nullptr,
       nullptr},
      // The guid as a link where it is a permanent address; items without any link.
      {"rss094.xml",
       "",
       {{"Market moves to the square", "http://town.example/notices/17"},
        {"Road closed", ""},
        {"Road closed", ""},
        {"Library hours", ""},
        {"Library hours", ""}},
       nullptr,
       nullptr},
      {"rss2_namespaced.xml", "", {{"Chips get smaller", "https://tech.example/chips"}}, nullptr, nullptr},
      {"rss2_prefixed.xml", "", {{"Court rules on fishing rights", "https://law.example/fishing"}}, nullptr, nullptr},
      // Escaped, base64 and inline XML content; the alternate link, else a link written as text.
      {"atom03.xml",
       "",
       {{"Flood warning lifted", "http://river.example/2026/03/flood"},
        {"Bridge repairs finished early", "http://river.example/2026/03/bridge"},
        {"Ferry timetable for spring", "http://river.example/2026/03/ferry"}},
       nullptr,
       nullptr},
      // xml:base on the feed, an entry and a link; a link as text; a link to a place in the
      // feed is none; a base64 title; entries without links.
      {"atom_base.xml",
       "",
       {{"Lambs born early", "https://farm.example/news/2026/lambs"},
        {"Barn gets a new roof", "https://barn.example/roof?part=1&of=2"},
        {"Hay stock counted", "https://farm.example/stories/hay"},
        {"Tractor show on Sunday", "https://farm.example/events/tractors"},
        {"Orchard opens for picking", ""},
        {"Egg prices", ""},
        {"Egg prices", ""}},
       nullptr,
       nullptr},
      // dc:title, media:title (plain or HTML), and title before both.
      {"extension_titles.xml",
       "",
       {{"Swans return to the lake", "https://pictures.example/swans"},
        {"Morning fog <over> the valley", "https://pictures.example/fog"},
        {"Kite festival in pictures", "https://pictures.example/kites"},
        {"Snow on the peaks", "https://pictures.example/snow"}},
       nullptr,
       nullptr},
      // HTML in CDATA, a script, references escaped twice, blanks.
      {"html_titles.xml",
       "",
       {{"AT&T bold & more", "https://bay.example/1"},
        {"Safe headline", "https://bay.example/2"},
        {"Tom & Jerry\u2019s day out", "https://bay.example/3"},
        {"Escaped twice: <b> is a tag & more", "https://bay.example/4"},
        {"Spaced out title", "https://bay.example/5"}},
       nullptr,
       nullptr},
      // Text after an unclosed <link> stays; a text title escaped twice; an XHTML title.
      {"html_titles_atom.xml",
       "",
       {{"Council votes yes", "https://bay.example/a1"},
        {"Fish & chips <b>tonight</b>", "https://bay.example/a2"},
        {"Harbour lights & music", "https://bay.example/a3"}},
       nullptr,
       nullptr},
      // ISO-8859-1 read as windows-1252, as browsers read it: not a change of encoding.
      {"latin1.xml",
       "",
       {{"F\u00EAte du village: caf\u00E9 cr\u00E8me \u00E0 1 \u00A3", "https://local.example/fete"}},
       nullptr,
       nullptr},
      {"undeclared_1252.xml",
       "",
       {{"Chef\u2019s \u201Cplat du jour\u201D: cr\u00E8me br\u00FBl\u00E9e \u2013 \u20AC5",
         "https://bistro.example/menu"}},
       "windows-1252 (detected, none declared)",
       nullptr},
      // The HTTP charset wins over the XML declaration.
      {"charset_over_declaration.xml",
       "text/xml; charset=\"ISO-8859-15\"",
       {{"\u20AC 3 le kilo, \u0153ufs compris", "https://prix.example/1"}},
       nullptr,
       nullptr},
      {"charset_over_declaration.xml",
       "",
       {{"\u00A4 3 le kilo, \u00BDufs compris", "https://prix.example/1"}},
       nullptr,
       nullptr},
      {"bom_utf16.xml",
       "application/rss+xml",
       {{"\u00C5lesund harbour \u2013 \u6E2F", "https://wide.example/1"}},
       "UTF-16LE (byte order mark, declared ISO-8859-1)",
       nullptr},
      {"wrong_declaration.xml",
       "",
       {{"Caf\u00E9 \u201CLe Z\u00E9phyr\u201D rouvre ses portes apr\u00E8s l\u2019\u00E9t\u00E9",
         "https://zephyr.example/1"}},
       "declared UTF-8",
       nullptr},
      {"undeclared_cyrillic.xml",
       "text/xml",
       {{"\u041F\u0440\u0430\u0432\u0438\u0442\u0435\u043B\u044C\u0441\u0442\u0432\u043E \u043E\u0434\u043E\u0431\u0440"
         "\u0438\u043B\u043E \u043D\u043E\u0432\u044B\u0439 \u0437\u0430\u043A\u043E\u043D",
         "https://novosti.example/1"}},
       "windows-1251 (detected, none declared)",
       nullptr},
      {"comment_first.xml",
       "",
       {{"Comment before the declaration", "https://town.example/c"}},
       nullptr,
       "line 2: XML declaration allowed only at the start"},
      {"bare_ampersand.xml",
       "",
       {{"Q&A: the mayor answers", "https://qa.example/read?id=7&page=1"},
        {"Tickets & times", "https://qa.example/read?id=8"}},
       nullptr,
       "line 4"},
      {"cut_short.xml",
       "",
       {{"First of two", "https://cut.example/1"}, {"Second of two", "https://cut.example/2"}},
       nullptr,
       "line 14"},
      // A bare "<", unclosed HTML and HTML entities, and the item after them.
      {"unescaped_markup.xml",
       "",
       {{"Prices: 5 < 7 and rising", "https://raw.example/1"},
        {"Caf\u00E9 \u00A0news\u2026", "https://raw.example/2"},
        {"Last item stays", "https://raw.example/3"}},
       nullptr,
       "line 6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.contentType);
    const FeedReading reading = ReadFeed(ReadFixture(c.fixture), c.contentType, QUrl("https://feeds.example/feed"));
    ASSERT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
    if (c.undeclared)
      EXPECT_TRUE(reading.undeclared.contains(QLatin1String(c.undeclared))) << reading.undeclared.toStdString();
    else
      EXPECT_TRUE(reading.undeclared.isEmpty()) << reading.undeclared.toStdString();
    if (c.repaired)
      EXPECT_TRUE(reading.repaired.contains(QLatin1String(c.repaired))) << reading.repaired.toStdString();
    else
      EXPECT_TRUE(reading.repaired.isEmpty()) << reading.repaired.toStdString();
    ASSERT_EQ(reading.items.size(), c.items.size());
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      EXPECT_EQ(TitleText(reading.items[i]), QString::fromUtf8(c.items[i].title)) << i;
      EXPECT_EQ(reading.items[i].link, QString::fromUtf8(c.items[i].link)) << i;
    }
  }
}

// An item's link never carries the feed's user information, nor stands for the feed itself.
TEST(FeedReader, LinksResolveWithoutTheFeedsCredentials) {
  const QByteArray feed = R"(<rss><channel>
    <item><title>1</title><link>/story/1</link></item>
    <item><title>2</title><link></link></item>
    <item><title>3</title><link>#top</link></item>
    <item><title>4</title><link>https://news.example/feeds/world.xml?token=abc</link></item>
    <item><title>5</title><link>javascript:alert(1)</link></item>
    <item><title>6</title><link>ftp://news.example/file</link></item>
    <item><title>7</title><guid>story-7</guid></item>
    <item><title>8</title><link>https://other.example/a b</link></item>
    <item><title>9</title><link xml:base="https://base.example/dir/">page</link></item>
  </channel></rss>)";
  const FeedReading reading =
      ReadFeed(feed, {}, QUrl("https://reader:secret@news.example/feeds/world.xml?token=abc#part"));
  ASSERT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
  const char* const links[] = {"https://news.example/story/1", "", "", "", "", "", "", "https://other.example/a%20b",
                               "https://base.example/dir/page"};
  ASSERT_EQ(reading.items.size(), std::size(links));
  for (std::size_t i = 0; i < std::size(links); ++i) EXPECT_EQ(reading.items[i].link, links[i]) << i;
}

TEST(FeedReader, RefusesWhatCannotBeAFeed) {
  const struct {
    const char* name;
    QByteArray body;
    const char* error;
  } cases[] = {
      {"cut before any item has a title", ReadFixture("truncated.xml"), "not well-formed at line 9"},
      {"entities declared", ReadFixture("entity_declaring.xml"), "declares entities"},
      // Recovery keeps the limit: the first reading stops at the misplaced declaration.
      {"entities declared, ill-formed before",
       "<!-- x --><?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY e \"boom\">]><rss><channel><item><title>&e;</title>"
       "</item></channel></rss>",
       "declares entities"},
      {"a web page", "<html><body><p>Hello</p></body></html>", "not an RSS or Atom feed: <html>"},
      {"text", "Service unavailable", "not well-formed at line 1"},
      {"empty", "", "not well-formed"},
      {"too large", "<rss>" + QByteArray(FEED_SIZE_LIMIT, ' ') + "</rss>", "larger than"},
  };
  for (const auto& c : cases) {
    const FeedReading reading = ReadFeed(c.body, {}, QUrl("https://x.example/"));
    EXPECT_TRUE(reading.items.empty()) << c.name;
    EXPECT_TRUE(reading.error.contains(QLatin1String(c.error))) << c.name << ": " << reading.error.toStdString();
  }
}

// Text nested in elements is read without recursion; a document nested deeper than any feed
// is refused with the reason, however deep it goes, well-formed or read with repairs.
TEST(FeedReader, ReadsNestedTextAndRefusesADocumentNestedTooDeep) {
  const auto feed = [](int depth, const char* fault) {
    return "<rss><channel><item><title>" + QByteArray("<b>").repeated(depth) + "Deep" +
           QByteArray("</b>").repeated(depth) + "</title><link>https://x.example/1" + fault +
           "</link></item></channel></rss>";
  };
  for (const char* fault : {"", "?a&b"}) {
    SCOPED_TRACE(fault);
    const FeedReading reading = ReadFeed(feed(FEED_NESTING_LIMIT - 4, fault), {}, QUrl("https://x.example/"));
    ASSERT_EQ(reading.items.size(), 1u) << reading.error.toStdString();
    EXPECT_EQ(TitleText(reading.items[0]), "Deep");
    EXPECT_EQ(reading.repaired.isEmpty(), *fault == 0);
    for (int depth : {FEED_NESTING_LIMIT - 3, 60000}) {
      const FeedReading deep = ReadFeed(feed(depth, fault), {}, QUrl("https://x.example/"));
      EXPECT_TRUE(deep.items.empty()) << depth;
      EXPECT_TRUE(deep.error.contains("nested deeper than 256")) << deep.error.toStdString();
    }
  }
}

TEST(FeedReader, ReadsTheFirstItemsOfALongFeed) {
  QByteArray items;
  for (std::size_t i = 0; i < FEED_ITEM_LIMIT + 200; ++i)
    items += "<item><title>Item " + QByteArray::number(static_cast<qulonglong>(i)) + "</title></item>";
  for (const char* fault : {"", "&"}) {
    const FeedReading reading = ReadFeed("<rss><channel>" + items + fault + "</channel></rss>", {}, QUrl());
    ASSERT_EQ(reading.items.size(), FEED_ITEM_LIMIT) << fault;
    EXPECT_EQ(TitleText(reading.items.back()), QStringLiteral("Item %1").arg(FEED_ITEM_LIMIT - 1));
  }
}

// Nothing a feed names is fetched: neither its document type nor an entity declared there.
TEST(FeedReader, FetchesNothingAFeedNames) {
  UpstreamStandIn upstream;
  upstream.Set("/types/rss.dtd", UpstreamStandIn::Reply(200, "<!ENTITY word \"fetched\">", "application/xml-dtd"));
  const QByteArray feed = "<?xml version=\"1.0\"?><!DOCTYPE rss SYSTEM \"" +
                          QByteArray::fromStdString(upstream.Address("/types/rss.dtd")) +
                          "\"><rss><channel><item><title>A &word; here</title><link>https://x.example/1</link></item>"
                          "</channel></rss>";
  const FeedReading reading = ReadFeed(feed, {}, QUrl("https://x.example/"));
  ASSERT_EQ(reading.items.size(), 1u) << reading.error.toStdString();
  EXPECT_EQ(TitleText(reading.items[0]), "A &word; here");
  EXPECT_EQ(upstream.Requests("/types/rss.dtd"), 0);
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
      {"  Tue,10 Mar 2026 12:00:00 gmt ", MIDNIGHT + 12 * HOUR},
      {"2026-03-10T12:00:00+02:00", MIDNIGHT + 10 * HOUR},
      {"2026-03-10T12:00:00", MIDNIGHT + 12 * HOUR},  // no zone: UTC
      {"yesterday", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadFeedTime(QString::fromLatin1(c.text)), c.expected) << c.text;
}

}  // namespace
