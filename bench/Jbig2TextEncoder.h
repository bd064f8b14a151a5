// A small lossless JBIG2 encoder for the decoding benchmark's input: a 1-bit
// page cut into its connected components, the distinct ones coded once in a
// symbol dictionary (arithmetic, template 0) and every component placed by
// one text region (arithmetic, one strip a bottom row). The output is a
// PDF's embedded stream (no file header), no globals.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "engine/images/Jbig2Internal.h"

namespace bench::jbig2enc {

// 1 is black; rows of width bits, starting on byte boundaries.
struct Page {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bits;
  // Rounds up to whole bytes, so a width of 9 gives a stride of 2.
  std::size_t Stride() const { return (width + 7) / 8; }
  // Pixels beyond any edge read as white, so neighbour lookups need no bounds checks of their own.
  // The leftmost pixel is a byte's top bit: x = 10 is byte 1, shifted down by 5.
  int Get(std::int64_t x, std::int64_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return (bits[Stride() * y + (x >> 3)] >> (7 - (x & 7))) & 1;
  }
};

// The MQ arithmetic coder. a_ is the width of the current interval, c_ its base with output bits
// still pending, and ct_ the shifts left until the next byte. A context is one byte, the state
// index shifted left once with the more probable symbol in bit 0, so a zeroed byte is a fresh
// context. Use one encoder for one segment's data and drop it after Finish.
class MqEncoder {
 public:
  // The leading byte is a placeholder, so that ByteOut can look at a previous byte from the start;
  // Finish leaves it out.
  MqEncoder() : out_(1, 0) {}
  void Encode(std::uint8_t& cx, int d) {
    const int index = cx >> 1;
    const int mps = cx & 1;
    const std::uint32_t qe = kQe[index].qe;
    a_ -= qe;
    if (d == mps) {
      // While a_ keeps bit 15 the interval is wide enough: no shift is due and the context stays
      // as it is.
      if ((a_ & 0x8000) != 0) {
        c_ += qe;
        return;
      }
      // The more probable symbol takes the larger part. With a_ at 0x8000 and qe at 0x5601, 0x29ff
      // remains, so this symbol gets the 0x5601 part at the base and c_ does not move.
      if (a_ < qe) {
        a_ = qe;
      } else {
        c_ += qe;
      }
      cx = static_cast<std::uint8_t>((kQe[index].nmps << 1) | mps);
    } else {
      if (a_ < qe) {
        c_ += qe;
      } else {
        a_ = qe;
      }
      const int newMps = kQe[index].switchMps ? 1 - mps : mps;
      cx = static_cast<std::uint8_t>((kQe[index].nlps << 1) | newMps);
    }
    // Both paths arrive here with a_ below 0x8000, so at least one shift is due.
    do {
      a_ <<= 1;
      c_ <<= 1;
      if (--ct_ == 0) ByteOut();
    } while ((a_ & 0x8000) == 0);
  }
  std::vector<std::uint8_t> Finish() {
    const std::uint32_t temp = c_ + a_;
    // Picks a value inside the final interval with as many trailing ones as fit. With c_ 0x12000
    // and a_ 0x9000 the end is 0x1b000; 0x1ffff lies beyond it, so 0x17fff is taken.
    c_ |= 0xffff;
    if (c_ >= temp) c_ -= 0x8000;
    c_ <<= ct_;
    ByteOut();
    c_ <<= ct_;
    ByteOut();
    // A final 0xff already serves as the first byte of the closing 0xff 0xac marker and is not
    // doubled.
    if (out_.back() != 0xff) out_.push_back(0xff);
    out_.push_back(0xac);
    return std::vector<std::uint8_t>(out_.begin() + 1, out_.end());
  }

 private:
  void ByteOut() {
    // After 0xff only seven new bits go out, which leaves the next byte's top bit free to take a
    // carry.
    if (out_.back() == 0xff) {
      out_.push_back(static_cast<std::uint8_t>(c_ >> 20));
      c_ &= 0xfffff;
      ct_ = 7;
    } else if (c_ < 0x8000000) {
      out_.push_back(static_cast<std::uint8_t>(c_ >> 19));
      c_ &= 0x7ffff;
      ct_ = 8;
    } else {
      // Bit 27 of c_ is a carry into the previous byte. That byte is not 0xff here, so it cannot
      // overflow, but it may become 0xff, and then the seven-bit rule applies to the next one.
      ++out_.back();
      if (out_.back() == 0xff) {
        c_ &= 0x7ffffff;
        out_.push_back(static_cast<std::uint8_t>(c_ >> 20));
        c_ &= 0xfffff;
        ct_ = 7;
      } else {
        out_.push_back(static_cast<std::uint8_t>(c_ >> 19));
        c_ &= 0x7ffff;
        ct_ = 8;
      }
    }
  }
  // The engine's own state table, not a copy: a change there changes this encoder's output too.
  static constexpr const auto& kQe = kestrel::engine::images::jbig2::kMqStates;
  std::vector<std::uint8_t> out_;
  std::uint32_t a_ = 0x8000;
  std::uint32_t c_ = 0;
  int ct_ = 12;
};

// An integer coded with its 512 contexts: sign, a prefix naming the range,
// the offset in the range; out of band is the negative zero.
class IntEncoder {
 public:
  // Zero goes out with a positive sign, which keeps the negative zero free for EncodeOob.
  void Encode(MqEncoder& mq, std::int64_t value) { Code(mq, value < 0, value < 0 ? -value : value); }
  void EncodeOob(MqEncoder& mq) { Code(mq, true, 0); }

