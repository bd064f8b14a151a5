/*
 * Dictionary entries are reached either by key text or by a name object, and both forms end in
 * matching engine calls. Text keys are tested for emptiness and narrowed before the engine sees
 * them; key objects are tested for null and resolved. Values and keys come back as handles made
 * under the dictionary's own parent. XMP metadata has its own engine calls, except that removal
 * works on the dictionary entry directly.
 */
#include "model/objects/PDFDict.h"

#include "engine/include/KestrelErrors.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineText.h"
#include "model/framework/Strings.h"
#include "model/objects/PDFArray.h"

namespace kestrel {

namespace Cos = binding::Cos;

namespace {

// A key that the code page cannot hold is refused: with a "?" in its place
// two keys would become one.
std::string KeyText(const std::u16string& key) { return kestrel::framework::ToNarrowNameString(key); }

// The client record of the key walk.
struct KeysData {
  std::vector<PDFObjectPtr>* keys;
  const Container* container;
};

// Runs once per entry during the walk started by GetKeys and ignores the value. It returns 1 each
// time so that the walk goes on to the next entry.
ASBool CollectKey(CosObj key, CosObj, void* data) {
  auto* record = static_cast<KeysData*>(data);
  record->keys->emplace_back(CreatePDFObject(record->container, key));
  return 1;
}

}  // namespace

CPDFDict::CPDFDict(CDocument& document, bool indirect) : CPDFObject(DocumentContainer(document)) {
  AttachNew(Cos::NewDict(CosDocOf(document), indirect ? 1 : 0, 2), kCosDict, !indirect);
}

CPDFDict::CPDFDict(const CPDFObject& neighbour, bool indirect) : CPDFObject(neighbour.GetCosObj()) {
  AttachNew(Cos::NewDict(CosDocOf(neighbour), indirect ? 1 : 0, 2), kCosDict, !indirect);
}

// Empty text returns before the conversion and before the handle is read, so no engine call is
// made for it.
bool CPDFDict::Contains(const std::u16string& key) const {
  if (key.empty()) return false;
  const std::string text = KeyText(key);
  return Cos::DictHasKeyByText(GetCosObj(), text.c_str()) != 0;
}

bool CPDFDict::Contains(const CPDFObject* key) const {
  if (key == nullptr) return false;
  const CosObj name = key->GetCosObj();
  return Cos::DictHasKey(GetCosObj(), name) != 0;
}

CPDFObject* CPDFDict::Get(const std::u16string& key) const {
  if (key.empty()) return nullptr;
  const std::string text = KeyText(key);
  // One read yields both the dictionary and its parent. An absent key and a stored PDF null look
  // alike to callers, because CreatePDFObject returns null for kCosNull.
  const HeldAndParent dict = GetCosObjAndParent();
  return CreatePDFObject(dict.parent, Cos::DictGetByText(dict.obj, text.c_str()));
}

CPDFObject* CPDFDict::Get(const CPDFObject* key) const {
  if (key == nullptr) return nullptr;
  const CosObj name = key->GetCosObj();
  const HeldAndParent dict = GetCosObjAndParent();
  return CreatePDFObject(dict.parent, Cos::DictGet(dict.obj, name));
}

void CPDFDict::Put(const std::u16string& key, const CPDFObject* value) {
  if (key.empty()) return;
  const std::string text = KeyText(key);
  // Key and value are both resolved before the dictionary is touched, so a failure in either
  // leaves it unchanged.
  const CosObj stored = ValueCosObj(value);
  Cos::DictPutByText(GetCosObj(), text.c_str(), stored);
}

void CPDFDict::Put(const CPDFObject* key, const CPDFObject* value) {
  if (key == nullptr) return;
  const CosObj name = key->GetCosObj();
  const CosObj stored = ValueCosObj(value);
  Cos::DictPut(GetCosObj(), name, stored);
}

void CPDFDict::Remove(const std::u16string& key) {
  if (key.empty()) return;
  const std::string text = KeyText(key);
  Cos::DictRemoveByText(GetCosObj(), text.c_str());
}

void CPDFDict::Remove(const CPDFObject* key) {
  if (key == nullptr) return;
  const CosObj name = key->GetCosObj();
  Cos::DictRemove(GetCosObj(), name);
}

std::vector<PDFObjectPtr> CPDFDict::GetKeys() const {
  std::vector<PDFObjectPtr> keys;
  const HeldAndParent dict = GetCosObjAndParent();
  // The record points at locals of this function, which is sound only because the walk finishes
  // before ObjEnum returns.
  KeysData data{&keys, dict.parent};
  Cos::ObjEnum(dict.obj, &CollectKey, &data);
  return keys;
}

std::unique_ptr<std::u16string> CPDFDict::GetXMPMetadata() const {
  ASText text = nullptr;
  // Zero means that there is no metadata, and the result is then null, not an empty string.
  if (binding::PDMetadata::ObjGetXMP(GetCosObj(), &text) == 0) return nullptr;
  const EngineText holder(text);
  return std::make_unique<std::u16string>(holder.GetWString());
}

void CPDFDict::SetXMPMetadata(const std::u16string* metadata) {
  const CosObj dict = GetCosObj();
  if (metadata != nullptr) {
    const EngineText text(*metadata);
    binding::PDMetadata::ObjSetXMP(dict, text.Get());
    return;
  }
  // An absent entry returns before permission is requested, so removing nothing succeeds even
  // where the document forbids changes.
  if (Cos::DictHasKeyByText(dict, "Metadata") == 0) return;
  const PDDoc document = binding::PDModel::GetDocFromCosDoc(Cos::ObjGetDoc(dict));
  // Removing metadata is a change the document's security may forbid.
  if (binding::PDModel::PermRequest(document, kPermObjDoc, kPermOprModify, nullptr) != 0) {
    // A nonzero answer is a refusal. RaiseError must not return, since the removal follows
    // directly.
    binding::Core::RaiseError(kErrNoPermission);
  }
  Cos::DictRemoveByText(dict, "Metadata");
}

std::u16string CPDFDict::ToString() const { return u"[ PDFDict: " + FieldsToString() + u" ]"; }

}  // namespace kestrel
