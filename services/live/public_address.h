// Addresses as they may leave the configuration. A feed's address may hold credentials: a
// user and password, a token in its query or fragment. Story addresses are shown on the pages
// and in the ticker's viewer; the status page and the log are read by whoever runs them.
#pragma once

#include <QString>
#include <QUrl>

// The address of an item's story as pages show it, from the link the feed reader resolved
// against the feed's address: without user information, without the query items and fragment
// it shares with the feed's address, and empty when nothing but the feed's own address is left
// (an item without a link of its own has no story address).
QString MakeStoryAddress(const QString& link, const QUrl& feed);

// An address as the status and the log show it: no user information, every query item's value
// (or a bare query item) as "*", a fragment as "#*".
QString MaskAddress(const QUrl& address);
