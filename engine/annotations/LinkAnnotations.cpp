// Link annotations and the copy and paste of annotations (see
// catalogue/Links.h). Copies into another document go through the
// navigation area's mapping copier, so that a destination lands on the copy
// of its page and never pulls in the source's page tree.
#include <qpdf/QPDFObjectHandle.hh>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/EngineInternal.h"
#include "engine/cos/CosInternal.h"
#include "engine/documents/Documents.h"
#include "engine/navigation/NavigationInternal.h"
#include "engine/pages/PagesInternal.h"
#include "engine/testing/KestrelAnnotationTestHooks.h"

namespace kestrel::engine::annotations {
namespace {

using cos::Fail;
using navigation::MappingCopier;

using ObjGenSet = std::unordered_set<QPDFObjGen, cos::ObjGenHash>;

// ---- copy data ----

// The copy data handed out and not yet released, process-wide: each names
// the copied annotation by its handle, which is never reused, so data
// whose annotation went reads as gone rather than as another object.
struct CopyDataRegistry {
  std::mutex mutex;
  std::map<std::uintptr_t, CosObj> live;
  std::uintptr_t next = 1;
  std::atomic<long> releaseCalls{0};
};

CopyDataRegistry& CopyData() {
  static auto* registry = new CopyDataRegistry();  // outlives every thread's clean-up
  return *registry;
}

std::uintptr_t KeyOf(PDAnnotCopyData data) { return reinterpret_cast<std::uintptr_t>(data); }

// The annotation the data names; kErrBadParameter for data not live.
CosObj CopiedAnnotation(PDAnnotCopyData data) {
  CopyDataRegistry& registry = CopyData();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const auto found = registry.live.find(KeyOf(data));
  if (found == registry.live.end()) Raise(kErrBadParameter);
  return found->second;
}

bool Permits(PDDoc doc, ASInt32 operation) {
  return slots::PDModel::PermRequest(doc, kPermTargetDocument, operation, nullptr) == kPermGranted;
}

// ---- what a copy takes ----

// Keys of an annotation that tie it to where it is: the target has its own.
bool StaysBehind(const std::string& key) {
  return key == "/P" || key == "/Popup" || key == "/Parent" || key == "/IRT" || key == "/StructParent";
}

bool IsGoTo(QPDFObjectHandle action) { return action.getKey("/S").isNameAndEquals("/GoTo"); }

// A page, page-tree node or catalog: what a copy maps or drops, and never
// takes as its own, whatever refers to it.
bool IsPageStructure(QPDFObjectHandle object) {
  if (!object.isDictionary()) return false;
  QPDFObjectHandle type = object.getKey("/Type");
  return type.isNameAndEquals("/Page") || type.isNameAndEquals("/Pages") || type.isNameAndEquals("/Catalog");
}

// A destination that stands for another by name (or is no destination at
// all), which a copy into another document must resolve in the source.
bool NeedsResolving(QPDFObjectHandle dest) { return !dest.isNull() && !dest.isArray(); }

// Calls visit with each action of the chain from `from` (a dictionary, or
// an array of them, with /Next), paired with the action at the same place
// of the chain from `to` (its copy); each action of `from` once, so a chain
// that loops ends.
void ForEachActionPair(QPDFObjectHandle from, QPDFObjectHandle to,
                       const std::function<void(QPDFObjectHandle&, QPDFObjectHandle&)>& visit) {
  ObjGenSet indirect;
  std::unordered_set<const QPDFObject*> direct;
  std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> pending{{from, to}};
  while (!pending.empty()) {
    auto [source, copy] = pending.back();
    pending.pop_back();
    if (!source.isDictionary() && !source.isArray()) continue;
    const bool fresh = source.isIndirect() ? indirect.insert(source.getObjGen()).second
                                           : direct.insert(source.getObjectPtr()).second;
    if (!fresh) continue;
    if (source.isArray()) {
      if (!copy.isArray()) continue;
      const int n = std::min(source.getArrayNItems(), copy.getArrayNItems());
      for (int i = n - 1; i >= 0; --i) pending.emplace_back(source.getArrayItem(i), copy.getArrayItem(i));
      continue;
    }
    if (!copy.isDictionary()) continue;
    visit(source, copy);
    pending.emplace_back(source.getKey("/Next"), copy.getKey("/Next"));
  }
}

// The objects of an annotation that a copy has of its own also within one
// document: its appearance streams and the actions of its chain.
ObjGenSet OwnParts(QPDFObjectHandle annotation) {
  ObjGenSet owned;
  const auto own = [&](QPDFObjectHandle object) {
    if (object.isIndirect() && !IsPageStructure(object)) owned.insert(object.getObjGen());
  };
  QPDFObjectHandle appearance = annotation.getKey("/AP");
  if (appearance.isDictionary()) {
    own(appearance);
    for (const char* kind : {"/N", "/R", "/D"}) {
      QPDFObjectHandle entry = appearance.getKey(kind);
      own(entry);
      // An appearance of several states: a dictionary of streams.
      if (entry.isDictionary() && !entry.isStream()) {
        for (auto& [state, stream] : entry.ditems()) own(stream);
      }
    }
  }
  // The chain's arrays of actions too: a copy's /Next must not be shared.
  QPDFObjectHandle first = annotation.getKey("/A");
  ForEachActionPair(first, first, [&](QPDFObjectHandle& action, QPDFObjectHandle&) {
    own(action);
    own(action.getKey("/Next"));
  });
  return owned;
}

// A mapping copier that also copies the parts an annotation owns within one
// document, rather than sharing them.
class PasteCopier : public MappingCopier {
 public:
  PasteCopier(cos::CosDocument& source, const pages::Opened& target, ObjGenSet owned)
      : MappingCopier(source, target), owned_(std::move(owned)) {}

