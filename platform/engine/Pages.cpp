// Page handles and the page list: counting, acquiring, creating, deleting
// and moving pages. The rules are set out in catalogue/Pages.h.
//
// The page list is qpdf's: it walks the tree once and keeps the list and
// each page's position up to date through its own edits, so an edit costs
// the pages it moves, not a walk of the document.
#include <limits>
#include <qpdf/QPDFWriter.hh>
#include <unordered_set>

#include "Handles.h"
#include "KestrelPageTestHooks.h"
#include "PagesInternal.h"

namespace kestrel::engine::pages {
namespace {

using cos::Fail;

// What the engine knows of one document's pages.
struct DocumentPages {
  // Keyed by object and generation number, so acquiring a page twice finds the same handle and
  // just raises its count.
  std::unordered_map<QPDFObjGen, PDPage, cos::ObjGenHash> handles;
  // Set once the tree has passed CheckPageTree; edits do not clear it, so the walk is not
  // repeated.
  bool treeChecked = false;
  // qpdf keeps page positions once an edit has flattened the tree; before
  // that they are ours, made on first use.
  bool edited = false;
  bool positionsMade = false;
  std::unordered_map<QPDFObjGen, int, cos::ObjGenHash> positions;
};

HandleRegistry<Page, PDPage>& Registry() {
  static HandleRegistry<Page, PDPage> registry;
  return registry;
}

// Unlike HandleRegistry, this map has no lock of its own, so its callers must already be
// serialised.
std::unordered_map<PDDoc, DocumentPages>& States() {
  static std::unordered_map<PDDoc, DocumentPages> states;
  return states;
}

// Makes an empty entry for a document not seen before. The reference stays valid when other
// documents are added, because unordered_map does not move its elements.
DocumentPages& StateOf(PDDoc doc) { return States()[doc]; }

// qpdf walks a page tree recursively: a tree nested deeper than any real
// one is refused before it does.
void CheckPageTree(QPDF& pdf) {
  QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
  if (!root.isDictionary() || !root.getKey("/Kids").isArray()) Fail(kErrBadPageTree);
  // An explicit stack, so that a deep tree cannot exhaust the call stack during the check itself.
  // The root counts as depth 0.
  std::vector<std::pair<QPDFObjectHandle, int>> stack{{root, 0}};
  std::unordered_set<QPDFObjGen, cos::ObjGenHash> seen;
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    if (depth > limits::kMaxPageTreeDepth) Fail(kErrBadPageTree);
    // An indirect node met again is skipped, which ends a loop where a node's /Kids lead back to
    // one of its ancestors.
    if (node.isIndirect() && !seen.insert(node.getObjGen()).second) continue;
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (!kids.isArray()) continue;
    for (auto& kid : kids.aitems()) {
      if (kid.isDictionary()) stack.emplace_back(kid, depth + 1);
    }
  }
}

// Called before each change to the page list. It drops our positions, which the change would make
// stale, and from then on PositionOf asks qpdf.
void MarkEdited(const Opened& doc) {
  DocumentPages& state = StateOf(doc.handle);
  state.edited = true;
  state.positions.clear();
  state.positionsMade = false;
}

// The handle of a page of the document, with one more reference.
PDPage HandleOf(PDDoc doc, QPDFObjectHandle dict) {
  DocumentPages& state = StateOf(doc);
  const QPDFObjGen og = dict.getObjGen();
  if (auto found = state.handles.find(og); found != state.handles.end()) {
    // A map entry counts only while its handle is live; otherwise a new Page is made below and
    // replaces it.
    if (Page* page = Registry().Find(found->second)) {
      if (page->references == std::numeric_limits<int>::max()) Fail(kErrBadParameter);
      ++page->references;
      return found->second;
    }
  }
  auto page = std::make_unique<Page>();
  page->doc = doc;
  page->dict = dict;
  const PDPage handle = Registry().Add(std::move(page));
  // If storing the handle throws, the page leaves the registry again; otherwise it would stay live
  // with nobody holding its handle.
  try {
    state.handles[og] = handle;
  } catch (...) {
    Registry().Remove(handle);
    throw;
  }
  return handle;
}

int CheckedCount(const Opened& doc) { return static_cast<int>(PageList(doc).size()); }

void CheckAfter(const Opened& doc, ASInt32 after) {
  // With 3 pages, after = 2 passes and means behind the last page, while 3 fails.
  if (after < kBeforeFirstPage || after >= CheckedCount(doc)) Fail(kErrPageNumber);
}

}  // namespace

Opened Open(PDDoc doc) {
  Document* document = FindDocument(doc);
  if (document == nullptr) Fail(kErrBadParameter);
  // A document that is live but has no Cos document is reported as locked, apart from a dead
  // handle, which is a bad parameter.
  if (document->cos == nullptr) Fail(kErrNeedPassword);
  cos::CosDocument& cosDoc = cos::GetCosDocument(document->cos);
  return Opened{doc, *document, cosDoc, cosDoc.Pdf()};
}

