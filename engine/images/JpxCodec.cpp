// JPEG 2000 decoding through OpenJPEG, from bytes in memory (see Codecs.h).
// The header is read and its sizes checked against the image budget before
// anything is decoded; OpenJPEG's messages are kept, never printed, and any
// error it reports makes the data damaged.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/cos/CosInternal.h"
#include "engine/images/Codecs.h"
#include "engine/include/KestrelImageLimits.h"
#include "engine/include/KestrelLazyOpenJpeg.h"

namespace kestrel::engine::images {

using cos::Fail;

namespace {

namespace opj = kestrel::openjpeg;

// These twelve bytes are a complete box: a length of 0x0C, the type 'jP  ' and four bytes of
// content. ReadBoxes can therefore start walking at offset 0 and step over the signature like any
// other box.
constexpr unsigned char kJp2Signature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
// A bare codestream starts with its start marker FF 4F, directly followed by the size marker FF
// 51.
constexpr unsigned char kJ2kSignature[] = {0xFF, 0x4F, 0xFF, 0x51};

// A cursor over bytes owned by the caller. The three stream callbacks share it through their user
// pointer and keep position at or below size.
struct Input {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  std::size_t position = 0;
};

OPJ_SIZE_T ReadInput(void* buffer, OPJ_SIZE_T count, void* user) {
  Input& in = *static_cast<Input*>(user);
  // OpenJPEG takes -1, not 0, as the end of the stream. A request that runs past the end still
  // gets the bytes that remain, and the next call reports the end.
  if (in.position >= in.size) return static_cast<OPJ_SIZE_T>(-1);
  const std::size_t n = std::min<std::size_t>(count, in.size - in.position);
  std::memcpy(buffer, in.data + in.position, n);
  in.position += n;
  return n;
}

OPJ_OFF_T SkipInput(OPJ_OFF_T count, void* user) {
  Input& in = *static_cast<Input*>(user);
  // The sum is made in floating point because count is signed and position is not; a backward skip
  // past the start must come out negative rather than wrap. From position 10, a count of -20 gives
  // -10 and is refused with the cursor unmoved.
  const long double target = static_cast<long double>(in.position) + static_cast<long double>(count);
  if (target < 0) return -1;
  if (target > static_cast<long double>(in.size)) {
    in.position = in.size;
    return -1;
  }
  in.position = static_cast<std::size_t>(target);
  return count;
}

OPJ_BOOL SeekInput(OPJ_OFF_T offset, void* user) {
  Input& in = *static_cast<Input*>(user);
  // The sign is tested first, since a negative offset cast to unsigned would look like a huge
  // position. Seeking exactly to the end is allowed.
  if (offset < 0 || static_cast<std::uint64_t>(offset) > in.size) return OPJ_FALSE;
  in.position = static_cast<std::size_t>(offset);
  return OPJ_TRUE;
}

// The decoding code tests only whether the text is empty, so one message is enough to fail a file.
// The size is checked before appending, which bounds how often the string grows, not its exact
// final length.
void KeepError(const char* message, void* user) {
  std::string& errors = *static_cast<std::string*>(user);
  if (errors.size() < 1024 && message != nullptr) errors += message;
}
void Ignore(const char*, void*) {}

struct CodecCloser {
  void operator()(opj_codec_t* c) const { opj::opj_destroy_codec(c); }
};
struct StreamCloser {
  void operator()(opj_stream_t* s) const { opj::opj_stream_destroy(s); }
};
struct ImageCloser {
  void operator()(opj_image_t* i) const { opj::opj_image_destroy(i); }
};

std::uint32_t Big32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
unsigned Big16(const unsigned char* p) { return (unsigned{p[0]} << 8) | p[1]; }

// What the JP2 header box says that OpenJPEG tells only after decoding:
// the opacity channel (cdef) and the palette's columns (pclr).
struct Boxes {
  int alphaChannel = -1;
  std::vector<int> paletteBits;
  bool colorRead = false;  // the first colr box decides
  JpxColor color = JpxColor::kUnspecified;
  std::string icc;
};

// Calls visit(type, body, length) for each box in [p, p + size).
template <class Visit>
void WalkBoxes(const unsigned char* p, std::size_t size, Visit visit) {
  std::size_t at = 0;
  // Eight bytes are the smallest box header, so a shorter tail ends the walk. The cap of 4096
  // bounds the work on data made of very many tiny boxes.
  for (int boxes = 0; at + 8 <= size && boxes < 4096; ++boxes) {
    std::uint64_t length = Big32(p + at);
    const std::uint32_t type = Big32(p + at + 4);
    std::size_t header = 8;
    // Length 1 means that the real length follows as 64 bits, making the header 16 bytes; length 0
    // means that the box runs to the end of the enclosing range.
    if (length == 1) {
      if (at + 16 > size) return;
      length = (std::uint64_t{Big32(p + at + 8)} << 32) | Big32(p + at + 12);
      header = 16;
    } else if (length == 0) {
      length = size - at;
    }
    // Requiring at least the header's size guarantees that each round moves forward, and comparing
    // with size - at avoids an overflow that at + length could have. A box that fails ends the
    // walk, but those visited before it keep their effect.
    if (length < header || length > size - at) return;
    visit(type, p + at + header, static_cast<std::size_t>(length - header));
    at += static_cast<std::size_t>(length);
  }
}

// Packs four characters in the same big-endian order as Big32, so that box types compare as plain
// numbers: "jp2h" becomes 0x6A703268. The array of 5 counts the terminating null.
constexpr std::uint32_t Tag(const char (&t)[5]) {
  return (std::uint32_t(static_cast<unsigned char>(t[0])) << 24) | (std::uint32_t(static_cast<unsigned char>(t[1])) << 16) |
         (std::uint32_t(static_cast<unsigned char>(t[2])) << 8) | std::uint32_t(static_cast<unsigned char>(t[3]));
}

// Walks two levels: the file's top boxes, then the children of jp2h. For a bare codestream the
// first four bytes read as a length above four billion, so the walk normally stops at once and the
// defaults stand.
Boxes ReadBoxes(const std::string& encoded) {
  Boxes boxes;
  const auto* p = reinterpret_cast<const unsigned char*>(encoded.data());
  WalkBoxes(p, encoded.size(), [&](std::uint32_t type, const unsigned char* body, std::size_t length) {
    if (type != Tag("jp2h")) return;
    WalkBoxes(body, length, [&](std::uint32_t inner, const unsigned char* b, std::size_t n) {
      if (inner == Tag("cdef") && n >= 2) {
        const unsigned count = Big16(b);
        // Entries are 6 bytes after a 2-byte count: channel, kind, association. The bound accepts
        // an entry only when all of it lies in the box, whatever the count claims; with n = 8 just
        // one is read.
        for (unsigned i = 0; i < count && 2 + 6 * (i + 1) <= n; ++i) {
          const unsigned char* entry = b + 2 + 6 * i;
          const unsigned kind = Big16(entry + 2);
          // Kind 1 is opacity and kind 2 premultiplied opacity. If several entries qualify, the
          // last one wins.
          if (kind == 1 || kind == 2) boxes.alphaChannel = static_cast<int>(Big16(entry));
        }
      } else if (inner == Tag("colr") && n >= 3 && !boxes.colorRead) {
        // Set before the method is looked at, so a first colr box of an unknown kind still blocks
        // later ones and leaves the color unspecified.
        boxes.colorRead = true;
        // Method 1 names an enumerated color space in the four bytes after the 3-byte prefix;
        // methods 2 and 3 carry an ICC profile there instead.
        if (b[0] == 1 && n >= 7) {
          switch (Big32(b + 3)) {
            case 12: boxes.color = JpxColor::kCmyk; break;
            case 16: boxes.color = JpxColor::kRgb; break;
            case 17: boxes.color = JpxColor::kGray; break;
            case 18: boxes.color = JpxColor::kYcc; break;
            default: break;
          }
        } else if ((b[0] == 2 || b[0] == 3) && n > 3) {
          boxes.color = JpxColor::kIcc;
          boxes.icc.assign(reinterpret_cast<const char*>(b + 3), n - 3);
        }
      } else if (inner == Tag("pclr") && n >= 3) {
        const unsigned columns = b[2];
        // The low seven bits hold the depth minus one and the top bit the sign, so 0x07 and 0x87
        // both give 8 bits.
        for (unsigned i = 0; i < columns && 3 + i < n; ++i) boxes.paletteBits.push_back((b[3 + i] & 0x7F) + 1);
      }
    });
  });
  return boxes;
}

// One decoding: the codec, its stream over the bytes and the image whose
// header it read.
struct Session {
  Input input;
  std::string errors;
  std::unique_ptr<opj_codec_t, CodecCloser> codec;
  std::unique_ptr<opj_stream_t, StreamCloser> stream;
  std::unique_ptr<opj_image_t, ImageCloser> image;
};

[[noreturn]] void Damaged() { Fail(kErrImageDataDamaged, "JPXDecode"); }

// Leaves the session with its header read and its sizes checked, ready for opj_decode. The order
// matters: the handlers are installed before setup so that no message is missed, and the stream's
// callbacks before the header is read through them.
void Open(Session& s, const std::string& encoded, bool ignorePalette) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(encoded.data());
  OPJ_CODEC_FORMAT format;
  if (encoded.size() >= sizeof kJp2Signature && std::memcmp(bytes, kJp2Signature, sizeof kJp2Signature) == 0) {
    format = OPJ_CODEC_JP2;
  } else if (encoded.size() >= sizeof kJ2kSignature && std::memcmp(bytes, kJ2kSignature, sizeof kJ2kSignature) == 0) {
    format = OPJ_CODEC_J2K;
  } else {
    Damaged();
  }
  s.codec.reset(opj::opj_create_decompress(format));
  if (s.codec == nullptr) Fail(kErrImageFilterUnsupported, "JPXDecode");  // no OpenJPEG on this system
  opj::opj_set_info_handler(s.codec.get(), &Ignore, nullptr);
  opj::opj_set_warning_handler(s.codec.get(), &Ignore, nullptr);
  opj::opj_set_error_handler(s.codec.get(), &KeepError, &s.errors);
  opj_dparameters_t parameters;
  opj::opj_set_default_decoder_parameters(&parameters);
  // With this flag OpenJPEG leaves palette indices as they are and does not apply the channel
  // definitions, so callers see the components of the codestream.
  if (ignorePalette) parameters.flags |= OPJ_DPARAMETERS_IGNORE_PCLR_CMAP_CDEF_FLAG;
  if (!opj::opj_setup_decoder(s.codec.get(), &parameters)) Damaged();
  s.input = Input{bytes, encoded.size(), 0};
  // The stream's buffer follows the file's size within limits: 500 bytes still get 4096, and 3 MB
  // get 1 MiB.
  s.stream.reset(opj::opj_stream_create(std::clamp<std::size_t>(encoded.size(), 4096, 1 << 20), OPJ_TRUE));
  if (s.stream == nullptr) Fail(kErrNoMemory);
  // The null free function leaves ownership of input with the session.
  opj::opj_stream_set_user_data(s.stream.get(), &s.input, nullptr);
  opj::opj_stream_set_user_data_length(s.stream.get(), encoded.size());
  opj::opj_stream_set_read_function(s.stream.get(), &ReadInput);
  opj::opj_stream_set_skip_function(s.stream.get(), &SkipInput);
  opj::opj_stream_set_seek_function(s.stream.get(), &SeekInput);
  opj_image_t* image = nullptr;
  const bool read = opj::opj_read_header(s.stream.get(), s.codec.get(), &image);
  // Ownership is taken before the checks below, so an image handed back along with a failure also
  // belongs to the session.
  s.image.reset(image);
  if (!read || image == nullptr || !s.errors.empty()) Damaged();
  // The edges are unsigned, so their order must be established before the subtractions below,
  // which would otherwise wrap to huge sizes.
  if (image->numcomps < 1 || image->comps == nullptr || image->x1 <= image->x0 || image->y1 <= image->y0) Damaged();
  // OpenJPEG holds every component as 32-bit values: that is what the
  // decoding costs, checked before it starts.
  if (!limits::ImageWithinBudget(image->x1 - image->x0, image->y1 - image->y0, image->numcomps, 32)) {
    Fail(kErrImageTooLarge);
  }
  for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    // A precision of 1 to 31 keeps the shifts by prec and prec - 1 in MakePlane valid and the
    // maximum at least 1, which matters because it is later a divisor.
    if (comp.prec < 1 || comp.prec > 31 || comp.dx < 1 || comp.dy < 1) Damaged();
  }
}

