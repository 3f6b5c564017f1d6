// The live content as the services serve it: the last good headlines of each category, quotes
// and temperatures, each with the time it was last confirmed and served for at most a day
// after; the symbols and ZIP codes the ticker has asked for; and the state of every upstream
// address. The services' threads read it while the refresher writes it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "content_model.h"

constexpr std::int64_t KEEP_SECONDS = 24 * 3600;  // how long content is served without a confirmation
constexpr std::size_t WANTED_SYMBOL_LIMIT = 64;
constexpr std::size_t WANTED_ZIP_LIMIT = 16;
constexpr std::size_t UPSTREAM_LIMIT = 256;  // upstream addresses whose state is kept

enum class Interest { Quote, Weather };

class LiveStore {
 public:
  // Called, outside the store's lock, when a symbol or ZIP code is asked for that is not
  // wanted yet.
  void SetInterestHook(std::function<void(Interest, const std::string&)> hook);

  NewsReport FindNews(FeedCategory category, std::int64_t now);
  // These also make the symbol or ZIP code wanted.
  std::optional<QuoteReport> FindQuote(const std::string& symbol, std::int64_t now);
  std::optional<WeatherReport> FindWeather(const std::string& zip, std::int64_t now);
  // The symbols or ZIP codes asked for within the last day.
  std::vector<std::string> ListWanted(Interest interest, std::int64_t now);

  void PublishNews(FeedCategory category, std::vector<NewsItem> headlines, std::int64_t confirmed);
  void PublishQuote(const std::string& symbol, const QuoteFigures& figures, std::int64_t confirmed);
  void PublishWeather(const std::string& zip, int temperatureF, std::int64_t confirmed);
  void ForgetQuote(const std::string& symbol);
  void ForgetWeather(const std::string& zip);

  // The state of an upstream address, for /_status: what it is asked for, and when. `served`
  // is when the content it gave, and that is served, was last confirmed; 0 when it gave none.
  // The status shows an address without its user information and its query values.
  void DescribeUpstream(const std::string& address, const std::string& kind, const std::string& subject);
  void RecordAttempt(const std::string& address, std::int64_t now);
  void RecordSuccess(const std::string& address, std::int64_t now, std::int64_t served);
  void RecordFailure(const std::string& address, const std::string& error, std::int64_t now);
  // How a feed's last good answer was read: the encoding, where it was not the declared one,
  // and the fault mended, where it was not well-formed; empty for neither.
  void RecordReading(const std::string& address, const std::string& encoding, const std::string& repaired);
  std::string DescribeStatus(std::int64_t now);

 private:
  struct Upstream {
    std::string kind, subject, lastError, encoding, repaired;
    std::int64_t lastAttempt = 0, lastSuccess = 0, lastErrorTime = 0, served = 0;
  };
  bool WantLocked(std::map<std::string, std::int64_t>& wanted, std::size_t limit, const std::string& key,
                  std::int64_t now);
  template <typename Report>
  std::optional<Report> FindWanted(Interest interest, const std::string& key, std::int64_t now,
                                   const std::map<std::string, Report>& reports);

  std::mutex lock;
  std::function<void(Interest, const std::string&)> interestHook;
  std::array<NewsReport, FEED_CATEGORY_COUNT> news;
  std::map<std::string, QuoteReport> quotes;
  std::map<std::string, WeatherReport> weather;
  std::map<std::string, std::int64_t> wantedSymbols, wantedZips;  // the time each was last asked for
  std::map<std::string, Upstream> upstreams;
};
