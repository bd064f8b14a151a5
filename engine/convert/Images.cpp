// Images of flattened areas: RGB samples compressed as the flattener's
// record asks (JPEG through libjpeg, Flate, JPEG 2000 through OpenJPEG).
#include <cstring>
#include <memory>

#include "engine/convert/Convert.h"
#include "engine/cos/Deflate.h"
#include "engine/images/Codecs.h"
#include "engine/include/KestrelLazyOpenJpeg.h"

namespace kestrel::engine::convert {
namespace {

// OpenJPEG is loaded on the first JPEG 2000 image (engine/include/
// KestrelLazyOpenJpeg.h); without it the image is not made.
namespace opj = kestrel::openjpeg;

// The record's image qualities, Minimum to Maximum, as JPEG qualities.
int JpegQuality(ASInt32 quality) {
  static constexpr int kQualities[] = {25, 50, 75, 90, 100};
  if (quality < 0) return kQualities[3];
  return quality < 5 ? kQualities[quality] : 100;
}

// OpenJPEG's output stream over a string.
OPJ_SIZE_T WriteToString(void* buffer, OPJ_SIZE_T size, void* data) {
  static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), size);
  return size;
}

struct CodecCloser {
  void operator()(opj_codec_t* c) const { opj::opj_destroy_codec(c); }
};
struct ImageCloser {
  void operator()(opj_image_t* i) const { opj::opj_image_destroy(i); }
};
struct StreamCloser {
  void operator()(opj_stream_t* s) const { opj::opj_stream_destroy(s); }
};

// A JPEG 2000 codestream: lossless at quality 5, else a compression ratio
// that falls as the quality rises.
std::string EncodeJpx(const std::vector<unsigned char>& rgb, int width, int height, ASInt32 quality) {
  opj_cparameters_t parameters;
  opj::opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  parameters.cp_disto_alloc = 1;
  static constexpr float kRatios[] = {80, 40, 20, 10, 5};
  parameters.tcp_rates[0] = quality >= 0 && quality < 5 ? kRatios[quality] : 0;  // 0: lossless
  if (quality >= 5) parameters.irreversible = 0;
  opj_image_cmptparm_t components[3];
  std::memset(components, 0, sizeof components);
  for (auto& c : components) {
    c.dx = c.dy = 1;
    c.w = static_cast<OPJ_UINT32>(width);
    c.h = static_cast<OPJ_UINT32>(height);
    c.prec = 8;
    c.sgnd = 0;
  }
  std::unique_ptr<opj_image_t, ImageCloser> image(opj::opj_image_create(3, components, OPJ_CLRSPC_SRGB));
  if (image == nullptr) Raise(kErrNoMemory);
  image->x1 = static_cast<OPJ_UINT32>(width);
  image->y1 = static_cast<OPJ_UINT32>(height);
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  for (int c = 0; c < 3; ++c) {
    OPJ_INT32* plane = image->comps[c].data;
    for (std::size_t i = 0; i < pixels; ++i) plane[i] = rgb[3 * i + c];
  }
  std::unique_ptr<opj_codec_t, CodecCloser> codec(opj::opj_create_compress(OPJ_CODEC_J2K));
  if (codec == nullptr || !opj::opj_setup_encoder(codec.get(), &parameters, image.get())) Raise(kErrBadImage);
  std::string out;
  std::unique_ptr<opj_stream_t, StreamCloser> stream(opj::opj_stream_create(1 << 16, OPJ_FALSE));
  if (stream == nullptr) Raise(kErrNoMemory);
  opj::opj_stream_set_user_data(stream.get(), &out, nullptr);
  opj::opj_stream_set_write_function(stream.get(), &WriteToString);
  if (!opj::opj_start_compress(codec.get(), image.get(), stream.get()) || !opj::opj_encode(codec.get(), stream.get()) ||
      !opj::opj_end_compress(codec.get(), stream.get())) {
    Raise(kErrBadImage);
  }
  return out;
}

}  // namespace

ImageStreamData EncodeRgbImage(const std::vector<unsigned char>& rgb, int width, int height, ASInt32 compression,
                               ASInt32 quality) {
  // JPEG cannot be lossless: the lossless quality keeps every sample with Flate.
  if (compression == 0 && quality < 5) {
    return {images::EncodeDct(rgb.data(), width, height, 3, JpegQuality(quality)), "/DCTDecode"};
  }
  if (compression == 2) return {EncodeJpx(rgb, width, height, quality), "/JPXDecode"};
  return {cos::Deflated(std::string_view(reinterpret_cast<const char*>(rgb.data()), rgb.size())), "/FlateDecode"};
}

}  // namespace kestrel::engine::convert
