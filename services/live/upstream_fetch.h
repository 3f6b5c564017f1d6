// Upstream requests with the manners the live content keeps: http and https only, a time-out
// on the whole exchange, at most five redirects and none to another scheme, a 4 MB limit on
// the body, the system's certificates, a User-Agent naming the program, no cookies, and one
// request in flight per address. Lives on the thread that made it, which runs the callbacks.
#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkReply;

constexpr qint64 UPSTREAM_BODY_LIMIT = 4 * 1024 * 1024;
constexpr int UPSTREAM_REDIRECT_LIMIT = 5;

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
  QString error;  // why no answer arrived whole; empty when one did, whatever its status
};

class UpstreamFetcher {
 public:
  UpstreamFetcher(std::chrono::milliseconds timeout, bool log);
  // Ends the requests in flight without calling their callbacks.
  ~UpstreamFetcher();
  UpstreamFetcher(const UpstreamFetcher&) = delete;
  UpstreamFetcher& operator=(const UpstreamFetcher&) = delete;

  // Starts a request, unless one for the same address is in flight: then false, and nothing
  // is done.
  bool Fetch(const FetchRequest& request, std::function<void(const FetchResult&)> done);

 private:
  const std::chrono::milliseconds timeout;
  const bool log;
  QNetworkAccessManager manager;
  QSet<QNetworkReply*> replies;
  QSet<QUrl> addresses;
};
