// A large RSS 2.0 feed for tests and benchmarks: `count` items of about `itemBytes` bytes
// each, in an order that is not the order of their times, with titles and HTML stories of the
// lengths news feeds have (paragraphs of a few hundred characters).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

inline QByteArray MakeGeneratedFeed(int count, int itemBytes) {
  QByteArray feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Wire</title>\n";
  const QByteArray paragraph =
      "<p>The council met on <b>Tuesday</b> &amp; agreed the plan for the harbour front after a debate that ran "
      "late into the evening. Members heard from residents, traders and the port authority, and voted to fund the "
      "first stage from this year's budget. <a href=\"https://wire.example/background\">Work on the sea wall</a> "
      "is to begin in the spring, with the new quay to follow once the dredging is done.</p>\n";
  for (int i = 0; i < count; ++i) {
    // Item i was published (i * 7919 mod count) minutes after the first.
    const qint64 minute = static_cast<qint64>(i) * 7919 % count;
    const QByteArray time =
        QDateTime::fromSecsSinceEpoch(1773100800 + minute * 60, Qt::UTC).toString(Qt::RFC2822Date).toLatin1();
    QByteArray item = "<item><title>Wire story " + QByteArray::number(minute) +
                      ": council backs the harbour works after a long debate</title>"
                      "<link>https://wire.example/story/" +
                      QByteArray::number(i) + "</link><guid>wire-" + QByteArray::number(i) + "</guid><pubDate>" + time +
                      "</pubDate><description><![CDATA[";
    do item += paragraph;
    while (item.size() + paragraph.size() < itemBytes);
    feed += item + "]]></description></item>\n";
  }
  return feed + "</channel></rss>\n";
}
