// The news pages as the ticker reads them: headline pages of both services for every
// category, fetched over loopback, each headline followed to its story page.
#include <algorithm>
#include <vector>

#include "testing/services_test_support.h"

namespace {

std::string CleanEntities(std::string text) {
  for (const auto& [entity, plain] : {std::pair{"&apos;", "'"}, std::pair{"&#225;", "a"}})
    for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at)) text.replace(at, 6, plain);
  return text;
}

// Pages are 8-bit text: printable ASCII, line breaks, nothing else.
bool IsPlainText(const std::string& page) {
  return std::all_of(page.begin(), page.end(),
                     [](unsigned char c) { return c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F); });
}

// The ticker shows a category as a header (at most 21 characters), "[1] " and "...[n] "
// labels, the cleaned headlines and two blanks, in at most 1,023 characters.
std::size_t DisplayLength(const std::vector<std::string>& headlines) {
  std::size_t length = 21 + 2;
  for (std::size_t n = 1; n <= headlines.size(); ++n)
    length += (n == 1 ? 3 : 6) + std::to_string(n).size() + headlines[n - 1].size();
  return length;
}

struct Category {
  const char* address;  // the headline page as the ticker requests it
  int service;
};

const Category CATEGORIES[] = {
    {"/wmlabc/abcnewsheadlines?cat=international", 1},
    {"/wmlabc/abcnewsheadlines?cat=us", 1},
    {"/wmlabc/abcnewsheadlines?cat=money", 1},
    {"/wmlabc/abcnewsheadlines?entertainment=us", 1},
    {"/wmlabc/abcnewsheadlines?cat=health", 1},
    {"/guests/wap/wap/NYT_HomePage", 2},
    {"/guests/wap/wap/National", 2},
    {"/guests/wap/wap/Business", 2},
    {"/guests/wap/wap/Movies", 2},
    {"/guests/wap/wap/Sports", 2},
};

// The story link of the n-th headline (from 1) as the ticker makes it from the page.
std::string StoryLink(const Category& category, const std::string& page, const std::vector<Span>& items,
                      std::size_t n) {
  if (category.service == 2) return std::string(category.address) + "/" + std::to_string(n);
  // News service 1: the first "index=" after the previous headline's end marker, up to "&amp".
  const std::size_t origin = n == 1 ? 0 : items[n - 2].end + 9;
  const auto index = page.find("index=", origin);
  const auto amp = page.find("&amp", index);
  EXPECT_LT(index, items[n - 1].begin) << "the index must precede its headline";
  std::string address = category.address;
  const auto cat = address.find("cat");
  // The entertainment address has no "cat": the ticker makes no link; follow the page's own.
  const std::string query = cat == std::string::npos ? "cat=entertainment" : address.substr(cat);
  return "/wmlabc/abcnewsdigest?" + query + "&" + page.substr(index, amp - index) + "&carrier=generic&browser=null";
}

TEST(ServiceNewsPages, EveryCategoryOfBothServicesLeadsToItsStories) {
  RunningServices services;
  std::size_t longestStory = 0;
  for (const Category& category : CATEGORIES) {
    SCOPED_TRACE(category.address);
    const std::string page = services.Page(category.address);
    EXPECT_LT(page.size(), 10240u);
    EXPECT_TRUE(IsPlainText(page));
    const std::vector<Span> items = FindHeadlines(page, category.service);
    ASSERT_GE(items.size(), 8u);
    ASSERT_LE(items.size(), 12u);
    std::vector<std::string> headlines;
    for (const Span& item : items) {
      headlines.push_back(CleanEntities(page.substr(item.begin, item.end - item.begin)));
      EXPECT_FALSE(headlines.back().empty());
      EXPECT_EQ(headlines.back().find('<'), std::string::npos) << headlines.back();
    }
    EXPECT_LE(DisplayLength(headlines), 1023u);

    for (std::size_t n = 1; n <= items.size(); ++n) {
      const std::string link = StoryLink(category, page, items, n);
      SCOPED_TRACE(link);
      const std::string story = services.Page(link);
      EXPECT_LT(story.size(), 4096u);
      EXPECT_TRUE(IsPlainText(story));
      // The story page belongs to this headline.
      EXPECT_NE(story.find(page.substr(items[n - 1].begin, items[n - 1].end - items[n - 1].begin)), std::string::npos);
      if (category.service == 2) {
        // The ticker skips the two bytes after the paragraph's tag unseen.
        const auto paragraph = story.find("<p align=\"left\">");
        ASSERT_NE(paragraph, std::string::npos);
        EXPECT_EQ(story.substr(paragraph + 16, 2), "\r\n");
      }
      const std::string text = CutStory(category.service, story, STAND_IN_STORY_END_SENTENCE);
      ASSERT_GT(text.size(), 40u);
      EXPECT_NE(text.front(), ' ');
      EXPECT_NE(text.front(), '\r');
      EXPECT_EQ(text.find('<'), std::string::npos);
      longestStory = std::max(longestStory, text.size());
    }
  }
  // A few stories are long enough to fill several pages of the viewer.
  EXPECT_GT(longestStory, 2000u);
}

TEST(ServiceNewsPages, PagesAreFixedForASeedAndDifferAcrossSeeds) {
  RunningServices first(1), again(1), other(2);
  for (const char* address : {"/guests/wap/wap/Business", "/wmlabc/abcnewsheadlines?cat=money"}) {
    const std::string page = first.Page(address);
    EXPECT_EQ(page, again.Page(address));
    EXPECT_NE(page, other.Page(address));
  }
}

TEST(ServiceNewsPages, StoriesEndWithTheConfiguredSentence) {
  const std::string sentence = "For full story visit news.example.";
  RunningServices services(1, sentence);
  const std::string story = services.Page("/guests/wap/wap/Movies/2");
  EXPECT_GT(CutStory(2, story, sentence).size(), 40u);
  EXPECT_EQ(story.find(STAND_IN_STORY_END_SENTENCE), std::string::npos);
}

TEST(ServiceNewsPages, UnknownNewsAddressesAnswer404) {
  RunningServices services;
  for (const char* address : {
           "/wmlabc/abcnewsheadlines?cat=sports",
           "/wmlabc/abcnewsheadlines",
           "/wmlabc/abcnewsheadlines?entertainment=uk",
           "/wmlabc/abcnewsdigest?cat=us&index=0&carrier=generic&browser=null",
           "/wmlabc/abcnewsdigest?cat=us&index=13&carrier=generic&browser=null",
           "/wmlabc/abcnewsdigest?cat=us&index=4x",
           "/wmlabc/abcnewsdigest?index=4",
           "/guests/wap/wap/Weather",
           "/guests/wap/wap/Sports/0",
           "/guests/wap/wap/Sports/13",
           "/guests/wap/wap/Sports/two",
           "/guests/wap/wap/",
           "/",
           "/index.html",
       }) {
    const httplib::Result result = services.Fetch(address);
    ASSERT_TRUE(result) << address;
    EXPECT_EQ(result->status, 404) << address;
  }
}

}  // namespace
