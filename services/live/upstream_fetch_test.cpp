// Upstream requests as the live content makes them: one at a time per address, conditional,
// with their time-out, size and redirect limits and the system's certificates, every failure
// recorded and none shown.
#include <QEventLoop>
#include <QSslKey>
#include <QSslServer>
#include <QThread>

#include <future>

#include "testing/live_services_fixture.h"
#include "upstream_fetch.h"

namespace {

// An https server on loopback, on a thread of its own, whose certificate no authority signed.
class SelfSignedServer {
 public:
  SelfSignedServer() {
    std::promise<int> listening;
    thread.reset(QThread::create([this, &listening] {
      QSslServer server;
      QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
      tls.setLocalCertificate(QSslCertificate(ReadFixture("self_signed.crt")));
      tls.setPrivateKey(QSslKey(ReadFixture("self_signed.key"), QSsl::Rsa));
      server.setSslConfiguration(tls);
      server.listen(QHostAddress::LocalHost);
      QEventLoop events;
      loop = &events;
      listening.set_value(server.serverPort());
      events.exec();
    }));
    thread->start();
    port = listening.get_future().get();
  }
  ~SelfSignedServer() {
    QMetaObject::invokeMethod(loop, "quit", Qt::QueuedConnection);
    thread->wait();
  }
  int port = 0;

