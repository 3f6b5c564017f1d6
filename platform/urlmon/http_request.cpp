/*
 * Holds the HTTP rules of the downloads: which addresses are accepted, how a request is built,
 * when a redirect is followed and which HRESULT a finished reply gives. An address passes
 * CheckAddress first, then goes to MakeRequest together with the server address found for it. If
 * IsRedirect holds for the reply, RedirectTarget supplies the address and server of the next
 * request; otherwise ResultOf judges the reply.
 */
#include "http_request.h"

#include "listener_owner.h"

namespace {

constexpr int maximumRedirects = 5;

// Qt may end a reply without an error when the server dropped the connection before the
// announced length was sent; the announced length is checked here.
bool IsCutShort(const QNetworkReply& reply, quint64 bodyBytes) {
  quint64 length = 0;
  // An announced 1,000 bytes with 400 received is cut short; without a usable announcement there
  // is nothing to compare, and the reply passes.
  return AnnouncedLength(reply, &length) && length != bodyBytes;
}

}  // namespace

bool AnnouncedLength(const QNetworkReply& reply, quint64* length) {
  // Under another encoding Content-Length counts encoded bytes, which need not match the size of
  // the body handed on.
  const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
  if (!encoding.isEmpty() && encoding != "identity") return false;
  bool announced = false;
  *length = reply.rawHeader("Content-Length").trimmed().toULongLong(&announced);
  return announced;
}

HRESULT CheckAddress(LPCWSTR url, QUrl* address) {
  if (!url) return E_INVALIDARG;
  const QUrl parsed(QString::fromUtf16(url), QUrl::TolerantMode);
  if (!parsed.isValid() || parsed.isRelative()) return INET_E_INVALID_URL;
  if (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https")) {
    return INET_E_UNKNOWN_PROTOCOL;
  }
  if (parsed.host().isEmpty()) return INET_E_INVALID_URL;
  *address = parsed;
  return S_OK;
}

quint16 PortOf(const QUrl& address) {
  return static_cast<quint16>(address.port(address.scheme() == QLatin1String("https") ? 443 : 80));
}

std::string ServerOf(const QUrl& address) {
  const QString host = address.host();
  // An IPv6 host needs brackets to keep its colons apart from the port's: ::1 with port 8080 gives
  // [::1]:8080.
  return ((host.contains(':') ? "[" + host + "]" : host) + ":" + QString::number(PortOf(address))).toStdString();
}

QNetworkRequest MakeRequest(const QUrl& address, const QHostAddress& server) {
  QUrl connected = address;
  // The URL carries the given IP address, so Qt does not look the name up again. The Host header
  // and the name checked against the certificate must then be set from the original address.
  connected.setHost(server.toString());
  QNetworkRequest request(connected);
  request.setRawHeader("Host", address.authority(QUrl::RemoveUserInfo | QUrl::FullyEncoded).toLatin1());
  request.setPeerVerifyName(address.host());
  request.setRawHeader("Cache-Control", "no-cache");
  request.setRawHeader("Pragma", "no-cache");
  // Pages come as sent: uncompressed bodies are handed on as they arrive, and their
  // announced length can be checked.
  request.setRawHeader("Accept-Encoding", "identity");
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // Redirects are followed here, each checked before a connection is made to its target
  // (RedirectTarget).
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  return request;
}

bool IsRedirect(const QNetworkReply& reply) {
  const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // A 3xx status without a target, such as a plain 304, is no redirect and is judged by ResultOf.
  return status >= 300 && status < 400 && reply.attribute(QNetworkRequest::RedirectionTargetAttribute).isValid();
}

HRESULT RedirectTarget(const QNetworkReply& reply, const QUrl& asked, int redirects, QUrl* target,
                       QHostAddress* server) {
  const QUrl next = asked.resolved(reply.attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
  const QString from = asked.scheme(), to = next.scheme();
  // The count includes the redirect at hand, so the fifth is followed and the sixth refused. A
  // step down from https to http is refused as well.
  const bool allowed = redirects <= maximumRedirects && (to == QLatin1String("http") || to == QLatin1String("https")) &&
                       !(from == QLatin1String("https") && to == QLatin1String("http")) && !next.host().isEmpty();
  if (!allowed) return INET_E_REDIRECT_FAILED;
  const HRESULT owner = CheckListenerOwner(next, server);
  if (FAILED(owner)) return owner;
  *target = next;
  return S_OK;
}

bool HasErrorStatus(const QNetworkReply& reply) {
  return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400;
}

HRESULT ResultOf(const QNetworkReply& reply, quint64 bodyBytes) {
  const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // The status is judged before Qt's error, since Qt reports an error for these replies too and a
  // 410 would otherwise end in the default case.
  if (status == 404 || status == 410) return INET_E_OBJECT_NOT_FOUND;
  if (status >= 400) return INET_E_DOWNLOAD_FAILURE;
  switch (reply.error()) {
    case QNetworkReply::NoError:
      return IsCutShort(reply, bodyBytes) ? INET_E_DOWNLOAD_FAILURE : S_OK;
    case QNetworkReply::ConnectionRefusedError:
      return INET_E_CANNOT_CONNECT;
    case QNetworkReply::HostNotFoundError:
      return INET_E_RESOURCE_NOT_FOUND;
    case QNetworkReply::TimeoutError:
      return INET_E_CONNECTION_TIMEOUT;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::ProtocolUnknownError:  // only a redirect can lead to another scheme
      return INET_E_REDIRECT_FAILED;
    default:
      return INET_E_DOWNLOAD_FAILURE;
  }
}

QByteArray TracedAddress(const QUrl& address) { return address.toDisplayString(QUrl::RemoveUserInfo).toUtf8(); }
