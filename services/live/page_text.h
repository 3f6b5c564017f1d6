// Text from upstream sources made into page text (see content_model.h): HTML reduced to its
// plain text, white space folded, and the characters written in ISO-8859-1, the code page
// of the news pages. Curly quotes, dashes, ellipses and the euro sign take plain forms;
// letters the code page has stay; anything else becomes "?". A "<" that could open a tag,
// and so spell a marker such as "<br/>" or "</option>", is followed by a blank.
#pragma once

#include <QString>

#include <string>

// Characters of an HTML fragment that are made into text: a story page holds less text than a
// quarter of it, and a title far less.
constexpr qsizetype HTML_TEXT_LIMIT = 16 * 1024;

// The text a reader sees of an HTML fragment: no tags, entities resolved, no images. Of a
// longer fragment only the first HTML_TEXT_LIMIT characters are read, cut before a tag so that
// no tag is cut in two.
QString ConvertHtmlToText(const QString& html);

std::string MakePageText(const QString& text);
