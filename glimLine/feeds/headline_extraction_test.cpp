/*
 * Runs ParseHeadlines on small pages built in memory, without any download. The page helpers write
 * the markers that the parser searches for, and the fixture puts page, address and news source
 * into a ticker state and marks the slot complete. The tests then compare the display text, the
 * list with its ranges and links, and what a failed run leaves behind.
 */
#include "feeds/headline_extraction.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "coredll/debug_output.h"
#include "coredll/host.h"
#include "coredll/strings.h"
#include "coredll/test_hooks.h"
#include "feeds/service_settings.h"
#include "ticker/ticker_state.h"

namespace {
// Also the stem of the expected links: service 2 links are this address, a slash and the item
// number.
constexpr const WCHAR* WORLD_URL2 = u"http://news2.test/guests/wap/wap/NYT_HomePage";

// Widens byte by byte, which is right for ASCII only.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Items go in unescaped, so a test can pass entities or overlong text. The begin marker must stand
// directly before the item and the end tag directly after it.
std::string Service2Page(const std::vector<std::string>& items) {
  std::string page = "<wml><card><select name=\"s\">";
  for (const std::string& item : items) page += "<option onpick=\"#x\" title=\"OK\">" + item + "</option>\n";
  return page + "</select></card></wml>";
}

// The index argument brings its own name, as in "index=4". It stands before the begin marker of
// its headline, and the "&amp;" behind it is where the parser ends it.
std::string Service1Item(const std::string& index, const std::string& text) {
  return "<a href=\"/wmlabc/abcnewsdigest?cat=us&amp;" + index + "&amp;carrier=generic&amp;browser=null\">" + text +
         "</a><br/>\n";
}

struct Fixture {
  std::unique_ptr<TickerState> state = std::make_unique<TickerState>();

