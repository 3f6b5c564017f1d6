// The services on live content, fed by upstream stand-ins on loopback: the pages the ticker
// reads, and how the content copes with slow, failing and garbled upstreams.
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "generated_feed.h"
#include "live_content.h"
#include "service_pages.h"
#include "services_test_support.h"
#include "upstream_stand_in.h"

namespace {

using Titles = std::vector<std::string>;

const Titles WORLD = {"Lighthouse reopens to visitors", "Ferry strike over (Courier)", "Tide tables for the spring",
                      "Tokyo ?? summit opens", "Undated notice from the harbour master"};

const char* const WORLD_PAGE = "/guests/wap/wap/NYT_HomePage";
const char* const QUOTE = "/custom/ftmarkets-com/wml/quote.asp?symb=US:";
const char* const WEATHER = "/pda/pda_5dy.asp?thisZip=";

// The titles are cut out of the page byte for byte, so expected titles are written in the page's
// single-byte encoding, as in "caf\xE9", and not in UTF-8.
Titles ReadTitles(const std::string& page, int service) {
  Titles titles;
  for (const Span& item : FindHeadlines(page, service))
    titles.push_back(page.substr(item.begin, item.end - item.begin));
  return titles;
}

// An https server on loopback, on a thread of its own, whose certificate no authority signed.
class SelfSignedServer {
 public:
  // The server and its event loop are locals of the thread, so they are created, used and
  // destroyed on it. The constructor blocks on the promise until the server listens, which is why
  // the lambda may hold `listening` by reference and why `port` is known once the constructor
  // returns.
  SelfSignedServer() {
    std::promise<int> listening;
    thread.reset(QThread::create([this, &listening] {
      QSslServer server;
      QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
      tls.setLocalCertificate(QSslCertificate(ReadFixture("self_signed.crt")));
      tls.setPrivateKey(QSslKey(ReadFixture("self_signed.key"), QSsl::Rsa));
      server.setSslConfiguration(tls);
      // Without a port given, the system picks a free one, which serverPort() then reports.
      server.listen(QHostAddress::LocalHost);
      QEventLoop events;
      loop = &events;
      // Set only after `loop`, so the destructor is sure to find the pointer. A quit posted before
      // exec() begins waits in the thread's queue and is handled once it runs.
      listening.set_value(server.serverPort());
      events.exec();
    }));
    thread->start();
    port = listening.get_future().get();
  }
  // The loop lives on the other thread, so quit is queued to it instead of being called from here.
  // The wait must come before the QThread is deleted, since destroying a running QThread aborts
  // the program.
  ~SelfSignedServer() {
    QMetaObject::invokeMethod(loop, "quit", Qt::QueuedConnection);
    thread->wait();
  }
  int port = 0;

