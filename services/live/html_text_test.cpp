// HTML from feeds made into the text a browser shows of it, on one line or in paragraphs.
#include <gtest/gtest.h>

#include "html_text.h"

namespace {

TEST(HtmlText, ShowsWhatABrowserShows) {
  const struct {
    const char* html;
    const char* line;        // UTF-8
    const char* paragraphs;  // UTF-8
  } cases[] = {
      {"AT&T <b>bold</b> &amp; more", "AT&T bold & more", "AT&T bold & more"},
      {"Plain text without markup", "Plain text without markup", "Plain text without markup"},
      {"<p>One</p><p>Two &amp; three<img src=\"x.png\"></p><script>track()</script>", "One Two & three",
       "One\n\nTwo & three"},
      {"a<br>b<br><br><br>c<div>d</div>e", "a b c d e", "a\nb\n\nc\nd\ne"},
      {"<ul><li>Ames</li><li>Brook</li></ul>&ldquo;Yes&rdquo;&nbsp;&hellip;", "Ames Brook \u201CYes\u201D\u00A0\u2026",
       "Ames\nBrook\n\u201CYes\u201D\u00A0\u2026"},
      {"<style>p{color:red}</style><noscript>Enable scripts</noscript>Seen<!-- not seen -->", "Seen", "Seen"},
      {"<iframe src=\"f.html\"><p>No frames</p></iframe><template>Later</template>Why the <title> tag matters",
       "Why the tag matters", "Why the tag matters"},
      {"<table><tr><td>Ames</td><td>2</td></tr><tr><td>Brook</td><td>1</td></tr></table>", "Ames 2 Brook 1",
       "Ames 2\nBrook 1"},
      // An unclosed element that has no content in HTML hides nothing after it.
      {"Council <link rel=\"x\"> votes yes", "Council votes yes", "Council votes yes"},
      {"5 < 7 > 3 <2% &zzz; &copy 2026", "5 < 7 > 3 <2% &zzz; \u00A9 2026", "5 < 7 > 3 <2% &zzz; \u00A9 2026"},
      {"  spaced \n\t out  ", "spaced out", "spaced out"},
      // References escaped twice are decoded twice; what the second decoding gives stays text.
      {"Tom &amp;amp; Jerry&amp;#8217;s", "Tom & Jerry\u2019s", "Tom & Jerry\u2019s"},
      {"&amp;lt;b&amp;gt;bold&amp;lt;/b&amp;gt;", "<b>bold</b>", "<b>bold</b>"},
      {"<p>&amp;amp; one</p><p>two</p>", "& one two", "& one\n\ntwo"},
      {"Thrice: &amp;amp;lt;", "Thrice: &lt;", "Thrice: &lt;"},  // decoded twice, no further
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConvertHtmlToText(c.html, TextForm::Line), QString::fromUtf8(c.line)) << c.html;
    EXPECT_EQ(ConvertHtmlToText(c.html, TextForm::Paragraphs), QString::fromUtf8(c.paragraphs)) << c.html;
  }
}

// A long fragment is read up to the limit, cut before a tag, or between two characters.
TEST(HtmlText, ReadsALongFragmentUpToTheLimit) {
  const QByteArray words = QByteArray("word ").repeated(HTML_TEXT_LIMIT / 5 - 1);
  EXPECT_EQ(ConvertHtmlToText(words + "<b>after the limit</b>", TextForm::Line), QString::fromLatin1(words).trimmed());
  const QByteArray letters = QByteArray(HTML_TEXT_LIMIT - 1, 'a') + "\u00E9";
  EXPECT_EQ(ConvertHtmlToText(letters, TextForm::Line), QString(HTML_TEXT_LIMIT - 1, u'a'));
  // Markup nested as deep as the limit allows is read all the same.
  const QByteArray deep = QByteArray("<div><b>").repeated(HTML_TEXT_LIMIT / 8 - 1) + "x";
  EXPECT_EQ(ConvertHtmlToText(deep, TextForm::Line), "x");
}

}  // namespace