  // Sets everything ParseHeadlines reads for the category. The buffer is zeroed and at most its
  // size less one byte is copied, so the page always ends in a null for the string searches; the
  // size check does not stop the test, hence the std::min.
  NewsFeed& Load(std::int32_t category, std::int32_t source, const std::string& page, const WCHAR* url) {
    state->newsSource = source;
    wcscpy(state->newsUrl[category - 1], url);
    NewsFeed& feed = FeedOf(*state, category);
    EXPECT_LT(page.size(), DOWNLOAD_BUFFER_SIZE);
    std::memset(feed.slot.buffer, 0, sizeof feed.slot.buffer);
    std::memcpy(feed.slot.buffer, page.data(), std::min(page.size(), DOWNLOAD_BUFFER_SIZE - 1));
    feed.slot.complete = 1;
    return feed;
  }
};

// The pointers belong to the list and are good only until it is cleared or parsed into again.
std::vector<const Headline*> Nodes(const HeadlineList& list) {
  std::vector<const Headline*> nodes;
  for (const Headline* node = list.head; node != nullptr; node = node->next) nodes.push_back(node);
  return nodes;
}

// Every headline's range in the display text holds exactly its title, numbers run from 1.
void ExpectRangesMatchText(const NewsFeed& feed) {
  const std::u16string text = feed.text;
  std::int32_t number = 0;
  for (const Headline* node : Nodes(feed.headlines)) {
    EXPECT_EQ(node->number, ++number);
    // Both bounds are asserted first, because substr throws when its start lies past the end of
    // the text.
    ASSERT_GE(node->end, node->start);
    ASSERT_LE(node->end, text.size());
    // Ranges count from 1 and include both ends: 33..35 becomes substr(32, 3).
    EXPECT_EQ(text.substr(node->start - 1, node->end - node->start + 1), std::u16string(node->title));
  }
  EXPECT_EQ(feed.headlines.count, number);
}

TEST(ParseHeadlines, Service2WorldExample) {
  Fixture f;
  NewsFeed& feed = f.Load(World, 2, Service2Page({"A", "B&apos;s", "CCC"}), WORLD_URL2);
  std::u16string trace;
  SetDebugOutputCapture(&trace);
  ASSERT_TRUE(ParseHeadlines(*f.state, World));
  SetDebugOutputCapture(nullptr);

  const std::u16string text = u"Latest World News:  [1] A...[2] B's...[3] CCC  ";
  EXPECT_EQ(std::u16string(feed.text), text);
  // ParseHeadlines supplies only "newsString: " and the text; the prefix and the line end are
  // added by the tracing below it.
  EXPECT_EQ(trace, u"**UTLTrace==>newsString: " + text + u"\n");
  // The header takes 20 characters and "[1] " 4, so A stands at 25. "...[2] " takes 7 more, so B's
  // starts at 33 and ends at 35, counted after its entity has shrunk to one character.
  const struct {
    std::uint32_t start, end;
    const char16_t* title;
  } expected[] = {{25, 25, u"A"}, {33, 35, u"B's"}, {43, 45, u"CCC"}};
  const auto nodes = Nodes(feed.headlines);
  ASSERT_EQ(nodes.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(nodes[i]->number, static_cast<std::int32_t>(i + 1));
    EXPECT_EQ(nodes[i]->start, expected[i].start);
    EXPECT_EQ(nodes[i]->end, expected[i].end);
    EXPECT_EQ(std::u16string(nodes[i]->title), expected[i].title);
    EXPECT_EQ(std::u16string(nodes[i]->link), std::u16string(WORLD_URL2) + u"/" + Wide(std::to_string(i + 1)));
  }
}

TEST(ParseHeadlines, Service1LinksToTheDigest) {
  Fixture f;
  // Two different indexes show that the search for the second starts behind the first headline;
  // from the top of the page it would find "index=4" again. The numeric entity comes out as a
  // plain "a".
  const std::string page = "<wml><card><p>" + Service1Item("index=4", "Jos&#225; wins") +
                           Service1Item("index=17", "Rain &apos;later&apos;") + "</p></card></wml>";
  NewsFeed& feed = f.Load(Local, 1, page, u"http://news1.test/wmlabc/abcnewsheadlines?cat=us");
  ASSERT_TRUE(ParseHeadlines(*f.state, Local));
  EXPECT_EQ(std::u16string(feed.text), u"Latest Local News:  [1] Josa wins...[2] Rain 'later'  ");
  ExpectRangesMatchText(feed);
  const std::u16string digest =
      u"http://" + std::u16string(GetServiceSettings().newsService1Host) + u"/wmlabc/abcnewsdigest?";
  const auto nodes = Nodes(feed.headlines);
  ASSERT_EQ(nodes.size(), 2u);
  // "cat=us" is cut from the category address, from "cat" to its end; only the index comes from
  // the page.
  EXPECT_EQ(std::u16string(nodes[0]->link), digest + u"cat=us&index=4&carrier=generic&browser=null");
  EXPECT_EQ(std::u16string(nodes[1]->link), digest + u"cat=us&index=17&carrier=generic&browser=null");
}

TEST(ParseHeadlines, Service1IndexCannotLeaveItsParameter) {
  Fixture f;
  // A bare "&" does not end the index, only "&amp" does, so all of this text reaches the link.
  // Everything reserved in it is escaped except "=", which keeps "index=" readable.
  const std::string page = Service1Item("index=4&x=1/../../evil?#@other.test/ %", "Odd");
  NewsFeed& feed = f.Load(Business, 1, page, u"http://news1.test/wmlabc/abcnewsheadlines?cat=money");
  ASSERT_TRUE(ParseHeadlines(*f.state, Business));
  const std::u16string digest =
      u"http://" + std::u16string(GetServiceSettings().newsService1Host) + u"/wmlabc/abcnewsdigest?";
  EXPECT_EQ(std::u16string(feed.headlines.head->link),
            digest +
                u"cat=money&index=4%26x=1%2F..%2F..%2Fevil%3F%23%40other.test%2F%20%25"
                u"&carrier=generic&browser=null");
}

TEST(ParseHeadlines, PagesWithoutHeadlinesFail) {
  const std::string twoItems = Service1Item("index=1", "One") + Service1Item("index=2", "Two");
  const struct {
    const char* name;
    std::int32_t category, source;
    std::string page;
    const WCHAR* url;
    // The list is cleared at the start of a run, and a headline is appended only once its link is
    // written. A failure at the second headline therefore leaves the first in the list.
    std::int32_t headlinesLeft;
  } cases[] = {
      {"no begin marker", World, 2, "<wml>Service unavailable</wml>", WORLD_URL2, 0},
      {"begin marker without end", World, 2, "<option title=\"OK\">Lonely", WORLD_URL2, 0},
      {"service 1 page read as service 2", World, 2, twoItems, WORLD_URL2, 0},
      {"service 1 begin without end", Sports, 1, "browser=null\">Lonely</a>", u"http://h/x?cat=health", 0},
      {"service 1 without index", Sports, 1, "browser=null\">Lonely</a><br/>", u"http://h/x?cat=health", 0},
      {"service 1 index without &amp", Sports, 1, "index=3 browser=null\">Lonely</a><br/>", u"http://h/x?cat=health",
       0},
      {"second headline without index", Sports, 1, Service1Item("index=1", "One") + "browser=null\">Two</a><br/>",
       u"http://h/x?cat=health", 1},
      {"entertainment address has no cat", Entertainment, 1, twoItems,
       u"http://h/wmlabc/abcnewsheadlines?entertainment=us", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    NewsFeed& feed = f.Load(c.category, c.source, c.page, c.url);
    // Shows that a failed run does not write the text, which is set only at the very end.
    wcscpy(feed.text, u"earlier text");
    EXPECT_FALSE(ParseHeadlines(*f.state, c.category));
    EXPECT_EQ(std::u16string(feed.text), u"earlier text");
    EXPECT_EQ(feed.headlines.count, c.headlinesLeft);
  }
}

TEST(ParseHeadlines, RefusesBadCategoryAndIncompleteSlot) {
  Fixture f;
  // The page itself is good, so only the category check and the complete flag can cause the
  // refusals.
  NewsFeed& feed = f.Load(World, 2, Service2Page({"A"}), WORLD_URL2);
  EXPECT_FALSE(ParseHeadlines(*f.state, 0));
  EXPECT_FALSE(ParseHeadlines(*f.state, 6));
  feed.slot.complete = 0;
  EXPECT_FALSE(ParseHeadlines(*f.state, World));
  EXPECT_EQ(feed.text[0], 0);
}

// More or longer headlines than the display text holds: it stops before the first that does
// not fit whole, and every range still matches the text.
TEST(ParseHeadlines, StopsBeforeTheFirstHeadlineThatDoesNotFit) {
  std::string apostrophes;
  for (int i = 0; i < 10; ++i) apostrophes += "&apos;";
  // Header, labels, cleaned items and the two closing blanks may total 1023 bytes. With 27-byte
  // items, 28 headlines reach 988; the 29th needs 35 more and the blanks 2, making 1025. The exact
  // fit is 20 + 4 + 997 + 2 = 1023. In the last case 1010 raw bytes shrink to 960 and fit, though
  // unreplaced they would not.
  const struct {
    const char* name;
    std::vector<std::string> items;
    std::int32_t taken;  // 0: the page gives no headline
  } cases[] = {
      {"many headlines", std::vector<std::string>(100, "Markets rally as rates hold"), 28},
      {"one too long", {std::string(1100, 'L')}, 0},
      {"long after short", {"Short", std::string(1000, 'L'), "Never"}, 1},
      {"fits exactly", {std::string(1023 - 20 - 4 - 2, 'F')}, 1},
      {"one byte over", {std::string(1023 - 20 - 4 - 1, 'F')}, 0},
      {"fits once its entities are replaced", {std::string(950, 'e') + apostrophes}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    NewsFeed& feed = f.Load(World, 2, Service2Page(c.items), WORLD_URL2);
    EXPECT_EQ(ParseHeadlines(*f.state, World), c.taken > 0);
    EXPECT_EQ(feed.headlines.count, c.taken);
    // Without a headline the list has no tail to look at below.
    if (c.taken == 0) continue;
    const std::u16string text = feed.text;
    EXPECT_LE(text.size(), LINE_CHARS - 1);
    EXPECT_EQ(text.substr(text.size() - 2), u"  ");
    // As end counts from 1, it equals the number of characters before the closing blanks.
    EXPECT_EQ(feed.headlines.tail->end, text.size() - 2);
    ExpectRangesMatchText(feed);
  }
}
}  // namespace
