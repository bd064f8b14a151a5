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

namespace {

// The bytes of one row of a predictor's parameters; 0 without a predictor.
std::uint64_t PredictorRowBytes(QPDFObjectHandle params) {
  if (!params.isDictionary()) return 0;
  auto number = [&](const char* key, long long otherwise) {
    QPDFObjectHandle value = params.getKey(key);
    return value.isInteger() ? value.getIntValue() : otherwise;
  };
  if (number("/Predictor", 1) < 2) return 0;
  const long long columns = number("/Columns", 1), colors = number("/Colors", 1), bits = number("/BitsPerComponent", 8);
  // Values of zero or below are refused by the decoder itself. Large ones
  // are weighed as they would be allocated, bounded before they are
  // multiplied: a row too large for any bound does not fit.
  if (columns <= 0 || colors <= 0 || bits <= 0) return 0;
  constexpr long long kLarge = 1ll << 31;
  constexpr std::uint64_t kNoFit = ~std::uint64_t{0};
  if (columns >= kLarge || colors >= kLarge || bits > 32) return kNoFit;
  const std::uint64_t samples = static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(colors);
  if (samples > (std::uint64_t{1} << 40)) return kNoFit;
  return (samples * static_cast<std::uint64_t>(bits) + 7) / 8;
}

}  // namespace

bool PredictorRowsFit(QPDFObjectHandle stream) {
  QPDFObjectHandle params = stream.getDict().getKey("/DecodeParms");
  if (params.isArray()) {
    const int count = params.getArrayNItems();
    for (int i = 0; i < count && static_cast<std::size_t>(i) <= limits::kMaxFilterChain; ++i) {
      if (PredictorRowBytes(params.getArrayItem(i)) > limits::kMaxPredictorRowBytes) return false;
    }
    return true;
  }
  return PredictorRowBytes(params) <= limits::kMaxPredictorRowBytes;
}

bool PipeDecoded(QPDFObjectHandle stream, Pipeline& out, const DecodeRequest& request) {
  CheckFilterChain(stream);
  if (!PredictorRowsFit(stream)) return false;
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
