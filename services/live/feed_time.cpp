#include "feed_time.h"

#include <QDateTime>

#include <algorithm>

namespace {

// "Tue, 10 Mar 2026 12:00:00 GMT" as Qt reads RFC 822 times: no day name (feeds get it wrong
// now and then) and a numeric zone.
QString NumericZone(const QString& text) {
  static const struct {
    const char* name;
    const char* offset;
  } zones[] = {{"GMT", "+0000"}, {"UTC", "+0000"}, {"UT", "+0000"},  {"Z", "+0000"},
               {"EST", "-0500"}, {"EDT", "-0400"}, {"CST", "-0600"}, {"CDT", "-0500"},
               {"MST", "-0700"}, {"MDT", "-0600"}, {"PST", "-0800"}, {"PDT", "-0700"}};
  QStringView time = QStringView(text).trimmed();
  const qsizetype comma = time.indexOf(u',');
  if (comma > 0 && std::all_of(time.begin(), time.begin() + comma, [](QChar c) { return c.isLetter(); }))
    time = time.sliced(comma + 1).trimmed();
  const qsizetype blank = time.lastIndexOf(u' ');
  if (blank > 0) {
    const QStringView zone = time.sliced(blank + 1);
    for (const auto& known : zones)
      if (zone.compare(QLatin1String(known.name), Qt::CaseInsensitive) == 0)
        return time.first(blank + 1).toString() + QLatin1String(known.offset);
  }
  return time.toString();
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
