// News feeds as the live services read them: any bytes as a feed, read and merged into a
// category's headlines. Every text that reaches a page must stay page text: no byte that
// could open a tag after a "<", no terminator, titles within their limit, ids positive and
// distinct.
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <set>

#include "feed_reader.h"
#include "news_merge.h"

namespace {

bool OpensTag(char c) { return c == '/' || c == '!' || c == '?' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void CheckPageText(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\0') __builtin_trap();
    if (text[i] == '<' && i + 1 < text.size() && OpensTag(text[i + 1])) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The HTML conversion of stories needs the toolkit's text classes, which need an application.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication application(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  std::vector<FeedItem> items;
  QString error;
  if (!ReadFeed(body, QUrl("https://wire.example/feed.xml"), items, error)) return 0;
  std::set<int> ids;
  for (const NewsItem& headline : MergeFeeds({&items})) {
    if (headline.title.empty() || headline.title.size() > TITLE_LIMIT) __builtin_trap();
    if (headline.id <= 0 || !ids.insert(headline.id).second) __builtin_trap();
    CheckPageText(headline.title);
    CheckPageText(headline.story);
  }
  return 0;
}
