#include "feed_reader.h"

#include <QBuffer>
#include <QDateTime>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "page_text.h"

namespace {

const QString ATOM = QStringLiteral("http://www.w3.org/2005/Atom");
const QString RSS1 = QStringLiteral("http://purl.org/rss/1.0/");
const QString RDF = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString CONTENT = QStringLiteral("http://purl.org/rss/1.0/modules/content/");
const QString DUBLIN_CORE = QStringLiteral("http://purl.org/dc/elements/1.1/");

enum class FeedFormat { Rss2, Rdf, Atom };

// Qt's streaming reader with the depth of open elements counted. Every read of a feed goes
// through it and none recurses, so a deeply nested document costs no stack; one nested deeper
// than the limit ends in an error that says so.
class FeedXml {
 public:
  explicit FeedXml(QIODevice* device) : xml(device) {}

  QXmlStreamReader::TokenType Next() {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::StartElement && ++depth > FEED_NESTING_LIMIT)
      xml.raiseError(QStringLiteral("elements nested deeper than %1").arg(FEED_NESTING_LIMIT));
    else if (token == QXmlStreamReader::EndElement)
      --depth;
    return xml.hasError() ? QXmlStreamReader::Invalid : token;
  }

  // The next child of the current element; false at the element's end.
  bool NextStartElement() {
    for (;;) {
      const QXmlStreamReader::TokenType token = Next();
      if (token == QXmlStreamReader::StartElement) return true;
      if (token == QXmlStreamReader::EndElement || token == QXmlStreamReader::Invalid) return false;
    }
  }

  // Reads past the end of the current element.
  void SkipElement() {
    for (const int level = depth; depth >= level && Next() != QXmlStreamReader::Invalid;) {
    }
  }

  // The text of the current element with that of its children, trimmed; the reader then
  // stands at the element's end.
  QString ReadText() {
    QString text;
    for (const int level = depth; depth >= level;) {
      const QXmlStreamReader::TokenType token = Next();
      if (token == QXmlStreamReader::Characters || token == QXmlStreamReader::EntityReference)
        text += xml.text();
      else if (token == QXmlStreamReader::Invalid)
        break;
    }
    return text.trimmed();
  }

  QXmlStreamReader xml;

 private:
  int depth = 0;
};

bool FindFormat(const QXmlStreamReader& xml, FeedFormat& format) {
  const auto name = xml.name();
  const auto space = xml.namespaceUri();
  if (space.isEmpty() && name == u"rss")
    format = FeedFormat::Rss2;
  else if (space == RDF && name == u"RDF")
    format = FeedFormat::Rdf;
  else if (space == ATOM && name == u"feed")
    format = FeedFormat::Atom;
  else
    return false;
  return true;
}

bool IsItem(const QXmlStreamReader& xml, FeedFormat format) {
  switch (format) {
    case FeedFormat::Rss2:
      return xml.namespaceUri().isEmpty() && xml.name() == u"item";
    case FeedFormat::Rdf:
      return xml.namespaceUri() == RSS1 && xml.name() == u"item";
    case FeedFormat::Atom:
      return xml.namespaceUri() == ATOM && xml.name() == u"entry";
  }
  return false;
}

// The markup inside the current element, written out again as plain HTML: elements and
// attributes by their local names, text as it stands.
QString ReadMarkup(FeedXml& feed) {
  const QXmlStreamReader& xml = feed.xml;
  QString markup;
  QXmlStreamWriter writer(&markup);
  for (int depth = 1; depth > 0;) {
    const QXmlStreamReader::TokenType token = feed.Next();
    if (token == QXmlStreamReader::Invalid) break;
    if (token == QXmlStreamReader::StartElement) {
      ++depth;
      writer.writeStartElement(xml.name().toString());
      for (const QXmlStreamAttribute& attribute : xml.attributes())
        writer.writeAttribute(attribute.name().toString(), attribute.value().toString());
    } else if (token == QXmlStreamReader::EndElement) {
      if (--depth > 0) writer.writeEndElement();
    } else if (token == QXmlStreamReader::Characters) {
      writer.writeCharacters(xml.text().toString());
    }
  }
  return markup;
}

// An Atom text construct (title, summary, content) as HTML, whatever its type.
QString ReadAtomHtml(FeedXml& feed) {
  const QString type = feed.xml.attributes().value(QLatin1String("type")).toString();
  if (type == u"xhtml") return ReadMarkup(feed);
  const QString text = feed.ReadText();
  return type == u"html" || type == u"text/html" ? text : text.toHtmlEscaped();
}

// An address of the item as an absolute http or https address, else empty.
QString MakeLink(const QUrl& address, const QString& link) {
  const QUrl url = address.resolved(QUrl(link.trimmed()));
  if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty()) return {};
  return QString::fromLatin1(url.toEncoded());
}

struct ItemFields {
  QString link, permalink, description, content;
  std::int64_t updated = 0;
};

void ReadRssField(FeedXml& feed, FeedItem& item, ItemFields& fields) {
  const QXmlStreamReader& xml = feed.xml;
  const auto name = xml.name();
  const auto space = xml.namespaceUri();
  const bool own = space.isEmpty() || space == RSS1;
  if (own && name == u"title")
    item.title = feed.ReadText();
  else if (own && name == u"link")
    fields.link = feed.ReadText();
  else if (own && name == u"description")
    fields.description = feed.ReadText();
  else if (own && name == u"pubDate")
    item.published = ReadFeedTime(feed.ReadText());
  else if (own && name == u"guid") {
    const bool permalink = xml.attributes().value(QLatin1String("isPermaLink")) != u"false";
    item.id = feed.ReadText();
    if (permalink) fields.permalink = item.id;
  } else if (space == CONTENT && name == u"encoded")
    fields.content = feed.ReadText();
  else if (space == DUBLIN_CORE && name == u"date")
    fields.updated = ReadFeedTime(feed.ReadText());
  else
    feed.SkipElement();
}

