// The slots of page content (see catalogue/Content.h): a page's one live
// content, contents and their elements, and the document's record of the
// repairs its content needed.
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "engine/content/ContentParser.h"
#include "engine/content/ContentWriter.h"
#include "engine/content/PageContents.h"
#include "engine/cos/Deflate.h"
#include "engine/cos/StreamData.h"
#include "engine/cos/StreamPipes.h"
#include "engine/documents/Documents.h"
#include "engine/pages/PagesInternal.h"

namespace kestrel::engine::content {

// What the engine keeps of a document's content; guarded by its lock.
struct DocumentContent {
  // The live content of each page, with the references its acquirers hold.
  struct Live {
    // Null until the first acquire makes the content. It stands for the page's own reference,
    // which is given back only when the last acquirer lets go.
    PDEContent handle = nullptr;
    std::shared_ptr<Content> content;
    // Acquires not yet matched by a release; the entry is erased when this falls back to zero.
    int acquired = 0;
  };
  // Keyed by the page object's number and generation, so different PDPage handles to one page
  // reach the same content and see each other's edits.
  std::map<QPDFObjGen, Live> pages;
  // Handed to WriteContent on every page update; it lives as long as this state, not just for one
  // write.
  CopyCache copies;
};

namespace {

using cos::Fail;

// Repairs of content recorded per document, at most: a file damaged
// throughout says so in the first of them.
constexpr std::size_t kMaxRecordedRepairs = 1000;

// Made on first use. PageContentReplaced tests the pointer itself instead, so that a document
// whose content was not asked for gains no state.
DocumentContent& StateOf(Document& document) {
  if (document.content == nullptr) document.content = std::make_shared<DocumentContent>();
  return *document.content;
}

// Holds the lock of the document a content or element reads from.
cos::CosDocument* HoldDocumentOf(ASUns32 cosId) {
  // Id 0 means tied to no document: there is nothing to lock and the result is null, so a caller
  // that uses the result has to allow for that. Any other id must find its document or the call
  // fails.
  if (cosId == 0) return nullptr;
  cos::CosDocument* doc = cos::FindCosDocument(cosId);
  if (doc == nullptr) Fail(kErrCosInvalidObject);
  return doc;
}

}  // namespace

// Joins the page's content streams into one string, since operators and their state run on from
// one stream to the next. A missing /Contents gives an empty string. Damage is noted in repairs
// and reading goes on with what is left; passing an engine limit fails the whole call.
std::string ReadPageStreams(QPDFObjectHandle page, std::vector<Repair>& repairs) {
  QPDFObjectHandle contents = page.getKey("/Contents");
  std::vector<QPDFObjectHandle> streams;
  if (contents.isArray()) {
    for (auto& item : contents.aitems()) streams.push_back(item);
  } else if (!contents.isNull()) {
    // A single value is handled as a list of one, so the loop below also catches a /Contents that
    // is neither array nor stream.
    streams.push_back(contents);
  }
  std::string data;
  for (QPDFObjectHandle& stream : streams) {
    if (!stream.isStream()) {
      // Null entries, which include references to missing objects, are passed over without a note.
      if (!stream.isNull()) repairs.push_back(Repair{"a content entry that is no stream was skipped"});
      continue;
    }
    QPDFObjectHandle filter = stream.getDict().getKey("/Filter");
    // Checked before any decoding starts. Only an array can chain filters; a lone name is one
    // filter.
    if (filter.isArray() && static_cast<std::size_t>(filter.getArrayNItems()) > limits::kMaxFilterChain) {
      Fail(kErrTooManyFilters);
    }
    std::string decoded;
    bool ok = false;
    bool filtered = false;
    Pl_String sink("kestrel content", nullptr, decoded);
    // The limit covers the joined streams, not each one: with a limit of 100 and 70 bytes joined,
    // the next stream may decode to 30. The comparison comes first because the added newlines can
    // take data past the limit, and the unsigned subtraction would then wrap to a huge room.
    const std::size_t room = data.size() < limits::kMaxDecodedStreamBytes ? limits::kMaxDecodedStreamBytes - data.size() : 0;
    cos::LimitPipeline limited(&sink, room);
    try {
      // The predictor check must come first: when it fails, the stream is not piped at all,
      // filtered stays false and the stream counts as one that could not be decoded.
      ok = cos::PredictorRowsFit(stream) &&
           stream.pipeStreamData(&limited, &filtered, 0, qpdf_dl_generalized, true, false);
    } catch (const cos::CosError&) {
      // The engine's own errors, such as a passed limit, end the read. Other exceptions are taken
      // as damage in the stream, and the bytes decoded up to then are kept.
      throw;
    } catch (const std::exception&) {
      ok = false;
    }
    // qpdf may swallow the overflow thrown inside its decoding.
    if (limited.Full()) Fail(kErrStreamTooLarge);
    if (!filtered) decoded.clear();  // the raw bytes of a filter the engine cannot apply
    data += decoded;
    // Keeps the last token of one stream apart from the first of the next: "ET" followed by "Q"
    // would otherwise read as "ETQ".
    data += '\n';
    if (!ok || !filtered) {
      repairs.push_back(Repair{"a content stream that could not be decoded ended the content"});
      break;
    }
  }
  return data;
}

namespace {

// Each repair joins the document's record of the problems worked round.
void Record(Document& document, const std::vector<Repair>& repairs) {
  // The count covers the document's whole record, so the limit holds across pages and repeated
  // reads: with 998 repairs recorded and 5 new ones, only 2 are added.
  std::vector<ASErrorCode>& errors = document.recordedErrors;
  std::size_t recorded = static_cast<std::size_t>(std::count(errors.begin(), errors.end(), kErrContentRepaired));
  for (std::size_t i = 0; i < repairs.size() && recorded < kMaxRecordedRepairs; ++i, ++recorded) {
    errors.push_back(kErrContentRepaired);
  }
}

// Reads a page's content on first use; the document's lock is held.
void EnsureRead(Content& content) {
  // Must run before elements is looked at, because an unread content has an empty list that says
  // nothing about the page. Later calls return here at once.
  if (!content.unread) return;
  Document& document = LiveDocument(content.doc);
  std::vector<Repair> repairs;
  const std::string data = ReadPageStreams(content.page, repairs);
  // Inherited resources sit in the page-tree node that holds them: an edit
  // of a state direct in them changes that node, not the page.
  QPDFObjectHandle holder;
  pages::Inherited(content.page, "/Resources", &holder);
  // Falls back to the page when no holder was found or the holder is a direct object, which has no
  // number of its own to mark as changed.
  const QPDFObjGen held = holder.isInitialized() && holder.isIndirect() ? holder.getObjGen() : content.page.getObjGen();
  ParseResult parsed = ParseContent(data, content.resources, content.cosId, held);
  content.elements = std::move(parsed.elements);
  repairs.insert(repairs.end(), parsed.repairs.begin(), parsed.repairs.end());
  Record(document, repairs);
  // Cleared last: if reading or parsing throws, the content stays unread and the next use tries
  // again instead of taking the page for empty.
  content.unread = false;
}

// The content of a handle, with the lock of its document held and its
// elements read.
Content& HeldContent(const std::shared_ptr<Content>& content) {
  // The lock comes before the read, since EnsureRead relies on it and other threads may be using
  // the same content.
  HoldDocumentOf(content->cosId);
  EnsureRead(*content);
  return *content;
}

// Turns a caller's index into the position the new element will take. The two named values are
// tested before the range check. An index equal to the size is allowed and appends: with 3
// elements, 0 to 3 pass and 4 fails.
std::size_t InsertPosition(const Content& content, ASInt32 index) {
  if (index == kInsertBeforeFirst) return 0;
  if (index == kInsertAfterLast) return content.elements.size();
  if (index < 0 || static_cast<std::size_t>(index) > content.elements.size()) Fail(kErrCosRange);
  return static_cast<std::size_t>(index);
}

// Stricter than InsertPosition, as an element must already be there: with 3 elements, 0 to 2 pass
// and 3 fails. An empty content refuses every index.
std::size_t ExistingIndex(const Content& content, ASInt32 index) {
  if (index < 0 || static_cast<std::size_t>(index) >= content.elements.size()) Fail(kErrCosRange);
  return static_cast<std::size_t>(index);
}

// The handle is made once and then given out again without a further reference. It stays the
// content's, so a caller that wants it to outlast the element's place there has to acquire it.
PDEElement HandleOf(const ElementPtr& element) {
  if (element->handle == nullptr) element->handle = AddObject(element);  // the content's reference
  return element->handle;
}

}  // namespace

// Entries 4 and 5 of the matrix are the translation, h and v here. FromFixed relies on the same
// order.
FixedMatrix ToFixed(const Matrix& m) {
  FixedMatrix f;
  f.a = slots::OrbiSupport::DoubleToFixed(m.m[0]);
  f.b = slots::OrbiSupport::DoubleToFixed(m.m[1]);
  f.c = slots::OrbiSupport::DoubleToFixed(m.m[2]);
  f.d = slots::OrbiSupport::DoubleToFixed(m.m[3]);
  f.h = slots::OrbiSupport::DoubleToFixed(m.m[4]);
  f.v = slots::OrbiSupport::DoubleToFixed(m.m[5]);
  return f;
}

Matrix FromFixed(const FixedMatrix& f) {
  auto d = [](ASFixed v) { return slots::OrbiSupport::FixedToDouble(v); };
  return Matrix{{d(f.a), d(f.b), d(f.c), d(f.d), d(f.h), d(f.v)}};
}

namespace {

// Moves an element and what it holds: each matrix M becomes M·old⁻¹·new.
void Move(Element& element, const Matrix& change, int depth) {
  // Marked content can hold marked content, so the recursion is bounded by the engine's nesting
  // limit.
  if (depth > limits::kMaxContentNesting) Fail(kErrContentTooDeep);
  element.ctm = element.ctm.Then(change);
  element.chain = nullptr;  // no longer what the stream's cm operators made
  if (auto* text = dynamic_cast<TextElement*>(&element)) {
    // A text also keeps the matrix in force after it, and each run has a ctm of its own. All of
    // them take the same change, or the parts of the text would drift apart.
    text->afterCtm = text->afterCtm.Then(change);
    text->afterChain = nullptr;
    for (const TextRunPtr& run : text->runs) {
      run->ctm = run->ctm.Then(change);
      run->chain = nullptr;
    }
  }
  if (auto* mark = dynamic_cast<MarkElement*>(&element); mark != nullptr && mark->content != nullptr) {
    for (ElementPtr& child : mark->content->elements) Move(*child, change, depth + 1);
  }
}

// Only the three names PDF reserves for default colour spaces pass; the null atom is refused
// before its text is looked up.
bool IsDefaultSpaceName(ASAtom name) {
  if (name == ASAtomNull) return false;
  const char* text = slots::Core::AtomGetString(name);
  return text != nullptr && (std::strcmp(text, "DefaultRGB") == 0 || std::strcmp(text, "DefaultCMYK") == 0 ||
                             std::strcmp(text, "DefaultGray") == 0);
}

std::string Compress(const std::string& data) { return cos::Deflated(data); }

// What optional content hides: each candidate with its /OC value.
struct Optional {
  // Used only as an identity: the flattening compares this pointer and does not read through it,
  // as the lock is given up between finding and removing.
  const Element* element;
  CosObj oc;
};

// Marked content is judged by its membership, an XObject by the /OC of its stream. The children of
// a mark are searched whether or not the mark is a candidate itself, but the content inside a form
// is not entered.
void FindOptional(const std::vector<ElementPtr>& elements, std::vector<Optional>& found, int depth) {
  if (depth > limits::kMaxContentNesting) Fail(kErrContentTooDeep);
  for (const ElementPtr& element : elements) {
    QPDFObjectHandle oc;
    ASUns32 cosId = element->cosId;
    if (auto* mark = dynamic_cast<const MarkElement*>(element.get())) {
      const Membership membership = MembershipOf(*mark);
      oc = membership.value;
      cosId = membership.cosId;
      if (mark->content != nullptr) FindOptional(mark->content->elements, found, depth + 1);
    } else if (auto* xobject = dynamic_cast<const XObjectElement*>(element.get())) {
      if (xobject->xobject != nullptr && Has(xobject->xobject->object) && xobject->xobject->object.isStream()) {
        oc = xobject->xobject->object.getDict().getKey("/OC");
      }
    }
    // Without an /OC dictionary, or without a document to intern it in, the element is no
    // candidate and so is always kept.
    if (!Has(oc) || !oc.isDictionary() || cosId == 0) continue;
    cos::CosDocument* doc = HoldDocumentOf(cosId);
    found.push_back(Optional{element.get(), doc->Intern(oc)});
  }
}

// Takes the hidden elements out; gives back the handles they held.
void RemoveHidden(std::vector<ElementPtr>& elements, const std::unordered_set<const Element*>& hidden,
                  std::vector<PDEObject>& released, int depth) {
  std::vector<ElementPtr> kept;
  kept.reserve(elements.size());
  for (ElementPtr& element : elements) {
    if (hidden.count(element.get()) != 0) {
      // Handles are only collected here; the caller releases them once the removal is over. A
      // hidden mark goes with everything inside it, so its children are not visited.
      if (element->handle != nullptr) released.push_back(element->handle);
      continue;
    }
    if (auto* mark = dynamic_cast<MarkElement*>(element.get()); mark != nullptr && mark->content != nullptr) {
      RemoveHidden(mark->content->elements, hidden, released, depth + 1);
    }
    kept.push_back(std::move(element));
  }
  elements = std::move(kept);
}

void ReleaseAll(const std::vector<PDEObject>& handles) {
  for (PDEObject handle : handles) slots::PDFEditRead::ReleaseObject(handle);
}

}  // namespace
// Reads the page's content into an object of its own, not entered among the live contents: changes
// to it do not reach the page's live content, and live edits not yet written to the page are not
// seen in it.
std::shared_ptr<Content> ReadPageContentCopy(PDDoc doc, QPDFObjectHandle page) {
  auto made = std::make_shared<Content>();
  made->doc = doc;
  made->page = page;
  made->cosId = OpenedCosDocument(doc).Id();
  made->resources = pages::Inherited(page, "/Resources");
  made->unread = true;
  EnsureRead(*made);
  return made;
}

// Brings a live content back in line after the page's streams were set by other means. The handle
// stays valid and the new streams are read on next use; edits not yet written are discarded.
void PageContentReplaced(Document& document, QPDFObjectHandle page) {
  if (document.content == nullptr) return;
  auto found = document.content->pages.find(page.getObjGen());
  if (found == document.content->pages.end()) return;
  Content& live = *found->second.content;
  // Elements handed out keep their own references; the content lets go.
  live.elements.clear();
  live.resources = pages::Inherited(page, "/Resources");
  // These overrides are looked up before the resources and would hide the colour spaces of the new
  // ones.
  live.defaultSpaces.clear();
  live.unread = true;
  live.edited = false;
}

std::string CompressContent(const std::string& data) { return Compress(data); }

}  // namespace kestrel::engine::content

