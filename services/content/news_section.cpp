/*
 * Looks up a requested name by a linear scan of its news service's constant table and hands out a
 * pointer into that table, which stays valid for the whole run.
 */
#include "news_section.h"

namespace {

// The ticker asks news service 1 for its Sports category with "cat=health".
constexpr NewsSection SERVICE1_SECTIONS[] = {
    {1, "international", FeedCategory::World, "International"},
    {1, "us", FeedCategory::Local, "U.S."},
    {1, "money", FeedCategory::Business, "Money"},
    {1, "health", FeedCategory::Sports, "Health"},
    {1, "entertainment", FeedCategory::Entertainment, "Entertainment"},
};

constexpr NewsSection SERVICE2_SECTIONS[] = {
    {2, "NYT_HomePage", FeedCategory::World, "Top News"}, {2, "National", FeedCategory::Local, "National"},
    {2, "Business", FeedCategory::Business, "Business"},  {2, "Movies", FeedCategory::Entertainment, "Movies"},
    {2, "Sports", FeedCategory::Sports, "Sports"},
};

// The comparison is exact, capitals included: "Sports" is found for service 2, "sports" gives
// null. The reference parameter keeps the returned pointer inside the static table.
template <typename Sections>
const NewsSection* FindSection(const Sections& sections, std::string_view name) {
  for (const NewsSection& section : sections)
    if (section.name == name) return &section;
  return nullptr;
}

}  // namespace

const NewsSection* FindService1Section(std::string_view cat) { return FindSection(SERVICE1_SECTIONS, cat); }

const NewsSection* FindService2Section(std::string_view name) { return FindSection(SERVICE2_SECTIONS, name); }
