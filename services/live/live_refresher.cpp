/*
 * Fetches feeds, quotes and temperatures on a thread of its own and puts them into the store.
 * LiveRefresher owns that thread and builds and destroys RefreshWork on it; other threads reach
 * the work through Post, which queues calls there, so the work's own state needs no lock. A
 * refresh, from a timer or from the store's interest hook, goes through Start to the fetcher, and
 * the answer comes back to a Take method, which updates store and cache. Headlines take one more
 * step: feeds are merged by category, at a limited rate. Answers kept in the cache fill the store
 * before the first fetch.
 */
#include "live_refresher.h"

#include <QDateTime>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <utility>

#include "content_cache.h"
#include "feed_reader.h"
#include "news_merge.h"
#include "public_address.h"
#include "quote_weather_answers.h"
#include "upstream_fetch.h"

namespace {

constexpr std::int64_t PLACE_SECONDS = 30 * 86400;  // how long a ZIP code's place is kept
// A category's headlines are merged again at most this often, however many of its feeds
// answer meanwhile: a merge reads every feed of the category.
constexpr std::chrono::milliseconds PUBLISH_PERIOD{1000};

// Rounds to whole milliseconds, but to no less than 1: 60.25 s gives 60250, and a timeout of
// 0.0001 s would round to 0. The longest period the configuration accepts, seven days, is
// 604800000 ms and still fits a 32-bit int.
std::chrono::milliseconds Period(double seconds) {
  return std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
}

// A feed's items as the merge takes them: newest first, each with its public story address.
FeedReading ReadFeedItems(const QByteArray& body, const QByteArray& contentType, const QString& address) {
  const QUrl feed(address);
  FeedReading reading = ReadFeed(body, contentType, feed);
  for (FeedItem& item : reading.items) item.link = MakeStoryAddress(item.link, feed);
  PutNewestFirst(reading.items);
  return reading;
}

QString Encode(const std::string& value) {
  // Characters with a meaning in an address are escaped, so that a key cannot alter the address
  // around it: "AB 12" becomes "AB%2012", and "=" becomes "%3D".
  return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(value)));
}

// Why an exchange gave nothing: the transport's reason, or the status of the answer and what
// was wrong with it.
std::string DescribeFailure(const FetchResult& result, const std::string& answerError = {}) {
  if (result.status == 0) return result.error.toStdString();
  // A status of 200 can appear here too, when the body did not hold what was asked for.
  return "HTTP status " + std::to_string(result.status) + (answerError.empty() ? "" : ": " + answerError);
}

}  // namespace

// The refresher's work, all of it on the refresher's thread.
class RefreshWork {
 public:
  RefreshWork(const LiveOptions& liveOptions, LiveStore& liveStore);
  void RefreshAllNews();
  void RefreshAllQuotes();
  void RefreshAllWeather();
  void RefreshQuote(const std::string& symbol);
  void RefreshWeather(const std::string& zip);

 private:
  // One feed address with what was last read from it. An address listed under several categories
  // has a single Feed, which they share.
  struct Feed {
    std::vector<int> categories;  // where the configuration lists it
    QString subject;              // the keys of those categories, for the status
    std::vector<FeedItem> items;
    // When the source last sent these items or said they were unchanged, in seconds since the
    // epoch; 0 while there are none.
    std::int64_t confirmed = 0;
    // Sent with the next request, so that the source can answer 304 in place of the whole feed.
    // They belong to the items held above and change together with them.
    QByteArray etag, lastModified;
    QString undeclared, repaired;  // how its last good answer was read (see FeedReading)
  };

  std::int64_t Now() const;
  void Restore();
  bool RestoreAnswer(const StoredAnswer& answer);
  bool Start(const FetchRequest& request, const std::string& kind, const std::string& subject,
             std::function<void(const FetchResult&)> done);
  void FetchFeed(const QString& address);
  void TakeFeed(const QString& address, const FetchResult& result);
  void MarkChanged(int category);
  void PublishChanged();
  void PublishCategory(int category);
  void TakeQuote(const std::string& symbol, const QString& address, const FetchResult& result);
  void TakePlace(const std::string& zip, const QString& address, const FetchResult& result);
  void FetchForecast(const std::string& zip, const StoredPlace& place);
  void TakeForecast(const std::string& zip, const QString& address, const FetchResult& result);
  template <typename Answer>
  void TakeAnswer(const QString& address, const FetchResult& result, Answer (*read)(const QByteArray&),
                  const std::function<std::int64_t(const Answer&, std::int64_t)>& found,
                  const std::function<void()>& missing);

