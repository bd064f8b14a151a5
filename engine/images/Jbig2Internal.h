// What the parts of the JBIG2 decoder share: bitmaps, a checked reader of
// segment data, the budget every part spends from, the arithmetic decoder,
// and the decoders of each kind of region that the segment reader calls.
// Everything here throws Jbig2Error for data it cannot read; Jbig2.cpp
// turns that into the engine's damaged-data error at its boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/include/KestrelImageLimits.h"

namespace kestrel::engine::images::jbig2 {

struct Jbig2Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A stream asking for more than its Budget: the image is refused as too
// large rather than as damaged.
struct Jbig2TooLarge : Jbig2Error {
  using Jbig2Error::Jbig2Error;
};

// What one stream may cost. Sizes come from the stream and are checked
// against it before anything is allocated; work counts decoded pixels
// (a region's area, once per refinement or symbol as well) so that a
// small stream cannot make the decoder run for ever.
struct Budget {
  std::uint64_t maxPixels = limits::kMaxImagePixels;  // of any one bitmap
  std::uint64_t maxSymbols = std::uint64_t{1} << 20;  // symbols a dictionary holds, exported or new
  std::uint64_t work = std::uint64_t{1} << 32;        // pixels all regions together may decode

  void Allow(std::uint64_t width, std::uint64_t height) const {
    if (width > maxPixels || height > maxPixels || width * height > maxPixels) {
      throw Jbig2TooLarge("JBIG2 bitmap larger than the image budget");
    }
  }
  void Spend(std::uint64_t pixels) {
    if (pixels > work) throw Jbig2TooLarge("JBIG2 stream decodes more than its budget");
    work -= pixels;
  }
};

enum class ComposeOp : std::uint8_t { Or = 0, And = 1, Xor = 2, Xnor = 3, Replace = 4 };

// A 1-bit bitmap as JBIG2 paints it: 1 is black. Rows start on byte
// boundaries, the first pixel in the high bit.
class Bitmap {
 public:
  Bitmap() = default;
  // All pixels 0; the caller has checked the sizes with Budget::Allow.
  Bitmap(std::uint32_t width, std::uint32_t height)
      : width_(width), height_(height), stride_((static_cast<std::size_t>(width) + 7) / 8),
        bits_(stride_ * height, 0) {}

  std::uint32_t Width() const { return width_; }
  std::uint32_t Height() const { return height_; }
  std::size_t Stride() const { return stride_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  std::uint8_t* Row(std::uint32_t y) { return bits_.data() + stride_ * y; }
  const std::uint8_t* Row(std::uint32_t y) const { return bits_.data() + stride_ * y; }
  std::vector<std::uint8_t>& Bits() { return bits_; }
  const std::vector<std::uint8_t>& Bits() const { return bits_; }

  // 0 outside the bitmap, as the coding templates read it.
  int Get(std::int64_t x, std::int64_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return (bits_[stride_ * static_cast<std::size_t>(y) + static_cast<std::size_t>(x >> 3)] >> (7 - (x & 7))) & 1;
  }
  void Set(std::uint32_t x, std::uint32_t y, int value) {
    std::uint8_t& byte = bits_[stride_ * y + (x >> 3)];
    const std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (x & 7));
    byte = value ? static_cast<std::uint8_t>(byte | bit) : static_cast<std::uint8_t>(byte & ~bit);
  }
  // An empty bitmap has no storage to fill (its data pointer may be null).
  void Fill(int value) {
    if (!bits_.empty()) std::memset(bits_.data(), value ? 0xff : 0, bits_.size());
  }

  // source drawn with its top left at (x, y) of this bitmap, clipped to it.
  void Compose(const Bitmap& source, std::int64_t x, std::int64_t y, ComposeOp op);
  // Rows added at the bottom up to height in all (a page of unknown height
  // grows by stripes), filled with value; never shrinks.
  void Grow(std::uint32_t height, int value);

