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

// Reads an open file through a buffer of its own; the file stays the
// caller's to close, after the source is done with.
class FileInputSource final : public InputSource {
 public:
  FileInputSource(ASFile file, std::string name);

  qpdf_offset_t findAndSkipNextEOL() override;
  std::string const& getName() const override { return name_; }
  qpdf_offset_t tell() override { return position_; }
  void seek(qpdf_offset_t offset, int whence) override;
  void rewind() override { seek(0, SEEK_SET); }
  size_t read(char* buffer, size_t length) override;
  void unreadCh(char) override;

 private:
  // Makes the byte at position_ available; false at the end of the file.
  bool Fill();

  ASFile file_;
  std::string name_;
  qpdf_offset_t length_;
  qpdf_offset_t position_ = 0;
  // buffer_ holds the file's bytes from bufferStart_ on.
  std::vector<char> buffer_;
  qpdf_offset_t bufferStart_ = 0;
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
