// Pipelines between stream objects and the engine's chunked data: the data
// provider that hands held chunks to qpdf, and the guard that stops a
// decoding past what one stream may decode to.
#pragma once

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <utility>

#include "engine/Limits.h"
#include "engine/cos/CosInternal.h"
#include "engine/files/Chunks.h"

namespace kestrel::engine::cos {

// Gives a stream its data from chunks it shares, so large data is held once.
class ChunkProvider final : public QPDFObjectHandle::StreamDataProvider {
 public:
  explicit ChunkProvider(std::shared_ptr<const Chunks> data) : data_(std::move(data)) {}
  void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override {
    for (const auto& part : data_->parts) {
      if (!part.empty()) pipeline->write(part.data(), part.size());
    }
    pipeline->finish();
  }

 private:
  std::shared_ptr<const Chunks> data_;
};

// Passes decoded data on (to nothing, when next is null, to count it) until
// there is more of it than limit (by default what one stream may decode to:
// a compression bomb), then fails with overflow. With prefix set it passes
// on the first limit bytes instead and stops the decoding there by throwing
// Stop. qpdf may swallow what is thrown from inside its decoding, so Full()
// tells the reader why it ended.
struct Stop : std::runtime_error {
  Stop() : std::runtime_error("enough") {}
};

class LimitPipeline final : public Pipeline {
 public:
  explicit LimitPipeline(Pipeline* next, std::size_t limit = limits::kMaxDecodedStreamBytes, bool prefix = false,
                         ASErrorCode overflow = kErrStreamTooLarge)
      : Pipeline("kestrel limit", next), limit_(limit), prefix_(prefix), overflow_(overflow) {}
  void write(unsigned char const* data, size_t length) override {
    if (length > limit_ - seen_ || full_) {
      full_ = true;
      if (!prefix_) Fail(overflow_);
      if (seen_ == limit_) throw Stop{};
      const std::size_t room = limit_ - seen_;
      if (room > 0 && getNext() != nullptr) getNext()->write(data, room);
      seen_ = limit_;
      throw Stop{};
    }
    seen_ += length;
    if (getNext() != nullptr) getNext()->write(data, length);
  }
  void finish() override {
    if (getNext() != nullptr) getNext()->finish();
  }
  std::size_t Seen() const { return seen_; }
  bool Full() const { return full_; }

 private:
  const std::size_t limit_;
  const bool prefix_;
  const ASErrorCode overflow_;
  std::size_t seen_ = 0;
  bool full_ = false;
};

}  // namespace kestrel::engine::cos
