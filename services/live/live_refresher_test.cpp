// The live content as the services serve it: each category's feeds merged on both news
// services' pages, quotes and temperatures from their sources, the last good content kept for
// a day and across a restart.
#include "line_budget.h"
#include "testing/live_services_fixture.h"

namespace {

TEST_F(LiveServicesTest, CategoryPagesOfBothServicesListTheirFeedsNewestFirstWithTheStoriesBehind) {
  Start();
  const struct {
    const char* service1;
    const char* service2;
    Titles titles;
  } categories[] = {
      {"/wmlabc/abcnewsheadlines?cat=international", WORLD_PAGE, WORLD},
      {"/wmlabc/abcnewsheadlines?cat=us",
       "/guests/wap/wap/National",
       {"F\xEAte du village: caf\xE9 cr\xE8me \xE0 1 \xA3"}},
      {"/wmlabc/abcnewsheadlines?cat=money",
       "/guests/wap/wap/Business",
       {"Mill shares rise on new orders", "Bank keeps rates"}},
      {"/wmlabc/abcnewsheadlines?entertainment=us",
       "/guests/wap/wap/Movies",
       {"Wire story 0: council backs the harbour works after a long debate"}},
      {"/wmlabc/abcnewsheadlines?cat=health",
       "/guests/wap/wap/Sports",
       {"Rovers win the cup", "Marathon route changes"}},
  };
  for (const auto& category : categories) {
    SCOPED_TRACE(category.service2);
    ASSERT_TRUE(WaitFor([&] { return ReadTitles(Page(category.service2), 2) == category.titles; }))
        << Page(category.service2);
    EXPECT_EQ(ReadTitles(Page(category.service1), 1), category.titles);
  }

  // Each World headline leads, on either service, to its story as plain text with its link.
  const std::string headlines = Page("/wmlabc/abcnewsheadlines?cat=international");
  for (std::size_t n = 1; n <= WORLD.size(); ++n) {
    const std::string story2 = Page(std::string(WORLD_PAGE) + "/" + std::to_string(n));
    const std::string story = CutStory(2, story2, STAND_IN_STORY_END_SENTENCE);
    const auto index = headlines.find("index=", n == 1 ? 0 : FindHeadlines(headlines, 1)[n - 2].end);
    const std::string id = headlines.substr(index + 6, headlines.find("&amp", index) - index - 6);
    const std::string story1 = Page("/wmlabc/abcnewsdigest?cat=international&index=" + id);
    EXPECT_EQ(CutStory(1, story1, "") + " ", story) << n;
    EXPECT_EQ(story.find("<br/>"), std::string::npos) << story;
  }
  EXPECT_EQ(CutStory(2, Page(std::string(WORLD_PAGE) + "/2"), STAND_IN_STORY_END_SENTENCE),
            "Same story, same guid. https://courier.example/ferry ");
  EXPECT_EQ(CutStory(2, Page(std::string(WORLD_PAGE) + "/4"), STAND_IN_STORY_END_SENTENCE),
            "Leaders meet in Tokyo. Prices 5 < 7,\nand < br/> is text. https://news.example/world/summit ");

  // A story longer than the ticker reads is cut after a word and keeps its link at the end.
  for (const char* address : {"/guests/wap/wap/Movies/1", "/wmlabc/abcnewsdigest?cat=entertainment&index="}) {
    std::string target = address;
    if (target.back() == '=') {
      const std::string page = Page("/wmlabc/abcnewsheadlines?entertainment=us");
      const auto index = page.find("index=") + 6;
      target += page.substr(index, page.find("&amp", index) - index);
    }
    const std::string page = Page(target);
    EXPECT_LE(page.size(), STORY_PAGE_LIMIT) << target;
    const std::string story = CutStory(target[1] == 'g' ? 2 : 1, page, STAND_IN_STORY_END_SENTENCE);
    EXPECT_GT(story.size(), 3000u) << target;
    EXPECT_NE(story.find(" ... https://wire.example/story/0"), std::string::npos) << story;
  }
}
TEST_F(LiveServicesTest, QuotesAndTemperaturesComeFromTheirSourcesAndNothingIsInvented) {
  Start();
  // Nothing is known at the first request: the page has no markers, so the ticker asks again.
  const std::string first = Page(std::string(QUOTE) + "IBM");
  EXPECT_EQ(first.find("Last:"), std::string::npos);
  EXPECT_EQ(first.find("Chg:"), std::string::npos);
  EXPECT_EQ(Page(std::string(WEATHER) + "10001").find("Temp:"), std::string::npos);

  ASSERT_TRUE(WaitFor([&] { return !std::isnan(NumberAfter(Page(std::string(QUOTE) + "ibm"), "Last:", 6)); }));
  const std::string quote = Page(std::string(QUOTE) + "IBM");
  EXPECT_DOUBLE_EQ(NumberAfter(quote, "Last:", 6), 187.44);
  EXPECT_DOUBLE_EQ(NumberAfter(quote, "Chg:", 5), 2.34);
  ASSERT_TRUE(WaitFor([&] { return !std::isnan(NumberAfter(Page(std::string(WEATHER) + "10001"), "Temp:", 9)); }));
  EXPECT_EQ(NumberAfter(Page(std::string(WEATHER) + "10001"), "Temp:", 9), 48);
  EXPECT_EQ(upstream.LastHeader("/chart/IBM", "User-Agent"), "glimline-services/1.0");

  const QJsonObject ibm = Status("/chart/IBM");
  EXPECT_EQ(ibm.value("kind").toString(), "quote");
  EXPECT_EQ(ibm.value("subject").toString(), "IBM");
  EXPECT_EQ(ibm.value("lastSuccess").toString(), "2026-03-10T12:00:00Z");
  EXPECT_EQ(ibm.value("servedAgeSeconds").toInt(-1), 0);
  EXPECT_TRUE(ibm.value("lastError").isNull());

  // An unknown symbol, an answer without the previous close or with a price that is no
  // number, and a ZIP code no place has: no figures, ever.
  for (const char* symbol : {"ZZZZ", "XYZ", "ABC"}) Page(std::string(QUOTE) + symbol);
  Page(std::string(WEATHER) + "00000");
  for (const std::string path : {"/chart/ZZZZ", "/chart/XYZ", "/chart/ABC", "/geo/00000?country=*"})
    ASSERT_TRUE(WaitFor([&] { return HasFailed(path); })) << path;
  EXPECT_TRUE(Status("/chart/ZZZZ").value("lastError").toObject().value("message").toString().contains("unknown"));
  for (const char* symbol : {"ZZZZ", "XYZ", "ABC"}) {
    const std::string page = Page(std::string(QUOTE) + symbol);
    EXPECT_EQ(page.find("Last:"), std::string::npos) << symbol;
    EXPECT_EQ(page.find("Chg:"), std::string::npos) << symbol;
  }
  EXPECT_EQ(Page(std::string(WEATHER) + "00000").find("Temp:"), std::string::npos);
  // Text that cannot be a symbol or a postal code is not asked of any source.
  Page(std::string(QUOTE) + "%3C%2Fp%3E");
  Page(std::string(WEATHER) + "Temp%3A%3Cbr%3E99");
  EXPECT_EQ(Page(std::string(WEATHER) + "Temp%3A%3Cbr%3E99").find("Temp:"), std::string::npos);
}
TEST_F(LiveServicesTest, TheLastGoodContentStaysForADayAfterFailures) {
  config.feeds = {QStringList{Feed("/feeds/gazette.xml"), Feed("/feeds/courier.xml")}};
  config.newsSeconds = config.quoteSeconds = 0.1;
  Start();
  Page(std::string(QUOTE) + "IBM");
  ASSERT_TRUE(WaitFor([&] { return ReadTitles(Page(WORLD_PAGE), 2) == WORLD; }));
  ASSERT_TRUE(WaitFor([&] { return Page(std::string(QUOTE) + "IBM").find("Last: 187.44") != std::string::npos; }));

  upstream.Set("/feeds/gazette.xml", UpstreamStandIn::Reply(500, "busy"));
  upstream.Set("/feeds/courier.xml", UpstreamStandIn::Reply(200, "<html>moved</html>"));
  upstream.Set("/chart/IBM", UpstreamStandIn::Reply(200, "{\"chart\":", "application/json"));
  for (const std::string path : {"/feeds/gazette.xml", "/feeds/courier.xml", "/chart/IBM"})
    ASSERT_TRUE(WaitFor([&] { return HasFailed(path); })) << path;
  now += 3600;
  EXPECT_EQ(ReadTitles(Page(WORLD_PAGE), 2), WORLD);
  EXPECT_NE(Page(std::string(QUOTE) + "IBM").find("Last: 187.44"), std::string::npos);
  EXPECT_EQ(Status("/chart/IBM").value("servedAgeSeconds").toInt(), 3600);

  // A day without a good answer, and nothing is shown rather than old figures.
  now += KEEP_SECONDS;
  EXPECT_TRUE(ReadTitles(Page(WORLD_PAGE), 2).empty());
  EXPECT_EQ(Page(std::string(QUOTE) + "IBM").find("Last:"), std::string::npos);
  EXPECT_TRUE(Status("/chart/IBM").value("servedAgeSeconds").isNull());
}
TEST_F(LiveServicesTest, ContentAndPlacesSurviveARestartWithUpstreamsDown) {
  Start();
  Page(std::string(QUOTE) + "IBM");
  Page(std::string(WEATHER) + "10001");
  ASSERT_TRUE(WaitFor([&] {
    return ReadTitles(Page(WORLD_PAGE), 2) == WORLD &&
           Page(std::string(QUOTE) + "IBM").find("Last:") != std::string::npos &&
           Page(std::string(WEATHER) + "10001").find("Temp:") != std::string::npos;
  }));
  Stop();

  for (const char* path : {"/feeds/gazette.xml", "/feeds/courier.xml", "/chart/IBM", "/forecast", "/geo/10001"})
    upstream.Set(path, UpstreamStandIn::Reply(503, "down"));
  now += 600;
  Start();
  EXPECT_EQ(ReadTitles(Page(WORLD_PAGE), 2), WORLD);
  EXPECT_DOUBLE_EQ(NumberAfter(Page(std::string(QUOTE) + "IBM"), "Last:", 6), 187.44);
  EXPECT_EQ(NumberAfter(Page(std::string(WEATHER) + "10001"), "Temp:", 9), 48);
  // The place of the ZIP code was kept: only the forecast is asked for again.
  ASSERT_TRUE(WaitFor([&] { return HasFailed("/forecast?lat=*&lon=*"); }));
  EXPECT_EQ(upstream.Requests("/geo/10001"), 1);
  EXPECT_EQ(Status("/forecast?lat=*&lon=*").value("servedAgeSeconds").toInt(), 600);
}
// Feeds in another encoding than they declare, or named only by the HTTP charset, and one
// that is not well-formed are read, and the status says how; after a restart with their
// sources down they read the same from the cache.
TEST_F(LiveServicesTest, FeedsReadAsReadersReadThemAndTheStatusSaysHow) {
  upstream.SetFixture("/feeds/prix.xml", "charset_over_declaration.xml", "text/xml; charset=ISO-8859-15");
  upstream.SetFixture("/feeds/zephyr.xml", "wrong_declaration.xml");
  upstream.SetFixture("/feeds/qa.xml", "bare_ampersand.xml");
  config.feeds = {QStringList{Feed("/feeds/prix.xml")}, QStringList{Feed("/feeds/zephyr.xml")},
                  QStringList{Feed("/feeds/qa.xml")}};
  const struct {
    const char* page;
    Titles titles;
  } pages[] = {
      {WORLD_PAGE, {"EUR 3 le kilo, ?ufs compris"}},
      {"/guests/wap/wap/National", {"Caf\xE9 \"Le Z\xE9phyr\" rouvre ses portes apr\xE8s l'\xE9t\xE9"}},
      {"/guests/wap/wap/Business", {"Q&A: the mayor answers", "Tickets & times"}},
  };
  const auto checkStatus = [&] {
    EXPECT_TRUE(Status("/feeds/prix.xml").value("encoding").isNull());
    EXPECT_TRUE(Status("/feeds/prix.xml").value("repaired").isNull());
    EXPECT_EQ(Status("/feeds/zephyr.xml").value("encoding").toString(), "windows-1252 (detected, declared UTF-8)");
    EXPECT_TRUE(Status("/feeds/qa.xml").value("repaired").toString().startsWith("line 4: "));
  };
  Start();
  for (const auto& page : pages)
    ASSERT_TRUE(WaitFor([&] { return ReadTitles(Page(page.page), 2) == page.titles; })) << Page(page.page);
  checkStatus();
  Stop();

  for (const char* path : {"/feeds/prix.xml", "/feeds/zephyr.xml", "/feeds/qa.xml"})
    upstream.Set(path, UpstreamStandIn::Reply(503, "down"));
  Start();
  for (const auto& page : pages) EXPECT_EQ(ReadTitles(Page(page.page), 2), page.titles);
  checkStatus();
}
}  // namespace
