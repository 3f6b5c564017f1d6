#include "feed_decoding.h"

#include <uchardet/uchardet.h>
#include <unicode/ucnv.h>

#include <QRegularExpression>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr qsizetype DECLARATION_SPAN = 1024;     // bytes searched for the XML declaration
constexpr qsizetype DETECTION_SPAN = 64 * 1024;  // bytes the detector reads: ample for its guess
constexpr const char* LAST_RESORT = "windows-1252";

struct ByteOrderMark {
  std::string_view bytes;
  const char* encoding;
};

// The longer marks first: UTF-32LE's begins with UTF-16LE's.
constexpr ByteOrderMark BYTE_ORDER_MARKS[] = {
    {{"\x00\x00\xFE\xFF", 4}, "UTF-32BE"}, {{"\xFF\xFE\x00\x00", 4}, "UTF-32LE"}, {{"\xEF\xBB\xBF", 3}, "UTF-8"},
    {{"\xFE\xFF", 2}, "UTF-16BE"},         {{"\xFF\xFE", 2}, "UTF-16LE"},
};

// The encoding browsers read for a label that names a narrower one.
QByteArray Widen(const QByteArray& label) {
  static const struct {
    const char* wider;
    std::initializer_list<const char*> labels;
  } widenings[] = {
      {"windows-1252",
       {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "l1", "cp819", "ibm819", "iso-ir-100", "csisolatin1",
        "us-ascii", "ascii", "ansi_x3.4-1968"}},
      {"windows-1254", {"iso-8859-9", "iso8859-9", "latin5", "l5"}},
      {"windows-874", {"tis-620", "iso-8859-11"}},
      {"windows-949", {"euc-kr", "uhc", "cp949", "ks_c_5601-1987"}},
      {"GB18030", {"gb2312", "gbk", "x-gbk", "cp936"}},
  };
  const QByteArray lower = label.toLower();
  for (const auto& widening : widenings)
    for (const char* narrower : widening.labels)
      if (lower == narrower) return widening.wider;
  return label;
}

using Converter = std::unique_ptr<UConverter, decltype(&ucnv_close)>;

Converter OpenConverter(const QByteArray& label) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(Widen(label).constData(), &status), ucnv_close);
  if (U_FAILURE(status)) converter.reset();
  return converter;
}

// The name to show of an encoding: its IANA name where it has one.
QString NameEncoding(const QByteArray& label) {
  const Converter converter = OpenConverter(label);
  UErrorCode status = U_ZERO_ERROR;
  const char* name =
      converter ? ucnv_getStandardName(ucnv_getName(converter.get(), &status), "IANA", &status) : nullptr;
  return QString::fromLatin1(name && U_SUCCESS(status) ? QByteArray(name) : Widen(label));
}

bool IsSameEncoding(const QByteArray& a, const QByteArray& b) {
  const Converter first = OpenConverter(a), second = OpenConverter(b);
  UErrorCode status = U_ZERO_ERROR;
  return first && second && qstrcmp(ucnv_getName(first.get(), &status), ucnv_getName(second.get(), &status)) == 0;
}

bool IsUtf8(const QByteArray& encoding) {
  const QByteArray upper = encoding.toUpper();
  return upper == "UTF-8" || upper == "UTF8";
}

// Whether bytes are UTF-8: no stray or missing continuation bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF. Runs of ASCII, most of a feed, are passed eight bytes at
// a time.
bool IsValidUtf8(const QByteArray& bytes) {
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.constData());
  const auto* const end = at + bytes.size();
  while (at < end) {
    std::uint64_t eight = 0x80;
    if (end - at >= 8) std::memcpy(&eight, at, 8);
    if ((eight & 0x8080808080808080u) == 0) {
      at += 8;
      continue;
    }
    if (*at < 0x80) {
      ++at;
      continue;
    }
    const int extra = *at >= 0xF0 ? 3 : *at >= 0xE0 ? 2 : *at >= 0xC0 ? 1 : -1;
    if (extra < 0 || *at > 0xF4 || end - at <= extra) return false;
    char32_t c = *at & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
      if ((at[i] & 0xC0) != 0x80) return false;
      c = (c << 6) | (at[i] & 0x3F);
    }
    static constexpr char32_t LEAST[] = {0, 0x80, 0x800, 0x10000};
    if (c < LEAST[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    at += extra + 1;
  }
  return true;
}

// The bytes read in an encoding ICU knows, as UTF-8; false if it does not know it or, when
// strict, the bytes are not valid in it. Where they are not, the lenient reading puts U+FFFD.
bool Convert(const QByteArray& bytes, const QByteArray& encoding, bool strict, QByteArray& utf8) {
  const Converter converter = OpenConverter(encoding);
  if (!converter) return false;
  UErrorCode status = U_ZERO_ERROR;
  if (strict) ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  const auto size = static_cast<int32_t>(bytes.size());
  QString text(bytes.size() + 16, Qt::Uninitialized);
  int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()),
                                 static_cast<int32_t>(text.size()), bytes.constData(), size, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter.get());
    text.resize(length + 1);
    length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()), length + 1, bytes.constData(), size,
                           &status);
  }
  if (U_FAILURE(status)) return false;
  text.truncate(length);
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  // Bytes of a document in an ASCII encoding read as UTF-16 or UTF-32 are valid, and nonsense.
  if (strict && encoding.toUpper().startsWith("UTF-") && !IsUtf8(encoding) && !text.left(256).contains(u'<'))
    return false;
  utf8 = text.toUtf8();
  return true;
}