  // A copy, as the work outlives the constructor call that hands the options over. It is declared
  // before the cache and the fetcher because their initialisers read it.
  const LiveOptions options;
  LiveStore& store;
  ContentCache cache;
  UpstreamFetcher fetcher;
  QTimer newsTimer, quoteTimer, weatherTimer, publishTimer;
  // categoryFeeds points into this map. A std::map does not move its elements when others are
  // added, so the pointers hold as long as no feed is erased.
  std::map<QString, Feed> feeds;                                            // every configured feed, by address
  std::array<std::vector<const Feed*>, FEED_CATEGORY_COUNT> categoryFeeds;  // in the configuration's order
  std::array<bool, FEED_CATEGORY_COUNT> changed{};                          // not published since
};

RefreshWork::RefreshWork(const LiveOptions& liveOptions, LiveStore& liveStore)
    : options(liveOptions),
      store(liveStore),
      cache(options.cachePath),
      fetcher(Period(options.config.timeoutSeconds), options.log) {
  for (int c = 0; c < FEED_CATEGORY_COUNT; ++c) {
    for (const QString& address : options.config.feeds[c]) {
      Feed& feed = feeds[address];
      // Categories are visited in rising order, so comparing with the last one is enough to list
      // each once. A feed under world and sports gets the categories 0 and 4 and the subject
      // "world,sports".
      if (feed.categories.empty() || feed.categories.back() != c) {
        feed.categories.push_back(c);
        feed.subject +=
            (feed.subject.isEmpty() ? QString() : QStringLiteral(",")) + CategoryKey(static_cast<FeedCategory>(c));
      }
      categoryFeeds[c].push_back(&feed);
    }
  }
  // While this timer runs, a publication was made less than PUBLISH_PERIOD ago; MarkChanged reads
  // it that way.
  publishTimer.setSingleShot(true);
  QObject::connect(&publishTimer, &QTimer::timeout, [this] { PublishChanged(); });
  // Needs the feeds entered above, to which kept answers are matched. It comes before the first
  // fetch so that the store has content at once and the requests can carry the kept etags.
  Restore();
  const std::pair<QTimer*, double> timers[] = {{&newsTimer, options.config.newsSeconds},
                                               {&quoteTimer, options.config.quoteSeconds},
                                               {&weatherTimer, options.config.weatherSeconds}};
  for (const auto& [timer, seconds] : timers) timer->start(Period(seconds));
  QObject::connect(&newsTimer, &QTimer::timeout, [this] { RefreshAllNews(); });
  QObject::connect(&quoteTimer, &QTimer::timeout, [this] { RefreshAllQuotes(); });
  QObject::connect(&weatherTimer, &QTimer::timeout, [this] { RefreshAllWeather(); });
  // The news timer first fires after a whole period, so the feeds are asked for here. Quotes and
  // weather wait for their timers or for the interest hook.
  RefreshAllNews();
}

// The stamps and ages in this class are taken from here, so a clock given in the options governs
// them all. The timers run by real time regardless.
std::int64_t RefreshWork::Now() const {
  if (options.clock) return options.clock();
  return QDateTime::currentSecsSinceEpoch();
}

// The content an earlier run kept, as far as it is still served and still configured.
void RefreshWork::Restore() {
  for (const StoredAnswer& answer : cache.LoadAnswers(Now() - KEEP_SECONDS)) {
    if (!RestoreAnswer(answer)) continue;
    const std::string address = answer.address.toStdString();
    store.DescribeUpstream(address, answer.kind.toStdString(), answer.subject.toStdString());
    // The time of the original fetch, not of this start, so that old content does not pass for
    // fresh.
    store.RecordSuccess(address, answer.fetched, answer.fetched);
    if (const auto feed = feeds.find(answer.address); answer.kind == u"news" && feed != feeds.end())
      store.RecordReading(address, feed->second.undeclared.toStdString(), feed->second.repaired.toStdString());
  }
  // Published directly, without MarkChanged, so the publish timer stays idle and the first feed to
  // answer is shown at once.
  for (int c = 0; c < FEED_CATEGORY_COUNT; ++c) PublishCategory(c);
}

