// The Huffman side of the text parts: a bit reader over segment data, code
// tables (the fifteen standard ones and those of table segments) and the
// decoding of a value through one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/images/Jbig2Internal.h"

namespace kestrel::engine::images::jbig2 {

// Bits from the high bit of each byte down; reading past the end is an
// error (Huffman coded data has no padding the way arithmetic data has).
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  int Bit() {
    if (pos_ >= size_) throw Jbig2Error("JBIG2 Huffman data cut short");
    const int bit = (data_[pos_] >> (7 - bit_)) & 1;
    if (++bit_ == 8) {
      bit_ = 0;
      ++pos_;
    }
    return bit;
  }
  // n bits (at most 32) as an unsigned number, the first bit highest.
  std::uint32_t Bits(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 1) | static_cast<std::uint32_t>(Bit());
    return v;
  }
  // To the start of the next byte, unless already at one.
  void Align() {
    if (bit_ != 0) {
      bit_ = 0;
      ++pos_;
    }
  }
  // Whole bytes from the current (aligned) position, skipped over.
  const std::uint8_t* TakeBytes(std::size_t n) {
    Align();
    if (pos_ > size_ || n > size_ - pos_) throw Jbig2Error("JBIG2 Huffman data cut short");
    const std::uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  std::size_t BytePosition() const { return pos_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  int bit_ = 0;
};

// One line of a code table: values rangeLow .. rangeLow + 2^rangeLen - 1,
// or for the lower range line values rangeLow and below, read as rangeLow
// minus a 32-bit offset; the upper range line is rangeLow and above.
struct HuffmanLine {
  enum Kind : std::uint8_t { Normal, Lower, Upper, OutOfBand };
  int prefixLength = 0;  // 0: the line has no code
  int rangeLength = 0;
  std::int64_t rangeLow = 0;
  Kind kind = Normal;
};

struct HuffmanTable {
  // Lines in their table's order, which orders the codes of one length.
  // Throws when the lengths do not make a prefix code.
  explicit HuffmanTable(std::vector<HuffmanLine> lines);

  // A value, or nothing for the out-of-band code.
  std::optional<std::int64_t> Decode(BitReader& bits) const;
  bool HasOutOfBand() const { return hasOob_; }
  // The code given to each line, in line order (0 for lines with none).
  const std::vector<std::uint32_t>& Codes() const { return codes_; }
  const std::vector<HuffmanLine>& Lines() const { return lines_; }

 private:
  std::vector<HuffmanLine> lines_;
  std::vector<std::uint32_t> codes_;
  // For each code length: the first code, how many lines, where they start
  // in byLength_.
  struct LengthRun {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t start = 0;
  };
  std::vector<LengthRun> runs_;
  std::vector<std::uint32_t> byLength_;
  bool hasOob_ = false;
};

// Standard table n, 1 to 15 (shared, built once).
const HuffmanTable& StandardTable(int n);

// A code table with one line per value 0 .. lengths.size() - 1 of those
// code lengths (the symbol ID codes and their run-length codes).
HuffmanTable TableOfLengths(const std::vector<int>& lengths);

}  // namespace kestrel::engine::images::jbig2
