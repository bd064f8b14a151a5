// XMP metadata: the catalog's /Metadata stream parsed with libxml2, edited
// as a tree, and written back as a packet. See catalogue/Security.h for
// what each slot does.
#include "engine/documents/Xmp.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <qpdf/Pipeline.hh>
#include <string_view>
#include <vector>

#include "engine/Limits.h"
#include "engine/cos/CosInternal.h"
#include "engine/cos/StreamData.h"
#include "engine/documents/Documents.h"
#include "engine/include/KestrelLazy.h"
#include "engine/text/TextCodec.h"

// libxml2 (and liblzma, which it needs) is loaded on the first metadata
// stream parsed or written rather than with the library. Without it every
// call returns its type's zero: no document, so the metadata is not read.
namespace {
namespace lazyxml {

// A libxml2 function used further down needs its own entry in this list and is then called as
// lazyxml::name. Calling it by its plain name would tie the engine to the library at link time and
// defeat the loading on demand.
KESTREL_LAZY_LIBRARY("libxml2.so.2")

KESTREL_LAZY_CALL(xmlAddChild)
KESTREL_LAZY_CALL(xmlAddNextSibling)
KESTREL_LAZY_CALL(xmlAddPrevSibling)
KESTREL_LAZY_CALL(xmlBufferContent)
KESTREL_LAZY_CALL(xmlBufferCreate)
KESTREL_LAZY_CALL(xmlBufferFree)
KESTREL_LAZY_CALL(xmlBufferLength)
KESTREL_LAZY_CALL(xmlDocGetRootElement)
KESTREL_LAZY_CALL(xmlFreeDoc)
KESTREL_LAZY_CALL(xmlFreeNode)
KESTREL_LAZY_CALL(xmlGetNsProp)
KESTREL_LAZY_CALL(xmlHasNsProp)
KESTREL_LAZY_CALL(xmlInitParser)
KESTREL_LAZY_CALL(xmlNewChild)
KESTREL_LAZY_CALL(xmlNewDocNode)
KESTREL_LAZY_CALL(xmlNewDocPI)
KESTREL_LAZY_CALL(xmlNewDocTextLen)
KESTREL_LAZY_CALL(xmlNewNs)
KESTREL_LAZY_CALL(xmlNewNsProp)
KESTREL_LAZY_CALL(xmlNodeGetContent)
KESTREL_LAZY_CALL(xmlNodeListGetString)
KESTREL_LAZY_CALL(xmlReadMemory)
KESTREL_LAZY_CALL(xmlRemoveProp)
KESTREL_LAZY_CALL(xmlSaveClose)
KESTREL_LAZY_CALL(xmlSaveDoc)
KESTREL_LAZY_CALL(xmlSaveToBuffer)
KESTREL_LAZY_CALL(xmlSearchNs)
KESTREL_LAZY_CALL(xmlSearchNsByHref)
KESTREL_LAZY_CALL(xmlSetNs)
KESTREL_LAZY_CALL(xmlStrEqual)
KESTREL_LAZY_CALL(xmlUnlinkNode)
KESTREL_LAZY_CALL(xmlValidateNCName)

// The library's deallocator for what it handed out: reached through a
// function (__xmlFree) where the library keeps its settings per thread, a
// variable (xmlFree) elsewhere; free, the library's default, if neither.
inline void Free(void* pointer) {
  using Getter = xmlFreeFunc*();
  static Getter* const getter = ::kestrel::lazy::Find<Getter>(Library(), "__xmlFree");
  // Find yields the address of the symbol. For a variable that is a pointer to the function
  // pointer, hence the extra dereference when it is called below; the getter likewise returns the
  // address of the thread's function pointer.
  static xmlFreeFunc* const variable = ::kestrel::lazy::Find<xmlFreeFunc>(Library(), "xmlFree");
  // Callers pass on what libxml2 returned without testing it, so null has to be accepted here.
  if (pointer == nullptr) return;
  if (getter != nullptr) {
    (*getter())(pointer);
  } else if (variable != nullptr) {
    (*variable)(pointer);
  } else {
    std::free(pointer);
  }
}

}  // namespace lazyxml
}  // namespace