void ReadAtomField(FeedXml& feed, FeedItem& item, ItemFields& fields) {
  const QXmlStreamReader& xml = feed.xml;
  const auto name = xml.name();
  if (xml.namespaceUri() != ATOM) {
    feed.SkipElement();
  } else if (name == u"title") {
    item.title = ConvertHtmlToText(ReadAtomHtml(feed)).trimmed();
  } else if (name == u"link") {
    const QString rel = xml.attributes().value(QLatin1String("rel")).toString();
    if (fields.link.isEmpty() && (rel.isEmpty() || rel == u"alternate"))
      fields.link = xml.attributes().value(QLatin1String("href")).toString();
    feed.SkipElement();
  } else if (name == u"id") {
    item.id = feed.ReadText();
  } else if (name == u"published") {
    item.published = ReadFeedTime(feed.ReadText());
  } else if (name == u"updated") {
    fields.updated = ReadFeedTime(feed.ReadText());
  } else if (name == u"content" && !xml.attributes().hasAttribute(QLatin1String("src"))) {
    fields.content = ReadAtomHtml(feed);
  } else if (name == u"summary") {
    fields.description = ReadAtomHtml(feed);
  } else {
    feed.SkipElement();
  }
}

FeedItem ReadItem(FeedXml& feed, FeedFormat format, const QUrl& address) {
  FeedItem item;
  ItemFields fields;
  if (format == FeedFormat::Rdf) item.id = feed.xml.attributes().value(RDF, QLatin1String("about")).toString();
  while (feed.NextStartElement()) {
    if (format == FeedFormat::Atom)
      ReadAtomField(feed, item, fields);
    else
      ReadRssField(feed, item, fields);
  }
  item.content = fields.content.isEmpty() ? fields.description : fields.content;
  item.link = MakeLink(address, fields.link.isEmpty() ? fields.permalink : fields.link);
  if (item.published == 0) item.published = fields.updated;
  return item;
}

// "Tue, 10 Mar 2026 12:00:00 GMT" as Qt reads RFC 822 times: no day name (feeds get it wrong
// now and then) and a numeric zone.
QString NumericZone(const QString& text) {
  static const QRegularExpression dayName(QStringLiteral("^\\s*[A-Za-z]+,\\s*"));
  static const struct {
    const char* name;
    const char* offset;
  } zones[] = {{"GMT", "+0000"}, {"UTC", "+0000"}, {"UT", "+0000"},  {"Z", "+0000"},
               {"EST", "-0500"}, {"EDT", "-0400"}, {"CST", "-0600"}, {"CDT", "-0500"},
               {"MST", "-0700"}, {"MDT", "-0600"}, {"PST", "-0800"}, {"PDT", "-0700"}};
  QString time = text.trimmed();
  time.remove(dayName);
  for (const auto& zone : zones) {
    const QString suffix = QStringLiteral(" ") + QLatin1String(zone.name);
    if (time.endsWith(suffix, Qt::CaseInsensitive)) {
      time.chop(suffix.size());
      return time + QStringLiteral(" ") + QLatin1String(zone.offset);
    }
  }
  return time;
}

}  // namespace

std::int64_t ReadFeedTime(const QString& text) {
  QDateTime time = QDateTime::fromString(NumericZone(text), Qt::RFC2822Date);
  if (!time.isValid()) {
    time = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    // A time without a zone is taken as UTC.
    if (time.isValid() && time.timeSpec() == Qt::LocalTime) time.setTimeSpec(Qt::UTC);
  }
  return time.isValid() ? time.toSecsSinceEpoch() : 0;
}

bool ReadFeed(const QByteArray& body, const QUrl& address, std::vector<FeedItem>& items, QString& error) {
  items.clear();
  if (body.size() > FEED_SIZE_LIMIT) {
    error = QStringLiteral("the feed is larger than %1 bytes").arg(FEED_SIZE_LIMIT);
    return false;
  }
  // Read through a device, so the reader decodes the body a block at a time instead of all at once.
  QBuffer device;
  device.setData(body);
  device.open(QIODevice::ReadOnly);
  FeedXml feed(&device);
  const QXmlStreamReader& xml = feed.xml;
  bool rooted = false;
  FeedFormat format = FeedFormat::Rss2;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = feed.Next();
    if (token == QXmlStreamReader::DTD && !xml.entityDeclarations().isEmpty()) {
      error = QStringLiteral("the feed declares entities");
      return false;
    }
    if (token != QXmlStreamReader::StartElement) continue;
    if (!rooted) {
      if (!FindFormat(xml, format)) {
        error = QStringLiteral("not an RSS or Atom feed: <%1>").arg(xml.qualifiedName());
        return false;
      }
      rooted = true;
    } else if (IsItem(xml, format)) {
      FeedItem item = ReadItem(feed, format, address);
      if (items.size() < FEED_ITEM_LIMIT) items.push_back(std::move(item));
    }
  }
  if (xml.hasError()) {
    error = QStringLiteral("not well-formed at line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
    items.clear();
    return false;
  }
  if (!rooted) error = QStringLiteral("not an RSS or Atom feed");
  return rooted;
}
