// A news category's headlines from the items of its feeds: newest first (items without a time
// after those with one, in their feeds' order), each item once (a guid, id or link seen
// before drops it; an item with neither, a title seen before), as many as the ticker shows,
// titles and stories made into page text as a browser shows their HTML (the stories with
// their paragraphs). An item with neither title nor link is no headline.
#pragma once

#include <vector>

#include "content_model.h"
#include "feed_reader.h"

constexpr std::size_t TITLE_LIMIT = 200;  // bytes of page text; a longer title is shortened

std::vector<NewsItem> MergeFeeds(const std::vector<const std::vector<FeedItem>*>& feeds);

// Puts a feed's items in the order the merge takes them (newest first, the feed's own order
// among equals), in which it reads them without sorting them again.
void PutNewestFirst(std::vector<FeedItem>& items);
