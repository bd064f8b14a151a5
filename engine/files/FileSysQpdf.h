// qpdf's views of an engine file (FileSys.h): an input source to parse a
// PDF from, a pipeline to write one to, and the whole file as a buffer.
// Failures of the file are thrown as cos::CosError, which qpdf lets pass
// (it is no std::exception), so they reach cos::Run as the file's own
// engine error instead of being taken for damage in the PDF.
#pragma once

#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/InputSource.hh>
#include <qpdf/Pipeline.hh>
#include <string>
#include <vector>

#include "engine/files/FileSys.h"

namespace kestrel::engine {

// An input source read through a window of its bytes: qpdf reads objects
// and streams all over a file, and a seek that lands in the window costs
// no call to what holds the bytes. What holds them is the subclass's.
class WindowedInputSource : public InputSource {
 public:
  explicit WindowedInputSource(std::string name) : name_(std::move(name)) {}

  qpdf_offset_t findAndSkipNextEOL() override;
  std::string const& getName() const override { return name_; }
  qpdf_offset_t tell() override { return position_; }
  void seek(qpdf_offset_t offset, int whence) override;
  void rewind() override { position_ = 0; }
  size_t read(char* buffer, size_t length) override;
  void unreadCh(char) override;

 protected:
  // Up to length bytes from offset on, 0 at the end; throws when the
  // bytes cannot be read.
  virtual std::size_t ReadAt(qpdf_offset_t offset, char* into, std::size_t length) = 0;
  virtual qpdf_offset_t Length() = 0;
  // Raises the error of a seek with an unknown whence, or to before the
  // start (or past what an offset can hold).
  [[noreturn]] virtual void SeekFailed(bool unknownWhence) = 0;

 private:
  // Makes the byte at position_ available; false at the end.
  bool Fill();

  std::string name_;
  qpdf_offset_t position_ = 0;
  // window_ holds the bytes from start_ on.
  std::vector<char> window_;
  qpdf_offset_t start_ = 0;
};

// Reads an open file through a window of its own; the file stays the
// caller's to close, after the source is done with.
class FileInputSource final : public WindowedInputSource {
 public:
  FileInputSource(ASFile file, std::string name);

 private:
  std::size_t ReadAt(qpdf_offset_t offset, char* into, std::size_t length) override;
  qpdf_offset_t Length() override { return length_; }
  [[noreturn]] void SeekFailed(bool unknownWhence) override;

  ASFile file_;
  qpdf_offset_t length_;
};

// Writes to an open file from its position on. finish() flushes the file
// and cuts off whatever the file held beyond the end of what was written,
// so a save over a longer file leaves no stale bytes behind.
class FilePipeline final : public Pipeline {
 public:
  explicit FilePipeline(ASFile file);
  void write(unsigned char const* data, size_t length) override;
  void finish() override;

 private:
  ASFile file_;
};

// The whole file, from its start, in one buffer: for files whose reading
// must not happen under the layer's lock.
std::shared_ptr<Buffer> ReadWholeFile(ASFile file);

}  // namespace kestrel::engine
