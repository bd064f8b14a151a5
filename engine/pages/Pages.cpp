// Page handles and the page list: counting, acquiring, creating, deleting
// and moving pages. The rules are set out in catalogue/Pages.h.
//
// Until its first edit a document's pages are qpdf's list, walked once,
// with positions made on first use. The first edit takes the document's
// tree over into the engine's own (PageTree.h), which then answers for
// them: each edit costs the nodes on its path, not the document's size.
// qpdf's list is brought up to date once before qpdf reads it again (a
// save).
#include <limits>
#include <map>
#include <qpdf/QPDFWriter.hh>
#include <unordered_set>

#include "engine/Handles.h"
#include "engine/pages/PageTree.h"
#include "engine/pages/PagesInternal.h"
#include "engine/testing/KestrelPageTestHooks.h"

namespace kestrel::engine::pages {

// What the engine knows of one document's pages; guarded by its lock.
struct DocumentPages {
  std::unordered_map<QPDFObjGen, PDPage, cos::ObjGenHash> handles;
  bool treeChecked = false;
  // qpdf mends kids it walks (copies of a page named twice, direct pages
  // made objects) without the record of changes hearing of it.
  bool treeMended = false;
  // Before the first edit: positions in qpdf's list, made on first use.
  bool positionsMade = false;
  std::unordered_map<QPDFObjGen, int, cos::ObjGenHash> positions;
  // From the first edit on.
  std::unique_ptr<PageTree> tree;
  // qpdf's own page list lags the tree.
  bool qpdfStale = false;
};

namespace {

using cos::Fail;

// Runs a step on qpdf's view of the page tree: a failure of qpdf's own means
// the tree cannot be used, while the engine's errors and memory running out
// stay what they are.
template <class Step>
decltype(auto) OnQpdfTree(Step&& step) {
  try {
    return step();
  } catch (const cos::CosError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    Fail(kErrBadPageTree);
  }
}

// Page handles. A page is used under its document's lock; a handle
// released on another thread meanwhile is found dead once that is held.
HandleRegistry<Page, PDPage>& Registry() { return Lasting<HandleRegistry<Page, PDPage>>(); }

DocumentPages& StateOf(Document& document) {
  if (document.pages == nullptr) document.pages = std::make_shared<DocumentPages>();
  return *document.pages;
}
DocumentPages& StateOf(const Opened& doc) { return StateOf(doc.document); }

// The page of a handle, with its document's lock held; kErrBadParameter
// for a dead handle.
Page& HeldPage(PDPage handle) {
  std::shared_ptr<Page> page = Registry().Find(handle);
  if (page == nullptr) Fail(kErrBadParameter);
  LiveDocument(page->doc);
  // Released on another thread while this one waited for the lock.
  if (Registry().Find(handle) != page) Fail(kErrBadParameter);
  return *page;  // the registry keeps it while the lock is held
}

// The root of the page tree, mended as readers mend it when the catalog's
// /Pages has a /Parent: when its parents lead up to a node with kids and no
// parent of its own, that is the root (the catalog named a node below it);
// otherwise the catalog's node is the root and its /Parent is dropped (it
// may name the root's own kid, a loop qpdf would settle by taking a page
// for the root). The document is then of repaired objects: its next save
// writes them in full.
QPDFObjectHandle MendedRoot(const Opened& doc) {
  QPDFObjectHandle catalog = doc.pdf.getRoot();
  QPDFObjectHandle root = catalog.getKey("/Pages");
  if (!root.isDictionary() || !root.hasKey("/Parent")) return root;
  QPDFObjectHandle top = root;
  std::unordered_set<QPDFObjGen, cos::ObjGenHash> seen;
  for (int depth = 0; top.isDictionary() && top.hasKey("/Parent") && depth <= limits::kMaxPageTreeDepth; ++depth) {
    if (top.isIndirect() && !seen.insert(top.getObjGen()).second) break;
    top = top.getKey("/Parent");
  }
  if (top.isDictionary() && !top.hasKey("/Parent") && top.getKey("/Kids").isArray()) {
    catalog.replaceKey("/Pages", top);
    root = top;
  } else {
    root.removeKey("/Parent");
  }
  doc.document.flags |= kDocWasRepaired;
  doc.document.updatable = false;
  return root;
}

// qpdf walks a page tree recursively, and mends the kids it finds wanting
// one at a time: a tree nested deeper than any real one, or one with more
// pages or kids to mend than the engine allows, is refused before it does.
// The catalog and the nodes walked are the objects whose edits through the
// object layer the index must hear of. True when qpdf will mend kids.
bool CheckPageTree(const Opened& doc) {
  doc.cos.ClearPageTreeWatch();
  doc.cos.WatchPageTree(doc.pdf.getRoot());
  QPDFObjectHandle root = MendedRoot(doc);
  if (!root.isDictionary() || !root.getKey("/Kids").isArray()) Fail(kErrBadPageTree);
  std::vector<std::pair<QPDFObjectHandle, int>> stack{{root, 0}};
  std::unordered_set<QPDFObjGen, cos::ObjGenHash> seen;
  std::unordered_set<QPDFObjGen, cos::ObjGenHash> pages;
  std::size_t leaves = 0;
  std::size_t mended = 0;
  const auto mend = [&] {
    if (++mended > limits::kMaxMendedPageKids) Fail(kErrPageTreeTooLarge);
  };
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    if (depth > limits::kMaxPageTreeDepth) Fail(kErrBadPageTree);
    if (node.isIndirect() && !seen.insert(node.getObjGen()).second) continue;
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (!kids.isArray()) continue;
    doc.cos.WatchPageTree(node);
    doc.cos.WatchPageTree(kids);
    for (auto& kid : kids.aitems()) {
      if (!kid.isDictionary()) {
        mend();  // qpdf takes it for a page all the same
      } else if (kid.hasKey("/Kids")) {
        stack.emplace_back(kid, depth + 1);
        continue;
      } else if (kid.isIndirect() && !pages.insert(kid.getObjGen()).second) {
        mend();  // qpdf copies a page named again
      }
      if (++leaves > limits::kMaxPages) Fail(kErrPageTreeTooLarge);
    }
  }
  return mended > 0;
}

// qpdf's list of the pages, its tree checked before qpdf first walks it,
// brought up to date when it lags the tree.
const std::vector<QPDFObjectHandle>& QpdfPages(const Opened& doc, DocumentPages& state) {
  return OnQpdfTree([&]() -> const std::vector<QPDFObjectHandle>& {
    const std::size_t warnings = doc.pdf.numWarnings();
    if (!state.treeChecked) {
      state.treeMended = CheckPageTree(doc);
      state.treeChecked = true;
    }
    if (state.qpdfStale) {
      doc.pdf.updateAllPagesCache();
      state.qpdfStale = false;
    }
    const std::vector<QPDFObjectHandle>& pages = doc.pdf.getAllPages();
    // qpdf warns when it mends the tree as it walks it (a page named twice
    // copied, a direct one made an object, a kid's /Type put right). Those
    // edits are in no record of changes: the next save rewrites the file.
    if (doc.pdf.numWarnings() != warnings) {
      doc.document.flags |= kDocWasRepaired;
      doc.document.updatable = false;
    }
    return pages;
  });
}

// Takes the inherited attributes down to the pages that lack them and off
// the nodes, as qpdf's own step does, marking each page and node it
// changes. An attribute that is a direct array or dictionary becomes an
// object of its own, which the pages share; qpdf would number that object
// only after reading every object of the file.
void PushInheritedAttributes(const Opened& doc) {
  static const char* const kInheritable[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};
  struct Frame {
    QPDFObjectHandle node;
    std::map<std::string, QPDFObjectHandle> inherited;
    int depth;
    QPDFObjGen holder;  // the object a direct node sits in
  };
  QPDFObjectHandle catalog = doc.pdf.getRoot();
  std::vector<Frame> stack{{catalog.getKey("/Pages"), {}, 0, catalog.getObjGen()}};
  std::unordered_set<QPDFObjGen, cos::ObjGenHash> seen;
  while (!stack.empty()) {
    Frame frame = std::move(stack.back());
    stack.pop_back();
    QPDFObjectHandle& node = frame.node;
    if (!node.isDictionary() || frame.depth > limits::kMaxPageTreeDepth) continue;
    if (node.isIndirect() && !seen.insert(node.getObjGen()).second) continue;
    const QPDFObjGen self = node.isIndirect() ? node.getObjGen() : frame.holder;
    QPDFObjectHandle kids = node.getKey("/Kids");
    bool changed = false;
    if (kids.isArray()) {
      for (const char* key : kInheritable) {
        if (!node.hasKey(key)) continue;
        QPDFObjectHandle value = node.getKey(key);
        if (!value.isIndirect() && !value.isScalar()) value = doc.cos.MakeIndirect(value);
        frame.inherited[key] = value;
        node.removeKey(key);
        changed = true;
      }
      // A direct array of kids sits in the node; one of its own holds them.
      const QPDFObjGen kidsHolder = kids.isIndirect() ? kids.getObjGen() : self;
      for (int i = kids.getArrayNItems() - 1; i >= 0; --i) {
        stack.push_back({kids.getArrayItem(i), frame.inherited, frame.depth + 1, kidsHolder});
      }
    } else {
      for (const auto& [key, value] : frame.inherited) {
        if (node.hasKey(key)) continue;
        node.replaceKey(key, value);
        changed = true;
      }
    }
    if (changed) doc.cos.MarkChanged(self);
  }
}

// The state of a document's pages, forgotten when a node of its page tree
// was edited through the object layer since the last answer: the index is
// then made again from the tree as it now stands, checked again first.
DocumentPages& Current(const Opened& doc) {
  DocumentPages& state = StateOf(doc);
  if (doc.cos.TakePageTreeEdit()) {
    state.tree.reset();
    state.positions.clear();
    state.positionsMade = false;
    state.treeChecked = false;
    state.qpdfStale = true;
  }
  return state;
}

// The tree to edit, made on the first edit: the document's own where the
// engine can take it over, so that an update writes only what edits
// change. Otherwise (a tree qpdf mended, or one of odd shape) the pages are
// laid out afresh in new nodes, which carry no inheritable attributes, so
// each page first takes what it inherits.
PageTree& TreeToEdit(const Opened& doc) {
  DocumentPages& state = Current(doc);
  if (state.tree == nullptr) {
    const std::vector<QPDFObjectHandle> pages = QpdfPages(doc, state);
    doc.cos.ClearPageTreeWatch();
    QPDFObjectHandle catalog = doc.pdf.getRoot();
    doc.cos.WatchPageTree(catalog);
    QPDFObjectHandle root = catalog.getKey("/Pages");
    // The /Parent of every page and node names the root: a direct root
    // would be written as a copy of its own in each, so it becomes an
    // object first.
    if (root.isDictionary() && !root.isIndirect()) {
      root = doc.cos.MakeIndirect(root);
      catalog.replaceKey("/Pages", root);
      doc.cos.MarkChanged(catalog.isIndirect() ? catalog.getObjGen() : cos::CosDocument::Trailer());
    }
    OnQpdfTree([&] {
      if (!state.treeMended) state.tree = PageTree::Adopt(doc.pdf, doc.cos, root, pages);
      if (state.tree == nullptr) PushInheritedAttributes(doc);
    });
    if (state.tree == nullptr) state.tree = std::make_unique<PageTree>(doc.pdf, doc.cos, root, pages);
    state.positions.clear();
    state.positionsMade = false;
  }
  state.qpdfStale = true;
  return *state.tree;
}

// The handle of a page of the document, with one more reference.
PDPage HandleOf(PDDoc doc, QPDFObjectHandle dict) {
  DocumentPages& state = StateOf(LiveDocument(doc));
  const QPDFObjGen og = dict.getObjGen();
  if (auto found = state.handles.find(og); found != state.handles.end()) {
    if (std::shared_ptr<Page> page = Registry().Find(found->second)) {
      if (page->references == std::numeric_limits<int>::max()) Fail(kErrBadParameter);
      ++page->references;
      return found->second;
    }
  }
  auto page = std::make_unique<Page>();
  page->doc = doc;
  page->dict = dict;
  const PDPage handle = Registry().Add(std::move(page));
  try {
    state.handles[og] = handle;
  } catch (...) {
    Registry().Remove(handle);
    throw;
  }
  return handle;
}

void CheckAfter(const Opened& doc, ASInt32 after) {
  if (after < kBeforeFirstPage || after >= PageCount(doc)) Fail(kErrPageNumber);
}

}  // namespace

