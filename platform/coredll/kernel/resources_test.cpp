/*
 * Checks resource lookup and string loading against one small module table built from static
 * arrays. Each lookup in that table goes through Instance(), which registers it and yields the
 * handle the functions take. The cases follow the chain from find to load, lock and size, and
 * compare addresses as well as values, since a data handle is the address of the entry's own
 * bytes.
 */
#include "coredll/resources.h"

#include <gtest/gtest.h>

#include <string>

#include "coredll/host.h"
#include "coredll/module.h"
#include "coredll/test_hooks.h"

namespace {

const char16_t title[] = u"glimLine";
const unsigned char icon[] = {0x89, 'P', 'N', 'G'};
const unsigned char banner[] = {1, 2, 3, 4, 5, 6};
const unsigned char dialog[] = {9};
// The title's size leaves out its terminator, 16 bytes for 8 characters, so the tests depend on
// LoadStringW adding one itself.
const DeviceResource resources[] = {
    {ResourceTypeString, 2, title, sizeof title - sizeof(char16_t)},
    {ResourceTypeString, 3, u"", 0},
    {ResourceTypeIcon, 263, icon, sizeof icon},
    {ResourceTypeBitmap, 130, banner, sizeof banner},
    {ResourceTypeDialog, 130, dialog, sizeof dialog},
};
const DeviceModuleDefinition definition = {nullptr, nullptr, 0, resources, sizeof resources / sizeof resources[0]};

HINSTANCE Instance() { return RegisterStaticModule(&definition); }

TEST(ResourcesTest, FoundByNumberAndType) {
  struct Case {
    unsigned id;
    LPCWSTR type;
    const void* data;
    DWORD size;
  };
  const Case cases[] = {
      {263, RT_ICON, icon, sizeof icon},
      {130, RT_BITMAP, banner, sizeof banner},
      {130, RT_DIALOG, dialog, sizeof dialog},  // same number, other type
      {263, RT_BITMAP, nullptr, 0},
      {264, RT_ICON, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HRSRC resource = FindResourceW(Instance(), MAKEINTRESOURCEW(c.id), c.type);
    // A missing entry's null handle passes through all three calls, giving null data and a size of
    // 0, so found and missing rows share these checks.
    EXPECT_EQ(LockResource(LoadResource(Instance(), resource)), c.data);
    EXPECT_EQ(SizeofResource(Instance(), resource), c.size);
    EXPECT_EQ(resource != nullptr, c.data != nullptr);
  }
}

TEST(ResourcesTest, NamesAsTextAndUnknownModulesFindNothing) {
  EXPECT_EQ(FindResourceW(Instance(), u"ICON", RT_ICON), nullptr);
  EXPECT_EQ(FindResourceW(Instance(), MAKEINTRESOURCEW(263), u"ICON"), nullptr);
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(263), RT_ICON), nullptr);
  int unknown = 0;
  EXPECT_EQ(FindResourceW(reinterpret_cast<HMODULE>(&unknown), MAKEINTRESOURCEW(263), RT_ICON), nullptr);
}

TEST(ResourcesTest, LoadStringStaysWithinTheBuffer) {
  struct Case {
    UINT id;
    int capacity;
    int copied;
    std::u16string text;
  };
  const Case cases[] = {
      {2, 100, 8, u"glimLine"}, {2, 9, 8, u"glimLine"},                    // exactly room for text and terminator
      {2, 8, 7, u"glimLin"},    {2, 1, 0, u""},         {3, 100, 0, u""},  // an empty string
      {4, 100, 0, u""},                                                    // a missing string
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    // One element more than the largest capacity, 100, so that reading buffer[c.capacity] below
    // stays in bounds.
    WCHAR buffer[101];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(LoadStringW(Instance(), c.id, buffer, c.capacity), c.copied);
    EXPECT_EQ(std::u16string(buffer), c.text);
    EXPECT_EQ(buffer[c.capacity], u'#');  // nothing written past the capacity
  }
  // With no room even for a terminator, the buffer is left as it was.
  WCHAR untouched[1] = {u'#'};
  EXPECT_EQ(LoadStringW(Instance(), 2, untouched, 0), 0);
  EXPECT_EQ(untouched[0], u'#');
}

}  // namespace
