#include "live_config.h"

#include <QHash>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <optional>
#include <utility>

#include "config_file.h"

namespace {

constexpr const char* CATEGORY_KEYS[FEED_CATEGORY_COUNT] = {"world", "local", "business", "entertainment", "sports"};
constexpr double LONGEST_PERIOD = 7 * 86400.0;
// Refreshing more often asks too much of the sources and gains nothing: feeds change every few
// minutes, quotes and temperatures by the minute.
constexpr double SHORTEST_NEWS_PERIOD = 300;
constexpr double SHORTEST_QUOTE_PERIOD = 60;
constexpr double SHORTEST_WEATHER_PERIOD = 60;
constexpr double LONGEST_TIMEOUT = 300;
const QString GENERAL = QStringLiteral("General");

const char* const DEFAULT_CONFIG = R"(; glimline-services --live: where the ticker's live content comes from.
; Lines that begin with ";" are comments. Every address is http:// or https://.

[news]
; The feeds of each ticker category (RSS 2.0, RSS 1.0 or Atom 1.0), separated by commas;
; the newest items of all of a category's feeds are shown, each once.
; glimline-services --import-opml FILE adds the feeds of an OPML file.
world = https://feeds.bbci.co.uk/news/world/rss.xml
; Local news is yours to choose: the feed of a local paper or station, for example
;   local = https://www.example-town-news.com/rss.xml
local =
business = https://feeds.bbci.co.uk/news/business/rss.xml
entertainment = https://feeds.bbci.co.uk/news/entertainment_and_arts/rss.xml
sports = https://feeds.bbci.co.uk/sport/rss.xml

[quotes]
; Chart JSON per symbol; {symbol} stands for the ticker's symbol.
address = https://query1.finance.yahoo.com/v8/finance/chart/{symbol}?range=1d&interval=1d

[weather]
; The ZIP code (any postal code of the country) is looked up once a month, then the current
; temperature of that place is asked for.
geocoding = https://geocoding-api.open-meteo.com/v1/search?name={zip}&count=1&countryCode={country}
forecast = https://api.open-meteo.com/v1/forecast?latitude={lat}&longitude={lon}&current=temperature_2m&temperature_unit=fahrenheit
country = US

[refresh]
; Seconds between two refreshes of each kind of content.
news = 600
quotes = 60
weather = 600

[upstream]
; Seconds before an upstream request is given up.
timeout = 10
)";

// The section and name of the setting on a line, if it holds one.
std::optional<std::pair<QString, QString>> ReadSettingName(const QString& text, QString& section) {
  const QString line = text.trimmed();
  if (line.startsWith(u'[') && line.endsWith(u']')) {
    section = line.mid(1, line.size() - 2).trimmed();
    return std::nullopt;
  }
  if (line.isEmpty() || line.startsWith(u';') || !line.contains(u'=')) return std::nullopt;
  return std::pair{section, line.section(u'=', 0, 0).trimmed()};
}

// The 1-based line of a setting in the file, or 0. Of a setting set more than once it is the
// last line, whose value the settings class takes.
int FindSettingLine(const QStringList& lines, const QString& group, const QString& key) {
  QString section = GENERAL;
  int found = 0;
  for (int i = 0; i < lines.size(); ++i)
    if (ReadSettingName(lines[i], section) == std::pair{group, key}) found = i + 1;
  return found;
}

// A warning for each setting set again on a later line: the last value is taken.
QStringList FindRepeatedSettings(const QStringList& lines, const QString& path) {
  QStringList warnings;
  QHash<QString, int> first;  // by section and name
  QString section = GENERAL;
  for (int i = 0; i < lines.size(); ++i) {
    const auto setting = ReadSettingName(lines[i], section);
    if (!setting) continue;
    const QString key = setting->first + u'\n' + setting->second;
    if (!first.contains(key)) {
      first.insert(key, i + 1);
      continue;
    }
    warnings << QStringLiteral("%1:%2: \"%3\" in [%4] is set again (first on line %5); the last value is taken")
                    .arg(path)
                    .arg(i + 1)
                    .arg(setting->second, setting->first)
                    .arg(first.value(key));
  }
  return warnings;
}

// The first line that is neither blank, a comment, a section nor a setting.
int FindMalformedLine(const QStringList& lines) {
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (!line.isEmpty() && !line.startsWith(u';') && !(line.startsWith(u'[') && line.endsWith(u']')) &&
        !line.contains(u'='))
      return i + 1;
  }
  return 0;
}

bool IsWebAddress(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}

