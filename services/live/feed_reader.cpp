#include "feed_reader.h"

#include <algorithm>
#include <optional>
#include <span>

#include "feed_decoding.h"
#include "feed_time.h"
#include "xml_events.h"
#include "xml_repair.h"

namespace {

constexpr QByteArrayView ATOM = "http://www.w3.org/2005/Atom";
constexpr QByteArrayView ATOM03 = "http://purl.org/atom/ns#";
constexpr QByteArrayView RSS1 = "http://purl.org/rss/1.0/";
constexpr QByteArrayView RSS090 = "http://my.netscape.com/rdf/simple/0.9/";
constexpr QByteArrayView RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr QByteArrayView CONTENT = "http://purl.org/rss/1.0/modules/content/";
constexpr QByteArrayView DUBLIN_CORE = "http://purl.org/dc/elements/1.1/";
constexpr QByteArrayView MEDIA = "http://search.yahoo.com/mrss/";
constexpr QByteArrayView XML = "http://www.w3.org/XML/1998/namespace";

enum class Dialect { Rss, Rdf, Atom };

// The namespace of an element: the declared one, else the one its prefix stands for by
// custom, for feeds that use a prefix without declaring it.
QByteArrayView FindNamespace(const XmlName& name) {
  if (!name.space.isEmpty() || name.prefix.isEmpty()) return name.space;
  static constexpr struct {
    QByteArrayView prefix, space;
  } customary[] = {{"dc", DUBLIN_CORE}, {"content", CONTENT}, {"media", MEDIA}, {"atom", ATOM}, {"rdf", RDF}};
  for (const auto& known : customary)
    if (name.prefix == known.prefix) return known.space;
  return {};
}

// Media RSS is written with and without the closing slash.
bool IsMedia(QByteArrayView space) { return space.startsWith(MEDIA.chopped(1)) && space.size() <= MEDIA.size(); }

QByteArrayView FindAttribute(const std::vector<XmlAttribute>& attributes, QByteArrayView name,
                             QByteArrayView space = {}) {
  for (const XmlAttribute& attribute : attributes)
    if (attribute.name == name && attribute.space == space) return attribute.value;
  return {};
}

// What an element's content is, as it is read.
enum class Shape {
  Text,        // plain text: character data, that of child elements included
  Html,        // HTML: character data is HTML, child elements are written out as tags
  Markup,      // XHTML: child elements are tags and character data is text
  Base64Text,  // base64 of plain text
  Base64Html,  // base64 of HTML
};

// The shape of an Atom text construct (title, summary, content) by its type and, in Atom 0.3,
// its mode. Atom 1.0 carries content of any other media type in base64.
Shape FindShape(const std::vector<XmlAttribute>& attributes) {
  const QByteArray type = FindAttribute(attributes, "type").toByteArray().trimmed().toLower();
  const QByteArrayView mode = FindAttribute(attributes, "mode");
  const bool html = type == "html" || type == "text/html";
  if (mode == "base64") return html ? Shape::Base64Html : Shape::Base64Text;
  if (html) return Shape::Html;
  if (type == "xhtml" || type == "application/xhtml+xml") return mode == "escaped" ? Shape::Html : Shape::Markup;
  if (type.isEmpty() || type.startsWith("text")) return Shape::Text;
  if (type.endsWith("+xml") || type.endsWith("/xml")) return Shape::Markup;
  return Shape::Base64Text;
}

// Elements that have no end tag in HTML.
bool IsVoid(QByteArrayView name) {
  static constexpr QByteArrayView voids[] = {"area",  "base", "br",   "col",    "embed", "hr", "img",
                                             "input", "link", "meta", "source", "track", "wbr"};
  for (QByteArrayView element : voids)
    if (name == element) return true;
  return false;
}

void AppendEscaped(QByteArray& html, QByteArrayView text) {
  for (char c : text) {
    if (c == '&')
      html += "&amp;";
    else if (c == '<')
      html += "&lt;";
    else if (c == '>')
      html += "&gt;";
    else
      html += c;
  }
}

QByteArray MakeHtml(const QByteArray& value, Shape shape) {
  if (shape == Shape::Html || shape == Shape::Markup) return value;
  const QByteArray text =
      shape == Shape::Text ? value : QByteArray::fromBase64(value.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  if (shape == Shape::Base64Html) return text;
  QByteArray html;
  html.reserve(text.size());
  AppendEscaped(html, text);
  return html;
}

enum class Field { Title, DcTitle, MediaTitle, Link, Guid, Id, Description, Content, Published, Updated };

// The fields of the item being read, until it ends.
struct ItemFields {
  FeedItem item;
  int depth = 0;
  int titleRank = 0;  // of the title taken: 3 title, 2 dc:title, 1 media:title
  QByteArray description, content;
  struct Link {
    QString text;
    QUrl base;
  } linkText, alternate, firstHref;
  QString permalink;
  std::int64_t updated = 0;
};

// An element whose content is being read into a field.
struct Capture {
  Field field;
  Shape shape;
  int depth;
  QUrl base;
  bool permalink = false;
  QByteArray value;
  std::vector<QByteArray> open;  // elements open inside it
};

// Builds the items of a feed from the parser's events.
class FeedBuilder : public XmlSink {
 public:
  explicit FeedBuilder(const QUrl& address)
      : documentBase(address.adjusted(QUrl::RemoveUserInfo)),
        feedAddress(address.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment)) {}

  void StartElement(const XmlName& name, const std::vector<XmlAttribute>& attributes) override;
  void EndElement() override;
  void AddText(QByteArrayView text) override;
  bool IsSatisfied() const override { return !error.isEmpty() || items.size() >= FEED_ITEM_LIMIT; }

  // Ends what the parser left open where a document is cut short: the item, with the fields
  // it had whole.
  void Finish() {
    capture.reset();
    if (current) FinishItem();
  }
  bool IsFeed() const { return rooted; }
  // Whether an item could make a headline.
  bool HoldsHeadline() const {
    return std::any_of(items.begin(), items.end(),
                       [](const FeedItem& item) { return !item.title.trimmed().isEmpty() || !item.link.isEmpty(); });
  }

  QString error;  // the document is not a feed
  std::vector<FeedItem> items;

 private:
  QUrl CurrentBase() const { return bases.empty() ? documentBase : bases.back().second; }
  bool IsOwn(QByteArrayView space) const;
  bool IsItem(QByteArrayView space, QByteArrayView name) const;
  void FindDialect(const XmlName& name);
  void StartItem(const std::vector<XmlAttribute>& attributes);
  void StartField(QByteArrayView space, QByteArrayView name, const std::vector<XmlAttribute>& attributes);
  void StartCapture(Field field, Shape shape) { capture = Capture{field, shape, depth, CurrentBase(), false, {}, {}}; }
  void FinishCapture();
  void FinishItem();
  QString MakeLink(const ItemFields::Link& link) const;

  const QUrl documentBase;
  const QUrl feedAddress;  // an item's link to it is none
  Dialect dialect = Dialect::Rss;
  QByteArray rootSpace;
  bool rooted = false;
  int depth = 0;
  std::vector<std::pair<int, QUrl>> bases;  // xml:base in force from an element's depth on
  std::optional<ItemFields> current;
  std::optional<Capture> capture;
};

bool FeedBuilder::IsOwn(QByteArrayView space) const {
  if (space.isEmpty() || space == rootSpace) return true;
  if (dialect == Dialect::Rdf) return space == RSS1 || space == RSS090;
  if (dialect == Dialect::Atom) return space == ATOM || space == ATOM03;
  return false;
}

bool FeedBuilder::IsItem(QByteArrayView space, QByteArrayView name) const {
  return IsOwn(space) && name == (dialect == Dialect::Atom ? "entry" : "item");
}

// RSS of any version has its own root (in a namespace or none), RSS 0.90 and 1.0 are RDF,
// Atom 0.3 and 1.0 a feed.
void FeedBuilder::FindDialect(const XmlName& name) {
  const QByteArrayView space = FindNamespace(name);
  if (name.local == "rss") {
    dialect = Dialect::Rss;
  } else if (name.local == "RDF" && space == RDF) {
    dialect = Dialect::Rdf;
  } else if (name.local == "feed" && (space.isEmpty() || space == ATOM || space == ATOM03)) {
    dialect = Dialect::Atom;
  } else {
    const QByteArray qualified =
        (name.prefix.isEmpty() ? QByteArray() : name.prefix.toByteArray() + ':') + name.local.toByteArray();
    error = QStringLiteral("not an RSS or Atom feed: <%1>").arg(QString::fromUtf8(qualified));
    return;
  }
  rootSpace = space.toByteArray();
  rooted = true;
}

void FeedBuilder::StartElement(const XmlName& name, const std::vector<XmlAttribute>& attributes) {
  ++depth;
  const QByteArrayView base = FindAttribute(attributes, "base", XML);
  if (!base.isNull()) bases.emplace_back(depth, CurrentBase().resolved(QUrl(QString::fromUtf8(base).trimmed())));
  if (capture) {
    capture->open.push_back(name.local.toByteArray());
    if (capture->shape == Shape::Html || capture->shape == Shape::Markup)
      capture->value += '<' + capture->open.back() + '>';
    return;
  }
  const QByteArrayView space = FindNamespace(name);
  if (depth == 1) {
    FindDialect(name);
  } else if (IsItem(space, name.local)) {
    if (current) FinishItem();  // items do not nest: an item left open ends where the next starts
    StartItem(attributes);
  } else if (current && depth == current->depth + 1) {
    StartField(space, name.local, attributes);
  } else if (current && IsMedia(space) && name.local == "title") {
    // in a media:group or media:content
    StartCapture(Field::MediaTitle, FindAttribute(attributes, "type") == "html" ? Shape::Html : Shape::Text);
  }
}

void FeedBuilder::StartItem(const std::vector<XmlAttribute>& attributes) {
  current.emplace();
  current->depth = depth;
  if (dialect == Dialect::Rdf) current->item.id = QString::fromUtf8(FindAttribute(attributes, "about", RDF));
}

void FeedBuilder::StartField(QByteArrayView space, QByteArrayView name, const std::vector<XmlAttribute>& attributes) {
  const bool own = IsOwn(space);
  const bool atom = dialect == Dialect::Atom;
  if (own && name == "title") {
    StartCapture(Field::Title, atom ? FindShape(attributes) : Shape::Html);
  } else if (space == DUBLIN_CORE && name == "title") {
    StartCapture(Field::DcTitle, Shape::Html);
  } else if (IsMedia(space) && name == "title") {
    StartCapture(Field::MediaTitle, FindAttribute(attributes, "type") == "html" ? Shape::Html : Shape::Text);
  } else if (name == "link" && (own || space == ATOM)) {
    const QByteArrayView href = FindAttribute(attributes, "href");
    if (href.isNull()) {
      StartCapture(Field::Link, Shape::Text);
      return;
    }
    const ItemFields::Link link{QString::fromUtf8(href), CurrentBase()};
    const QByteArrayView rel = FindAttribute(attributes, "rel");
    if (current->alternate.text.isEmpty() && (rel.isEmpty() || rel == "alternate")) current->alternate = link;
    if (current->firstHref.text.isEmpty()) current->firstHref = link;
  } else if (own && !atom && name == "guid") {
    StartCapture(Field::Guid, Shape::Text);
    capture->permalink = FindAttribute(attributes, "isPermaLink") != "false";
  } else if (own && atom && name == "id") {
    StartCapture(Field::Id, Shape::Text);
  } else if (own && !atom && name == "description") {
    StartCapture(Field::Description, Shape::Html);
  } else if (own && atom && name == "summary") {
    StartCapture(Field::Description, FindShape(attributes));
  } else if (own && atom && name == "content" && FindAttribute(attributes, "src").isNull()) {
    StartCapture(Field::Content, FindShape(attributes));
  } else if (space == CONTENT && name == "encoded") {
    StartCapture(Field::Content, Shape::Html);
  } else if (own && (name == "pubDate" || name == "published" || name == "issued" || name == "created")) {
    StartCapture(Field::Published, Shape::Text);
  } else if ((own && (name == "updated" || name == "modified")) || (space == DUBLIN_CORE && name == "date")) {
    StartCapture(Field::Updated, Shape::Text);
  }
}

void FeedBuilder::AddText(QByteArrayView text) {
  if (!capture) return;
  if (capture->shape == Shape::Markup)
    AppendEscaped(capture->value, text);
  else
    capture->value += text;
}

void FeedBuilder::EndElement() {
  if (capture && depth == capture->depth) {
    FinishCapture();
  } else if (capture) {
    if ((capture->shape == Shape::Html || capture->shape == Shape::Markup) && !IsVoid(capture->open.back()))
      capture->value += "</" + capture->open.back() + '>';
    capture->open.pop_back();
  }
  if (current && depth == current->depth) FinishItem();
  if (!bases.empty() && bases.back().first == depth) bases.pop_back();
  --depth;
}

void FeedBuilder::FinishCapture() {
  Capture taken = std::move(*capture);
  capture.reset();
  ItemFields& fields = *current;
  const QString text = taken.shape == Shape::Text ? QString::fromUtf8(taken.value).trimmed() : QString();
  switch (taken.field) {
    case Field::Title:
    case Field::DcTitle:
    case Field::MediaTitle: {
      const int rank = taken.field == Field::Title ? 3 : taken.field == Field::DcTitle ? 2 : 1;
      QByteArray html = MakeHtml(taken.value, taken.shape);
      if (rank > fields.titleRank && !html.trimmed().isEmpty()) {
        fields.item.title = std::move(html);
        fields.titleRank = rank;
      }
      break;
    }
    case Field::Link:
      if (fields.linkText.text.isEmpty()) fields.linkText = {text, taken.base};
      break;
    case Field::Guid:
      fields.item.id = text;
      if (taken.permalink) fields.permalink = text;
      break;
    case Field::Id:
      fields.item.id = text;
      break;
    case Field::Description:
      fields.description = MakeHtml(taken.value, taken.shape);
      break;
    case Field::Content:
      fields.content = MakeHtml(taken.value, taken.shape);
      break;
    case Field::Published:
      if (fields.item.published == 0) fields.item.published = ReadFeedTime(text);
      break;
    case Field::Updated:
      if (fields.updated == 0) fields.updated = ReadFeedTime(text);
      break;
  }
}

// The item's link: RSS's link, else its alternate (Atom) link, else its guid if that is a
// permanent address; Atom's alternate link, else its first, else a link written as text.
void FeedBuilder::FinishItem() {
  ItemFields fields = std::move(*current);
  current.reset();
  FeedItem& item = fields.item;
  item.content = fields.content.isEmpty() ? std::move(fields.description) : std::move(fields.content);
  if (item.published == 0) item.published = fields.updated;
  const ItemFields::Link* const atomOrder[] = {&fields.alternate, &fields.firstHref, &fields.linkText};
  const ItemFields::Link* const rssOrder[] = {&fields.linkText, &fields.alternate};
  for (const ItemFields::Link* link :
       dialect == Dialect::Atom ? std::span<const ItemFields::Link* const>(atomOrder) : std::span(rssOrder))
    if (item.link.isEmpty()) item.link = MakeLink(*link);
  if (item.link.isEmpty()) item.link = MakeLink({fields.permalink, QUrl()});  // only an absolute address
  if (items.size() < FEED_ITEM_LIMIT) items.push_back(std::move(item));
}

// An absolute http or https address, else empty: none for no link, and none for one to the
// feed itself or a place in it.
QString FeedBuilder::MakeLink(const ItemFields::Link& link) const {
  const QString text = link.text.trimmed();
  if (text.isEmpty() || text.startsWith(u'#')) return {};
  const QUrl url = link.base.resolved(QUrl(text));
  const QString host = url.host();
  if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || host.isEmpty()) return {};
  if (host == feedAddress.host() && url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment) == feedAddress) return {};
  return QString::fromLatin1(url.toEncoded());
}

}  // namespace

