// Whether the servers that downloads go to answer, for a host that says why pages do not
// come (see SetServerReachObserver).
#pragma once

#include <QUrl>

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "urlmon/host.h"
#include "urlmon/urlmon.h"

// How one attempt to reach a server ended.
enum class AttemptEnd {
  Answered,    // a reply came, whatever its status
  Refused,     // the connection was refused, or the listener is not this user's
  Unanswered,  // no reply: a time limit passed, the name was not found, the connection broke
};

// What the attempts to reach each server came to, and what is to be told of them.
class ServerReachLog {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration SILENCE = std::chrono::minutes(1);
  // Servers beyond this many, none of them told, are forgotten.
  static constexpr std::size_t SERVERS_KEPT = 256;

  // Notes that an attempt started at `started` ended at `now`; the change to tell, if any:
  // a refusal or a minute without any answer since the earliest unanswered attempt, once,
  // and then the next answer, once.
  std::optional<ServerReach> Note(const std::string& server, AttemptEnd end, Clock::time_point started,
                                  Clock::time_point now);

 private:
  struct Server {
    bool told = false;  // its being unreachable was told, its answering again was not
    std::optional<Clock::time_point> lastAnswer;
    std::optional<Clock::time_point> unansweredSince;
  };
  std::map<std::string, Server> servers;
};

// How an attempt ended, from whether a reply came and the download's result.
AttemptEnd EndOfAttempt(bool answered, HRESULT result);
// Notes the end of an attempt to reach address in the process's log, and calls the host's
// observer on this thread when there is a change to tell.
void NoteAttempt(const QUrl& address, AttemptEnd end, ServerReachLog::Clock::time_point started);