 protected:
  QPDFObjectHandle Reference(QPDFObjectHandle value) override {
    if (const QPDFObjectHandle* done = Copied(value)) return *done;
    if (value.isIndirect() && owned_.count(value.getObjGen()) != 0) return Reserve(value, true);
    return MappingCopier::Reference(value);
  }

 private:
  ObjGenSet owned_;
};

// The destination array a named destination stands for in source;
// without one the copy would have no page to go to, and the name kept
// would lead wherever the target's own names say: kErrForeignPage.
QPDFObjectHandle ResolvedOrFail(cos::CosDocument& source, QPDFObjectHandle holder) {
  QPDFObjectHandle resolved = navigation::ResolvedIn(source, holder);
  if (!resolved.isArray()) Fail(kErrForeignPage);
  return resolved;
}

// Gives each GoTo action of the copied chain whose /D the source finds by
// name or string the destination found, copied: the name means nothing in
// another document.
void ResolveNamedGoTos(MappingCopier& copier, cos::CosDocument& source, QPDFObjectHandle from,
                       QPDFObjectHandle to) {
  ForEachActionPair(from, to, [&](QPDFObjectHandle& original, QPDFObjectHandle& copy) {
    if (!IsGoTo(original) || !NeedsResolving(original.getKey("/D"))) return;
    copy.replaceKey("/D", copier.Direct(ResolvedOrFail(source, original), 0));
  });
}

// Whether every page that a copy of the objects into target would name
// has a copy there (see MappingCopier), found without copying anything.
bool EveryPageMaps(cos::CosDocument& source, const pages::Opened& target, std::vector<QPDFObjectHandle> pending) {
  ObjGenSet indirect;
  std::unordered_set<const QPDFObject*> direct;
  while (!pending.empty()) {
    QPDFObjectHandle item = pending.back();
    pending.pop_back();
    if (item.isIndirect()) {
      if (!indirect.insert(item.getObjGen()).second) continue;
      if (IsPageStructure(item)) {
        if (item.getKey("/Type").isNameAndEquals("/Page") && navigation::MappedPage(source, target, item).isNull()) {
          return false;
        }
        continue;
      }
    } else if (!direct.insert(item.getObjectPtr()).second) {
      continue;
    }
    if (item.isStream()) {
      pending.push_back(item.getDict());
    } else if (item.isArray()) {
      for (auto& child : item.aitems()) pending.push_back(child);
    } else if (item.isDictionary()) {
      for (auto& [key, child] : item.ditems()) pending.push_back(child);
    }
  }
  return true;
}

// What a paste of the annotation into another document copies: its
// entries, and the destinations it finds by name; false when one of those
// names finds none.
bool PasteRoots(cos::CosDocument& source, QPDFObjectHandle annotation, std::vector<QPDFObjectHandle>& roots) {
  for (auto& [key, value] : annotation.ditems()) {
    if (!StaysBehind(key)) roots.push_back(value);
  }
  bool resolved = true;
  const auto resolve = [&](QPDFObjectHandle holder) {
    QPDFObjectHandle found = navigation::ResolvedIn(source, holder);
    if (found.isArray()) {
      roots.push_back(found);
    } else {
      resolved = false;
    }
  };
  QPDFObjectHandle dest = annotation.getKey("/Dest");
  if (NeedsResolving(dest)) resolve(dest);
  QPDFObjectHandle first = annotation.getKey("/A");
  ForEachActionPair(first, first, [&](QPDFObjectHandle& action, QPDFObjectHandle&) {
    if (IsGoTo(action) && NeedsResolving(action.getKey("/D"))) resolve(action);
  });
  return resolved;
}

// ---- placing the copy ----

ASFixed Shifted(ASFixed value, std::int64_t by) {
  const std::int64_t moved = static_cast<std::int64_t>(value) + by;
  return static_cast<ASFixed>(std::clamp<std::int64_t>(moved, kFixedMin, kFixedMax));
}

// A new array of the numbers of array moved by (dx, dy), x and y taking
// turns; what is not a number stays as it is.
QPDFObjectHandle MovedNumbers(QPDFObjectHandle array, std::int64_t dx, std::int64_t dy) {
  QPDFObjectHandle moved = QPDFObjectHandle::newArray();
  const int n = array.getArrayNItems();
  for (int i = 0; i < n; ++i) {
    QPDFObjectHandle item = array.getArrayItem(i);
    const ASFixed value = item.isNumber() ? cos::FixedOf(item) : kFixedNull;
    moved.appendItem(value == kFixedNull ? item : cos::FixedNumber(Shifted(value, i % 2 == 0 ? dx : dy)));
  }
  return moved;
}

// Moves the copy so that the lower-left corner of its /Rect lies on at; a
// /Rect that is not four numbers leaves it where it is. New arrays, since
// within one document the entries may be shared with the source.
void MoveTo(QPDFObjectHandle copy, const FixedPoint& at) {
  QPDFObjectHandle rect = copy.getKey("/Rect");
  if (!rect.isArray() || rect.getArrayNItems() != 4) return;
  ASFixed v[4];
  for (int i = 0; i < 4; ++i) {
    v[i] = cos::FixedOf(rect.getArrayItem(i));
    if (v[i] == kFixedNull) return;
  }
  const std::int64_t dx = static_cast<std::int64_t>(at.h) - std::min(v[0], v[2]);
  const std::int64_t dy = static_cast<std::int64_t>(at.v) - std::min(v[1], v[3]);
  copy.replaceKey("/Rect", MovedNumbers(rect, dx, dy));
  QPDFObjectHandle quads = copy.getKey("/QuadPoints");
  if (quads.isArray()) copy.replaceKey("/QuadPoints", MovedNumbers(quads, dx, dy));
}

// Appends to the page's own list: an indirect /Annots may be shared with
// other pages, so it is copied into the page first.
void AppendToPage(const pages::Opened& target, QPDFObjectHandle page, QPDFObjectHandle annotation) {
  QPDFObjectHandle annots = page.getKey("/Annots");
  if (!annots.isArray() || annots.isIndirect()) {
    QPDFObjectHandle own =
        annots.isArray() ? QPDFObjectHandle::newArray(annots.getArrayAsVector()) : QPDFObjectHandle::newArray();
    page.replaceKey("/Annots", own);
    annots = own;
  }
  annots.appendItem(annotation);
  target.cos.MarkChanged(page);
}

QPDFObjectHandle Paste(cos::CosDocument& source, QPDFObjectHandle original, const pages::Opened& target,
                       QPDFObjectHandle page, const FixedPoint* at) {
  const cos::CosDocument::ChangePoint before = target.cos.PointOfChanges();
  PasteCopier copier(source, target, OwnParts(original));
  QPDFObjectHandle copy;
  try {
    copy = target.cos.MakeIndirect(QPDFObjectHandle::newDictionary());
    // What in the annotation refers to itself refers to the copy.
    if (original.isIndirect()) copier.Map(original, copy);
    copier.Complete([&] {
      for (auto& [key, value] : original.ditems()) {
        if (!StaysBehind(key) && !value.isNull()) copy.replaceKey(key, copier.Value(value, 1));
      }
    });
    if (!copier.SameDocument()) {
      copier.Complete([&] {
        QPDFObjectHandle dest = original.getKey("/Dest");
        if (NeedsResolving(dest)) copy.replaceKey("/Dest", copier.Direct(ResolvedOrFail(source, dest), 0));
        ResolveNamedGoTos(copier, source, original.getKey("/A"), copy.getKey("/A"));
      });
    }
  } catch (...) {
    copier.Discard();
    if (copy.isInitialized()) target.pdf.replaceObject(copy.getObjGen(), QPDFObjectHandle::newNull());
    target.cos.ReturnTo(before);
    throw;
  }
  copy.replaceKey("/P", page);
  if (at != nullptr) MoveTo(copy, *at);
  target.cos.MarkChanged(copy.getObjGen());
  AppendToPage(target, page, copy);
  return copy;
}

}  // namespace
}  // namespace kestrel::engine::annotations

