/*
 * Checks the index lookup and the story download against a loopback server that serves one page
 * per headline. Each test builds a fixture, sets a page or a link where it needs one, and calls
 * the fetch functions with an index into the ticker line. The results show in the return value,
 * the buffer, the list's current headline and the number of requests.
 */
#include "viewer/story_fetch.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>

#include "coredll/strings.h"
#include "feeds/service_settings.h"
#include "testing/loopback_server.h"
#include "ticker/ticker_state.h"

namespace {
// The ticker line of the headline example: the news text "Latest World News:  [1] A...[2]
// B's...[3] CCC  " (47 characters) appended after 100 characters, with one story page per
// headline on a loopback server.
struct StoryFixture {
  std::unique_ptr<TickerState> state = std::make_unique<TickerState>();
  LoopbackServer server;
  std::string pages[3];
  // Atomic because httplib runs the handlers on threads other than the test's.
  std::atomic<int> requests{0};

  StoryFixture() {
    for (int i = 0; i < 3; ++i) {
      server.server.Get("/story/" + std::to_string(i + 1), [this, i](const httplib::Request&, httplib::Response& r) {
        ++requests;
        // The page is looked up when the request comes, so a test can set pages[i] after the
        // fixture has started its server.
        r.set_content(pages[i], "text/vnd.wap.wml");
      });
    }
    server.Start();
    state->headlineCategory = World;
    state->headlineStart = 101;
    state->headlineEnd = 147;
    // Starts and ends are positions within the news text, both inclusive. An index into the line
    // is turned into one by subtracting headlineStart: 134 - 101 = 33, the first character of
    // "B's".
    const struct {
      std::uint32_t start, end;
      const char16_t* title;
    } headlines[] = {{25, 25, u"A"}, {33, 35, u"B's"}, {43, 45, u"CCC"}};
    HeadlineList& list = FeedOf(*state, World).headlines;
    for (int i = 0; i < 3; ++i) {
      Headline record(i + 1, headlines[i].start, headlines[i].end);
      wcscpy(record.title, headlines[i].title);
      wcscpy(record.link, server.Url("/story/" + std::to_string(i + 1)).c_str());
      list.Append(record);
    }
  }
  HeadlineList& List() { return FeedOf(*state, World).headlines; }
};

using FetchFunction = bool (*)(TickerState&, std::uint32_t, WCHAR*);

// The indexes cover both edges of each headline and their neighbours. 147 is still inside the news
// text but gives position 46, one past the last headline; 100 and 148 lie just outside the text.
TEST(FetchArticle, FindsTheHeadlineUnderAnIndexWithoutDownloading) {
  StoryFixture f;
  const struct {
    std::uint32_t index;
    std::int32_t number;  // 0: no headline
  } cases[] = {{126, 1}, {134, 2}, {135, 2}, {136, 2}, {144, 3}, {145, 3}, {146, 3},
               {100, 0}, {125, 0}, {127, 0}, {133, 0}, {147, 0}, {148, 0}, {0, 0}};
  for (FetchFunction fetch : {FetchArticleService1, FetchArticleService2}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.index);
      EXPECT_EQ(fetch(*f.state, c.index, nullptr), c.number != 0);
      if (c.number != 0) {
        // Without a buffer the list is not rewound, so the headline found is still the current
        // one.
        ASSERT_NE(f.List().Current(), nullptr);
        EXPECT_EQ(f.List().Current()->number, c.number);
      }
    }
  }
  EXPECT_EQ(f.requests, 0);

  // Index 126 hits a headline under World, so the false here comes from the category alone.
  for (std::int32_t category : {0, 6}) {
    f.state->headlineCategory = category;
    EXPECT_FALSE(FetchArticleService2(*f.state, 126, nullptr));
  }
}

