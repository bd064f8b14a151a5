/*
 * Wraps the bookmark tree of a document: walking it, reading and changing an item's properties,
 * and adding, moving or removing items. Each CBookmark holds an engine handle and its document in
 * a CBookmarkImpl, and methods fetch the handle through Impl() for each call. Walking wraps each
 * handle found in a new object through Reached, which turns a null item into a null pointer.
 * CDocument supplies the two ways in, the root and a search by title. The tree itself stays in the
 * engine, so several objects can stand for one item, and equality is asked of the engine.
 */
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "Source/Support/Framework/Exceptions.h"
#include "color/Color.h"
#include "document/Document.h"
#include "document/Page.h"
#include "engine/EngineCalls.h"
#include "engine/EngineText.h"
#include "navigation/Navigation.h"
#include "objects/PDFDict.h"

namespace kestrel {

namespace {

CosObj DictOf(EngineBookmark bookmark) { return engine::PDModel::BookmarkGetCosObj(bookmark); }

// The engine answers a missing relative with a bookmark whose object is null, so the type of that
// object is the test for none.
bool IsNull(EngineBookmark bookmark) { return engine::Cos::ObjGetType(DictOf(bookmark)) == kCosNull; }

// Objects made by a step that a later step failed, destroyed as the
// failure goes on, and those no longer wanted once all went well.
class Leftovers {
 public:
  // Copying is forbidden because two copies would each run the same undo steps and destroy the
  // same objects twice.
  Leftovers() = default;
  Leftovers(const Leftovers&) = delete;
  Leftovers& operator=(const Leftovers&) = delete;
  ~Leftovers() {
    // Undo steps run newest first, so an object goes before the ones it was built from. Each has
    // its own try block: one that fails is logged and the rest still run.
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
      try {
        (*it)();
      } catch (const std::exception& e) {  // a destructor never throws
        QM::Framework::LogDisposalFailure(e.what());
      }
    }
  }
  void Add(std::function<void()> undo) { undo_.push_back(std::move(undo)); }
  // Forgets the steps without running them, which hands the objects over to whoever holds them
  // now.
  void Keep() { undo_.clear(); }

 private:
  std::vector<std::function<void()>> undo_;
};

// The rectangle that shows a page from its top-left corner: its crop box,
// else its media box, whose top-left corner as the page is shown the
// destination takes at the page's rotation.
FixedRect PageTop(const CPage& page) {
  // GetBox may return null, and the result is owned here. With neither box present the rectangle
  // stays all zeros.
  std::unique_ptr<CRect> box(page.GetBox("CropBox"));
  if (box == nullptr) box.reset(page.GetBox("MediaBox"));
  FixedRect rect{0, 0, 0, 0};
  if (box != nullptr) box->ToFixed(rect);
  return rect;
}

}  // namespace

// ---- CBookmarkImpl ----

CBookmarkImpl::CBookmarkImpl(const Container& parent)
    : Disposable(parent), bookmark(NullHandle<EngineBookmark>()) {}

// A std::exception is caught here because one that left the destructor would end the process.
CBookmarkImpl::~CBookmarkImpl() {
  try {
    DisposeConnectedChildren();
  } catch (const std::exception& e) {
    QM::Framework::LogDisposalFailure(e.what());
  }
}

void CBookmarkImpl::OnDispose() {
  // The children are disposed while the handle is still set. The document pointer is kept on
  // purpose: Valid then goes on to ask the engine about the null handle, which is not valid.
  DisposeConnectedChildren();
  bookmark = NullHandle<EngineBookmark>();
}

bool CBookmarkImpl::Valid() {
  // Without a document no engine bookmark was ever attached, so there is nothing to ask the
  // engine.
  if (document == nullptr) return true;
  // The null handle is no valid bookmark either.
  return engine::PDModel::BookmarkIsValid(bookmark) != 0;
}

// ---- CBookmark ----

CBookmark::CBookmark(const Container& parent, PDDoc document, EngineBookmark bookmark)
    : HasImplementation([&] {
        auto* impl = new CBookmarkImpl(parent);
        impl->bookmark = bookmark;
        impl->document = document;
        return impl;
      }),
      Container(ContainerPart()) {}

EngineBookmark CBookmark::GetEngineBookmark() const { return Impl()->bookmark; }