namespace kestrel::engine::slots::PDModel {

using namespace annotations;

void LinkSetAction(CosObj annot, PDAction action) {
  cos::Run([&] {
    const CosObj given = navigation::WordsOf(action);
    cos::HoldDocumentsOf(annot, given);
    cos::Resolved dict = cos::Resolve(annot);
    if (dict.IsNull() || !dict.entry->object.isDictionary()) Fail(kErrCosWrongType);
    cos::Resolved stored = cos::ResolveIn(*dict.doc, given);
    if (stored.IsNull() || !stored.entry->object.isDictionary()) Fail(kErrBadParameter);
    QPDFObjectHandle& annotation = dict.entry->object;
    annotation.replaceKey("/A", stored.entry->object);
    if (annotation.hasKey("/Dest")) annotation.removeKey("/Dest");
    if (!stored.entry->object.isIndirect() && dict.entry->indirect) {
      dict.doc->Adopt(stored.entry->object, dict.entry->objGen);
    }
    dict.doc->MarkChanged(*dict.entry);
  });
}

void LinkRemoveAction(CosObj annot) {
  cos::Run([&] {
    cos::Resolved dict = cos::Resolve(annot);
    if (dict.IsNull() || !dict.entry->object.isDictionary()) Fail(kErrCosWrongType);
    if (!dict.entry->object.hasKey("/A")) return;
    dict.entry->object.removeKey("/A");
    dict.doc->MarkChanged(*dict.entry);
  });
}

CosObj ObjCopyMappingPages(CosObj obj, CosDoc target, ASUns8 indirect) {
  return cos::Run([&] {
    cos::HoldBoth(cos::LockOf(obj), cos::LockOf(target));
    cos::Resolved source = cos::Resolve(obj);
    cos::CosDocument& to = cos::GetCosDocument(target);
    if (source.IsNull()) return CosObj{};
    if (to.Owner() == nullptr) Fail(kErrBadParameter);
    const pages::Opened opened = pages::Open(to.Owner());
    QPDFObjectHandle original = source.entry->object;
    const bool hex = source.entry->hex;
    const cos::CosDocument::ChangePoint before = to.PointOfChanges();
    MappingCopier copier(*source.doc, opened);
    const bool remember = !copier.SameDocument() && original.isIndirect();
    QPDFObjectHandle copy;
    try {
      copier.Complete([&] {
        if (original.isStream()) {
          copy = copier.Reserve(original, remember);
        } else if (indirect == 0) {
          copy = copier.Direct(original, 0);
        } else if (remember) {  // references back to the original lead to the copy
          copy = copier.Reserve(original, true);
        } else {
          copy = to.MakeIndirect(copier.Direct(original, 0));
        }
      });
      if (!copier.SameDocument()) copier.Complete([&] { ResolveNamedGoTos(copier, *source.doc, original, copy); });
    } catch (...) {
      copier.Discard();
      to.ReturnTo(before);
      throw;
    }
    if (copy.isIndirect()) to.MarkChanged(copy.getObjGen());
    const CosObj result = to.Intern(copy);
    if (hex) {
      if (cos::Entry* entry = to.Find(result.b)) entry->hex = true;
    }
    return result;
  });
}

ASBool AnnotCanCopy(PDPage page, CosObj annot) {
  const PDDoc doc = GetPageDoc(page);
  if (!Permits(doc, kPermOpCopy)) return 0;
  return cos::Run([&]() -> ASBool {
    const pages::Opened opened = pages::Open(pages::LivePage(page).doc);
    // Another document's annotation is not looked at: that would take its lock.
    if (annot.a != opened.cos.Id()) return 0;
    cos::Entry* entry = cos::TryResolve(annot);
    return entry != nullptr && entry->object.isDictionary() ? 1 : 0;
  });
}

PDAnnotCopyData AnnotCopy(PDPage page, CosObj annot) {
  if (AnnotCanCopy(page, annot) == 0) Raise(kErrNoPermission);
  CopyDataRegistry& registry = CopyData();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const std::uintptr_t key = registry.next++;
  registry.live.emplace(key, annot);
  return reinterpret_cast<PDAnnotCopyData>(key);
}

void AnnotCopyDataRelease(PDAnnotCopyData data) {
  CopyDataRegistry& registry = CopyData();
  registry.releaseCalls.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(registry.mutex);
  if (registry.live.erase(KeyOf(data)) == 0) Raise(kErrBadParameter);
}

ASBool AnnotCanPaste(PDPage page, const FixedPoint*, PDAnnotCopyData data) {
  const CosObj annot = CopiedAnnotation(data);
  const PDDoc doc = GetPageDoc(page);
  if (!Permits(doc, kPermOpAnnotate)) return 0;
  return cos::Run([&]() -> ASBool {
    cos::HoldBoth(LockOf(doc), cos::LockOf(annot));
    const pages::Opened target = pages::Open(pages::LivePage(page).doc);
    cos::CosDocument* sourceDoc = nullptr;
    cos::Entry* entry = cos::TryResolve(annot, &sourceDoc);
    if (entry == nullptr || sourceDoc == nullptr || !entry->object.isDictionary()) return 0;
    if (sourceDoc == &target.cos) return 1;
    std::vector<QPDFObjectHandle> roots;
    if (!PasteRoots(*sourceDoc, entry->object, roots)) return 0;
    return EveryPageMaps(*sourceDoc, target, std::move(roots)) ? 1 : 0;
  });
}

CosObj AnnotPaste(PDPage page, const FixedPoint* at, PDAnnotCopyData data) {
  const CosObj annot = CopiedAnnotation(data);
  const PDDoc doc = GetPageDoc(page);
  pages::RequirePermission(doc, kPermOpAnnotate);
  return cos::Run([&] {
    cos::HoldBoth(LockOf(doc), cos::LockOf(annot));
    pages::Page& held = pages::LivePage(page);
    const pages::Opened target = pages::Open(held.doc);
    cos::Resolved source = cos::Resolve(annot);
    if (source.IsNull() || !source.entry->object.isDictionary()) Fail(kErrCosInvalidObject);
    QPDFObjectHandle copy = Paste(*source.doc, source.entry->object, target, held.dict, at);
    return target.cos.Intern(copy);
  });
}

}  // namespace kestrel::engine::slots::PDModel

namespace kestrel::test {

long LiveAnnotCopyData() {
  engine::annotations::CopyDataRegistry& registry = engine::annotations::CopyData();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return static_cast<long>(registry.live.size());
}

long AnnotCopyDataReleaseCalls() {
  return engine::annotations::CopyData().releaseCalls.load(std::memory_order_relaxed);
}

}  // namespace kestrel::test
