// The headlines of one news category: where each stands in the category's display text,
// the address of its story page and its title, in a singly linked list with one cursor.
#pragma once

#include <cstdint>

#include "coredll/types.h"

constexpr std::size_t HEADLINE_TEXT_CHARS = 4096;

struct Headline {
  Headline* next = nullptr;
  std::int32_t number = 0;  // item number on its page, from 1
  std::uint32_t start = 0;  // first character in the display text, counted from 1
  std::uint32_t end = 0;    // last character, counted from 1
  WCHAR link[HEADLINE_TEXT_CHARS] = {};
  WCHAR title[HEADLINE_TEXT_CHARS] = {};

  Headline() = default;
  Headline(std::int32_t number, std::uint32_t start, std::uint32_t end);
  void Reset();
};

struct HeadlineList {
  std::int32_t count = 0;
  Headline* head = nullptr;
  Headline* tail = nullptr;
  Headline* previous = nullptr;  // cursor before the last Step, or the tail before the last Append
  Headline* cursor = nullptr;

  HeadlineList() = default;
  HeadlineList(const HeadlineList&) = delete;
  HeadlineList& operator=(const HeadlineList&) = delete;
  ~HeadlineList();

  // Adds a copy of the record as the new last node; when no memory is left the headline is
  // dropped and the list stays as it was.
  void Append(const Headline& record);
  void Clear();
  void Rewind();
  void Step();
  Headline* Current() const;
  // Puts the cursor on the first node whose start..end (both included) holds the position.
  bool FindByPosition(std::uint32_t position);
};
