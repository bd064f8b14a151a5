// Navigation: view destinations in a document, remote destinations in
// another file, file specifications, and actions with their kinds. Each
// object is a view on a PDF object of a document, which the engine keeps:
// getters read it at each call, setters write it at once, and disposing an
// object leaves the PDF object where it is.
#pragma once

#include <cstdint>
#include <string>

#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelGeometryTypes.h"
#include "engine/include/KestrelNavigationTypes.h"
#include "model/binding/Geometry.h"
#include "model/framework/HasImplementation.h"

namespace kestrel {

class CColor;
class CDocument;
class CPage;
class CPDFArray;
class CPDFDict;
class CPDFObject;

using kestrel::framework::Container;
using kestrel::framework::ContainerImpl;
using kestrel::framework::Disposable;
using kestrel::framework::HasImplementation;

using EngineViewDest = PDViewDest;
using EngineAction = PDAction;
using EngineFileSpec = PDFileSpec;
using EngineBookmark = PDBookmark;

// The engine's null object, as a handle of any kind made of its two words
// (the null words when the engine cannot answer): what an implementation
// holds before it is bound and once it is disposed.
CosObj NullCosObj() noexcept;
template <class Handle>
Handle NullHandle() noexcept {
  const CosObj null = NullCosObj();
  return Handle{null.a, null.b};
}

// An absent coordinate or zoom of a destination (a PDF null): minus
// infinity.
extern const double NullValue;

// Values of destinations between doubles and the engine's 16.16 form:
// NullValue and kFixedNull stand for each other; every other value
// converts (saturating), so no real number becomes an absent one.
ASFixed DestinationFixed(double value);
double DestinationDouble(ASFixed value);
// The corners ordered as doubles (NullValue the smallest), then converted.
FixedRect DestinationFixedRect(const CRect& rect);
CRect DestinationRect(const FixedRect& rect);
// "NullValue", or the number with six significant digits.
std::u16string FormatDestinationNumber(double value);
std::u16string DestinationText(std::int32_t page, const std::u16string& fit, const CRect& rect, double zoom);

// ---- view destinations ----

class CViewDestinationImpl : public ContainerImpl, public Disposable {
 public:
  explicit CViewDestinationImpl(const Container& parent);
  ~CViewDestinationImpl() override;
  void OnDispose() override;
  bool Valid() override;

  EngineViewDest destination;
  PDDoc document = nullptr;
};

class CViewDestination : public HasImplementation<CViewDestinationImpl>, public Container {
 public:
  CViewDestination(const CDocument& document, std::int32_t page, const std::u16string& fit, const CRect& rect,
                   double zoom);
  CViewDestination(const Container& parent, EngineViewDest destination);
  ~CViewDestination() override = default;
  CViewDestination(const CViewDestination&) = default;

  // The destination a holder keeps (an array, a name, a string, a
  // dictionary with /D), resolved in the holder's document; null when it
  // is an array whose page is null.
  static CViewDestination* FromCosObj(const Container& parent, CosObj stored, CosDoc holder);

  EngineViewDest GetCosObj() const;
  Container GetChildContainer() const { return ContainerPart(); }
  std::int32_t GetPageNumber() const;
  void SetPageNumber(std::int32_t page) const;
  std::u16string GetFitType() const;
  void SetFitType(const std::u16string& fit) const;
  CRect GetDestRect() const;
  void SetDestRect(const CRect& rect) const;
  double GetZoom() const;
  void SetZoom(double zoom) const;
  CPDFArray GetPDFArray() const;
  bool SameTypeEquals(const CViewDestination& other) const;
  std::u16string ToString() const;

 private:
  struct Fields {
    std::int32_t page = 0;
    ASAtom fit = 0;
    FixedRect rect;
    ASFixed zoom = kFixedNull;
  };
  Fields Read() const;
  void Rewrite(const Fields& fields) const;
};

// ---- remote destinations ----

class CRemoteDestinationImpl : public ContainerImpl, public Disposable {
 public:
  explicit CRemoteDestinationImpl(const Container& parent);
  ~CRemoteDestinationImpl() override;
  void OnDispose() override;
  bool Valid() override;