 private:
  std::unique_ptr<QThread> thread;
  QEventLoop* loop = nullptr;
};
TEST_F(LiveServicesTest, AHungUpstreamNeverDelaysTheTickerAndIsAskedOnceAtATime) {
  UpstreamStandIn::Route hang;
  hang.hang = true;
  upstream.Set("/feeds/gazette.xml", hang);
  upstream.Set("/chart/IBM", hang);
  config.feeds[0] = QStringList{Feed("/feeds/gazette.xml")};
  config.newsSeconds = config.quoteSeconds = 0.05;
  config.timeoutSeconds = 60;
  Start();
  Page(std::string(QUOTE) + "IBM");
  ASSERT_TRUE(
      WaitFor([&] { return upstream.Requests("/feeds/gazette.xml") == 1 && upstream.Requests("/chart/IBM") == 1; }));
  // While both upstreams hang, every ticker request is answered, without content.
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(ReadTitles(Page(WORLD_PAGE), 2).empty());
    EXPECT_EQ(Page(std::string(QUOTE) + "IBM").find("Last:"), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  // Many refresh periods later, each is still asked only the once.
  EXPECT_EQ(upstream.Requests("/feeds/gazette.xml"), 1);
  EXPECT_EQ(upstream.Requests("/chart/IBM"), 1);
}
TEST_F(LiveServicesTest, FailedSlowAndGarbledUpstreamsAreRecordedAndGiveNothing) {
  UpstreamStandIn::Route hang, huge, ftp, loop, garbage;
  hang.hang = true;
  huge.endless = 50 * 1024 * 1024;
  ftp.status = 302;
  ftp.location = "ftp://127.0.0.1/feed.xml";
  loop.status = 302;
  loop.location = "/feeds/loop.xml";
  garbage.body = "<html><body>Service maintenance</body></html>";
  upstream.Set("/feeds/hang.xml", hang);
  upstream.Set("/feeds/500.xml", UpstreamStandIn::Reply(500, "<rss/>"));
  upstream.Set("/feeds/garbage.xml", garbage);
  upstream.Set("/feeds/huge.xml", huge);
  upstream.Set("/feeds/ftp.xml", ftp);
  upstream.Set("/feeds/loop.xml", loop);
  upstream.Set("/feeds/truncated.xml", UpstreamStandIn::Reply(200, ReadFixture("truncated.xml").toStdString()));
  std::string deep = "<rss><channel><item><title>";
  for (int i = 0; i < 60000; ++i) deep += "<b>";
  upstream.Set("/feeds/deep.xml", UpstreamStandIn::Reply(200, deep));
  const struct {
    const char* path;
    const char* error;
  } faults[] = {
      {"/feeds/hang.xml", "no answer within 2000 ms"},
      {"/feeds/500.xml", "HTTP status 500"},
      {"/feeds/garbage.xml", "not an RSS or Atom feed"},
      {"/feeds/huge.xml", "body larger than"},
      {"/feeds/ftp.xml", "protocol"},
      {"/feeds/loop.xml", "redirects"},
      {"/feeds/truncated.xml", "not well-formed"},
      {"/feeds/deep.xml", "elements nested deeper than 256"},
  };
  config.feeds = {};
  for (const auto& fault : faults) config.feeds[0] << Feed(fault.path);
  config.timeoutSeconds = 2;  // short for the hung feed, long enough for the others on a busy machine
  Start();
  for (const auto& fault : faults) {
    ASSERT_TRUE(WaitFor([&] { return HasFailed(fault.path); })) << fault.path;
    const QJsonObject status = Status(fault.path);
    const QString message = status.value("lastError").toObject().value("message").toString();
    EXPECT_TRUE(message.contains(fault.error)) << fault.path << ": " << message.toStdString();
    EXPECT_TRUE(status.value("lastSuccess").isNull()) << fault.path;
    EXPECT_TRUE(status.value("servedAgeSeconds").isNull()) << fault.path;
  }
  EXPECT_TRUE(ReadTitles(Page(WORLD_PAGE), 2).empty());
  EXPECT_TRUE(ReadTitles(Page("/wmlabc/abcnewsheadlines?cat=international"), 1).empty());
}
TEST(UpstreamAddresses, InternalAddressesAreThoseOfThisMachineAndItsNetworks) {
  const struct {
    const char* address;
    bool internal;
  } cases[] = {
      {"127.0.0.1", true},
      {"127.8.9.10", true},
      {"0.0.0.0", true},
      {"10.1.2.3", true},
      {"172.16.0.1", true},
      {"172.31.255.255", true},
      {"192.168.1.1", true},
      {"169.254.169.254", true},
      {"100.64.0.1", true},
      {"::1", true},
      {"::", true},
      {"fe80::1", true},
      {"fd12:3456::1", true},
      {"::ffff:127.0.0.1", true},
      {"::ffff:10.0.0.1", true},
      {"93.184.216.34", false},
      {"172.32.0.1", false},
      {"100.128.0.1", false},
      {"2606:4700::1111", false},
      {"::ffff:93.184.216.34", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsInternalAddress(QHostAddress(QString(c.address))), c.internal) << c.address;
}

// A feed's redirect may lead elsewhere on the configured server, but never to another port of
// this machine (such as the services' own), to its network, or to a name for either; nothing
// is then asked of the target.
TEST_F(LiveServicesTest, ARedirectNeverLeadsBackIntoThisMachineOrItsNetwork) {
  UpstreamStandIn other;
  other.SetFixture("/_control/fault", "rss2.xml");
  const std::string target = "/_control/fault?kind=close";
  const struct {
    const char* path;
    std::string location;
    const char* refused;  // the address named as refused
  } cases[] = {
      {"/feeds/other-port.xml", other.Address(target), "127.0.0.1"},
      {"/feeds/localhost.xml", "http://localhost:" + other.Address(target).substr(17), "127.0.0.1"},
      {"/feeds/ipv6.xml", "http://[::1]:" + other.Address(target).substr(17), "::1"},
      {"/feeds/private.xml", "http://10.20.30.40/feed.xml", "10.20.30.40"},
      {"/feeds/metadata.xml", "http://169.254.169.254/latest/meta-data/", "169.254.169.254"},
  };
  config.feeds = {};
  for (const auto& c : cases) {
    UpstreamStandIn::Route redirect;
    redirect.status = 302;
    redirect.location = c.location;
    upstream.Set(c.path, redirect);
    config.feeds[0] << Feed(c.path);
  }
  UpstreamStandIn::Route moved;
  moved.status = 301;
  moved.location = "/feeds/gazette.xml";
  upstream.Set("/feeds/moved.xml", moved);
  config.feeds[0] << Feed("/feeds/moved.xml");
  Start();
  for (const auto& c : cases) {
    ASSERT_TRUE(WaitFor([&] { return HasFailed(c.path); })) << c.path;
    const QString message = Status(c.path).value("lastError").toObject().value("message").toString();
    EXPECT_TRUE(
        message.contains(QStringLiteral("refused: %1 is a loopback, link-local or private address").arg(c.refused)))
        << c.path << ": " << message.toStdString();
  }
  // Elsewhere on the configured server is followed.
  ASSERT_TRUE(WaitFor([&] { return ReadTitles(Page(WORLD_PAGE), 2).size() == 4; }));
  EXPECT_EQ(other.Requests("/_control/fault"), 0);
}

// A name is looked up once and its addresses tried in turn, the connection made to exactly the
// address checked, while the request still names the host it was configured with.
TEST_F(LiveServicesTest, ANameIsAskedAtTheAddressesItWasCheckedAtUnderItsOwnName) {
  const std::string port = std::to_string(QUrl(Feed("/")).port());
  const QString address = QString::fromStdString("http://localhost:" + port + "/feeds/gazette.xml");
  config.feeds = {QStringList{address}};
  Start();
  ASSERT_TRUE(WaitFor([&] { return !ReadTitles(Page(WORLD_PAGE), 2).empty(); })) << Page("/_status");
  EXPECT_EQ(upstream.LastHeader("/feeds/gazette.xml", "Host"), "localhost:" + port);
}

// At most FETCH_CONCURRENCY requests are in flight; the others wait, their time limit counted
// from their start, so a feed behind hung ones is still read.
TEST_F(LiveServicesTest, RequestsBeyondTheConcurrencyWaitTheirTurnWithTheirWholeTime) {
  UpstreamStandIn::Route hang;
  hang.hang = true;
  config.feeds = {};
  for (int i = 0; i < FETCH_CONCURRENCY; ++i) {
    upstream.Set("/feeds/hang" + std::to_string(i) + ".xml", hang);
    config.feeds[0] << Feed("/feeds/hang" + std::to_string(i) + ".xml");
  }
  config.feeds[0] << Feed("/feeds/gazette.xml");
  config.timeoutSeconds = 2;
  Start();
  ASSERT_TRUE(WaitFor([&] { return upstream.Requests("/feeds/hang0.xml") == 1; }));
  EXPECT_EQ(upstream.Requests("/feeds/gazette.xml"), 0);
  ASSERT_TRUE(WaitFor([&] { return ReadTitles(Page(WORLD_PAGE), 2).size() == 4; }));
  EXPECT_TRUE(Status("/feeds/gazette.xml").value("lastError").isNull());
  EXPECT_TRUE(HasFailed("/feeds/hang0.xml"));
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
TEST_F(LiveServicesTest, FeedsAreAskedAgainConditionally) {
  UpstreamStandIn::Route tagged;
  tagged.body = ReadFixture("rss2.xml").toStdString();
  tagged.etag = "\"gazette-7\"";
  upstream.Set("/feeds/gazette.xml", tagged);
  config.feeds = {QStringList{Feed("/feeds/gazette.xml")}};
  config.newsSeconds = 0.05;
  Start();
  ASSERT_TRUE(WaitFor([&] { return upstream.Requests("/feeds/gazette.xml") >= 3; }));
  EXPECT_EQ(upstream.LastHeader("/feeds/gazette.xml", "If-None-Match"), "\"gazette-7\"");
  EXPECT_EQ(ReadTitles(Page(WORLD_PAGE), 2).size(), 4u);
  EXPECT_TRUE(Status("/feeds/gazette.xml").value("lastError").isNull());
}
}  // namespace