namespace kestrel::engine::slots::PagePDEContent {

using namespace content;

// Every acquire of a page returns the same handle and raises its count, so each needs its own
// ReleasePageContent. The content starts unread: the streams are decoded when its elements are
// first needed, and damage or limits show up then, not here.
PDEContent AcquirePageContent(PDPage page, ASInt32) {
  return cos::Run([&] {
    pages::Page& held = pages::LivePage(page);
    Document& document = LiveDocument(held.doc);
    DocumentContent& state = StateOf(document);
    DocumentContent::Live& live = state.pages[held.dict.getObjGen()];
    if (live.handle == nullptr) {
      auto made = std::make_shared<Content>();
      made->doc = held.doc;
      made->page = held.dict;
      made->cosId = OpenedCosDocument(held.doc).Id();
      made->resources = pages::Inherited(held.dict, "/Resources");
      made->unread = true;
      live.handle = AddObject(made);  // the page's own reference
      live.content = made;
    }
    ++live.acquired;
    return live.handle;
  });
}

void ReleasePageContent(PDPage page) {
  const PDEContent last = cos::Run([&]() -> PDEContent {
    pages::Page& held = pages::LivePage(page);
    DocumentContent& state = StateOf(LiveDocument(held.doc));
    auto found = state.pages.find(held.dict.getObjGen());
    if (found == state.pages.end()) Fail(kErrBadParameter);
    // With two acquirers the first release leaves 1 and the content stays; the second reaches 0
    // and drops the entry. The next acquire then reads the page afresh, so edits not written with
    // UpdatePageContent by then are no longer seen.
    if (--found->second.acquired > 0) return nullptr;
    const PDEContent handle = found->second.handle;
    state.pages.erase(found);
    return handle;
  });
  // Released only after the entry has left the map, so no acquire can be given a handle that is
  // going away.
  if (last != nullptr) PDFEditRead::ReleaseObject(last);
}

void UpdatePageContent(PDPage page, ASInt32) {
  // The permission is checked between two runs, so the page is looked up again in the second: it
  // may have gone in the meantime.
  const PDDoc doc = cos::Run([&] { return pages::LivePage(page).doc; });
  pages::RequirePermission(doc, kPermOpModify);
  cos::Run([&] {
    pages::Page& held = pages::LivePage(page);
    Document& document = LiveDocument(held.doc);
    DocumentContent& state = StateOf(document);
    auto found = state.pages.find(held.dict.getObjGen());
    if (found == state.pages.end()) return;  // no content: nothing to write
    std::shared_ptr<Content> content = found->second.content;
    cos::CosDocument& target = OpenedCosDocument(held.doc);
    // A content that was acquired but not yet used has no elements; written as it stands, it would
    // blank the page.
    EnsureRead(*content);
    // Elements may come from other documents, as those of ContentAddPage do, so the locks of the
    // sources are taken before the writer reads their objects.
    for (const cos::LockRef& lock : LocksOfSources(*content, target.Id())) cos::Hold(*lock);
    Written written = WriteContent(*content, target, state.copies, content->pruneResources);
    // A new stream takes the place of whatever /Contents named, be it one stream or an array. The
    // old streams are not altered, so another page that shares them keeps its content.
    QPDFObjectHandle stream = target.Pdf().newStream();
    stream.replaceStreamData(Compress(written.data), QPDFObjectHandle::newName("/FlateDecode"),
                             QPDFObjectHandle::newNull());
    target.MarkChanged(stream.getObjGen());
    held.dict.replaceKey("/Contents", stream);
    // Only a changed dictionary is set on the page. It then hides any inherited /Resources,
    // leaving the page-tree node and the sibling pages as they were.
    if (written.changed) {
      held.dict.replaceKey("/Resources", written.resources);
      target.Adopt(written.resources, held.dict.getObjGen());
      content->resources = written.resources;
      content->defaultSpaces.clear();
    }
    target.NoteEdit(held.dict);
    target.MarkChanged(held.dict);
    // Cleared last, so that a write that throws leaves the content marked as edited.
    content->edited = false;
    content->pruneResources = false;
  });
}

}  // namespace kestrel::engine::slots::PagePDEContent

