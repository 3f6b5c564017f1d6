/*
 * Checks the resource table through the calls a program uses to load strings, icons and bitmaps.
 * PngSize reads only the size a PNG declares, while the icon tests compare decoded pixels from
 * ResourceIconPixels, 16 to a row. The loops rely on the icon numbers being consecutive.
 */
#include "resources/resource_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "coredll/gdi.h"
#include "coredll/icons.h"
#include "resources/resource_ids.h"
#include "testing/icon_pixels.h"

namespace {

struct ImageSize {
  std::uint32_t width;
  std::uint32_t height;
};

// The size a PNG resource declares in its header chunk (big-endian, after the signature
// and the chunk's length and type).
ImageSize PngSize(WORD id, LPCWSTR type) {
  HRSRC resource = FindResourceW(PluginResources(), MAKEINTRESOURCEW(id), type);
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(PluginResources(), resource)));
  // Signature, length and type take 8 + 4 + 4 bytes, so the width starts at 16 and the height ends
  // at 23. Missing or shorter data gives 0 x 0, which fails the size checks without reading past
  // the end.
  if (!bytes || SizeofResource(PluginResources(), resource) < 24) return {0, 0};
  // Each byte is widened before its shift; 0, 0, 0, 187 gives 187.
  auto number = [bytes](int at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           std::uint32_t{bytes[at + 3]};
  };
  return {number(16), number(20)};
}

TEST(ResourceTableTest, StringsHoldTheItemClassAndTitle) {
  WCHAR text[100];
  // The returned length leaves out the terminator.
  EXPECT_EQ(LoadStringW(PluginResources(), STRING_ITEM_CLASS_NAME, text, 100), 21);
  EXPECT_EQ(std::u16string(text), u"glimLine main program");
  EXPECT_EQ(LoadStringW(PluginResources(), STRING_ITEM_WINDOW_TITLE, text, 100), 8);
  EXPECT_EQ(std::u16string(text), u"glimLine");
}

TEST(ResourceTableTest, EveryIconIs16By16AndTheBannerIs187By52) {
  // Runs through 263 to 295: the spinner frames, then three states for each arrow.
  for (WORD id = ICON_SPINNER_FIRST; id <= ICON_LEFT_ARROW + 2; ++id) {
    SCOPED_TRACE(id);
    const ImageSize size = PngSize(id, RT_ICON);
    EXPECT_EQ(size.width, 16u);
    EXPECT_EQ(size.height, 16u);
  }
  const ImageSize banner = PngSize(BITMAP_BANNER, RT_BITMAP);
  EXPECT_EQ(banner.width, 187u);
  EXPECT_EQ(banner.height, 52u);

  // The header only declares a size; loading the bitmap shows that the image really decodes to it.
  HBITMAP bitmap = LoadBitmapW(PluginResources(), MAKEINTRESOURCEW(BITMAP_BANNER));
  BITMAP loaded = {};
  ASSERT_EQ(GetObjectW(bitmap, sizeof loaded, &loaded), static_cast<int>(sizeof loaded));
  EXPECT_EQ(loaded.bmWidth, 187);
  EXPECT_EQ(loaded.bmHeight, 52);
  DeleteObject(bitmap);
}

// One full turn: every frame differs from every other, each is see-through at its corners
// (the mask) and drawn in its middle.
TEST(ResourceTableTest, SpinnerFramesAreDistinctAndMasked) {
  // A set drops equal frames, so its size reaches 289 - 263 + 1 = 27 only when all of them differ.
  std::set<std::vector<COLORREF>> frames;
  for (WORD id = ICON_SPINNER_FIRST; id <= ICON_SPINNER_LAST; ++id) {
    SCOPED_TRACE(id);
    const std::vector<COLORREF> pixels = ResourceIconPixels(id);
    EXPECT_EQ(pixels[0], ICON_BACKGROUND);
    EXPECT_EQ(pixels[255], ICON_BACKGROUND);
    // Row 8, column 8.
    EXPECT_NE(pixels[8 * 16 + 8], ICON_BACKGROUND);
    frames.insert(pixels);
  }
  EXPECT_EQ(frames.size(), static_cast<std::size_t>(ICON_SPINNER_LAST - ICON_SPINNER_FIRST + 1));
}

// Left arrows are the right arrows mirrored; the three states of a button all differ.
TEST(ResourceTableTest, LeftArrowsMirrorRightArrowsAndStatesDiffer) {
  for (WORD state = 0; state < 3; ++state) {
    SCOPED_TRACE(state);
    const std::vector<COLORREF> right = ResourceIconPixels(ICON_RIGHT_ARROW + state);
    std::vector<COLORREF> mirrored = ResourceIconPixels(ICON_LEFT_ARROW + state);
    // Reverses each row in place and leaves the order of the rows alone.
    for (int row = 0; row < 16; ++row) std::reverse(mirrored.begin() + row * 16, mirrored.begin() + row * 16 + 16);
    EXPECT_EQ(mirrored, right);
    // The remainder closes the circle: 0 with 1, 1 with 2, 2 with 0, which covers every pair.
    EXPECT_NE(right, ResourceIconPixels(ICON_RIGHT_ARROW + (state + 1) % 3));
  }
}

}  // namespace