  CosObj destination;
  bool constructed = false;
};

class CRemoteDestination : public HasImplementation<CRemoteDestinationImpl>, public Container {
 public:
  CRemoteDestination(const CDocument& document, std::int32_t page, const std::u16string& fit, const CRect& rect,
                     double zoom);
  CRemoteDestination(const Container& parent, CosObj destination);
  ~CRemoteDestination() override = default;
  CRemoteDestination(const CRemoteDestination&) = default;

  CosObj GetCosObj() const;
  Container GetChildContainer() const { return ContainerPart(); }
  std::int32_t GetPageNumber() const;
  void SetPageNumber(std::int32_t page) const;
  std::u16string GetFitType() const;
  void SetFitType(const std::u16string& fit) const;
  CRect GetDestRect() const;
  void SetDestRect(const CRect& rect) const;
  double GetZoom() const;
  void SetZoom(double zoom) const;
  CPDFObject* GetPDFObject() const;
  bool SameTypeEquals(const CRemoteDestination& other) const;
  std::u16string ToString() const;
};

// ---- file specifications ----

class CFileSpecificationImpl : public ContainerImpl, public Disposable {
 public:
  explicit CFileSpecificationImpl(const Container& parent);
  ~CFileSpecificationImpl() override;
  void OnDispose() override;
  bool Valid() override;

  EngineFileSpec fileSpec;
  bool constructed = false;
};

class CFileSpecification : public HasImplementation<CFileSpecificationImpl>, public Container {
 public:
  CFileSpecification(const CDocument& document, const std::u16string& path);
  CFileSpecification(const Container& parent, EngineFileSpec fileSpec);
  ~CFileSpecification() override = default;
  CFileSpecification(const CFileSpecification&) = default;

  // Whether a path is taken relative to the document: not when it starts
  // with a slash or a backslash, or has a drive letter.
  static bool IsRelativePath(const std::u16string& path);

  std::u16string GetPath() const;
  std::u16string ToString() const { return GetPath(); }
  CPDFObject* GetPDFObject() const;
  EngineFileSpec GetEngineFileSpec() const;
  Container GetChildContainer() const { return ContainerPart(); }
};

// ---- actions ----

class CActionImpl : public ContainerImpl, public Disposable {
 public:
  explicit CActionImpl(const Container& parent);
  ~CActionImpl() override;
  void OnDispose() override;
  bool Valid() override;

  bool constructed = false;
  EngineAction action;
};

class CAction : public HasImplementation<CActionImpl> {
 public:
  CAction(const Container& parent, EngineAction action);
  // Under the thread's library, bound to nothing yet.
  CAction();
  // A new action of any subtype in the document; a plain CAction.
  CAction(const CDocument& document, const std::u16string& subtype);
  virtual ~CAction() = default;
  CAction(const CAction&) = default;

  // A new object of the class of the action's subtype, or null for the null
  // object.
  static CAction* FromCosObj(const Container& parent, EngineAction action);

  std::u16string GetSubtype() const;
  CPDFDict GetPDFDict() const;
  bool SameTypeEquals(const CAction& other) const;
  std::u16string ToString() const;
  EngineAction GetCosObj() const;