// Turns a handle found from this bookmark into an object that the caller owns, or null at the end
// of a walk. The new object gets this bookmark's parent container, not this bookmark, so it is a
// peer here however deep it sits in the tree. Actions, destinations and dictionaries instead get
// this bookmark as their container.
CBookmark* CBookmark::Reached(EngineBookmark found) const {
  if (IsNull(found)) return nullptr;
  // The call that found it checked this object; a second check per step
  // would only cost the walk.
  const CBookmarkImpl& impl = *Impl().Get();
  return new CBookmark(impl.GetParentContainer(), impl.document, found);
}

CBookmark* CBookmark::GetParent() const { return Reached(engine::PDModel::BookmarkGetParent(Impl()->bookmark)); }

CBookmark* CBookmark::GetFirstChild() const {
  return Reached(engine::PDModel::BookmarkGetFirstChild(Impl()->bookmark));
}

CBookmark* CBookmark::GetLastChild() const { return Reached(engine::PDModel::BookmarkGetLastChild(Impl()->bookmark)); }

CBookmark* CBookmark::GetNext() const { return Reached(engine::PDModel::BookmarkGetNext(Impl()->bookmark)); }

CBookmark* CBookmark::GetPrevious() const { return Reached(engine::PDModel::BookmarkGetPrev(Impl()->bookmark)); }

bool CBookmark::HasChildren() const { return engine::PDModel::BookmarkHasChildren(Impl()->bookmark) != 0; }

std::u16string CBookmark::GetTitle() const {
  // An item without /Title reads as the empty text.
  const EngineText text;
  engine::PDModel::BookmarkGetTitle(Impl()->bookmark, text.Get());
  return text.GetWString();
}

void CBookmark::SetTitle(const std::u16string& title) const {
  const EngineBookmark bookmark = Impl()->bookmark;
  const EngineText text(title);
  engine::PDModel::BookmarkSetTitle(bookmark, text.Get());
}

CColor* CBookmark::GetColor() const {
  PDColorValueRec record;
  // The record is filled only when the engine reports a color; a zero result means none, and the
  // record must not be read.
  if (engine::PDModel::BookmarkGetColor(Impl()->bookmark, &record) == 0) return nullptr;
  return new CColor(record);
}

void CBookmark::SetColor(const CColor* color) const {
  // The handle is fetched before the null test, so an unusable bookmark is reported ahead of a
  // missing color.
  const EngineBookmark bookmark = Impl()->bookmark;
  if (color == nullptr) throw std::runtime_error("Attempt to set a null bookmark color");
  const PDColorValueRec record = color->GetPDColorValueRec();
  engine::PDModel::BookmarkSetColor(bookmark, &record);
}

std::int32_t CBookmark::GetFlags() const { return engine::PDModel::BookmarkGetFlags(Impl()->bookmark); }

void CBookmark::SetFlags(std::int32_t flags) const { engine::PDModel::BookmarkSetFlags(Impl()->bookmark, flags); }

bool CBookmark::GetOpen() const { return engine::PDModel::BookmarkIsOpen(Impl()->bookmark) != 0; }

void CBookmark::SetOpen(bool open) const { engine::PDModel::BookmarkSetOpen(Impl()->bookmark, open ? 1 : 0); }

std::int32_t CBookmark::GetCount() const { return engine::PDModel::BookmarkGetCount(Impl()->bookmark); }

std::int32_t CBookmark::GetIndent() const { return engine::PDModel::BookmarkGetIndent(Impl()->bookmark); }

CAction* CBookmark::GetAction() const {
  const EngineAction action = engine::PDModel::BookmarkGetAction(Impl()->bookmark);
  return CAction::FromCosObj(ContainerPart(), action);
}

void CBookmark::SetAction(const CAction* action) const {
  const EngineBookmark bookmark = Impl()->bookmark;
  // A null action means remove. The current action is checked first, so clearing a bookmark that
  // has none does nothing.
  if (action != nullptr) {
    engine::PDModel::BookmarkSetAction(bookmark, action->GetCosObj());
    return;
  }
  const EngineAction current = engine::PDModel::BookmarkGetAction(bookmark);
  if (engine::PDModel::ActionIsValid(current) == 0) return;
  engine::PDModel::BookmarkRemoveAction(bookmark);
}