namespace kestrel::engine {
namespace xmp {
namespace {

using cos::Fail;

// Namespace names are compared as exact strings, so the closing '#' or '/' is part of the name.
// These constants identify a property's namespace; the prefix a packet happens to use for it does
// not matter.
constexpr char kRdf[] = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr char kXmpMeta[] = "adobe:ns:meta/";
constexpr char kXml[] = "http://www.w3.org/XML/1998/namespace";
constexpr char kDc[] = "http://purl.org/dc/elements/1.1/";
constexpr char kPdf[] = "http://ns.adobe.com/pdf/1.3/";
constexpr char kXmpBasic[] = "http://ns.adobe.com/xap/1.0/";

// The starting tree for an edit of a document without a packet. It already has the rdf:RDF element
// that Read insists on and one empty rdf:Description for FirstDescription to find.
constexpr char kEmptyPacket[] =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\"/>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n"
    "<?xpacket end=\"w\"?>";

// A packet larger than this is refused rather than decoded into memory; it
// is far below what any one stream may decode to.
constexpr std::size_t kMaxPacketBytes = std::size_t{16} << 20;
// Keeps the packet cap the tighter of the two limits: were it raised to the general stream limit
// or above, the build would stop here.
static_assert(kMaxPacketBytes < limits::kMaxDecodedStreamBytes);

// X and C only cast between char and libxml2's unsigned xmlChar; nothing is copied, so the result
// lives as long as its argument.
const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }
const char* C(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// A null first string compares as unequal, which lets callers pass an absent attribute or name
// straight in.
bool Is(const xmlChar* a, const char* b) { return a != nullptr && lazyxml::xmlStrEqual(a, X(b)); }

// Matches on the namespace name and local name, not on the prefix, so rdf:RDF is found even where
// the packet binds another prefix to that namespace. A true result also guarantees that node->ns
// is set, which RdfNs depends on.
bool IsElement(xmlNodePtr node, const char* ns, const char* name) {
  return node != nullptr && node->type == XML_ELEMENT_NODE && node->ns != nullptr && Is(node->ns->href, ns) &&
         Is(node->name, name);
}

// The XmlDoc owns its whole tree: the xmlNodePtr and xmlAttrPtr values passed around below are
// borrowed from it and dangle once it goes out of scope.
struct DocFree {
  void operator()(xmlDocPtr doc) const { lazyxml::xmlFreeDoc(doc); }
};
using XmlDoc = std::unique_ptr<xmlDoc, DocFree>;

// libxml2 wants its parser initialised before several threads use it; call_once lets concurrent
// first callers wait for one initialisation.
void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { lazyxml::xmlInitParser(); });
}

}  // namespace

std::string ReadMetadataStream(QPDFObjectHandle stream) {
  std::string bytes;
  // The size cap is applied while decoding, so a small stream that expands hugely is stopped
  // early. A false result is turned into the same kErrBadXMP that is handed to ReadDecoded.
  if (!cos::ReadDecoded(stream, bytes, kMaxPacketBytes, kErrBadXMP)) Fail(kErrBadXMP);
  return bytes;
}

