// Data held as a list of chunks: collected as it arrives, without moving
// what came before, so large data is copied once on its way in; then
// shared, read-only, by whoever reads it (stream objects, read streams).
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <qpdf/Pipeline.hh>
#include <vector>

namespace kestrel::engine {

struct Chunks {
  std::vector<std::vector<unsigned char>> parts;
  std::size_t size = 0;
};

class ChunkSink {
 public:
  ChunkSink() : chunks_(std::make_shared<Chunks>()) {}

  void Append(const unsigned char* data, std::size_t length) {
    while (length > 0) {
      std::size_t room = 0;
      unsigned char* space = Space(room);
      const std::size_t n = std::min(length, room);
      std::memcpy(space, data, n);
      Commit(n);
      data += n;
      length -= n;
    }
  }
  // Room to write into directly (at least one byte), then Commit what was
  // written there.
  unsigned char* Space(std::size_t& room) {
    auto& parts = chunks_->parts;
    if (parts.empty() || used_ == parts.back().size()) {
      parts.emplace_back(kChunk);
      used_ = 0;
    }
    room = parts.back().size() - used_;
    return parts.back().data() + used_;
  }
  void Commit(std::size_t n) {
    used_ += n;
    chunks_->size += n;
  }
  std::size_t Size() const { return chunks_->size; }

  // The data collected; the sink starts afresh.
  std::shared_ptr<const Chunks> Take() {
    if (!chunks_->parts.empty()) chunks_->parts.back().resize(used_);
    std::shared_ptr<const Chunks> done = std::move(chunks_);
    chunks_ = std::make_shared<Chunks>();
    used_ = 0;
    return done;
  }

 private:
  static constexpr std::size_t kChunk = 64 * 1024;
  std::shared_ptr<Chunks> chunks_;
  std::size_t used_ = 0;
};

// A pipeline end that collects into a ChunkSink.
class SinkPipeline final : public Pipeline {
 public:
  explicit SinkPipeline(ChunkSink& sink) : Pipeline("kestrel sink", nullptr), sink_(sink) {}
  void write(unsigned char const* data, size_t length) override { sink_.Append(data, length); }
  void finish() override {}

 private:
  ChunkSink& sink_;
};

}  // namespace kestrel::engine
