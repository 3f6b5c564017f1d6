#include "host/load_item_icons.h"

#include <gtest/gtest.h>

#include "host/host_variables.h"
#include "resources/resource_ids.h"
#include "testing/icon_pixels.h"

namespace {

// Each loaded handle is checked by what it draws against a fresh load of the expected id
// (the frames and arrows all look different, see the resource table's tests).
TEST(LoadItemIconsTest, FillsSpinnerFramesInOrderAndArrowsLeftFirst) {
  hInstance = PluginResources();
  LoadItemIcons();
  for (int i = 0; i < SPINNER_ICON_COUNT; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(spinnerIcons[i], nullptr);
    EXPECT_EQ(IconPixels(spinnerIcons[i]), ResourceIconPixels(263 + i));
  }
  const WORD arrowIds[ARROW_ICON_COUNT] = {293, 294, 295, 290, 291, 292};
  for (int i = 0; i < ARROW_ICON_COUNT; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(arrowIcons[i], nullptr);
    EXPECT_EQ(IconPixels(arrowIcons[i]), ResourceIconPixels(arrowIds[i]));
  }
}

}  // namespace