namespace {

// A /Metadata entry that is not a stream counts as absent: reads then see no packet, and
// StorePacket replaces the entry.
QPDFObjectHandle MetadataStream(QPDF& pdf) {
  QPDFObjectHandle metadata = pdf.getRoot().getKey("/Metadata");
  return metadata.isStream() ? metadata : QPDFObjectHandle::newNull();
}

// The packet's bytes; empty when the document has none.
std::string ReadPacket(QPDF& pdf) {
  QPDFObjectHandle stream = MetadataStream(pdf);
  if (stream.isNull()) return {};
  return ReadMetadataStream(stream);
}

void StorePacket(QPDF& pdf, const std::string& bytes) {
  QPDFObjectHandle stream = MetadataStream(pdf);
  cos::CosDocument& record = cos::CosDocumentOf(pdf);
  // The catalog is marked changed only when its /Metadata key is replaced. When the stream already
  // exists its object stays the same, so marking the stream alone is enough.
  if (stream.isNull()) {
    stream = pdf.newStream();
    pdf.getRoot().replaceKey("/Metadata", stream);
    record.MarkChanged(pdf.getRoot().getObjGen());
  }
  record.MarkChanged(stream.getObjGen());
  // Left unfiltered, so that tools that look for packets find it.
  stream.replaceStreamData(bytes, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  // The two names are set on an existing stream as well, so one that lacked them is completed by
  // the first edit.
  QPDFObjectHandle dict = stream.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
}

// The rdf:RDF element of a packet: the root, or a child of x:xmpmeta.
xmlNodePtr FindRdf(xmlDocPtr doc) {
  xmlNodePtr root = lazyxml::xmlDocGetRootElement(doc);
  if (IsElement(root, kRdf, "RDF")) return root;
  // The root has to be one of two elements: rdf:RDF itself, or x:xmpmeta with rdf:RDF as a direct
  // child. Deeper nesting is not searched.
  if (!IsElement(root, kXmpMeta, "xmpmeta")) return nullptr;
  for (xmlNodePtr child = root->children; child != nullptr; child = child->next) {
    if (IsElement(child, kRdf, "RDF")) return child;
  }
  return nullptr;
}

// Parses a packet; kErrBadXMP for anything that is not one. No network, no
// external entities, no DTD loading, and libxml2's own limits on entity
// expansion.
XmlDoc Read(const std::string& bytes) {
  InitOnce();
  // The size test comes before the cast to int below: 16 MiB fits an int, an unchecked size_t
  // might not.
  if (bytes.size() > kMaxPacketBytes) return nullptr;
  // XML_PARSE_NOCDATA turns CDATA sections into plain text nodes. Entity references are not
  // substituted in the tree, since XML_PARSE_NOENT is left out; Content and Value expand them when
  // they read text.
  XmlDoc doc(lazyxml::xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, "UTF-8",
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA));
  // A tree without rdf:RDF is refused here, and that is why Find, FirstDescription and RdfNs can
  // use FindRdf's result without a null test. A tree obtained other than through Read would break
  // them.
  if (!doc || FindRdf(doc.get()) == nullptr) return nullptr;
  return doc;
}

// Read with the failure thrown. Store uses Read directly because there the same failure means a
// bad edit, not a bad packet, and is reported with another code.
XmlDoc Parse(const std::string& bytes) {
  XmlDoc doc = Read(bytes);
  if (!doc) Fail(kErrBadXMP);
  return doc;
}

// Tells the opening from the closing instruction by how its content starts: begin="..." or
// end="...". An instruction without content matches neither.
bool IsPacketPI(xmlNodePtr node, std::string_view start) {
  if (node == nullptr || node->type != XML_PI_NODE || !Is(node->name, "xpacket")) return false;
  const std::string_view content = node->content ? C(node->content) : "";
  return content.substr(0, start.size()) == start;
}

// Writes the tree back, wrapped in xpacket instructions when it has none.
std::string Serialize(xmlDocPtr doc) {
  xmlNodePtr root = lazyxml::xmlDocGetRootElement(doc);
  bool begins = false;
  bool ends = false;
  // The xpacket instructions are siblings of the root element, so the document's top level is
  // scanned, not the root's children. The two are tested apart: a packet that has just one of them
  // gets the other.
  for (xmlNodePtr node = doc->children; node != nullptr; node = node->next) {
    begins = begins || IsPacketPI(node, "begin");
    ends = ends || IsPacketPI(node, "end");
  }
  if (!begins) {
    xmlNodePtr pi = lazyxml::xmlNewDocPI(doc, X("xpacket"), X("begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\""));
    if (pi == nullptr || lazyxml::xmlAddPrevSibling(root, pi) == nullptr) Fail(kErrNoMemory);
  }
  if (!ends) {
    xmlNodePtr pi = lazyxml::xmlNewDocPI(doc, X("xpacket"), X("end=\"w\""));
    if (pi == nullptr || lazyxml::xmlAddNextSibling(root, pi) == nullptr) Fail(kErrNoMemory);
  }
  std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> buffer(lazyxml::xmlBufferCreate(), &lazyxml::xmlBufferFree<xmlBufferPtr>);
  if (!buffer) Fail(kErrNoMemory);
  // No XML declaration is written, so the packet can begin with its xpacket instruction.
  xmlSaveCtxtPtr save = lazyxml::xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_NO_DECL);
  if (save == nullptr) Fail(kErrNoMemory);
  const long written = lazyxml::xmlSaveDoc(save, doc);
  // The save context must be closed before the buffer is read, because closing flushes what it
  // still holds. The result is tested afterwards so that the context is freed on failure too.
  lazyxml::xmlSaveClose(save);
  if (written < 0) Fail(kErrNoMemory);
  return std::string(C(lazyxml::xmlBufferContent(buffer.get())), static_cast<std::size_t>(lazyxml::xmlBufferLength(buffer.get())));
}

// The first step of the calls that work on properties. Without a packet, or with an empty stream,
// it returns null, or a tree of kEmptyPacket when create is set. That tree exists in memory only:
// the document gets a packet when Store runs. A packet that is present but does not parse throws
// in both modes.
XmlDoc Load(QPDF& pdf, bool create) {
  std::string bytes = ReadPacket(pdf);
  if (bytes.empty()) {
    if (!create) return nullptr;
    bytes = kEmptyPacket;
  }
  return Parse(bytes);
}

// libxml2's writer leaves some text as it is (a namespace name holding '<'
// goes out unescaped), so a packet is stored only once it reads back: an
// edit that would leave one no reader takes is refused and changes nothing.
void Store(QPDF& pdf, xmlDocPtr doc) {
  const std::string bytes = Serialize(doc);
  // Reading back applies the size cap again, so an edit that grows the packet past 16 MiB is
  // refused here as well.
  if (!Read(bytes)) Fail(kErrBadParameter);
  StorePacket(pdf, bytes);
}

// The text of the node and everything below it, with markup dropped. libxml2 hands out a fresh
// copy, which is freed once it has been copied into the string.
std::string Content(xmlNodePtr node) {
  xmlChar* text = lazyxml::xmlNodeGetContent(node);
  std::string out = text ? C(text) : "";
  lazyxml::Free(text);
  return out;
}

