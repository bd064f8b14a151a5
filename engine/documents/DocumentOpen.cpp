// Opening documents and answering permission requests.
//
// An open reads a file's header, cross-reference table and trailer through
// qpdf; objects are read when first asked for. An encrypted file that its
// empty user password does not open stays locked (no Cos document) until a
// permission request brings a password that opens it.
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFSystemError.hh>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "engine/Limits.h"
#include "engine/cos/CosInternal.h"
#include "engine/documents/Documents.h"
#include "engine/files/FileSys.h"
#include "engine/files/FileSysQpdf.h"
#include "engine/text/TextCodec.h"

namespace kestrel::engine {
namespace {

using cos::Fail;

// Refuses a file that has no "%PDF-" header near its start, before qpdf
// would try to rebuild something out of arbitrary bytes.
void CheckHeader(InputSource& source) {
  char head[limits::kHeaderSearchBytes];
  source.seek(0, SEEK_SET);
  const std::size_t n = source.read(head, sizeof head);
  source.seek(0, SEEK_SET);
  if (std::string_view(head, n).find("%PDF-") == std::string_view::npos) Fail(kErrNotPDF);
}

// The version a header gets when its own is no PDF version: the last of
// PDF 1, which every reader takes.
constexpr std::string_view kRepairedVersion = "1.7";

// Where the header's version stands and how long it is.
struct VersionSpan {
  qpdf_offset_t at = 0;
  std::size_t length = 0;
};

// The version of the header qpdf takes (the first "%PDF-" near the start
// followed by digits, a dot and digits) when its numbers are beyond any
// version: past what the engine's 16-bit version fields hold. qpdf reads
// those digits as they stand, and its writer copies them or fails on them.
std::optional<VersionSpan> BadHeaderVersion(InputSource& source) {
  // Room for the digits of a header that starts near the end of the range.
  char head[limits::kHeaderSearchBytes + 64];
  source.seek(0, SEEK_SET);
  const std::size_t n = source.read(head, sizeof head);
  source.seek(0, SEEK_SET);
  const std::string_view text(head, n);
  const auto digits = [&](std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    return end;
  };
  const auto fits = [&](std::size_t from, std::size_t end) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + from, text.data() + end, value);
    return ec == std::errc() && ptr == text.data() + end && value <= std::numeric_limits<ASInt16>::max();
  };
  for (std::size_t at = text.find("%PDF-"); at != std::string_view::npos && at <= limits::kHeaderSearchBytes;
       at = text.find("%PDF-", at + 1)) {
    const std::size_t major = at + 5;
    const std::size_t dot = digits(major);
    if (dot == major || dot >= text.size() || text[dot] != '.') continue;
    const std::size_t end = digits(dot + 1);
    if (end == dot + 1) continue;
    // Digits that run to the end of what was read are too many anyway.
    if (end < text.size() && fits(major, dot) && fits(dot + 1, end)) return std::nullopt;
    return VersionSpan{static_cast<qpdf_offset_t>(major), end - major};
  }
  return std::nullopt;
}

// A file's bytes with its header's version replaced by kRepairedVersion,
// padded with spaces to the same length, so every offset stays as it was.
class RepairedHeaderSource final : public InputSource {
 public:
  RepairedHeaderSource(std::shared_ptr<InputSource> bytes, VersionSpan span)
      : bytes_(std::move(bytes)), span_(span), replacement_(span.length, ' ') {
    replacement_.replace(0, kRepairedVersion.size(), kRepairedVersion);
  }
  qpdf_offset_t findAndSkipNextEOL() override {
    const qpdf_offset_t at = bytes_->findAndSkipNextEOL();
    last_offset = bytes_->getLastOffset();
    return at;
  }
  std::string const& getName() const override { return bytes_->getName(); }
  qpdf_offset_t tell() override { return bytes_->tell(); }
  void seek(qpdf_offset_t offset, int whence) override { bytes_->seek(offset, whence); }
  void rewind() override { bytes_->rewind(); }
  size_t read(char* buffer, size_t length) override {
    const qpdf_offset_t start = bytes_->tell();
    const size_t n = bytes_->read(buffer, length);
    last_offset = bytes_->getLastOffset();
    const qpdf_offset_t end = start + static_cast<qpdf_offset_t>(n);
    const qpdf_offset_t spanEnd = span_.at + static_cast<qpdf_offset_t>(span_.length);
    for (qpdf_offset_t i = std::max(start, span_.at); i < std::min(end, spanEnd); ++i) {
      buffer[i - start] = replacement_[static_cast<std::size_t>(i - span_.at)];
    }
    return n;
  }
  void unreadCh(char ch) override { bytes_->unreadCh(ch); }

