// While a window cannot be seen it is not painted and its timers wake at most once a second;
// here minimized, as the toolkit reports it on any display (window_seen_x11_test.cpp covers
// what only an X server tells).
#include <gtest/gtest.h>

#include <QWidget>

#include <vector>

#include "seen_strip.h"

namespace {

TEST(WindowSeenTest, AMinimizedWindowIsNotPaintedAndItsTimersWakeOnceASecondUntilShownAgain) {
  SeenStrip strip;
  ASSERT_TRUE(strip.FrameTimerBecomes(23));
  ASSERT_TRUE(strip.Painted());

  WindowWidget(strip.today)->showMinimized();
  ASSERT_TRUE(strip.FrameTimerBecomes(1000));
  EXPECT_TRUE(strip.PaintsWithheld());
  // Timers set meanwhile start stretched; one longer than a second keeps its period.
  SetTimer(strip.item, 2, 50, nullptr);
  SetTimer(strip.item, 3, 60000, nullptr);
  EXPECT_EQ(strip.RunningPeriods(), (std::vector<int>{1000, 1000, 60000}));

  WindowWidget(strip.today)->showNormal();
  EXPECT_TRUE(strip.Painted()) << "what was invalid is painted as soon as it can be seen";
  EXPECT_EQ(strip.RunningPeriods(), (std::vector<int>{23, 50, 60000}));
}

}  // namespace
