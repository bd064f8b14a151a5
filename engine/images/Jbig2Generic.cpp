// Bitmap composition, generic regions (arithmetic coding, the four
// templates, typical prediction, adaptive pixels) and generic refinement.
#include <algorithm>
#include <array>

#include "engine/images/Jbig2Internal.h"

namespace kestrel::engine::images::jbig2 {

namespace {

// Eight bits of a row from bit position s on (s may start before the row:
// those bits are 0). The caller keeps s below the row's width.
std::uint32_t SourceByte(const std::uint8_t* row, std::size_t stride, std::int64_t s) {
  // ComposeRows passes at least -7 here, as its first byte starts at most seven bits before the
  // drawn columns. With s = -3 the result is three 0 bits, then the top five bits of the row.
  if (s < 0) return std::uint32_t{row[0]} >> (-s);
  const std::size_t i = static_cast<std::size_t>(s >> 3);
  const unsigned shift = static_cast<unsigned>(s & 7);
  // Two neighbouring bytes hold any unaligned eight bits; past the end of the row the second
  // counts as 0 and is not read.
  const std::uint32_t pair = (std::uint32_t{row[i]} << 8) | (i + 1 < stride ? row[i + 1] : 0u);
  return ((pair << shift) >> 8) & 0xFF;
}

// Merges source bits v into the destination byte d where mask is 1 and leaves the other bits of d
// alone. The inverted masks set bits above the eighth, which the final cast drops.
template <ComposeOp Op>
std::uint8_t Combine(std::uint8_t d, std::uint32_t v, std::uint32_t mask) {
  std::uint32_t r;
  if constexpr (Op == ComposeOp::Or) {
    r = d | (v & mask);
  } else if constexpr (Op == ComposeOp::And) {
    // Ones outside the mask are what keeps those bits of d under And.
    r = d & (v | ~mask);
  } else if constexpr (Op == ComposeOp::Xor) {
    r = d ^ (v & mask);
  } else if constexpr (Op == ComposeOp::Xnor) {
    r = (d & ~mask) | (~(d ^ v) & mask);
  } else {
    r = (d & ~mask) | (v & mask);
  }
  return static_cast<std::uint8_t>(r);
}

// The rows of source drawn at (x, y) over the clipped columns [x0, x1) and
// rows [y0, y1): the bytes at either end masked, those between whole.
template <ComposeOp Op>
void ComposeRows(Bitmap& dest, const Bitmap& source, std::int64_t x, std::int64_t y, std::int64_t x0, std::int64_t x1,
                 std::int64_t y0, std::int64_t y1) {
  const std::int64_t b0 = x0 >> 3;
  const std::int64_t b1 = (x1 - 1) >> 3;
  // How far the source lags behind destination byte boundaries, the same for every whole byte.
  // With x = 3 and b0 = 0 it is 5: destination byte 1 starts at source bit 5, so it takes the low
  // three bits of source byte 0 and the top five of byte 1.
  const unsigned shift = static_cast<unsigned>((b0 * 8 - x) & 7);
  for (std::int64_t row = y0; row < y1; ++row) {
    std::uint8_t* d = dest.Row(static_cast<std::uint32_t>(row));
    const std::uint8_t* s = source.Row(static_cast<std::uint32_t>(row - y));
    auto edge = [&](std::int64_t b) {
      const std::int64_t lo = std::max(x0, b * 8);
      const std::int64_t hi = std::min(x1, b * 8 + 8);
      // Ones for the columns [lo, hi) of byte b, the leftmost pixel in the high bit. Columns 3 to
      // 5 of byte 0 give 0x1F & 0xFC = 0x1C.
      const std::uint32_t mask = (0xFFu >> (lo - b * 8)) & (0xFFu << (b * 8 + 8 - hi)) & 0xFFu;
      d[b] = Combine<Op>(d[b], SourceByte(s, source.Stride(), b * 8 - x), mask);
    };
    edge(b0);
    if (b1 > b0 + 1) {
      // Whole bytes: every source bit they take lies in the source row.
      std::uint8_t* out = d + b0 + 1;
      const std::size_t count = static_cast<std::size_t>(b1 - b0 - 1);
      const std::uint8_t* in = s + static_cast<std::size_t>(((b0 + 1) * 8 - x) >> 3);
      if (shift == 0) {
        for (std::size_t i = 0; i < count; ++i) out[i] = Combine<Op>(out[i], in[i], 0xFF);
      } else {
        for (std::size_t i = 0; i < count; ++i) {
          const std::uint32_t v = ((std::uint32_t{in[i]} << shift) | (std::uint32_t{in[i + 1]} >> (8 - shift))) & 0xFF;
          out[i] = Combine<Op>(out[i], v, 0xFF);
        }
      }
    }
    // When the span lies within one byte, the first call has already masked both ends; a second
    // one would undo an Xor.
    if (b1 != b0) edge(b1);
  }
}

// Rows as one byte a pixel with zero margins wide enough for any adaptive
// pixel, so that the templates read past either edge without tests.
constexpr std::int64_t kMargin = 136;

// How a template's context number is put together: each window holds the given number of pixels of
// its row, the rightmost in its lowest bit, and is shifted to its place. The current row's window
// sits at bit 0, and the adaptive pixels fill the bits left between the windows.
struct GenericShape {
  int bits2, right2, shift2;  // the row two above: width, reach right, place
  int bits1, right1, shift1;  // the row above
  int bits0;                  // the pixels decoded before on this row
  int atCount;
  int atShift[4];
  std::uint16_t typical;  // the context of the typical-prediction bit
};

// The bits of a template must not overlap and must fill the range that GenericContextCount gives.
// In the first, the windows take bits 0-3, 5-9 and 12-14 and the adaptive pixels 4, 10, 11 and 15:
// 16 bits, 65536 contexts. The nominal shapes below give every pixel the same bit, so both forms
// yield the same context numbers.
constexpr GenericShape kShapes[4] = {
    {3, 1, 12, 5, 2, 5, 4, 4, {4, 10, 11, 15}, 0x9B25},
    {4, 2, 9, 5, 2, 4, 3, 1, {3, 0, 0, 0}, 0x0795},
    {3, 1, 7, 4, 1, 3, 2, 1, {2, 0, 0, 0}, 0x00E5},
    {0, 0, 0, 5, 1, 5, 4, 1, {4, 0, 0, 0}, 0x0195},
};
// With the adaptive pixels where they usually are, they extend the windows
// of the rows above and the context is three windows side by side.
constexpr GenericShape kNominalShapes[4] = {
    {5, 2, 11, 7, 3, 4, 4, 0, {}, 0x9B25},
    {4, 2, 9, 6, 3, 3, 3, 0, {}, 0x0795},
    {3, 1, 7, 5, 2, 2, 2, 0, {}, 0x00E5},
    {0, 0, 0, 6, 2, 4, 4, 0, {}, 0x0195},
};
// Pairs of x and y offsets. Templates 1 to 3 have a single adaptive pixel, so the zeros after
// their first pair are not compared.
constexpr std::int16_t kNominalAt[4][8] = {
    {3, -1, -3, -1, 2, -2, -2, -2}, {3, -1}, {2, -1}, {2, -1}};

// Tells whether the faster nominal shapes apply. The comparison is bytewise, so the elements of
// p.at must have the same type as those of the table.
bool NominalAt(const GenericParams& p) {
  const int count = p.templ == 0 ? 8 : 2;
  return std::memcmp(p.at, kNominalAt[p.templ], static_cast<std::size_t>(count) * sizeof p.at[0]) == 0;
}

// Packs columns 0 to right - 1, so that the first step of the pixel loop shifts in column right
// and the window is in place for x = 0. With right = 2 it holds columns 0 and 1, and x = 0 adds
// column 2. The columns left of the row are 0 and need no loading.
std::uint32_t StartWindow(const std::uint8_t* line, int right) {
  std::uint32_t w = 0;
  for (int k = 0; k < right; ++k) w = (w << 1) | line[k];
  return w;
}

// Decodes row by row from three unpacked lines: the current one and the two above. Each black
// pixel is written twice, to the line that later contexts read and to the packed row of out. The
// caller must have sized contexts for template T, as the lookups are not checked, and p.skip must
// be set when Skip is true.
template <int T, bool Nominal, bool Skip>
void DecodeGenericRows(const GenericParams& p, ArithDecoder& decoder, Contexts& contexts, Bitmap& out) {
  constexpr GenericShape s = Nominal ? kNominalShapes[T] : kShapes[T];
  const std::uint32_t width = p.width;
  // The usual adaptive pixels reach at most four columns to either side:
  // small margins keep the rows of a symbol's bitmap small.
  constexpr std::int64_t margin = Nominal ? 4 : kMargin;
  const std::size_t lineSize = static_cast<std::size_t>(width) + 2 * margin;
  std::vector<std::uint8_t> storage(lineSize * 3, 0);
  std::uint8_t* lines[3] = {storage.data(), storage.data() + lineSize, storage.data() + 2 * lineSize};
  std::uint8_t* ctx = contexts.data();
  int ltp = 0;
  for (std::uint32_t y = 0; y < p.height; ++y) {
    std::uint8_t* l0 = lines[0] + margin;
    const std::uint8_t* l1 = lines[1] + margin;
    const std::uint8_t* l2 = lines[2] + margin;
    std::uint8_t* row = out.Row(y);
    bool copied = false;
    if (p.tpgdon) {
      // The decoded bit says whether prediction changes, not whether it is on. Bits 1, 0, 1 on
      // three rows mean copy, copy, decode.
      ltp ^= decoder.Decode(ctx[s.typical]);
      if (ltp) {
        if (y > 0) std::memcpy(row, out.Row(y - 1), out.Stride());
        // The unpacked line has to follow the packed row, since the contexts of the next two rows
        // are built from it. For row 0 the line above is all zeros.
        std::memcpy(l0, l1, width);
        copied = true;
      }
    }
    if (!copied) {
      // Where each adaptive pixel is read from on this row.
      const std::uint8_t* atLine[4] = {};
      std::int64_t atDx[4] = {};
      std::int64_t atDy[4] = {};
      // Rows further up than two are no longer unpacked; their pointer stays null and the pixel is
      // fetched from out instead.
      for (int i = 0; i < s.atCount; ++i) {
        atDx[i] = p.at[2 * i];
        atDy[i] = p.at[2 * i + 1];
        if (atDy[i] == 0) atLine[i] = l0;
        else if (atDy[i] == -1) atLine[i] = l1;
        else if (atDy[i] == -2) atLine[i] = l2;
      }
      std::uint32_t w2 = s.bits2 ? StartWindow(l2, s.right2) : 0;
      std::uint32_t w1 = StartWindow(l1, s.right1);
      std::uint32_t w0 = 0;
      constexpr std::uint32_t mask2 = (1u << s.bits2) - 1;
      constexpr std::uint32_t mask1 = (1u << s.bits1) - 1;
      constexpr std::uint32_t mask0 = (1u << s.bits0) - 1;
      for (std::uint32_t x = 0; x < width; ++x) {
        // The windows on the rows above move before the skip test, so that they stay aligned with
        // x across skipped pixels.
        if constexpr (s.bits2 > 0) w2 = ((w2 << 1) | l2[x + s.right2]) & mask2;
        w1 = ((w1 << 1) | l1[x + s.right1]) & mask1;
        // A skipped pixel takes no decision from the decoder. It stays 0 and enters the current
        // row's window as 0, just as later contexts expect.
        if (Skip && p.skip->Get(x, y)) {
          w0 = (w0 << 1) & mask0;
          continue;
        }
        std::uint32_t cx = (w2 << s.shift2) | (w1 << s.shift1) | w0;
        for (int i = 0; i < s.atCount; ++i) {
          const std::uint32_t bit =
              atLine[i] ? atLine[i][static_cast<std::int64_t>(x) + atDx[i]]
                        : static_cast<std::uint32_t>(out.Get(static_cast<std::int64_t>(x) + atDx[i],
                                                             static_cast<std::int64_t>(y) + atDy[i]));
          cx |= bit << s.atShift[i];
        }
        const int pixel = decoder.Decode(ctx[cx]);
        w0 = ((w0 << 1) | static_cast<std::uint32_t>(pixel)) & mask0;
        if (pixel) {
          // Set before the next pixel is decoded, because an adaptive pixel on the current row may
          // read it from this line.
          l0[x] = 1;
          row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80u >> (x & 7)));
        }
      }
    }
    // The row two above leaves; its storage takes the next row.
    std::uint8_t* oldest = lines[2];
    lines[2] = lines[1];
    lines[1] = lines[0];
    lines[0] = oldest;
    // Decoding writes only the ones, so pixels left from an older row would otherwise turn up in
    // later contexts.
    std::memset(oldest, 0, lineSize);
  }
}