// An address template: holding each of the placeholders it needs, and a web address once they
// and any other placeholder are filled.
bool IsAddressTemplate(QString address, const QStringList& needed) {
  for (const QString& placeholder : needed)
    if (!address.contains(placeholder)) return false;
  for (const char* placeholder : {"{symbol}", "{zip}", "{country}", "{lat}", "{lon}"})
    address.replace(QLatin1String(placeholder), QStringLiteral("0"));
  return IsWebAddress(address);
}

// A value as one text: the settings class splits unquoted commas into a list.
QString ReadSingle(const QSettings& settings, const QString& key) {
  return settings.value(key).toStringList().join(u',').trimmed();
}

QStringList ReadList(const QSettings& settings, const QString& key) {
  QStringList list;
  for (const QString& item : settings.value(key).toStringList())
    if (!item.trimmed().isEmpty()) list << item.trimmed();
  return list;
}

// The appliers of the settings: each takes the settings it knows, and answers nothing for
// any other; for its own, an empty text, or the reason the value is refused.
using Outcome = std::optional<QString>;

Outcome ApplyFeedList(const QSettings& settings, const QString& group, const QString& name, LiveConfig& config) {
  if (group != u"news") return std::nullopt;
  for (int c = 0; c < FEED_CATEGORY_COUNT; ++c) {
    if (name != QLatin1String(CATEGORY_KEYS[c])) continue;
    config.feeds[c] = ReadList(settings, group + u'/' + name);
    for (const QString& feed : config.feeds[c])
      if (!IsWebAddress(feed)) return QStringLiteral("feed address is not http or https: %1").arg(feed);
    return QString();
  }
  return QStringLiteral("unknown category \"%1\" (world, local, business, entertainment or sports)").arg(name);
}

Outcome ApplyAddress(const QSettings& settings, const QString& group, const QString& name, LiveConfig& config) {
  const struct {
    const char* group;
    const char* name;
    QString LiveConfig::*field;
    QStringList placeholders;
  } addresses[] = {
      {"quotes", "address", &LiveConfig::quoteAddress, {QStringLiteral("{symbol}")}},
      {"weather", "geocoding", &LiveConfig::geocodingAddress, {QStringLiteral("{zip}")}},
      {"weather", "forecast", &LiveConfig::forecastAddress, {QStringLiteral("{lat}"), QStringLiteral("{lon}")}},
  };
  for (const auto& address : addresses) {
    if (group != QLatin1String(address.group) || name != QLatin1String(address.name)) continue;
    config.*address.field = ReadSingle(settings, group + u'/' + name);
    if (IsAddressTemplate(config.*address.field, address.placeholders)) return QString();
    return QStringLiteral("not an http or https address with %1")
        .arg(address.placeholders.join(QStringLiteral(" and ")));
  }
  return std::nullopt;
}

Outcome ApplyCountry(const QSettings& settings, const QString& group, const QString& name, LiveConfig& config) {
  if (group != u"weather" || name != u"country") return std::nullopt;
  config.country = ReadSingle(settings, group + u'/' + name).toUpper();
  const bool letters = config.country.size() == 2 && config.country[0].isLetter() && config.country[1].isLetter();
  return letters ? QString() : QStringLiteral("the country is a code of two letters, such as US");
}

Outcome ApplySeconds(const QSettings& settings, const QString& group, const QString& name, LiveConfig& config) {
  const struct {
    const char* group;
    const char* name;
    double LiveConfig::*field;
    double shortest;  // 0: any number above 0
    double longest;
  } periods[] = {
      {"refresh", "news", &LiveConfig::newsSeconds, SHORTEST_NEWS_PERIOD, LONGEST_PERIOD},
      {"refresh", "quotes", &LiveConfig::quoteSeconds, SHORTEST_QUOTE_PERIOD, LONGEST_PERIOD},
      {"refresh", "weather", &LiveConfig::weatherSeconds, SHORTEST_WEATHER_PERIOD, LONGEST_PERIOD},
      {"upstream", "timeout", &LiveConfig::timeoutSeconds, 0, LONGEST_TIMEOUT},
  };
  for (const auto& period : periods) {
    if (group != QLatin1String(period.group) || name != QLatin1String(period.name)) continue;
    bool number = false;
    const double seconds = ReadSingle(settings, group + u'/' + name).toDouble(&number);
    if (!number || !(seconds > 0) || seconds < period.shortest || seconds > period.longest)
      return (period.shortest > 0 ? QStringLiteral("a number of seconds of at least %1").arg(period.shortest)
                                  : QStringLiteral("a number of seconds above 0")) +
             QStringLiteral(" and at most %1 is needed").arg(period.longest);
    config.*period.field = seconds;
    return QString();
  }
  return std::nullopt;
}

