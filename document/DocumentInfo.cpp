// The information dictionary, the base URI and the XMP metadata of a
// document. Texts go to the engine as its text objects, each destroyed
// before the member returns.
#include <boost/make_shared.hpp>

#include "Source/Support/Framework/Strings.h"
#include "document/Document.h"
#include "engine/EngineCalls.h"
#include "engine/EngineGuards.h"
#include "engine/EngineText.h"
#include "objects/PDFDict.h"

namespace kestrel {

using QM::Framework::ToNarrowString;
using QM::Framework::ToWideString;

namespace {

// Matches the char* that EngineGuard holds in GetInfo. The engine allocated that block, so it must
// go back to the engine's Free, not to delete.
void FreeEngineMemory(char* block) { engine::OrbiSupport::Free(block); }

// Adopts a text the engine returned and gives its content.
std::u16string TakeText(ASText text) { return EngineText(text).GetWString(); }

}  // namespace

// Returns an empty text when the engine reports length zero, so a caller cannot tell a missing key
// from an empty value.
std::u16string CDocument::GetInfo(const std::u16string& key) const {
  const PDDoc doc = GetPDDoc();
  EngineText keyText(key);
  EngineText value;
  // Held in the guard, so it is freed on every path.
  char* keyBytes = engine::ASExtra::TextGetEncoded(keyText.Get(), kTextEncodingUTF8);
  EngineGuard<char*> keyGuard(&FreeEngineMemory, keyBytes);
  // The null buffer of size zero asks for the length only. This query takes the key as UTF-8
  // bytes, while the read below takes the text object, which is why both forms of the key exist.
  if (engine::PDModel::GetInfoLength(doc, keyBytes, nullptr, 0) == 0) return {};
  engine::PDModel::GetInfoText(doc, keyText.Get(), value.Get());
  return value.GetWString();
}

void CDocument::SetInfo(const std::u16string& key, const std::u16string& value) {
  const PDDoc doc = GetPDDoc();
  EngineText keyText(key);
  EngineText valueText(value);
  engine::PDModel::SetInfoText(doc, keyText.Get(), valueText.Get());
}

// The caller owns the returned wrapper, and each call makes a new one with this document as its
// parent.
CPDFDict* CDocument::GetInfoDict() {
  const CosObj info = engine::Cos::DocGetInfoDict(engine::PDModel::GetCosDoc(GetPDDoc()));
  return new CPDFDict(*this, info);
}

// Looks in the document catalog for the URI dictionary and reads its Base entry. A catalog without
// URI gives an empty text.
std::u16string CDocument::GetBaseURI() {
  const CosObj root = engine::Cos::DocGetRoot(engine::PDModel::GetCosDoc(GetPDDoc()));
  if (!engine::Cos::DictHasKeyByText(root, "URI")) return {};
  const CosObj base = engine::Cos::DictGetByText(engine::Cos::DictGetByText(root, "URI"), "Base");
  ASInt32 length = 0;
  return ToWideString(engine::Cos::StringBytes(base, &length));
}

// Writes to the place GetBaseURI reads from, creating the URI dictionary if the catalog has none.
void CDocument::SetBaseURI(const std::u16string& uri) {
  const std::string narrow = ToNarrowString(uri);
  const CosDoc cosDoc = engine::PDModel::GetCosDoc(GetPDDoc());
  // The length is passed along with the bytes, and the narrow copy is a local so that they stay
  // valid during the call.
  const CosObj text = engine::Cos::NewString(cosDoc, 0, narrow.data(), static_cast<ASInt32>(narrow.size()));
  const CosObj root = engine::Cos::DocGetRoot(cosDoc);
  if (engine::Cos::DictHasKeyByText(root, "URI")) {
    // Changes just Base in the existing dictionary, so its other entries survive.
    engine::Cos::DictPutByText(engine::Cos::DictGetByText(root, "URI"), "Base", text);
    return;
  }
  // The dictionary receives its Base before it is attached to the catalog, so a failure in between
  // leaves the catalog as it was.
  const CosObj dict = engine::Cos::NewDict(cosDoc, 0, 1);
  engine::Cos::DictPutByText(dict, "Base", text);
  engine::Cos::DictPutByText(root, "URI", dict);
}

// TakeText adopts the returned text object, so it is freed once its content has been copied out.
std::u16string CDocument::GetXMPMetadata() { return TakeText(engine::PDMetadata::GetXMP(GetPDDoc())); }

void CDocument::SetXMPMetadata(const std::u16string& xmp) {
  const PDDoc doc = GetPDDoc();
  EngineText text(xmp);
  engine::PDMetadata::SetXMP(doc, text.Get());
}

// The namespace and the path together find the property. No prefix is needed for reading, because
// in XMP it is just a shorthand for the namespace.
std::u16string CDocument::GetXMPMetadataProperty(const std::u16string& nameSpace, const std::u16string& path) const {
  const PDDoc doc = GetPDDoc();
  EngineText ns(nameSpace);
  EngineText name(path);
  return TakeText(engine::PDMetadata::GetProperty(doc, ns.Get(), name.Get()));
}

// Writing also takes a prefix, the short form under which the namespace appears in the XML, such
// as dc in dc:title.
void CDocument::SetXMPMetadataProperty(const std::u16string& nameSpace, const std::u16string& namespacePrefix,
                                       const std::u16string& path, const std::u16string& value) {
  const PDDoc doc = GetPDDoc();
  EngineText ns(nameSpace);
  EngineText prefix(namespacePrefix);
  EngineText name(path);
  EngineText text(value);
  engine::PDMetadata::SetProperty(doc, ns.Get(), prefix.Get(), name.Get(), text.Get());
}

// The index goes to the engine unchanged, here and in SetXMPMetadataArrayItem, so both count from
// the same base.
std::u16string CDocument::GetXMPMetadataArrayItem(const std::u16string& nameSpace, const std::u16string& path,
                                                  std::int32_t index) const {
  const PDDoc doc = GetPDDoc();
  EngineText ns(nameSpace);
  EngineText name(path);
  return TakeText(engine::PDMetadata::GetArrayItem(doc, ns.Get(), name.Get(), index));
}

void CDocument::SetXMPMetadataArrayItem(const std::u16string& nameSpace, const std::u16string& namespacePrefix,
                                        const std::u16string& path, std::int32_t index,
                                        const std::u16string& value) {
  const PDDoc doc = GetPDDoc();
  EngineText ns(nameSpace);
  EngineText prefix(namespacePrefix);
  EngineText name(path);
  EngineText text(value);
  engine::PDMetadata::SetArrayItem(doc, ns.Get(), prefix.Get(), name.Get(), index, text.Get());
}

// Takes the namespace and path of the array itself, the same pair that the two item methods expect
// beside their index.
std::int32_t CDocument::CountXMPMetadataArrayItems(const std::u16string& nameSpace,
                                                   const std::u16string& path) const {
  const PDDoc doc = GetPDDoc();
  EngineText ns(nameSpace);
  EngineText name(path);
  return engine::PDMetadata::CountArrayItems(doc, ns.Get(), name.Get());
}

void CDocument::MergeXMPKeywords() { engine::PDMetadata::MergeKeywords(GetPDDoc()); }

// Hands the keywords back as text, whereas MergeXMPKeywords returns nothing to its caller.
std::u16string CDocument::GetMergedXMPKeywords() {
  return TakeText(engine::PDMetadata::GetMergedKeywords(GetPDDoc()));
}

}  // namespace kestrel
