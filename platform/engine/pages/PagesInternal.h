// What the engine's page sources share: page handles, each document's page
// list, and the copies of pages. Everything here runs with the object
// layer's lock held (inside cos::Run) and fails with cos::Fail.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <unordered_map>
#include <vector>

#include "cos/CosInternal.h"
#include "documents/Documents.h"
#include "KestrelGeometryTypes.h"
#include "KestrelPageTypes.h"

namespace kestrel::engine::pages {

// An open document with its qpdf document.
struct Opened {
  PDDoc handle;
  Document& document;
  cos::CosDocument& cos;
  QPDF& pdf;
};
// Fails with kErrBadParameter for a dead handle and kErrNeedPassword for a
// locked document.
Opened Open(PDDoc doc);

// The number of the document's pages, and the page at 0 <= index < count.
// The page tree is checked once before qpdf first walks it.
int PageCount(const Opened& doc);
QPDFObjectHandle PageAt(const Opened& doc, int index);

// Brings qpdf's own list of the pages up to date after the edits below;
// called before qpdf reads it (a save).
void SyncQpdfPages(PDDoc doc, QPDF& pdf);

// The page of a live handle.
struct Page {
  PDDoc doc = nullptr;
  QPDFObjectHandle dict;
  int references = 1;
};
// Fails with kErrBadParameter for a dead handle and kErrCosInvalidObject
// when the page dictionary was destroyed.
Page& LivePage(PDPage page);

// The value of a page's key, looked up in its ancestors for the attributes
// a page inherits; null when absent.
QPDFObjectHandle Inherited(QPDFObjectHandle page, const char* key);

// The position of a page in its document's list, or -1.
int PositionOf(const Opened& doc, QPDFObjectHandle page);

// Copies of the pages first .. first + count - 1; kErrPageNumber or
// kErrPageRange when they are not all there.
std::vector<QPDFObjectHandle> SourceRange(const Opened& doc, ASInt32 first, ASInt32 count);

// Raises kErrNoPermission unless the document allows the operation; call
// it outside the layer's lock.
void RequirePermission(PDDoc doc, ASInt32 operation);

// A box as a PDF rectangle, corners ordered.
QPDFObjectHandle RectArray(const FixedRect& rect);

// The edits of the page list: after (-1 for the front) is a position of the
// list before the edit. They keep each page's position known.
void InsertAfter(const Opened& doc, int after, const std::vector<QPDFObjectHandle>& pages);
void Remove(const Opened& doc, QPDFObjectHandle page);

// Copies of pages, from one document into the same or another.
class PageCopier {
 public:
  // Every object the copy makes is marked in the target's record of changes.
  PageCopier(QPDF& source, cos::CosDocument& target)
      : target_(target.Pdf()), record_(target), sameDocument_(&source == &target_) {}

  // References to the source page lead to the target page.
  void Map(QPDFObjectHandle source, QPDFObjectHandle target);
  // A copy of an annotation of its own, filled by Finish.
  QPDFObjectHandle CopyAnnotation(QPDFObjectHandle annotation);
  // A value inside a copied page.
  QPDFObjectHandle Value(QPDFObjectHandle value, int depth);
  // Fills what was reserved.
  void Finish();
  // After a failure: what was reserved becomes null, so the document can
  // still be written.
  void Abandon() noexcept;

 private:
  QPDFObjectHandle Reserve(QPDFObjectHandle source);
  QPDFObjectHandle Direct(QPDFObjectHandle object, int depth);
  void FillStream(QPDFObjectHandle source, QPDFObjectHandle copy);

  QPDF& target_;
  cos::CosDocument& record_;
  bool sameDocument_;
  std::unordered_map<QPDFObjGen, QPDFObjectHandle, cos::ObjGenHash> copies_;
  std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> pending_;  // (source, copy)
  std::size_t filled_ = 0;
};

// The keys of a page to copy, with the inherited attributes it lacks.
std::vector<std::pair<std::string, QPDFObjectHandle>> CopiedEntries(QPDFObjectHandle page);

// Ends the page handles of a document that closes.
void ForgetDocumentPages(PDDoc doc);

}  // namespace kestrel::engine::pages
