// A feed's bytes as UTF-8, decoded as feed readers decode them: by its byte order mark, else
// by the first of the HTTP charset, the XML declaration (UTF-8 when it names none), an
// encoding detector (uchardet) and windows-1252 in which the bytes are valid and read as a
// document. The labels browsers read as a wider encoding are read so ("ISO-8859-1" as
// windows-1252, whose quotes and dashes feeds so labelled use). No feed is refused for its
// encoding: the last resort reads any bytes. ICU converts from the encoding found.
#pragma once

#include <QByteArray>
#include <QString>

struct DecodedFeed {
  QByteArray text;  // UTF-8, without a byte order mark
  // The encoding read, with what was declared, where it is not the declared one (UTF-8 when
  // nothing is): "windows-1252 (declared UTF-8)"; else empty.
  QString undeclared;
};

// `contentType` is the answer's Content-Type header, empty when there was none.
DecodedFeed DecodeFeed(const QByteArray& body, const QByteArray& contentType);
