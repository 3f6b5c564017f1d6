// Whose server a download would reach, and the one address its connection is made to. Any
// user of the machine can listen on a port of it first; a page read from another user's
// server would be shown as the services' own, and the request's address (a ZIP code, stock
// symbols) handed to it. So a download goes to a server of this machine (loopback, 0.0.0.0,
// ::, any address of its interfaces, under whatever name) only when the listening socket
// belongs to this user, and the connection is made to exactly the address that was checked:
// a name is resolved once, never again between the check and the connection.
#pragma once

#include <QHostAddress>
#include <QList>
#include <QUrl>

#include "urlmon/urlmon.h"

// The addresses a connection to the host may go to without asking a resolver: the address
// itself, or loopback for "localhost" and names under ".localhost". Empty for other names.
QList<QHostAddress> KnownAddresses(const QString& host);

// Chooses, among the addresses the host of `address` stands for (in the resolver's order),
// the one to connect to: S_OK with *chosen for the first that is not of this machine or whose
// listener belongs to this user. INET_E_CANNOT_CONNECT when the addresses of this machine
// have no listener or another user's (the latter said once on standard error with that user,
// until the port changes hands), INET_E_RESOURCE_NOT_FOUND for no address at all. When the
// listeners cannot be read, the first address is used unchecked (said once). The listeners
// are read anew at every call, from the kernel's socket diagnostics (about a tenth of a
// millisecond), else from /proc/net/tcp and tcp6.
HRESULT ChooseServerAddress(const QUrl& address, const QList<QHostAddress>& candidates, QHostAddress* chosen);

// The same, the host resolved here first when it is a name (blocking while it is looked up).
HRESULT CheckListenerOwner(const QUrl& address, QHostAddress* chosen);
