#include "http_request.h"

namespace {

constexpr int maximumRedirects = 5;

// Qt may end a reply without an error when the server dropped the connection before the
// announced length was sent; the announced length is checked here.
bool IsCutShort(const QNetworkReply& reply, quint64 bodyBytes) {
  quint64 length = 0;
  return AnnouncedLength(reply, &length) && length != bodyBytes;
}

}  // namespace

bool AnnouncedLength(const QNetworkReply& reply, quint64* length) {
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

QNetworkRequest MakeRequest(const QUrl& address) {
  QNetworkRequest request(address);
  request.setRawHeader("Cache-Control", "no-cache");
  request.setRawHeader("Pragma", "no-cache");
  // Pages come as sent: uncompressed bodies are handed on as they arrive, and their
  // announced length can be checked.
  request.setRawHeader("Accept-Encoding", "identity");
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // Qt refuses redirects to schemes other than http/https, and from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(maximumRedirects);
  return request;
}

bool HasErrorStatus(const QNetworkReply& reply) {
  return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400;
}

HRESULT ResultOf(const QNetworkReply& reply, quint64 bodyBytes) {
  const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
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