 private:
  std::unique_ptr<QThread> thread;
  // Points to a local of the thread's function, valid until exec() returns there.
  QEventLoop* loop = nullptr;
};

class LiveServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    upstream.SetFixture("/feeds/gazette.xml", "rss2.xml");
    upstream.SetFixture("/feeds/courier.xml", "second_world.xml");
    upstream.SetFixture("/feeds/local.xml", "latin1.xml");
    upstream.SetFixture("/feeds/market.rdf", "rdf.xml");
    upstream.SetFixture("/feeds/sports.atom", "atom.xml");
    // The feed for the case of a story longer than a page may be; its text is generated rather
    // than kept as a fixture.
    upstream.Set("/feeds/long.xml", UpstreamStandIn::Reply(200, MakeGeneratedFeed(1, 12000).toStdString()));
    upstream.SetFixture("/chart/IBM", "quote_ibm.json", "application/json");
    upstream.Set("/chart/ZZZZ",
                 UpstreamStandIn::Reply(404, ReadFixture("quote_unknown.json").toStdString(), "application/json"));
    upstream.SetFixture("/chart/XYZ", "quote_missing.json", "application/json");
    upstream.SetFixture("/chart/ABC", "quote_not_a_number.json", "application/json");
    upstream.SetFixture("/geo/10001", "geocode_found.json", "application/json");
    upstream.SetFixture("/geo/00000", "geocode_none.json", "application/json");
    upstream.SetFixture("/forecast", "forecast.json", "application/json");
    // One list per category, in the order World, Local, Business, Entertainment, Sports; tests use
    // the same positions as indexes, with feeds[0] for World.
    config.feeds = {QStringList{Feed("/feeds/gazette.xml"), Feed("/feeds/courier.xml")},
                    QStringList{Feed("/feeds/local.xml")}, QStringList{Feed("/feeds/market.rdf")},
                    QStringList{Feed("/feeds/long.xml")}, QStringList{Feed("/feeds/sports.atom")}};
    config.quoteAddress = Feed("/chart/{symbol}");
    config.geocodingAddress = Feed("/geo/{zip}?country={country}");
    config.forecastAddress = Feed("/forecast?lat={lat}&lon={lon}");
    // Long periods: the refreshes a test sees are the ones it asks for.
    config.newsSeconds = config.quoteSeconds = config.weatherSeconds = 3600;
  }

  // Serves for quote, place and forecast addresses as well as feeds. The placeholders, such as
  // {symbol}, pass through for the content to fill in.
  QString Feed(const std::string& path) const { return QString::fromStdString(upstream.Address(path)); }

  // The content and the page services get the same clock, so moving `now` ages what is served
  // without waiting. The cache path is the same at each call, so a second Start finds what the
  // first one stored.
  void Start() {
    const auto clock = [this] { return now.load(); };
    content = std::make_shared<LiveContent>(LiveOptions{config, cache.filePath("services.sqlite"), false, clock});
    services = std::make_unique<RunningServices>(ServiceOptions{1, STAND_IN_STORY_END_SENTENCE, clock, false, content});
  }
  // The services go first because they share ownership of the content: while they hold their
  // reference, content.reset() would not end it.
  void Stop() {
    services.reset();
    content.reset();
  }

  std::string Page(const std::string& target) const { return services->Page(target); }

  // Polls until the condition holds, for at most ten seconds.
  static bool WaitFor(const std::function<bool()>& condition) {
    // Real time, not `now`: the test clock stands still unless a test moves it, and a deadline on
    // it would never come.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // The upstream entry of /_status for an address (or a path of the stand-in's), or an empty
  // object.
  QJsonObject Status(const std::string& address) const {
    const QString wanted = address.rfind("http", 0) == 0 ? QString::fromStdString(address) : Feed(address);
    const QJsonObject status = QJsonDocument::fromJson(QByteArray::fromStdString(Page("/_status"))).object();
    for (const QJsonValue& upstream : status.value("upstreams").toArray())
      if (upstream.toObject().value("address").toString() == wanted) return upstream.toObject();
    return {};
  }
  // False as well while the upstream has no entry yet, since a value missing from the empty object
  // is no object; the check can therefore be polled from the start.
  bool HasFailed(const std::string& path) const { return Status(path).value("lastError").isObject(); }

  UpstreamStandIn upstream;
  QTemporaryDir cache;
  LiveConfig config;
  // Atomic because the services read it from their own threads while the test moves it. It starts
  // at noon, which the status shows as 12:00:00Z.
  std::atomic<std::int64_t> now{TEST_MIDNIGHT + 12 * 3600};
  std::shared_ptr<LiveContent> content;
  std::unique_ptr<RunningServices> services;
};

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
    // Only service 2 is polled. Both services draw on the same content, so once its page is
    // complete, service 1 must show the same titles at the first request.
    ASSERT_TRUE(WaitFor([&] { return ReadTitles(Page(category.service2), 2) == category.titles; }))
        << Page(category.service2);
    EXPECT_EQ(ReadTitles(Page(category.service1), 1), category.titles);
  }

  // Each World headline leads, on either service, to its story as plain text with its link.
  const std::string headlines = Page("/wmlabc/abcnewsheadlines?cat=international");
  for (std::size_t n = 1; n <= WORLD.size(); ++n) {
    const std::string story2 = Page(std::string(WORLD_PAGE) + "/" + std::to_string(n));
    const std::string story = CutStory(2, story2, STAND_IN_STORY_END_SENTENCE);
    // The link with the id stands before its title, so the search for story n starts where title n
    // - 1 ends: for n = 3 that is element 1 of the zero-based list. The first story is searched
    // from the top of the page.
    const auto index = headlines.find("index=", n == 1 ? 0 : FindHeadlines(headlines, 1)[n - 2].end);
    // The id runs from behind the six characters of "index=" to the escaped "&" of the next
    // parameter.
    const std::string id = headlines.substr(index + 6, headlines.find("&amp", index) - index - 6);
    const std::string story1 = Page("/wmlabc/abcnewsdigest?cat=international&index=" + id);
    // In service 2 a space separates the story from the closing sentence and stays in the cut
    // text; service 1 has no such sentence, so the space is added here.
    EXPECT_EQ(CutStory(1, story1, "") + " ", story) << n;
    EXPECT_EQ(story.find("<br/>"), std::string::npos) << story;
  }
  EXPECT_EQ(CutStory(2, Page(std::string(WORLD_PAGE) + "/2"), STAND_IN_STORY_END_SENTENCE),
            "Same story, same guid. https://courier.example/ferry ");
  EXPECT_EQ(CutStory(2, Page(std::string(WORLD_PAGE) + "/4"), STAND_IN_STORY_END_SENTENCE),
            "Leaders meet in Tokyo. Prices 5 < 7, and < br/> is text. https://news.example/world/summit ");

  // A story longer than the ticker reads is cut after a word and keeps its link at the end.
  for (const char* address : {"/guests/wap/wap/Movies/1", "/wmlabc/abcnewsdigest?cat=entertainment&index="}) {
    std::string target = address;
    // Service 1 finds a story by its id, which has to be read from the headline page first;
    // service 2's address already ends with the position.
    if (target.back() == '=') {
      const std::string page = Page("/wmlabc/abcnewsheadlines?entertainment=us");
      const auto index = page.find("index=") + 6;
      target += page.substr(index, page.find("&amp", index) - index);
    }
    const std::string page = Page(target);
    // The limit holds for the whole page, markup included. The lower bound on the story below
    // keeps one cut far too short from passing.
    EXPECT_LE(page.size(), STORY_PAGE_LIMIT) << target;
    // The second character tells the services apart: "/guests" is service 2, "/wmlabc" service 1.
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

  // Asked in lower case here and in upper case below: both must lead to the same quote.
  // NumberAfter gives NaN while the marker is missing.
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
  // The default of -1 makes a missing or null age fail, where a plain toInt() would give 0 and
  // pass.
  EXPECT_EQ(ibm.value("servedAgeSeconds").toInt(-1), 0);
  EXPECT_TRUE(ibm.value("lastError").isNull());

  // An unknown symbol, an answer without the previous close or with a price that is no
  // number, and a ZIP code no place has: no figures, ever.
  for (const char* symbol : {"ZZZZ", "XYZ", "ABC"}) Page(std::string(QUOTE) + symbol);
  Page(std::string(WEATHER) + "00000");
  for (const std::string path : {"/chart/ZZZZ", "/chart/XYZ", "/chart/ABC", "/geo/00000?country=US"})
    ASSERT_TRUE(WaitFor([&] { return HasFailed(path); })) << path;
  // The route answers with status 404, yet the recorded message must say that the symbol is
  // unknown.
  EXPECT_TRUE(Status("/chart/ZZZZ").value("lastError").toObject().value("message").toString().contains("unknown"));
  for (const char* symbol : {"ZZZZ", "XYZ", "ABC"}) {
    const std::string page = Page(std::string(QUOTE) + symbol);
    EXPECT_EQ(page.find("Last:"), std::string::npos) << symbol;
    EXPECT_EQ(page.find("Chg:"), std::string::npos) << symbol;
  }
  EXPECT_EQ(Page(std::string(WEATHER) + "00000").find("Temp:"), std::string::npos);
  // Text that cannot be a symbol or a postal code is not asked of any source.
  Page(std::string(QUOTE) + "%3C%2Fp%3E");
  // Decoded, this is "Temp:<br>99". Echoed into the page, it would read to the ticker as a
  // temperature, so the next check wants no "Temp:" at all.
  Page(std::string(WEATHER) + "Temp%3A%3Cbr%3E99");
  EXPECT_EQ(Page(std::string(WEATHER) + "Temp%3A%3Cbr%3E99").find("Temp:"), std::string::npos);
}