Opened Open(PDDoc doc) {
  Document* document = FindDocument(doc);
  if (document == nullptr) Fail(kErrBadParameter);
  if (document->cos == nullptr) Fail(kErrNeedPassword);
  cos::CosDocument& cosDoc = cos::GetCosDocument(document->cos);
  return Opened{doc, *document, cosDoc, cosDoc.Pdf()};
}

int PageCount(const Opened& doc) {
  DocumentPages& state = Current(doc);
  if (state.tree != nullptr) return state.tree->Count();
  return static_cast<int>(QpdfPages(doc, state).size());
}

QPDFObjectHandle PageAt(const Opened& doc, int index) {
  DocumentPages& state = Current(doc);
  if (state.tree != nullptr) return state.tree->At(index);
  return QpdfPages(doc, state).at(static_cast<std::size_t>(index));
}

void SyncQpdfPages(PDDoc doc, QPDF&, bool linearized) {
  if (linearized) {
    const Opened opened = Open(doc);
    QpdfPages(opened, Current(opened));  // checked before it is walked
    OnQpdfTree([&] { PushInheritedAttributes(opened); });
  }
  if (LiveDocument(doc).pages == nullptr) return;  // qpdf's list is all there is
  const Opened opened = Open(doc);
  DocumentPages& state = Current(opened);
  if (state.qpdfStale) QpdfPages(opened, state);
}

