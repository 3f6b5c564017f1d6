#include "news_merge.h"

#include <QSet>

#include <algorithm>
#include <numeric>
#include <unordered_set>

#include "html_text.h"
#include "line_budget.h"
#include "stable_hash.h"

namespace {

// Newest first, items without a time after those with one.
bool IsNewer(const FeedItem& a, const FeedItem& b) {
  if ((a.published == 0) != (b.published == 0)) return b.published == 0;
  return a.published > b.published;
}

// A feed's items newest first, in the feed's own order among equals: the feed as it is when it
// stands so already, else an order of its own.
class FeedCursor {
 public:
  FeedCursor(const std::vector<FeedItem>& items, std::size_t place) : items(items), place(place) {
    if (std::is_sorted(items.begin(), items.end(), IsNewer)) return;
    order.resize(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return IsNewer(items[a], items[b]); });
  }
  bool AtEnd() const { return at == items.size(); }
  const FeedItem& Current() const { return items[order.empty() ? at : order[at]]; }
  void Advance() { ++at; }
  // Whether this feed's current item comes after the other's: older, or as old in a later feed.
  bool IsAfter(const FeedCursor& other) const {
    return IsNewer(other.Current(), Current()) || (!IsNewer(Current(), other.Current()) && place > other.place);
  }

 private:
  const std::vector<FeedItem>& items;
  std::size_t place;  // among the feeds
  std::vector<std::size_t> order;
  std::size_t at = 0;
};

// The headline of an item: its title; else, if it has a link, the start of its story or the
// link itself; empty for an item with neither title nor link.
std::string MakeTitle(const FeedItem& item) {
  std::string title = MakePageText(ConvertHtmlToText(item.title, TextForm::Line));
  if (title.empty() && !item.link.isEmpty()) {
    title = MakePageText(ConvertHtmlToText(item.content, TextForm::Line));
    if (title.empty()) title = MakePageText(item.link);
  }
  return ShortenText(title, TITLE_LIMIT);
}

// True the first time an item's guid or id, and its link, are seen.
bool IsFirstSeen(const FeedItem& item, QSet<QString>& seen) {
  if ((!item.id.isEmpty() && seen.contains(item.id)) || (!item.link.isEmpty() && seen.contains(item.link)))
    return false;
  if (!item.id.isEmpty()) seen.insert(item.id);
  if (!item.link.isEmpty()) seen.insert(item.link);
  return true;
}

// A positive number that stays with the item from refresh to refresh and from run to run,
// different from the others of its list.
int MakeId(const FeedItem& item, const std::vector<NewsItem>& taken) {
  const QByteArray bytes = !item.id.isEmpty()     ? item.id.toUtf8()
                           : !item.link.isEmpty() ? item.link.toUtf8()
                                                  : item.title;
  int id = static_cast<int>(HashKeys(0, std::string_view(bytes.constData(), bytes.size())) % 0x7FFFFFFE) + 1;
  while (std::any_of(taken.begin(), taken.end(), [id](const NewsItem& other) { return other.id == id; }))
    id = id % 0x7FFFFFFE + 1;
  return id;
}

}  // namespace

// The feeds are merged item by item, newest first, from a heap of their current items, so
// that a merge looks only at the items that reach the line and at each feed once, however
// many feeds and items there are.
std::vector<NewsItem> MergeFeeds(const std::vector<const std::vector<FeedItem>*>& feeds) {
  std::vector<FeedCursor> cursors;
  cursors.reserve(feeds.size());
  for (const std::vector<FeedItem>* feed : feeds)
    if (!feed->empty()) cursors.emplace_back(*feed, cursors.size());
  const auto isAfter = [](const FeedCursor* a, const FeedCursor* b) { return a->IsAfter(*b); };
  std::vector<FeedCursor*> heap;
  for (FeedCursor& cursor : cursors) heap.push_back(&cursor);
  std::make_heap(heap.begin(), heap.end(), isAfter);

  std::vector<NewsItem> headlines;
  std::vector<const FeedItem*> sources;
  QSet<QString> seen;
  std::unordered_set<std::string> seenTitles;  // of the items with neither guid nor link
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), isAfter);
    FeedCursor* cursor = heap.back();
    const FeedItem* item = &cursor->Current();
    cursor->Advance();
    if (cursor->AtEnd())
      heap.pop_back();
    else
      std::push_heap(heap.begin(), heap.end(), isAfter);
    if (!IsFirstSeen(*item, seen)) continue;
    // The HTML of a title is read here, for the items the merge reaches alone.
    std::string title = MakeTitle(*item);
    if (title.empty()) continue;
    if (item->id.isEmpty() && item->link.isEmpty() && !seenTitles.insert(title).second) continue;
    headlines.push_back({std::move(title), {}, item->link.toStdString(), item->published, MakeId(*item, headlines)});
    if (CountShownHeadlines(headlines) < headlines.size()) {
      headlines.pop_back();
      break;
    }
    sources.push_back(item);
  }
  // Only the stories of the headlines kept are converted, the costly part of reading a feed,
  // and of a long story only as much as a story page can show.
  for (std::size_t i = 0; i < headlines.size(); ++i)
    headlines[i].story =
        MakePageText(ConvertHtmlToText(sources[i]->content, TextForm::Paragraphs), TextForm::Paragraphs);
  return headlines;
}

void PutNewestFirst(std::vector<FeedItem>& items) { std::stable_sort(items.begin(), items.end(), IsNewer); }