CViewDestination* CBookmark::GetViewDestination() const {
  const EngineBookmark bookmark = Impl()->bookmark;
  const EngineAction action = engine::PDModel::BookmarkGetAction(bookmark);
  // A missing action is ruled out before its subtype is read. Only a GoTo action leads to a view
  // destination in this document; a bookmark with a URI action, for instance, gives null.
  if (engine::Cos::ObjGetType(engine::PDModel::ActionGetCosObj(action)) == kCosNull) return nullptr;
  if (engine::PDModel::ActionGetSubtype(action) != engine::Core::AtomFromString("GoTo")) return nullptr;
  const CosDoc holder = engine::Cos::ObjGetDoc(DictOf(bookmark));
  const CosObj stored = engine::PDModel::ActionGetDest(action);
  return CViewDestination::FromCosObj(ContainerPart(), stored, holder);
}

CPDFDict* CBookmark::GetPDFDict() const { return new CPDFDict(ContainerPart(), DictOf(Impl()->bookmark)); }

bool CBookmark::SameTypeEquals(const CBookmark& other) const {
  if (&other == this) return true;
  // The other bookmark's handle is fetched first, then this one's; comparing an object with itself
  // needs neither.
  const EngineBookmark theirs = other.Impl()->bookmark;
  return engine::PDModel::BookmarkEqual(Impl()->bookmark, theirs) != 0;
}

CBookmark* CBookmark::FindDescendentBookmark(const std::u16string& title, std::int32_t depth) const {
  const EngineText text(title);
  const EngineBookmark found = engine::PDModel::BookmarkGetByTitle(Impl()->bookmark, text.Get(), depth);
  // A search that finds nothing gives an invalid bookmark, so validity is tested before Reached
  // looks at the object behind it.
  if (engine::PDModel::BookmarkIsValid(found) == 0) return nullptr;
  return Reached(found);
}

// Color, flags and destination appear only when present. A bold item without color or destination
// reads like [ Title=Intro, Flags=[BOLD], Count=0, Indent=1, Open=false ].
std::u16string CBookmark::ToString() const {
  const std::unique_ptr<CColor> color(GetColor());
  std::basic_ostringstream<char16_t> out;
  out << u"[ Title=" << GetTitle();
  if (color != nullptr) out << u", Color=" << color->ToString();
  const std::int32_t flags = GetFlags();
  if (flags != 0) {
    out << u", Flags=[";
    // Bit 1 is italic and bit 2 is bold, so the value 3 must be tested first or it would print as
    // BOLD alone. Other bits have no name here: flags of 4 print as empty brackets.
    if ((flags & 3) == 3) {
      out << u"BOLD, ITALIC";
    } else if ((flags & 2) != 0) {
      out << u"BOLD";
    } else if ((flags & 1) != 0) {
      out << u"ITALIC";
    }
    out << u"]";
  }
  const bool open = GetOpen();
  const std::int32_t indent = GetIndent();
  const std::int32_t count = GetCount();
  // The standard locale has no number formatting for char16_t streams, so inserting an integer
  // directly would fail. The digits are made as narrow text and widened one by one, which is exact
  // for ASCII: -12 becomes the three characters -12.
  const auto number = [](std::int32_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
  };
  out << u", Count=" << number(count) << u", Indent=" << number(indent) << u", Open=" << (open ? u"true" : u"false");
  const std::unique_ptr<CViewDestination> destination(GetViewDestination());
  if (destination != nullptr) out << u", ViewDestination=" << destination->ToString();
  out << u" ]";
  return out.str();
}

// ---- editing the tree ----

CBookmark CBookmark::CreateNewChild(const std::u16string& title) const {
  const auto impl = Impl();
  const EngineText text(title);
  const EngineBookmark made = engine::PDModel::BookmarkAddNewChild(impl->bookmark, text.Get());
  // The child gets the same parent container as this bookmark, as in Reached, so the two objects
  // are peers in ownership though one is below the other in the tree.
  return CBookmark(impl->GetParentContainer(), impl->document, made);
}

