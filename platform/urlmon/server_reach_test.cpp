/*
 * Checks the reachability log by replaying written-out attempts with invented times, so a minute
 * of silence takes no real time. Each sequence gets a log of its own, and every attempt states the
 * change it should return. The mapping from reply and result to an attempt's end is checked
 * separately.
 */
#include "server_reach.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Clock = ServerReachLog::Clock;
using std::chrono::seconds;

const Clock::time_point T0 = Clock::time_point{} + std::chrono::hours(1);

// Overlapping attempts are listed by when they ended, since that is when they are noted; told is
// nullopt where nothing should be reported.
struct Attempt {
  const char* server;
  AttemptEnd end;
  int startedAt, endedAt;  // seconds after T0
  std::optional<ServerReach> told;
};

void Play(const char* name, const std::vector<Attempt>& attempts) {
  ServerReachLog log;
  int index = 0;
  for (const Attempt& a : attempts) {
    EXPECT_EQ(log.Note(a.server, a.end, T0 + seconds(a.startedAt), T0 + seconds(a.endedAt)), a.told)
        << name << ", attempt " << index;
    ++index;
  }
}

TEST(ServerReachLog, TellsARefusalAtOnceAMinuteOfSilenceAndTheNextAnswerEachOnce) {
  constexpr auto A = AttemptEnd::Answered, R = AttemptEnd::Refused, U = AttemptEnd::Unanswered;
  Play("refused, then answering", {{"a:1", R, 0, 0, ServerReach::Refused},
                                   {"a:1", R, 5, 5, std::nullopt},
                                   {"a:1", U, 6, 90, std::nullopt},
                                   {"a:1", A, 100, 101, ServerReach::Answering},
                                   {"a:1", A, 102, 103, std::nullopt},
                                   {"a:1", R, 110, 110, ServerReach::Refused}});
  // The silence runs from second 0. At 55 it is still under a minute; at 61 it is over, although
  // no single attempt lasted that long.
  Play("silent from the first unanswered attempt on", {{"a:1", U, 0, 30, std::nullopt},
                                                       {"a:1", U, 40, 55, std::nullopt},
                                                       {"a:1", U, 58, 61, ServerReach::Silent},
                                                       {"a:1", U, 70, 100, std::nullopt},
                                                       {"a:1", A, 120, 120, ServerReach::Answering}});
  // The third attempt began at 20, before the answer at 50, so its silence counts from 50. It ends
  // 50 seconds later with nothing to tell; the attempt ending at 111 makes 61 seconds.
  Play("an answer starts the minute again", {{"a:1", U, 0, 30, std::nullopt},
                                             {"a:1", A, 45, 50, std::nullopt},
                                             {"a:1", U, 20, 100, std::nullopt},
                                             {"a:1", U, 105, 111, ServerReach::Silent}});
  Play("servers apart", {{"a:1", R, 0, 0, ServerReach::Refused},
                         {"b:1", R, 1, 1, ServerReach::Refused},
                         {"b:1", A, 2, 2, ServerReach::Answering},
                         {"a:1", R, 3, 3, std::nullopt},
                         {"a:2", A, 4, 4, std::nullopt}});
}

TEST(ServerReachLog, AnAttemptsEndFollowsFromItsReplyAndResult) {
  // A reply counts as an answer even when the download then failed, so the result matters only
  // without one.
  EXPECT_EQ(EndOfAttempt(true, INET_E_DOWNLOAD_FAILURE), AttemptEnd::Answered);
  EXPECT_EQ(EndOfAttempt(true, INET_E_CONNECTION_TIMEOUT), AttemptEnd::Answered);
  EXPECT_EQ(EndOfAttempt(false, INET_E_CANNOT_CONNECT), AttemptEnd::Refused);
  EXPECT_EQ(EndOfAttempt(false, INET_E_CONNECTION_TIMEOUT), AttemptEnd::Unanswered);
  EXPECT_EQ(EndOfAttempt(false, INET_E_RESOURCE_NOT_FOUND), AttemptEnd::Unanswered);
}

}  // namespace
