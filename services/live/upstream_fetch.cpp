#include "upstream_fetch.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

const QByteArray USER_AGENT = QByteArrayLiteral("glimline-services/" GLIMLINE_SERVICES_VERSION);
constexpr qint64 READ_BUFFER_BYTES = 256 * 1024;  // how far the network may read ahead of the body

// An error the reply reports for an HTTP status (4xx and 5xx): the answer itself arrived.
bool IsStatusError(QNetworkReply::NetworkError error) {
  return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
         (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

bool IsWebScheme(const QUrl& url) { return url.scheme() == u"http" || url.scheme() == u"https"; }

}  // namespace

UpstreamFetcher::UpstreamFetcher(std::chrono::milliseconds timeout, bool log) : timeout(timeout), log(log) {
  // Redirects from https to http are refused, and the network layer follows none to a scheme
  // other than http and https.
  manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

UpstreamFetcher::~UpstreamFetcher() {
  for (QNetworkReply* reply : replies) {
    reply->disconnect();
    reply->abort();
    delete reply;
  }
}

bool UpstreamFetcher::Fetch(const FetchRequest& request, std::function<void(const FetchResult&)> done) {
  if (addresses.contains(request.address) || !IsWebScheme(request.address)) return false;
  QNetworkRequest http(request.address);
  http.setHeader(QNetworkRequest::UserAgentHeader, USER_AGENT);
  http.setMaximumRedirectsAllowed(UPSTREAM_REDIRECT_LIMIT);
  http.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  http.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  if (!request.etag.isEmpty()) http.setRawHeader("If-None-Match", request.etag);
  if (!request.lastModified.isEmpty()) http.setRawHeader("If-Modified-Since", request.lastModified);

  QNetworkReply* reply = manager.get(http);
  reply->setReadBufferSize(READ_BUFFER_BYTES);
  replies.insert(reply);
  addresses.insert(request.address);
  auto body = std::make_shared<QByteArray>();
  auto failure = std::make_shared<QString>();
  auto fail = [reply, failure](const QString& why) {
    if (failure->isEmpty()) *failure = why;
    reply->abort();
  };
  auto take = [reply, body, fail] {
    body->append(reply->readAll());
    if (body->size() > UPSTREAM_BODY_LIMIT) fail(QStringLiteral("body larger than %1 bytes").arg(UPSTREAM_BODY_LIMIT));
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, fail] {
    if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > UPSTREAM_BODY_LIMIT)
      fail(QStringLiteral("body larger than %1 bytes").arg(UPSTREAM_BODY_LIMIT));
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
  auto* deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  QObject::connect(deadline, &QTimer::timeout, reply,
                   [fail, ms = timeout.count()] { fail(QStringLiteral("no answer within %1 ms").arg(ms)); });
  deadline->start(timeout);
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  QObject::connect(reply, &QNetworkReply::finished, reply,
                   [this, reply, take, body, failure, started, done, address = request.address] {
                     if (failure->isEmpty()) take();
                     FetchResult result;
                     const QNetworkReply::NetworkError error = reply->error();
                     if (failure->isEmpty() && (error == QNetworkReply::NoError || IsStatusError(error))) {
                       result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                       result.body = std::move(*body);
                       result.etag = reply->rawHeader("ETag");
                       result.lastModified = reply->rawHeader("Last-Modified");
                     } else {
                       result.error = failure->isEmpty() ? reply->errorString() : *failure;
                     }
                     if (log) {
                       const QByteArray name = address.toEncoded();
                       if (result.status != 0)
                         std::fprintf(stderr, "upstream %s: %d, %lld bytes, %lld ms\n", name.constData(), result.status,
                                      static_cast<long long>(result.body.size()),
                                      static_cast<long long>(started->elapsed()));
                       else
                         std::fprintf(stderr, "upstream %s: %s, %lld ms\n", name.constData(),
                                      result.error.toUtf8().constData(), static_cast<long long>(started->elapsed()));
                     }
                     replies.remove(reply);
                     addresses.remove(address);
                     reply->deleteLater();
                     done(result);
                   });
  return true;
}