// Each case sets the page of the second headline: index 135 gives position 34, within 33 to 35.
// The expected story in the entity case has a plain "a" for &#225;, and the service 2 pages carry
// the two characters that are skipped after the marker.
TEST(FetchArticle, WritesTitleAndStoryAndRewinds) {
  const std::string end = GetServiceSettings().storyEndSentence;
  const struct {
    const char* name;
    FetchFunction fetch;
    std::string page;
    const char16_t* story;
  } cases[] = {
      {"service 1", FetchArticleService1, "x<br/><br/>Story text.<br/>more", u"Story text."},
      {"service 1 entities", FetchArticleService1, "<br/><br/>Jos&#225;&apos;s day<br/>", u"Josa's day"},
      {"service 2", FetchArticleService2, "<card><p align=\"left\">\r\nThe story goes on. " + end + "</p></card>",
       u"The story goes on. "},
      {"service 2 story ends the page", FetchArticleService2, "<p align=\"left\">\r\nBrief." + end, u"Brief."},
      // Markers within the first 4,096 bytes of a longer page: the start is never overwritten.
      {"long page", FetchArticleService1, "<br/><br/>Early.<br/>" + std::string(9000, 'z'), u"Early."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoryFixture f;
    f.pages[1] = c.page;
    WCHAR buffer[STORY_TEXT_CHARS] = {};
    EXPECT_TRUE(c.fetch(*f.state, 135, buffer));
    EXPECT_EQ(std::u16string(buffer), u"B's\n\n" + std::u16string(c.story));
    // The lookup had made the second headline current; being back at the head proves the rewind.
    EXPECT_EQ(f.List().Current(), f.List().head);
    EXPECT_EQ(f.requests, 1);
  }
}

// In the case with the sentence right after the marker, the story would begin two characters into
// the sentence, so the end lies before the begin and nothing is cut. In the case past 4,096 bytes,
// the closing marker stands at offset 5010, beyond what is read of the page.
TEST(FetchArticle, NoStoryKeepsTheBuffer) {
  const std::string end = GetServiceSettings().storyEndSentence;
  const struct {
    const char* name;
    FetchFunction fetch;
    std::string page;
  } cases[] = {
      {"service 1 without begin marker", FetchArticleService1, "<p>Story text.<br/></p>"},
      {"service 1 without end marker", FetchArticleService1, "<br/><br/>Story text."},
      {"service 2 without begin marker", FetchArticleService2, "Story. " + end},
      {"service 2 without end sentence", FetchArticleService2, "<p align=\"left\">\r\nStory."},
      {"service 2 sentence right after the marker", FetchArticleService2, "<p align=\"left\">" + end},
      {"service 2 marker ends the page", FetchArticleService2, "<p align=\"left\">"},
      {"service 2 page read as service 1", FetchArticleService1, "<p align=\"left\">\r\nStory. " + end},
      {"end marker past the first 4,096 bytes", FetchArticleService1, "<br/><br/>" + std::string(5000, 'z') + "<br/>"},
      {"empty page", FetchArticleService2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoryFixture f;
    f.pages[2] = c.page;
    WCHAR buffer[STORY_TEXT_CHARS] = u"kept";
    // Index 145 gives position 44, on the third headline, so the result is true although no story
    // is found.
    EXPECT_TRUE(c.fetch(*f.state, 145, buffer));
    EXPECT_EQ(std::u16string(buffer), u"kept");
    EXPECT_EQ(f.List().Current(), f.List().head);
  }
}

TEST(FetchArticle, UnreachableStoryKeepsTheBuffer) {
  StoryFixture f;
  // The first link is a well-formed address where the fixture's server does not listen, the second
  // no address at all. Index 146 is the last character of the third headline, the list's tail.
  wcscpy(f.List().tail->link, u"http://127.0.0.1:9/story/3");
  WCHAR buffer[STORY_TEXT_CHARS] = u"kept";
  EXPECT_TRUE(FetchArticleService2(*f.state, 146, buffer));
  EXPECT_EQ(std::u16string(buffer), u"kept");
  wcscpy(f.List().tail->link, u"not an address");
  EXPECT_TRUE(FetchArticleService1(*f.state, 146, buffer));
  EXPECT_EQ(std::u16string(buffer), u"kept");
}
}  // namespace