// The bytes in a candidate encoding, if they are valid in it.
bool Read(const QByteArray& body, const QByteArray& encoding, QByteArray& utf8) {
  if (encoding.isEmpty()) return false;
  if (IsUtf8(encoding)) {
    if (!IsValidUtf8(body)) return false;
    utf8 = body;
    return true;
  }
  return Convert(body, encoding, true, utf8);
}

QByteArray FindCharset(const QByteArray& contentType) {
  for (const QByteArray& part : contentType.split(';')) {
    const QByteArray parameter = part.trimmed();
    if (!parameter.toLower().startsWith("charset=")) continue;
    QByteArray value = parameter.mid(8).trimmed();
    if (value.size() >= 2 && (value.startsWith('"') || value.startsWith('\''))) value = value.mid(1, value.size() - 2);
    return value.trimmed();
  }
  return {};
}

// The encoding the XML declaration names, looked for a little past the start, where feeds
// that put a comment or blank lines first have it; UTF-16 is known by its pattern of bytes.
QByteArray FindDeclaredEncoding(const QByteArray& body) {
  if (body.startsWith(QByteArray("<\0?\0", 4))) return "UTF-16LE";
  if (body.startsWith(QByteArray("\0<\0?", 4))) return "UTF-16BE";
  const QByteArray head = body.left(DECLARATION_SPAN);
  const qsizetype start = head.indexOf("<?xml");
  if (start < 0) return {};
  const qsizetype end = head.indexOf("?>", start);
  static const QRegularExpression encoding(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
  const QRegularExpressionMatch match =
      encoding.match(QString::fromLatin1(head.mid(start, end < 0 ? -1 : end - start)));
  return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

QByteArray DetectEncoding(const QByteArray& body) {
  std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(uchardet_new(),
                                                                                          uchardet_delete);
  const QByteArray sample = body.left(DETECTION_SPAN);
  if (uchardet_handle_data(detector.get(), sample.constData(), static_cast<size_t>(sample.size())) != 0) return {};
  uchardet_data_end(detector.get());
  return uchardet_get_charset(detector.get());
}

QString Describe(const QByteArray& read, const QByteArray& declared, const char* how = nullptr) {
  return NameEncoding(read) + QStringLiteral(" (") +
         (how ? QString::fromLatin1(how) + QStringLiteral(", ") : QString()) +
         (declared.isEmpty() ? QStringLiteral("none declared")
                             : QStringLiteral("declared ") + QString::fromLatin1(declared)) +
         u')';
}

}  // namespace

DecodedFeed DecodeFeed(const QByteArray& body, const QByteArray& contentType) {
  const QByteArray charset = FindCharset(contentType);
  const QByteArray declaration = FindDeclaredEncoding(body);
  const QByteArray declared = !charset.isEmpty() ? charset : declaration;
  DecodedFeed feed;
  for (const ByteOrderMark& mark : BYTE_ORDER_MARKS) {
    if (!body.startsWith(QByteArrayView(mark.bytes.data(), static_cast<qsizetype>(mark.bytes.size())))) continue;
    const QByteArray rest = body.mid(static_cast<qsizetype>(mark.bytes.size()));
    if (!IsUtf8(mark.encoding) || !Read(rest, mark.encoding, feed.text)) Convert(rest, mark.encoding, false, feed.text);
    // The declaration is read in the encoding the mark gives.
    const QByteArray named = !charset.isEmpty() ? charset : FindDeclaredEncoding(feed.text);
    if (!named.isEmpty() && !IsSameEncoding(named, mark.encoding) &&
        !(named.toUpper() == "UTF-16" && qstrncmp(mark.encoding, "UTF-16", 6) == 0))
      feed.undeclared = Describe(mark.encoding, named, "byte order mark");
    return feed;
  }
  if (Read(body, charset, feed.text)) return feed;
  if (Read(body, declaration, feed.text)) {
    if (!charset.isEmpty()) feed.undeclared = Describe(declaration, charset, "XML declaration");
    return feed;
  }
  if (declared.isEmpty() && Read(body, "UTF-8", feed.text)) return feed;
  const QByteArray detected = DetectEncoding(body);
  const bool found = Read(body, detected, feed.text);
  if (!found) Convert(body, LAST_RESORT, false, feed.text);
  const QByteArray read = found ? detected : QByteArray(LAST_RESORT);
  if (declared.isEmpty() || !IsSameEncoding(declared, read))
    feed.undeclared = Describe(read, declared, found ? "detected" : nullptr);
  return feed;
}
