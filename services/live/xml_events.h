// A UTF-8 document read as a stream of events by libxml2's SAX parser, strictly or with its
// recovery, within the limits a document from the network is held to: nothing is fetched (no
// document type, no external entity), no entity is declared (a document that declares one
// is refused) and none is expanded beyond the predefined ones and character references, and
// no more elements are open at once than the limit given (a document nested deeper is
// refused). libxml2's own limits on names and texts hold too.
// A reference to an entity that a document type outside the document would declare reaches
// the sink as the text "&name;", for the HTML reading of the text to decode.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

struct XmlName {
  QByteArrayView space;   // the namespace address, empty for none
  QByteArrayView prefix;  // as written, which names the namespace where the document forgot to declare it
  QByteArrayView local;
};

struct XmlAttribute {
  QByteArrayView space;  // the namespace address, empty for none
  QByteArrayView name;   // the local name
  QByteArrayView value;
};

class XmlSink {
 public:
  virtual ~XmlSink() = default;
  virtual void StartElement(const XmlName& name, const std::vector<XmlAttribute>& attributes) = 0;
  virtual void EndElement() = 0;
  virtual void AddText(QByteArrayView text) = 0;
  // True once the sink wants nothing more of the document; the reading then stops.
  virtual bool IsSatisfied() const { return false; }
};

struct XmlReading {
  bool wellFormed = true;  // as far as it was read
  QString refusal;         // why the document is refused whatever it holds, or empty
  QString error;           // the first error against well-formedness, with its line, or empty
};

XmlReading ReadXml(const QByteArray& utf8, XmlSink& sink, bool recover, int nestingLimit);
