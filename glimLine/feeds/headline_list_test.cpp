/*
 * Checks the list through its public fields as well as its methods: searching by position, walking
 * the cursor, and copying and clearing. The lists are filled by Append, which leaves the cursor on
 * the last node, so a walk from the front has to begin with Rewind.
 */
#include "feeds/headline_list.h"

#include <gtest/gtest.h>

#include "coredll/strings.h"

namespace {
// Fills the caller's list and returns it by reference, as lists cannot be copied. Numbers run from
// 1 in the order given.
HeadlineList& ListOfRanges(HeadlineList& list, std::initializer_list<std::pair<unsigned, unsigned>> ranges) {
  int number = 1;
  for (auto [start, end] : ranges) list.Append(Headline(number++, start, end));
  return list;
}
}  // namespace

TEST(HeadlineList, FindByPositionIncludesBothEndsAndTakesTheFirstMatch) {
  HeadlineList list;
  EXPECT_FALSE(list.FindByPosition(1));
  EXPECT_EQ(list.Current(), nullptr);

  // The last two ranges overlap: 42 to 44 lie in both and give number 3, while 45 lies only in the
  // fourth.
  ListOfRanges(list, {{25, 25}, {33, 34}, {42, 44}, {42, 50}});
  const struct {
    unsigned position;
    int number;  // 0: no headline
  } cases[] = {{25, 1}, {24, 0}, {26, 0}, {33, 2}, {34, 2}, {35, 0}, {42, 3}, {44, 3}, {45, 4}, {51, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(list.FindByPosition(c.position), c.number != 0);
    if (c.number != 0) {
      EXPECT_EQ(list.Current()->number, c.number);
    } else {
      EXPECT_EQ(list.Current(), nullptr);
    }
  }
}

TEST(HeadlineList, CursorWalksAndStopsPastTheTail) {
  HeadlineList list;
  list.Rewind();
  list.Step();
  EXPECT_EQ(list.Current(), nullptr);

  ListOfRanges(list, {{1, 2}, {4, 5}});
  EXPECT_EQ(list.Current(), list.tail);
  EXPECT_EQ(list.previous, list.head);
  list.Rewind();
  EXPECT_EQ(list.Current(), list.head);
  EXPECT_EQ(list.previous, nullptr);
  list.Step();
  EXPECT_EQ(list.Current(), list.tail);
  list.Step();
  EXPECT_EQ(list.Current(), nullptr);
  EXPECT_EQ(list.previous, list.tail);
  // A step from a null cursor changes nothing.
  list.Step();
  EXPECT_EQ(list.Current(), nullptr);
}

TEST(HeadlineList, AppendCopiesTheRecordAndClearStartsAgain) {
  HeadlineList list;
  Headline scratch(7, 10, 20);
  wcscpy(scratch.link, u"http://127.0.0.1/a/7");
  wcscpy(scratch.title, u"A title");
  list.Append(scratch);
  // Wiping the source proves that the node holds its own copy of both texts.
  scratch.Reset();
  EXPECT_EQ(scratch.number, 0);
  EXPECT_EQ(scratch.link[0], 0);

  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.head, list.tail);
  EXPECT_EQ(list.head->next, nullptr);
  EXPECT_EQ(list.head->number, 7);
  EXPECT_EQ(std::u16string(list.head->link), u"http://127.0.0.1/a/7");
  EXPECT_EQ(std::u16string(list.head->title), u"A title");

  list.Clear();
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
  EXPECT_EQ(list.Current(), nullptr);
  // Numbers and links start afresh, with nothing left over from the cleared node.
  ListOfRanges(list, {{3, 4}, {6, 8}, {9, 9}});
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(list.tail->number, 3);
  EXPECT_EQ(list.head->next->next, list.tail);
}
