// Text from upstream sources made into page text (see content_model.h): white space folded,
// and the characters written in ISO-8859-1, the code page of the news pages. Curly quotes,
// dashes, ellipses and the euro sign take plain forms; letters the code page has stay;
// anything else becomes "?". A "<" that could open a tag, and so spell a marker such as
// "<br/>" or "</option>", is followed by a blank.
#pragma once

#include <QString>

#include <string>

// One line (a title), or lines (a story, whose paragraphs are kept as line breaks).
enum class TextForm { Line, Paragraphs };

// In the Paragraphs form a "\n" stays, at most two in a row; every other blank folds into one.
std::string MakePageText(const QString& text, TextForm form = TextForm::Line);
