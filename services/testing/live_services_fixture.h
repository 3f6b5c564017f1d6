// Test support: the services on live content in the test process, fed by upstream stand-ins
// on loopback, with a clock the test sets, and what the tests read of their pages and of
// /_status.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "live_content.h"
#include "testing/generated_feed.h"
#include "testing/services_test_support.h"
#include "testing/upstream_stand_in.h"

using Titles = std::vector<std::string>;

inline const Titles WORLD = {"Lighthouse reopens to visitors", "Ferry strike over (Courier)",
                             "Tide tables for the spring", "Tokyo ?? summit opens",
                             "Undated notice from the harbour master"};

inline const char* const WORLD_PAGE = "/guests/wap/wap/NYT_HomePage";
inline const char* const QUOTE = "/custom/ftmarkets-com/wml/quote.asp?symb=US:";
inline const char* const WEATHER = "/pda/pda_5dy.asp?thisZip=";

// A service other than 1 is read with the markers of news service 2. A page without its markers
// gives an empty list.
inline Titles ReadTitles(const std::string& page, int service) {
  Titles titles;
  for (const Span& item : FindHeadlines(page, service))
    titles.push_back(page.substr(item.begin, item.end - item.begin));
  return titles;
}

// Each test gets routes and a configuration from SetUp, may change either, then calls Start. The
// clock handed to the services reads `now`, so a test moves time by storing to it.
class LiveServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    upstream.SetFixture("/feeds/gazette.xml", "rss2.xml");
    upstream.SetFixture("/feeds/courier.xml", "second_world.xml");
    upstream.SetFixture("/feeds/local.xml", "latin1.xml");
    upstream.SetFixture("/feeds/market.rdf", "rdf.xml");
    upstream.SetFixture("/feeds/sports.atom", "atom.xml");
    // One item, filled with whole paragraphs while the next still keeps it under 12000 bytes, so
    // before its closing tags it is at most one paragraph short of that.
    upstream.Set("/feeds/long.xml", UpstreamStandIn::Reply(200, MakeGeneratedFeed(1, 12000).toStdString()));
    upstream.SetFixture("/chart/IBM", "quote_ibm.json", "application/json");
    upstream.Set("/chart/ZZZZ",
                 UpstreamStandIn::Reply(404, ReadFixture("quote_unknown.json").toStdString(), "application/json"));
    upstream.SetFixture("/chart/XYZ", "quote_missing.json", "application/json");
    upstream.SetFixture("/chart/ABC", "quote_not_a_number.json", "application/json");
    upstream.SetFixture("/geo/10001", "geocode_found.json", "application/json");
    upstream.SetFixture("/geo/00000", "geocode_none.json", "application/json");
    upstream.SetFixture("/forecast", "forecast.json", "application/json");
    config.feeds = {QStringList{Feed("/feeds/gazette.xml"), Feed("/feeds/courier.xml")},
                    QStringList{Feed("/feeds/local.xml")}, QStringList{Feed("/feeds/market.rdf")},
                    QStringList{Feed("/feeds/long.xml")}, QStringList{Feed("/feeds/sports.atom")}};
    // With IBM in place of {symbol} the path is /chart/IBM; a symbol without a route here gets
    // 404.
    config.quoteAddress = Feed("/chart/{symbol}");
    config.geocodingAddress = Feed("/geo/{zip}?country={country}");
    config.forecastAddress = Feed("/forecast?lat={lat}&lon={lon}");
    // Long periods: the refreshes a test sees are the ones it asks for.
    config.newsSeconds = config.quoteSeconds = config.weatherSeconds = 3600;
  }

  QString Feed(const std::string& path) const { return QString::fromStdString(upstream.Address(path)); }

  // The services on the configuration, with the upstream fetches logged when asked.
  void Start(bool log = false) {
    const auto clock = [this] { return now.load(); };
    // The cache file lies in the test's temporary folder, so a Start after Stop in one test is
    // given the same file.
    content = std::make_shared<LiveContent>(LiveOptions{config, cache.filePath("services.sqlite"), log, clock});
    ServiceOptions options;
    options.content = content;
    options.clock = clock;
    // The options carry a clock, so RunningServices keeps it and its own `now` has no effect;
    // tests set the fixture's.
    services = std::make_unique<RunningServices>(options);
  }
  void Stop() {
    // The server goes first, while the content it serves from is still held; the fixture's own
    // reference is dropped after it.
    services.reset();
    content.reset();
  }

  std::string Page(const std::string& target) const { return services->Page(target); }

  // Polls until the condition holds, for at most ten seconds.
  static bool WaitFor(const std::function<bool()>& condition) {
    // Measured in real time, since `now` stands still unless a test changes it.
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
  // False as well when /_status has no entry for the path, as the empty object has no `lastError`.
  bool HasFailed(const std::string& path) const { return Status(path).value("lastError").isObject(); }

  // Members are destroyed in reverse order: the server and the content are released before the
  // clock, the cache folder and the upstream they use.
  UpstreamStandIn upstream;
  QTemporaryDir cache;
  LiveConfig config;
  std::atomic<std::int64_t> now{TEST_MIDNIGHT + 12 * 3600};
  std::shared_ptr<LiveContent> content;
  std::unique_ptr<RunningServices> services;
};
