// Pipelines between stream objects and the engine's chunked data: the data
// provider that hands held chunks to qpdf, and the guard that stops a
// decoding past what one stream may decode to.
#pragma once

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <memory>
#include <utility>

#include "Limits.h"
#include "cos/CosInternal.h"
#include "files/Chunks.h"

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
// there is more of it than one stream may decode to (a compression bomb),
// then fails.
class LimitPipeline final : public Pipeline {
 public:
  explicit LimitPipeline(Pipeline* next) : Pipeline("kestrel limit", next) {}
  void write(unsigned char const* data, size_t length) override {
    if (length > limits::kMaxDecodedStreamBytes - seen_) Fail(kErrStreamTooLarge);
    seen_ += length;
    if (getNext() != nullptr) getNext()->write(data, length);
  }
  void finish() override {
    if (getNext() != nullptr) getNext()->finish();
  }
  std::size_t Seen() const { return seen_; }

 private:
  std::size_t seen_ = 0;
};

}  // namespace kestrel::engine::cos