// The fewest resolutions any component of the default tile has.
int Resolutions(Session& s) {
  opj_codestream_info_v2_t* info = opj::opj_get_cstr_info(s.codec.get());
  // Without codestream information the answer is 1, which rules out any reduction.
  if (info == nullptr) return 1;
  // Starts above the range returned. If there are no per-component details the result is 32, and
  // the requested minimum size alone limits the reduction; DecodeJpx falls back to full size if
  // that proves too much.
  int fewest = 33;
  if (info->m_default_tile_info.tccp_info != nullptr) {
    for (OPJ_UINT32 c = 0; c < info->nbcomps; ++c) {
      fewest = std::min(fewest, static_cast<int>(info->m_default_tile_info.tccp_info[c].numresolutions));
    }
  }
  opj::opj_destroy_cstr_info(&info);
  return std::clamp(fewest, 1, 32);
}

// Divides by 2 to the power of factor, rounding up as JPEG 2000 does: 1001 at factor 1 gives 501.
// A size of at least 1 thus never drops to 0.
long Reduced(long size, int factor) { return (size + (1L << factor) - 1) >> factor; }

// Rows of samples of 1 to 16 bits, each row starting on a byte.
class RowWriter {
 public:
  RowWriter(unsigned char* out, int bits) : out_(out), bits_(bits) {}
  // Expects value to fit in bits_, since higher bits would spill into samples already buffered.
  // Samples of 16 bits go out high byte first.
  void Put(unsigned value) {
    if (bits_ == 8) {
      *out_++ = static_cast<unsigned char>(value);
    } else if (bits_ == 16) {
      *out_++ = static_cast<unsigned char>(value >> 8);
      *out_++ = static_cast<unsigned char>(value);
    } else {
      buffer_ = (buffer_ << bits_) | value;
      count_ += bits_;
      // The equality test relies on widths that divide 8, and DecodeJpx admits just 1, 2 and 4 on
      // this path. A width of 3 would step from 6 to 9 and miss it.
      if (count_ == 8) {
        *out_++ = static_cast<unsigned char>(buffer_);
        buffer_ = 0;
        count_ = 0;
      }
    }
  }
  void EndRow() {
    // Pads the last byte with zero bits on the right. Ten 1-bit samples leave two in the buffer,
    // which are shifted up by 6.
    if (count_ > 0) *out_++ = static_cast<unsigned char>(buffer_ << (8 - count_));
    buffer_ = 0;
    count_ = 0;
  }