// Whether XML can hold the character at all: its serializer would write
// any other as a reference that no parser reads back.
bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Calls keep(begin, length, character) for each character of well-formed
// UTF-8 (as the engine's texts convert to).
template <class Fn>
void ForEachChar(const std::string& utf8, Fn&& keep) {
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence length, and the loop below adds six bits per following
    // byte. The euro sign E2 82 AC has lead 0xE2, so length 3 and c = 0x02; then 0x82, then
    // 0x20AC.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    // The length is clipped to what is left, so a sequence cut off at the end of the string does
    // not lead the callback past it.
    keep(i, std::min(length, utf8.size() - i), c);
    i += length;
  }
}

// Text written into the packet: kErrBadParameter for a character XML
// cannot hold, so that no edit leaves a packet that does not parse.
void CheckText(const std::string& utf8) {
  // A zero character is refused too. That matters because the strings go to libxml2 as
  // zero-terminated text, which would otherwise end early.
  ForEachChar(utf8, [](std::size_t, std::size_t, char32_t c) {
    if (!IsXmlChar(c)) Fail(kErrBadParameter);
  });
}

// The text without the characters XML cannot hold.
std::string XmlCarried(const std::string& utf8) {
  std::string out;
  ForEachChar(utf8, [&](std::size_t at, std::size_t length, char32_t c) {
    if (IsXmlChar(c)) out.append(utf8, at, length);
  });
  return out;
}

// Replaces the node's children with one text node; attributes such as xml:lang stay. The check
// comes first, so refused text leaves the old content in place.
void SetText(xmlNodePtr node, const std::string& value) {
  CheckText(value);
  while (node->children != nullptr) {
    xmlNodePtr child = node->children;
    lazyxml::xmlUnlinkNode(child);
    lazyxml::xmlFreeNode(child);
  }
  // The value goes in as literal text, so '&' and '<' are escaped on saving and not read as
  // markup. The old children have to be gone by now: xmlAddChild merges a text node into a text
  // node before it.
  xmlNodePtr text = lazyxml::xmlNewDocTextLen(node->doc, X(value.c_str()), static_cast<int>(value.size()));
  if (text == nullptr || lazyxml::xmlAddChild(node, text) == nullptr) Fail(kErrNoMemory);
}

// How a property holds its value: as text directly in its element, or as rdf:li items in an
// rdf:Alt (alternatives by language), rdf:Bag (unordered) or rdf:Seq (ordered).
enum class Form { kSimple, kAlt, kBag, kSeq };

// kSimple has no container name and would come out as Seq. SetValue returns before calling this
// for a simple property, and ArrayFor turns kSimple into kSeq first.
const char* FormName(Form form) {
  switch (form) {
    case Form::kAlt:
      return "Alt";
    case Form::kBag:
      return "Bag";
    default:
      return "Seq";
  }
}

// The form the standard gives the properties this engine makes itself.
Form KnownForm(const std::string& ns, const std::string& name) {
  // Consulted when a property is created. One that is already in the packet keeps the form it has
  // there, even if it differs from this list.
  if (ns != kDc) return Form::kSimple;
  if (name == "title" || name == "description" || name == "rights") return Form::kAlt;
  if (name == "subject") return Form::kBag;
  if (name == "creator") return Form::kSeq;
  return Form::kSimple;
}

// What Find returns: at most one of attribute and element is set, and neither when the property is
// absent. The pointers are borrowed from the tree.
struct Property {
  xmlNodePtr description = nullptr;
  xmlAttrPtr attribute = nullptr;  // the property in attribute form
  xmlNodePtr element = nullptr;    // or as an element
  bool Found() const { return attribute != nullptr || element != nullptr; }
};

bool IsDescription(xmlNodePtr node) { return IsElement(node, kRdf, "Description"); }

// A property may sit in any of several rdf:Description elements. The first match in document order
// wins, and within one description the attribute form is tried before the elements. Attributes
// without a namespace are not accepted.
Property Find(xmlDocPtr doc, const std::string& ns, const std::string& name) {
  Property found;
  for (xmlNodePtr d = FindRdf(doc)->children; d != nullptr; d = d->next) {
    if (!IsDescription(d)) continue;
    if (xmlAttrPtr a = lazyxml::xmlHasNsProp(d, X(name.c_str()), X(ns.c_str())); a != nullptr && a->ns != nullptr) {
      found.description = d;
      found.attribute = a;
      return found;
    }
    for (xmlNodePtr child = d->children; child != nullptr; child = child->next) {
      if (IsElement(child, ns.c_str(), name.c_str())) {
        found.description = d;
        found.element = child;
        return found;
      }
    }
  }
  return found;
}

// The rdf:Alt, rdf:Bag or rdf:Seq inside a property element, or null.
xmlNodePtr Container(xmlNodePtr element) {
  if (element == nullptr) return nullptr;
  for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
    if (IsElement(child, kRdf, "Alt") || IsElement(child, kRdf, "Bag") || IsElement(child, kRdf, "Seq")) return child;
  }
  return nullptr;
}

