// While a window cannot be seen it is not painted and its timers wake at most once a second;
// here minimized, as the toolkit reports it on any display (window_seen_x11_test.cpp covers
// what only an X server tells).
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QWidget>

#include <vector>

#include "seen_strip.h"

namespace {

TEST(WindowSeenTest, AMinimizedWindowIsNotPaintedAndItsTimersWakeOnceASecondUntilShownAgain) {
  SeenStrip strip;
  ASSERT_TRUE(strip.FrameTimerBecomes(23));
  ASSERT_TRUE(strip.Painted());

  SetTimer(strip.item, 3, 60000, nullptr);  // a refresh every minute, already waiting a while
  PumpMessages(500);

  WindowWidget(strip.today)->showMinimized();
  ASSERT_TRUE(PumpMessagesUntil([&] { return strip.RunningPeriods() == std::vector<int>{1000, 60000}; }, 5000));
  EXPECT_EQ(strip.TimerAt(1000)->timerType, Qt::VeryCoarseTimer) << "due on whole seconds";
  EXPECT_TRUE(strip.PaintsWithheld());
  SetTimer(strip.item, 2, 50, nullptr);  // set meanwhile: starts stretched
  EXPECT_EQ(strip.RunningPeriods(), (std::vector<int>{1000, 1000, 60000}));

  WindowWidget(strip.today)->showNormal();
  EXPECT_TRUE(strip.Painted()) << "what was invalid is painted as soon as it can be seen";
  EXPECT_EQ(strip.RunningPeriods(), (std::vector<int>{23, 50, 60000}));
  EXPECT_EQ(strip.TimerAt(23)->timerType, Qt::PreciseTimer);
  EXPECT_LE(QAbstractEventDispatcher::instance()->remainingTime(strip.TimerAt(60000)->timerId), 59600)
      << "a long timer keeps its schedule throughout";
}

}  // namespace