 private:
  unsigned char* out_;
  int bits_;
  unsigned buffer_ = 0;
  int count_ = 0;
};

// A component's value at an output pixel, unsigned and within its
// precision; subsampled components are spread over the pixels they cover.
struct Plane {
  // Points into the decoded image, so a Plane is usable only while its Session lives.
  const opj_image_comp_t* comp = nullptr;
  std::vector<std::uint32_t> columns;  // output x to the component's column
  long long offset = 0;                 // added to signed values
  long long maximum = 0;
  unsigned At(std::uint32_t row, long x) const {
    long long v = comp->data[static_cast<std::size_t>(row) * comp->w + columns[static_cast<std::size_t>(x)]];
    v += offset;
    // The decoder can overshoot the nominal range. Clamping here is what lets Scaled index its
    // table with the result without a further check.
    return static_cast<unsigned>(std::clamp<long long>(v, 0, maximum));
  }
};

Plane MakePlane(const opj_image_comp_t& comp, long width) {
  Plane plane;
  plane.comp = &comp;
  plane.maximum = (1LL << comp.prec) - 1;
  // Moves signed samples to start at zero: at 8 bits the offset is 128, so -128 becomes 0 and 127
  // becomes 255.
  plane.offset = comp.sgnd ? 1LL << (comp.prec - 1) : 0;
  plane.columns.resize(static_cast<std::size_t>(width));
  for (long x = 0; x < width; ++x) {
    // Maps by proportion, taking the nearest column to the left: 3 columns over a width of 5 give
    // 0, 0, 1, 1, 2. Needs comp.w of at least 1, as comp.w - 1 is unsigned; DecodeJpx checks that
    // first.
    plane.columns[static_cast<std::size_t>(x)] =
        static_cast<std::uint32_t>(std::min<long long>(comp.w - 1, static_cast<long long>(x) * comp.w / width));
  }
  return plane;
}