namespace kestrel::engine::slots::PDFEditRead {

using namespace content;

// An element reports its own kind; contents and clips, which are not elements, get fixed types of
// their own. Any other object raises.
ASInt32 ElementGetType(PDEObject object) {
  std::shared_ptr<ContentObject> found = FindObject(object);
  if (auto* element = dynamic_cast<Element*>(found.get())) return element->kind;
  if (dynamic_cast<Content*>(found.get()) != nullptr) return kElementContent;
  if (dynamic_cast<ClipSet*>(found.get()) != nullptr) return kElementClip;
  Raise(kErrNotContent);
}

ASInt32 ContentGetNumElements(PDEContent handle) {
  std::shared_ptr<Content> content = FindAs<Content>(handle);
  // Asking for the count is enough to have an unread page parsed, so this call can fail with the
  // reader's errors.
  return cos::Run([&] { return static_cast<ASInt32>(HeldContent(content).elements.size()); });
}

PDEElement ContentGetElement(PDEContent handle, ASInt32 index) {
  std::shared_ptr<Content> content = FindAs<Content>(handle);
  return cos::Run([&] {
    Content& held = HeldContent(content);
    return HandleOf(held.elements[ExistingIndex(held, index)]);
  });
}

void ElementGetBBox(PDEElement handle, FixedRect* box) {
  if (box == nullptr) Raise(kErrBadParameter);
  std::shared_ptr<Element> element = FindAs<Element>(handle);
  const Rect rect = cos::Run([&] {
    HoldDocumentOf(element->cosId);
    return element->Box();
  });
  // An empty box leaves the caller's rectangle untouched, so it should be given a known value
  // beforehand.
  if (rect.empty) return;
  box->left = OrbiSupport::DoubleToFixed(rect.left);
  box->bottom = OrbiSupport::DoubleToFixed(rect.bottom);
  box->right = OrbiSupport::DoubleToFixed(rect.right);
  box->top = OrbiSupport::DoubleToFixed(rect.top);
}

void ElementGetMatrix(PDEElement handle, FixedMatrix* matrix) {
  if (matrix == nullptr) Raise(kErrBadParameter);
  std::shared_ptr<Element> element = FindAs<Element>(handle);
  // The page's elements are shared by the threads that use its document.
  *matrix = cos::Run([&] {
    HoldDocumentOf(element->cosId);
    return ToFixed(element->GetMatrix());
  });
}

PDEContent ElementGetContent(PDEElement handle) {
  std::shared_ptr<Element> element = FindAs<Element>(handle);
  auto* mark = dynamic_cast<MarkElement*>(element.get());
  if (mark == nullptr || mark->content == nullptr) Raise(kErrNotContent);
  return cos::Run([&] {
    // The handle is made once, kept by the mark and refers to the mark's own content, not a copy:
    // elements added through it become part of the mark.
    if (mark->contentHandle == nullptr) mark->contentHandle = AddObject(mark->content);
    return mark->contentHandle;
  });
}

PDEColorSpace ContentGetDefaultColorSpace(PDEContent handle, ASAtom name) {
  if (!IsDefaultSpaceName(name)) Raise(kErrBadParameter);
  std::shared_ptr<Content> content = FindAs<Content>(handle);
  // qpdf's dictionary keys include the slash, so the atom DefaultRGB is looked up as
  // "/DefaultRGB".
  const std::string key = std::string("/") + Core::AtomGetString(name);
  const CosObj object = cos::Run([&] {
    HoldDocumentOf(content->cosId);
    auto overlay = content->defaultSpaces.find(key);
    if (overlay != content->defaultSpaces.end()) {
      // An override without an object was set with a null colour space: it reports none even if
      // the resources still define that name.
      if (!Has(overlay->second->object)) return CosObj{};
      cos::CosDocument* doc = HoldDocumentOf(overlay->second->cosId);
      return doc == nullptr ? CosObj{} : doc->Intern(overlay->second->object);
    }
    if (!content->resources.isDictionary() || content->cosId == 0) return CosObj{};
    QPDFObjectHandle spaces = content->resources.getKey("/ColorSpace");
    QPDFObjectHandle space = spaces.isDictionary() ? spaces.getKey(key) : QPDFObjectHandle::newNull();
    if (space.isNull()) return CosObj{};
    return HoldDocumentOf(content->cosId)->Intern(space);
  });
  // Both halves zero is how the lookup above says that there is no such space. The colour space
  // itself is made outside the run.
  if (object.a == 0 && object.b == 0) return nullptr;
  return PDFEditWrite::ColorSpaceFromCosObj(&object);
}

}  // namespace kestrel::engine::slots::PDFEditRead