// Rows wider than this are decoded pixel by pixel from the bitmaps
// themselves, so that unpacked rows never cost more memory than a bitmap.
constexpr std::uint32_t kWideRow = 1u << 17;

// A neighbour's offset from the pixel being decoded and the context bit it supplies. The bits must
// agree with kShapes, which supplies the adaptive pixels' places and the typical-prediction
// context for the same numbering.
struct TemplatePixel {
  std::int8_t dx, dy;
  std::uint8_t bit;
};
// The fixed pixels of each template and their places in the context.
constexpr TemplatePixel kFixed[4][12] = {
    {{-1, 0, 0}, {-2, 0, 1}, {-3, 0, 2}, {-4, 0, 3}, {2, -1, 5}, {1, -1, 6}, {0, -1, 7}, {-1, -1, 8}, {-2, -1, 9},
     {1, -2, 12}, {0, -2, 13}, {-1, -2, 14}},
    {{-1, 0, 0}, {-2, 0, 1}, {-3, 0, 2}, {2, -1, 4}, {1, -1, 5}, {0, -1, 6}, {-1, -1, 7}, {-2, -1, 8}, {2, -2, 9},
     {1, -2, 10}, {0, -2, 11}, {-1, -2, 12}},
    {{-1, 0, 0}, {-2, 0, 1}, {1, -1, 3}, {0, -1, 4}, {-1, -1, 5}, {-2, -1, 6}, {1, -2, 7}, {0, -2, 8}, {-1, -2, 9}},
    {{-1, 0, 0}, {-2, 0, 1}, {-3, 0, 2}, {-4, 0, 3}, {1, -1, 5}, {0, -1, 6}, {-1, -1, 7}, {-2, -1, 8}, {-3, -1, 9}},
};
// Templates 2 and 3 fill only nine of the twelve slots. The zeroed rest must not be read: they
// would stand for the current pixel itself at bit 0.
constexpr int kFixedCount[4] = {12, 12, 9, 9};

