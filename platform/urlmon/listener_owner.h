// Whose server a download to a loopback address would reach. Any user of the machine can
// listen on a loopback port first; a page read from another user's server would be shown as
// the services' own, and the request's address (a ZIP code, stock symbols) handed to it. So
// a download goes to a loopback server only when the listening socket belongs to this user.
#pragma once

#include <sys/types.h>

#include <QHostAddress>
#include <QUrl>

#include <string_view>
#include <vector>

#include "urlmon/urlmon.h"

struct Listener {
  QHostAddress address;  // an IPv4-mapped IPv6 address is kept as its IPv4 address
  quint16 port = 0;
  uid_t owner = 0;
};

// The listening sockets in the text of /proc/net/tcp or /proc/net/tcp6 (one line per socket,
// the local address in hexadecimal as the kernel holds it, then the state and the owner).
std::vector<Listener> ParseListeners(std::string_view table);

// The owners of the listeners that a connection to address:port would reach: those bound to
// the address itself, else those bound to the wildcard address (an IPv4 wildcard before an
// IPv6 one, which may take IPv4 connections too). Empty when nobody listens there.
std::vector<uid_t> ReachedOwners(const std::vector<Listener>& listeners, const QHostAddress& address, quint16 port);

// S_OK when a download may go to address: it is not on loopback (by number, "localhost" or a
// name under .localhost), or its listener belongs to this user, or the listeners cannot be
// read (said once). INET_E_CANNOT_CONNECT when nobody listens there or another user's server
// does; the latter is said once on standard error with that user, until the port changes
// hands. The listeners are read anew at every call, from the kernel's socket diagnostics
// (about a tenth of a millisecond), else from /proc/net/tcp and tcp6.
HRESULT CheckListenerOwner(const QUrl& address);