 private:
  void Bit(MqEncoder& mq, int d) {
    mq.Encode(cx_[prev_], d);
    // prev_ is a leading 1 followed by the bits coded so far. From 256 on it keeps that 1 and the
    // last eight bits, so the index stays below 512.
    prev_ = prev_ < 256 ? ((prev_ << 1) | d) : ((((prev_ << 1) | d) & 511) | 256);
  }
  void Code(MqEncoder& mq, bool negative, std::int64_t v) {
    // The bit history restarts for each integer, while the contexts in cx_ go on adapting; hence
    // one IntEncoder for each kind of value.
    prev_ = 1;
    Bit(mq, negative ? 1 : 0);
    static constexpr struct {
      std::int64_t low;
      int prefix, bits;
    } kRanges[] = {{0, 0, 2}, {4, 1, 4}, {20, 2, 6}, {84, 3, 8}, {340, 4, 12}, {4436, 5, 32}};
    // 100 falls in the range from 84: sign 0, prefix 1110, then the offset 16 in eight bits.
    int r = 5;
    while (r > 0 && v < kRanges[r].low) --r;
    for (int i = 0; i < kRanges[r].prefix; ++i) Bit(mq, 1);
    // The last range needs no closing 0, since five ones already name it.
    if (r < 5) Bit(mq, 0);
    const std::int64_t offset = v - kRanges[r].low;
    for (int i = kRanges[r].bits - 1; i >= 0; --i) Bit(mq, static_cast<int>((offset >> i) & 1));
  }
  std::uint8_t cx_[512] = {};
  int prev_ = 1;
};

struct Symbol {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // one byte a pixel
  int Get(std::int64_t x, std::int64_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[y * width + x];
  }
};

// Template 0 with its nominal adaptive pixels, no typical prediction.
inline void EncodeGeneric(MqEncoder& mq, std::vector<std::uint8_t>& cx, const Symbol& s) {
  for (std::int64_t y = 0; y < s.height; ++y) {
    for (std::int64_t x = 0; x < s.width; ++x) {
      unsigned c = 0;
      // Sixteen neighbours make a 16-bit context, the first added being the highest bit. Their
      // order does not affect the coded bytes, as all contexts start equal, but the set of
      // positions does.
      auto add = [&](std::int64_t dx, std::int64_t dy) { c = (c << 1) | static_cast<unsigned>(s.Get(x + dx, y + dy)); };
      add(-1, -2), add(0, -2), add(1, -2), add(-2, -2), add(2, -2);
      add(-2, -1), add(-1, -1), add(0, -1), add(1, -1), add(2, -1), add(3, -1), add(-3, -1);
      add(-4, 0), add(-3, 0), add(-2, 0), add(-1, 0);
      mq.Encode(cx[c], s.Get(x, y));
    }
  }
}

struct Placed {
  std::uint32_t symbol;
  std::int64_t x, bottom;
};

// The page's 8-connected components, each as its own pixels in its box.
inline void Components(const Page& page, std::vector<Symbol>& symbols, std::vector<Placed>& placed) {
  const std::uint32_t w = page.width;
  const std::uint32_t h = page.height;
  // -1 is white; other values are provisional component numbers, resolved through parent.
  std::vector<std::int32_t> label(static_cast<std::size_t>(w) * h, -1);
  std::vector<std::int32_t> parent;
  auto find = [&](std::int32_t a) {
    while (parent[a] != a) a = parent[a] = parent[parent[a]];
    return a;
  };
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      if (!page.Get(x, y)) continue;
      std::int32_t mine = -1;
      // Left and the three above are the neighbours already scanned. The other four find this
      // pixel when their own turn comes.
      const std::int64_t nx[4] = {-1, -1, 0, 1};
      const std::int64_t ny[4] = {0, -1, -1, -1};
      for (int k = 0; k < 4; ++k) {
        const std::int64_t px = x + nx[k];
        const std::int64_t py = y + ny[k];
        if (px < 0 || py < 0 || px >= w) continue;
        const std::int32_t other = label[py * w + px];
        if (other < 0) continue;
        if (mine < 0) {
          mine = find(other);
        } else {
          const std::int32_t a = find(mine), b = find(other);
          // Two branches meet here, as at the foot of a U; the smaller root stays.
          if (a != b) parent[std::max(a, b)] = std::min(a, b);
          mine = std::min(a, b);
        }
      }
      if (mine < 0) {
        mine = static_cast<std::int32_t>(parent.size());
        parent.push_back(mine);
      }
      label[static_cast<std::size_t>(y) * w + x] = mine;
    }
  }
  struct Box {
    std::uint32_t x0 = UINT32_MAX, y0 = UINT32_MAX, x1 = 0, y1 = 0;
  };
  std::vector<Box> boxes(parent.size());
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::int32_t& l = label[static_cast<std::size_t>(y) * w + x];
      if (l < 0) continue;
      // Replaces the provisional number with its root, so that the pixel copy below can compare
      // labels directly.
      l = find(l);
      Box& b = boxes[l];
      b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
    }
  }
  // The size belongs in the key: an all-black 2 x 3 and an all-black 3 x 2 have the same six
  // pixels.
  std::map<std::tuple<std::uint32_t, std::uint32_t, std::vector<std::uint8_t>>, std::uint32_t> known;
  for (std::size_t l = 0; l < boxes.size(); ++l) {
    const Box& b = boxes[l];
    // A number merged into another owns no pixels, and its box was never touched.
    if (b.x0 == UINT32_MAX) continue;
    Symbol s;
    s.width = b.x1 - b.x0 + 1;
    s.height = b.y1 - b.y0 + 1;
    s.pixels.assign(static_cast<std::size_t>(s.width) * s.height, 0);
    for (std::uint32_t y = 0; y < s.height; ++y) {
      for (std::uint32_t x = 0; x < s.width; ++x) {
        // Tests the label and not the page, so a dot inside a ring's box stays out of the ring's
        // symbol.
        s.pixels[y * s.width + x] = label[static_cast<std::size_t>(b.y0 + y) * w + b.x0 + x] == static_cast<std::int32_t>(l);
      }
    }
    auto key = std::make_tuple(s.width, s.height, s.pixels);
    auto it = known.find(key);
    std::uint32_t id = 0;
    if (it == known.end()) {
      id = static_cast<std::uint32_t>(symbols.size());
      known.emplace(std::move(key), id);
      symbols.push_back(std::move(s));
    } else {
      id = it->second;
    }
    placed.push_back({id, b.x0, b.y1});
  }
}

