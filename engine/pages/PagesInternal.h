// What the engine's page sources share: page handles, each document's page
// list, and the copies of pages. Everything here runs with the object
// layer's lock held (inside cos::Run) and fails with cos::Fail.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <unordered_map>
#include <vector>

#include "engine/cos/CosCopier.h"
#include "engine/cos/CosInternal.h"
#include "engine/documents/Documents.h"
#include "engine/include/KestrelGeometryTypes.h"
#include "engine/include/KestrelPageTypes.h"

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
// called before qpdf reads it (a save). A linearized write has qpdf take
// the inherited attributes down to the pages in memory, which nothing
// would mark: with linearized set they are taken down first, and marked,
// so that a later update writes every page that took them.
void SyncQpdfPages(PDDoc doc, QPDF& pdf, bool linearized = false);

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
// a page inherits; null when absent. holder, when given, is set to the node
// the value was found in.
QPDFObjectHandle Inherited(QPDFObjectHandle page, const char* key, QPDFObjectHandle* holder = nullptr);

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

// Copies of pages, from one document into the same or another: the
// object layer's copier, with references that would pull in the source's
// page tree or catalog dropped.
class PageCopier : public cos::Copier {
 public:
  PageCopier(cos::CosDocument& source, cos::CosDocument& target) : Copier(source, target) {}

  // A copy of an annotation of its own, filled by Finish.
  QPDFObjectHandle CopyAnnotation(QPDFObjectHandle annotation);

 protected:
  QPDFObjectHandle Reference(QPDFObjectHandle value) override;
};

// The keys of a page to copy, with the inherited attributes it lacks.
std::vector<std::pair<std::string, QPDFObjectHandle>> CopiedEntries(QPDFObjectHandle page);

// Ends the page handles of a document that closes.
void ForgetDocumentPages(PDDoc doc);

}  // namespace kestrel::engine::pages
