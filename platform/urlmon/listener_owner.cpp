/*
 * Picks the address a download connects to by comparing the owners of this machine's listening
 * sockets with the process's effective user. CheckListenerOwner gathers candidates from
 * KnownAddresses or a blocking lookup and passes them to ChooseServerAddress, which reads the
 * listeners once and takes the first usable candidate. What was said on standard error is
 * remembered process-wide, so ChooseServerAddress holds one lock over that record, and
 * SayOtherOwner relies on it being held.
 */
#include "listener_owner.h"

#include <QHostInfo>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "http_request.h"
#include "sockowner/machine_addresses.h"
#include "sockowner/socket_owner.h"

namespace {

std::mutex sayingLock;
std::map<std::string, uid_t> reported;  // the other users said to hold a server, by server
bool unreadableSaid = false;

std::optional<SocketAddress> ToSocketAddress(const QHostAddress& address, quint16 port) {
  return ParseSocketAddress(address.toString().toStdString(), port);
}

// The owners of the listeners a connection to the address would reach, when it is one of
// this machine; nullopt for an address elsewhere.
std::optional<std::vector<uid_t>> LocalOwners(const std::vector<TcpSocket>& listeners, const QHostAddress& address,
                                              quint16 port) {
  const std::optional<SocketAddress> target = ToSocketAddress(address, port);
  if (!target || !IsThisMachine(*target)) return std::nullopt;
  // Left empty, unlike nullopt, this means the address is this machine's but nobody listens there.
  std::vector<uid_t> owners;
  for (const TcpSocket& listener : ReachedListeners(listeners, *target)) owners.push_back(listener.owner);
  return owners;
}

void SayOtherOwner(const std::string& server, uid_t other) {
  const auto said = reported.find(server);
  // Stays silent only for the same owner: a different uid at the same host and port is said again.
  if (said != reported.end() && said->second == other) return;
  std::string name = UserName(other);
  if (name.empty()) name = "without a name";
  std::fprintf(stderr,
               "downloads: the server on %s belongs to user %s (uid %u), not to this user: nothing is sent to it "
               "or read from it\n",
               server.c_str(), name.c_str(), static_cast<unsigned>(other));
  reported[server] = other;
}

}  // namespace

QList<QHostAddress> KnownAddresses(const QString& host) {
  QHostAddress address;
  if (address.setAddress(host)) return {address};
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
      host.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive))
    return {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)};
  return {};
}

HRESULT ChooseServerAddress(const QUrl& address, const QList<QHostAddress>& candidates, QHostAddress* chosen) {
  if (candidates.isEmpty()) return INET_E_RESOURCE_NOT_FOUND;
  const std::optional<std::vector<TcpSocket>> listeners = ReadListeners();
  const std::string server = ServerOf(address);
  // Taken after the listeners are read, so threads do not wait for one another's read.
  std::lock_guard guard(sayingLock);
  if (!listeners) {
    if (!unreadableSaid)
      std::fprintf(stderr,
                   "downloads: the listening sockets cannot be read, so the owners of servers on this machine cannot "
                   "be told; they are used unchecked\n");
    unreadableSaid = true;
    *chosen = candidates.front();
    return S_OK;
  }
  const uid_t self = geteuid();
  std::optional<uid_t> other;
  for (const QHostAddress& candidate : candidates) {
    const std::optional<std::vector<uid_t>> owners = LocalOwners(*listeners, candidate, PortOf(address));
    if (owners) {
      const auto stranger = std::find_if(owners->begin(), owners->end(), [self](uid_t owner) { return owner != self; });
      if (stranger != owners->end()) other = *stranger;
      // One foreign listener rules the address out even when this user listens there too: owners
      // 1000 and 1001 are refused for user 1000. An address without a listener is passed over as
      // well.
      if (owners->empty() || stranger != owners->end()) continue;
    }
    // The record survives when an earlier candidate was another user's; otherwise it is cleared,
    // so a later foreign listener is said anew.
    if (!other) reported.erase(server);
    *chosen = candidate;
    return S_OK;
  }
  if (other)
    SayOtherOwner(server, *other);
  else
    reported.erase(server);
  return INET_E_CANNOT_CONNECT;
}

HRESULT CheckListenerOwner(const QUrl& address, QHostAddress* chosen) {
  QList<QHostAddress> candidates = KnownAddresses(address.host());
  if (candidates.isEmpty()) {
    // A failed lookup leaves the list empty, which ChooseServerAddress answers with
    // INET_E_RESOURCE_NOT_FOUND.
    const QHostInfo found = QHostInfo::fromName(address.host());
    if (found.error() == QHostInfo::NoError) candidates = found.addresses();
  }
  return ChooseServerAddress(address, candidates, chosen);
}