// Highest byte first.
inline void Put32(std::string& s, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Segment numbers below 256, pages below 256.
inline void Segment(std::string& out, std::uint32_t number, std::uint8_t type, const std::vector<std::uint32_t>& referred,
                    std::uint8_t pageNumber, const std::string& data) {
  Put32(out, number);
  out.push_back(static_cast<char>(type));
  // The number of referred segments sits in the top three bits, so one reference gives 0x20. This
  // short form holds at most four.
  out.push_back(static_cast<char>(referred.size() << 5));
  for (std::uint32_t r : referred) out.push_back(static_cast<char>(r));
  out.push_back(static_cast<char>(pageNumber));
  Put32(out, static_cast<std::uint32_t>(data.size()));
  out += data;
}

// The page as page pageNumber, its segments numbered from first on: page
// information, the dictionary, the region, the end of the page.
struct Counts {
  std::size_t symbols = 0;
  std::size_t instances = 0;
};

// Uses the four segment numbers from first to first + 3, so pages joined in one stream must step
// first by 4. A page without black still gets a dictionary and a region, both with counts of zero.
inline std::string EncodeTextPage(const Page& page, std::uint8_t pageNumber = 1, std::uint32_t first = 0,
                                  Counts* counts = nullptr) {
  std::vector<Symbol> found;
  std::vector<Placed> placed;
  Components(page, found, placed);
  if (counts != nullptr) *counts = {found.size(), placed.size()};

  // The dictionary holds its symbols by height, then width; the region
  // names them by their place there.
  std::vector<std::uint32_t> order(found.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    // The index breaks ties, so the order is the same on each run.
    return std::tie(found[a].height, found[a].width, a) < std::tie(found[b].height, found[b].width, b);
  });
  std::vector<std::uint32_t> rank(found.size());
  // The inverse of order: {2, 0, 1} gives ranks {1, 2, 0}.
  for (std::uint32_t i = 0; i < order.size(); ++i) rank[order[i]] = i;

  std::string out;
  std::string info;
  Put32(info, page.width);
  Put32(info, page.height);
  // Both resolutions are left unknown; a flags byte and two striping bytes follow.
  Put32(info, 0);
  Put32(info, 0);
  info.push_back(0);
  info.push_back(0);
  info.push_back(0);
  Segment(out, first, 48, {}, pageNumber, info);

  {
    std::string dict;
    dict.push_back(0), dict.push_back(0);  // arithmetic, template 0, no refinement
    // The adaptive pixels as x, y pairs; they must name the same positions that EncodeGeneric
    // reads.
    for (int v : {3, -1, -3, -1, 2, -2, -2, -2}) dict.push_back(static_cast<char>(v));
    // Exported symbols, then new ones: equal, since all are exported.
    Put32(dict, static_cast<std::uint32_t>(found.size()));
    Put32(dict, static_cast<std::uint32_t>(found.size()));
    MqEncoder mq;
    IntEncoder iadh, iadw, iaex;
    // Shared by all symbols, so that what one teaches the contexts helps the next.
    std::vector<std::uint8_t> gb(65536, 0);
    std::size_t i = 0;
    std::uint32_t classHeight = 0;
    while (i < order.size()) {
      const std::uint32_t height = found[order[i]].height;
      // Heights 5, 5, 8 make two classes, coded as 5 and 3. The sort keeps these steps, and the
      // width steps within a class, from going negative.
      iadh.Encode(mq, static_cast<std::int64_t>(height) - classHeight);
      classHeight = height;
      std::uint32_t symWidth = 0;
      for (; i < order.size() && found[order[i]].height == height; ++i) {
        const Symbol& s = found[order[i]];
        iadw.Encode(mq, static_cast<std::int64_t>(s.width) - symWidth);
        symWidth = s.width;
        EncodeGeneric(mq, gb, s);
      }
      // Ends the height class, whose symbol count is not written anywhere.
      iadw.EncodeOob(mq);
    }
    // Export flags as run lengths: none left out, then all of them exported.
    iaex.Encode(mq, 0);
    iaex.Encode(mq, static_cast<std::int64_t>(found.size()));
    const std::vector<std::uint8_t> coded = mq.Finish();
    dict.append(coded.begin(), coded.end());
    Segment(out, first + 1, 0, {}, pageNumber, dict);
  }

  {
    std::string text;
    Put32(text, page.width);
    Put32(text, page.height);
    Put32(text, 0);
    Put32(text, 0);
    text.push_back(0);                     // OR onto the page
    text.push_back(0), text.push_back(0);  // arithmetic, one strip, bottom left corner, OR
    Put32(text, static_cast<std::uint32_t>(placed.size()));
    // Brings equal bottoms together, so that the loop below can take each strip as one run from
    // left to right.
    std::sort(placed.begin(), placed.end(),
              [](const Placed& a, const Placed& b) { return std::tie(a.bottom, a.x) < std::tie(b.bottom, b.x); });
    // Bits enough to number the symbols: 5 symbols need 3, and a single one needs none.
    int codeLength = 0;
    while ((std::size_t{1} << codeLength) < found.size()) ++codeLength;
    MqEncoder mq;
    IntEncoder iadt, iafs, iads;
    std::vector<std::uint8_t> iaid(std::size_t{2} << codeLength, 0);
    // The starting strip position, which comes before the first strip's own step.
    iadt.Encode(mq, 0);
    std::int64_t stripT = 0, firstS = 0;
    std::size_t i = 0;
    while (i < placed.size()) {
      const std::int64_t t = placed[i].bottom;
      iadt.Encode(mq, t - stripT);
      stripT = t;
      std::int64_t curS = 0;
      bool first = true;
      for (; i < placed.size() && placed[i].bottom == t; ++i) {
        const Placed& p = placed[i];
        if (first) {
          // Measured from the first symbol of the previous strip, not from its last.
          iafs.Encode(mq, p.x - firstS);
          firstS = p.x;
          first = false;
        } else {
          iads.Encode(mq, p.x - curS);
        }
        // The leading 1 gives each prefix of the id a context of its own.
        unsigned prev = 1;
        const std::uint32_t id = rank[p.symbol];
        for (int b = codeLength - 1; b >= 0; --b) {
          const int d = static_cast<int>((id >> b) & 1);
          mq.Encode(iaid[prev], d);
          prev = (prev << 1) | static_cast<unsigned>(d);
        }
        // The symbol's last column. One at 10 with width 6 ends at 15, so a next one at 18 is
        // coded as 3; overlapping boxes give a negative step.
        curS = p.x + found[p.symbol].width - 1;
      }
      iads.EncodeOob(mq);
    }
    const std::vector<std::uint8_t> coded = mq.Finish();
    text.append(coded.begin(), coded.end());
    Segment(out, first + 2, 6, {first + 1}, pageNumber, text);
  }
  Segment(out, first + 3, 49, {}, pageNumber, "");
  return out;
}

}  // namespace bench::jbig2enc