// Kept bodies go through the same readers as fresh answers, and one that a reader refuses is left
// out. Places of ZIP codes are not among these answers: the cache keeps them apart, and
// RefreshWeather looks them up.
bool RefreshWork::RestoreAnswer(const StoredAnswer& answer) {
  const std::string subject = answer.subject.toStdString();
  if (answer.kind == u"news") {
    const auto found = feeds.find(answer.address);
    // The feed has been taken out of the configuration since.
    if (found == feeds.end()) return false;
    FeedReading reading = ReadFeedItems(answer.body, answer.contentType, answer.address);
    if (!reading.error.isEmpty()) return false;
    Feed& feed = found->second;
    feed.items = std::move(reading.items);
    feed.undeclared = reading.undeclared;
    feed.repaired = reading.repaired;
    // Being non-zero, this also lets TakeFeed accept a 304 as the first answer of this run.
    feed.confirmed = answer.fetched;
    feed.etag = answer.etag;
    feed.lastModified = answer.lastModified;
  } else if (answer.kind == u"quote") {
    const QuoteAnswer quote = ReadQuoteAnswer(answer.body);
    if (quote.kind != AnswerKind::Found) return false;
    store.PublishQuote(subject, quote.figures, answer.fetched);
  } else if (answer.kind == u"forecast") {
    const TemperatureAnswer forecast = ReadTemperatureAnswer(answer.body);
    if (forecast.kind != AnswerKind::Found) return false;
    store.PublishWeather(subject, forecast.fahrenheit, answer.fetched);
  } else {
    return false;
  }
  return true;
}

bool RefreshWork::Start(const FetchRequest& request, const std::string& kind, const std::string& subject,
                        std::function<void(const FetchResult&)> done) {
  // When the fetcher does not take the request, no attempt is recorded. The callers ignore the
  // result, and a later refresh asks again.
  if (!fetcher.Fetch(request, std::move(done))) return false;
  const std::string address = request.address.toString().toStdString();
  store.DescribeUpstream(address, kind, subject);
  store.RecordAttempt(address, Now());
  return true;
}

void RefreshWork::RefreshAllNews() {
  for (const QStringList& list : options.config.feeds)
    for (const QString& address : list) FetchFeed(address);
}

void RefreshWork::FetchFeed(const QString& address) {
  const Feed& feed = feeds.at(address);
  // The address is captured by value, since the answer arrives after this call has returned;
  // TakeFeed looks the feed up again by it.
  Start({QUrl(address), feed.etag, feed.lastModified}, "news", feed.subject.toStdString(),
        [this, address](const FetchResult& result) { TakeFeed(address, result); });
}

void RefreshWork::TakeFeed(const QString& address, const FetchResult& result) {
  const std::int64_t now = Now();
  const std::string name = address.toStdString();
  Feed& feed = feeds.at(address);
  // "Not modified" means something only when there are items to confirm. With none held, a 304
  // falls through to the last branch and counts as a failure.
  if (result.status == 304 && feed.confirmed != 0) {
    feed.confirmed = now;
    cache.ConfirmAnswer(address, now);
    store.RecordSuccess(name, now, now);
  } else if (result.status == 200) {
    FeedReading reading = ReadFeedItems(result.body, result.contentType, address);
    // Items, etag and date are replaced together, and only by a body that could be read. Were the
    // etag of an unreadable body kept, the source could answer 304 from then on and confirm items
    // that body never gave.
    if (reading.error.isEmpty()) {
      feed.items = std::move(reading.items);
      feed.confirmed = now;
      feed.etag = result.etag;
      feed.lastModified = result.lastModified;
      cache.StoreAnswer({address, "news", {}, result.body, now, result.etag, result.lastModified, result.contentType});
      feed.undeclared = reading.undeclared;
      feed.repaired = reading.repaired;
      store.RecordSuccess(name, now, now);
      store.RecordReading(name, feed.undeclared.toStdString(), feed.repaired.toStdString());
    } else {
      store.RecordFailure(name, "feed: " + reading.error.toStdString(), now);
    }
  } else {
    store.RecordFailure(name, DescribeFailure(result), now);
  }
  // Done after a failure as well: publishing again drops a feed whose items have meanwhile grown
  // older than KEEP_SECONDS.
  for (int c : feed.categories) MarkChanged(c);
}

// A change is published at once when none was in the last PUBLISH_PERIOD, else at that
// period's end, with every other change of it.
void RefreshWork::MarkChanged(int category) {
  changed[category] = true;
  if (!publishTimer.isActive()) PublishChanged();
}

void RefreshWork::PublishChanged() {
  // Ends the chain of timer runs when nothing is waiting. With answers at 0, 200 and 700 ms, the
  // first is published at once and the other two together at 1000 ms; at 2000 ms this returns
  // without starting the timer, and the next change is again published at once.
  if (std::none_of(changed.begin(), changed.end(), [](bool c) { return c; })) return;
  for (int c = 0; c < FEED_CATEGORY_COUNT; ++c)
    if (std::exchange(changed[c], false)) PublishCategory(c);
  publishTimer.start(PUBLISH_PERIOD);
}