// Gives the same context numbers as DecodeGenericRows but gathers each neighbour from out, which
// is slower and needs no unpacked lines. DecodeGeneric comes here for rows above kWideRow and for
// adaptive pixels beyond kMargin columns.
void DecodeGenericWide(const GenericParams& p, ArithDecoder& decoder, Contexts& contexts, Bitmap& out) {
  const GenericShape& s = kShapes[p.templ];
  std::uint8_t* ctx = contexts.data();
  int ltp = 0;
  for (std::int64_t y = 0; y < p.height; ++y) {
    if (p.tpgdon) {
      ltp ^= decoder.Decode(ctx[s.typical]);
      if (ltp) {
        if (y > 0) std::memcpy(out.Row(static_cast<std::uint32_t>(y)), out.Row(static_cast<std::uint32_t>(y - 1)), out.Stride());
        // A predicted row uses up its one prediction decision and nothing more.
        continue;
      }
    }
    for (std::int64_t x = 0; x < p.width; ++x) {
      if (p.skip && p.skip->Get(x, y)) continue;
      std::uint32_t cx = 0;
      for (int i = 0; i < kFixedCount[p.templ]; ++i) {
        const TemplatePixel& t = kFixed[p.templ][i];
        cx |= static_cast<std::uint32_t>(out.Get(x + t.dx, y + t.dy)) << t.bit;
      }
      for (int i = 0; i < s.atCount; ++i) {
        cx |= static_cast<std::uint32_t>(out.Get(x + p.at[2 * i], y + p.at[2 * i + 1])) << s.atShift[i];
      }
      if (decoder.Decode(ctx[cx])) out.Set(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 1);
    }
  }
}

