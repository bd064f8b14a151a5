// Decoded stream data under the engine's limits (see StreamData.h).
#include "engine/cos/StreamData.h"

#include "engine/cos/CosInternal.h"
#include "engine/cos/StreamPipes.h"

namespace kestrel::engine::cos {
namespace {

class StringPipeline final : public Pipeline {
 public:
  explicit StringPipeline(std::string& out) : Pipeline("kestrel bytes", nullptr), out_(out) {}
  void write(unsigned char const* data, size_t length) override {
    out_.append(reinterpret_cast<const char*>(data), length);
  }
  void finish() override {}

 private:
  std::string& out_;
};

}  // namespace

void CheckFilterChain(QPDFObjectHandle stream) {
  QPDFObjectHandle filter = stream.getDict().getKey("/Filter");
  if (filter.isArray() && static_cast<std::size_t>(filter.getArrayNItems()) > limits::kMaxFilterChain) {
    Fail(kErrTooManyFilters);
  }
}

bool PipeDecoded(QPDFObjectHandle stream, Pipeline& out, const DecodeRequest& request) {
  CheckFilterChain(stream);
  LimitPipeline limited(&out, request.limit, request.prefix,
                        request.overflow != 0 ? request.overflow : kErrStreamTooLarge);
  bool decoded = false;
  try {
    decoded = stream.pipeStreamData(&limited, 0, request.level, true, false);
  } catch (const Stop&) {
  }
  if (limited.Full()) {
    if (!request.prefix) Fail(request.overflow != 0 ? request.overflow : kErrStreamTooLarge);
    // Stopped on purpose: what was needed came.
    limited.finish();
    return true;
  }
  return decoded;
}

bool ReadDecoded(QPDFObjectHandle stream, std::string& data, std::size_t limit, ASErrorCode overflow) {
  data.clear();
  StringPipeline out(data);
  return PipeDecoded(stream, out, DecodeRequest{qpdf_dl_generalized, limit, false, overflow});
}

bool ReadDecodedPrefix(QPDFObjectHandle stream, std::size_t count, std::string& data) {
  data.clear();
  StringPipeline out(data);
  return PipeDecoded(stream, out, DecodeRequest{qpdf_dl_generalized, count, true, 0});
}

}  // namespace kestrel::engine::cos
