#include "opml_import.h"

#include <QFile>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>

#include <optional>

#include "config_file.h"
#include "live_config.h"

namespace {

constexpr qint64 OPML_SIZE_LIMIT = 4 * 1024 * 1024;
constexpr std::size_t OUTLINE_NESTING_LIMIT = 256;  // outlines open at once; deeper is refused

// The category a folder or category name stands for, if any.
std::optional<FeedCategory> MatchCategory(const QString& name) {
  const QString words = name.toLower();
  const struct {
    const char* word;
    FeedCategory category;
  } matches[] = {{"world", FeedCategory::World},
                 {"local", FeedCategory::Local},
                 {"business", FeedCategory::Business},
                 {"entertainment", FeedCategory::Entertainment},
                 {"sport", FeedCategory::Sports}};
  for (const auto& match : matches)
    if (words.contains(QLatin1String(match.word))) return match.category;
  return std::nullopt;
}

// An outline's own "category" attribute: comma-separated paths such as "/News/Sports".
std::optional<FeedCategory> MatchOwnCategories(const QString& categories) {
  for (const QString& path : categories.split(u','))
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts))
      if (const auto category = MatchCategory(part)) return category;
  return std::nullopt;
}

// The outlines of the body, read without recursion: `folders` holds what each open outline's
// name stands for, innermost last.
void ReadOutlines(QXmlStreamReader& xml, std::vector<OpmlFeed>& feeds) {
  std::vector<std::optional<FeedCategory>> folders;
  for (;;) {
    if (!xml.readNextStartElement()) {
      // The end of the innermost open outline, or of the body.
      if (folders.empty() || xml.hasError()) return;
      folders.pop_back();
      continue;
    }
    if (xml.name() != u"outline") {
      xml.skipCurrentElement();
      continue;
    }
    if (folders.size() >= OUTLINE_NESTING_LIMIT) {
      xml.raiseError(QStringLiteral("outlines nested deeper than %1").arg(OUTLINE_NESTING_LIMIT));
      return;
    }
    const QXmlStreamAttributes attributes = xml.attributes();
    const QString name = attributes.hasAttribute(QLatin1String("text"))
                             ? attributes.value(QLatin1String("text")).toString()
                             : attributes.value(QLatin1String("title")).toString();
    const QString address = attributes.value(QLatin1String("xmlUrl")).toString().trimmed();
    if (!address.isEmpty()) {
      const QUrl url(address);
      std::optional<FeedCategory> category = MatchOwnCategories(attributes.value(QLatin1String("category")).toString());
      for (auto folder = folders.rbegin(); !category && folder != folders.rend(); ++folder) category = *folder;
      if (url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty())
        feeds.push_back({category.value_or(FeedCategory::World), address, name, xml.lineNumber()});
    }
    folders.push_back(MatchCategory(name));
  }
}

// Why an import is refused: the first added outline whose address, written alone as the import
// writes it, does not read back exactly, with the reader's reason.
QString DescribeRefusal(const std::vector<const OpmlFeed*>& added, const QString& opmlPath, const QString& readError) {
  for (const OpmlFeed* feed : added) {
    QStringList lines{QStringLiteral("[news]")};
    SetFeedList(lines, feed->category, {feed->address});
    LiveConfig alone;
    QString why;  // ":LINE: reason"
    if (ParseLiveConfig(lines.join(u'\n').toUtf8(), {}, alone, why) &&
        alone.feeds[static_cast<int>(feed->category)] == QStringList{feed->address})
      continue;
    const QString reason =
        why.isEmpty() ? QStringLiteral("its address does not read back as written") : why.section(u':', 2).trimmed();
    return QStringLiteral("%1:%2: outline \"%3\" is refused: %4; the configuration is left as it was")
        .arg(opmlPath)
        .arg(feed->line)
        .arg(feed->name, reason);
  }
  return QStringLiteral(
             "the configuration with the new feeds would not read back as written (%1); it is left as it was")
      .arg(readError);
}

}  // namespace

bool ReadOpml(const QByteArray& body, std::vector<OpmlFeed>& feeds, QString& error) {
  feeds.clear();
  QXmlStreamReader xml(body);
  // Entities would be expanded as the outlines are read: a few of them repeated in an address
  // make a small file's feeds many megabytes. An OPML list has no use for a document type.
  while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement) {
    if (xml.tokenType() == QXmlStreamReader::DTD) {
      error = QStringLiteral("declares a document type or entities (line %1), which an OPML list has no use for")
                  .arg(xml.lineNumber());
      return false;
    }
  }
  if (xml.tokenType() != QXmlStreamReader::StartElement || xml.name() != u"opml") {
    error = QStringLiteral("not an OPML document");
    return false;
  }
  while (xml.readNextStartElement()) {
    if (xml.name() == u"body")
      ReadOutlines(xml, feeds);
    else
      xml.skipCurrentElement();
  }
  if (xml.hasError()) {
    error = QStringLiteral("not well-formed at line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
    return false;
  }
  return true;
}

bool ImportOpml(const QString& opmlPath, const QString& configPath, QString& report, QString& error) {
  QFile file(opmlPath);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("%1: cannot be read: %2").arg(opmlPath, file.errorString());
    return false;
  }
  std::vector<OpmlFeed> feeds;
  if (!ReadOpml(file.read(OPML_SIZE_LIMIT), feeds, error)) {
    error = opmlPath + QStringLiteral(": ") + error;
    return false;
  }
  const bool missing = IsConfigMissing(configPath);
  QByteArray text = DefaultConfigText();
  LiveConfig config;
  if ((!missing && !ReadConfigFile(configPath, text, error)) || !ParseLiveConfig(text, configPath, config, error))
    return false;

  QStringList lines = QString::fromUtf8(text).split(u'\n');
  std::vector<const OpmlFeed*> added;
  QStringList counts;
  for (int c = 0; c < FEED_CATEGORY_COUNT; ++c) {
    QStringList& list = config.feeds[c];
    QSet<QString> listed(list.begin(), list.end());
    const qsizetype before = list.size();
    for (const OpmlFeed& feed : feeds) {
      if (static_cast<int>(feed.category) != c || listed.contains(feed.address)) continue;
      listed.insert(feed.address);
      list << feed.address;
      added.push_back(&feed);
    }
    if (list.size() == before) continue;
    SetFeedList(lines, static_cast<FeedCategory>(c), list);
    counts << QStringLiteral("%1 %2").arg(CategoryKey(static_cast<FeedCategory>(c))).arg(list.size() - before);
  }
  report = counts.isEmpty() ? QStringLiteral("no new feeds") : QStringLiteral("added feeds: ") + counts.join(", ");
  if (added.empty()) return true;

  // Written only if the services will read it back as meant: within the size they read, and
  // with every feed as written.
  const QByteArray written = lines.join(u'\n').toUtf8();
  if (written.size() > CONFIG_SIZE_LIMIT) {
    error = QStringLiteral(
                "%1: with the new feeds the configuration would be %2 bytes, larger than the %3 bytes the "
                "services read; it is left as it was")
                .arg(configPath.isEmpty() ? QStringLiteral("the configuration") : configPath)
                .arg(written.size())
                .arg(CONFIG_SIZE_LIMIT);
    return false;
  }
  LiveConfig readBack;
  QString readError;
  if (!ParseLiveConfig(written, configPath, readBack, readError) || readBack.feeds != config.feeds) {
    error = DescribeRefusal(added, opmlPath, readError);
    return false;
  }
  return missing ? CreateConfigFile(configPath, written, error) : ReplaceConfigFile(configPath, written, error);
}
