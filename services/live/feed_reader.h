// Reading a news feed: RSS 2.0, RSS 1.0 (RDF) or Atom 1.0, with Qt's streaming XML reader.
// Nothing is fetched and nothing declared in a document type is expanded: a feed that
// declares entities is refused, as is one larger than the upstream body limit or nested
// deeper than any feed is.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <vector>

constexpr qsizetype FEED_SIZE_LIMIT = 4 * 1024 * 1024;
constexpr std::size_t FEED_ITEM_LIMIT = 1000;  // the first items of a longer feed are read
constexpr int FEED_NESTING_LIMIT = 256;        // elements open at once; a feed nested deeper is refused

struct FeedItem {
  QString title;               // plain text
  QString content;             // HTML: the full content where the feed has it, else the description or summary
  QString link;                // an absolute http or https address, or empty
  QString id;                  // guid, id or rdf:about, or empty
  std::int64_t published = 0;  // Unix seconds, 0 when the item gives no time
};

// The items of a feed, in the feed's order. False, with `error` saying why, for a body that is
// not a complete, well-formed feed. Relative links are resolved against `address`.
bool ReadFeed(const QByteArray& body, const QUrl& address, std::vector<FeedItem>& items, QString& error);

// Unix seconds of an RFC 822 or ISO 8601 time as feeds write them; 0 if it is neither.
std::int64_t ReadFeedTime(const QString& text);
