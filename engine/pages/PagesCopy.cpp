// Copies of pages: inserting the pages of a document into another (or
// into itself) and replacing pages by copies. The rules are set out in
// catalogue/Pages.h.
#include "engine/pages/PagesInternal.h"

namespace kestrel::engine::pages {
namespace {


// Objects a copy must not pull in: through them a page would reach its
// whole document.
bool IsTreeObject(QPDFObjectHandle object) {
  if (!object.isDictionary()) return false;
  QPDFObjectHandle type = object.getKey("/Type");
  if (!type.isName()) return false;
  const std::string name = type.getName();
  return name == "/Page" || name == "/Pages" || name == "/Catalog";
}

// Page entries that belong to the source document's own structures.
bool StaysBehind(const std::string& key) { return key == "/Parent" || key == "/B" || key == "/StructParents"; }

// What a replacement takes from its source page.
constexpr const char* kReplacedKeys[] = {"/Contents", "/Resources", "/MediaBox", "/CropBox",  "/BleedBox", "/TrimBox",
                                         "/ArtBox",   "/Rotate",    "/Group",    "/UserUnit", "/Thumb"};

QPDFObjectHandle CopyAnnotations(PageCopier& copier, QPDFObjectHandle annotations) {
  QPDFObjectHandle copies = QPDFObjectHandle::newArray();
  if (!annotations.isArray()) return copies;
  for (auto& annotation : annotations.aitems()) {
    if (!annotation.isDictionary()) continue;
    copies.appendItem(annotation.isIndirect() ? copier.CopyAnnotation(annotation) : copier.Value(annotation, 1));
  }
  return copies;
}

// Fills target with the copied entries of source.
void FillPage(PageCopier& copier, QPDFObjectHandle source, QPDFObjectHandle target, bool annotations) {
  for (auto& [key, value] : CopiedEntries(source)) {
    if (key == "/Annots") {
      if (annotations) target.replaceKey(key, CopyAnnotations(copier, value));
    } else {
      target.replaceKey(key, copier.Value(value, 1));
    }
  }
}

// Gives target the content of a replacement, keeping the target's own
// place, entries and annotations.
void ApplyReplacement(QPDFObjectHandle target, QPDFObjectHandle replacement, bool merge) {
  for (const char* key : kReplacedKeys) target.removeKey(key);
  for (const char* key : kReplacedKeys) {
    if (replacement.hasKey(key)) target.replaceKey(key, replacement.getKey(key));
  }
  // Nothing of the target's parents shows through the replacement.
  if (!target.hasKey("/Resources")) target.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
  if (!target.hasKey("/Rotate") && !Inherited(target, "/Rotate").isNull()) {
    target.replaceKey("/Rotate", QPDFObjectHandle::newInteger(0));
  }
  if (!merge) return;
  QPDFObjectHandle added = replacement.getKey("/Annots");
  if (!added.isArray() || added.getArrayNItems() == 0) return;
  QPDFObjectHandle annotations = target.getKey("/Annots");
  if (!annotations.isArray()) {
    annotations = QPDFObjectHandle::newArray();
    target.replaceKey("/Annots", annotations);
  }
  for (auto& annotation : added.aitems()) annotations.appendItem(annotation);
}

}  // namespace

QPDFObjectHandle PageCopier::CopyAnnotation(QPDFObjectHandle annotation) {
  if (const QPDFObjectHandle* done = Copied(annotation)) return *done;
  return Reserve(annotation, true);
}

QPDFObjectHandle PageCopier::Reference(QPDFObjectHandle value) {
  if (const QPDFObjectHandle* done = Copied(value)) return *done;
  if (!SameDocument() && IsTreeObject(value)) return QPDFObjectHandle::newNull();
  return Copier::Reference(value);
}

std::vector<std::pair<std::string, QPDFObjectHandle>> CopiedEntries(QPDFObjectHandle page) {
  std::vector<std::pair<std::string, QPDFObjectHandle>> entries;
  for (auto& [key, value] : page.ditems()) {
    if (!StaysBehind(key) && !value.isNull()) entries.emplace_back(key, value);
  }
  for (const char* key : {"/Resources", "/MediaBox", "/CropBox", "/Rotate"}) {
    if (page.getKey(key).isNull()) {
      QPDFObjectHandle inherited = Inherited(page, key);
      if (!inherited.isNull()) entries.emplace_back(key, inherited);
    }
  }
  return entries;
}

}  // namespace kestrel::engine::pages

