#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "model/binding/EngineCalls.h"
#include "model/binding/EngineText.h"
#include "model/color/Color.h"
#include "model/documents/Document.h"
#include "model/documents/Page.h"
#include "model/framework/Exceptions.h"
#include "model/navigation/Navigation.h"
#include "model/objects/PDFDict.h"

namespace kestrel {

namespace {

CosObj DictOf(EngineBookmark bookmark) { return binding::PDModel::BookmarkGetCosObj(bookmark); }

// A read whose one engine call answers for the item's validity too: the
// engine finds the item in its outline, or fails for a handle that died
// or is no item, under the one lock of the call. Only when it fails is the
// object's own check made, which disposes an object no longer valid and
// reports it as the guard of every other call does; any other failure goes
// on as it came. Objects any thread may call keep their guard, which
// serialises them.
template <class Read>
auto ReadItem(const framework::WrappedSharedPtr<CBookmarkImpl>& link, Read&& read) {
  const boost::shared_ptr<CBookmarkImpl>& impl = link.Get();
  if (impl == nullptr || impl->GetCallLock() != nullptr || impl->document == nullptr) {
    return link.Read([&](const CBookmarkImpl& held) { return read(held.bookmark); });
  }
  impl->CheckThread();
  if (impl->IsDisposed()) throw std::runtime_error(framework::kNoLongerValidMessage);
  try {
    // This object's own share keeps the implementation for the call.
    return read(impl->bookmark);
  } catch (...) {
    impl->CheckValid();
    throw;
  }
}


// Objects made by a step that a later step failed, destroyed as the
// failure goes on, and those no longer wanted once all went well.
class Leftovers {
 public:
  Leftovers() = default;
  Leftovers(const Leftovers&) = delete;
  Leftovers& operator=(const Leftovers&) = delete;
  ~Leftovers() {
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
      try {
        (*it)();
      } catch (const std::exception& e) {  // a destructor never throws
        kestrel::framework::LogDisposalFailure(e.what());
      }
    }
  }
  void Add(std::function<void()> undo) { undo_.push_back(std::move(undo)); }
  void Keep() { undo_.clear(); }

 private:
  std::vector<std::function<void()>> undo_;
};

// The rectangle that shows a page from its top-left corner: its crop box,
// else its media box, whose top-left corner as the page is shown the
// destination takes at the page's rotation.
FixedRect PageTop(const CPage& page) {
  std::unique_ptr<CRect> box(page.GetBox("CropBox"));
  if (box == nullptr) box.reset(page.GetBox("MediaBox"));
  FixedRect rect{0, 0, 0, 0};
  if (box != nullptr) box->ToFixed(rect);
  return rect;
}

}  // namespace

// The read of one PDModel query on this item.
#define KESTREL_READ_ITEM(query) ReadItem(Impl(), [](EngineBookmark bm) { return binding::PDModel::query(bm); })

// ---- CBookmarkImpl ----

CBookmarkImpl::CBookmarkImpl(const Container& parent)
    : Disposable(parent), bookmark(NullHandle<EngineBookmark>()) {}

CBookmarkImpl::~CBookmarkImpl() {
  try {
    DisposeConnectedChildren();
  } catch (const std::exception& e) {
    kestrel::framework::LogDisposalFailure(e.what());
  }
}

void CBookmarkImpl::OnDispose() {
  DisposeConnectedChildren();
  bookmark = NullHandle<EngineBookmark>();
}