// Whitespace, comments and other elements between the items are skipped, so positions count rdf:li
// elements only. The list is a snapshot, which is what lets callers unlink and free the items
// while looping over it.
std::vector<xmlNodePtr> Items(xmlNodePtr container) {
  std::vector<xmlNodePtr> items;
  if (container == nullptr) return items;
  for (xmlNodePtr child = container->children; child != nullptr; child = child->next) {
    if (IsElement(child, kRdf, "li")) items.push_back(child);
  }
  return items;
}

// Looks for xml:lang="x-default", which marks the text to use when no language is asked for. An
// item without the attribute is not the default.
bool IsDefaultLanguage(xmlNodePtr item) {
  xmlChar* lang = lazyxml::xmlGetNsProp(item, X("lang"), X(kXml));
  const bool is = Is(lang, "x-default");
  lazyxml::Free(lang);
  return is;
}

// Flattens a property to one string. An Alt gives its x-default item, or else its first; a Bag or
// Seq with items Ann and Bo gives "Ann; Bo"; a property that is absent or has no items gives an
// empty string.
std::string Value(const Property& property) {
  if (property.attribute != nullptr) {
    // An attribute's value is a list of text and entity nodes; the last argument asks for the
    // entities to be replaced by their text.
    xmlChar* text = lazyxml::xmlNodeListGetString(property.attribute->doc, property.attribute->children, 1);
    std::string out = text ? C(text) : "";
    lazyxml::Free(text);
    return out;
  }
  if (property.element == nullptr) return {};
  xmlNodePtr container = Container(property.element);
  if (container == nullptr) return Content(property.element);
  const std::vector<xmlNodePtr> items = Items(container);
  if (IsElement(container, kRdf, "Alt")) {
    for (xmlNodePtr item : items) {
      if (IsDefaultLanguage(item)) return Content(item);
    }
    return items.empty() ? std::string() : Content(items.front());
  }
  std::string joined;
  for (xmlNodePtr item : items) {
    if (!joined.empty()) joined += "; ";
    joined += Content(item);
  }
  return joined;
}

// Accepts one XML name without a colon. "title" passes, while "dc:title" or a path with slashes is
// refused, so callers name a property by its namespace and local name.
void CheckName(const std::string& name) {
  if (name.empty() || lazyxml::xmlValidateNCName(X(name.c_str()), 0) != 0) Fail(kErrBadParameter);
}

// The namespace node the packet itself declares for RDF. Reusing it gives new elements the
// packet's own prefix and needs no further declaration.
xmlNsPtr RdfNs(xmlDocPtr doc) {
  xmlNodePtr rdf = FindRdf(doc);
  return rdf->ns;
}

// The namespace to make a property of ns in: one already in scope, else a
// new declaration with the prefix, on the description when that shadows
// nothing, else on the property itself (returned in declareOn).
xmlNsPtr NamespaceFor(xmlNodePtr description, const std::string& ns, const std::string& prefix, bool& declareOnElement) {
  declareOnElement = false;
  // When the namespace is already in scope its existing prefix is used, and the prefix passed in
  // is neither used nor checked.
  if (xmlNsPtr known = lazyxml::xmlSearchNsByHref(description->doc, description, X(ns.c_str()))) return known;
  CheckName(prefix);
  // XML reserves both prefixes; they cannot be declared for another namespace.
  if (prefix == "xml" || prefix == "xmlns") Fail(kErrBadParameter);
  xmlNsPtr taken = lazyxml::xmlSearchNs(description->doc, description, X(prefix.c_str()));
  if (taken == nullptr) {
    xmlNsPtr made = lazyxml::xmlNewNs(description, X(ns.c_str()), X(prefix.c_str()));
    if (made == nullptr) Fail(kErrNoMemory);
    return made;
  }
  // The property's own items are rdf:li; the prefix must not hide rdf.
  if (taken == RdfNs(description->doc) || Is(taken->href, kRdf)) Fail(kErrBadParameter);
  // The prefix is in use here for another namespace. Declaring it on the description would change
  // what it means for everything inside, so null is returned and NewProperty puts the declaration
  // on the new element alone.
  declareOnElement = true;
  return nullptr;
}

// New properties go into the first rdf:Description. If there is none, one is made with an empty
// rdf:about, which stands for the document itself.
xmlNodePtr FirstDescription(xmlDocPtr doc) {
  xmlNodePtr rdf = FindRdf(doc);
  for (xmlNodePtr d = rdf->children; d != nullptr; d = d->next) {
    if (IsDescription(d)) return d;
  }
  xmlNodePtr d = lazyxml::xmlNewChild(rdf, RdfNs(doc), X("Description"), nullptr);
  if (d == nullptr || lazyxml::xmlNewNsProp(d, RdfNs(doc), X("about"), X("")) == nullptr) Fail(kErrNoMemory);
  return d;
}

