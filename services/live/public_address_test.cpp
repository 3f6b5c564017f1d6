// No secret of a feed's address leaves the configuration: not in story addresses, the pages
// and the story the viewer cuts from them, nor in the status or the log.
#include "public_address.h"

#include "testing/live_services_fixture.h"

namespace {

TEST(PublicAddresses, StoryAddressesKeepNothingOfTheFeedsCredentials) {
  const QUrl feed("http://reader:hunter2@news.example/feed.xml?token=T0KEN&BARE#access_token=FR4G");
  const struct {
    const char* link;
    const char* shown;
  } cases[] = {
      {"http://reader:hunter2@news.example/article/5", "http://news.example/article/5"},
      {"http://reader:hunter2@news.example/feed.xml?token=T0KEN&BARE", ""},
      {"http://reader:hunter2@news.example/feed.xml?token=T0KEN&BARE#access_token=FR4G", ""},
      {"http://news.example/feed.xml", ""},
      {"http://news.example/story?token=T0KEN&id=7", "http://news.example/story?id=7"},
      {"https://elsewhere.example/a?id=1#top", "https://elsewhere.example/a?id=1#top"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeStoryAddress(c.link, feed), c.shown) << c.link;
}

TEST(PublicAddresses, TheStatusAndTheLogMaskUserQueryValuesBareQueriesAndFragments) {
  const struct {
    const char* address;
    const char* masked;
  } cases[] = {
      {"http://u:p@h.example/f?token=x&y=2", "http://h.example/f?token=*&y=*"},
      {"http://h.example/f?BARETOKEN", "http://h.example/f?*"},
      {"http://h.example/f#access_token=abc", "http://h.example/f#*"},
      {"https://h.example:8443/f?a&b=1#c", "https://h.example:8443/f?*&b=*#*"},
      {"http://h.example/plain", "http://h.example/plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskAddress(QUrl(c.address)), c.masked) << c.address;
}

const char* const SECRET_FEED = R"(<?xml version="1.0"?>
<rss version="2.0"><channel><title>Secret</title>
<item><title>Harbour opens</title><link>/article/5</link><description>The harbour opens.</description>
<pubDate>Tue, 10 Mar 2026 09:00:00 GMT</pubDate></item>
<item><title>Bridge closes</title><description>The bridge closes.</description>
<pubDate>Tue, 10 Mar 2026 08:00:00 GMT</pubDate></item>
</channel></rss>)";

// A feed configured with a user, a password, a token, a bare query and a fragment, walked
// through the headline and story pages of both services, the story as the ticker's viewer cuts
// it, the status and the log.
TEST_F(LiveServicesTest, NoCredentialOfAFeedReachesThePagesTheViewerTheStatusOrTheLog) {
  upstream.Set("/feeds/secret.xml", UpstreamStandIn::Reply(200, SECRET_FEED));
  const QUrl plain(QString::fromStdString(upstream.Address("/")));
  const std::string port = std::to_string(plain.port());
  const QString secret = QString::fromStdString("http://reader:hunter2@127.0.0.1:" + port +
                                                "/feeds/secret.xml?token=T0KEN&BARETOKEN#access_token=FR4G");
  config.feeds[0] = QStringList{secret};
  testing::internal::CaptureStderr();
  Start(true);
  ASSERT_TRUE(WaitFor([&] { return ReadTitles(Page(WORLD_PAGE), 2).size() == 2; })) << Page(WORLD_PAGE);
  const std::string world = WORLD_PAGE;
  const std::string opens = Page(world + "/1"), closes = Page(world + "/2");
  const std::string service1 = Page("/wmlabc/abcnewsheadlines?cat=international");
  std::string shown = opens + closes + Page(world) + service1 + Page("/_status");
  // Service 1's stories, by the indexes its headline page links to.
  for (auto at = service1.find("index="); at != std::string::npos; at = service1.find("index=", at + 1))
    shown += Page("/wmlabc/abcnewsdigest?cat=international&" + service1.substr(at, service1.find("&amp", at) - at));
  Stop();
  const std::string log = testing::internal::GetCapturedStderr();
  for (const char* secretPart : {"reader", "hunter2", "T0KEN", "BARETOKEN", "FR4G"}) {
    EXPECT_EQ(shown.find(secretPart), std::string::npos) << secretPart << " in\n" << shown;
    EXPECT_EQ(log.find(secretPart), std::string::npos) << secretPart << " in\n" << log;
  }
  // The relative link is the article's public address, at the end of the story the viewer
  // shows; the item without a link has none, not the feed's.
  const std::string article = "http://127.0.0.1:" + port + "/article/5";
  const std::string harbour = CutStory(2, opens, STAND_IN_STORY_END_SENTENCE);
  EXPECT_NE(harbour.find("The harbour opens."), std::string::npos) << opens;
  EXPECT_NE(harbour.find(article), std::string::npos) << opens;
  const std::string bridge = CutStory(2, closes, STAND_IN_STORY_END_SENTENCE);
  EXPECT_NE(bridge.find("The bridge closes."), std::string::npos) << closes;
  EXPECT_EQ(bridge.find("http"), std::string::npos) << closes;
  // The status and the log name the feed masked.
  EXPECT_NE(shown.find("/feeds/secret.xml?token=*&*#*"), std::string::npos) << shown;
  EXPECT_NE(log.find("/feeds/secret.xml?token=*&*#*"), std::string::npos) << log;
}

}  // namespace
