#include "xml_repair.h"

#include <QByteArrayView>

#include <cstring>

namespace {

bool IsNameStart(unsigned char c) {
  return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_' || c == ':' || c >= 0x80;
}
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(unsigned char c) { return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// Control characters XML allows nowhere.
bool IsForbidden(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

void Append(QByteArray& out, QByteArrayView text) {
  for (char c : text)
    if (!IsForbidden(static_cast<unsigned char>(c))) out += c;
}

// The length of a character reference starting at `at` ("&#38;", "&#x26;"), or 0.
qsizetype MeasureCharacterReference(QByteArrayView text, qsizetype at) {
  qsizetype end = at + 1;
  if (end >= text.size() || text[end] != '#') return 0;
  const bool hex = ++end < text.size() && text[end] == 'x';
  const qsizetype first = end += hex ? 1 : 0;
  while (end < text.size() && (hex ? IsHexDigit(text[end]) : IsDigit(text[end]))) ++end;
  return end > first && end < text.size() && text[end] == ';' ? end + 1 - at : 0;
}

// Writes what starts with the "&" at `at` as a character reference: a character reference as
// it is, one to a predefined entity as the character's ("&amp;" as "&#38;"), a "&" that starts
// neither as "&#38;". Returns the bytes read.
qsizetype AppendReference(QByteArray& out, QByteArrayView text, qsizetype at) {
  if (const qsizetype length = MeasureCharacterReference(text, at)) {
    out += text.sliced(at, length);
    return length;
  }
  static const struct {
    QByteArrayView reference;
    const char* character;
  } predefined[] = {{"&amp;", "&#38;"}, {"&lt;", "&#60;"}, {"&gt;", "&#62;"}, {"&quot;", "&#34;"}, {"&apos;", "&#39;"}};
  for (const auto& entity : predefined) {
    if (!text.sliced(at).startsWith(entity.reference)) continue;
    out += entity.character;
    return entity.reference.size();
  }
  out += "&#38;";
  return 1;
}

// The end of the markup copied as it is that starts at `at` (a comment, a CDATA section, a
// processing instruction, the document type), or -1 if none does.
qsizetype FindVerbatimEnd(const QByteArray& text, qsizetype at) {
  static const struct {
    const char* open;
    const char* close;
  } kinds[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
  const QByteArrayView rest = QByteArrayView(text).sliced(at);
  for (const auto& kind : kinds) {
    if (!rest.startsWith(kind.open)) continue;
    const qsizetype end = text.indexOf(kind.close, at + static_cast<qsizetype>(std::strlen(kind.open)));
    return end < 0 ? text.size() : end + static_cast<qsizetype>(std::strlen(kind.close));
  }
  if (!rest.startsWith("<!DOCTYPE")) return -1;
  qsizetype end = text.indexOf('>', at);
  const qsizetype subset = text.indexOf('[', at);
  if (subset >= 0 && (end < 0 || subset < end)) {
    const qsizetype subsetEnd = text.indexOf(']', subset);
    end = subsetEnd < 0 ? -1 : text.indexOf('>', subsetEnd);
  }
  return end < 0 ? text.size() : end + 1;
}

}  // namespace

QByteArray RepairXml(const QByteArray& utf8) {
  QByteArray out;
  out.reserve(utf8.size() + utf8.size() / 16);
  const QByteArrayView text(utf8);
  for (qsizetype at = 0; at < text.size();) {
    const char c = text[at];
    if (c == '<') {
      const qsizetype end = FindVerbatimEnd(utf8, at);
      if (end >= 0) {
        Append(out, text.sliced(at, end - at));
        at = end;
        continue;
      }
      const bool opensMarkup =
          at + 1 < text.size() && (IsNameStart(text[at + 1]) || text[at + 1] == '/' || text[at + 1] == '!');
      out += opensMarkup ? "<" : "&#60;";
    } else if (c == '&') {
      at += AppendReference(out, text, at);
      continue;
    } else if (!IsForbidden(static_cast<unsigned char>(c))) {
      out += c;
    }
    ++at;
  }
  return out;
}