bool CBookmarkImpl::Valid() {
  if (document == nullptr) return true;
  // The null handle is no valid bookmark either.
  return binding::PDModel::BookmarkIsValid(bookmark) != 0;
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

EngineBookmark CBookmark::GetEngineBookmark() const {
  // Checked as every call is; this object's own share keeps it for the read.
  return Impl().Read([](const CBookmarkImpl& impl) { return impl.bookmark; });
}

CBookmark* CBookmark::Reached(EngineBookmark found) const {
  // The engine hands out a relative as a live handle or as the null
  // object, so the words tell which without asking it again.
  const CosObj dict = DictOf(found);
  if (dict.a == 0 && dict.b == 0) return nullptr;
  // The call that found it checked this object; a second check per step
  // would only cost the walk.
  const CBookmarkImpl& impl = *Impl().Get();
  return new CBookmark(impl.GetParentContainer(), impl.document, found);
}

CBookmark* CBookmark::GetParent() const { return Reached(KESTREL_READ_ITEM(BookmarkGetParent)); }

CBookmark* CBookmark::GetFirstChild() const { return Reached(KESTREL_READ_ITEM(BookmarkGetFirstChild)); }

CBookmark* CBookmark::GetLastChild() const { return Reached(KESTREL_READ_ITEM(BookmarkGetLastChild)); }

CBookmark* CBookmark::GetNext() const { return Reached(KESTREL_READ_ITEM(BookmarkGetNext)); }

CBookmark* CBookmark::GetPrevious() const { return Reached(KESTREL_READ_ITEM(BookmarkGetPrev)); }

bool CBookmark::HasChildren() const { return KESTREL_READ_ITEM(BookmarkHasChildren) != 0; }

std::u16string CBookmark::GetTitle() const {
  // An item without /Title reads as the empty text.
  return ReadItem(Impl(), [](EngineBookmark bookmark) {
    const EngineText text;
    binding::PDModel::BookmarkGetTitle(bookmark, text.Get());
    return text.GetWString();
  });
}

void CBookmark::SetTitle(const std::u16string& title) const {
  const EngineBookmark bookmark = GetEngineBookmark();
  const EngineText text(title);
  binding::PDModel::BookmarkSetTitle(bookmark, text.Get());
}

CColor* CBookmark::GetColor() const {
  PDColorValueRec record;
  const auto read = [&](EngineBookmark bookmark) { return binding::PDModel::BookmarkGetColor(bookmark, &record); };
  if (ReadItem(Impl(), read) == 0) return nullptr;
  return new CColor(record);
}

void CBookmark::SetColor(const CColor* color) const {
  const EngineBookmark bookmark = GetEngineBookmark();
  if (color == nullptr) throw std::runtime_error("Attempt to set a null bookmark color");
  const PDColorValueRec record = color->GetPDColorValueRec();
  binding::PDModel::BookmarkSetColor(bookmark, &record);
}

std::int32_t CBookmark::GetFlags() const { return KESTREL_READ_ITEM(BookmarkGetFlags); }

void CBookmark::SetFlags(std::int32_t flags) const { binding::PDModel::BookmarkSetFlags(GetEngineBookmark(), flags); }

bool CBookmark::GetOpen() const { return KESTREL_READ_ITEM(BookmarkIsOpen) != 0; }

void CBookmark::SetOpen(bool open) const { binding::PDModel::BookmarkSetOpen(GetEngineBookmark(), open ? 1 : 0); }

std::int32_t CBookmark::GetCount() const { return KESTREL_READ_ITEM(BookmarkGetCount); }

std::int32_t CBookmark::GetIndent() const { return KESTREL_READ_ITEM(BookmarkGetIndent); }

CAction* CBookmark::GetAction() const {
  const EngineAction action = binding::PDModel::BookmarkGetAction(GetEngineBookmark());
  return CAction::FromCosObj(ContainerPart(), action);
}

void CBookmark::SetAction(const CAction* action) const {
  const EngineBookmark bookmark = GetEngineBookmark();
  if (action != nullptr) {
    binding::PDModel::BookmarkSetAction(bookmark, action->GetCosObj());
    return;
  }
  const EngineAction current = binding::PDModel::BookmarkGetAction(bookmark);
  if (binding::PDModel::ActionIsValid(current) == 0) return;
  binding::PDModel::BookmarkRemoveAction(bookmark);
}

CViewDestination* CBookmark::GetViewDestination() const {
  const EngineBookmark bookmark = GetEngineBookmark();
  const EngineAction action = binding::PDModel::BookmarkGetAction(bookmark);
  if (binding::Cos::ObjGetType(binding::PDModel::ActionGetCosObj(action)) == kCosNull) return nullptr;
  if (binding::PDModel::ActionGetSubtype(action) != binding::Core::AtomFromString("GoTo")) return nullptr;
  const CosDoc holder = binding::Cos::ObjGetDoc(DictOf(bookmark));
  const CosObj stored = binding::PDModel::ActionGetDest(action);
  return CViewDestination::FromCosObj(ContainerPart(), stored, holder);
}

CPDFDict* CBookmark::GetPDFDict() const { return new CPDFDict(ContainerPart(), DictOf(GetEngineBookmark())); }

bool CBookmark::SameTypeEquals(const CBookmark& other) const {
  if (&other == this) return true;
  const EngineBookmark theirs = other.GetEngineBookmark();
  return binding::PDModel::BookmarkEqual(GetEngineBookmark(), theirs) != 0;
}

CBookmark* CBookmark::FindDescendentBookmark(const std::u16string& title, std::int32_t depth) const {
  const EngineText text(title);
  const EngineBookmark found = binding::PDModel::BookmarkGetByTitle(GetEngineBookmark(), text.Get(), depth);
  if (binding::PDModel::BookmarkIsValid(found) == 0) return nullptr;
  return Reached(found);
}

std::u16string CBookmark::ToString() const {
  const std::unique_ptr<CColor> color(GetColor());
  std::basic_ostringstream<char16_t> out;
  out << u"[ Title=" << GetTitle();
  if (color != nullptr) out << u", Color=" << color->ToString();
  const std::int32_t flags = GetFlags();
  if (flags != 0) {
    out << u", Flags=[";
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

#undef KESTREL_READ_ITEM

// ---- editing the tree ----

CBookmark CBookmark::CreateNewChild(const std::u16string& title) const {
  const auto impl = Impl();
  const EngineText text(title);
  const EngineBookmark made = binding::PDModel::BookmarkAddNewChild(impl->bookmark, text.Get());
  return CBookmark(impl->GetParentContainer(), impl->document, made);
}

CBookmark CBookmark::CreateNewChild(const CPage& page, const std::u16string& title) const {
  const PDPage target = page.GetPDPage();
  const auto impl = Impl();
  const PDDoc doc = impl->document;
  const EngineText text(title);
  // The destination is copied into the action, so it is not wanted once
  // the action has it; whatever a failing step leaves is destroyed.
  Leftovers leftovers;
  const EngineViewDest dest = binding::PDModel::ViewDestCreate(doc, target, binding::Core::AtomFromString("XYZ"),
                                                              PageTop(page), 0x10000, 0);
  leftovers.Add([dest] { binding::Cos::ObjDestroy(binding::PDModel::ViewDestGetCosObj(dest)); });
  const EngineAction action = binding::PDModel::ActionNewGoTo(doc, dest, doc);
  Leftovers unwanted;
  unwanted.Add([action] { binding::Cos::ObjDestroy(binding::PDModel::ActionGetCosObj(action)); });
  const EngineBookmark made = binding::PDModel::BookmarkAddNewChild(impl->bookmark, text.Get());
  unwanted.Add([made] { binding::PDModel::BookmarkDestroy(made); });
  binding::PDModel::BookmarkSetAction(made, action);
  unwanted.Keep();
  return CBookmark(impl->GetParentContainer(), doc, made);
}

CBookmark CBookmark::CreateNewSibling(const std::u16string& title) const {
  const auto impl = Impl();
  const EngineText text(title);
  const EngineBookmark made = binding::PDModel::BookmarkAddNewSibling(impl->bookmark, text.Get());
  return CBookmark(impl->GetParentContainer(), impl->document, made);
}

void CBookmark::AddChild(CBookmark bookmark) const {
  const EngineBookmark other = bookmark.GetEngineBookmark();
  binding::PDModel::BookmarkAddChild(GetEngineBookmark(), other);
}

void CBookmark::AddNextSibling(CBookmark bookmark) const {
  const EngineBookmark other = bookmark.GetEngineBookmark();
  binding::PDModel::BookmarkAddNextSibling(GetEngineBookmark(), other);
}

void CBookmark::AddPreviousSibling(CBookmark bookmark) const {
  const EngineBookmark other = bookmark.GetEngineBookmark();
  binding::PDModel::BookmarkAddPrevSibling(GetEngineBookmark(), other);
}

void CBookmark::AddSubtree(CBookmark source, const std::u16string& title) const {
  const EngineText text(title);
  const EngineBookmark from = source.GetEngineBookmark();
  binding::PDModel::BookmarkAddSubtree(GetEngineBookmark(), from, text.Get());
}

void CBookmark::Unlink() const { binding::PDModel::BookmarkUnlink(GetEngineBookmark()); }

void CBookmark::Destroy() const { binding::PDModel::BookmarkDestroy(GetEngineBookmark()); }

// ---- the document's root and search ----

CBookmark DocumentBookmarkRoot(const CDocument& document) {
  const PDDoc doc = document.GetPDDoc();
  return CBookmark(document, doc, binding::PDModel::BookmarkGetRoot(doc));
}

CBookmark* FindDocumentBookmark(const CDocument& document, const std::u16string& title, std::int32_t depth) {
  const PDDoc doc = document.GetPDDoc();
  const EngineText text(title);
  const EngineBookmark found =
      binding::PDModel::BookmarkGetByTitle(binding::PDModel::BookmarkGetRoot(doc), text.Get(), depth);
  if (binding::PDModel::BookmarkIsValid(found) == 0) return nullptr;
  return new CBookmark(document, doc, found);
}

}  // namespace kestrel
