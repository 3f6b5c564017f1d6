// Upstream requests with the manners the live content keeps: http and https only, a time-out
// on the whole exchange, at most five redirects, none to another scheme or from https to http,
// and none to a loopback, link-local or private address other than the configured address's
// own host and port (a feed must not aim the services at this machine or its network; an
// address a person configured there stays allowed), each host looked up once per request and
// connected to at exactly the addresses checked (a name that answers otherwise the second time
// cannot lead a redirect elsewhere), a 4 MB limit on the body, the system's
// certificates, a User-Agent naming the program, no cookies, and one request in flight per
// address, at most FETCH_CONCURRENCY at once. Lives on the thread that made it, which runs the
// callbacks.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

class QNetworkReply;

constexpr qint64 UPSTREAM_BODY_LIMIT = 4 * 1024 * 1024;
constexpr int UPSTREAM_REDIRECT_LIMIT = 5;
constexpr int FETCH_CONCURRENCY = 8;  // requests in flight at once; more wait their turn

// Whether an address is one of this machine or its networks: loopback, unspecified,
// link-local, private (RFC 1918, shared address space, unique local), or IPv4 mapped to one.
bool IsInternalAddress(const QHostAddress& address);

struct FetchRequest {
  QUrl address;
  QByteArray etag;          // sent back as If-None-Match
  QByteArray lastModified;  // sent back as If-Modified-Since
};

struct FetchResult {
  int status = 0;  // the HTTP status of the answer; 0 when none arrived whole
  QByteArray body;
  QByteArray etag;
  QByteArray lastModified;
  QByteArray contentType;  // the answer's Content-Type header
  QString error;           // why no answer arrived whole; empty when one did, whatever its status
};

class UpstreamFetcher {
 public:
  UpstreamFetcher(std::chrono::milliseconds timeout, bool log);
  // Ends the requests in flight and those waiting without calling their callbacks.
  ~UpstreamFetcher();
  UpstreamFetcher(const UpstreamFetcher&) = delete;
  UpstreamFetcher& operator=(const UpstreamFetcher&) = delete;

  // Starts a request, or queues it while FETCH_CONCURRENCY others are in flight, its time
  // limit counted from its start; false, and nothing done, when one for the same address is
  // in flight or waiting.
  bool Fetch(const FetchRequest& request, std::function<void(const FetchResult&)> done);

 private:
  struct Exchange;
  void Begin(const std::shared_ptr<Exchange>& exchange);
  void Ask(const std::shared_ptr<Exchange>& exchange, const QUrl& address);
  void AskChecked(const std::shared_ptr<Exchange>& exchange, const QList<QHostAddress>& addresses);
  void AskNextServer(const std::shared_ptr<Exchange>& exchange);
  void TakeReply(const std::shared_ptr<Exchange>& exchange);
  void Redirect(const std::shared_ptr<Exchange>& exchange, const QUrl& target);
  void Fail(const std::shared_ptr<Exchange>& exchange, const QString& why);
  void Finish(const std::shared_ptr<Exchange>& exchange, FetchResult result);

  const std::chrono::milliseconds timeout;
  const bool log;
  QNetworkAccessManager manager;
  QHash<QUrl, std::shared_ptr<Exchange>> exchanges;  // in flight and waiting, by address
  std::deque<std::shared_ptr<Exchange>> waiting;
  int running = 0;
};