xmlNodePtr NewChild(xmlNodePtr parent, xmlNsPtr ns, const char* name) {
  // A null namespace stays null here, whereas xmlNewChild would give the node its parent's.
  // NewProperty needs that when it sets the namespace afterwards.
  xmlNodePtr node = lazyxml::xmlNewDocNode(parent->doc, ns, X(name), nullptr);
  if (node == nullptr || lazyxml::xmlAddChild(parent, node) == nullptr) {
    lazyxml::xmlFreeNode(node);
    Fail(kErrNoMemory);
  }
  return node;
}

xmlNodePtr NewItem(xmlNodePtr container, const std::string& value, bool defaultLanguage) {
  xmlNodePtr item = NewChild(container, RdfNs(container->doc), "li");
  if (defaultLanguage) {
    // The xml prefix is built into XML, and libxml2 resolves it without a declaration in the
    // packet.
    xmlNsPtr xml = lazyxml::xmlSearchNsByHref(container->doc, item, X(kXml));
    if (xml == nullptr || lazyxml::xmlNewNsProp(item, xml, X("lang"), X("x-default")) == nullptr) Fail(kErrNoMemory);
  }
  SetText(item, value);
  return item;
}

// A new property element of ns in the description.
xmlNodePtr NewProperty(xmlDocPtr doc, const std::string& ns, const std::string& prefix, const std::string& name) {
  CheckName(name);
  xmlNodePtr description = FirstDescription(doc);
  bool declareOnElement = false;
  xmlNsPtr space = NamespaceFor(description, ns, prefix, declareOnElement);
  xmlNodePtr element = NewChild(description, space, name.c_str());
  if (declareOnElement) {
    // The element has to exist before it can carry its own declaration, so the namespace is made
    // on it and set only now.
    xmlNsPtr own = lazyxml::xmlNewNs(element, X(ns.c_str()), X(prefix.c_str()));
    if (own == nullptr) Fail(kErrNoMemory);
    lazyxml::xmlSetNs(element, own);
  }
  return element;
}

void Remove(Property& property) {
  if (property.attribute != nullptr) lazyxml::xmlRemoveProp(property.attribute);
  if (property.element != nullptr) {
    lazyxml::xmlUnlinkNode(property.element);
    lazyxml::xmlFreeNode(property.element);
  }
  // The nodes are freed at this point; clearing the struct keeps their pointers from being used
  // again.
  property = {};
}

// Sets a property to a single value, keeping the form it has in the packet where it is an element.
// The work is done on the tree alone, so an exception part way leaves the document as it was until
// Store is called.
void SetValue(xmlDocPtr doc, const std::string& ns, const std::string& prefix, const std::string& name,
              const std::string& value) {
  CheckName(name);
  if (ns.empty()) Fail(kErrBadParameter);
  CheckText(ns);
  CheckText(value);
  Property property = Find(doc, ns, name);
  // Container returns null for an absent property, one in attribute form and one with plain text;
  // these go on to the steps after this block.
  if (xmlNodePtr container = Container(property.element)) {
    std::vector<xmlNodePtr> items = Items(container);
    // In an Alt the x-default text is replaced, or added at the end when missing. Texts in other
    // languages are kept.
    if (IsElement(container, kRdf, "Alt")) {
      for (xmlNodePtr item : items) {
        if (IsDefaultLanguage(item)) return SetText(item, value);
      }
      NewItem(container, value, true);
      return;
    }
    // In a Bag or Seq the value replaces the whole list as one item. It is not split: writing "a;
    // b" to a list of three leaves one item reading "a; b".
    for (xmlNodePtr item : items) {
      lazyxml::xmlUnlinkNode(item);
      lazyxml::xmlFreeNode(item);
    }
    NewItem(container, value, false);
    return;
  }
  if (property.element != nullptr) return SetText(property.element, value);
  // What remains is an absent property or one in attribute form. The attribute is removed so that
  // the element made next does not give the property twice; Find would go on returning the
  // attribute.
  Remove(property);
  xmlNodePtr element = NewProperty(doc, ns, prefix, name);
  const Form form = KnownForm(ns, name);
  if (form == Form::kSimple) return SetText(element, value);
  NewItem(NewChild(element, RdfNs(doc), FormName(form)), value, form == Form::kAlt);
}