TEST_F(LiveServicesTest, AHungUpstreamNeverDelaysTheTickerAndIsAskedOnceAtATime) {
  UpstreamStandIn::Route hang;
  hang.hang = true;
  upstream.Set("/feeds/gazette.xml", hang);
  upstream.Set("/chart/IBM", hang);
  config.feeds[0] = QStringList{Feed("/feeds/gazette.xml")};
  config.newsSeconds = config.quoteSeconds = 0.05;
  // Far longer than the test runs, so the hung requests stay open throughout and no timeout makes
  // room for a second one.
  config.timeoutSeconds = 60;
  Start();
  Page(std::string(QUOTE) + "IBM");
  ASSERT_TRUE(
      WaitFor([&] { return upstream.Requests("/feeds/gazette.xml") == 1 && upstream.Requests("/chart/IBM") == 1; }));
  // While both upstreams hang, every ticker request is answered, without content.
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(ReadTitles(Page(WORLD_PAGE), 2).empty());
    EXPECT_EQ(Page(std::string(QUOTE) + "IBM").find("Last:"), std::string::npos);
    // Five rounds of 60 ms make 300 ms, about six refresh periods of 50 ms, in which a second
    // request would have shown up.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  // Many refresh periods later, each is still asked only the once.
  EXPECT_EQ(upstream.Requests("/feeds/gazette.xml"), 1);
  EXPECT_EQ(upstream.Requests("/chart/IBM"), 1);
}

