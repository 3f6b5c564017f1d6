/*
 * Holds the latest news, quotes and temperatures in memory behind one lock, so that a refreshing
 * thread can publish while others read. Reading a quote or temperature also marks its key as
 * wanted, and a newly wanted key is reported through the interest hook; the refreshing side reads
 * the wanted keys back as a list. Published content carries the time it was confirmed, and that
 * time decides at each read whether it may still be shown. A second table keeps the fetch history
 * of each upstream address: an address is described first, and attempts, successes, failures and
 * reading notes are recorded only while it is listed.
 */
#include "live_store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>

#include "public_address.h"

namespace {

// Zero means never confirmed. The limit is inclusive: content confirmed at 1000 is served up to
// and including 1000 + KEEP_SECONDS, and not one second later. Wanted keys age by the same rule.
bool IsServed(std::int64_t confirmed, std::int64_t now) { return confirmed != 0 && confirmed + KEEP_SECONDS >= now; }

// Zero stands for "never" and becomes null; 86400 becomes "1970-01-02T00:00:00Z".
QJsonValue MakeTime(std::int64_t unixSeconds) {
  if (unixSeconds == 0) return QJsonValue(QJsonValue::Null);
  return QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC).toString(Qt::ISODate);
}

QJsonValue MakeNote(const std::string& note) {
  return note.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::fromStdString(note));
}

}  // namespace

void LiveStore::SetInterestHook(std::function<void(Interest, const std::string&)> hook) {
  std::lock_guard guard(lock);
  interestHook = std::move(hook);
}

// Marks the key asked for now; true if it was not wanted before. The least recently asked
// for gives way when the list is full.
bool LiveStore::WantLocked(std::map<std::string, std::int64_t>& wanted, std::size_t limit, const std::string& key,
                           std::int64_t now) {
  const auto found = wanted.find(key);
  // Worked out before the mark is overwritten below. A key still listed but last asked for more
  // than KEEP_SECONDS ago counts as fresh again, so the hook hears of it a second time.
  const bool fresh = found == wanted.end() || !IsServed(found->second, now);
  // Only a key not yet listed pushes another out. With a limit of 2 and A asked at 100, B at 200,
  // asking for C at 300 drops A, while asking for A again only renews its time.
  if (found == wanted.end() && wanted.size() >= limit)
    wanted.erase(std::min_element(wanted.begin(), wanted.end(),
                                  [](const auto& a, const auto& b) { return a.second < b.second; }));
  wanted[key] = now;
  return fresh;
}

NewsReport LiveStore::FindNews(FeedCategory category, std::int64_t now) {
  std::lock_guard guard(lock);
  const NewsReport& report = news[static_cast<int>(category)];
  return IsServed(report.asOf, now) ? report : NewsReport{};
}

// The report of a symbol or ZIP code, if one is served, marking the key wanted; the hook
// hears of a key that was not wanted before.
template <typename Report>
std::optional<Report> LiveStore::FindWanted(Interest interest, const std::string& key, std::int64_t now,
                                            const std::map<std::string, Report>& reports) {
  std::optional<Report> report;
  // The hook is copied under the lock and called after its release, so it may call back into the
  // store, a slow hook holds up no other reader, and replacing the hook meanwhile does not destroy
  // the copy in use.
  std::function<void(Interest, const std::string&)> hook;
  {
    std::lock_guard guard(lock);
    const bool quote = interest == Interest::Quote;
    if (WantLocked(quote ? wantedSymbols : wantedZips, quote ? WANTED_SYMBOL_LIMIT : WANTED_ZIP_LIMIT, key, now))
      hook = interestHook;
    const auto found = reports.find(key);
    // Expired reports stay in the map and are merely not returned; a later publish replaces them.
    if (found != reports.end() && IsServed(found->second.asOf, now)) report = found->second;
  }
  if (hook) hook(interest, key);
  return report;
}

std::optional<QuoteReport> LiveStore::FindQuote(const std::string& symbol, std::int64_t now) {
  return FindWanted(Interest::Quote, symbol, now, quotes);
}

std::optional<WeatherReport> LiveStore::FindWeather(const std::string& zip, std::int64_t now) {
  return FindWanted(Interest::Weather, zip, now, weather);
}

std::vector<std::string> LiveStore::ListWanted(Interest interest, std::int64_t now) {
  std::lock_guard guard(lock);
  std::map<std::string, std::int64_t>& wanted = interest == Interest::Quote ? wantedSymbols : wantedZips;
  // Lookups do not remove expired keys, so they are dropped here, before the list is built.
  std::erase_if(wanted, [now](const auto& entry) { return !IsServed(entry.second, now); });
  std::vector<std::string> keys;
  for (const auto& entry : wanted) keys.push_back(entry.first);
  return keys;
}

