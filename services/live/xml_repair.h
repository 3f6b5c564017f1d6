// The faults of ill-formed feeds that a recovering XML parser reads badly, mended before it
// reads them, as feed readers read them: a "&" that starts no reference is a character ("&"
// in "?a=1&b=2"), a reference to an entity XML does not predefine is text ("&nbsp;" stays for
// the HTML reading to decode), a "<" that opens no markup is a character ("5 < 7"), and
// control characters XML forbids are dropped. Every character is written as a character
// reference, which libxml2's recovery keeps after an error, where it drops references to
// entities, the predefined ones included. CDATA sections, comments, processing instructions
// and the document type stay as they are.
#pragma once

#include <QByteArray>

QByteArray RepairXml(const QByteArray& utf8);
