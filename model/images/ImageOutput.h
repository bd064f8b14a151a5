// The engine file an image writer writes into: made beside the target and
// renamed over it by Commit, so a writer that fails part-way leaves what
// was at the path as it was. Writes are gathered into large pieces.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/include/KestrelFileSys.h"

namespace kestrel::images {

class EngineOutput {
 public:
  // Raises KestrelLibraryError with the engine's code and the path when the
  // file cannot be made.
  explicit EngineOutput(const std::u16string& path);
  ~EngineOutput();
  EngineOutput(const EngineOutput&) = delete;
  EngineOutput& operator=(const EngineOutput&) = delete;

  void Write(const void* data, std::size_t size);
  // Bytes written before, from the position: fewer only at the end.
  std::size_t Read(void* data, std::size_t size);
  void Seek(std::int64_t position);
  std::int64_t Position() const { return position_; }
  std::int64_t Size();
  // Everything reaches the file, which then replaces the target.
  void Commit();

  // For the libraries' callbacks, which must not let an exception through
  // C code: the first failure is kept here and raised by Rethrow.
  std::exception_ptr failure;
  void Rethrow() const {
    if (failure) std::rethrow_exception(failure);
  }

 private:
  void Drain();
  ASFile file_ = nullptr;
  std::vector<std::uint8_t> pending_;
  std::int64_t position_ = 0;  // where the next byte goes
  std::int64_t written_ = 0;   // where the file's own position is
  std::int64_t size_ = 0;
};

}  // namespace kestrel::images
