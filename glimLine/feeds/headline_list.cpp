/*
 * Keeps headlines in a singly linked list that owns its nodes, and walks them with a cursor and
 * the node before it. Append copies a record to the tail, and the position search rewinds and
 * steps until a range matches. Clear frees the nodes, also on destruction.
 */
#include "feeds/headline_list.h"

#include <cassert>
#include <new>

#include "coredll/strings.h"

Headline::Headline(std::int32_t number, std::uint32_t start, std::uint32_t end)
    : number(number), start(start), end(end) {}

// Meant for a record outside a list: on a linked node it would cut off the followers.
void Headline::Reset() {
  next = nullptr;
  number = 0;
  start = 0;
  end = 0;
  for (WCHAR& c : link) c = 0;
  for (WCHAR& c : title) c = 0;
}

HeadlineList::~HeadlineList() { Clear(); }

// Copies a text up to and including its terminator, never past the field.
static void CopyHeadlineText(WCHAR (&destination)[HEADLINE_TEXT_CHARS], const WCHAR (&source)[HEADLINE_TEXT_CHARS]) {
  std::size_t i = 0;
  for (; i + 1 < HEADLINE_TEXT_CHARS && source[i] != 0; ++i) destination[i] = source[i];
  destination[i] = 0;
}

void HeadlineList::Append(const Headline& record) {
  Headline* node = new (std::nothrow) Headline(record.number, record.start, record.end);
  if (node == nullptr) return;
  CopyHeadlineText(node->link, record.link);
  CopyHeadlineText(node->title, record.title);
  assert((head == nullptr) == (tail == nullptr) && (tail == nullptr || tail->next == nullptr));
  // Taken before the tail moves on, so that previous->next is the new cursor, as Step asserts.
  previous = tail;
  if (head == nullptr) {
    head = node;
  } else {
    tail->next = node;
  }
  tail = node;
  cursor = node;
  ++count;
}

void HeadlineList::Clear() {
  Headline* node = head;
  while (node != nullptr) {
    // Read before the delete, since the node is gone afterwards.
    Headline* following = node->next;
    delete node;
    node = following;
  }
  count = 0;
  head = tail = previous = cursor = nullptr;
}

void HeadlineList::Rewind() {
  if (head == nullptr) return;
  cursor = head;
  previous = nullptr;
}

void HeadlineList::Step() {
  if (cursor == nullptr) return;
  assert(previous == nullptr || previous->next == cursor);
  previous = cursor;
  cursor = cursor->next;
}

Headline* HeadlineList::Current() const { return cursor; }

bool HeadlineList::FindByPosition(std::uint32_t position) {
  Rewind();
  while (cursor != nullptr) {
    if (cursor->start <= position && position <= cursor->end) return true;
    Step();
  }
  // After a miss the cursor is null, not where it stood before.
  return false;
}
