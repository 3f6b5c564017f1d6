// The live content's configuration: an INI file, by default
// $XDG_CONFIG_HOME/glimline/services.conf, read with Qt's settings class.
//   [news]      world, local, business, entertainment, sports: feed addresses, comma-separated
//   [quotes]    address: chart JSON address with {symbol}
//   [weather]   geocoding: address with {zip} and {country}; forecast: address with {lat} and
//               {lon}; country: two letters
//   [refresh]   news, quotes, weather: seconds between refreshes (at least 300, 60 and 60)
//   [upstream]  timeout: seconds before an upstream request is given up
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

#include "content_model.h"

struct LiveConfig {
  std::array<QStringList, FEED_CATEGORY_COUNT> feeds;
  QString quoteAddress =
      QStringLiteral("https://query1.finance.yahoo.com/v8/finance/chart/{symbol}?range=1d&interval=1d");
  QString geocodingAddress =
      QStringLiteral("https://geocoding-api.open-meteo.com/v1/search?name={zip}&count=1&countryCode={country}");
  QString forecastAddress = QStringLiteral(
      "https://api.open-meteo.com/v1/forecast?latitude={lat}&longitude={lon}&current=temperature_2m"
      "&temperature_unit=fahrenheit");
  QString country = QStringLiteral("US");
  double newsSeconds = 600;
  double quoteSeconds = 60;
  double weatherSeconds = 600;
  double timeoutSeconds = 10;
};

// The key of a category in [news]: "world", "local", "business", "entertainment", "sports".
QString CategoryKey(FeedCategory category);

QString DefaultConfigPath();

// The settings of a configuration's text, read as they would be from the file at `path`.
// False for a bad setting, with `error` as "FILE:LINE: reason"; `warnings`, if given, has one
// line for each setting set more than once (the last value is taken).
bool ParseLiveConfig(const QByteArray& text, const QString& path, LiveConfig& config, QString& error,
                     QStringList* warnings = nullptr);

// The same of the file at `path`, which must be a regular file of bounded size (see
// config_file.h).
bool ReadLiveConfig(const QString& path, LiveConfig& config, QString& error, QStringList* warnings = nullptr);

// The commented default configuration.
QByteArray DefaultConfigText();

// Writes the default configuration as a new file, making its folder if need be; refused when
// anything stands at the path.
bool WriteDefaultConfig(const QString& path, QString& error);

// Sets the feed list of one category in the configuration's lines, leaving every other line
// as it is.
void SetFeedList(QStringList& lines, FeedCategory category, const QStringList& feeds);