// The container of an array property, made when absent; kErrBadParameter
// for a property that is not an array.
xmlNodePtr ArrayFor(xmlDocPtr doc, const std::string& ns, const std::string& prefix, const std::string& name) {
  CheckName(name);
  if (ns.empty()) Fail(kErrBadParameter);
  CheckText(ns);
  Property property = Find(doc, ns, name);
  if (property.Found()) {
    // A property held as an attribute or as plain text has no container and is refused, not
    // converted.
    xmlNodePtr container = Container(property.element);
    if (container == nullptr) Fail(kErrBadParameter);
    return container;
  }
  const Form known = KnownForm(ns, name);
  // A property without a known form becomes an ordered list, since the caller addresses its items
  // by position.
  const Form form = known == Form::kSimple ? Form::kSeq : known;
  return NewChild(NewProperty(doc, ns, prefix, name), RdfNs(doc), FormName(form));
}

std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// Splits at semicolons and commas and adds the words not yet in the list, comparing
// case-sensitively. "red, blue;;red" adds red and blue: the empty piece is dropped and the second
// red is a duplicate.
void AddKeywords(std::vector<std::string>& list, std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    // With no separator left, find_first_of gives npos and min turns it into the text's end. start
    // then becomes size + 1, which ends the loop.
    const std::size_t end = std::min(text.find_first_of(";,", start), text.size());
    std::string word = Trim(text.substr(start, end - start));
    if (!word.empty() && std::find(list.begin(), list.end(), word) == list.end()) list.push_back(std::move(word));
    start = end + 1;
  }
}

// The order sets the result: the information dictionary's words come first, then pdf:Keywords,
// then dc:subject, and a word keeps its first place. A subject item such as "a, b" counts as two
// keywords. doc may be null, which leaves the dictionary alone.
std::vector<std::string> MergedKeywords(QPDF& pdf, xmlDocPtr doc) {
  std::vector<std::string> list;
  AddKeywords(list, InfoEntry(pdf, "Keywords"));
  if (doc != nullptr) {
    AddKeywords(list, Value(Find(doc, kPdf, "Keywords")));
    for (xmlNodePtr item : Items(Container(Find(doc, kDc, "subject").element))) AddKeywords(list, Content(item));
  }
  return list;
}

// The separator is one AddKeywords splits at, and the words themselves hold no separator, so the
// joined text reads back as the same list.
std::string Join(const std::vector<std::string>& list) {
  std::string joined;
  for (const std::string& word : list) {
    if (!joined.empty()) joined += "; ";
    joined += word;
  }
  return joined;
}

// The qpdf document of a document.
QPDF& PdfOf(PDDoc doc) { return OpenedCosDocument(doc).Pdf(); }

std::string Utf8(ASText text) { return Utf16ToUtf8(TextObjectUnits(text)); }

ASText Result(const std::string& utf8) { return NewTextObject(Utf8ToUtf16(utf8)); }

// Pairs an information dictionary key, without the solidus, with the XMP property that mirrors it.
// The prefix is used only when the packet does not declare the namespace yet.
struct InfoFollower {
  const char* key;
  const char* ns;
  const char* prefix;
  const char* name;
};

// The dictionary's Subject goes with dc:description. dc:subject is the keyword list, and it is not
// updated from here: Keywords goes to pdf:Keywords.
constexpr InfoFollower kFollowers[] = {
    {"Title", kDc, "dc", "title"},          {"Author", kDc, "dc", "creator"},
    {"Subject", kDc, "dc", "description"},  {"Keywords", kPdf, "pdf", "Keywords"},
    {"Creator", kXmpBasic, "xmp", "CreatorTool"}, {"Producer", kPdf, "pdf", "Producer"},
};

}  // namespace

void FollowInfoEntry(QPDF& pdf, const std::string& key, const std::string& utf8Value) {
  for (const InfoFollower& follower : kFollowers) {
    if (key != follower.key) continue;
    // A document without a packet is not given one, and a key outside the table does nothing. A
    // packet that does not parse makes the call throw kErrBadXMP.
    XmlDoc doc = Load(pdf, false);
    if (!doc) return;
    // Characters XML cannot hold are dropped first; SetValue would otherwise refuse the whole
    // value because of one control character.
    SetValue(doc.get(), follower.ns, follower.prefix, follower.name, XmlCarried(utf8Value));
    Store(pdf, doc.get());
    return;
  }
}

}  // namespace xmp