// Applies one setting; an empty result, or the reason it is refused.
QString ApplySetting(const QSettings& settings, const QString& group, const QString& name, LiveConfig& config) {
  if (group == GENERAL) return QStringLiteral("setting \"%1\" stands outside any section").arg(name);
  for (const auto apply : {ApplyFeedList, ApplyAddress, ApplyCountry, ApplySeconds})
    if (const Outcome outcome = apply(settings, group, name, config)) return *outcome;
  return QStringLiteral("unknown setting \"%1\" in [%2]").arg(name, group);
}

// The first line whose value holds a ";" right after an address's text, outside quotes: the
// settings class takes it for the start of a comment and would drop the rest of the line (the
// other feeds of a list among them) without a word. 0 when there is none.
int FindCutAddressLine(const QStringList& lines) {
  QString section;
  for (int i = 0; i < lines.size(); ++i) {
    if (!ReadSettingName(lines[i], section)) continue;
    const QString value = lines[i].section(u'=', 1);
    bool quoted = false;
    for (qsizetype at = 0; at < value.size(); ++at) {
      const QChar c = value[at];
      if (quoted && c == u'\\') {
        ++at;
      } else if (c == u'"') {
        quoted = !quoted;
      } else if (!quoted && c == u';' && at > 0 && !value[at - 1].isSpace()) {
        return i + 1;
      }
    }
  }
  return 0;
}

// A list as the settings class reads it back: items with a comma, quote, semicolon or
// backslash are quoted.
QString WriteList(const QStringList& items) {
  QStringList written;
  for (QString item : items) {
    if (item.contains(QRegularExpression(QStringLiteral("[,;\"\\\\\\s]")))) {
      item.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
      item = u'"' + item + u'"';
    }
    written << item;
  }
  return written.join(QStringLiteral(", "));
}

}  // namespace

QString CategoryKey(FeedCategory category) { return QLatin1String(CATEGORY_KEYS[static_cast<int>(category)]); }

QString DefaultConfigPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/glimline/services.conf");
}

bool ParseLiveConfig(const QByteArray& text, const QString& path, LiveConfig& config, QString& error,
                     QStringList* warnings) {
  const QStringList lines = QString::fromUtf8(text).split(u'\n');
  // The settings class reads a file by its name: the text goes to a private one of its own, so
  // that what is read is exactly the text given, whatever is at `path` by now.
  QTemporaryFile file;
  if (!file.open() || file.write(text) != text.size() || !file.flush()) {
    error = QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString());
    return false;
  }
  // The settings class passes over some lines it cannot read; none is taken here.
  const QSettings settings(file.fileName(), QSettings::IniFormat);
  const int malformed = FindMalformedLine(lines);
  if (malformed > 0 || settings.status() != QSettings::NoError) {
    error = QStringLiteral("%1:%2: not a setting, a section or a comment").arg(path).arg(malformed);
    return false;
  }
  if (const int cut = FindCutAddressLine(lines); cut > 0) {
    error = QStringLiteral("%1:%2: ").arg(path).arg(cut) +
            QStringLiteral(
                "\";\" inside a value begins a comment here and would drop the rest of the line; write "
                "it as %3B, or put the value in double quotes");
    return false;
  }
  config = LiveConfig{};
  for (const QString& key : settings.allKeys()) {
    const QString group = key.contains(u'/') ? key.section(u'/', 0, 0) : GENERAL;
    const QString name = key.contains(u'/') ? key.section(u'/', 1) : key;
    const QString reason = ApplySetting(settings, group, name, config);
    if (!reason.isEmpty()) {
      error = QStringLiteral("%1:%2: %3").arg(path).arg(FindSettingLine(lines, group, name)).arg(reason);
      return false;
    }
  }
  if (warnings) *warnings = FindRepeatedSettings(lines, path);
  return true;
}

bool ReadLiveConfig(const QString& path, LiveConfig& config, QString& error, QStringList* warnings) {
  QByteArray text;
  return ReadConfigFile(path, text, error) && ParseLiveConfig(text, path, config, error, warnings);
}

QByteArray DefaultConfigText() { return DEFAULT_CONFIG; }

bool WriteDefaultConfig(const QString& path, QString& error) { return CreateConfigFile(path, DEFAULT_CONFIG, error); }

void SetFeedList(QStringList& lines, FeedCategory category, const QStringList& feeds) {
  const QString key = CategoryKey(category);
  const QString line = key + QStringLiteral(" = ") + WriteList(feeds);
  const int at = FindSettingLine(lines, QStringLiteral("news"), key);
  if (at > 0) {
    lines[at - 1] = line;
  } else {
    const int section = lines.indexOf(QStringLiteral("[news]"));
    if (section >= 0)
      lines.insert(section + 1, line);
    else
      lines << QString() << QStringLiteral("[news]") << line;
  }
}
