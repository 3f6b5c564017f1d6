// What both downloads share: which addresses are accepted, how a request is made (always
// fresh from the server), which redirects are followed (at most five within http/https), and
// what the end of a reply means as a result code.
#pragma once

#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <string>

#include "urlmon/urlmon.h"

// S_OK with the parsed address, or the code a refused request answers with.
HRESULT CheckAddress(LPCWSTR url, QUrl* address);
// The request for address, its connection made to `server` (the address its host was checked
// at), the host's own name kept for the Host header and the certificate.
QNetworkRequest MakeRequest(const QUrl& address, const QHostAddress& server);
// The port a request to address goes to, given or by its scheme.
quint16 PortOf(const QUrl& address);
// "host:port" of the server a request to address goes to, an IPv6 address in brackets.
std::string ServerOf(const QUrl& address);
// Whether reply asks to be redirected: a 3xx status with a target. Its body is not the page.
bool IsRedirect(const QNetworkReply& reply);
// For a redirect of the request for `asked`, the `redirects`-th of a download in a row: S_OK
// with the address to ask next and the server address to connect to when a request may go
// there (at most five redirects, http or https only, never from https down to http, on this
// machine only to this user's server; see CheckListenerOwner), else the code the download
// ends with.
HRESULT RedirectTarget(const QNetworkReply& reply, const QUrl& asked, int redirects, QUrl* target,
                       QHostAddress* server);
// Whether the server answered with an error status (its page is not delivered).
bool HasErrorStatus(const QNetworkReply& reply);
// The body length the server announced, when the body delivered can be compared with it
// (a compressed body is counted after decompression, so it cannot).
bool AnnouncedLength(const QNetworkReply& reply, quint64* length);
// The address as the trace shows it: any user name and password left out.
QByteArray TracedAddress(const QUrl& address);
// S_OK for a finished reply that brought the whole page (bodyBytes of it arrived),
// otherwise the failure code.
HRESULT ResultOf(const QNetworkReply& reply, quint64 bodyBytes);
