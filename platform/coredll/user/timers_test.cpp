/*
 * Checks window timers against the real clock. The window procedure appends each WM_TIMER's id and
 * arrival time to a shared list, and the tests run the event loop until a condition on that list
 * holds. The wait publishes its loop and condition in globals, so that a tick can end the loop
 * from inside the procedure.
 */
#include "coredll/timers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include <QEventLoop>
#include <QTimer>

#include "coredll/host.h"
#include "coredll/windows.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Tick {
  UINT_PTR id;
  Clock::time_point at;
};
std::vector<Tick> ticks;
std::function<bool()> enough;
QEventLoop* waiting = nullptr;

LRESULT TimerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_TIMER) return DefWindowProcW(window, message, wParam, lParam);
  ticks.push_back({wParam, Clock::now()});
  if (waiting && enough && enough()) waiting->quit();
  return 0;
}

// Runs the event loop the way a host does (sleeping until the next event) until the
// ticks are enough or the time is up; answers whether they were enough.
bool WaitForTicks(std::function<bool()> done, int timeoutMilliseconds) {
  QEventLoop loop;
  enough = done;
  waiting = &loop;
  QTimer::singleShot(timeoutMilliseconds, &loop, &QEventLoop::quit);
  // Skipped when the condition already holds, since only a further tick would test it again.
  if (!done()) loop.exec();
  // Cleared before the loop leaves scope, so that ticks delivered by a later PumpMessages don't
  // reach a dead loop.
  waiting = nullptr;
  return done();
}

class TimersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ticks.clear();
    WNDCLASSW timed{0, TimerProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"TimedWindow"};
    RegisterClassW(&timed);
    window = CreateWindowExW(0, u"TimedWindow", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    DestroyWindow(window);
    UnregisterClassW(u"TimedWindow", nullptr);
  }
  std::size_t CountOf(UINT_PTR id) const {
    return static_cast<std::size_t>(
        std::count_if(ticks.begin(), ticks.end(), [id](const Tick& t) { return t.id == id; }));
  }
  HWND window = nullptr;
};

// The animation timer: its period must hold on average, not round up to a coarser one.
TEST_F(TimersTest, A23MillisecondTimerTicksEvery23MillisecondsOnAverage) {
  ASSERT_EQ(SetTimer(window, 1, 23, nullptr), 1u);
  ASSERT_TRUE(WaitForTicks([] { return ticks.size() >= 41; }, 3000));
  // 41 ticks span 40 periods, 920 ms at 23 ms each.
  double average = std::chrono::duration<double, std::milli>(ticks[40].at - ticks[0].at).count() / 40;
  EXPECT_GT(average, 20.0);
  EXPECT_LT(average, 27.0);
}

TEST_F(TimersTest, EachTimerDeliversItsOwnIdUntilKilled) {
  SetTimer(window, 1, 10, nullptr);
  SetTimer(window, 3, 15, nullptr);
  SetTimer(window, 3, 15, nullptr);  // restarting an id keeps one timer
  ASSERT_TRUE(WaitForTicks([this] { return CountOf(3) >= 6; }, 2000));
  // Six ticks at 15 ms take 90 ms, in which id 1 ticks about nine times. Were id 3 doubled, it
  // would reach six in about 45 ms, ahead of id 1's four.
  EXPECT_LT(CountOf(3), CountOf(1)) << "a restarted id must not run twice";
  EXPECT_TRUE(KillTimer(window, 1));
  EXPECT_FALSE(KillTimer(window, 1));
  std::size_t ones = CountOf(1);
  PumpMessages(60);
  EXPECT_EQ(CountOf(1), ones);
  EXPECT_GT(CountOf(3), 6u);
}

TEST_F(TimersTest, DestroyingTheWindowStopsItsTimers) {
  SetTimer(window, 4, 5, nullptr);
  DestroyWindow(window);
  // Long enough for eight ticks of 5 ms, had the timer lived on.
  PumpMessages(40);
  EXPECT_TRUE(ticks.empty());
}

}  // namespace