Page& LivePage(PDPage handle) {
  Page& page = HeldPage(handle);
  if (!page.dict.isDictionary()) Fail(kErrCosInvalidObject);
  return page;
}

int PositionOf(const Opened& doc, QPDFObjectHandle page) {
  DocumentPages& state = Current(doc);
  if (state.tree != nullptr) return state.tree->PositionOf(page.getObjGen());
  const std::vector<QPDFObjectHandle>& list = QpdfPages(doc, state);
  if (!state.positionsMade) {
    state.positions.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) state.positions.emplace(list[i].getObjGen(), static_cast<int>(i));
    state.positionsMade = true;
  }
  auto found = state.positions.find(page.getObjGen());
  return found == state.positions.end() ? -1 : found->second;
}

void InsertAfter(const Opened& doc, int after, const std::vector<QPDFObjectHandle>& pages) {
  PageTree& tree = TreeToEdit(doc);
  for (const QPDFObjectHandle& page : pages) tree.Insert(++after, page);
}

void Remove(const Opened& doc, QPDFObjectHandle page) { TreeToEdit(doc).Remove(page.getObjGen()); }

std::vector<QPDFObjectHandle> SourceRange(const Opened& doc, ASInt32 first, ASInt32 count) {
  const ASInt32 n = PageCount(doc);
  if (first < 0 || first >= n) Fail(kErrPageNumber);
  if (count < 1 || count > n - first) Fail(kErrPageRange);
  std::vector<QPDFObjectHandle> range;
  range.reserve(static_cast<std::size_t>(count));
  for (ASInt32 i = first; i < first + count; ++i) range.push_back(PageAt(doc, i));
  return range;
}

