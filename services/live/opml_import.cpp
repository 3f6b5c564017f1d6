#include "opml_import.h"

#include <QFile>
#include <QUrl>
#include <QXmlStreamReader>

#include <optional>

#include "live_config.h"

namespace {

constexpr qint64 OPML_SIZE_LIMIT = 4 * 1024 * 1024;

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

void ReadOutlines(QXmlStreamReader& xml, std::vector<std::optional<FeedCategory>>& folders,
                  std::vector<OpmlFeed>& feeds) {
  while (xml.readNextStartElement()) {
    if (xml.name() != u"outline") {
      xml.skipCurrentElement();
      continue;
    }
    const QXmlStreamAttributes attributes = xml.attributes();
    const QString address = attributes.value(QLatin1String("xmlUrl")).toString().trimmed();
    if (!address.isEmpty()) {
      const QUrl url(address);
      std::optional<FeedCategory> category = MatchOwnCategories(attributes.value(QLatin1String("category")).toString());
      for (auto folder = folders.rbegin(); !category && folder != folders.rend(); ++folder) category = *folder;
      if (url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty())
        feeds.push_back({category.value_or(FeedCategory::World), address});
    }
    const QString name = attributes.hasAttribute(QLatin1String("text"))
                             ? attributes.value(QLatin1String("text")).toString()
                             : attributes.value(QLatin1String("title")).toString();
    folders.push_back(MatchCategory(name));
    ReadOutlines(xml, folders, feeds);
    folders.pop_back();
  }
}

}  // namespace

bool ReadOpml(const QByteArray& body, std::vector<OpmlFeed>& feeds, QString& error) {
  feeds.clear();
  QXmlStreamReader xml(body);
  if (!xml.readNextStartElement() || xml.name() != u"opml") {
    error = QStringLiteral("not an OPML document");
    return false;
  }
  std::vector<std::optional<FeedCategory>> folders;
  while (xml.readNextStartElement()) {
    if (xml.name() == u"body")
      ReadOutlines(xml, folders, feeds);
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
  LiveConfig config;
  if (!ReadLiveConfig(configPath, config, error)) return false;
  QStringList added;
  for (int c = 0; c < FEED_CATEGORY_COUNT; ++c) {
    QStringList& list = config.feeds[c];
    const qsizetype before = list.size();
    for (const OpmlFeed& feed : feeds)
      if (static_cast<int>(feed.category) == c && !list.contains(feed.address)) list << feed.address;
    if (list.size() == before) continue;
    if (!WriteFeedList(configPath, static_cast<FeedCategory>(c), list, error)) return false;
    added << QStringLiteral("%1 %2").arg(CategoryKey(static_cast<FeedCategory>(c))).arg(list.size() - before);
  }
  report = added.isEmpty() ? QStringLiteral("no new feeds") : QStringLiteral("added feeds: ") + added.join(", ");
  // The file is read back as the service will read it.
  return ReadLiveConfig(configPath, config, error);
}
