// The strut a docked strip asks for: its height from its edge of the root window, across the
// strip's own span, whatever screen of the root window it lies on.
#include "display/bar_place.h"
#include "display/x11_dock.h"

#include <gtest/gtest.h>

namespace {

TEST(StripStrut, ReservesTheStripsEdgeAcrossItsSpan) {
  const struct Case {
    const char* what;
    QRect strip;
    int rootHeight;
    bool bottom;
    StrutPartial strut;
  } cases[] = {
      {"top of one screen", {0, 0, 1920, 20}, 1080, false, {0, 0, 20, 0, 0, 0, 0, 0, 0, 1919, 0, 0}},
      {"bottom of one screen", {0, 1060, 1920, 20}, 1080, true, {0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 1919}},
      {"top of the right screen", {1920, 0, 1280, 20}, 1200, false, {0, 0, 20, 0, 0, 0, 0, 0, 1920, 3199, 0, 0}},
      // A screen shorter than the root window: the strut counts from the root window's bottom.
      {"bottom of a shorter screen", {1920, 1004, 1280, 20}, 1200, true, {0, 0, 0, 196, 0, 0, 0, 0, 0, 0, 1920, 3199}},
      {"a strip 40 pixels high", {0, 0, 800, 40}, 600, false, {0, 0, 40, 0, 0, 0, 0, 0, 0, 799, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(StripStrut(c.strip, c.rootHeight, c.bottom), c.strut) << c.what;
}

// Dialogs of a strip open beside it, on the rest of its screen's available area.
TEST(AreaBesideStrip, IsTheLargerPartOfTheAvailableAreaAboveOrBelowTheStrip) {
  const struct Case {
    const char* what;
    QRect available, strip, area;
  } cases[] = {
      {"strip at the top", {0, 0, 1920, 1080}, {0, 0, 1920, 20}, {0, 20, 1920, 1060}},
      {"strip at the bottom", {0, 0, 1920, 1080}, {0, 1060, 1920, 20}, {0, 0, 1920, 1060}},
      {"strut already left out", {0, 20, 1920, 1060}, {0, 0, 1920, 20}, {0, 20, 1920, 1060}},
      {"a panel below as well", {1920, 0, 1280, 990}, {1920, 1004, 1280, 20}, {1920, 0, 1280, 990}},
      {"strip in the middle", {0, 0, 800, 600}, {0, 400, 800, 20}, {0, 0, 800, 400}},
      {"nothing left", {0, 0, 800, 20}, {0, 0, 800, 20}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(AreaBesideStrip(c.available, c.strip), c.area) << c.what;
}

}  // namespace

namespace {

// The device's screen of a bar: the Today window's size, against the bar on the side where
// there is room, centred under the press where the screen allows.
TEST(DeviceScreenBesideBar, LiesAgainstTheBarUnderThePressAndWithinTheScreen) {
  const QSize size(240, 320);
  const struct Case {
    const char* what;
    QRect besideBar, bar;
    int pressX;
    QRect screen;
  } cases[] = {
      {"below a top bar, under the press", {0, 20, 1920, 1060}, {0, 0, 1920, 20}, 1000, {880, 20, 240, 320}},
      {"above a bottom bar", {0, 0, 1920, 1060}, {0, 1060, 1920, 20}, 1000, {880, 740, 240, 320}},
      {"a press near the left edge", {0, 20, 1920, 1060}, {0, 0, 1920, 20}, 10, {0, 20, 240, 320}},
      {"a press near the right edge", {0, 20, 1920, 1060}, {0, 0, 1920, 20}, 1915, {1680, 20, 240, 320}},
      {"the right of two screens", {1920, 20, 1280, 1004}, {1920, 0, 1280, 20}, 3100, {2960, 20, 240, 320}},
  };
  for (const Case& c : cases) EXPECT_EQ(DeviceScreenBesideBar(c.besideBar, c.bar, size, c.pressX), c.screen) << c.what;
}

TEST(WholeWithin, MovesAWindowAsLittleAsItTakesToBeWholeInTheArea) {
  const QRect area(0, 20, 1920, 1060);
  const struct Case {
    const char* what;
    QRect window, placed;
  } cases[] = {
      {"already whole", {100, 100, 300, 200}, {100, 100, 300, 200}},
      {"past the right edge", {1800, 100, 300, 200}, {1620, 100, 300, 200}},
      {"over the bar above", {100, 0, 300, 200}, {100, 20, 300, 200}},
      {"past the bottom", {100, 1000, 300, 200}, {100, 880, 300, 200}},
      {"wider than the area keeps its left edge in it", {-50, 100, 2000, 200}, {0, 100, 2000, 200}},
  };
  for (const Case& c : cases) EXPECT_EQ(WholeWithin(c.window, area), c.placed) << c.what;
}

}  // namespace
