/*
 * Buffers an image writer's output in front of an engine file that can also be read back and
 * repositioned. Write gathers bytes in pending_, and Drain puts them in the file when a piece is
 * full or before Read, Seek or Commit. The buffered bytes end at position_, so they start at
 * position_ less their count; moving position_ without draining first would send them to the wrong
 * place.
 */
#include "model/images/ImageOutput.h"

#include <algorithm>
#include <cstring>

#include "model/binding/EngineCalls.h"
#include "model/binding/EnginePathName.h"
#include "model/framework/Exceptions.h"
#include "model/objects/PDFObject.h"

namespace kestrel::images {

namespace {
constexpr std::size_t kPiece = std::size_t{1} << 20;
}

EngineOutput::EngineOutput(const std::u16string& path) {
  const EnginePathName name(path);
  const ASErrorCode code = CatchEngineError([&] {
    // Readable too: libtiff reads back what it wrote of earlier pages.
    file_ = binding::OrbiSupport::FileOpen(nullptr, name.Get(), kFileRead | kFileWrite | kFileCreate | kFileReplace);
  });
  if (code != 0 || file_ == nullptr) throw kestrel::framework::KestrelLibraryError(code, path, u"", u"");
  pending_.reserve(kPiece);
}

EngineOutput::~EngineOutput() {
  // Not committed: the new file is dropped and the target stays.
  if (file_ != nullptr) CatchEngineError([&] { binding::OrbiSupport::FileClose(file_); });
}

void EngineOutput::Drain() {
  if (pending_.empty()) return;
  // The file is moved only when its own position differs from the start of the buffered bytes.
  // After 500 bytes, Seek(100) and a 4-byte Write, the start is 104 - 4 = 100 while written_ is
  // 500, so it moves.
  if (written_ != position_ - static_cast<std::int64_t>(pending_.size())) {
    binding::OrbiSupport::FileSetPos(file_, position_ - static_cast<std::int64_t>(pending_.size()));
  }
  binding::OrbiSupport::FileWrite(file_, reinterpret_cast<const char*>(pending_.data()),
                                 static_cast<ASInt32>(pending_.size()));
  written_ = position_;
  pending_.clear();
}

void EngineOutput::Write(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    // Takes no more than the room left, so pending_ never outgrows kPiece. With 6 bytes of room, a
    // 10-byte write adds 6, drains, then adds 4.
    const std::size_t n = std::min(size, kPiece - pending_.size());
    pending_.insert(pending_.end(), bytes, bytes + n);
    position_ += static_cast<std::int64_t>(n);
    size_ = std::max(size_, position_);
    bytes += n;
    size -= n;
    if (pending_.size() == kPiece) Drain();
  }
}

std::size_t EngineOutput::Read(void* data, std::size_t size) {
  Drain();
  binding::OrbiSupport::FileSetPos(file_, position_);
  std::size_t done = 0;
  while (done < size) {
    // The cap keeps each request within a signed 32-bit count.
    const std::size_t ask = std::min<std::size_t>(size - done, 0x40000000);
    const ASInt32 got = binding::OrbiSupport::FileRead(file_, static_cast<char*>(data) + done, static_cast<ASInt32>(ask));
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  position_ += static_cast<std::int64_t>(done);
  written_ = position_;
  return done;
}

void EngineOutput::Seek(std::int64_t position) {
  if (position < 0) throw std::runtime_error("Cannot seek before the start of an image file");
  Drain();
  position_ = position;
}

std::int64_t EngineOutput::Size() { return size_; }

void EngineOutput::Commit() {
  Drain();
  // The commit syncs the file to the disk itself.
  ASFile file = file_;
  // Cleared before the commit, so the destructor cannot close a file that was already handed over,
  // even if the commit raises.
  file_ = nullptr;
  binding::OrbiSupport::FileCommit(file);
}

}  // namespace kestrel::images
