#include "page_text.h"

#include <QList>

#include <algorithm>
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
// marks, and the stand-ins for objects.
bool IsInvisible(char32_t c) {
  return c >= 0x80 && (QChar::category(c) == QChar::Other_Format || c == U'\uFFFC' || c == U'\u00AD');
}

bool IsBlank(char32_t c) {
  if (c < 0x80) return c <= 0x20 || c == 0x7F;
  return QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control;
}

bool CouldOpenTag(char c) {
  return c == '/' || c == '!' || c == '?' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string MakePageText(const QString& text, TextForm form) {
  std::string page;
  page.reserve(text.size());
  bool blank = false;
  int breaks = 0;
  // Only a text with combining characters, which begin at U+0300, has anything to compose.
  const bool composed = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x300; });
  for (char32_t c : (composed ? text : text.normalized(QString::NormalizationForm_C)).toUcs4()) {
    if (c == U'\n' && form == TextForm::Paragraphs) {
      breaks = page.empty() ? 0 : std::min(breaks + 1, 2);
      continue;
    }
    if (IsBlank(c)) {
      blank = !page.empty();
      continue;
    }
    if (IsInvisible(c)) continue;
    if (breaks > 0)
      page.append(static_cast<std::size_t>(breaks), '\n');
    else if (blank)
      page += ' ';
    blank = false;
    breaks = 0;
    const char single = c <= 0xFF ? static_cast<char>(c) : '?';
    const std::string_view piece = PlainForm(c) ? std::string_view(PlainForm(c)) : std::string_view(&single, 1);
    if (!page.empty() && page.back() == '<' && CouldOpenTag(piece.front())) page += ' ';
    page += piece;
  }
  return page;
}
