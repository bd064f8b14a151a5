// Annotations (see catalogue/Annotations.h): the page's /Annots array and
// the common entries of an annotation dictionary, read and written through
// the object layer with the document's lock held.
#include <qpdf/QPDFObjectHandle.hh>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/EngineInternal.h"
#include "engine/cos/CosInternal.h"
#include "engine/documents/Documents.h"
#include "engine/include/KestrelCatalogue.h"
#include "engine/include/KestrelNavigationTypes.h"
#include "engine/pages/PagesInternal.h"
#include "engine/testing/KestrelAnnotationTestHooks.h"
#include "engine/text/TextCodec.h"

namespace kestrel::engine::annotations {
namespace {

using cos::Fail;

// A page with its document, inside a lock scope.
struct HeldPage {
  pages::Opened doc;
  QPDFObjectHandle dict;
};

HeldPage Hold(PDPage handle) {
  pages::Page& page = pages::LivePage(handle);
  return HeldPage{pages::Open(page.doc), page.dict};
}

// The list as it stands: the page's /Annots when it is an array.
QPDFObjectHandle ListOf(QPDFObjectHandle page) {
  QPDFObjectHandle annots = page.getKey("/Annots");
  return annots.isArray() ? annots : QPDFObjectHandle();
}

int CountOf(QPDFObjectHandle page) {
  QPDFObjectHandle annots = ListOf(page);
  return annots.isInitialized() ? annots.getArrayNItems() : 0;
}

// The page's own list, made or copied into the page before an edit: an
// indirect /Annots may be shared with other pages.
QPDFObjectHandle OwnList(HeldPage& page) {
  QPDFObjectHandle annots = ListOf(page.dict);
  if (annots.isInitialized() && !annots.isIndirect()) return annots;
  QPDFObjectHandle own = annots.isInitialized() ? QPDFObjectHandle::newArray(annots.getArrayAsVector())
                                                : QPDFObjectHandle::newArray();
  page.dict.replaceKey("/Annots", own);
  page.doc.cos.MarkChanged(page.dict);
  return own;
}

// The index an annotation is put at: 0 to count, or the count for -2.
int InsertionPoint(ASInt32 index, int count) {
  if (index == kAnnotAppend) return count;
  if (index < 0 || index > count) Fail(kErrAnnotIndex);
  return index;
}

void Insert(HeldPage& page, int at, QPDFObjectHandle annot) {
  QPDFObjectHandle list = OwnList(page);
  if (at == list.getArrayNItems()) {
    list.appendItem(annot);
  } else {
    list.insertItem(at, annot);
  }
  page.doc.cos.MarkChanged(page.dict);
}

QPDFObjectHandle RectArray(const FixedRect* rect) {
  if (rect == nullptr) Fail(kErrBadParameter);
  return pages::RectArray(*rect);
}

// The subtype's name, read before the document is locked.
std::string SubtypeName(ASAtom subtype) {
  const char* name = slots::Core::AtomGetString(subtype);
  if (name == nullptr) Raise(kErrBadParameter);
  return name;
}

QPDFObjectHandle NewAnnot(HeldPage& page, const std::string& name, const FixedRect* rect) {
  QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/" + name));
  dict.replaceKey("/Rect", RectArray(rect));
  return page.doc.cos.MakeIndirect(dict);
}

// The annotation dictionary of a handle.
cos::Resolved Annot(CosObj obj) {
  cos::Resolved annot = cos::Resolve(obj);
  if (annot.IsNull()) Fail(kErrCosInvalidObject);
  if (!annot.entry->object.isDictionary()) Fail(kErrCosWrongType);
  return annot;
}

void Put(cos::Resolved& annot, const char* key, QPDFObjectHandle value) {
  annot.entry->object.replaceKey(key, value);
  annot.doc->MarkChanged(*annot.entry);
}

void Remove(cos::Resolved& annot, const char* key) {
  if (!annot.entry->object.hasKey(key)) return;
  annot.entry->object.removeKey(key);
  annot.doc->MarkChanged(*annot.entry);
}

std::u16string TextEntry(CosObj obj, const char* key) {
  const std::string utf8 = cos::Run([&] {
    QPDFObjectHandle value = Annot(obj).entry->object.getKey(key);
    return value.isString() ? value.getUTF8Value() : std::string();
  });
  return Utf8ToUtf16(utf8);
}

void SetTextEntry(CosObj obj, const char* key, ASText text) {
  if (text == nullptr) Raise(kErrBadParameter);
  const std::string utf8 = Utf16ToUtf8(TextObjectUnits(text));
  cos::Run([&] {
    cos::Resolved annot = Annot(obj);
    Put(annot, key, QPDFObjectHandle::newUnicodeString(utf8));
  });
}

int Components(PDColorSpace space) {
  switch (space) {
    case 0: return 1;
    case 1: return 3;
    case 2: return 4;
    default: return 0;
  }
}

}  // namespace
}  // namespace kestrel::engine::annotations