FeedReading ReadFeed(const QByteArray& body, const QByteArray& contentType, const QUrl& address) {
  FeedReading reading;
  if (body.size() > FEED_SIZE_LIMIT) {
    reading.error = QStringLiteral("the feed is larger than %1 bytes").arg(FEED_SIZE_LIMIT);
    return reading;
  }
  const DecodedFeed decoded = DecodeFeed(body, contentType);
  reading.undeclared = decoded.undeclared;
  FeedBuilder strict(address);
  const XmlReading first = ReadXml(decoded.text, strict, false, FEED_NESTING_LIMIT);
  FeedBuilder repaired(address);
  const bool mended = first.refusal.isEmpty() && strict.error.isEmpty() && !first.wellFormed;
  const XmlReading second = mended ? ReadXml(RepairXml(decoded.text), repaired, true, FEED_NESTING_LIMIT) : first;
  repaired.Finish();
  FeedBuilder& feed = mended ? repaired : strict;
  if (!second.refusal.isEmpty())
    reading.error = second.refusal;
  else if (!feed.error.isEmpty())
    reading.error = feed.error;
  else if (mended && !feed.HoldsHeadline())
    reading.error = QStringLiteral("not well-formed at ") + first.error;
  else if (!feed.IsFeed())
    reading.error = QStringLiteral("not an RSS or Atom feed");
  if (!reading.error.isEmpty()) return reading;
  reading.items = std::move(feed.items);
  if (mended) reading.repaired = first.error;
  return reading;
}