 private:
  std::shared_ptr<InputSource> bytes_;
  VersionSpan span_;
  std::string replacement_;
};

struct Loaded {
  std::unique_ptr<QPDF> pdf;
  bool repaired = false;
};

// Reads a file with a password ("" for none). Fails with kErrNeedPassword
// when the password does not open it.
Loaded Load(const SourceMaker& make, bool repair, const char* password) {
  std::shared_ptr<InputSource> source;
  try {
    source = make();
  } catch (const QPDFSystemError& e) {
    Fail(e.getErrno() == ENOENT ? kErrFileNotFound : kErrFileOpen);
  }
  Loaded loaded;
  try {
    CheckHeader(*source);
    // A version no PDF has is damage, repaired as the file is read.
    if (const std::optional<VersionSpan> bad = BadHeaderVersion(*source)) {
      source = std::make_shared<RepairedHeaderSource>(source, *bad);
      loaded.repaired = true;
    }
    loaded.pdf = std::make_unique<QPDF>();
    loaded.pdf->setSuppressWarnings(true);
    loaded.pdf->setAttemptRecovery(repair);
    loaded.pdf->processInputSource(source, password);
    // A file whose catalog cannot be found is no document, repaired or not.
    if (!loaded.pdf->getRoot().isDictionary()) Fail(kErrDamaged);
  } catch (const QPDFExc& e) {
    switch (e.getErrorCode()) {
      case qpdf_e_password:
        Fail(kErrNeedPassword);
      case qpdf_e_unsupported:
        Fail(kErrUnsupportedSecurity);
      case qpdf_e_system:
        Fail(kErrFileRead);
      default:
        Fail(kErrDamaged);
    }
  } catch (const QPDFSystemError&) {
    Fail(kErrFileRead);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const cos::CosError&) {
    throw;
  } catch (const std::exception&) {
    Fail(kErrDamaged);
  }
  // qpdf warns exactly when the file was not readable as written.
  loaded.repaired = loaded.repaired || loaded.pdf->anyWarnings();
  return loaded;
}

// Load, with a password that does not open the file answered by nothing
// loaded (a null pdf) rather than an error.
Loaded LoadIfPassword(const SourceMaker& make, bool repair, const char* password) {
  try {
    return Load(make, repair, password);
  } catch (const cos::CosError& e) {
    if (e.code != kErrNeedPassword) throw;
  }
  return {};
}

Access AccessOf(QPDF& pdf) {
  return !pdf.isEncrypted() || pdf.ownerPasswordMatched() ? Access::kOwner : Access::kUser;
}

// Gives a locked document the qpdf document a password opened.
void Unlock(PDDoc handle, Document& document, Loaded loaded) {
  document.access = AccessOf(*loaded.pdf);
  if (loaded.repaired) document.flags |= kDocWasRepaired;
  // A rebuilt table's offsets are not the file's: no update can follow it.
  document.updatable = !loaded.repaired;
  ReadDocumentProperties(document, *loaded.pdf);
  document.cos = cos::OpenCosDocument(std::move(loaded.pdf), handle);
}

