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

QString ReadText(QXmlStreamReader& xml) {
  return xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
}

// The markup inside the current element, written out again as plain HTML: elements and
// attributes by their local names, text as it stands.
QString ReadMarkup(QXmlStreamReader& xml) {
  QString markup;
  QXmlStreamWriter writer(&markup);
  for (int depth = 1; !xml.atEnd();) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      ++depth;
      writer.writeStartElement(xml.name().toString());
      for (const QXmlStreamAttribute& attribute : xml.attributes())
        writer.writeAttribute(attribute.name().toString(), attribute.value().toString());
    } else if (token == QXmlStreamReader::EndElement) {
      if (--depth == 0) break;
      writer.writeEndElement();
    } else if (token == QXmlStreamReader::Characters) {
      writer.writeCharacters(xml.text().toString());
    }
  }
  return markup;
}

// An Atom text construct (title, summary, content) as HTML, whatever its type.
QString ReadAtomHtml(QXmlStreamReader& xml) {
  const QString type = xml.attributes().value(QLatin1String("type")).toString();
  if (type == u"xhtml") return ReadMarkup(xml);
  const QString text = ReadText(xml);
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

void ReadRssField(QXmlStreamReader& xml, FeedItem& item, ItemFields& fields) {
  const auto name = xml.name();
  const auto space = xml.namespaceUri();
  const bool own = space.isEmpty() || space == RSS1;
  if (own && name == u"title")
    item.title = ReadText(xml);
  else if (own && name == u"link")
    fields.link = ReadText(xml);
  else if (own && name == u"description")
    fields.description = ReadText(xml);
  else if (own && name == u"pubDate")
    item.published = ReadFeedTime(ReadText(xml));
  else if (own && name == u"guid") {
    const bool permalink = xml.attributes().value(QLatin1String("isPermaLink")) != u"false";
    item.id = ReadText(xml);
    if (permalink) fields.permalink = item.id;
  } else if (space == CONTENT && name == u"encoded")
    fields.content = ReadText(xml);
  else if (space == DUBLIN_CORE && name == u"date")
    fields.updated = ReadFeedTime(ReadText(xml));
  else
    xml.skipCurrentElement();
}

void ReadAtomField(QXmlStreamReader& xml, FeedItem& item, ItemFields& fields) {
  const auto name = xml.name();
  if (xml.namespaceUri() != ATOM) {
    xml.skipCurrentElement();
  } else if (name == u"title") {
    item.title = ConvertHtmlToText(ReadAtomHtml(xml)).trimmed();
  } else if (name == u"link") {
    const QString rel = xml.attributes().value(QLatin1String("rel")).toString();
    if (fields.link.isEmpty() && (rel.isEmpty() || rel == u"alternate"))
      fields.link = xml.attributes().value(QLatin1String("href")).toString();
    xml.skipCurrentElement();
  } else if (name == u"id") {
    item.id = ReadText(xml);
  } else if (name == u"published") {
    item.published = ReadFeedTime(ReadText(xml));
  } else if (name == u"updated") {
    fields.updated = ReadFeedTime(ReadText(xml));
  } else if (name == u"content" && !xml.attributes().hasAttribute(QLatin1String("src"))) {
    fields.content = ReadAtomHtml(xml);
  } else if (name == u"summary") {
    fields.description = ReadAtomHtml(xml);
  } else {
    xml.skipCurrentElement();
  }
}

FeedItem ReadItem(QXmlStreamReader& xml, FeedFormat format, const QUrl& address) {
  FeedItem item;
  ItemFields fields;
  if (format == FeedFormat::Rdf) item.id = xml.attributes().value(RDF, QLatin1String("about")).toString();
  while (xml.readNextStartElement()) {
    if (format == FeedFormat::Atom)
      ReadAtomField(xml, item, fields);
    else
      ReadRssField(xml, item, fields);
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
  QXmlStreamReader xml(&device);
  bool rooted = false;
  FeedFormat format = FeedFormat::Rss2;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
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
      FeedItem item = ReadItem(xml, format, address);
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