namespace slots::PDMetadata {

using namespace xmp;

ASText GetXMP(PDDoc doc) {
  // The packet is returned without being parsed, so one that is not well-formed XML can still be
  // fetched. No packet gives an empty text.
  return cos::Run([&] { return Result(ReadPacket(PdfOf(doc))); });
}

void SetXMP(PDDoc doc, ASText xmp) {
  cos::Run([&] {
    QPDF& pdf = PdfOf(doc);
    // The given text is parsed and then written out again from the tree, so what is stored can
    // differ from it in bytes, for instance by added xpacket instructions.
    XmlDoc parsed = Parse(Utf8(xmp));
    Store(pdf, parsed.get());
  });
}

ASText GetProperty(PDDoc doc, ASText ns, ASText path) {
  return cos::Run([&] {
    const std::string name = Utf8(path);
    // The name is checked before the packet is loaded, so a malformed one fails even for a
    // document without metadata. A property that is absent and one that is empty both give an
    // empty text.
    CheckName(name);
    XmlDoc parsed = Load(PdfOf(doc), false);
    return Result(parsed ? Value(Find(parsed.get(), Utf8(ns), name)) : std::string());
  });
}

void SetProperty(PDDoc doc, ASText ns, ASText prefix, ASText path, ASText value) {
  cos::Run([&] {
    QPDF& pdf = PdfOf(doc);
    // Setting a property makes a packet when the document has none. The new packet reaches the
    // document in Store, so a refused name or value does not leave an empty one behind.
    XmlDoc parsed = Load(pdf, true);
    SetValue(parsed.get(), Utf8(ns), Utf8(prefix), Utf8(path), Utf8(value));
    Store(pdf, parsed.get());
  });
}

ASText GetMergedKeywords(PDDoc doc) {
  return cos::Run([&] {
    QPDF& pdf = PdfOf(doc);
    XmlDoc parsed = Load(pdf, false);
    return Result(Join(MergedKeywords(pdf, parsed.get())));
  });
}

void MergeKeywords(PDDoc doc) {
  cos::Run([&] {
    QPDF& pdf = PdfOf(doc);
    XmlDoc parsed = Load(pdf, true);
    const std::vector<std::string> list = MergedKeywords(pdf, parsed.get());
    // With no keywords anywhere the call ends before Store, and a document without a packet stays
    // without one.
    if (list.empty()) return;
    const std::string joined = Join(list);
    SetValue(parsed.get(), kPdf, "pdf", "Keywords", joined);
    // A dc:subject that is not an array makes this throw, before the packet or the information
    // dictionary has been touched.
    xmlNodePtr subject = ArrayFor(parsed.get(), kDc, "dc", "subject");
    for (xmlNodePtr item : Items(subject)) {
      lazyxml::xmlUnlinkNode(item);
      lazyxml::xmlFreeNode(item);
    }
    for (const std::string& word : list) NewItem(subject, word, false);
    Store(pdf, parsed.get());
    // The dictionary is written last, after Store has accepted the packet; a refused packet thus
    // leaves both unchanged.
    SetInfoEntry(pdf, "Keywords", joined);
  });
}

ASText GetArrayItem(PDDoc doc, ASText ns, ASText path, ASInt32 index) {
  return cos::Run([&] {
    const std::string name = Utf8(path);
    CheckName(name);
    // Positions count from 1. Zero and negative ones are refused before the cast to an unsigned
    // type, which would turn them into huge numbers.
    if (index < 1) Fail(kErrBadParameter);
    XmlDoc parsed = Load(PdfOf(doc), false);
    if (!parsed) return Result({});
    const std::vector<xmlNodePtr> items = Items(Container(Find(parsed.get(), Utf8(ns), name).element));
    const auto at = static_cast<std::size_t>(index);
    // A position past the end gives an empty text and no error, as does a property that is absent
    // or not an array.
    return Result(at <= items.size() ? Content(items[at - 1]) : std::string());
  });
}

void SetArrayItem(PDDoc doc, ASText ns, ASText prefix, ASText path, ASInt32 index, ASText value) {
  cos::Run([&] {
    QPDF& pdf = PdfOf(doc);
    if (index < 1) Fail(kErrBadParameter);
    XmlDoc parsed = Load(pdf, true);
    xmlNodePtr container = ArrayFor(parsed.get(), Utf8(ns), Utf8(prefix), Utf8(path));
    const std::vector<xmlNodePtr> items = Items(container);
    const auto at = static_cast<std::size_t>(index);
    // One past the end appends; anything further would leave a gap. With three items, 1 to 3
    // replace, 4 appends and 5 is refused; a newly made array accepts only 1.
    if (at > items.size() + 1) Fail(kErrBadParameter);
    const std::string text = Utf8(value);
    if (at <= items.size()) {
      SetText(items[at - 1], text);
    } else {
      // The first item of an Alt becomes its x-default text, the one Value looks for. Items
      // appended later get no language.
      NewItem(container, text, IsElement(container, kRdf, "Alt") && items.empty());
    }
    Store(pdf, parsed.get());
  });
}

ASInt32 CountArrayItems(PDDoc doc, ASText ns, ASText path) {
  return cos::Run([&] {
    const std::string name = Utf8(path);
    CheckName(name);
    XmlDoc parsed = Load(PdfOf(doc), false);
    // Zero stands alike for no packet, no such property, a property that is not an array and an
    // empty array.
    if (!parsed) return ASInt32{0};
    return static_cast<ASInt32>(Items(Container(Find(parsed.get(), Utf8(ns), name).element)).size());
  });
}

}  // namespace slots::PDMetadata

}  // namespace kestrel::engine
