/*
 * Lets qpdf read a PDF from an engine file and write one to it. WindowedInputSource keeps its own
 * position and one window of bytes: seeking moves only the position, and reading goes through
 * Fill, which calls the subclass's ReadAt when the position lies outside the window.
 * FileInputSource sets the file's position before each such read, so it does not depend on where
 * the last one ended. FilePipeline passes writes straight on and trims the file at the end.
 */
#include "engine/files/FileSysQpdf.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kestrel::engine {

namespace {
constexpr std::size_t kReadAhead = 64 * 1024;
}  // namespace

// ---- WindowedInputSource ----

bool WindowedInputSource::Fill() {
  // With start_ 1000 and 500 bytes held, positions 1000 to 1499 need no call and 1500 refills. An
  // empty window matches nothing.
  if (position_ >= start_ && position_ < start_ + static_cast<qpdf_offset_t>(window_.size())) return true;
  window_.resize(kReadAhead);
  std::size_t got = 0;
  try {
    got = ReadAt(position_, window_.data(), window_.size());
  } catch (...) {
    // Not a window of stale bytes at the old place.
    window_.clear();
    throw;
  }
  window_.resize(std::min(got, window_.size()));
  start_ = position_;
  return !window_.empty();
}

qpdf_offset_t WindowedInputSource::findAndSkipNextEOL() {
  // The offset of the next end-of-line, with the input left after it (and
  // after every CR and LF that follows it); the end of the file when none.
  qpdf_offset_t found = -1;
  // From 0 in "ab\r\n\ncd" this answers 2 and leaves the position at 5, on the c.
  while (Fill()) {
    const char c = window_[static_cast<std::size_t>(position_ - start_)];
    const bool eol = c == '\r' || c == '\n';
    if (found < 0 && eol) found = position_;
    if (found >= 0 && !eol) return found;
    ++position_;
  }
  return found >= 0 ? found : position_;
}

void WindowedInputSource::seek(qpdf_offset_t offset, int whence) {
  qpdf_offset_t base = 0;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = position_; break;
    case SEEK_END: base = Length(); break;
    default: SeekFailed(true);
  }
  // The sum is tested for overflow before it is made. From position 10, an offset of -20 would
  // give -10 and fails; a position past the end is allowed and reads nothing.
  if ((offset > 0 && base > std::numeric_limits<qpdf_offset_t>::max() - offset) || base + offset < 0) {
    SeekFailed(false);
  }
  position_ = base + offset;
}

size_t WindowedInputSource::read(char* buffer, size_t length) {
  // InputSource's record of where the latest read began, which qpdf asks for afterwards.
  last_offset = position_;
  std::size_t done = 0;
  while (done < length && Fill()) {
    const std::size_t at = static_cast<std::size_t>(position_ - start_);
    const std::size_t n = std::min(length - done, window_.size() - at);
    std::memcpy(buffer + done, window_.data() + at, n);
    done += n;
    position_ += static_cast<qpdf_offset_t>(n);
  }
  return done;
}

void WindowedInputSource::unreadCh(char) {
  // The character is not needed: the bytes underneath have not changed, so stepping back makes it
  // readable again.
  if (position_ > 0) --position_;
}

// ---- FileInputSource ----

FileInputSource::FileInputSource(ASFile file, std::string name)
    : WindowedInputSource(std::move(name)), file_(file), length_(files::GetEOF(file)) {}

std::size_t FileInputSource::ReadAt(qpdf_offset_t offset, char* into, std::size_t length) {
  if (offset >= length_) return 0;
  files::SetPos(file_, offset);
  return files::Read(file_, into, length);
}

void FileInputSource::SeekFailed(bool unknownWhence) {
  if (unknownWhence) cos::Fail(kErrBadParameter);
  // A std::exception, unlike the file's own failures, so qpdf can treat a bad offset as damage in
  // the PDF.
  throw std::runtime_error(getName() + ": seek to a position before the start of the file");
}

// ---- FilePipeline ----

FilePipeline::FilePipeline(ASFile file) : Pipeline("kestrel file", nullptr), file_(file) {}

void FilePipeline::write(unsigned char const* data, size_t length) {
  files::Write(file_, reinterpret_cast<const char*>(data), length);
}

void FilePipeline::finish() {
  const ASInt64 end = files::GetPos(file_);
  // Trimming comes before the flush, so that the new length is flushed too.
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
