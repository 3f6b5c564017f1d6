// The text a browser shows of an HTML fragment from a feed, by an HTML5 parser (gumbo): tags
// and comments gone, the content of scripts and styles (and of what stands in for them) dropped,
// character references decoded, white space folded as a browser folds it, images left out. A
// fragment that still holds references once decoded had them escaped twice, and is decoded
// once more: "Tom &amp;amp; Jerry" in a feed's HTML is "Tom & Jerry".
#pragma once

#include <QByteArray>
#include <QString>

#include "page_text.h"

// Bytes of an HTML fragment that are made into text: a story page holds less text than a
// quarter of it, and a title far less.
constexpr qsizetype HTML_TEXT_LIMIT = 16 * 1024;

// The text of UTF-8 HTML, on one line or with its paragraphs and line breaks as "\n" (a blank
// line between paragraphs). Of a longer fragment only the first HTML_TEXT_LIMIT bytes are
// read, cut before a tag so that no tag is cut in two.
QString ConvertHtmlToText(const QByteArray& html, TextForm form);