TEST_F(LiveServicesTest, FailedSlowAndGarbledUpstreamsAreRecordedAndGiveNothing) {
  UpstreamStandIn::Route hang, huge, ftp, loop, garbage;
  hang.hang = true;
  // A body of 50 MiB, sent to run into the limit on the size of an answer.
  huge.endless = 50 * 1024 * 1024;
  ftp.status = 302;
  ftp.location = "ftp://127.0.0.1/feed.xml";
  loop.status = 302;
  // Redirects to its own path, so following it never reaches a body and ends at the limit on
  // redirects.
  loop.location = "/feeds/loop.xml";
  garbage.body = "<html><body>Service maintenance</body></html>";
  upstream.Set("/feeds/hang.xml", hang);
  upstream.Set("/feeds/500.xml", UpstreamStandIn::Reply(500, "<rss/>"));
  upstream.Set("/feeds/garbage.xml", garbage);
  upstream.Set("/feeds/huge.xml", huge);
  upstream.Set("/feeds/ftp.xml", ftp);
  upstream.Set("/feeds/loop.xml", loop);
  upstream.Set("/feeds/truncated.xml", UpstreamStandIn::Reply(200, ReadFixture("truncated.xml").toStdString()));
  const struct {
    const char* path;
    const char* error;
  } faults[] = {
      {"/feeds/hang.xml", "no answer within 300 ms"},
      {"/feeds/500.xml", "HTTP status 500"},
      {"/feeds/garbage.xml", "not an RSS or Atom feed"},
      {"/feeds/huge.xml", "body larger than"},
      {"/feeds/ftp.xml", "protocol"},
      {"/feeds/loop.xml", "redirects"},
      {"/feeds/truncated.xml", "not well-formed"},
  };
  // Clears the fixture's lists first, so that World holds just the seven faulty feeds and the
  // empty page at the end proves that none of them gave a headline.
  config.feeds = {};
  for (const auto& fault : faults) config.feeds[0] << Feed(fault.path);
  // The 0.3 seconds come back as "300 ms" in the message expected of the hung feed.
  config.timeoutSeconds = 0.3;
  Start();
  for (const auto& fault : faults) {
    ASSERT_TRUE(WaitFor([&] { return HasFailed(fault.path); })) << fault.path;
    const QJsonObject status = Status(fault.path);
    const QString message = status.value("lastError").toObject().value("message").toString();
    EXPECT_TRUE(message.contains(fault.error)) << fault.path << ": " << message.toStdString();
    // Null, not a zero or an old time: these upstreams have not succeeded once, so there is
    // neither a last success nor an age.
    EXPECT_TRUE(status.value("lastSuccess").isNull()) << fault.path;
    EXPECT_TRUE(status.value("servedAgeSeconds").isNull()) << fault.path;
  }
  EXPECT_TRUE(ReadTitles(Page(WORLD_PAGE), 2).empty());
  EXPECT_TRUE(ReadTitles(Page("/wmlabc/abcnewsheadlines?cat=international"), 1).empty());
}

TEST_F(LiveServicesTest, AnHttpsUpstreamIsTrustedOnlyWithACertificateOfTheSystemsAuthorities) {
  const SelfSignedServer server;
  const std::string address = "https://127.0.0.1:" + std::to_string(server.port) + "/feed.xml";
  config.feeds = {QStringList{QString::fromStdString(address)}};
  Start();
  ASSERT_TRUE(WaitFor([&] { return HasFailed(address); }));
  const QString message = Status(address).value("lastError").toObject().value("message").toString();
  EXPECT_TRUE(message.contains("self-signed")) << message.toStdString();
  EXPECT_TRUE(ReadTitles(Page(WORLD_PAGE), 2).empty());
}

