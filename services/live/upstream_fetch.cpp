#include "upstream_fetch.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <utility>

#include "public_address.h"

namespace {

const QByteArray USER_AGENT = QByteArrayLiteral("glimline-services/" GLIMLINE_SERVICES_VERSION);
constexpr qint64 READ_BUFFER_BYTES = 256 * 1024;  // how far the network may read ahead of the body

// An error the reply reports for an HTTP status (4xx and 5xx): the answer itself arrived.
bool IsStatusError(QNetworkReply::NetworkError error) {
  return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
         (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

bool IsWebScheme(const QUrl& url) { return url.scheme() == u"http" || url.scheme() == u"https"; }

bool IsSameServer(const QUrl& a, const QUrl& b) {
  const auto port = [](const QUrl& url) { return url.port(url.scheme() == u"https" ? 443 : 80); };
  return a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

bool IsInternalAddress(const QHostAddress& address) {
  static const std::pair<QHostAddress, int> NETWORKS[] = {
      QHostAddress::parseSubnet(QStringLiteral("0.0.0.0/8")),
      QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
      QHostAddress::parseSubnet(QStringLiteral("100.64.0.0/10")),
      QHostAddress::parseSubnet(QStringLiteral("127.0.0.0/8")),
      QHostAddress::parseSubnet(QStringLiteral("169.254.0.0/16")),
      QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),
      QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
      QHostAddress::parseSubnet(QStringLiteral("::/128")),
      QHostAddress::parseSubnet(QStringLiteral("::1/128")),
      QHostAddress::parseSubnet(QStringLiteral("fc00::/7")),
      QHostAddress::parseSubnet(QStringLiteral("fe80::/10")),
  };
  bool mapped = false;
  const QHostAddress v4(address.toIPv4Address(&mapped));
  const QHostAddress& checked = mapped ? v4 : address;
  for (const auto& [network, prefix] : NETWORKS)
    if (checked.isInSubnet(network, prefix)) return true;
  return false;
}

// One request to its end: the replies of its redirects one after another, under one time
// limit and one body limit.
struct UpstreamFetcher::Exchange {
  FetchRequest request;  // as configured
  std::function<void(const FetchResult&)> done;
  QUrl current;  // the address asked now
  // The addresses of each host asked in this exchange, looked up once and checked: every
  // connection goes to one of these, never to a second answer for the same name.
  QHash<QString, QList<QHostAddress>> resolved;
  QList<QHostAddress> servers;  // those of the current address's host still to try
  int redirects = 0;
  QPointer<QNetworkReply> reply;  // the reply in flight, none while a redirect is looked at
  QByteArray body;
  QString failure;
  QTimer deadline;
  QElapsedTimer started;
  bool finished = false;
};

UpstreamFetcher::UpstreamFetcher(std::chrono::milliseconds timeout, bool log) : timeout(timeout), log(log) {
  // Redirects are followed here, one at a time, each looked at first (Redirect).
  manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

UpstreamFetcher::~UpstreamFetcher() {
  for (const std::shared_ptr<Exchange>& exchange : std::as_const(exchanges)) {
    exchange->finished = true;
    if (!exchange->reply) continue;
    exchange->reply->disconnect();
    exchange->reply->abort();
    delete exchange->reply;
  }
}

bool UpstreamFetcher::Fetch(const FetchRequest& request, std::function<void(const FetchResult&)> done) {
  if (exchanges.contains(request.address) || !IsWebScheme(request.address)) return false;
  auto exchange = std::make_shared<Exchange>();
  exchange->request = request;
  exchange->done = std::move(done);
  exchanges.insert(request.address, exchange);
  if (running < FETCH_CONCURRENCY)
    Begin(exchange);
  else
    waiting.push_back(exchange);
  return true;
}

void UpstreamFetcher::Begin(const std::shared_ptr<Exchange>& exchange) {
  ++running;
  exchange->deadline.setSingleShot(true);
  // The timer belongs to the exchange, so its handler holds the exchange weakly.
  QObject::connect(&exchange->deadline, &QTimer::timeout, &manager,
                   [this, weak = std::weak_ptr<Exchange>(exchange), ms = timeout.count()] {
                     if (const std::shared_ptr<Exchange> exchange = weak.lock())
                       Fail(exchange, QStringLiteral("no answer within %1 ms").arg(ms));
                   });
  exchange->deadline.start(timeout);
  exchange->started.start();
  Ask(exchange, exchange->request.address);
}

// Asks for address: its host's addresses looked up (once per exchange) and, unless it is the
// configured server, refused if any is of this machine or its networks; then asked at them.
void UpstreamFetcher::Ask(const std::shared_ptr<Exchange>& exchange, const QUrl& address) {
  exchange->current = address;
  const QString host = address.host().toLower();
  const auto found = exchange->resolved.constFind(host);
  if (found != exchange->resolved.constEnd()) {
    AskChecked(exchange, *found);
    return;
  }
  if (QHostAddress literal; literal.setAddress(host)) {
    AskChecked(exchange, {literal});
    return;
  }
  QHostInfo::lookupHost(host, &manager, [this, exchange, host](const QHostInfo& found) {
    if (exchange->finished) return;
    if (found.error() != QHostInfo::NoError || found.addresses().isEmpty()) {
      Fail(exchange, QStringLiteral("%1 cannot be found: %2").arg(host, found.errorString()));
      return;
    }
    AskChecked(exchange, found.addresses());
  });
}

void UpstreamFetcher::AskChecked(const std::shared_ptr<Exchange>& exchange, const QList<QHostAddress>& addresses) {
  const QUrl& address = exchange->current;
  exchange->resolved.insert(address.host().toLower(), addresses);
  if (!IsSameServer(address, exchange->request.address)) {
    for (const QHostAddress& server : addresses) {
      if (IsInternalAddress(server)) {
        Fail(exchange, QStringLiteral("redirect to %1 refused: %2 is a loopback, link-local or private address")
                           .arg(address.host(), server.toString()));
        return;
      }
    }
  }
  exchange->servers = addresses;
  AskNextServer(exchange);
}

// Asks the current address at the next of its host's addresses, keeping the host's name for
// the Host header and the certificate.
void UpstreamFetcher::AskNextServer(const std::shared_ptr<Exchange>& exchange) {
  const QUrl& address = exchange->current;
  QUrl connected = address;
  connected.setHost(exchange->servers.takeFirst().toString());
  exchange->body.clear();
  QNetworkRequest http(connected);
  http.setRawHeader("Host", address.authority(QUrl::RemoveUserInfo | QUrl::FullyEncoded).toLatin1());
  http.setPeerVerifyName(address.host());
  http.setHeader(QNetworkRequest::UserAgentHeader, USER_AGENT);
  http.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  http.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  if (!exchange->request.etag.isEmpty()) http.setRawHeader("If-None-Match", exchange->request.etag);
  if (!exchange->request.lastModified.isEmpty()) http.setRawHeader("If-Modified-Since", exchange->request.lastModified);

  QNetworkReply* reply = manager.get(http);
  reply->setReadBufferSize(READ_BUFFER_BYTES);
  exchange->reply = reply;
  const auto take = [this, exchange] {
    exchange->body.append(exchange->reply->readAll());
    if (exchange->body.size() > UPSTREAM_BODY_LIMIT)
      Fail(exchange, QStringLiteral("body larger than %1 bytes").arg(UPSTREAM_BODY_LIMIT));
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, exchange, reply] {
    if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > UPSTREAM_BODY_LIMIT)
      Fail(exchange, QStringLiteral("body larger than %1 bytes").arg(UPSTREAM_BODY_LIMIT));
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
  QObject::connect(reply, &QNetworkReply::finished, reply, [this, exchange, take] {
    if (exchange->failure.isEmpty()) take();
    TakeReply(exchange);
  });
}

// The end of one reply: a redirect to look at, or the exchange's result.
void UpstreamFetcher::TakeReply(const std::shared_ptr<Exchange>& exchange) {
  QNetworkReply* reply = exchange->reply;
  exchange->reply = nullptr;
  reply->deleteLater();
  FetchResult result;
  const QNetworkReply::NetworkError error = reply->error();
  // A server address that takes no connection gives way to the host's next one.
  if (exchange->failure.isEmpty() && !exchange->servers.isEmpty() &&
      (error == QNetworkReply::ConnectionRefusedError || error == QNetworkReply::HostNotFoundError)) {
    AskNextServer(exchange);
    return;
  }
  if (exchange->failure.isEmpty() && (error == QNetworkReply::NoError || IsStatusError(error))) {
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (IsRedirect(result.status) && !location.isEmpty()) {
      Redirect(exchange, exchange->current.resolved(location));
      return;
    }
    result.body = std::move(exchange->body);
    result.etag = reply->rawHeader("ETag");
    result.lastModified = reply->rawHeader("Last-Modified");
    result.contentType = reply->rawHeader("Content-Type");
  } else {
    result.error = exchange->failure.isEmpty() ? reply->errorString() : exchange->failure;
  }
  Finish(exchange, std::move(result));
}

// Follows a redirect, or refuses it: to another scheme, from https to http, past the limit,
// or to an address of this machine or its networks other than the configured server.
void UpstreamFetcher::Redirect(const std::shared_ptr<Exchange>& exchange, const QUrl& target) {
  if (!IsWebScheme(target)) {
    Fail(exchange, QStringLiteral("redirect to another protocol (%1) refused").arg(target.scheme()));
    return;
  }
  if (exchange->current.scheme() == u"https" && target.scheme() != u"https") {
    Fail(exchange, QStringLiteral("redirect from https to http refused"));
    return;
  }
  if (++exchange->redirects > UPSTREAM_REDIRECT_LIMIT) {
    Fail(exchange, QStringLiteral("more than %1 redirects").arg(UPSTREAM_REDIRECT_LIMIT));
    return;
  }
  Ask(exchange, target);
}

// Ends the exchange with the reason given: at once while a redirect is looked at, else once
// the reply in flight has ended.
void UpstreamFetcher::Fail(const std::shared_ptr<Exchange>& exchange, const QString& why) {
  if (exchange->finished) return;
  if (exchange->failure.isEmpty()) exchange->failure = why;
  if (exchange->reply) {
    exchange->reply->abort();
    return;
  }
  FetchResult result;
  result.error = exchange->failure;
  Finish(exchange, std::move(result));
}

void UpstreamFetcher::Finish(const std::shared_ptr<Exchange>& exchange, FetchResult result) {
  exchange->finished = true;
  exchange->deadline.stop();
  // An error text may name the address: as the log and the status show it, masked.
  const QUrl& address = exchange->request.address;
  for (const QString& written : {address.toString(), address.toString(QUrl::FullyEncoded)})
    if (!written.isEmpty()) result.error.replace(written, MaskAddress(address));
  if (log) {
    const QByteArray name = MaskAddress(address).toUtf8();
    const long long ms = exchange->started.elapsed();
    if (result.status != 0)
      std::fprintf(stderr, "upstream %s: %d, %lld bytes, %lld ms\n", name.constData(), result.status,
                   static_cast<long long>(result.body.size()), ms);
    else
      std::fprintf(stderr, "upstream %s: %s, %lld ms\n", name.constData(), result.error.toUtf8().constData(), ms);
  }
  exchanges.remove(exchange->request.address);
  --running;
  while (running < FETCH_CONCURRENCY && !waiting.empty()) {
    const std::shared_ptr<Exchange> next = waiting.front();
    waiting.pop_front();
    Begin(next);
  }
  exchange->done(result);
}
