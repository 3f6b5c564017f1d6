#include "public_address.h"

#include <QStringList>

namespace {

// The address with the query items of `feed` left out, the others kept in their order.
void DropFeedQuery(QUrl& url, const QUrl& feed) {
  if (!url.hasQuery() || !feed.hasQuery()) return;
  const QStringList shared = feed.query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts);
  QStringList kept;
  for (const QString& item : url.query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts))
    if (!shared.contains(item)) kept.push_back(item);
  if (kept.isEmpty())
    url.setQuery(QString());
  else
    url.setQuery(kept.join(u'&'), QUrl::StrictMode);
}

bool IsSameAddress(QUrl a, QUrl b) {
  for (QUrl* url : {&a, &b}) {
    url->setUserInfo({});
    url->setFragment({});
    url->setQuery(QString());
  }
  return a.adjusted(QUrl::NormalizePathSegments | QUrl::StripTrailingSlash) ==
         b.adjusted(QUrl::NormalizePathSegments | QUrl::StripTrailingSlash);
}

}  // namespace

QString MakeStoryAddress(const QString& link, const QUrl& feed) {
  if (link.isEmpty()) return {};
  QUrl url(link);
  if (!url.isValid()) return {};
  url.setUserInfo({});
  if (url.hasFragment() && url.fragment(QUrl::FullyEncoded) == feed.fragment(QUrl::FullyEncoded)) url.setFragment({});
  DropFeedQuery(url, feed);
  if (IsSameAddress(url, feed) && !url.hasQuery() && !url.hasFragment()) return {};
  return url.toString(QUrl::FullyEncoded);
}

QString MaskAddress(const QUrl& address) {
  QUrl url = address;
  url.setUserInfo({});
  if (url.hasQuery()) {
    QStringList items = url.query(QUrl::FullyEncoded).split(u'&');
    for (QString& item : items) {
      const qsizetype equals = item.indexOf(u'=');
      item = equals < 0 ? QStringLiteral("*") : item.left(equals) + QStringLiteral("=*");
    }
    url.setQuery(items.join(u'&'), QUrl::StrictMode);
  }
  if (url.hasFragment()) url.setFragment(QStringLiteral("*"));
  return url.toString(QUrl::FullyEncoded);
}