std::uint32_t RowOf(const opj_image_comp_t& comp, long y, long height) {
  return static_cast<std::uint32_t>(std::min<long long>(comp.h - 1, static_cast<long long>(y) * comp.h / height));
}

// A value of the given precision at the output's bits.
std::vector<std::uint16_t> ScaleTable(const Plane& plane, int bits, bool scale) {
  const long long outMax = (1LL << bits) - 1;
  std::vector<std::uint16_t> table(static_cast<std::size_t>(plane.maximum) + 1);
  for (long long v = 0; v <= plane.maximum; ++v) {
    // Doubling both sides rounds to nearest in integers: 16 of 31 at 8 bits is (8160 + 31) / 62 =
    // 132. Without scaling, values keep their number and are capped, which suits samples that are
    // indices.
    const long long out = scale ? (v * outMax * 2 + plane.maximum) / (plane.maximum * 2) : std::min(v, outMax);
    table[static_cast<std::size_t>(v)] = static_cast<std::uint16_t>(out);
  }
  return table;
}

unsigned Scaled(const Plane& plane, const std::vector<std::uint16_t>& table, unsigned v, int bits, bool scale) {
  // An empty table means that the component is too deep for one or that the request converts YCC;
  // the value is then computed directly by the same rule.
  if (!table.empty()) return table[v];
  const long long outMax = (1LL << bits) - 1;
  if (!scale) return static_cast<unsigned>(std::min<long long>(v, outMax));
  return static_cast<unsigned>((static_cast<long double>(v) * outMax + plane.maximum / 2) / plane.maximum);
}

}  // namespace