// Refinement of rows too wide to unpack, pixel by pixel.
void DecodeRefinementWide(const RefinementParams& params, ArithDecoder& decoder, Contexts& contexts, Bitmap& out) {
  const Bitmap& ref = *params.reference;
  const std::int64_t rdx = params.dx;
  const std::int64_t rdy = params.dy;
  // The context where only the reference pixel under the current one is set: bit 8 in template 0,
  // bit 7 in template 1.
  const std::uint16_t typical = params.templ == 0 ? 0x0100 : 0x0080;
  std::uint8_t* ctx = contexts.data();
  int ltp = 0;
  for (std::int64_t y = 0; y < params.height; ++y) {
    if (params.tpgron) ltp ^= decoder.Decode(ctx[typical]);
    // Reference pixel (0, 0) lies at (dx, dy) of the new bitmap, so the offsets are subtracted to
    // get from new to reference coordinates.
    const std::int64_t ry = y - rdy;
    for (std::int64_t x = 0; x < params.width; ++x) {
      const std::int64_t rx = x - rdx;
      if (ltp) {
        // Where the reference is uniform around the pixel, the pixel
        // takes its value unread.
        const int first = ref.Get(rx - 1, ry - 1);
        bool uniform = true;
        // The inner break leaves one row of the 3 x 3 block only; the test of uniform here ends
        // the outer loop.
        for (int j = -1; j <= 1 && uniform; ++j) {
          for (int i = -1; i <= 1; ++i) {
            if (ref.Get(rx + i, ry + j) != first) {
              uniform = false;
              break;
            }
          }
        }
        if (uniform) {
          if (first) out.Set(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 1);
          continue;
        }
      }
      std::uint32_t cx;
      // Bits 0 to 3 come from pixels already decoded, the rest from the reference around the same
      // spot. Template 0 has 13 bits, two of them adaptive: at[0] and at[1] point into the new
      // bitmap, at[2] and at[3] into the reference. Template 1 has 10 bits and no adaptive pixel.
      if (params.templ == 0) {
        cx = static_cast<std::uint32_t>(out.Get(x - 1, y)) | (out.Get(x + 1, y - 1) << 1) | (out.Get(x, y - 1) << 2) |
             (out.Get(x + params.at[0], y + params.at[1]) << 3) | (ref.Get(rx + 1, ry + 1) << 4) |
             (ref.Get(rx, ry + 1) << 5) | (ref.Get(rx - 1, ry + 1) << 6) | (ref.Get(rx + 1, ry) << 7) |
             (ref.Get(rx, ry) << 8) | (ref.Get(rx - 1, ry) << 9) | (ref.Get(rx + 1, ry - 1) << 10) |
             (ref.Get(rx, ry - 1) << 11) | (ref.Get(rx + params.at[2], ry + params.at[3]) << 12);
      } else {
        cx = static_cast<std::uint32_t>(out.Get(x - 1, y)) | (out.Get(x + 1, y - 1) << 1) | (out.Get(x, y - 1) << 2) |
             (out.Get(x - 1, y - 1) << 3) | (ref.Get(rx + 1, ry + 1) << 4) | (ref.Get(rx, ry + 1) << 5) |
             (ref.Get(rx + 1, ry) << 6) | (ref.Get(rx, ry) << 7) | (ref.Get(rx - 1, ry) << 8) |
             (ref.Get(rx, ry - 1) << 9);
      }
      if (decoder.Decode(ctx[cx])) out.Set(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 1);
    }
  }
}

}  // namespace

