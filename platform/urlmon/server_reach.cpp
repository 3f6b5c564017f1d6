/*
 * Turns the outcome of each download attempt into at most one report per change of a server's
 * reachability. NoteAttempt feeds one process-wide log under a lock, and ServerReachLog::Note
 * compares the attempt with what it remembers of that server. A change it returns goes to the
 * registered observer, on the thread that noted the attempt.
 */
#include "server_reach.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "http_request.h"

namespace {

std::mutex logLock;
ServerReachLog processLog;  // guarded by logLock
std::atomic<ServerReachObserver> observer{nullptr};

}  // namespace

std::optional<ServerReach> ServerReachLog::Note(const std::string& server, AttemptEnd end, Clock::time_point started,
                                                Clock::time_point now) {
  // Room is made only for a server not yet known. Told servers stay, because their next answer
  // still has to be reported.
  if (servers.size() >= SERVERS_KEPT && servers.count(server) == 0)
    std::erase_if(servers, [](const auto& entry) { return !entry.second.told; });
  Server& known = servers[server];
  if (end == AttemptEnd::Answered) {
    known.lastAnswer = now;
    known.unansweredSince.reset();
    if (!known.told) return std::nullopt;
    known.told = false;
    return ServerReach::Answering;
  }
  // The silence began with the earliest attempt that no answer followed.
  const Clock::time_point since = known.lastAnswer ? std::max(started, *known.lastAnswer) : started;
  if (!known.unansweredSince || since < *known.unansweredSince) known.unansweredSince = since;
  if (known.told) return std::nullopt;
  if (end == AttemptEnd::Refused) {
    known.told = true;
    return ServerReach::Refused;
  }
  if (now - *known.unansweredSince < SILENCE) return std::nullopt;
  known.told = true;
  return ServerReach::Silent;
}

AttemptEnd EndOfAttempt(bool answered, HRESULT result) {
  if (answered) return AttemptEnd::Answered;
  return result == INET_E_CANNOT_CONNECT ? AttemptEnd::Refused : AttemptEnd::Unanswered;
}

void NoteAttempt(const QUrl& address, AttemptEnd end, ServerReachLog::Clock::time_point started) {
  const std::string server = ServerOf(address);
  std::optional<ServerReach> change;
  {
    std::lock_guard guard(logLock);
    change = processLog.Note(server, end, started, ServerReachLog::Clock::now());
  }
  // Called after logLock is released, so an observer that leads to another NoteAttempt does not
  // block on the lock.
  const ServerReachObserver told = observer.load();
  if (change && told != nullptr) told(server.c_str(), *change);
}

void SetServerReachObserver(ServerReachObserver chosen) { observer.store(chosen); }