 private:
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::size_t stride_ = 0;
  std::vector<std::uint8_t> bits_;
};

// Big-endian reads from one segment's data, checked against its end.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t Remaining() const { return size_ - pos_; }
  std::size_t Position() const { return pos_; }
  const std::uint8_t* Here() const { return data_ + pos_; }
  void Need(std::size_t n) const {
    if (n > size_ - pos_) throw Jbig2Error("JBIG2 segment data cut short");
  }
  void Skip(std::size_t n) {
    Need(n);
    pos_ += n;
  }
  std::uint8_t U8() {
    Need(1);
    return data_[pos_++];
  }
  std::int8_t S8() { return static_cast<std::int8_t>(U8()); }
  std::uint16_t U16() {
    Need(2);
    const std::uint16_t v = static_cast<std::uint16_t>((data_[pos_] << 8) | data_[pos_ + 1]);
    pos_ += 2;
    return v;
  }
  std::uint32_t U32() {
    Need(4);
    const std::uint32_t v = (std::uint32_t{data_[pos_]} << 24) | (std::uint32_t{data_[pos_ + 1]} << 16) |
                            (std::uint32_t{data_[pos_ + 2]} << 8) | std::uint32_t{data_[pos_ + 3]};
    pos_ += 4;
    return v;
  }
  std::int32_t S32() { return static_cast<std::int32_t>(U32()); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The MQ coder's probability states: the LPS interval, the next state
// after an MPS or an LPS, and whether an LPS swaps the MPS.
struct MqState {
  std::uint16_t qe;
  std::uint8_t nmps;
  std::uint8_t nlps;
  std::uint8_t switchMps;
};
inline constexpr MqState kMqStates[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},  {0x0521, 5, 29, 0},
    {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},  {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0},
    {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0}, {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1},
    {0x5401, 16, 14, 0}, {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0}, {0x1C01, 25, 22, 0},
    {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0}, {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0},
    {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0}, {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0},
    {0x02A1, 36, 33, 0}, {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0}, {0x0005, 45, 42, 0},
    {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

// The MQ arithmetic decoder over one run of coded data. Each context is
// one byte: its state index times two plus its more probable symbol.
// Past the end of the data it reads 0xFF bytes, as the coder's end allows.
class ArithDecoder {
 public:
  ArithDecoder(const std::uint8_t* data, std::size_t size);
  int Decode(std::uint8_t& context);
  // Bytes of the data the decoder has read so far.
  std::size_t Consumed() const;

 private:
  void ByteIn();
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::uint32_t c_ = 0;
  std::uint32_t a_ = 0;
  int ct_ = 0;
};

using Contexts = std::vector<std::uint8_t>;

// A generic region's coding: MMR, or arithmetic with a template (0 to 3),
// typical prediction and adaptive pixels (four pairs for template 0, the
// first pair otherwise). skip, when given, marks pixels left 0 unread.
struct GenericParams {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int templ = 0;
  bool tpgdon = false;
  const Bitmap* skip = nullptr;
  std::int16_t at[8] = {};  // a pattern dictionary's first reaches one pattern (up to 255) left
};

// Contexts a template needs: 65,536 for template 0, 8,192 for 1, 1,024 for
// 2 and 3. A caller that keeps contexts between regions sizes them so.
std::size_t GenericContextCount(int templ);
Bitmap DecodeGeneric(const GenericParams& params, ArithDecoder& decoder, Contexts& contexts, Budget& budget);
// MMR coded rows of width pixels; reads at most the reader's data and
// leaves it after the rows (and the end-of-block code, when present).
Bitmap DecodeMmr(std::uint32_t width, std::uint32_t height, Reader& data, Budget& budget);

// A generic refinement region over reference, which sits at (dx, dy)
// relative to the new bitmap; template 0 or 1, its adaptive pixels (two
// pairs for template 0) and typical prediction.
struct RefinementParams {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int templ = 0;
  bool tpgron = false;
  const Bitmap* reference = nullptr;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::int8_t at[4] = {};
};
// 8,192 contexts for template 0, 1,024 for template 1.
std::size_t RefinementContextCount(int templ);
Bitmap DecodeRefinement(const RefinementParams& params, ArithDecoder& decoder, Contexts& contexts, Budget& budget);

// A region segment's information field.
struct RegionInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  ComposeOp op = ComposeOp::Or;
};

struct HuffmanTable;   // the text parts' own (a table segment's, or a standard one)
struct SymbolContexts;  // a symbol dictionary's coding state, kept when it asks

// What a segment leaves for the segments that refer to it.
struct Stored {
  std::uint8_t type = 0;
  std::vector<Bitmap> symbols;               // a symbol dictionary's exported symbols
  std::shared_ptr<SymbolContexts> retained;  // its contexts, when it retained them
  std::vector<Bitmap> patterns;              // a pattern dictionary's patterns
  std::shared_ptr<HuffmanTable> table;       // a table segment's code table
};
// The stored results of the segments a segment refers to, in the order
// its header names them (segments that left nothing are not listed).
using Referred = std::vector<const Stored*>;

// Each reads the segment's data after its header (after the region
// information for regions), and checks every size before it allocates.
Stored DecodeSymbolDictionary(Reader& data, const Referred& referred, Budget& budget);
Bitmap DecodeTextRegion(const RegionInfo& region, Reader& data, const Referred& referred, Budget& budget);
Stored DecodeTableSegment(Reader& data);
Stored DecodePatternDictionary(Reader& data, Budget& budget);
Bitmap DecodeHalftoneRegion(const RegionInfo& region, Reader& data, const Referred& referred, Budget& budget);

}  // namespace kestrel::engine::images::jbig2