namespace kestrel::engine::slots::PDModel {

using namespace kestrel::engine::pages;

void InsertPages(PDDoc doc, ASInt32 after, PDDoc source, ASInt32 sourceFirst, ASInt32 count, ASInt32, void*, void*,
                 void*, void*) {
  RequirePermission(doc, kPermOpAssemble);
  RequirePermission(source, kPermOpCopy);
  cos::Run([&] {
    HoldDocuments(doc, source);
    const Opened target = Open(doc);
    const Opened from = Open(source);
    if (after < kBeforeFirstPage || after >= PageCount(target)) {
      cos::Fail(kErrPageNumber);
    }
    const std::vector<QPDFObjectHandle> originals = SourceRange(from, sourceFirst, count);
    PageCopier copier(from.cos, target.cos);
    std::vector<QPDFObjectHandle> copies;
    copies.reserve(originals.size());
    copier.Complete([&] {
      for (const QPDFObjectHandle& original : originals) {
        copies.push_back(target.cos.MakeIndirect(QPDFObjectHandle::newDictionary()));
        copier.Map(original, copies.back());
      }
      for (std::size_t i = 0; i < originals.size(); ++i) FillPage(copier, originals[i], copies[i], true);
    });
    InsertAfter(target, after, copies);
    for (std::size_t i = 0; i < originals.size(); ++i) {
      target.document.pageCopies[{from.cos.Id(), originals[i].getObjGen()}] = copies[i].getObjGen();
    }
  });
}

void ReplacePages(PDDoc doc, ASInt32 first, PDDoc source, ASInt32 sourceFirst, ASInt32 count, ASBool merge, void*,
                  void*, void*, void*) {
  RequirePermission(doc, kPermOpModify);
  RequirePermission(source, kPermOpCopy);
  cos::Run([&] {
    HoldDocuments(doc, source);
    const Opened target = Open(doc);
    const Opened from = Open(source);
    const ASInt32 n = PageCount(target);
    if (first < 0 || first >= n) cos::Fail(kErrPageNumber);
    if (count < 1 || count > n - first) cos::Fail(kErrPageRange);
    const std::vector<QPDFObjectHandle> originals = SourceRange(from, sourceFirst, count);
    const std::vector<QPDFObjectHandle> targets = SourceRange(target, first, count);
    PageCopier copier(from.cos, target.cos);
    // Every replacement is made before any target changes, so a source
    // range that overlaps the targets is read as it was.
    std::vector<QPDFObjectHandle> replacements;
    copier.Complete([&] {
      for (std::size_t i = 0; i < originals.size(); ++i) copier.Map(originals[i], targets[i]);
      for (const QPDFObjectHandle& original : originals) {
        replacements.push_back(QPDFObjectHandle::newDictionary());
        FillPage(copier, original, replacements.back(), merge != 0);
      }
    });
    for (std::size_t i = 0; i < targets.size(); ++i) {
      ApplyReplacement(targets[i], replacements[i], merge != 0);
      target.cos.MarkChanged(targets[i].getObjGen());
      // Merged annotations go into the target's own array, which may be an
      // object of its own.
      QPDFObjectHandle page = targets[i];
      QPDFObjectHandle annotations = page.getKey("/Annots");
      if (annotations.isIndirect()) target.cos.MarkChanged(annotations.getObjGen());
    }
  });
}

}  // namespace kestrel::engine::slots::PDModel