void RequirePermission(PDDoc doc, ASInt32 operation) {
  cos::Run([&] { Open(doc); });  // a dead or locked document fails as such
  if (slots::PDModel::PermRequest(doc, kPermTargetDocument, operation, nullptr) != kPermGranted) {
    Raise(kErrNoPermission);
  }
}

void ForgetDocumentPages(PDDoc doc) {
  Document& document = LiveDocument(doc);
  if (document.pages == nullptr) return;
  for (const auto& [og, handle] : document.pages->handles) Registry().Remove(handle);
  document.pages.reset();
}

}  // namespace kestrel::engine::pages

namespace kestrel::engine::slots::PDModel {

using namespace kestrel::engine::pages;

ASInt32 GetNumPages(PDDoc doc) {
  return cos::Run([&] { return static_cast<ASInt32>(PageCount(Open(doc))); });
}

PDPage AcquirePage(PDDoc doc, ASInt32 index) {
  return cos::Run([&] {
    const Opened opened = Open(doc);
    if (index < 0 || index >= PageCount(opened)) cos::Fail(kErrPageNumber);
    return HandleOf(doc, PageAt(opened, index));
  });
}

PDPage CreatePage(PDDoc doc, ASInt32 after, FixedRect mediaBox) {
  RequirePermission(doc, kPermOpAssemble);
  return cos::Run([&] {
    const Opened opened = Open(doc);
    CheckAfter(opened, after);
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    dict.replaceKey("/MediaBox", RectArray(mediaBox));
    dict.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    QPDFObjectHandle page = opened.cos.MakeIndirect(dict);
    InsertAfter(opened, after, {page});
    return HandleOf(doc, page);
  });
}

void ReleasePage(PDPage handle) {
  cos::Run([&] {
    Page& page = HeldPage(handle);
    if (--page.references > 0) return;
    if (const auto& state = LiveDocument(page.doc).pages) {
      auto entry = state->handles.find(page.dict.getObjGen());
      if (entry != state->handles.end() && entry->second == handle) state->handles.erase(entry);
    }
    Registry().Remove(handle);
  });
}

void DeletePages(PDDoc doc, ASInt32 first, ASInt32 last, void*, void*) {
  RequirePermission(doc, kPermOpAssemble);
  cos::Run([&] {
    const Opened opened = Open(doc);
    const int n = PageCount(opened);
    if (first < 0 || first >= n || last < 0 || last >= n) cos::Fail(kErrPageNumber);
    if (first > last) cos::Fail(kErrPageRange);
    for (const QPDFObjectHandle& page : SourceRange(opened, first, last - first + 1)) Remove(opened, page);
  });
}

void MovePage(PDDoc doc, ASInt32 after, ASInt32 page) {
  RequirePermission(doc, kPermOpAssemble);
  cos::Run([&] {
    const Opened opened = Open(doc);
    if (page < 0 || page >= PageCount(opened)) cos::Fail(kErrPageNumber);
    CheckAfter(opened, after);
    if (after == page || after == page - 1) return;  // already there
    QPDFObjectHandle moving = PageAt(opened, page);
    Remove(opened, moving);
    // Past the page, what it follows moved up one.
    InsertAfter(opened, after < page ? after : after - 1, {moving});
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
  try {
    engine::cos::Scope scope;
    return engine::pages::HeldPage(handle).references;
  } catch (const engine::cos::CosError&) {
    return 0;
  }
}

long LivePages() { return engine::pages::Registry().LiveCount(); }

}  // namespace kestrel::test