 protected:
  // Where the objects a getter hands out live: the action's own container.
  Container ChildContainer() const { return ContainerPart(); }
  CosObj Dict() const;
  CosDoc DictDoc() const;
  // Stores an object under key: itself when it is of the action's document,
  // else a copy.
  void StoreAcross(const char* key, CosObj object) const;
  bool ReadNewWindow() const;
  void WriteNewWindow(bool value) const;
  CFileSpecification* ReadFileSpecification() const;
};

class CGoToAction : public CAction {
 public:
  CGoToAction(const Container& parent, EngineAction action) : CAction(parent, action) {}
  explicit CGoToAction(const CViewDestination& destination);
  CViewDestination* GetDestination() const;
  // Null removes the destination.
  void SetDestination(const CViewDestination* destination) const;
};

class CRemoteGoToAction : public CAction {
 public:
  CRemoteGoToAction(const Container& parent, EngineAction action) : CAction(parent, action) {}
  CRemoteGoToAction(const CFileSpecification& fileSpec, const CRemoteDestination& destination);
  CRemoteDestination* GetRemoteDestination() const;
  void SetRemoteDestination(const CRemoteDestination& destination) const;
  CFileSpecification* GetFileSpecification() const { return ReadFileSpecification(); }
  void SetFileSpecification(const CFileSpecification& fileSpec) const;
  bool GetNewWindow() const;
  void SetNewWindow(bool value) const { WriteNewWindow(value); }
};

class CLaunchAction : public CAction {
 public:
  CLaunchAction(const Container& parent, EngineAction action) : CAction(parent, action) {}
  explicit CLaunchAction(const CFileSpecification& fileSpec);
  CFileSpecification* GetFileSpecification() const { return ReadFileSpecification(); }
  void SetFileSpecification(const CFileSpecification& fileSpec) const;
  bool GetNewWindow() const;
  void SetNewWindow(bool value) const { WriteNewWindow(value); }
};

class CURIAction : public CAction {
 public:
  CURIAction(const Container& parent, EngineAction action) : CAction(parent, action) {}
  CURIAction(const std::string& uri, bool isMap);
  std::string GetURI() const;
  void SetURI(const std::string& uri) const;
  bool GetIsMap() const;
  void SetIsMap(bool value) const;
};

// ---- bookmarks ----

class CBookmarkImpl : public ContainerImpl, public Disposable {
 public:
  explicit CBookmarkImpl(const Container& parent);
  ~CBookmarkImpl() override;
  void OnDispose() override;
  bool Valid() override;

  EngineBookmark bookmark;
  PDDoc document = nullptr;
};

// An item of a document's outline, or its root. Every bookmark object is a
// child of its document, however it was reached, so a walk of many items
// builds no chain of containers and disposing one item leaves the others;
// what a bookmark hands out (its action, destination and dictionary) is its
// own child.
class CBookmark : public HasImplementation<CBookmarkImpl>, public Container {
 public:
  CBookmark(const Container& parent, PDDoc document, EngineBookmark bookmark);
  ~CBookmark() override = default;
  CBookmark(const CBookmark&) = default;

  CBookmark* GetParent() const;
  CBookmark* GetFirstChild() const;
  CBookmark* GetLastChild() const;
  CBookmark* GetNext() const;
  CBookmark* GetPrevious() const;
  bool HasChildren() const;
  std::u16string GetTitle() const;
  void SetTitle(const std::u16string& title) const;
  // Null when the item has no color; the color belongs to the library.
  CColor* GetColor() const;
  void SetColor(const CColor* color) const;
  std::int32_t GetFlags() const;
  void SetFlags(std::int32_t flags) const;
  bool GetOpen() const;
  bool IsOpen() const { return GetOpen(); }
  void SetOpen(bool open) const;
  std::int32_t GetCount() const;
  std::int32_t GetIndent() const;
  CAction* GetAction() const;
  // Null removes the action.
  void SetAction(const CAction* action) const;
  CViewDestination* GetViewDestination() const;
  CPDFDict* GetPDFDict() const;
  bool SameTypeEquals(const CBookmark& other) const;
  // Null when nothing below the item has the title; depth -1 searches the
  // whole subtree.
  CBookmark* FindDescendentBookmark(const std::u16string& title, std::int32_t depth = -1) const;
  std::u16string ToString() const;

  CBookmark CreateNewChild(const std::u16string& title) const;
  // A child that opens the page at its top.
  CBookmark CreateNewChild(const CPage& page, const std::u16string& title) const;
  CBookmark CreateNewSibling(const std::u16string& title) const;
  void AddChild(CBookmark bookmark) const;
  void AddNextSibling(CBookmark bookmark) const;
  void AddPreviousSibling(CBookmark bookmark) const;
  void AddSubtree(CBookmark source, const std::u16string& title) const;
  void Unlink() const;
  void Destroy() const;

  EngineBookmark GetEngineBookmark() const;

 private:
  // A bookmark this one leads to: a child of the same document.
  CBookmark* Reached(EngineBookmark found) const;
};

// A document's outline: its root (empty when the document has none), and
// an item found below it by its title, or null. The document's bookmark
// members forward here.
CBookmark DocumentBookmarkRoot(const CDocument& document);
CBookmark* FindDocumentBookmark(const CDocument& document, const std::u16string& title, std::int32_t depth);

}  // namespace kestrel