// The reference is to qpdf's own list, which changes with every page added or removed. Copy the
// page handles you need before an edit, as DeletePages and MovePage do.
const std::vector<QPDFObjectHandle>& PageList(const Opened& doc) {
  DocumentPages& state = StateOf(doc.handle);
  try {
    if (!state.treeChecked) {
      CheckPageTree(doc.pdf);
      state.treeChecked = true;
    }
    return doc.pdf.getAllPages();
  } catch (const cos::CosError&) {
    throw;
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so without this clause running out of memory would be
    // reported as a bad page tree.
    throw;
  } catch (const std::exception&) {  // qpdf found the tree unusable
    Fail(kErrBadPageTree);
  }
}

Page& LivePage(PDPage handle) {
  Page* page = Registry().Find(handle);
  if (page == nullptr) Fail(kErrBadParameter);
  // A live handle does not guarantee a usable page: the object behind it may have stopped being a
  // dictionary.
  if (!page->dict.isDictionary()) Fail(kErrCosInvalidObject);
  return *page;
}

// Gives the zero-based position, or -1 when the page is not in the list, for instance after
// DeletePages while a client still holds its handle.
int PositionOf(const Opened& doc, QPDFObjectHandle page) {
  const std::vector<QPDFObjectHandle>& list = PageList(doc);
  DocumentPages& state = StateOf(doc.handle);
  if (state.edited) {
    if (list.empty()) return -1;
    try {
      return doc.pdf.findPage(page);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {  // not in the list
      return -1;
    }
  }
  if (!state.positionsMade) {
    state.positions.reserve(list.size());
    // emplace keeps the first position if an object number comes up twice.
    for (std::size_t i = 0; i < list.size(); ++i) state.positions.emplace(list[i].getObjGen(), static_cast<int>(i));
    state.positionsMade = true;
  }
  auto found = state.positions.find(page.getObjGen());
  return found == state.positions.end() ? -1 : found->second;
}

void InsertAfter(const Opened& doc, int after, const std::vector<QPDFObjectHandle>& pages) {
  QPDFObjectHandle previous;
  // An uninitialised previous stands for the front of the list, and the loop below tests for that.
  if (after >= 0) previous = PageList(doc).at(static_cast<std::size_t>(after));
  MarkEdited(doc);
  for (const QPDFObjectHandle& page : pages) {
    if (previous.isInitialized()) {
      doc.pdf.addPageAt(page, false, previous);
    } else {
      doc.pdf.addPage(page, true);
    }
    // Each page goes behind the one just added, which keeps their order: with after = 1, two pages
    // land at positions 2 and 3.
    previous = page;
  }
}

void Remove(const Opened& doc, QPDFObjectHandle page) {
  // Marked first, so that stale positions are not used even if qpdf throws during the removal.
  MarkEdited(doc);
  doc.pdf.removePage(page);
}

std::vector<QPDFObjectHandle> SourceRange(const Opened& doc, ASInt32 first, ASInt32 count) {
  const std::vector<QPDFObjectHandle>& list = PageList(doc);
  const auto n = static_cast<ASInt32>(list.size());
  if (first < 0 || first >= n) Fail(kErrPageNumber);
  // Comparing with n - first avoids the overflow that first + count could have. With n = 10 and
  // first = 8, a count of 1 or 2 passes and 3 fails.
  if (count < 1 || count > n - first) Fail(kErrPageRange);
  return std::vector<QPDFObjectHandle>(list.begin() + first, list.begin() + first + count);
}

void RequirePermission(PDDoc doc, ASInt32 operation) {
  cos::Run([&] { Open(doc); });  // a dead or locked document fails as such
  // This runs outside cos::Run, so it uses Raise; code inside a Run block uses Fail.
  if (slots::PDModel::PermRequest(doc, kPermTargetDocument, operation, nullptr) != kPermGranted) {
    Raise(kErrNoPermission);
  }
}

void ForgetDocumentPages(PDDoc doc) {
  auto found = States().find(doc);
  if (found == States().end()) return;
  // Pages go whatever their reference count, so handles that clients still hold are dead
  // afterwards and LivePage fails with kErrBadParameter.
  for (const auto& [og, handle] : found->second.handles) Registry().Remove(handle);
  States().erase(found);
}

}  // namespace kestrel::engine::pages