// The category's headlines from its feeds that are still served.
void RefreshWork::PublishCategory(int category) {
  const std::int64_t now = Now();
  std::vector<const std::vector<FeedItem>*> lists;
  std::int64_t confirmed = 0;
  for (const Feed* feed : categoryFeeds[category]) {
    // A feed that has never answered is passed over, as is one confirmed more than KEEP_SECONDS
    // ago; at exactly that age it is still shown.
    if (feed->confirmed == 0 || feed->confirmed + KEEP_SECONDS < now) continue;
    lists.push_back(&feed->items);
    // The category counts as confirmed when its most recently confirmed feed was. With no feed
    // left, an empty list is published with 0.
    confirmed = std::max(confirmed, feed->confirmed);
  }
  store.PublishNews(static_cast<FeedCategory>(category), MergeFeeds(lists), confirmed);
}

void RefreshWork::RefreshAllQuotes() {
  // Symbols the store does not list as wanted at this time are not asked for again.
  for (const std::string& symbol : store.ListWanted(Interest::Quote, Now())) RefreshQuote(symbol);
}

void RefreshWork::RefreshQuote(const std::string& symbol) {
  QString address = options.config.quoteAddress;
  // The filled address also names the answer in the cache and in the records of success and
  // failure, which gives each symbol entries of its own.
  address.replace(QStringLiteral("{symbol}"), Encode(symbol));
  Start({QUrl(address), {}, {}}, "quote", symbol,
        [this, symbol, address](const FetchResult& result) { TakeQuote(symbol, address, result); });
}

void RefreshWork::TakeQuote(const std::string& symbol, const QString& address, const FetchResult& result) {
  // The two functions may capture by reference, since TakeAnswer calls them before it returns and
  // keeps neither.
  TakeAnswer<QuoteAnswer>(
      address, result, ReadQuoteAnswer,
      [&](const QuoteAnswer& answer, std::int64_t now) {
        store.PublishQuote(symbol, answer.figures, now);
        cache.StoreAnswer({address, "quote", QString::fromStdString(symbol), result.body, now, {}, {}, {}});
        return now;
      },
      [&] {
        // The source knows no such symbol: no figures are shown for it any more.
        store.ForgetQuote(symbol);
        // Without this, Restore would bring the figures back at the next start.
        cache.ForgetAnswer(address);
      });
}

void RefreshWork::RefreshAllWeather() {
  for (const std::string& zip : store.ListWanted(Interest::Weather, Now())) RefreshWeather(zip);
}

// Takes up to two requests: one for the place of the ZIP code, unless the cache holds one young
// enough, then one for the temperature there, which TakePlace sends once the place is known.
void RefreshWork::RefreshWeather(const std::string& zip) {
  // The country is part of the key, because the same digits can be a postal code in several
  // countries: "10115|US" and "10115|DE" are two places. TakePlace has to build the key in the
  // same form.
  const QString query = QString::fromStdString(zip) + u'|' + options.config.country;
  StoredPlace place;
  if (cache.FindPlace(query, Now() - PLACE_SECONDS, place)) {
    FetchForecast(zip, place);
    return;
  }
  QString address = options.config.geocodingAddress;
  address.replace(QStringLiteral("{zip}"), Encode(zip)).replace(QStringLiteral("{country}"), options.config.country);
  Start({QUrl(address), {}, {}}, "geocoding", zip,
        [this, zip, address](const FetchResult& result) { TakePlace(zip, address, result); });
}

void RefreshWork::TakePlace(const std::string& zip, const QString& address, const FetchResult& result) {
  TakeAnswer<PlaceAnswer>(
      address, result, ReadPlaceAnswer,
      [&](const PlaceAnswer& answer, std::int64_t now) {
        const StoredPlace place{answer.latitude, answer.longitude};
        cache.StorePlace(QString::fromStdString(zip) + u'|' + options.config.country, place, now);
        // Goes on with the place just read, so the forecast does not depend on the cache having
        // kept it.
        FetchForecast(zip, place);
        // A place is not content that is shown, so this success confirms none.
        return std::int64_t{0};
      },
      [&] { store.ForgetWeather(zip); });
}

void RefreshWork::FetchForecast(const std::string& zip, const StoredPlace& place) {
  QString address = options.config.forecastAddress;
  // Fixed notation with four decimals, 40.71278 becoming "40.7128", keeps exponents out of the
  // address and gives the same place the same address, and so the same cache entry, each time.
  address.replace(QStringLiteral("{lat}"), QString::number(place.latitude, 'f', 4))
      .replace(QStringLiteral("{lon}"), QString::number(place.longitude, 'f', 4));
  Start({QUrl(address), {}, {}}, "forecast", zip,
        [this, zip, address](const FetchResult& result) { TakeForecast(zip, address, result); });
}