namespace kestrel::engine::slots::PDFEditWrite {

using namespace content;

PDEContent ContentCreate() { return AddObject(std::make_shared<Content>()); }

void ContentAddElement(PDEContent handle, ASInt32 index, PDEElement elementHandle) {
  std::shared_ptr<Content> content = FindAs<Content>(handle);
  std::shared_ptr<Element> element = FindAs<Element>(elementHandle);
  if (element->kind == kElementTextRun) Raise(kErrNotContent);  // runs belong in texts
  // Taken before the insertion, so the content never lists an element it holds no reference to;
  // the handler below gives it back if the insertion fails.
  PDFEditRead::AcquireObject(elementHandle);  // the content's reference
  try {
    cos::Run([&] {
      Content& held = HeldContent(content);
      // An element placed inside its own content would form a cycle, and walks over nested content
      // would not end.
      if (Holds(*element, held)) Fail(kErrContentHoldsItself);
      const std::size_t at = InsertPosition(held, index);
      held.elements.insert(held.elements.begin() + static_cast<std::ptrdiff_t>(at), element);
      held.edited = true;
    });
  } catch (...) {
    PDFEditRead::ReleaseObject(elementHandle);
    throw;
  }
}

void ContentRemoveElement(PDEContent handle, ASInt32 index) {
  std::shared_ptr<Content> content = FindAs<Content>(handle);
  // The local pointer keeps the element alive after it has left the list. The content's reference
  // is given back after the run, and only if a handle was ever made.
  ElementPtr removed = cos::Run([&] {
    Content& held = HeldContent(content);
    const std::size_t at = ExistingIndex(held, index);
    ElementPtr element = held.elements[at];
    held.elements.erase(held.elements.begin() + static_cast<std::ptrdiff_t>(at));
    held.edited = true;
    return element;
  });
  if (removed->handle != nullptr) PDFEditRead::ReleaseObject(removed->handle);
}

void ElementSetMatrix(PDEElement handle, FixedMatrix matrix) {
  std::shared_ptr<Element> element = FindAs<Element>(handle);
  cos::Run([&] {
    HoldDocumentOf(element->cosId);
    const Matrix wanted = FromFixed(matrix);
    if (element->kind == kElementTextRun) {
      // A run moves within its text: its text matrix changes, not the CTM.
      element->SetMatrix(wanted);
      element->Changed();
      return;
    }
    std::optional<Matrix> inverse = element->ctm.Inverse();
    // Without an inverse there is no change to pass on, so only the element itself takes the new
    // matrix; what it holds keeps its own.
    if (!inverse) {
      // Nothing drawn through a flat matrix can be moved; it is set anew.
      element->ctm = wanted;
      element->chain = nullptr;
      return;
    }
    // The change is old⁻¹·new, so what the element holds keeps its place relative to it: going
    // from scale 2 to scale 6 is a change of 3, and a child at scale 4 ends at 12.
    Move(*element, inverse->Then(wanted), 0);
  });
}

// The two flags work in opposite senses: the graphics state is kept unless kCopyNoGraphicState is
// set, while the clip is dropped unless kCopyClipping is set. The copy belongs to no content until
// it is added to one.
PDEElement ElementCopy(PDEElement handle, ASUns32 flags) {
  std::shared_ptr<Element> element = FindAs<Element>(handle);
  ElementPtr copy = cos::Run([&] {
    HoldDocumentOf(element->cosId);
    ElementPtr made = element->Clone();
    if ((flags & kCopyNoGraphicState) != 0) made->state = DefaultState();
    if ((flags & kCopyClipping) == 0) made->clip = nullptr;
    return made;
  });
  copy->handle = AddObject(copy);  // the caller's reference
  return copy->handle;
}

void ContentSetDefaultColorSpace(PDEContent handle, ASAtom name, PDEColorSpace space) {
  if (!IsDefaultSpaceName(name)) Raise(kErrBadParameter);
  std::shared_ptr<Content> content = FindAs<Content>(handle);
  const std::string key = std::string("/") + Core::AtomGetString(name);
  CosObj object{};
  if (space != nullptr) PDFEditRead::ColorSpaceGetCosObj(space, &object);
  cos::Run([&] {
    HoldDocumentOf(content->cosId);
    // For a null space the resource stays without an object. That empty entry is stored all the
    // same, since it is what hides a space of this name in the resources.
    auto resource = std::make_shared<Resource>(Resource{"/ColorSpace", key, {}, 0, {}});
    if (space != nullptr) {
      cos::Resolved resolved = cos::Resolve(object);
      if (resolved.IsNull()) Fail(kErrBadParameter);
      resource->object = resolved.entry->object;
      resource->cosId = resolved.doc->Id();
    }
    // The resources dictionary is not touched here; the override waits in the content.
    content->defaultSpaces[key] = resource;
    content->edited = true;
  });
}

// Adds the whole page as one form element instead of merging its operators, so its names cannot
// clash with those of the content. The optional rect becomes the form's clipping box and the
// optional matrix places it.
void ContentAddPage(PDEContent handle, ASInt32 index, CosDoc doc, PDPage page, const FixedMatrix* matrix,
                    const ASAtom*, ASInt32, const FixedRect* rect) {
  std::shared_ptr<Content> content = FindAs<Content>(handle);
  cos::Run([&] {
    pages::Page& source = pages::LivePage(page);
    cos::CosDocument& sourceDoc = OpenedCosDocument(source.doc);
    // A null doc is accepted; any other must be the document the page belongs to.
    if (doc != nullptr && &cos::GetCosDocument(doc) != &sourceDoc) Fail(kErrBadParameter);
    Content& held = HeldContent(content);
    const std::size_t at = InsertPosition(held, index);
    QPDFPageObjectHelper helper(source.dict);
    // The argument true makes qpdf work the page's /Rotate and /UserUnit into the form, so it
    // appears as the page is shown.
    QPDFObjectHandle form = helper.getFormXObjectForPage(true);
    if (rect != nullptr) {
      auto d = [](ASFixed v) { return OrbiSupport::FixedToDouble(v); };
      // The corners may come in any order: left 200 and right 50 give a box from 50 to 200.
      form.getDict().replaceKey("/BBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(
                                             std::min(d(rect->left), d(rect->right)), std::min(d(rect->bottom), d(rect->top)),
                                             std::max(d(rect->left), d(rect->right)), std::max(d(rect->bottom), d(rect->top)))));
    }
    // Made in the page's document, it is written there with the first
    // content that names it.
    auto element = std::make_shared<XObjectElement>(kElementForm);
    element->xobject = std::make_shared<Resource>(Resource{"/XObject", "/Page", form, sourceDoc.Id(), {}});
    if (matrix != nullptr) element->ctm = FromFixed(*matrix);
    element->cosId = sourceDoc.Id();
    held.elements.insert(held.elements.begin() + static_cast<std::ptrdiff_t>(at), element);
    held.edited = true;
  });
}