// Draws source with its top left corner at (x, y), which may be negative or lie past the edges:
// only the overlap is touched. Choosing the operator here, once, keeps the test out of the byte
// loops.
void Bitmap::Compose(const Bitmap& source, std::int64_t x, std::int64_t y, ComposeOp op) {
  if (source.Empty() || Empty()) return;
  const std::int64_t x0 = std::max<std::int64_t>(x, 0);
  const std::int64_t x1 = std::min<std::int64_t>(x + source.Width(), width_);
  const std::int64_t y0 = std::max<std::int64_t>(y, 0);
  const std::int64_t y1 = std::min<std::int64_t>(y + source.Height(), height_);
  // ComposeRows needs at least one column, since it handles the first byte of each row without a
  // test.
  if (x0 >= x1 || y0 >= y1) return;
  switch (op) {
    case ComposeOp::Or: ComposeRows<ComposeOp::Or>(*this, source, x, y, x0, x1, y0, y1); break;
    case ComposeOp::And: ComposeRows<ComposeOp::And>(*this, source, x, y, x0, x1, y0, y1); break;
    case ComposeOp::Xor: ComposeRows<ComposeOp::Xor>(*this, source, x, y, x0, x1, y0, y1); break;
    case ComposeOp::Xnor: ComposeRows<ComposeOp::Xnor>(*this, source, x, y, x0, x1, y0, y1); break;
    default: ComposeRows<ComposeOp::Replace>(*this, source, x, y, x0, x1, y0, y1); break;
  }
}