JpxHeader ReadJpxHeader(const std::string& encoded, bool ignorePalette) {
  Session s;
  Open(s, encoded, ignorePalette);
  const opj_image_t& image = *s.image;
  JpxHeader header;
  header.width = static_cast<long>(image.x1 - image.x0);
  header.height = static_cast<long>(image.y1 - image.y0);
  const Boxes boxes = ReadBoxes(encoded);
  // A palette turns one index component into several channels, so the depths come from its
  // columns: three 8-bit columns report three channels even when the codestream has one component.
  if (!ignorePalette && !boxes.paletteBits.empty()) {
    header.precision = boxes.paletteBits;
  } else {
    for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) header.precision.push_back(static_cast<int>(image.comps[c].prec));
  }
  header.channels = static_cast<int>(header.precision.size());
  // A channel number beyond those reported is dropped, and the header keeps its default.
  if (boxes.alphaChannel >= 0 && boxes.alphaChannel < header.channels) header.alphaChannel = boxes.alphaChannel;
  // OpenJPEG tells the color space only once it decoded: the JP2 header's
  // own colr box.
  header.color = boxes.color;
  if (header.color == JpxColor::kIcc) header.icc = boxes.icc;
  return header;
}

JpxImage DecodeJpx(const std::string& encoded, const JpxRequest& request) {
  // YCC conversion reads planes 0 to 2, hence the minimum of three channels.
  if (request.channels < 1 || (request.ycc && request.channels < 3) ||
      (request.bits != 1 && request.bits != 2 && request.bits != 4 && request.bits != 8 && request.bits != 16)) {
    Fail(kErrBadParameter);
  }
  // A factor of -1 means that no reduction has been chosen yet. Both retries set it to 0 and both
  // require it to be above 0, so the loop runs at most twice.
  for (int factor = -1;;) {
    // Each attempt opens a new session, because a failed one has already consumed its stream and
    // changed its codec's state.
    Session s;
    Open(s, encoded, request.ignorePalette);
    const long width = static_cast<long>(s.image->x1 - s.image->x0);
    const long height = static_cast<long>(s.image->y1 - s.image->y0);
    if (factor < 0) {
      factor = 0;
      if (request.minWidth > 0 && request.minHeight > 0) {
        const int resolutions = Resolutions(s);
        // Takes the strongest reduction that still covers the requested minimum. For 4000 x 3000
        // with a minimum of 900 x 700 and 6 resolutions, factor 2 gives 1000 x 750 and factor 3
        // would be too narrow, so 2 is used. With n resolutions at most n - 1 halvings exist.
        while (factor + 1 < resolutions && Reduced(width, factor + 1) >= request.minWidth &&
               Reduced(height, factor + 1) >= request.minHeight) {
          ++factor;
        }
      }
    }
    if (factor > 0 && !opj::opj_set_decoded_resolution_factor(s.codec.get(), static_cast<OPJ_UINT32>(factor))) {
      factor = 0;
      continue;
    }
    const bool decoded = opj::opj_decode(s.codec.get(), s.stream.get(), s.image.get()) &&
                         opj::opj_end_decompress(s.codec.get(), s.stream.get()) && s.errors.empty();
    if (!decoded) {
      // A tile with fewer resolutions than the reduction asked for: the
      // full size instead.
      if (factor > 0) {
        factor = 0;
        continue;
      }
      Damaged();
    }
    const opj_image_t& image = *s.image;
    // The components as decoded: palettes applied, channels in the order the
    // file defines; the opacity channel the file marks, else the one asked for.
    int marked = -1;
    for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
      if (image.comps[c].alpha != 0) marked = static_cast<int>(c);
    }
    // Opacity is delivered only when asked for; a marked channel is never a color.
    const int alpha = request.alphaChannel < 0 ? -1 : marked >= 0 ? marked : request.alphaChannel;
    std::vector<int> colors;
    // Takes the first unmarked components in order: with component 0 marked as opacity and three
    // channels requested, the colors are 1, 2 and 3.
    for (int c = 0; c < static_cast<int>(image.numcomps) && static_cast<int>(colors.size()) < request.channels; ++c) {
      if (c != marked) colors.push_back(c);
    }
    if (static_cast<int>(colors.size()) < request.channels || alpha >= static_cast<int>(image.numcomps)) Damaged();
    // Repeats checks made in Open because decoding can replace the components, for instance when a
    // palette is applied, and because data, w and h are needed from here on.
    for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
      const opj_image_comp_t& comp = image.comps[c];
      if (comp.data == nullptr || comp.w == 0 || comp.h == 0 || comp.prec < 1 || comp.prec > 31) Damaged();
    }
    JpxImage out;
    out.width = Reduced(width, factor);
    out.height = Reduced(height, factor);
    // Rows are padded to whole bytes: 10 pixels of 3 channels at 1 bit are 30 bits, so 4 bytes.
    const std::uint64_t rowBytes =
        (static_cast<std::uint64_t>(out.width) * static_cast<std::uint64_t>(request.channels) * request.bits + 7) / 8;
    // Open budgeted the decoder's 32-bit components; this budgets the output, whose size and depth
    // differ, before it is allocated.
    if (!limits::ImageWithinBudget(static_cast<std::uint64_t>(out.width), static_cast<std::uint64_t>(out.height),
                                   static_cast<std::uint64_t>(request.channels), static_cast<std::uint64_t>(request.bits))) {
      Fail(kErrImageTooLarge);
    }
    out.samples.assign(static_cast<std::size_t>(rowBytes * static_cast<std::uint64_t>(out.height)), '\0');
    std::vector<Plane> planes;
    std::vector<std::vector<std::uint16_t>> tables;
    for (int c : colors) {
      planes.push_back(MakePlane(image.comps[c], out.width));
      // The tables stay parallel to planes, with an empty one as placeholder, so that one index
      // serves both.
      tables.push_back(planes.back().maximum <= 65535 && !request.ycc
                           ? ScaleTable(planes.back(), request.bits, request.scale)
                           : std::vector<std::uint16_t>());
    }
    Plane alphaPlane;
    std::vector<std::uint16_t> alphaTable;
    if (alpha >= 0) {
      alphaPlane = MakePlane(image.comps[alpha], out.width);
      // Opacity is always delivered as 8 bits over the full range, whatever request.bits and
      // request.scale say.
      if (alphaPlane.maximum <= 65535) alphaTable = ScaleTable(alphaPlane, 8, true);
      out.alpha.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), '\xFF');
    }
    const long long outMax = (1LL << request.bits) - 1;
    std::vector<unsigned> pixel(static_cast<std::size_t>(request.channels));
    for (long y = 0; y < out.height; ++y) {
      RowWriter writer(reinterpret_cast<unsigned char*>(out.samples.data()) + static_cast<std::uint64_t>(y) * rowBytes,
                       request.bits);
      std::vector<std::uint32_t> rows;
      for (const Plane& plane : planes) rows.push_back(RowOf(*plane.comp, y, out.height));
      const std::uint32_t alphaRow = alpha >= 0 ? RowOf(*alphaPlane.comp, y, out.height) : 0;
      for (long x = 0; x < out.width; ++x) {
        // Fully opaque unless a channel says otherwise, which also turns off the division by
        // opacity further down.
        unsigned a = 255;
        if (alpha >= 0) {
          const unsigned v = alphaPlane.At(alphaRow, x);
          a = Scaled(alphaPlane, alphaTable, v, 8, true);
          out.alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + static_cast<std::size_t>(x)] =
              static_cast<char>(a);
        }
        std::size_t first = 0;
        if (request.ycc) {
          double v[3];
          for (int i = 0; i < 3; ++i) {
            const Plane& plane = planes[static_cast<std::size_t>(i)];
            const double value = plane.At(rows[static_cast<std::size_t>(i)], x);
            // Luma becomes 0 to 1, and the two chroma values are centered on zero by taking off
            // half the range. At 8 bits, 128, 128, 255 gives about 0.502, 0 and 0.498, which ends
            // as RGB 255, 37, 128 after clamping.
            v[i] = i == 0 ? value / plane.maximum : (value - static_cast<double>(1LL << (plane.comp->prec - 1))) / plane.maximum;
          }
          const double rgb[3] = {v[0] + 1.402 * v[2], v[0] - 0.344136 * v[1] - 0.714136 * v[2], v[0] + 1.772 * v[1]};
          for (int i = 0; i < 3; ++i) {
            pixel[static_cast<std::size_t>(i)] = static_cast<unsigned>(std::lround(std::clamp(rgb[i], 0.0, 1.0) * outMax));
          }
          // Channels after the three converted ones, such as a fourth color, go through the
          // ordinary scaling below.
          first = 3;
        }
        for (std::size_t i = first; i < planes.size(); ++i) {
          pixel[i] = Scaled(planes[i], tables[i], planes[i].At(rows[i], x), request.bits, request.scale);
        }
        // Colors multiplied by their opacity come back to what they were.
        if (request.premultiplied && a > 0 && a < 255) {
          // An opacity of 0 is excluded because it would divide by zero, and 255 because it
          // changes nothing. With a = 128, a sample of 100 becomes 199; 200 would become 398 and
          // is capped at outMax.
          for (unsigned& p : pixel) p = static_cast<unsigned>(std::min<long long>(outMax, (p * 255LL + a / 2) / a));
        }
        for (unsigned p : pixel) writer.Put(p);
      }
      // Flushes the partial byte; without it the last samples of a row that ends inside a byte
      // would stay zero.
      writer.EndRow();
    }
    return out;
  }
}

}  // namespace kestrel::engine::images
