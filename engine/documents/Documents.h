// Engine documents: each holds one Cos document (its qpdf document and
// handle table) and is counted by the engine; its handle dies with it and is
// never reused.
#pragma once

#include <functional>
#include <atomic>
#include <map>
#include <set>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineInternal.h"
#include "engine/cos/CosInternal.h"
#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelSecurityTypes.h"

class Buffer;
class InputSource;
class QPDF;

namespace kestrel::engine {

namespace pages {
struct DocumentPages;  // what the engine knows of a document's pages
}
namespace content {
struct DocumentContent;  // the pages' live contents and the record of repairs
}
struct PageLabelIndex;  // the ranges of the page labels, read once
namespace navigation {
struct OutlineIndex;  // the items of the outline, read once
}
namespace fonts {
struct DocumentFonts;  // the document's fonts, one per font dictionary
}

// Where an opened document's bytes come from: each call gives a new reader
// of them, so that another password can be tried on the same file.
using SourceMaker = std::function<std::shared_ptr<InputSource>()>;

// What a document's passwords have opened.
enum class Access {
  kLocked,  // encrypted, and no password has opened it yet: no Cos document
  kUser,    // the permission bits of the encryption apply
  kOwner,   // everything is allowed (also every document without encryption)
};

// The security the next save writes, as SetCryptHandler and
// SetSecurityData chose it (see catalogue/Security.h).
struct SecurityChoice {
  bool chosen = false;   // a handler was set since the open
  bool encrypt = false;  // the handler chosen: "Standard", or none
  std::unique_ptr<StandardSecurityRecord> data;  // set by SetSecurityData
  // The records handed out: NewSecurityData's, and GetSecurityData's.
  std::unique_ptr<StandardSecurityRecord> draft;
  std::unique_ptr<StandardSecurityRecord> current;
};

// Every field is guarded by the document's lock (see cos::Hold), which its
// Cos document shares.
struct Document {
  cos::LockRef lock = cos::NewDocumentLock();
  // Set when the last reference is given back: a thread that was waiting
  // for the lock then finds the handle dead.
  bool closed = false;
  CosDoc cos = nullptr;  // opened and closed with the document; null while locked
  // Holders of the PDDoc: the one who made or opened it, and each acquire.
  int references = 1;
  ASUns32 flags = 0;  // DocumentFlag bits
  Access access = Access::kOwner;
  // For an opened document: its bytes, and whether the open could repair.
  SourceMaker source;
  bool repair = false;
  // The disk file the document is of ("" for none): an update's target
  // when a save names none.
  std::string path;
  // Whether the bytes of source number their objects as the qpdf document
  // does, so that an update can be appended to them.
  bool updatable = false;
  // Set while a save writes the document's bytes: another save then (from
  // the client's code it calls, or another thread) would build on the bytes
  // being replaced. Shared with the save, which ends it without the lock.
  std::shared_ptr<std::atomic<bool>> saving = std::make_shared<std::atomic<bool>>(false);

  // Properties, read when the document is opened or made (see
  // ReadDocumentProperties); a save that changes them sets them again.
  ASInt16 majorVersion = 1;
  ASInt16 minorVersion = 3;
  SecurityChoice security;
  // Page handles and the page list; goes with the document.
  std::shared_ptr<pages::DocumentPages> pages;
  // Made on the first label query, and again after a change to the tree.
  std::shared_ptr<PageLabelIndex> pageLabels;
  // The pages InsertPages copied in: the source's Cos document (by id,
  // never reused) and page, to the copy here. Destinations of the source
  // map through it.
  std::map<std::pair<ASUns32, QPDFObjGen>, QPDFObjGen> pageCopies;
  // Made on the first bookmark query, and again after a change that the
  // bookmark slots did not make.
  std::shared_ptr<navigation::OutlineIndex> outline;
  // Problems the engine found and worked round while reading the
  // document, oldest first.
  std::vector<ASErrorCode> recordedErrors;
  // The pages whose drawing recorded kErrRenderWarning (once a page).
  std::set<QPDFObjGen> renderWarnedPages;
  // The pages' live contents, what writing them copied from other
  // documents, and the repairs reading them needed.
  std::shared_ptr<content::DocumentContent> content;
  // Made on the first font asked for.
  std::shared_ptr<fonts::DocumentFonts> fonts;
};

// Checks that a handle is live; raises kErrBadParameter for a dead one.
// Not inside cos::Run: a raise there would reach the frame's handler under
// the lock and come out of Run as a Cos failure; use LiveDocument there.
// The document returned is not held: only the check is worth anything.
Document& GetDocument(PDDoc doc);
// Inside a lock scope (cos::Run), holding the document's lock until the
// scope ends: fails with kErrBadParameter for a dead handle.
Document& LiveDocument(PDDoc doc);
// The same, but null for a dead handle.
Document* FindDocument(PDDoc doc);
// The same, for a document whose passwords have opened it: its Cos
// document, or kErrNeedPassword while it is locked.
cos::CosDocument& OpenedCosDocument(PDDoc doc);
// The lock of a live document, without holding it; null for a dead handle.
cos::LockRef LockOf(PDDoc doc);
// Holds the locks of two documents, in lock order (see cos::HoldBoth).
inline void HoldDocuments(PDDoc x, PDDoc y) { cos::HoldBoth(LockOf(x), LockOf(y)); }

// A reader of a disk file, opened anew at each call.
SourceMaker DiskSource(const std::string& file);
// Readers of bytes in memory. Each reader shares the bytes, so they live as
// long as the qpdf document that reads them, whatever becomes of the maker.
SourceMaker MemorySource(std::shared_ptr<Buffer> bytes);

// A new document of a PDF file's bytes, as an open of the file makes it
// but of no file: its saves name their target. Not inside a lock scope.
PDDoc OpenDocumentFromBytes(const std::string& bytes);

// Enters a new document, inside a lock scope which then holds it.
PDDoc AddDocument(std::unique_ptr<Document> document);

// Properties. The caller holds the document's lock.
// Reads the version, linearization and encryption of a document's qpdf
// document into it, when it is opened or made.
void ReadDocumentProperties(Document& document, QPDF& pdf);
// Sets the version and the flags that compare it with the engine's.
void SetDocumentVersion(Document& document, ASInt16 major, ASInt16 minor);

}  // namespace kestrel::engine
