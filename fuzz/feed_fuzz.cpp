// News feeds as the live services read them: any bytes as a feed, under any of a few
// Content-Types, decoded, read (again with repairs and the parser's recovery where they are
// not well-formed) and merged into a category's headlines; every item's title and story also
// made into page text. Every text that reaches a page must stay page text: no byte that could
// open a tag after a "<", no terminator, titles within their limit, ids positive and
// distinct.
#include <cstdint>
#include <cstdlib>
#include <set>

#include "feed_reader.h"
#include "html_text.h"
#include "news_merge.h"

namespace {

bool OpensTag(char c) { return c == '/' || c == '!' || c == '?' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void CheckPageText(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\0') __builtin_trap();
    if (text[i] == '<' && i + 1 < text.size() && OpensTag(text[i + 1])) __builtin_trap();
  }
}

// The Content-Type of an input, chosen by its length so that a seed keeps its bytes as they are.
QByteArray ChooseContentType(std::size_t size) {
  static const char* const types[] = {"",
                                      "application/rss+xml; charset=utf-8",
                                      "text/xml; charset=\"windows-1251\"",
                                      "text/xml; charset=shift_jis",
                                      "application/atom+xml; charset=utf-16",
                                      "text/html; charset=bogus"};
  return types[size % (sizeof types / sizeof *types)];
}

constexpr std::size_t CONVERTED_ITEMS = 50;  // items whose texts are all converted, beyond the merge's

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const FeedReading reading = ReadFeed(body, ChooseContentType(size), QUrl("https://wire.example/feed.xml"));
  if (!reading.error.isEmpty()) return 0;
  if (reading.items.size() > FEED_ITEM_LIMIT) __builtin_trap();
  std::set<int> ids;
  for (const NewsItem& headline : MergeFeeds({&reading.items})) {
    if (headline.title.empty() || headline.title.size() > TITLE_LIMIT) __builtin_trap();
    if (headline.id <= 0 || !ids.insert(headline.id).second) __builtin_trap();
    CheckPageText(headline.title);
    CheckPageText(headline.story);
  }
  for (std::size_t i = 0; i < reading.items.size() && i < CONVERTED_ITEMS; ++i) {
    const FeedItem& item = reading.items[i];
    CheckPageText(MakePageText(ConvertHtmlToText(item.title, TextForm::Line)));
    CheckPageText(MakePageText(ConvertHtmlToText(item.content, TextForm::Paragraphs), TextForm::Paragraphs));
    if (!item.link.isEmpty() && !item.link.startsWith(QLatin1String("http"))) __builtin_trap();
  }
  return 0;
}