void LiveStore::PublishNews(FeedCategory category, std::vector<NewsItem> headlines, std::int64_t confirmed) {
  // The headlines are moved into a shared, constant list before the lock is taken. Publishing
  // replaces the whole list and never edits it, so a report handed out earlier stays intact.
  auto shared = std::make_shared<const std::vector<NewsItem>>(std::move(headlines));
  std::lock_guard guard(lock);
  news[static_cast<int>(category)] = {std::move(shared), confirmed};
}

void LiveStore::PublishQuote(const std::string& symbol, const QuoteFigures& figures, std::int64_t confirmed) {
  std::lock_guard guard(lock);
  quotes[symbol] = {figures, confirmed};
}

void LiveStore::PublishWeather(const std::string& zip, int temperatureF, std::int64_t confirmed) {
  std::lock_guard guard(lock);
  weather[zip] = {temperatureF, {}, confirmed};
}

// Removes the figures only. The symbol stays wanted, so it is still listed for refreshing.
void LiveStore::ForgetQuote(const std::string& symbol) {
  std::lock_guard guard(lock);
  quotes.erase(symbol);
}

void LiveStore::ForgetWeather(const std::string& zip) {
  std::lock_guard guard(lock);
  weather.erase(zip);
}

// The list is bounded: the address asked least recently gives way to a new one.
void LiveStore::DescribeUpstream(const std::string& address, const std::string& kind, const std::string& subject) {
  std::lock_guard guard(lock);
  if (upstreams.count(address) == 0 && upstreams.size() >= UPSTREAM_LIMIT)
    upstreams.erase(std::min_element(upstreams.begin(), upstreams.end(), [](const auto& a, const auto& b) {
      return a.second.lastAttempt < b.second.lastAttempt;
    }));
  // A known address keeps its recorded times and errors; only the kind and subject are renewed.
  Upstream& upstream = upstreams[address];
  upstream.kind = kind;
  upstream.subject = subject;
}

// An address that gave way in the list is not recorded again until it is described again.
void LiveStore::RecordAttempt(const std::string& address, std::int64_t now) {
  std::lock_guard guard(lock);
  if (const auto found = upstreams.find(address); found != upstreams.end()) found->second.lastAttempt = now;
}

void LiveStore::RecordSuccess(const std::string& address, std::int64_t now, std::int64_t served) {
  std::lock_guard guard(lock);
  const auto found = upstreams.find(address);
  if (found == upstreams.end()) return;
  // The last error is left in place, so the status can show an error older than the last success.
  // The served time is separate from the time of the answer, as it dates the content.
  found->second.lastSuccess = now;
  found->second.served = served;
}

void LiveStore::RecordFailure(const std::string& address, const std::string& error, std::int64_t now) {
  std::lock_guard guard(lock);
  const auto found = upstreams.find(address);
  if (found == upstreams.end()) return;
  // The served time is not touched, so the age in the status keeps growing through failures:
  // content dated 1000 reads as 3600 seconds old at 4600.
  found->second.lastError = error;
  found->second.lastErrorTime = now;
}

void LiveStore::RecordReading(const std::string& address, const std::string& encoding, const std::string& repaired) {
  std::lock_guard guard(lock);
  const auto found = upstreams.find(address);
  if (found == upstreams.end()) return;
  // Both notes are replaced together; an empty one clears the earlier note and shows as null.
  found->second.encoding = encoding;
  found->second.repaired = repaired;
}

std::string LiveStore::DescribeStatus(std::int64_t now) {
  QJsonArray list;
  {
    std::lock_guard guard(lock);
    for (const auto& [address, upstream] : upstreams) {
      list.append(QJsonObject{
          {"address", MaskAddress(QUrl(QString::fromStdString(address)))},
          {"kind", QString::fromStdString(upstream.kind)},
          {"subject", QString::fromStdString(upstream.subject)},
          {"lastAttempt", MakeTime(upstream.lastAttempt)},
          {"lastSuccess", MakeTime(upstream.lastSuccess)},
          {"lastError", upstream.lastErrorTime == 0
                            ? QJsonValue(QJsonValue::Null)
                            : QJsonValue(QJsonObject{{"at", MakeTime(upstream.lastErrorTime)},
                                                     {"message", QString::fromStdString(upstream.lastError)}})},
          {"encoding", MakeNote(upstream.encoding)},
          {"repaired", MakeNote(upstream.repaired)},
          {"servedAgeSeconds", IsServed(upstream.served, now) ? QJsonValue(static_cast<qint64>(now - upstream.served))
                                                              : QJsonValue(QJsonValue::Null)},
      });
    }
  }
  // The lock is already released: the entries were copied into the list, so turning them into text
  // delays no other thread.
  const QJsonObject status{{"content", "live"}, {"upstreams", list}};
  return QJsonDocument(status).toJson(QJsonDocument::Indented).toStdString();
}
