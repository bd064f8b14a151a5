// The MQ arithmetic decoder that generic, refinement and text regions share.
#include "engine/images/Jbig2Internal.h"

namespace kestrel::engine::images::jbig2 {

namespace {

struct QeEntry {
  std::uint16_t qe;
  std::uint8_t nmps;
  std::uint8_t nlps;
  std::uint8_t switchMps;
};

// The probability estimation states: the LPS interval and the next state
// after an MPS or an LPS, and whether an LPS swaps the MPS.
constexpr QeEntry kStates[47] = {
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

}  // namespace

ArithDecoder::ArithDecoder(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
  c_ = std::uint32_t{size_ > 0 ? data_[0] : 0xFFu} << 16;
  ByteIn();
  c_ <<= 7;
  ct_ -= 7;
  a_ = 0x8000;
}

void ArithDecoder::ByteIn() {
  const std::uint32_t b = pos_ < size_ ? data_[pos_] : 0xFFu;
  if (b == 0xFF) {
    const std::uint32_t next = pos_ + 1 < size_ ? data_[pos_ + 1] : 0xFFu;
    if (next > 0x8F) {
      // A marker (or the end of the data): feed 1 bits without moving on.
      c_ += 0xFF00;
      ct_ = 8;
    } else {
      ++pos_;
      c_ += next << 9;
      ct_ = 7;
    }
  } else {
    ++pos_;
    c_ += (pos_ < size_ ? std::uint32_t{data_[pos_]} : 0xFFu) << 8;
    ct_ = 8;
  }
}

int ArithDecoder::Decode(std::uint8_t& context) {
  const QeEntry& state = kStates[(context >> 1) < 47 ? (context >> 1) : 46];
  int mps = context & 1;
  const std::uint32_t qe = state.qe;
  int d;
  a_ -= qe;
  if ((c_ >> 16) < qe) {
    // The LPS sub-interval, with the conditional exchange.
    if (a_ < qe) {
      d = mps;
      context = static_cast<std::uint8_t>((state.nmps << 1) | mps);
    } else {
      d = 1 - mps;
      if (state.switchMps) mps = 1 - mps;
      context = static_cast<std::uint8_t>((state.nlps << 1) | mps);
    }
    a_ = qe;
  } else {
    c_ -= qe << 16;
    if (a_ & 0x8000) return mps;
    if (a_ < qe) {
      d = 1 - mps;
      if (state.switchMps) mps = 1 - mps;
      context = static_cast<std::uint8_t>((state.nlps << 1) | mps);
    } else {
      d = mps;
      context = static_cast<std::uint8_t>((state.nmps << 1) | mps);
    }
  }
  do {
    if (ct_ == 0) ByteIn();
    a_ <<= 1;
    c_ <<= 1;
    --ct_;
  } while ((a_ & 0x8000) == 0);
  return d;
}

std::size_t ArithDecoder::Consumed() const { return pos_ + 1 < size_ ? pos_ + 1 : size_; }

}  // namespace kestrel::engine::images::jbig2
