#include "engine/documents/Documents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFSystemError.hh>
#include <vector>

#include "engine/Handles.h"
#include "engine/Limits.h"
#include "engine/cos/CosInternal.h"
#include "engine/documents/Holders.h"
#include "engine/documents/Reaper.h"
#include "engine/files/FileSysQpdf.h"
#include "engine/fonts/ContentFonts.h"
#include "engine/pages/PagesInternal.h"

namespace kestrel::engine {
namespace {

// Holds the bytes for the reader below; a base, so that it is made before
// the reader and outlives it.
struct SharedBytes {
  std::shared_ptr<Buffer> bytes;
};

// A reader of a buffer that owns a share of it: qpdf reads stream data
// from its source long after the open, at every save.
class SharedBufferSource final : private SharedBytes, public BufferInputSource {
 public:
  explicit SharedBufferSource(std::shared_ptr<Buffer> shared)
      : SharedBytes{std::move(shared)}, BufferInputSource("stream", bytes.get()) {}
};

// A reader of a file by its path through a window of its bytes: qpdf
// reads objects and streams all over a file, and a seek that lands in the
// window costs no system call (stdio's small buffer is dropped at every
// seek). The file stays open while the reader lives, as qpdf's own does.
class DiskInputSource final : public WindowedInputSource {
 public:
  explicit DiskInputSource(std::string name) : WindowedInputSource(std::move(name)) {
    fd_ = ::open(getName().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      const int error = errno;
      throw QPDFSystemError("open " + getName(), error);
    }
  }
  ~DiskInputSource() override {
    if (fd_ >= 0) ::close(fd_);
  }
  DiskInputSource(const DiskInputSource&) = delete;
  DiskInputSource& operator=(const DiskInputSource&) = delete;

 private:
  std::size_t ReadAt(qpdf_offset_t offset, char* into, std::size_t length) override {
    ssize_t got = 0;
    do {
      got = ::pread(fd_, into, length, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      const int error = errno;  // before the message's allocation can change it
      throw QPDFSystemError(getName() + ": read", error);
    }
    return static_cast<std::size_t>(got);
  }
  qpdf_offset_t Length() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
      const int error = errno;
      throw QPDFSystemError(getName() + ": seek", error);
    }
    return st.st_size;
  }
  [[noreturn]] void SeekFailed(bool) override { throw QPDFSystemError(getName() + ": seek", EINVAL); }

  int fd_ = -1;
};

HandleRegistry<Document, PDDoc>& Registry() { return Lasting<HandleRegistry<Document, PDDoc>>(); }

// Enters a document that its lock scope holds from now on.
PDDoc Enter(std::shared_ptr<Document> document) {
  cos::Hold(*document->lock);
  return Registry().Add(std::move(document));
}

// What a closed document leaves that holds its qpdf objects: its Cos
// document (the qpdf document and the handle table) and the indexes read
// from it. Declared so that the indexes go before the objects they name.
struct Remains {
  std::shared_ptr<cos::CosDocument> cos;
  std::shared_ptr<navigation::OutlineIndex> outline;
  std::shared_ptr<PageLabelIndex> pageLabels;
};

// Frees the remains of a closed document. Freeing a large qpdf document
// takes about as long as reading it did, so it goes to the reaper's thread
// when nothing else can reach its objects: the remains are the only share
// of what they hold, no holder of qpdf objects (a content, an element, a
// resource) is alive anywhere, and no font the engine made still records a
// dictionary of it. Otherwise, or when the reaper has enough to do, here.
// Only a large document goes: the reaper's frees contend with the caller's
// next allocations for glibc's arena, which costs a caller that goes on to
// the next document more than freeing a small one itself.
void FreeRemains(Remains remains, ASUns32 cosId, bool large) {
  if (remains.cos == nullptr || !large) return;
  const bool unshared = remains.cos.use_count() == 1 && (remains.outline == nullptr || remains.outline.use_count() == 1) &&
                        (remains.pageLabels == nullptr || remains.pageLabels.use_count() == 1);
  if (!unshared || LiveHolders() != 0 || fonts::MadeFontsHoldObjectsOf(cosId)) return;
  std::shared_ptr<void> handed = std::make_shared<Remains>(std::move(remains));
  reaper::FreeLater(handed);  // else freed as handed goes, here
}

// Gives one reference back; the last one closes the document, its Cos
// document and every handle of it.
void DropReference(PDDoc doc) {
  Remains remains;
  ASUns32 cosId = 0;
  bool large = false;
  cos::Run([&] {
    Document& document = LiveDocument(doc);
    if (--document.references > 0) return;
    pages::ForgetDocumentPages(doc);  // page handles end with their document
    // The live contents and fonts end here, so that they are not counted
    // as holders of the document's objects below.
    document.content.reset();
    document.fonts.reset();
    if (document.cos != nullptr) {
      cos::CosDocument& closing = cos::GetCosDocument(document.cos);
      cosId = closing.Id();
      // The file's count of objects, as its trailer gives it: a wrong one
      // only moves the freeing from one thread to the other.
      QPDFObjectHandle size = closing.Pdf().getTrailer().getKey("/Size");
      // From the ReaperObjects budget up (a close then costs its caller some
      // 60 ms or more).
      large = size.isInteger() && size.getIntValue() >= 0 &&
              static_cast<std::uint64_t>(size.getIntValue()) >= limits::BudgetOf(limits::Budget::kReaperObjects);
    }
    remains.cos = cos::CloseCosDocument(document.cos);
    if (large) {
      remains.outline = std::move(document.outline);
      remains.pageLabels = std::move(document.pageLabels);
    } else {
      remains.cos.reset();  // a small one is freed here, as it always was
    }
    document.closed = true;
    // Freed when the last thread using it lets go, after the lock is released.
    Registry().Remove(doc);
  });
  FreeRemains(std::move(remains), cosId, large);
}

}  // namespace

