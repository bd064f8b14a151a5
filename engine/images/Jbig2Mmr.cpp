// MMR coded regions: two-dimensional coding of rows, each against the one
// above, as generic regions and gray-scale planes use it. Our own rather
// than the fax codec's, which cannot stop at a region's end.
#include <algorithm>
#include <array>
#include <iterator>

#include "engine/images/Jbig2Internal.h"

namespace kestrel::engine::images::jbig2 {

namespace {

// Decodes a two-dimensionally coded bit stream into a packed bitmap, top row first, tracking a row
// as a sorted list of the columns where its colour flips. DecodeMmr asks ReadMode how the next
// flip is coded, takes run lengths from ReadRun where the mode calls for them, and has FillRun set
// the black pixels. The flips of a finished row become the reference for the next, so rows cannot
// be decoded out of order. One Bits does the reading, and its final position tells how far to
// advance the caller's Reader.
struct Code {
  std::uint8_t bits;
  std::uint16_t code;
  // From 64 up this is only part of a run, and another code of the same colour follows.
  std::uint16_t run;
};

// The run-length codes: terminating (0 to 63), make-up and the extended
// make-up codes both colours share.
constexpr Code kWhite[] = {
    {8, 0x35, 0}, {6, 0x7, 1}, {4, 0x7, 2}, {4, 0x8, 3}, {4, 0xb, 4}, {4, 0xc, 5}, {4, 0xe, 6}, {4, 0xf, 7},
    {5, 0x13, 8}, {5, 0x14, 9}, {5, 0x7, 10}, {5, 0x8, 11}, {6, 0x8, 12}, {6, 0x3, 13}, {6, 0x34, 14},
    {6, 0x35, 15}, {6, 0x2a, 16}, {6, 0x2b, 17}, {7, 0x27, 18}, {7, 0xc, 19}, {7, 0x8, 20}, {7, 0x17, 21},
    {7, 0x3, 22}, {7, 0x4, 23}, {7, 0x28, 24}, {7, 0x2b, 25}, {7, 0x13, 26}, {7, 0x24, 27}, {7, 0x18, 28},
    {8, 0x2, 29}, {8, 0x3, 30}, {8, 0x1a, 31}, {8, 0x1b, 32}, {8, 0x12, 33}, {8, 0x13, 34}, {8, 0x14, 35},
    {8, 0x15, 36}, {8, 0x16, 37}, {8, 0x17, 38}, {8, 0x28, 39}, {8, 0x29, 40}, {8, 0x2a, 41}, {8, 0x2b, 42},
    {8, 0x2c, 43}, {8, 0x2d, 44}, {8, 0x4, 45}, {8, 0x5, 46}, {8, 0xa, 47}, {8, 0xb, 48}, {8, 0x52, 49},
    {8, 0x53, 50}, {8, 0x54, 51}, {8, 0x55, 52}, {8, 0x24, 53}, {8, 0x25, 54}, {8, 0x58, 55}, {8, 0x59, 56},
    {8, 0x5a, 57}, {8, 0x5b, 58}, {8, 0x4a, 59}, {8, 0x4b, 60}, {8, 0x32, 61}, {8, 0x33, 62}, {8, 0x34, 63},
    {5, 0x1b, 64}, {5, 0x12, 128}, {6, 0x17, 192}, {7, 0x37, 256}, {8, 0x36, 320}, {8, 0x37, 384}, {8, 0x64, 448},
    {8, 0x65, 512}, {8, 0x68, 576}, {8, 0x67, 640}, {9, 0xcc, 704}, {9, 0xcd, 768}, {9, 0xd2, 832}, {9, 0xd3, 896},
    {9, 0xd4, 960}, {9, 0xd5, 1024}, {9, 0xd6, 1088}, {9, 0xd7, 1152}, {9, 0xd8, 1216}, {9, 0xd9, 1280},
    {9, 0xda, 1344}, {9, 0xdb, 1408}, {9, 0x98, 1472}, {9, 0x99, 1536}, {9, 0x9a, 1600}, {6, 0x18, 1664},
    {9, 0x9b, 1728}, {11, 0x8, 1792}, {11, 0xc, 1856}, {11, 0xd, 1920}, {12, 0x12, 1984}, {12, 0x13, 2048},
    {12, 0x14, 2112}, {12, 0x15, 2176}, {12, 0x16, 2240}, {12, 0x17, 2304}, {12, 0x1c, 2368}, {12, 0x1d, 2432},
    {12, 0x1e, 2496}, {12, 0x1f, 2560},
};
constexpr Code kBlack[] = {
    {10, 0x37, 0}, {3, 0x2, 1}, {2, 0x3, 2}, {2, 0x2, 3}, {3, 0x3, 4}, {4, 0x3, 5}, {4, 0x2, 6}, {5, 0x3, 7},
    {6, 0x5, 8}, {6, 0x4, 9}, {7, 0x4, 10}, {7, 0x5, 11}, {7, 0x7, 12}, {8, 0x4, 13}, {8, 0x7, 14}, {9, 0x18, 15},
    {10, 0x17, 16}, {10, 0x18, 17}, {10, 0x8, 18}, {11, 0x67, 19}, {11, 0x68, 20}, {11, 0x6c, 21}, {11, 0x37, 22},
    {11, 0x28, 23}, {11, 0x17, 24}, {11, 0x18, 25}, {12, 0xca, 26}, {12, 0xcb, 27}, {12, 0xcc, 28}, {12, 0xcd, 29},
    {12, 0x68, 30}, {12, 0x69, 31}, {12, 0x6a, 32}, {12, 0x6b, 33}, {12, 0xd2, 34}, {12, 0xd3, 35}, {12, 0xd4, 36},
    {12, 0xd5, 37}, {12, 0xd6, 38}, {12, 0xd7, 39}, {12, 0x6c, 40}, {12, 0x6d, 41}, {12, 0xda, 42}, {12, 0xdb, 43},
    {12, 0x54, 44}, {12, 0x55, 45}, {12, 0x56, 46}, {12, 0x57, 47}, {12, 0x64, 48}, {12, 0x65, 49}, {12, 0x52, 50},
    {12, 0x53, 51}, {12, 0x24, 52}, {12, 0x37, 53}, {12, 0x38, 54}, {12, 0x27, 55}, {12, 0x28, 56}, {12, 0x58, 57},
    {12, 0x59, 58}, {12, 0x2b, 59}, {12, 0x2c, 60}, {12, 0x5a, 61}, {12, 0x66, 62}, {12, 0x67, 63}, {10, 0xf, 64},
    {12, 0xc8, 128}, {12, 0xc9, 192}, {12, 0x5b, 256}, {12, 0x33, 320}, {12, 0x34, 384}, {12, 0x35, 448},
    {13, 0x6c, 512}, {13, 0x6d, 576}, {13, 0x4a, 640}, {13, 0x4b, 704}, {13, 0x4c, 768}, {13, 0x4d, 832},
    {13, 0x72, 896}, {13, 0x73, 960}, {13, 0x74, 1024}, {13, 0x75, 1088}, {13, 0x76, 1152}, {13, 0x77, 1216},
    {13, 0x52, 1280}, {13, 0x53, 1344}, {13, 0x54, 1408}, {13, 0x55, 1472}, {13, 0x5a, 1536}, {13, 0x5b, 1600},
    {13, 0x64, 1664}, {13, 0x65, 1728}, {11, 0x8, 1792}, {11, 0xc, 1856}, {11, 0xd, 1920}, {12, 0x12, 1984},
    {12, 0x13, 2048}, {12, 0x14, 2112}, {12, 0x15, 2176}, {12, 0x16, 2240}, {12, 0x17, 2304}, {12, 0x1c, 2368},
    {12, 0x1d, 2432}, {12, 0x1e, 2496}, {12, 0x1f, 2560},
};

// The longest code in either list, reached by the black ones; a longer code would make the shift
// in Build wrap.
constexpr int kLookupBits = 13;

struct RunEntry {
  std::uint8_t bits = 0;  // 0: no code
  std::uint16_t run = 0;
};
using RunLookup = std::array<RunEntry, 1u << kLookupBits>;

// Writes each code to all the indexes that begin with it, so ReadRun finds a run with one lookup.
// The black code {2, 0x3, 2} leaves 11 spare bits and fills 0x1800 to 0x1FFF. Indexes that no code
// begins keep bits 0.
RunLookup Build(const Code* codes, std::size_t count) {
  RunLookup lookup{};
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned spare = kLookupBits - codes[i].bits;
    for (unsigned low = 0; low < (1u << spare); ++low) {
      lookup[(std::size_t{codes[i].code} << spare) | low] = {codes[i].bits, codes[i].run};
    }
  }
  return lookup;
}

const RunLookup& Lookup(bool black) {
  static const RunLookup white = Build(kWhite, std::size(kWhite));
  static const RunLookup blackRuns = Build(kBlack, std::size(kBlack));
  return black ? blackRuns : white;
}

// V0 to VL3 must stay in the order of kDelta in DecodeMmr, which is indexed by the distance from
// V0. None and Extension both end in its error branch.
enum class Mode : std::uint8_t { None, Pass, Horizontal, V0, VR1, VR2, VR3, VL1, VL2, VL3, Extension };

struct ModeCode {
  std::uint8_t bits;
  std::uint8_t code;
  Mode mode;
};
constexpr ModeCode kModes[] = {
    {1, 0x1, Mode::V0},  {3, 0x3, Mode::VR1}, {3, 0x2, Mode::VL1}, {3, 0x1, Mode::Horizontal}, {4, 0x1, Mode::Pass},
    {6, 0x3, Mode::VR2}, {6, 0x2, Mode::VL2}, {7, 0x3, Mode::VR3}, {7, 0x2, Mode::VL3},         {7, 0x1, Mode::Extension},
};

// Reads bits high first; past the data it reads 0 bits, a few bytes' worth
// at most, so that a code cut by the end still reads as an error.
class Bits {
 public:
  Bits(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // Gives the next n bits without moving. Four bytes are loaded and up to 7 bits already read are
  // shifted out, so n may be 1 to 25; the callers ask for 7, 13 and 24.
  std::uint32_t Peek(int n) const {
    std::uint32_t v = 0;
    const std::size_t byte = pos_ >> 3;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | (byte + i < size_ ? data_[byte + i] : 0u);
    return (v << (pos_ & 7)) >> (32 - n);
  }
  void Take(int n) {
    pos_ += static_cast<std::size_t>(n);
    // Peek does not fail at the end of the data, so this check is what ends a loop there.
    if (pos_ > size_ * 8 + 32) throw Jbig2Error("JBIG2 MMR data cut short");
  }
  std::size_t BytesUsed() const { return (pos_ + 7) / 8; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

Mode ReadMode(Bits& bits) {
  const std::uint32_t peek = bits.Peek(7);
  for (const ModeCode& m : kModes) {
    if ((peek >> (7 - m.bits)) == m.code) {
      bits.Take(m.bits);
      return m.mode;
    }
  }
  return Mode::None;
}

// Adds make-up codes until a code below 64 ends the run. A white run of 200 is 192 (010111) then 8
// (10011); a run of exactly 64 still needs the closing code for 0.
std::uint32_t ReadRun(Bits& bits, bool black) {
  const RunLookup& lookup = Lookup(black);
  std::uint32_t total = 0;
  for (;;) {
    const RunEntry& e = lookup[bits.Peek(kLookupBits)];
    if (e.bits == 0) throw Jbig2Error("JBIG2 MMR run-length code invalid");
    bits.Take(e.bits);
    total += e.run;
    if (e.run < 64) return total;
    // Make-up codes longer than any row are damage, not a run.
    if (total > (1u << 30)) throw Jbig2Error("JBIG2 MMR run too long");
  }
}

void FillRun(std::uint8_t* row, std::uint32_t from, std::uint32_t to) {
  for (std::uint32_t x = from; x < to; ++x) row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80u >> (x & 7)));
}

}  // namespace

// The budget is charged before the bitmap is made. The reader moves only at the end, so it stays
// put when decoding throws or the bitmap is empty.
Bitmap DecodeMmr(std::uint32_t width, std::uint32_t height, Reader& data, Budget& budget) {
  budget.Allow(width, height);
  budget.Spend(std::uint64_t{width} * height);
  Bitmap out(width, height);
  if (out.Empty()) return out;
  Bits bits(data.Here(), data.Remaining());
  const std::int64_t w = width;
  // The changing elements of the row above and of this row: where the
  // colour flips, the first to black; two entries at w close each list.
  std::vector<std::int64_t> reference{w, w};
  std::vector<std::int64_t> current;
  current.reserve(64);
  for (std::uint32_t y = 0; y < height; ++y) {
    // These 24 bits start with eleven zeros and no mode code starts with seven, so they cannot be
    // mistaken for a row.
    if (bits.Peek(24) == 0x001001) {
      bits.Take(24);  // end of block: the rows left are white
      break;
    }
    current.clear();
    std::uint8_t* row = out.Row(y);
    // An imaginary place left of the row, so that a change in column 0 above still lies right of
    // a0.
    std::int64_t a0 = -1;
    bool black = false;
    std::size_t b = 0;  // where the search for b1 resumes
    // Empty runs may leave a0 where it is, but reading a mode uses up bits, so the loop still
    // ends.
    while (a0 < w) {
      // b1: the first change on the row above right of a0 to the colour
      // opposite a0's; b2 the change after it.
      while (b > 0 && reference[b - 1] > a0) --b;
      // Even entries of reference flip to black and odd ones to white, so b must be odd while a0
      // is black. With {3, 5, w, w} and a black a0 of 3, b1 is 5. An entry at w stops the search
      // whatever its parity, so b stays inside the list.
      while (reference[b] <= a0 || ((b & 1) != 0) != black) {
        if (reference[b] >= w) break;
        ++b;
      }
      const std::int64_t b1 = reference[b];
      const std::int64_t b2 = b + 1 < reference.size() ? reference[b + 1] : w;
      const std::int64_t start = a0 < 0 ? 0 : a0;
      const Mode mode = ReadMode(bits);
      switch (mode) {
        case Mode::Pass: {
          if (b2 <= a0 || b2 > w) throw Jbig2Error("JBIG2 MMR pass beyond the row");
          if (black) FillRun(row, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(b2));
          a0 = b2;
          break;
        }
        case Mode::Horizontal: {
          const std::int64_t a1 = start + ReadRun(bits, black);
          const std::int64_t a2 = a1 + ReadRun(bits, !black);
          if (a2 > w) throw Jbig2Error("JBIG2 MMR run beyond the row");
          // Whichever of the two runs is black is drawn. From 4, a white 3 and a black 5 give a1 =
          // 7 and a2 = 12 and fill columns 7 to 11; two flips leave the colour as it was.
          FillRun(row, static_cast<std::uint32_t>(black ? start : a1), static_cast<std::uint32_t>(black ? a1 : a2));
          current.push_back(a1);
          current.push_back(a2);
          a0 = a2;
          break;
        }
        case Mode::V0:
        case Mode::VR1:
        case Mode::VR2:
        case Mode::VR3:
        case Mode::VL1:
        case Mode::VL2:
        case Mode::VL3: {
          static constexpr int kDelta[] = {0, 1, 2, 3, -1, -2, -3};
          const std::int64_t a1 = b1 + kDelta[static_cast<int>(mode) - static_cast<int>(Mode::V0)];
          // a1 may equal start, an empty run that is dropped when the row closes, but may not lie
          // left of it, which keeps current sorted.
          if (a1 < start || a1 > w) throw Jbig2Error("JBIG2 MMR vertical code beyond the row");
          if (black) FillRun(row, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(a1));
          current.push_back(a1);
          a0 = a1;
          black = !black;
          break;
        }
        default: throw Jbig2Error("JBIG2 MMR code invalid");
      }
    }
    // Changes that cancel (empty runs) are no changes.
    std::vector<std::int64_t> next;
    next.reserve(current.size() + 2);
    for (const std::int64_t c : current) {
      if (c >= w) break;
      // Removing both keeps the parity of the rest: {4, 4, 9} becomes {9}, still a flip to black.
      if (!next.empty() && next.back() == c) {
        next.pop_back();
      } else {
        next.push_back(c);
      }
    }
    // Two of them, so that b2 can be read even when b1 is w.
    next.push_back(w);
    next.push_back(w);
    reference.swap(next);
  }
  // After the rows, an end-of-block code when one follows.
  if (bits.Peek(24) == 0x001001) bits.Take(24);
  data.Skip(std::min(bits.BytesUsed(), data.Remaining()));
  return out;
}

}  // namespace kestrel::engine::images::jbig2
