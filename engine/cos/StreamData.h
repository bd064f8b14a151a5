// Reading a stream's decoded data under the engine's limits on untrusted
// input: the filter chain is checked first, and decoding stops with
// kErrStreamTooLarge once more bytes come than one stream may decode to.
// A reader that needs only the first bytes asks for them, and decoding
// stops once they have come.
#pragma once

#include <cstddef>
#include <qpdf/Constants.h>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>

#include "engine/Limits.h"
#include "engine/include/KestrelTypes.h"

namespace kestrel::engine::cos {

// Fails with kErrTooManyFilters when the stream's /Filter chains more
// filters than the engine allows.
void CheckFilterChain(QPDFObjectHandle stream);

// Whether each predictor of the stream's /DecodeParms has rows of at most
// kMaxPredictorRowBytes; false when one asks for more, and then its data
// cannot be decoded.
bool PredictorRowsFit(QPDFObjectHandle stream);

// Pipes the stream's data, decoded at level, into out, whose finish is
// called at the end. At most limit bytes are let through: past it, a
// whole read fails with overflow (kErrStreamTooLarge when 0), and a read
// with prefix set stops there, as having read enough. Answers false when
// qpdf could not decode the data.
struct DecodeRequest {
  qpdf_stream_decode_level_e level = qpdf_dl_generalized;
  std::size_t limit = limits::kMaxDecodedStreamBytes;
  bool prefix = false;
  ASErrorCode overflow = 0;
};
bool PipeDecoded(QPDFObjectHandle stream, Pipeline& out, const DecodeRequest& request);

// The decoded data: all of it (limit: as PipeDecoded), or its first count
// bytes (fewer when the data is shorter). Answers false when qpdf could
// not decode what was needed.
bool ReadDecoded(QPDFObjectHandle stream, std::string& data, std::size_t limit = limits::kMaxDecodedStreamBytes,
                 ASErrorCode overflow = 0);
bool ReadDecodedPrefix(QPDFObjectHandle stream, std::size_t count, std::string& data);

}  // namespace kestrel::engine::cos
