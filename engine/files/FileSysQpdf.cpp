#include "engine/files/FileSysQpdf.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kestrel::engine {

namespace {
constexpr std::size_t kReadAhead = 64 * 1024;
}  // namespace

// ---- FileInputSource ----

FileInputSource::FileInputSource(ASFile file, std::string name)
    : file_(file), name_(std::move(name)), length_(files::GetEOF(file)) {}

bool FileInputSource::Fill() {
  if (position_ >= length_) return false;
  const qpdf_offset_t end = bufferStart_ + static_cast<qpdf_offset_t>(buffer_.size());
  if (position_ >= bufferStart_ && position_ < end) return true;
  buffer_.resize(kReadAhead);
  files::SetPos(file_, position_);
  const std::size_t got = files::Read(file_, buffer_.data(), buffer_.size());
  buffer_.resize(got);
  bufferStart_ = position_;
  return got > 0;
}

qpdf_offset_t FileInputSource::findAndSkipNextEOL() {
  // The offset of the next end-of-line, with the input left after it (and
  // after every CR and LF that follows it); the end of the file when none.
  qpdf_offset_t found = -1;
  while (Fill()) {
    const char c = buffer_[static_cast<std::size_t>(position_ - bufferStart_)];
    const bool eol = c == '\r' || c == '\n';
    if (found < 0 && eol) found = position_;
    if (found >= 0 && !eol) return found;
    ++position_;
  }
  return found >= 0 ? found : position_;
}

void FileInputSource::seek(qpdf_offset_t offset, int whence) {
  qpdf_offset_t base = 0;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = position_; break;
    case SEEK_END: base = length_; break;
    default: cos::Fail(kErrBadParameter);
  }
  if ((offset > 0 && base > std::numeric_limits<qpdf_offset_t>::max() - offset) || base + offset < 0) {
    throw std::runtime_error(name_ + ": seek to a position before the start of the file");
  }
  position_ = base + offset;
}

size_t FileInputSource::read(char* buffer, size_t length) {
  last_offset = position_;
  std::size_t done = 0;
  while (done < length && Fill()) {
    const std::size_t at = static_cast<std::size_t>(position_ - bufferStart_);
    const std::size_t n = std::min(length - done, buffer_.size() - at);
    std::memcpy(buffer + done, buffer_.data() + at, n);
    done += n;
    position_ += static_cast<qpdf_offset_t>(n);
  }
  return done;
}

void FileInputSource::unreadCh(char) {
  if (position_ > 0) --position_;
}

// ---- FilePipeline ----

FilePipeline::FilePipeline(ASFile file) : Pipeline("kestrel file", nullptr), file_(file) {}

void FilePipeline::write(unsigned char const* data, size_t length) {
  files::Write(file_, reinterpret_cast<const char*>(data), length);
}

void FilePipeline::finish() {
  const ASInt64 end = files::GetPos(file_);
  if (files::GetEOF(file_) > end) files::SetEOF(file_, end);
  files::Flush(file_);
}

// ---- whole files and chunks ----

std::shared_ptr<Buffer> ReadWholeFile(ASFile file) {
  const ASInt64 length = files::GetEOF(file);
  if (length < 0 || static_cast<std::uint64_t>(length) > std::numeric_limits<std::size_t>::max() / 2) {
    cos::Fail(kErrFileTooLarge);
  }
  files::SetPos(file, 0);
  auto buffer = std::make_shared<Buffer>(static_cast<std::size_t>(length));
  const std::size_t got = files::Read(file, reinterpret_cast<char*>(buffer->getBuffer()), buffer->getSize());
  if (got == buffer->getSize()) return buffer;
  // The file said it was longer than it is.
  auto shorter = std::make_shared<Buffer>(got);
  if (got > 0) std::memcpy(shorter->getBuffer(), buffer->getBuffer(), got);
  return shorter;
}

}  // namespace kestrel::engine
