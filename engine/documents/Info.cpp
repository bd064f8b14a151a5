// The information dictionary: its text entries, and the dictionary itself.
#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/cos/CosInternal.h"
#include "engine/documents/Documents.h"
#include "engine/documents/Xmp.h"
#include "engine/text/TextCodec.h"

namespace kestrel::engine {
namespace {

using cos::Fail;

// With create false this returns whatever the trailer holds, which may be null or another type, so
// callers test isDictionary before use. With create true anything but a dictionary is replaced by
// a new, empty, indirect one.
QPDFObjectHandle InfoDict(QPDF& pdf, bool create) {
  QPDFObjectHandle trailer = pdf.getTrailer();
  QPDFObjectHandle info = trailer.getKey("/Info");
  if (info.isDictionary() || !create) return info;
  cos::CosDocument& record = cos::CosDocumentOf(pdf);
  info = record.MakeIndirect(QPDFObjectHandle::newDictionary());
  trailer.replaceKey("/Info", info);
  // The trailer gained the reference, so it counts as changed along with the new object.
  record.MarkChanged(cos::CosDocument::Trailer());
  return info;
}

// What an edit of the information dictionary changes: the dictionary, or
// the trailer that holds a direct one.
QPDFObjGen InfoHolder(QPDFObjectHandle& info) {
  // A direct dictionary has no object number of its own to record a change under.
  return info.isIndirect() ? info.getObjGen() : cos::CosDocument::Trailer();
}

// The qpdf document of a document.
QPDF& PdfOf(PDDoc doc) { return OpenedCosDocument(doc).Pdf(); }

// Callers give keys without the slash: "Title" becomes "/Title".
std::string KeyName(const std::string& key) {
  if (key.empty()) Fail(kErrBadParameter);
  return "/" + key;
}

}  // namespace

namespace xmp {

// A missing dictionary, a missing entry and a value that is not a string all read as empty, so the
// result does not tell them from an empty string.
std::string InfoEntry(QPDF& pdf, const std::string& key) {
  QPDFObjectHandle info = InfoDict(pdf, false);
  if (!info.isDictionary()) return {};
  QPDFObjectHandle value = info.getKey(KeyName(key));
  return value.isString() ? value.getUTF8Value() : std::string();
}

// An empty value is stored as an empty string; the entry is not removed.
void SetInfoEntry(QPDF& pdf, const std::string& key, const std::string& utf8Value) {
  QPDFObjectHandle info = InfoDict(pdf, true);
  info.replaceKey(KeyName(key), QPDFObjectHandle::newUnicodeString(utf8Value));
  cos::CosDocumentOf(pdf).MarkChanged(InfoHolder(info));
}

}  // namespace xmp

namespace slots::PDModel {

// Gives the string's stored bytes, not converted as GetInfoText does, and returns their full
// length whatever was copied. For a 10-byte value and size 4, 4 bytes are copied without a
// terminator and 10 is returned; a null buffer only asks for the length.
ASInt32 GetInfoLength(PDDoc doc, const char* key, char* buffer, ASInt32 size) {
  return cos::Run([&]() -> ASInt32 {
    // The null test must come before KeyName, which builds a std::string from key.
    if (key == nullptr || size < 0) Fail(kErrBadParameter);
    QPDFObjectHandle info = InfoDict(PdfOf(doc), false);
    if (!info.isDictionary()) return 0;
    QPDFObjectHandle value = info.getKey(KeyName(key));
    if (!value.isString()) return 0;
    const std::string bytes = value.getStringValue();
    if (buffer != nullptr) std::memcpy(buffer, bytes.data(), std::min(bytes.size(), static_cast<std::size_t>(size)));
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<ASInt32>::max())) Fail(kErrCosRange);
    return static_cast<ASInt32>(bytes.size());
  });
}

void GetInfoText(PDDoc doc, ASText key, ASText value) {
  cos::Run([&] {
    const std::string name = Utf16ToUtf8(TextObjectUnits(key));
    SetTextObjectUnits(value, Utf8ToUtf16(xmp::InfoEntry(PdfOf(doc), name)));
  });
}

void SetInfoText(PDDoc doc, ASText key, ASText value) {
  cos::Run([&] {
    QPDF& pdf = PdfOf(doc);
    // Both texts are converted before the first change, so a failed conversion leaves the
    // dictionary as it was.
    const std::string name = Utf16ToUtf8(TextObjectUnits(key));
    const std::string text = Utf16ToUtf8(TextObjectUnits(value));
    xmp::SetInfoEntry(pdf, name, text);
    xmp::FollowInfoEntry(pdf, name, text);
  });
}

}  // namespace slots::PDModel

namespace slots::Cos {

// Asking for the dictionary creates a missing one, so this call can mark the document changed.
CosObj DocGetInfoDict(CosDoc doc) {
  return cos::Run([&] {
    cos::CosDocument& document = cos::GetCosDocument(doc);
    QPDFObjectHandle info = InfoDict(document.Pdf(), true);
    cos::Entry holder;  // a direct dictionary is the trailer's
    holder.owners.push_back(cos::CosDocument::Trailer());
    return document.Intern(info, &holder);
  });
}

}  // namespace slots::Cos

}  // namespace kestrel::engine
