// Reading a news feed as feed readers read it: RSS 0.90 to 0.94, 1.0 and 2.0 (with or
// without a namespace on the root), Atom 0.3 and 1.0, in whatever encoding (see
// feed_decoding.h). A feed that is not well-formed is read again with its common faults
// mended and libxml2's recovery (see xml_repair.h), and refused only when nothing that can be
// a headline comes of it. Nothing is fetched and nothing declared in a document type is
// expanded: a feed that declares entities is refused, as is one larger than the upstream body
// limit or nested deeper than any feed is (see xml_events.h).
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
  // UTF-8 HTML: a title the feed gives as plain text is escaped. Empty when the item has none.
  // Of title, dc:title and media:title, the first there is.
  QByteArray title;
  QByteArray content;          // UTF-8 HTML: the full content where the feed has it, else the description or summary
  QString link;                // an absolute http or https address, or empty
  QString id;                  // guid, id or rdf:about, or empty
  std::int64_t published = 0;  // Unix seconds, 0 when the item gives no time
};

struct FeedReading {
  std::vector<FeedItem> items;  // in the feed's order
  QString error;                // why the feed was refused; empty when it was read
  QString undeclared;           // the encoding read, where it is not the declared one; else empty
  QString repaired;             // the first fault of a feed that was not well-formed, read with repairs; else empty
};

// `contentType` is the answer's Content-Type header, empty when there was none. An item's
// link is resolved against the xml:base in force, then against `address`, whose user
// information no item's link takes; a link to the feed itself is none.
FeedReading ReadFeed(const QByteArray& body, const QByteArray& contentType, const QUrl& address);
