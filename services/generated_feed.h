// A large RSS 2.0 feed for tests and benchmarks: `count` items of about `itemBytes` bytes each,
// with HTML stories, in an order that is not the order of their times.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

inline QByteArray MakeGeneratedFeed(int count, int itemBytes) {
  QByteArray feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Wire</title>\n";
  const QByteArray sentence = "<p>The council met on <b>Tuesday</b> &amp; agreed the plan.</p>";
  for (int i = 0; i < count; ++i) {
    // Item i was published (i * 7919 mod count) minutes after the first.
    const qint64 minute = static_cast<qint64>(i) * 7919 % count;
    const QByteArray time =
        QDateTime::fromSecsSinceEpoch(1773100800 + minute * 60, Qt::UTC).toString(Qt::RFC2822Date).toLatin1();
    QByteArray item = "<item><title>Wire story " + QByteArray::number(minute) +
                      " on the harbour works</title><link>https://wire.example/story/" + QByteArray::number(i) +
                      "</link><guid>wire-" + QByteArray::number(i) + "</guid><pubDate>" + time +
                      "</pubDate><description><![CDATA[";
    while (item.size() + sentence.size() < itemBytes) item += sentence;
    feed += item + "]]></description></item>\n";
  }
  return feed + "</channel></rss>\n";
}
