#include "html_text.h"

#include <gumbo.h>

#include <algorithm>
#include <cstddef>
#include <memory_resource>
#include <string>
#include <vector>

namespace {

constexpr std::size_t ARENA_START = 32 * 1024;  // bytes; the arena grows as a parse needs

// Elements whose content is never shown: scripts, styles, templates, and the raw text that
// stands in for scripts and frames. Of any other element the text shows, its tags gone.
bool IsHidden(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
      return true;
    default:
      return false;
  }
}

// The line breaks a browser puts around an element: two around a paragraph, one around any
// other block, none around inline content.
int CountBreaks(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_P:
      return 2;
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_XMP:
      return 1;
    default:
      return 0;
  }
}

bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Text put together as a browser lays it out: blanks folded into one, line breaks asked for by
// the elements around it, neither at the start or the end.
class TextLayout {
 public:
  explicit TextLayout(TextForm form) : form(form) {}

  void AddText(const char* text) {
    for (; *text; ++text) {
      if (IsHtmlSpace(*text)) {
        blank = true;
        continue;
      }
      if (!out.empty() && breaks > 0)
        out.append(form == TextForm::Paragraphs ? static_cast<std::size_t>(breaks) : 1,
                   form == TextForm::Paragraphs ? '\n' : ' ');
      else if (!out.empty() && blank)
        out += ' ';
      breaks = 0;
      blank = false;
      out += *text;
    }
  }
  // At least `count` line breaks before the next text.
  void AskBreaks(int count) { breaks = std::max(breaks, count); }
  // One more line break before the next text, as a <br> gives.
  void AddBreak() { breaks = std::min(breaks + 1, 2); }
  QString Take() const { return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size())); }

 private:
  const TextForm form;
  std::string out;
  int breaks = 0;
  bool blank = false;
};

// The tree of a fragment parsed in a document's body, walked without recursion.
void LayOut(const GumboNode* root, TextLayout& layout) {
  struct Place {
    const GumboNode* node;
    unsigned int next;  // the child to visit next
  };
  std::vector<Place> path{{root, 0}};
  while (!path.empty()) {
    Place& place = path.back();
    const GumboVector& children =
        place.node->type == GUMBO_NODE_DOCUMENT ? place.node->v.document.children : place.node->v.element.children;
    if (place.next == children.length) {
      if (place.node->type == GUMBO_NODE_ELEMENT) layout.AskBreaks(CountBreaks(place.node->v.element.tag));
      path.pop_back();
      continue;
    }
    const auto* child = static_cast<const GumboNode*>(children.data[place.next++]);
    switch (child->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA:
        layout.AddText(child->v.text.text);
        break;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        const GumboTag tag = child->v.element.tag;
        if (IsHidden(tag) || child->type == GUMBO_NODE_TEMPLATE) break;
        if (tag == GUMBO_TAG_BR) {
          layout.AddBreak();
        } else if (tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) {
          layout.AddText(" ");  // cells side by side
          path.push_back({child, 0});
        } else {
          layout.AskBreaks(CountBreaks(tag));
          path.push_back({child, 0});
        }
        break;
      }
      default:  // comments, the document type
        break;
    }
  }
}

QString Convert(const QByteArray& html, TextForm form) {
  TextLayout layout(form);
  if (!html.contains('<') && !html.contains('&')) {
    layout.AddText(html.constData());
    return layout.Take();
  }
  // The parser allocates many small pieces and frees them all at the end: it takes them in
  // order from one arena, released as a whole.
  std::pmr::monotonic_buffer_resource arena(ARENA_START);
  GumboOptions options = kGumboDefaultOptions;
  options.userdata = &arena;
  options.allocator = [](void* arena, size_t size) {
    return static_cast<std::pmr::memory_resource*>(arena)->allocate(size, alignof(std::max_align_t));
  };
  options.deallocator = [](void*, void*) {};
  options.max_errors = 0;  // the parse errors of a feed's markup are of no use here
  options.fragment_context = GUMBO_TAG_BODY;
  const GumboOutput* output = gumbo_parse_with_options(&options, html.constData(), static_cast<size_t>(html.size()));
  LayOut(output->document, layout);
  return layout.Take();
}

bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsHexDigit(QChar c) { return IsAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// Whether a text holds what reads as a character reference: "&amp;", "&#8217;", "&#x2019;".
bool HoldsReference(const QString& text) {
  for (qsizetype at = text.indexOf(u'&'); at >= 0; at = text.indexOf(u'&', at + 1)) {
    qsizetype end = at + 1;
    const bool numeric = end < text.size() && text[end] == u'#';
    const bool hex = numeric && end + 1 < text.size() && (text[end + 1] == u'x' || text[end + 1] == u'X');
    end += numeric ? (hex ? 2 : 1) : 0;
    const qsizetype first = end;
    while (end < text.size() && end - first < 32 &&
           (hex       ? IsHexDigit(text[end])
            : numeric ? IsAsciiDigit(text[end])
                      : IsAsciiLetter(text[end]) || IsAsciiDigit(text[end])))
      ++end;
    if (end > first && end < text.size() && text[end] == u';' && (numeric || IsAsciiLetter(text[first]))) return true;
  }
  return false;
}

}  // namespace

QString ConvertHtmlToText(const QByteArray& html, TextForm form) {
  QByteArray start = html;
  if (html.size() > HTML_TEXT_LIMIT) {
    qsizetype cut = html.lastIndexOf('<', HTML_TEXT_LIMIT);
    if (cut <= 0)  // no tag: cut between two characters
      for (cut = HTML_TEXT_LIMIT; cut > 0 && (static_cast<unsigned char>(html[cut]) & 0xC0) == 0x80;) --cut;
    start.truncate(cut);
  }
  const QString text = Convert(start, form);
  if (!HoldsReference(text)) return text;
  // Its references decoded once more: the rest of the text stays text, its line breaks kept
  // as the markup that gives them.
  QString again = text;
  again.replace(u'<', QStringLiteral("&lt;"));
  if (form == TextForm::Paragraphs) again.replace(u'\n', QStringLiteral("<br>"));
  return Convert(again.toUtf8(), form);
}