// Adds rows at the bottom and never shrinks. The stride stays the same, so existing rows keep
// their place; a nonzero value fills the new rows with ones, bits beyond the width included.
void Bitmap::Grow(std::uint32_t height, int value) {
  if (height <= height_) return;
  bits_.resize(stride_ * height, value ? 0xFF : 0);
  height_ = height;
}

// Two to the number of context bits: 16, 13 and 10, the last for templates 2 and 3.
std::size_t GenericContextCount(int templ) {
  switch (templ) {
    case 0: return 65536;
    case 1: return 8192;
    default: return 1024;
  }
}

// Checks the template and charges the budget before the bitmap is allocated, then picks the row
// decoder. The contexts belong to the caller and are changed by decoding, so passing them again
// carries on with the statistics learnt so far.
Bitmap DecodeGeneric(const GenericParams& params, ArithDecoder& decoder, Contexts& contexts, Budget& budget) {
  if (params.templ < 0 || params.templ > 3) throw Jbig2Error("JBIG2 generic region template out of range");
  budget.Allow(params.width, params.height);
  // Widened first, so that the product of two 32-bit sizes cannot overflow.
  budget.Spend(std::uint64_t{params.width} * params.height);
  Bitmap out(params.width, params.height);
  if (out.Empty()) return out;
  const std::size_t need = GenericContextCount(params.templ);
  // Only ever enlarged: contexts already adapted keep their state, and new ones start at 0.
  if (contexts.size() < need) contexts.resize(need, 0);
  // Adaptive pixels beyond the rows' margins are read from the bitmap.
  bool farAt = false;
  // Only the x offsets matter here, as an adaptive pixel too many rows up is read from the bitmap
  // anyway. An offset of exactly kMargin still fits: from the last column it reaches the last
  // margin byte.
  for (int i = 0; i < (params.templ == 0 ? 4 : 1); ++i) farAt = farAt || params.at[2 * i] < -kMargin || params.at[2 * i] > kMargin;
  if (params.width > kWideRow || farAt) {
    DecodeGenericWide(params, decoder, contexts, out);
    return out;
  }
  const bool nominal = NominalAt(params);
  const bool skip = params.skip != nullptr;
  // Four variants per template: template 2 with the usual adaptive pixels and no skip bitmap is 2
  // * 4 + 2 = case 10.
  switch (params.templ * 4 + (nominal ? 2 : 0) + (skip ? 1 : 0)) {
    case 0: DecodeGenericRows<0, false, false>(params, decoder, contexts, out); break;
    case 1: DecodeGenericRows<0, false, true>(params, decoder, contexts, out); break;
    case 2: DecodeGenericRows<0, true, false>(params, decoder, contexts, out); break;
    case 3: DecodeGenericRows<0, true, true>(params, decoder, contexts, out); break;
    case 4: DecodeGenericRows<1, false, false>(params, decoder, contexts, out); break;
    case 5: DecodeGenericRows<1, false, true>(params, decoder, contexts, out); break;
    case 6: DecodeGenericRows<1, true, false>(params, decoder, contexts, out); break;
    case 7: DecodeGenericRows<1, true, true>(params, decoder, contexts, out); break;
    case 8: DecodeGenericRows<2, false, false>(params, decoder, contexts, out); break;
    case 9: DecodeGenericRows<2, false, true>(params, decoder, contexts, out); break;
    case 10: DecodeGenericRows<2, true, false>(params, decoder, contexts, out); break;
    case 11: DecodeGenericRows<2, true, true>(params, decoder, contexts, out); break;
    case 12: DecodeGenericRows<3, false, false>(params, decoder, contexts, out); break;
    case 13: DecodeGenericRows<3, false, true>(params, decoder, contexts, out); break;
    case 14: DecodeGenericRows<3, true, false>(params, decoder, contexts, out); break;
    default: DecodeGenericRows<3, true, true>(params, decoder, contexts, out); break;
  }
  return out;
}

