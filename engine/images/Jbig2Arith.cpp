// The MQ arithmetic decoder that generic, refinement and text regions share.
#include "engine/images/Jbig2Internal.h"

namespace kestrel::engine::images::jbig2 {

// Turns arithmetic-coded bytes into one binary decision at a time. The constructor primes the code
// register c_ and the interval a_; Decode then splits the interval by the context's probability
// and shifts bits out until a_ is back at 0x8000 or more, calling ByteIn whenever ct_ says none
// are left. Every decision depends on those before it, so calls must follow the coding order.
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
      // After 0xFF the next byte carries a stuffed bit, so it adds only seven new bits and goes in
      // one place higher.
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
  // A context byte is the state index times two plus the likelier symbol; the clamp to 46 keeps
  // the table index in range.
  const MqState& state = kMqStates[(context >> 1) < 47 ? (context >> 1) : 46];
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
    // The interval is still wide enough, so neither the context nor the registers need adjusting.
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