Document& GetDocument(PDDoc doc) {
  Document* document = cos::Run([&] { return &LiveDocument(doc); });
  return *document;
}

Document* FindDocument(PDDoc doc) {
  std::shared_ptr<Document> document = Registry().Find(doc);
  if (document == nullptr) return nullptr;
  cos::Hold(*document->lock);
  // Closed while this thread waited for the lock.
  if (document->closed) return nullptr;
  return document.get();  // the registry keeps it while the lock is held
}

Document& LiveDocument(PDDoc doc) {
  Document* document = FindDocument(doc);
  if (document == nullptr) cos::Fail(kErrBadParameter);
  return *document;
}

cos::CosDocument& OpenedCosDocument(PDDoc doc) {
  Document& document = LiveDocument(doc);
  if (document.cos == nullptr) cos::Fail(kErrNeedPassword);
  return cos::GetCosDocument(document.cos);
}

cos::LockRef LockOf(PDDoc doc) {
  std::shared_ptr<Document> document = Registry().Find(doc);
  return document == nullptr ? nullptr : document->lock;
}

SourceMaker DiskSource(const std::string& file) {
  return [file] { return std::make_shared<DiskInputSource>(file); };
}

SourceMaker MemorySource(std::shared_ptr<Buffer> bytes) {
  return [bytes = std::move(bytes)] { return std::make_shared<SharedBufferSource>(bytes); };
}

PDDoc AddDocument(std::unique_ptr<Document> document) { return Enter(std::move(document)); }

long LiveDocumentCount() { return Registry().LiveCount(); }

namespace slots::PDModel {

PDDoc CreateDocument() {
  return cos::Run([&] {
    auto pdf = std::make_unique<QPDF>();
    pdf->emptyPDF();
    auto document = std::make_shared<Document>();
    Document* made = document.get();
    const PDDoc handle = Enter(std::move(document));
    try {
      ReadDocumentProperties(*made, *pdf);
      made->cos = cos::OpenCosDocument(std::move(pdf), handle);
    } catch (...) {
      made->closed = true;
      Registry().Remove(handle);
      throw;
    }
    return handle;
  });
}

void AcquireDocument(PDDoc doc) {
  cos::Run([&] {
    Document& document = LiveDocument(doc);
    if (document.references == std::numeric_limits<int>::max()) cos::Fail(kErrBadParameter);
    ++document.references;
  });
}

void ReleaseDocument(PDDoc doc) { DropReference(doc); }

void CloseDocument(PDDoc doc) { DropReference(doc); }

CosDoc GetCosDoc(PDDoc doc) {
  return cos::Run([&] {
    Document& document = LiveDocument(doc);
    if (document.cos == nullptr) cos::Fail(kErrNeedPassword);
    return document.cos;
  });
}

ASUns32 GetDocumentFlags(PDDoc doc) {
  return cos::Run([&] { return LiveDocument(doc).flags; });
}

PDDoc GetDocFromCosDoc(CosDoc doc) {
  return cos::Run([&] {
    const PDDoc owner = cos::GetCosDocument(doc).Owner();
    if (owner == nullptr) cos::Fail(kErrNoPDDoc);
    return owner;
  });
}

}  // namespace slots::PDModel

}  // namespace kestrel::engine