namespace kestrel::engine::slots::PDModel {

using namespace kestrel::engine::pages;

ASInt32 GetNumPages(PDDoc doc) {
  return cos::Run([&] { return static_cast<ASInt32>(PageList(Open(doc)).size()); });
}

PDPage AcquirePage(PDDoc doc, ASInt32 index) {
  return cos::Run([&] {
    const Opened opened = Open(doc);
    const std::vector<QPDFObjectHandle>& list = PageList(opened);
    if (index < 0 || index >= static_cast<ASInt32>(list.size())) cos::Fail(kErrPageNumber);
    return HandleOf(doc, list[static_cast<std::size_t>(index)]);
  });
}

PDPage CreatePage(PDDoc doc, ASInt32 after, FixedRect mediaBox) {
  RequirePermission(doc, kPermOpAssemble);
  return cos::Run([&] {
    const Opened opened = Open(doc);
    // Checked before any object is made, so a bad position leaves no unused page object in the
    // document.
    CheckAfter(opened, after);
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    dict.replaceKey("/MediaBox", RectArray(mediaBox));
    dict.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    QPDFObjectHandle page = opened.pdf.makeIndirectObject(dict);
    InsertAfter(opened, after, {page});
    // The new page starts with one reference, which the caller gives back through ReleasePage.
    return HandleOf(doc, page);
  });
}

void ReleasePage(PDPage handle) {
  cos::Run([&] {
    // Uses Find and not LivePage, so a page whose object is no longer a dictionary can still be
    // released.
    Page* page = Registry().Find(handle);
    if (page == nullptr) cos::Fail(kErrBadParameter);
    if (--page->references > 0) return;
    auto state = States().find(page->doc);
    if (state != States().end()) {
      auto entry = state->second.handles.find(page->dict.getObjGen());
      // The entry is erased only if it still names this handle; an entry that names another handle
      // for the same object must stay.
      if (entry != state->second.handles.end() && entry->second == handle) state->second.handles.erase(entry);
    }
    Registry().Remove(handle);
  });
}

void DeletePages(PDDoc doc, ASInt32 first, ASInt32 last, void*, void*) {
  RequirePermission(doc, kPermOpAssemble);
  cos::Run([&] {
    const Opened opened = Open(doc);
    const int n = CheckedCount(opened);
    if (first < 0 || first >= n || last < 0 || last >= n) cos::Fail(kErrPageNumber);
    if (first > last) cos::Fail(kErrPageRange);
    const std::vector<QPDFObjectHandle>& list = PageList(opened);
    // Both ends are included, so first = 2 and last = 4 take three pages. They are copied out
    // because each removal shrinks qpdf's list.
    std::vector<QPDFObjectHandle> leaving(list.begin() + first, list.begin() + last + 1);
    // From the back: qpdf renumbers the pages after each removed one.
    for (auto page = leaving.rbegin(); page != leaving.rend(); ++page) Remove(opened, *page);
  });
}

void MovePage(PDDoc doc, ASInt32 after, ASInt32 page) {
  RequirePermission(doc, kPermOpAssemble);
  cos::Run([&] {
    const Opened opened = Open(doc);
    const int n = CheckedCount(opened);
    if (page < 0 || page >= n) cos::Fail(kErrPageNumber);
    CheckAfter(opened, after);
    // Page 3 is already in place both after itself and after page 2.
    if (after == page || after == page - 1) return;  // already there
    const std::vector<QPDFObjectHandle>& list = PageList(opened);
    // Both pages are picked before the removal shifts the numbers. Moving page 1 after page 3
    // turns the old page 3 into page 2, but previous still names it, and the moved page ends at
    // position 3.
    QPDFObjectHandle moving = list[static_cast<std::size_t>(page)];
    QPDFObjectHandle previous;
    if (after >= 0) previous = list[static_cast<std::size_t>(after)];
    // The page must leave the list before it is added again, since qpdf inserts a copy of a page
    // it already lists.
    Remove(opened, moving);
    if (previous.isInitialized()) {
      opened.pdf.addPageAt(moving, false, previous);
    } else {
      opened.pdf.addPage(moving, true);
    }
  });
}

ASInt32 GetPageNumber(PDPage handle) {
  return cos::Run([&] {
    Page& page = LivePage(handle);
    return static_cast<ASInt32>(PositionOf(Open(page.doc), page.dict));
  });
}

CosObj GetPageCosObj(PDPage handle) {
  return cos::Run([&] {
    Page& page = LivePage(handle);
    return Open(page.doc).cos.Intern(page.dict);
  });
}

PDDoc GetPageDoc(PDPage handle) {
  return cos::Run([&] { return LivePage(handle).doc; });
}

}  // namespace kestrel::engine::slots::PDModel

namespace kestrel::test {

int PageReferences(PDPage handle) {
  // There is no cos::Run here, so the layer's lock is taken directly; the registry's own lock
  // covers the lookup but not the read of references.
  std::lock_guard<std::recursive_mutex> lock(engine::cos::LayerMutex());
  engine::pages::Page* page = engine::pages::Registry().Find(handle);
  return page == nullptr ? 0 : page->references;
}

long LivePages() { return engine::pages::Registry().LiveCount(); }

}  // namespace kestrel::test
