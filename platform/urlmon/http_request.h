// What both downloads share: which addresses are accepted, how a request is made (always
// fresh from the server, at most five redirects within http/https), and what the end of
// a reply means as a result code.
#pragma once

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "urlmon/urlmon.h"

// S_OK with the parsed address, or the code a refused request answers with.
HRESULT CheckAddress(LPCWSTR url, QUrl* address);
QNetworkRequest MakeRequest(const QUrl& address);
// Whether the server answered with an error status (its page is not delivered).
bool HasErrorStatus(const QNetworkReply& reply);
// The body length the server announced, when the body delivered can be compared with it
// (a compressed body is counted after decompression, so it cannot).
bool AnnouncedLength(const QNetworkReply& reply, quint64* length);
// S_OK for a finished reply that brought the whole page (bodyBytes of it arrived),
// otherwise the failure code.
HRESULT ResultOf(const QNetworkReply& reply, quint64 bodyBytes);