PDDoc Open(SourceMaker make, bool repair, std::string path) {
  return cos::Run([&] {
    auto document = std::make_unique<Document>();
    document->source = std::move(make);
    document->path = std::move(path);
    document->repair = repair;
    document->access = Access::kLocked;
    Loaded loaded = LoadIfPassword(document->source, repair, "");
    Document* entered = document.get();
    const PDDoc handle = AddDocument(std::move(document));
    try {
      if (loaded.pdf) Unlock(handle, *entered, std::move(loaded));
    } catch (...) {
      slots::PDModel::CloseDocument(handle);
      throw;
    }
    return handle;
  });
}

// Calls the open's authorisation callback outside the layer's lock (it
// makes permission requests); an open without one refuses a locked file.
PDDoc Authorize(PDDoc handle, PDAuthProc auth, void* data) {
  if (auth != nullptr) {
    try {
      auth(handle, data);
    } catch (...) {
      slots::PDModel::CloseDocument(handle);
      throw;
    }
    return handle;
  }
  const bool locked = cos::Run([&] { return LiveDocument(handle).cos == nullptr; });
  if (locked) {
    slots::PDModel::CloseDocument(handle);
    Raise(kErrNeedPassword);
  }
  return handle;
}


// The bytes of an open file, read whole outside the layer's lock (a custom
// file system's procedures are the client's code), then parsed from memory.
SourceMaker FileSource(ASFile file) {
  return MemorySource(files::Guard([&] { return ReadWholeFile(file); }));
}

// Whether a user may do the operation under the encryption's permission
// bits; nullopt for an operation the engine does not know.
std::optional<bool> UserMay(QPDF& pdf, ASInt32 operation) {
  switch (operation) {
    case kPermOpAll:
      return pdf.allowModifyAll() && pdf.allowPrintHighRes() && pdf.allowExtractAll();
    case kPermOpOpen:
    case kPermOpPageContent:
      return true;
    case kPermOpPrint:
      return pdf.allowPrintLowRes();
    case kPermOpPrintHigh:
      return pdf.allowPrintHighRes();
    case kPermOpModify:
      return pdf.allowModifyOther();
    case kPermOpCopy:
      return pdf.allowExtractAll();
    case kPermOpAccessible:
      return pdf.allowAccessibility();
    case kPermOpAnnotate:
      return pdf.allowModifyAnnotation();
    case kPermOpFillForm:
      return pdf.allowModifyForm();
    case kPermOpSecure:
      return false;
    case kPermOpAssemble:
      return pdf.allowModifyAssembly();
    case kPermOpFullSave:
      return pdf.allowModifyOther() || pdf.allowModifyAnnotation();
    default:
      return std::nullopt;
  }
}

bool KnownOperation(ASInt32 operation) {
  return (operation >= kPermOpAll && operation <= kPermOpFullSave) || operation == kPermOpPageContent;
}

// Tries a password on a document and gives what it opens the document as:
// the owner's or a user's access, or nothing for a password that matches
// neither. A matching password may unlock the document, or raise a user's
// access to the owner's; one that opens nothing changes nothing.
std::optional<Access> TryPassword(PDDoc handle, Document& document, const char* password) {
  // Without encryption there is no password to match: everything is open.
  if (!document.source) return Access::kOwner;
  if (document.cos != nullptr && !cos::GetCosDocument(document.cos).Pdf().isEncrypted()) return Access::kOwner;
  Loaded loaded = LoadIfPassword(document.source, document.repair, password);
  // Revisions 5 and 6 keep their passwords in UTF-8, which the caller's
  // ANSI bytes are not once they leave ASCII.
  const std::string utf8 = AnsiToUtf8(password);
  if (!loaded.pdf && utf8 != password) loaded = LoadIfPassword(document.source, document.repair, utf8.c_str());
  if (!loaded.pdf) return std::nullopt;
  const Access given = AccessOf(*loaded.pdf);
  if (document.access == Access::kLocked) {
    Unlock(handle, document, std::move(loaded));
  } else if (given == Access::kOwner) {
    document.access = Access::kOwner;
  }
  return given;
}

}  // namespace

