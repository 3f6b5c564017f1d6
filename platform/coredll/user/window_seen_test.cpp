// While a window cannot be seen it is not painted and its timers wake it every two seconds;
// here minimized, as the toolkit reports it on any display (window_seen_x11_test.cpp covers
// what only an X server tells).
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QWidget>

#include <vector>

#include "user/seen_strip.h"
#include "user/window_seen.h"

namespace {

TEST(WindowSeenTest, AMinimizedWindowIsNotPaintedAndItsTimersWakeEveryTwoSecondsUntilShownAgain) {
  SeenStrip strip;
  ASSERT_TRUE(strip.FrameTimerBecomes(23));
  ASSERT_TRUE(strip.Painted());

  SetTimer(strip.item, 3, 60000, nullptr);  // a refresh every minute, already waiting a while
  PumpMessages(500);

  WindowWidget(strip.today)->showMinimized();
  ASSERT_TRUE(PumpMessagesUntil(
      [&] {
        return strip.RunningPeriods() == std::vector<int>{UNSEEN_TIMER_PERIOD, 60000};
      },
      5000));
  EXPECT_EQ(strip.TimerAt(UNSEEN_TIMER_PERIOD)->timerType, Qt::VeryCoarseTimer) << "due on whole seconds";
  EXPECT_TRUE(strip.PaintsWithheld());
  SetTimer(strip.item, 2, 50, nullptr);  // set meanwhile: starts stretched
  EXPECT_EQ(strip.RunningPeriods(), (std::vector<int>{UNSEEN_TIMER_PERIOD, UNSEEN_TIMER_PERIOD, 60000}));

  WindowWidget(strip.today)->showNormal();
  EXPECT_TRUE(strip.Painted()) << "what was invalid is painted as soon as it can be seen";
  EXPECT_EQ(strip.RunningPeriods(), (std::vector<int>{23, 50, 60000}));
  EXPECT_EQ(strip.TimerAt(23)->timerType, Qt::PreciseTimer);
  EXPECT_LE(QAbstractEventDispatcher::instance()->remainingTime(strip.TimerAt(60000)->timerId), 59600)
      << "a long timer keeps its schedule throughout";
}

}  // namespace
