#include "news_merge.h"

#include <QSet>

#include <algorithm>

#include "line_budget.h"
#include "page_text.h"
#include "stable_hash.h"

namespace {

// The items of every feed, newest first; a stable sort keeps the feeds' order among equals.
std::vector<const FeedItem*> SortNewestFirst(const std::vector<const std::vector<FeedItem>*>& feeds) {
  std::vector<const FeedItem*> items;
  for (const std::vector<FeedItem>* feed : feeds)
    for (const FeedItem& item : *feed) items.push_back(&item);
  std::stable_sort(items.begin(), items.end(), [](const FeedItem* a, const FeedItem* b) {
    if ((a->published == 0) != (b->published == 0)) return b->published == 0;
    return a->published > b->published;
  });
  return items;
}

// True the first time an item's guid or id, and its link, are seen.
bool IsFirstSeen(const FeedItem& item, QSet<QString>& seen) {
  if ((!item.id.isEmpty() && seen.contains(item.id)) || (!item.link.isEmpty() && seen.contains(item.link)))
    return false;
  if (!item.id.isEmpty()) seen.insert(item.id);
  if (!item.link.isEmpty()) seen.insert(item.link);
  return true;
}

// The start of an HTML text, cut before a tag so that no tag is cut in two.
QString CutHtml(const QString& html, qsizetype limit) {
  if (html.size() <= limit) return html;
  const qsizetype tag = html.lastIndexOf(u'<', limit);
  return html.left(tag > 0 ? tag : limit);
}

// A positive number that stays with the item from refresh to refresh and from run to run,
// different from the others of its list.
int MakeId(const FeedItem& item, const std::vector<NewsItem>& taken) {
  const QString& key = !item.id.isEmpty() ? item.id : !item.link.isEmpty() ? item.link : item.title;
  const QByteArray bytes = key.toUtf8();
  int id = static_cast<int>(HashKeys(0, std::string_view(bytes.constData(), bytes.size())) % 0x7FFFFFFE) + 1;
  while (std::any_of(taken.begin(), taken.end(), [id](const NewsItem& other) { return other.id == id; }))
    id = id % 0x7FFFFFFE + 1;
  return id;
}

}  // namespace

std::vector<NewsItem> MergeFeeds(const std::vector<const std::vector<FeedItem>*>& feeds) {
  std::vector<NewsItem> headlines;
  std::vector<const FeedItem*> sources;
  QSet<QString> seen;
  for (const FeedItem* item : SortNewestFirst(feeds)) {
    if (!IsFirstSeen(*item, seen)) continue;
    std::string title = ShortenText(MakePageText(item->title), TITLE_LIMIT);
    if (title.empty()) continue;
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
    headlines[i].story = MakePageText(ConvertHtmlToText(CutHtml(sources[i]->content, STORY_HTML_LIMIT)));
  return headlines;
}