namespace kestrel::engine::slots::PDModel {

using namespace annotations;

ASInt32 PageGetNumAnnots(PDPage page) {
  return cos::Run([&] { return CountOf(Hold(page).dict); });
}

CosObj PageGetAnnot(PDPage handle, ASInt32 index) {
  return cos::Run([&] {
    HeldPage page = Hold(handle);
    // The list read once for its count and its entry.
    QPDFObjectHandle list = ListOf(page.dict);
    if (index < 0 || !list.isInitialized() || index >= list.getArrayNItems()) Fail(kErrAnnotIndex);
    QPDFObjectHandle annot = list.getArrayItem(index);
    // A list entry that is no dictionary (a null, a missing object) is no annotation.
    if (!annot.isDictionary()) return CosObj{};
    return page.doc.cos.Intern(annot);
  });
}

CosObj PageAddNewAnnot(PDPage handle, ASInt32 index, ASAtom subtype, const FixedRect* rect) {
  const std::string name = SubtypeName(subtype);
  return cos::Run([&] {
    HeldPage page = Hold(handle);
    const int at = InsertionPoint(index, CountOf(page.dict));
    QPDFObjectHandle annot = NewAnnot(page, name, rect);
    Insert(page, at, annot);
    return page.doc.cos.Intern(annot);
  });
}

CosObj PageCreateAnnot(PDPage handle, ASAtom subtype, const FixedRect* rect) {
  const std::string name = SubtypeName(subtype);
  return cos::Run([&] {
    HeldPage page = Hold(handle);
    return page.doc.cos.Intern(NewAnnot(page, name, rect));
  });
}

void PageAddAnnot(PDPage handle, ASInt32 index, CosObj obj) {
  cos::Run([&] {
    HeldPage page = Hold(handle);
    cos::Resolved annot = cos::ResolveIn(page.doc.cos, obj);
    if (annot.IsNull() || !annot.entry->object.isDictionary() || !annot.entry->object.isIndirect()) {
      Fail(kErrNotAnnot);
    }
    const int at = InsertionPoint(index, CountOf(page.dict));
    if (QPDFObjectHandle list = ListOf(page.dict); list.isInitialized()) {
      const QPDFObjGen og = annot.entry->object.getObjGen();
      for (auto& item : list.aitems()) {
        if (item.isIndirect() && item.getObjGen() == og) Fail(kErrAnnotOnPage);
      }
    }
    Insert(page, at, annot.entry->object);
  });
}

void PageRemoveAnnot(PDPage handle, ASInt32 index) {
  cos::Run([&] {
    HeldPage page = Hold(handle);
    if (index < 0 || index >= CountOf(page.dict)) Fail(kErrAnnotIndex);
    OwnList(page).eraseItem(index);
    page.doc.cos.MarkChanged(page.dict);
  });
}

ASInt32 PageGetAnnotIndex(PDPage handle, CosObj obj) {
  return cos::Run([&] {
    HeldPage page = Hold(handle);
    cos::Entry* annot = cos::TryResolve(obj);
    QPDFObjectHandle list = ListOf(page.dict);
    if (annot == nullptr || !list.isInitialized()) return -1;
    const int count = list.getArrayNItems();
    for (int i = 0; i < count; ++i) {
      QPDFObjectHandle item = list.getArrayItem(i);
      if (annot->indirect ? item.isIndirect() && item.getObjGen() == annot->objGen
                          : item.isSameObjectAs(annot->object)) {
        return i;
      }
    }
    return -1;
  });
}

CosObj PageGetResources(PDPage handle) {
  return cos::Run([&] {
    HeldPage page = Hold(handle);
    QPDFObjectHandle resources = pages::Inherited(page.dict, "/Resources");
    return resources.isDictionary() ? page.doc.cos.Intern(resources) : CosObj{};
  });
}

void AnnotGetRect(CosObj obj, FixedRect* rect) {
  if (rect == nullptr) Raise(kErrBadParameter);
  *rect = cos::Run([&] {
    QPDFObjectHandle array = Annot(obj).entry->object.getKey("/Rect");
    ASFixed v[4] = {0, 0, 0, 0};
    if (array.isArray() && array.getArrayNItems() == 4) {
      for (int i = 0; i < 4; ++i) {
        v[i] = cos::FixedOf(array.getArrayItem(i));
        if (v[i] == kFixedNull) return FixedRect{};
      }
    }
    return FixedRect{std::min(v[0], v[2]), std::max(v[1], v[3]), std::max(v[0], v[2]), std::min(v[1], v[3])};
  });
}

void AnnotSetRect(CosObj obj, const FixedRect* rect) {
  cos::Run([&] {
    cos::Resolved annot = Annot(obj);
    Put(annot, "/Rect", RectArray(rect));
  });
}

ASBool AnnotGetColor(CosObj obj, PDColorValueRec* color) {
  if (color == nullptr) Raise(kErrBadParameter);
  PDColorValueRec read;
  const bool found = cos::Run([&] {
    QPDFObjectHandle array = Annot(obj).entry->object.getKey("/C");
    if (!array.isArray()) return false;
    const int n = array.getArrayNItems();
    if (n != 1 && n != 3 && n != 4) return false;
    for (int i = 0; i < n; ++i) {
      const ASFixed value = cos::FixedOf(array.getArrayItem(i));
      if (value == kFixedNull) return false;
      read.value[i] = value;
    }
    read.space = static_cast<PDColorSpace>(n == 1 ? 0 : n == 3 ? 1 : 2);
    return true;
  });
  *color = found ? read : PDColorValueRec{};
  return found ? 1 : 0;
}

void AnnotSetColor(CosObj obj, const PDColorValueRec* color) {
  if (color == nullptr) Raise(kErrBadParameter);
  const int n = Components(color->space);
  if (n == 0) Raise(kErrBadParameter);
  cos::Run([&] {
    cos::Resolved annot = Annot(obj);
    QPDFObjectHandle array = QPDFObjectHandle::newArray();
    for (int i = 0; i < n; ++i) array.appendItem(cos::FixedNumber(color->value[i]));
    Put(annot, "/C", array);
  });
}

void AnnotGetContents(CosObj obj, ASText text) {
  if (text == nullptr) Raise(kErrBadParameter);
  SetTextObjectUnits(text, TextEntry(obj, "/Contents"));
}

void AnnotSetContents(CosObj obj, ASText text) { SetTextEntry(obj, "/Contents", text); }

void AnnotGetTitle(CosObj obj, ASText text) {
  if (text == nullptr) Raise(kErrBadParameter);
  SetTextObjectUnits(text, TextEntry(obj, "/T"));
}

void AnnotSetTitle(CosObj obj, ASText text) { SetTextEntry(obj, "/T", text); }

ASInt32 AnnotGetFlags(CosObj obj) {
  return cos::Run([&] {
    QPDFObjectHandle flags = Annot(obj).entry->object.getKey("/F");
    if (!flags.isInteger()) return ASInt32{0};
    // Flags are a 32-bit word; a larger value keeps its low bits.
    return static_cast<ASInt32>(static_cast<std::uint32_t>(flags.getIntValue()));
  });
}

void AnnotSetFlags(CosObj obj, ASInt32 flags) {
  cos::Run([&] {
    cos::Resolved annot = Annot(obj);
    Put(annot, "/F", QPDFObjectHandle::newInteger(flags));
  });
}

ASAtom AnnotGetSubtype(CosObj obj) {
  const std::optional<std::string> name = cos::Run([&]() -> std::optional<std::string> {
    QPDFObjectHandle subtype = Annot(obj).entry->object.getKey("/Subtype");
    if (!subtype.isName()) return std::nullopt;
    return subtype.getName().substr(1);
  });
  return name ? slots::Core::AtomFromString(name->c_str()) : ASAtomNull;
}

CosObj AnnotGetCosObj(CosObj obj) {
  try {
    return cos::Run([&] {
      cos::Entry* annot = cos::TryResolve(obj);
      return annot != nullptr && annot->object.isDictionary() ? obj : CosObj{};
    });
  } catch (...) {
    return CosObj{};
  }
}

ASBool AnnotIsValid(CosObj obj) {
  const CosObj dict = AnnotGetCosObj(obj);
  return dict.a != 0 || dict.b != 0 ? 1 : 0;
}

ASBool AnnotEqual(CosObj x, CosObj y) {
  if (AnnotIsValid(x) == 0 || AnnotIsValid(y) == 0) return 0;
  try {
    return slots::Cos::ObjEqual(x, y);
  } catch (...) {
    return 0;
  }
}

PDOCMD AnnotGetOCMD(CosObj obj) {
  PDDoc owner = nullptr;
  bool group = false;
  const CosObj oc = cos::Run([&] {
    cos::Resolved annot = Annot(obj);
    owner = annot.doc->Owner();
    QPDFObjectHandle value = annot.entry->object.getKey("/OC");
    if (!value.isDictionary()) return CosObj{};
    QPDFObjectHandle type = value.getKey("/Type");
    group = type.isName() && type.getName() == "/OCG";
    return annot.doc->Intern(value, annot.entry);
  });
  if (oc.a == 0 && oc.b == 0) return nullptr;
  if (!group) return OCMDFromCosObj(oc);
  const PDOCG groups[] = {OCGFromCosObj(oc), nullptr};
  return OCMDCreate(owner, groups, kOCPolicyAnyOn, CosObj{});
}

void AnnotSetOCMD(CosObj obj, PDOCMD md) {
  if (md == nullptr) Raise(kErrBadParameter);
  const CosObj dict = OCMDGetCosObj(md);
  cos::Run([&] {
    cos::Resolved annot = Annot(obj);
    // Another document's dictionary is refused without taking its lock.
    cos::Resolved resolved;
    try {
      resolved = cos::ResolveIn(*annot.doc, dict);
    } catch (const cos::CosError& e) {
      if (e.code == kErrCosOtherDocument) Fail(kErrOCOtherDocument);
      throw;
    }
    if (resolved.IsNull()) Fail(kErrBadParameter);
    Put(annot, "/OC", resolved.entry->object);
  });
}

void AnnotRemoveOCMD(CosObj obj) {
  cos::Run([&] {
    cos::Resolved annot = Annot(obj);
    Remove(annot, "/OC");
  });
}

ASBool AnnotIsVisible(CosObj obj, PDOCContext context) {
  if (context == nullptr) Raise(kErrBadParameter);
  const CosObj oc = cos::Run([&] {
    cos::Resolved annot = Annot(obj);
    QPDFObjectHandle value = annot.entry->object.getKey("/OC");
    return value.isDictionary() ? annot.doc->Intern(value, annot.entry) : CosObj{};
  });
  if (oc.a == 0 && oc.b == 0) return 1;
  return OCContextIsVisible(context, oc);
}

}  // namespace kestrel::engine::slots::PDModel

namespace kestrel::test {

void RecordDocumentError(PDDoc doc, ASErrorCode code) {
  engine::cos::Run([&] { engine::pages::Open(doc).document.recordedErrors.push_back(code); });
}

}  // namespace kestrel::test
