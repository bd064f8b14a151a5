// Saving documents: full rewrites through qpdf's writer, and updates
// appended to the bytes of the document's file (DocumentUpdate.h).
//
// A disk target is written whole or not at all: the new file is made beside
// it, synced, and renamed over it only when complete, so a failed save
// leaves what was there untouched, and a save over the file the document
// reads from works (the document keeps reading the old file's bytes, which
// are the ones its objects came from). An update of the document's own
// file is the exception: its section is appended where the bytes are (they
// stay as they were, so the document reads on from them), synced, and cut
// off again when the save fails.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "engine/cos/Deflate.h"
#include "engine/cos/CosInternal.h"
#include "engine/documents/DocumentUpdate.h"
#include "engine/documents/Documents.h"
#include "engine/documents/SaveOutput.h"
#include "engine/documents/Security.h"
#include "engine/files/FileSys.h"
#include "engine/pages/PagesInternal.h"
#include "engine/testing/KestrelTestHooks.h"

namespace kestrel::engine {
namespace {

using cos::Fail;
using saves::AppendFile;
using saves::Begin;
using saves::End;
using saves::Progress;
using saves::ReplacementFile;
using saves::StringPipeline;
using saves::WriteReporting;

// The last record a save was given, for the test hooks.
std::mutex& LastSaveMutex() {
  static std::mutex mutex;
  return mutex;
}
PDSaveRecord& LastSave() {
  static PDSaveRecord record;
  return record;
}

void FullSave(Document& document, QPDF& pdf, const PDSaveRecord& record, Pipeline& pipeline) {
  QPDFWriter writer(pdf);
  writer.setOutputPipeline(&pipeline);
  ConfigureWriterSecurity(document, writer);
  if (record.flags & kSaveObjectStreams) {
    writer.setObjectStreamMode(qpdf_o_generate);
  } else if (record.flags & kSaveNoObjectStreams) {
    writer.setObjectStreamMode(qpdf_o_disable);
  }
  if (record.flags & kSaveLinearize) writer.setLinearization(true);
  if (record.major != 0) {
    writer.forcePDFVersion(std::to_string(record.major) + "." + std::to_string(record.minor));
  }
  // An identifier made from the file's bytes cannot be the one its
  // encryption key is made from: an encrypted file gets ordinary ones.
  if (record.deterministicID != 0 && !WritesEncrypted(document)) writer.setDeterministicID(true);
  // The writer puts the table's true size in place of the trailer's /Size,
  // but only when the trailer has one.
  QPDFObjectHandle trailer = pdf.getTrailer();
  if (!trailer.getKey("/Size").isInteger()) {
    trailer.replaceKey("/Size", QPDFObjectHandle::newInteger(static_cast<long long>(pdf.getObjectCount()) + 1));
  }
  const cos::SharedFlateLevel level;
  writer.write();
}

// Whether two paths name one file (a link to it, another spelling).
bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  struct stat x {}, y {};
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// Whether version major.minor is below (negative), at (0) or above the
// document's.
int CompareVersion(const Document& document, ASInt16 major, ASInt16 minor) {
  if (major != document.majorVersion) return major < document.majorVersion ? -1 : 1;
  if (minor != document.minorVersion) return minor < document.minorVersion ? -1 : 1;
  return 0;
}

std::string VersionName(ASInt16 major, ASInt16 minor) { return std::to_string(major) + "." + std::to_string(minor); }

}  // namespace

namespace slots::PDModel {

void SaveDocument(PDDoc doc, PDSaveRecord* record) {
  if (record == nullptr || record->size != sizeof(PDSaveRecord)) Raise(kErrBadParameter);
  {
    std::lock_guard<std::mutex> lock(LastSaveMutex());
    LastSave() = *record;
  }
  const PDSaveRecord r = *record;
  // The bytes are made under the layer's lock and written after it: the
  // monitor, the cancel procedure and a custom file system's procedures are
  // the client's code, which may use the engine, also from another thread.
  const bool custom = r.fs != nullptr;
  if (custom && r.target == nullptr) Raise(kErrBadParameter);
  Begin(r);
  saves::Ending ending{r};
  std::string bytes;
  bool full = (r.flags & kSaveFull) != 0;
  std::string target;
  std::optional<ReplacementFile> file;
  std::optional<AppendFile> append;
  ASUns32 unsaved = 0;
  std::set<QPDFObjGen> saved;  // the record of changes this save writes
  std::optional<UpdatePlan> plan;  // an update of a disk file, written below
  std::vector<QPDFObjGen> appended;  // what an update adds to the file
  long long updatedSize = 0;         // the /Size an update gives the file
  int streamNumber = 0;              // the number this save takes for its cross-reference stream
  bool unchanged = false;
  ASInt16 major = r.major;
  ASInt16 minor = r.minor;
  // The save's claim on the document, ended also when the save fails.
  struct Claim {
    std::shared_ptr<std::atomic<bool>> saving;  // the document's, once claimed
    ~Claim() { End(); }
    void End() {
      if (saving) *saving = false;
    }
  } claim;
  cos::Run([&] {
    Document& document = LiveDocument(doc);
    if (document.cos == nullptr) Fail(kErrNeedPassword);
    if (*document.saving) Fail(kErrSaveInProgress);
    cos::CosDocument& cosDoc = cos::GetCosDocument(document.cos);
    QPDF& pdf = cosDoc.Pdf();
    pages::SyncQpdfPages(doc, pdf, (r.flags & kSaveLinearize) != 0);  // the writer reads qpdf's list of the pages
    if (!custom) {
      const auto given = r.target != nullptr ? FindDiskPath(static_cast<ASPathName>(r.target)) : nullptr;
      const std::string* named = r.target != nullptr ? given.get() : &document.path;
      if (named == nullptr) Fail(kErrBadParameter);
      target = *named;
      if (target.empty()) Fail(kErrNoFileToSave);
    }

    if (document.flags & kDocRequiresFullSave) full = true;
    // The version asked for; a major version of 0 with a minor one keeps
    // the document's major version.
    if (major == 0 && minor != 0) major = document.majorVersion;
    const int versionOrder = major == 0 ? 0 : CompareVersion(document, major, minor);
    // An update raises the version through the catalog; it cannot lower it.
    if (versionOrder < 0) full = true;
    QPDFObjectHandle root = pdf.getRoot();
    if (!full && versionOrder > 0) {
      root.replaceKey("/Version", QPDFObjectHandle::newName("/" + VersionName(major, minor)));
      cosDoc.MarkChanged(root.getObjGen());
    }
    if (!full) {
      plan = PlanUpdate(document, cosDoc);
      if (!plan) {
        full = true;
      } else {
        appended = plan->written;
        updatedSize = plan->size;
        if (!(r.flags & kSaveCopy)) streamNumber = plan->streamNumber;
      }
    }
    // An update of the document's own file goes after its bytes, where they
    // are; any other target gets a whole new file. A target that cannot be
    // written fails before the work.
    if (!custom) {
      if (plan && !plan->section.empty() && SameFile(target, document.path)) {
        append.emplace(target, plan->originalSize);
      } else {
        file.emplace(target);
      }
    }
    if (full) {
      // The linearizer walks the page tree: it meets the checks of every
      // walk first.
      if (r.flags & kSaveLinearize) pages::PageCount(pages::Open(doc));
      PDSaveRecord versioned = r;
      versioned.major = major;
      versioned.minor = minor;
      // The header's version is the one asked for: a higher one in the
      // catalog would override it. A copy leaves the document as it was.
      struct CatalogVersion {
        QPDFObjectHandle& root;
        QPDFObjectHandle value;
        bool putBack;
        ~CatalogVersion() {
          if (!putBack) return;
          try {
            root.replaceKey("/Version", value);
          } catch (...) {  // qpdf's own objects: nothing more can be done
          }
        }
      } catalogVersion{root, root.getKey("/Version"), false};
      if (major != 0 && catalogVersion.value.isName()) {
        root.removeKey("/Version");
        catalogVersion.putBack = true;
      }
      StringPipeline out(bytes);
      FullSave(document, pdf, versioned, out);
      plan.reset();
      if (catalogVersion.putBack && !(r.flags & kSaveCopy)) {
        catalogVersion.putBack = false;
        cosDoc.MarkChanged(root.getObjGen());
      }
    } else if (custom) {
      WriteUpdate(*plan, [&](const char* data, std::size_t n) { bytes.append(data, n); }, [](long long, long long) {});
      plan.reset();
    } else {
      // Nothing to append to the document's own file: it stays as it is.
      unchanged = plan->section.empty() && target == document.path;
    }
    // What is made now is saved: an edit while the bytes are written (by the
    // client's code) marks the document again. A failed write restores this.
    if (!(r.flags & kSaveCopy)) {
      unsaved = document.flags & (kDocNeedsSave | kDocIsModified);
      document.flags &= ~unsaved;
      saved = cosDoc.TakeChanges();
      cosDoc.TakeNumber(streamNumber);
    }
    *document.saving = true;
    claim.saving = document.saving;
  });

  const Progress progress(r);
  struct Restore {
    PDDoc doc;
    const ASUns32& unsaved;
    const std::set<QPDFObjGen>& saved;
    const int& streamNumber;
    bool written = false;
    ~Restore() {
      if (written || (unsaved == 0 && saved.empty() && streamNumber == 0)) return;
      try {
        cos::Scope scope;
        Document* document = FindDocument(doc);
        if (document == nullptr) return;
        document->flags |= unsaved;
        if (document->cos == nullptr) return;
        cos::CosDocument& cosDoc = cos::GetCosDocument(document->cos);
        cosDoc.GiveBackNumber(streamNumber);
        try {
          cosDoc.RestoreChanges(saved);
        } catch (const std::bad_alloc&) {  // without the record, the next save is a full one
          document->flags |= kDocRequiresFullSave;
        }
      } catch (...) {  // the document is busy on another thread: nothing to restore into
      }
    }
  } restore{doc, unsaved, saved, streamNumber};
  files::Guard([&] {
    if (plan) {
      if (unchanged) {
        progress.Report(100);
      } else if (append) {
        WriteUpdate(
            *plan, [&](const char* data, std::size_t n) { append->Write(data, n); },
            [&](long long done, long long total) { progress.Report(total == 0 ? 100 : static_cast<int>(done * 100 / total)); },
            false);
        append->Commit();
      } else {
        WriteUpdate(
            *plan, [&](const char* data, std::size_t n) { file->Write(data, n); },
            [&](long long done, long long total) { progress.Report(total == 0 ? 100 : static_cast<int>(done * 100 / total)); });
        file->Commit();
      }
    } else if (file) {
      WriteReporting(bytes, progress, [&](const char* data, std::size_t n) { file->Write(data, n); });
      file->Commit();
    } else {
      // Such a file cannot be put back: the cancel procedure is asked before
      // anything is written to it.
      progress.Report(100);
      // The file is the document alone, whatever the stream held or where
      // it stood.
      saves::WriteWhole(r.fs, r.target, bytes);
    }
    return 0;
  });
  restore.written = true;
  // The document is now of what was just written, unless the client's code
  // closed it meanwhile.
  if (!(r.flags & kSaveCopy)) cos::Run([&] {
    Document* document = FindDocument(doc);
    if (document == nullptr || document->cos == nullptr) return;
    if (custom) {
      auto written = std::make_shared<Buffer>(bytes.size());
      if (!bytes.empty()) std::memcpy(written->getBuffer(), bytes.data(), bytes.size());
      document->path.clear();
      document->source = MemorySource(std::move(written));
    } else {
      document->path = target;
      document->source = DiskSource(target);
    }
    document->repair = false;
    // A rewrite numbers objects its own way; an update keeps the numbers,
    // and the next update counts from the size this one gave the file, not
    // the size the file had when it was read.
    document->updatable = !full;
    if (!full && updatedSize > 0) {
      cos::CosDocument& cosDoc = cos::GetCosDocument(document->cos);
      cosDoc.NoteWritten(appended, updatedSize);
      cosDoc.Pdf().getTrailer().replaceKey("/Size", QPDFObjectHandle::newInteger(updatedSize));
    }
    if (full) {
      document->flags &= ~kDocRequiresFullSave;
      if (r.flags & kSaveLinearize) {
        document->flags |= kDocIsLinearized;
      } else {
        document->flags &= ~kDocIsLinearized;
      }
      cos::GetCosDocument(document->cos).flateStreams.reset();
    }
    if (major != 0) SetDocumentVersion(*document, major, minor);
  });
  claim.End();  // the monitor's end may save again
  ending.Now();
}

}  // namespace slots::PDModel

namespace slots::PDFEditWrite {

void AfterSave(PDDoc doc) { GetDocument(doc); }

}  // namespace slots::PDFEditWrite

}  // namespace kestrel::engine

namespace kestrel::test {

PDSaveRecord LastSaveRecord() {
  std::lock_guard<std::mutex> lock(engine::LastSaveMutex());
  return engine::LastSave();
}

}  // namespace kestrel::test
