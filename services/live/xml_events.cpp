#include "xml_events.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <cstring>
#include <mutex>

namespace {

// libxml2 is set up once for the process: its parser initialised, and any load of an outside
// document or entity refused, whatever a parse asks.
void SetUpLibxml() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader([](const char*, const char*, xmlParserCtxtPtr) -> xmlParserInputPtr { return nullptr; });
  });
}

QByteArrayView View(const xmlChar* text) {
  return text ? QByteArrayView(reinterpret_cast<const char*>(text)) : QByteArrayView();
}

struct Parse {
  Parse(XmlSink& sink, int nestingLimit) : sink(sink), nestingLimit(nestingLimit) {}

  XmlSink& sink;
  const int nestingLimit;
  xmlParserCtxtPtr context = nullptr;
  XmlReading reading;
  int depth = 0;
  std::vector<XmlAttribute> attributes;
  std::vector<QByteArray> values;  // attribute values that had to be decoded

  void Refuse(const QString& why) {
    if (reading.refusal.isEmpty()) reading.refusal = why;
    xmlStopParser(context);
  }
};

Parse& Of(void* parse) { return *static_cast<Parse*>(parse); }

void StartElement(void* data, const xmlChar* name, const xmlChar* prefix, const xmlChar* space, int, const xmlChar**,
                  int attributeCount, int, const xmlChar** values) {
  Parse& parse = Of(data);
  if (++parse.depth > parse.nestingLimit) {
    parse.Refuse(QStringLiteral("elements nested deeper than %1").arg(parse.nestingLimit));
    return;
  }
  // Five pointers an attribute: local name, prefix, namespace, value and the value's end. An
  // "&" in a value comes as "&#38;", entities being left unexpanded.
  parse.attributes.clear();
  parse.values.clear();
  parse.values.reserve(static_cast<std::size_t>(attributeCount));
  for (int i = 0; i < attributeCount; ++i) {
    const xmlChar** attribute = values + 5 * i;
    QByteArrayView value(reinterpret_cast<const char*>(attribute[3]), reinterpret_cast<const char*>(attribute[4]));
    if (value.contains("&#38;")) value = parse.values.emplace_back(value.toByteArray().replace("&#38;", "&"));
    parse.attributes.push_back({View(attribute[2]), View(attribute[0]), value});
  }
  parse.sink.StartElement({View(space), View(prefix), View(name)}, parse.attributes);
  if (parse.sink.IsSatisfied()) xmlStopParser(parse.context);
}

void EndElement(void* data, const xmlChar*, const xmlChar*, const xmlChar*) {
  Parse& parse = Of(data);
  --parse.depth;
  parse.sink.EndElement();
}

void AddText(void* data, const xmlChar* text, int length) {
  Of(data).sink.AddText(QByteArrayView(reinterpret_cast<const char*>(text), length));
}

void AddReference(void* data, const xmlChar* name) { Of(data).sink.AddText("&" + View(name).toByteArray() + ";"); }

void DeclareEntity(void* data, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
  Of(data).Refuse(QStringLiteral("the feed declares entities"));
}

void NoteError(void* data, xmlErrorPtr error) {
  Parse& parse = Of(data);
  if (error->level < XML_ERR_FATAL || !parse.reading.error.isEmpty()) return;
  // The parser says of a document cut short that there is content after its end.
  const QString message = error->code == XML_ERR_DOCUMENT_END && parse.depth > 0
                              ? QStringLiteral("the document ends with %1 elements open").arg(parse.depth)
                              : QString::fromUtf8(error->message).trimmed();
  parse.reading.error = QStringLiteral("line %1: %2").arg(error->line).arg(message);
}

}  // namespace

XmlReading ReadXml(const QByteArray& utf8, XmlSink& sink, bool recover, int nestingLimit) {
  SetUpLibxml();
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  handler.initialized = XML_SAX2_MAGIC;
  handler.startElementNs = StartElement;
  handler.endElementNs = EndElement;
  handler.characters = AddText;
  handler.ignorableWhitespace = AddText;
  handler.cdataBlock = AddText;
  handler.reference = AddReference;
  handler.entityDecl = DeclareEntity;
  handler.serror = NoteError;
  Parse parse(sink, nestingLimit);
  parse.context = xmlCreatePushParserCtxt(&handler, &parse, nullptr, 0, nullptr);
  if (!parse.context) {
    parse.reading.refusal = QStringLiteral("out of memory");
    return parse.reading;
  }
  // The text is UTF-8 whatever its declaration says; nothing is loaded from the network.
  xmlCtxtUseOptions(parse.context, XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | (recover ? XML_PARSE_RECOVER : 0));
  xmlSwitchEncoding(parse.context, XML_CHAR_ENCODING_UTF8);
  xmlParseChunk(parse.context, utf8.constData(), static_cast<int>(utf8.size()), 1);
  parse.reading.wellFormed = parse.context->wellFormed != 0;
  // The parser keeps a declared entity in a document of its own, even when told of it.
  if (parse.context->myDoc) xmlFreeDoc(parse.context->myDoc);
  xmlFreeParserCtxt(parse.context);
  return parse.reading;
}