// Works in three steps: candidates are gathered under the lock, the context is asked outside that
// run, and the hidden elements are removed in a second run. Returns 1 only if something was found
// hidden; otherwise the content is not marked as edited.
ASBool ContentFlattenOptionalContent(PDEContent handle, PDOCContext context) {
  std::shared_ptr<Content> content = FindAs<Content>(handle);
  if (context == nullptr) Raise(kErrBadParameter);
  std::vector<Optional> candidates = cos::Run([&] {
    std::vector<Optional> found;
    FindOptional(HeldContent(content).elements, found, 0);
    return found;
  });
  std::unordered_set<const Element*> hidden;
  // Elements share their groups: the context is asked once about each.
  std::unordered_map<std::uint64_t, bool> visible;
  for (const Optional& candidate : candidates) {
    // Both halves go into one key, a in the upper 32 bits, so that (1, 2) and (2, 1) stay apart.
    const std::uint64_t key = (static_cast<std::uint64_t>(candidate.oc.a) << 32) | candidate.oc.b;
    // The true is a placeholder: fresh is set only when the key is new, and the context's answer
    // then replaces it.
    auto [answer, fresh] = visible.try_emplace(key, true);
    if (fresh) answer->second = PDModel::OCContextIsVisible(context, candidate.oc) != 0;
    if (!answer->second) hidden.insert(candidate.element);
  }
  if (hidden.empty()) return 0;
  std::vector<PDEObject> released;
  cos::Run([&] {
    Content& held = HeldContent(content);
    RemoveHidden(held.elements, hidden, released, 0);
    held.edited = true;
  });
  ReleaseAll(released);
  return 1;
}

PDEElement GroupCreate(PDEContent handle) {
  auto group = std::make_shared<MarkElement>(kElementGroup);
  group->content = std::make_shared<Content>();
  if (handle != nullptr) {
    std::shared_ptr<Content> content = FindAs<Content>(handle);
    cos::Run([&] {
      Content& held = HeldContent(content);
      // A deep copy, so that later edits of the source content and of the group do not affect each
      // other. With a null handle the group starts empty.
      group->content = held.DeepCopy();
      group->cosId = held.cosId;
    });
  }
  group->handle = AddObject(group);  // the caller's reference
  return group->handle;
}

}  // namespace kestrel::engine::slots::PDFEditWrite