TEST_F(LiveServicesTest, TheLastGoodContentStaysForADayAfterFailures) {
  config.feeds = {QStringList{Feed("/feeds/gazette.xml"), Feed("/feeds/courier.xml")}};
  // Short periods, so that the changed routes below are fetched, and fail, soon after they are
  // set.
  config.newsSeconds = config.quoteSeconds = 0.1;
  Start();
  Page(std::string(QUOTE) + "IBM");
  ASSERT_TRUE(WaitFor([&] { return ReadTitles(Page(WORLD_PAGE), 2) == WORLD; }));
  ASSERT_TRUE(WaitFor([&] { return Page(std::string(QUOTE) + "IBM").find("Last: 187.44") != std::string::npos; }));

  // Three ways to fail: an error status, a good status with a page that is no feed, and JSON that
  // breaks off.
  upstream.Set("/feeds/gazette.xml", UpstreamStandIn::Reply(500, "busy"));
  upstream.Set("/feeds/courier.xml", UpstreamStandIn::Reply(200, "<html>moved</html>"));
  upstream.Set("/chart/IBM", UpstreamStandIn::Reply(200, "{\"chart\":", "application/json"));
  // The failures must be on record before the clock moves: a late good answer would renew the
  // content's age and spoil the figures below.
  for (const std::string path : {"/feeds/gazette.xml", "/feeds/courier.xml", "/chart/IBM"})
    ASSERT_TRUE(WaitFor([&] { return HasFailed(path); })) << path;
  now += 3600;
  EXPECT_EQ(ReadTitles(Page(WORLD_PAGE), 2), WORLD);
  EXPECT_NE(Page(std::string(QUOTE) + "IBM").find("Last: 187.44"), std::string::npos);
  // Exactly 3600, because the clock stood still from the last good answer until the step above.
  EXPECT_EQ(Status("/chart/IBM").value("servedAgeSeconds").toInt(), 3600);

  // A day without a good answer, and nothing is shown rather than old figures.
  now += KEEP_SECONDS;
  EXPECT_TRUE(ReadTitles(Page(WORLD_PAGE), 2).empty());
  EXPECT_EQ(Page(std::string(QUOTE) + "IBM").find("Last:"), std::string::npos);
  EXPECT_TRUE(Status("/chart/IBM").value("servedAgeSeconds").isNull());
}

TEST_F(LiveServicesTest, FeedsAreAskedAgainConditionally) {
  UpstreamStandIn::Route tagged;
  tagged.body = ReadFixture("rss2.xml").toStdString();
  tagged.etag = "\"gazette-7\"";
  upstream.Set("/feeds/gazette.xml", tagged);
  config.feeds = {QStringList{Feed("/feeds/gazette.xml")}};
  config.newsSeconds = 0.05;
  Start();
  // The first request has no tag to send yet; by the third, the tag of an earlier answer must have
  // come back in If-None-Match, quotes included.
  ASSERT_TRUE(WaitFor([&] { return upstream.Requests("/feeds/gazette.xml") >= 3; }));
  EXPECT_EQ(upstream.LastHeader("/feeds/gazette.xml", "If-None-Match"), "\"gazette-7\"");
  // Four titles, not the five of WORLD, whose ferry story comes from the courier feed left out
  // here. They must still be there after the repeated requests.
  EXPECT_EQ(ReadTitles(Page(WORLD_PAGE), 2).size(), 4u);
  EXPECT_TRUE(Status("/feeds/gazette.xml").value("lastError").isNull());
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
  // Read at once, without WaitFor: with the upstreams answering 503, the titles can only come from
  // the cache file, and they must be there at the first request.
  EXPECT_EQ(ReadTitles(Page(WORLD_PAGE), 2), WORLD);
  EXPECT_DOUBLE_EQ(NumberAfter(Page(std::string(QUOTE) + "IBM"), "Last:", 6), 187.44);
  EXPECT_EQ(NumberAfter(Page(std::string(WEATHER) + "10001"), "Temp:", 9), 48);
  // The place of the ZIP code was kept: only the forecast is asked for again.
  ASSERT_TRUE(WaitFor([&] { return HasFailed("/forecast?lat=40.7484&lon=-73.9967"); }));
  EXPECT_EQ(upstream.Requests("/geo/10001"), 1);
  // The age runs on from the success before the restart: 600 seconds, the step the clock took in
  // between.
  EXPECT_EQ(Status("/forecast?lat=40.7484&lon=-73.9967").value("servedAgeSeconds").toInt(), 600);
}

}  // namespace