PDDoc OpenDocumentFromBytes(const std::string& bytes) {
  auto buffer = std::make_shared<Buffer>(bytes.size());
  if (!bytes.empty()) std::memcpy(buffer->getBuffer(), bytes.data(), bytes.size());
  return Open(MemorySource(std::move(buffer)), false, "");
}

namespace slots::Core {

ASCallback MakeCallback(void*, void* proc) {
  if (proc == nullptr) Raise(kErrBadParameter);
  return proc;
}

}  // namespace slots::Core

namespace slots::OrbiSupport {

ASFileSys DefaultFileSys() { return nullptr; }

ASErrorCode FileSysOpenFile(ASFileSys fs, ASPathName path, ASInt32 mode, ASFile* result) {
  if (result == nullptr) return kErrBadParameter;
  *result = nullptr;
  return files::Attempt([&] { *result = files::Open(fs, path, mode == 0 ? kFileRead : mode); });
}

}  // namespace slots::OrbiSupport

namespace slots::PDModel {

PDDoc OpenDocument(ASPathName path, ASFileSys fs, PDAuthProc auth, ASBool repair) {
  // Only the default file system has path names of its own so far.
  if (fs != nullptr) Raise(kErrBadParameter);
  const std::string file = PathNameText(path);
  const PDDoc handle = Open(DiskSource(file), repair != 0, file);
  return Authorize(handle, auth, nullptr);
}

PDDoc OpenDocumentWithAuth(ASPathName path, ASFileSys fs, ASCallback auth, void* data, ASBool repair) {
  if (fs != nullptr) Raise(kErrBadParameter);
  const std::string file = PathNameText(path);
  const PDDoc handle = Open(DiskSource(file), repair != 0, file);
  return Authorize(handle, reinterpret_cast<PDAuthProc>(auth), data);
}

PDDoc OpenDocumentFromFile(ASFile file, PDAuthProc auth, ASBool repair) {
  const PDDoc handle = Open(FileSource(file), repair != 0, "");
  return Authorize(handle, auth, nullptr);
}

PDDoc OpenDocumentFromFileWithAuth(ASFile file, ASCallback auth, void* data, ASBool repair) {
  const PDDoc handle = Open(FileSource(file), repair != 0, "");
  return Authorize(handle, reinterpret_cast<PDAuthProc>(auth), data);
}

ASInt32 PermRequest(PDDoc doc, ASInt32 target, ASInt32 operation, void* data) {
  std::optional<ASInt32> forced;
  {
    Hooks& hooks = GetHooks();
    std::lock_guard<std::mutex> lock(hooks.mutex);
    forced = hooks.permStatus;
  }
  if (forced) {
    GetDocument(doc);  // a dead handle is still an error
    return *forced;
  }
  return cos::Run([&]() -> ASInt32 {
    Document* document = FindDocument(doc);
    if (document == nullptr) Fail(kErrBadParameter);
    if (target != kPermTargetDocument && target != kPermTargetPage) return kPermUnknownTarget;
    if (!KnownOperation(operation)) return kPermUnknownOperation;
    // With a password the answer is for that password, whatever the
    // document's access already is.
    Access access = document->access;
    if (data != nullptr) {
      access = TryPassword(doc, *document, static_cast<const char*>(data)).value_or(Access::kLocked);
    }
    switch (access) {
      case Access::kLocked:
        return kPermDenied;
      case Access::kOwner:
        return kPermGranted;
      case Access::kUser:
        break;
    }
    QPDF& pdf = cos::GetCosDocument(document->cos).Pdf();
    return UserMay(pdf, operation).value_or(false) ? kPermGranted : kPermDenied;
  });
}

}  // namespace slots::PDModel

}  // namespace kestrel::engine