std::size_t RefinementContextCount(int templ) { return templ == 0 ? 8192 : 1024; }

// Decodes a bitmap as a correction of params.reference, with contexts drawn from both. Two
// unpacked lines follow the new bitmap and three the reference, already shifted by dx and dy, so
// that the same column index serves all five.
Bitmap DecodeRefinement(const RefinementParams& params, ArithDecoder& decoder, Contexts& contexts, Budget& budget) {
  if (params.templ < 0 || params.templ > 1) throw Jbig2Error("JBIG2 refinement template out of range");
  if (!params.reference) throw Jbig2Error("JBIG2 refinement without a reference bitmap");
  budget.Allow(params.width, params.height);
  budget.Spend(std::uint64_t{params.width} * params.height);
  Bitmap out(params.width, params.height);
  if (out.Empty()) return out;
  const std::size_t need = RefinementContextCount(params.templ);
  if (contexts.size() < need) contexts.resize(need, 0);
  if (params.width > kWideRow) {
    DecodeRefinementWide(params, decoder, contexts, out);
    return out;
  }
  const Bitmap& ref = *params.reference;
  const std::int64_t rdx = params.dx;
  const std::int64_t rdy = params.dy;
  const std::int64_t width = params.width;
  const bool t0 = params.templ == 0;
  const std::uint16_t typical = t0 ? 0x0100 : 0x0080;
  std::uint8_t* ctx = contexts.data();

  // Rows as one byte a pixel in the new bitmap's columns, with margins for
  // the adaptive pixels: the new rows y - 1 and y, and the reference rows
  // that sit at y - 1, y and y + 1.
  bool nearAt = true;
  // With offsets of at most three columns, four zero columns on either side cover every read from
  // the lines, including the windows' look at x + 1.
  for (const std::int8_t a : params.at) nearAt = nearAt && a >= -3 && a <= 3;
  const std::int64_t margin = nearAt ? 4 : kMargin;
  const std::size_t lineSize = static_cast<std::size_t>(width) + 2 * static_cast<std::size_t>(margin);
  std::vector<std::uint8_t> storage(lineSize * 5, 0);
  std::uint8_t* cur[2] = {storage.data(), storage.data() + lineSize};  // y - 1, y
  std::uint8_t* refs[3] = {storage.data() + 2 * lineSize, storage.data() + 3 * lineSize,
                           storage.data() + 4 * lineSize};  // y - 1, y, y + 1
  // Unpacks the reference row lying under row y of the new bitmap; where the reference has no
  // pixel the line stays 0. With dx = 5 and a reference 10 pixels wide, columns 5 to 14 are
  // filled.
  auto loadReference = [&](std::uint8_t* line, std::int64_t y) {
    std::memset(line, 0, lineSize);
    const std::int64_t ry = y - rdy;
    if (ry < 0 || ry >= ref.Height()) return;
    const std::uint8_t* row = ref.Row(static_cast<std::uint32_t>(ry));
    // The reference may start left of the new bitmap. Its pixels are kept as far out as the margin
    // goes, since windows and adaptive pixels read them there.
    const std::int64_t from = std::max<std::int64_t>(-margin, rdx);
    const std::int64_t to = std::min<std::int64_t>(width + margin, rdx + ref.Width());
    for (std::int64_t x = from; x < to; ++x) {
      const std::int64_t rx = x - rdx;
      line[x + margin] = (row[rx >> 3] >> (7 - (rx & 7))) & 1;
    }
  };
  loadReference(refs[0], -1);
  loadReference(refs[1], 0);
  loadReference(refs[2], 1);

  // The adaptive pixels: read from the lines when they fall in them.
  const std::int64_t at1x = params.at[0], at1y = params.at[1];
  const std::int64_t at2x = params.at[2], at2y = params.at[3];
  int ltp = 0;
  for (std::int64_t y = 0; y < params.height; ++y) {
    // Unlike in a generic region, prediction does not settle the whole row: pixels over a mixed
    // part of the reference are still decoded.
    if (params.tpgron) ltp ^= decoder.Decode(ctx[typical]);
    const std::uint8_t* c1 = cur[0] + margin;
    std::uint8_t* c0 = cur[1] + margin;
    const std::uint8_t* rm = refs[0] + margin;
    const std::uint8_t* r0 = refs[1] + margin;
    const std::uint8_t* rp = refs[2] + margin;
    // Other row offsets have no line and are read from the bitmaps, the first pixel from the new
    // one and the second from the reference.
    const std::uint8_t* at1Line = at1y == 0 ? c0 : at1y == -1 ? c1 : nullptr;
    const std::uint8_t* at2Line = at2y == -1 ? rm : at2y == 0 ? r0 : at2y == 1 ? rp : nullptr;
    std::uint8_t* row = out.Row(static_cast<std::uint32_t>(y));
    // Three-pixel windows centred on x of the rows above and of the
    // reference, and the pixel decoded last.
    std::uint32_t wc = c1[0];
    std::uint32_t wm = (rm[-1] << 1) | rm[0], w0 = (r0[-1] << 1) | r0[0], wp = (rp[-1] << 1) | rp[0];
    std::uint32_t last = 0;
    for (std::int64_t x = 0; x < width; ++x) {
      wc = ((wc << 1) | c1[x + 1]) & 7;
      wm = ((wm << 1) | rm[x + 1]) & 7;
      w0 = ((w0 << 1) | r0[x + 1]) & 7;
      wp = ((wp << 1) | rp[x + 1]) & 7;
      int pixel;
      if (ltp && (wm | w0 | wp) == 0) {
        pixel = 0;  // where the reference is uniform, the pixel takes its value unread
      } else if (ltp && (wm & w0 & wp) == 7) {
        pixel = 1;
      } else {
        std::uint32_t cx;
        if (t0) {
          const std::uint32_t a1 = at1Line ? at1Line[x + at1x] : static_cast<std::uint32_t>(out.Get(x + at1x, y + at1y));
          const std::uint32_t a2 = at2Line ? at2Line[x + at2x]
                                           : static_cast<std::uint32_t>(ref.Get(x - rdx + at2x, y - rdy + at2y));
          // The same bit places as in DecodeRefinementWide. The window on the row above gives only
          // columns x and x + 1, and the reference row above likewise; the adaptive pixels supply
          // bits 3 and 12.
          cx = last | ((wc & 3) << 1) | (a1 << 3) | (wp << 4) | (w0 << 7) | ((wm & 3) << 10) | (a2 << 12);
        } else {
          // Here all three pixels of the new row above count, while the reference gives two from
          // the row below, three from its own row and only the middle one from the row above.
          cx = last | (wc << 1) | ((wp & 3) << 4) | (w0 << 6) | (((wm >> 1) & 1) << 9);
        }
        pixel = decoder.Decode(ctx[cx]);
      }
      // Predicted pixels count too: the next context needs its left neighbour however that was
      // found.
      last = static_cast<std::uint32_t>(pixel);
      if (pixel) {
        c0[x] = 1;
        row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80u >> (x & 7)));
      }
    }
    std::swap(cur[0], cur[1]);
    // Only black pixels are written to the line, so it must be blank before the next row uses it.
    std::memset(cur[1], 0, lineSize);
    std::uint8_t* oldest = refs[0];
    refs[0] = refs[1];
    refs[1] = refs[2];
    refs[2] = oldest;
    // The next pass works on row y + 1 and looks one row ahead, hence y + 2. Past the end of the
    // reference this gives a blank line.
    loadReference(refs[2], y + 2);
  }
  return out;
}

}  // namespace kestrel::engine::images::jbig2