// When the source has no forecast for the place, nothing is forgotten: the ZIP code itself was
// found, and the last temperature stays in the store while TakeAnswer records the failure.
void RefreshWork::TakeForecast(const std::string& zip, const QString& address, const FetchResult& result) {
  TakeAnswer<TemperatureAnswer>(
      address, result, ReadTemperatureAnswer,
      [&](const TemperatureAnswer& answer, std::int64_t now) {
        store.PublishWeather(zip, answer.fahrenheit, now);
        cache.StoreAnswer({address, "forecast", QString::fromStdString(zip), result.body, now, {}, {}, {}});
        return now;
      },
      [] {});
}

// The answer of a JSON source: one that holds its value, with status 200, goes to `found`,
// which tells when the content it publishes was confirmed (0 if it publishes none); one that
// says the source knows no such thing goes to `missing`; anything else is a failure, which
// leaves the content as it was.
template <typename Answer>
void RefreshWork::TakeAnswer(const QString& address, const FetchResult& result, Answer (*read)(const QByteArray&),
                             const std::function<std::int64_t(const Answer&, std::int64_t)>& found,
                             const std::function<void()>& missing) {
  const std::int64_t now = Now();
  const std::string name = address.toStdString();
  // The body is read at any HTTP status, since a source may say with an error status that it knows
  // no such thing. With status 0 there was no answer to read.
  const Answer answer = result.status != 0 ? read(result.body) : Answer{};
  if (answer.kind == AnswerKind::Found && result.status == 200) {
    // The call to `found` is an argument, so the content is published before the success is
    // recorded.
    store.RecordSuccess(name, now, found(answer, now));
  } else if (answer.kind == AnswerKind::NotFound) {
    missing();
    // The exchange itself worked but confirmed no content, hence the 0; the source's reason is
    // recorded after it.
    store.RecordSuccess(name, now, 0);
    store.RecordFailure(name, answer.error, now);
  } else {
    // A value that came with a status other than 200 ends here too and is not published.
    store.RecordFailure(name, DescribeFailure(result, answer.error), now);
  }
}

LiveRefresher::LiveRefresher(const LiveOptions& options, LiveStore& liveStore)
    : thread(std::make_unique<QThread>()), context(new QObject), store(liveStore) {
  // Calls invoked on `context` run on the thread it belongs to, which is its whole use. Only an
  // object without a parent can be moved like this.
  context->moveToThread(thread.get());
  thread->start();
  // RefreshWork is built on the new thread because its timers belong to the thread that makes
  // them. Blocking until it is done keeps the reference to `options` valid for the call, and means
  // the kept content is in the store when this constructor returns.
  QMetaObject::invokeMethod(
      context, [this, &options] { work = std::make_unique<RefreshWork>(options, store); },
      Qt::BlockingQueuedConnection);
  {
    std::lock_guard guard(postLock);
    accepting = true;
  }
  // Set last, when there is work to take the calls. The key is copied into the posted call, which
  // runs later on the refresher's thread.
  store.SetInterestHook([this](Interest interest, const std::string& key) {
    Post([interest, key](RefreshWork& refresh) {
      if (interest == Interest::Quote)
        refresh.RefreshQuote(key);
      else
        refresh.RefreshWeather(key);
    });
  });
}

// The order matters: first no new calls, then the end of the work on its own thread, then the end
// of the thread, and last the object that calls were addressed to.
LiveRefresher::~LiveRefresher() {
  store.SetInterestHook(nullptr);
  {
    // A hook call already under way may still reach Post. Once this flag is cleared under the
    // lock, such a call queues nothing more.
    std::lock_guard guard(postLock);
    accepting = false;
  }
  // Timers have to be stopped on their own thread, so the work is destroyed there. Calls queued
  // earlier run before this one and still find it.
  QMetaObject::invokeMethod(
      context, [this] { work.reset(); }, Qt::BlockingQueuedConnection);
  thread->quit();
  thread->wait();
  delete context;
}

void LiveRefresher::Post(std::function<void(RefreshWork&)> call) {
  // Held over both the test and the queueing, so that the destructor cannot clear the flag between
  // them and have a call queued behind the end of the work.
  std::lock_guard guard(postLock);
  if (!accepting) return;
  QMetaObject::invokeMethod(
      context,
      [this, call = std::move(call)] {
        if (work) call(*work);
      },
      Qt::QueuedConnection);
}