// Adds a child that goes to the top of the given page. It makes a destination, an action and a
// bookmark in turn, and each is registered for destruction as soon as it exists, so a failure at
// any later step leaves none of them behind.
CBookmark CBookmark::CreateNewChild(const CPage& page, const std::u16string& title) const {
  const PDPage target = page.GetPDPage();
  const auto impl = Impl();
  const PDDoc doc = impl->document;
  const EngineText text(title);
  // The destination is copied into the action, so it is not wanted once
  // the action has it; whatever a failing step leaves is destroyed.
  Leftovers leftovers;
  const EngineViewDest dest = engine::PDModel::ViewDestCreate(doc, target, engine::Core::AtomFromString("XYZ"),
                                                              PageTop(page), 0x10000, 0);
  leftovers.Add([dest] { engine::Cos::ObjDestroy(engine::PDModel::ViewDestGetCosObj(dest)); });
  const EngineAction action = engine::PDModel::ActionNewGoTo(doc, dest, doc);
  // This second list is declared after the first and so is destroyed before it. If setting the
  // action throws, the bookmark goes first, then the action, then the destination.
  Leftovers unwanted;
  unwanted.Add([action] { engine::Cos::ObjDestroy(engine::PDModel::ActionGetCosObj(action)); });
  const EngineBookmark made = engine::PDModel::BookmarkAddNewChild(impl->bookmark, text.Get());
  unwanted.Add([made] { engine::PDModel::BookmarkDestroy(made); });
  engine::PDModel::BookmarkSetAction(made, action);
  // From here the bookmark and its action are in the tree and must stay. The first list is not
  // cleared, so the destination is destroyed on success too.
  unwanted.Keep();
  return CBookmark(impl->GetParentContainer(), doc, made);
}

CBookmark CBookmark::CreateNewSibling(const std::u16string& title) const {
  const auto impl = Impl();
  const EngineText text(title);
  const EngineBookmark made = engine::PDModel::BookmarkAddNewSibling(impl->bookmark, text.Get());
  return CBookmark(impl->GetParentContainer(), impl->document, made);
}

void CBookmark::AddChild(CBookmark bookmark) const {
  // The argument's handle is fetched before this bookmark's, so an unusable argument is reported
  // first. The two sibling methods below keep the same order.
  const EngineBookmark other = bookmark.Impl()->bookmark;
  engine::PDModel::BookmarkAddChild(Impl()->bookmark, other);
}

void CBookmark::AddNextSibling(CBookmark bookmark) const {
  const EngineBookmark other = bookmark.Impl()->bookmark;
  engine::PDModel::BookmarkAddNextSibling(Impl()->bookmark, other);
}

void CBookmark::AddPreviousSibling(CBookmark bookmark) const {
  const EngineBookmark other = bookmark.Impl()->bookmark;
  engine::PDModel::BookmarkAddPrevSibling(Impl()->bookmark, other);
}

void CBookmark::AddSubtree(CBookmark source, const std::u16string& title) const {
  const EngineText text(title);
  // Both the title text and the source handle are ready before the tree is touched, so a failure
  // in either changes nothing.
  const EngineBookmark from = source.Impl()->bookmark;
  engine::PDModel::BookmarkAddSubtree(Impl()->bookmark, from, text.Get());
}

void CBookmark::Unlink() const { engine::PDModel::BookmarkUnlink(Impl()->bookmark); }

// The handle stays in this object afterwards; whether it may still be used is then up to the
// validity check, which asks the engine.
void CBookmark::Destroy() const { engine::PDModel::BookmarkDestroy(Impl()->bookmark); }

// ---- the document's root and search ----

CBookmark CDocument::GetBookmarkRoot() {
  const PDDoc doc = GetPDDoc();
  return CBookmark(*this, doc, engine::PDModel::BookmarkGetRoot(doc));
}

CBookmark* CDocument::FindBookmark(const std::u16string& title, std::int32_t depth) {
  const PDDoc doc = GetPDDoc();
  const EngineText text(title);
  const EngineBookmark found =
      engine::PDModel::BookmarkGetByTitle(engine::PDModel::BookmarkGetRoot(doc), text.Get(), depth);
  // Nothing found gives null; otherwise the caller owns the new object, whose container is this
  // document.
  if (engine::PDModel::BookmarkIsValid(found) == 0) return nullptr;
  return new CBookmark(*this, doc, found);
}

}  // namespace kestrel
