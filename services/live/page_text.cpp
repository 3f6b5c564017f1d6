#include "page_text.h"

#include <QTextDocumentFragment>

#include <string_view>

namespace {

// The plain form of a character outside ISO-8859-1, or null.
const char* PlainForm(char32_t c) {
  switch (c) {
    case U'\u2018':
    case U'\u2019':
    case U'\u201A':
    case U'\u201B':
    case U'\u2032':
      return "'";
    case U'\u201C':
    case U'\u201D':
    case U'\u201E':
    case U'\u201F':
    case U'\u2033':
      return "\"";
    case U'\u2010':
    case U'\u2011':
    case U'\u2012':
    case U'\u2013':
    case U'\u2014':
    case U'\u2015':
    case U'\u2212':
      return "-";
    case U'\u2026':
      return "...";
    case U'\u20AC':
      return "EUR";
    default:
      return nullptr;
  }
}

// Characters that take no room: soft hyphens, zero-width spaces and joiners, byte order
// marks, and the stand-ins for images that the HTML conversion leaves.
bool IsInvisible(char32_t c) { return QChar::category(c) == QChar::Other_Format || c == U'\uFFFC' || c == U'\u00AD'; }

bool IsBlank(char32_t c) { return QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control; }

bool CouldOpenTag(char c) {
  return c == '/' || c == '!' || c == '?' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

QString ConvertHtmlToText(const QString& html) {
  QString start = html;
  if (html.size() > HTML_TEXT_LIMIT) {
    const qsizetype tag = html.lastIndexOf(u'<', HTML_TEXT_LIMIT);
    start.truncate(tag > 0 ? tag : HTML_TEXT_LIMIT);
  }
  if (!start.contains(u'<') && !start.contains(u'&')) return start;
  return QTextDocumentFragment::fromHtml(start).toPlainText();
}

std::string MakePageText(const QString& text) {
  std::string page;
  page.reserve(text.size());
  bool blank = false;
  for (char32_t c : text.normalized(QString::NormalizationForm_C).toUcs4()) {
    if (IsBlank(c)) {
      blank = !page.empty();
      continue;
    }
    if (IsInvisible(c)) continue;
    if (blank) page += ' ';
    blank = false;
    const char single = c <= 0xFF ? static_cast<char>(c) : '?';
    const std::string_view piece = PlainForm(c) ? std::string_view(PlainForm(c)) : std::string_view(&single, 1);
    if (!page.empty() && page.back() == '<' && CouldOpenTag(piece.front())) page += ' ';
    page += piece;
  }
  return page;
}
