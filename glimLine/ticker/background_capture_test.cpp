/*
 * Counts the paints that the captures cost, at the start and after a move, and compares the
 * strip's lowest rows with the Today pattern at the item's place. Each capture takes two item
 * paints and one Today paint, so six captures and one frame make thirteen item paints.
 */
#include "ticker/background_capture.h"

#include <gtest/gtest.h>

#include "testing/painting_fixture.h"

namespace {

using namespace painting_fixture;

TEST_F(TickerPaintingTest, TheFirstPaintsCaptureSixTimesWhereverTheItemStands) {
  for (int itemY : {0, ITEM_Y}) {
    SCOPED_TRACE(itemY);
    // Each pass needs fresh windows and state, so it runs the fixture's set-up and tear-down
    // itself.
    SetUp();
    Start(itemY);
    EXPECT_EQ(itemPaints, 13);
    EXPECT_EQ(todayPaints, 6);
    HDC strip = GetDC(hwndItem);
    for (int y = 17; y < 20; ++y) EXPECT_TRUE(ShowsBackground(strip, 5, y)) << y;
    ReleaseDC(hwndItem, strip);
    TearDown();
  }
}

TEST_F(TickerPaintingTest, AMoveCostsSixCapturesThenTheLineGoesOnWhereItWas) {
  Start();
  for (int i = 0; i < 25; ++i) Frame();
  ASSERT_EQ(scrollStep, 3u);
  const std::uint32_t offset = scrollOffset;
  const std::uint32_t counter = spinnerCounter;
  MoveWindow(hwndItem, ITEM_X, 90, W, 20, FALSE);
  todayPaints = itemPaints = 0;
  EXPECT_EQ(FramesUntil([&] { return scrollOffset != offset; }), 13);
  EXPECT_EQ(todayPaints, 6);
  EXPECT_EQ(spinnerCounter, counter + 1) << "no frame drawn during the captures";
  EXPECT_EQ(scrollOffset, offset + 3);
  EXPECT_EQ(itemOrigin.y, 90);
  HDC strip = GetDC(hwndItem);
  for (int y = 17; y < 20; ++y) EXPECT_TRUE(ShowsBackground(strip, 20, y)) << "the background of the new place";
  ReleaseDC(hwndItem, strip);
}

}  // namespace
