// Symbol dictionaries, text regions and their code tables: the integer
// decoders over the arithmetic coder, the coding of symbols by height
// classes, and the placing of symbol instances in strips.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <optional>

#include "engine/images/Jbig2Huffman.h"
#include "engine/images/Jbig2Internal.h"

namespace kestrel::engine::images::jbig2 {

// The coding state a dictionary may leave to the next one: its templates
// and adaptive pixels (the next must use the same) and the contexts.
struct SymbolContexts {
  // These three settle how many contexts there are and what each stands for, so a dictionary that
  // takes the contexts over must match them; refTempl counts only when refAgg is set.
  int templ = 0;
  int refTempl = 0;
  bool refAgg = false;
  std::int8_t at[8] = {};
  std::int8_t refAt[4] = {};
  Contexts generic;
  Contexts refinement;
};

namespace {

// DecodeInt's prev does not pass 511: beyond 255 it is folded back into 256 to 511, so that 300
// followed by a one gives 601 and then 345.
constexpr std::size_t kIntContexts = 512;
// Coordinates beyond this are far outside any bitmap; stopping there keeps
// the arithmetic on them exact.
constexpr std::int64_t kMaxCoordinate = std::int64_t{1} << 40;
// What placing one symbol instance costs beyond its pixels, so that many
// empty instances still spend the budget.
constexpr std::uint64_t kInstanceCost = 64;
// What each symbol a dictionary makes or exports costs beyond its pixels:
// dictionaries that export what they were given, again and again, would
// otherwise hold ever more copies for nothing.
constexpr std::uint64_t kSymbolCost = 1024;

// An integer coded with the arithmetic coder: a sign, a prefix choosing how
// many bits follow and from what offset; minus zero is out-of-band.
std::optional<std::int64_t> DecodeInt(ArithDecoder& decoder, Contexts& cx) {
  // The leading one tells prefixes of different length apart, so 0 and 00 have contexts of their
  // own.
  unsigned prev = 1;
  auto bit = [&] {
    const int b = decoder.Decode(cx[prev]);
    const unsigned next = (prev << 1) | static_cast<unsigned>(b);
    // Past eight bits the context keeps the last eight and a marker bit.
    prev = prev < 256 ? next : ((next & 511) | 256);
    return b;
  };
  const int sign = bit();
  int bits;
  std::int64_t offset;
  // Each one bit moves on to the next range: 0 to 3, 4 to 19, 20 to 83, 84 to 339, 340 to 4435,
  // then 4436 and up. Prefix 10 followed by 0110 is 6 + 4 = 10.
  if (!bit()) {
    bits = 2, offset = 0;
  } else if (!bit()) {
    bits = 4, offset = 4;
  } else if (!bit()) {
    bits = 6, offset = 20;
  } else if (!bit()) {
    bits = 8, offset = 84;
  } else if (!bit()) {
    bits = 12, offset = 340;
  } else {
    bits = 32, offset = 4436;
  }
  std::int64_t value = 0;
  for (int i = 0; i < bits; ++i) value = (value << 1) | bit();
  value += offset;
  // The sign is read even for zero, which frees minus zero to mark the end of a height class or a
  // strip.
  if (sign && value == 0) return std::nullopt;
  return sign ? -value : value;
}

std::int64_t Required(std::optional<std::int64_t> value) {
  if (!value) throw Jbig2Error("JBIG2 out-of-band value where a number belongs");
  return *value;
}

// A symbol ID: codeLength bits through a tree of contexts.
std::uint32_t DecodeId(ArithDecoder& decoder, Contexts& cx, int codeLength) {
  // The leading one gives each prefix of the ID a context of its own and is taken off at the end:
  // bits 101 lead through 1, 3, 6 and 13, and 13 - 8 = 5. Contexts up to 2^codeLength - 1 are
  // used, which is why IntContexts sizes id as it does. A length of 0 reads nothing and gives 0.
  std::uint32_t prev = 1;
  for (int i = 0; i < codeLength; ++i) prev = (prev << 1) | static_cast<std::uint32_t>(decoder.Decode(cx[prev]));
  return prev - (std::uint32_t{1} << codeLength);
}

// Bits needed to number count symbols: the least n with 2^n >= count.
int CodeLength(std::uint64_t count) {
  int n = 0;
  while ((std::uint64_t{1} << n) < count) ++n;
  return n;
}

std::int64_t Checked(std::int64_t coordinate) {
  if (coordinate > kMaxCoordinate || coordinate < -kMaxCoordinate) {
    throw Jbig2Error("JBIG2 text region places a symbol out of range");
  }
  return coordinate;
}

// A symbol instance drawn into the region, a byte of the region at a time:
// text regions place thousands of small symbols, so each row is shifted
// into place whole rather than pixel by pixel. Pixels past the symbol's
// width (its rows' padding) never reach the region.
template <ComposeOp Op>
std::uint8_t Combine(std::uint8_t dst, unsigned src, unsigned mask) {
  // In each operation the bits outside mask leave dst as it was; And gets there by setting them in
  // src. The cast drops what ~ sets above the low byte.
  unsigned d = dst;
  if constexpr (Op == ComposeOp::Or) d |= src & mask;
  else if constexpr (Op == ComposeOp::And) d &= src | ~mask;
  else if constexpr (Op == ComposeOp::Xor) d ^= src & mask;
  else if constexpr (Op == ComposeOp::Xnor) d ^= ~src & mask;
  else d = (d & ~mask) | (src & mask);
  return static_cast<std::uint8_t>(d);
}

// Clips the symbol to the region, then merges it row by row. x and y are where its top left pixel
// falls and may be negative. The operation is a template argument, so it is not chosen again for
// each byte.
template <ComposeOp Op>
void PlaceRows(Bitmap& region, const Bitmap& symbol, std::int64_t x, std::int64_t y) {
  // The symbol columns that land in the region. A symbol 10 wide at x = -3 in a region 5 wide
  // keeps its columns 3 to 7 and draws region columns 0 to 4.
  const std::int64_t sx0 = std::max<std::int64_t>(0, -x);
  const std::int64_t sx1 = std::min<std::int64_t>(symbol.Width(), static_cast<std::int64_t>(region.Width()) - x);
  const std::int64_t sy0 = std::max<std::int64_t>(0, -y);
  const std::int64_t sy1 = std::min<std::int64_t>(symbol.Height(), static_cast<std::int64_t>(region.Height()) - y);
  if (sx0 >= sx1 || sy0 >= sy1) return;
  const std::int64_t dx0 = x + sx0;
  const std::int64_t dx1 = x + sx1;  // one past the last pixel drawn
  const std::int64_t first = dx0 >> 3;
  const std::int64_t last = (dx1 - 1) >> 3;
  const unsigned firstMask = 0xFFu >> (dx0 & 7);
  // Ones for the pixels up to the last one drawn: dx1 - 1 = 4 gives 0xF8. Likewise dx0 = 3 gives a
  // firstMask of 0x1F.
  const unsigned lastMask = (0xFF00u >> (((dx1 - 1) & 7) + 1)) & 0xFFu;
  // Region pixel p is symbol pixel p - x; with x = 8q + r, region byte d
  // takes the low 8 - r bits of symbol byte d - q - 1 and the high r.
  const std::int64_t q = x >> 3;
  // q is rounded down, so r is 0 to 7 for a negative x too: -3 is 8 * -1 + 5.
  const unsigned r = static_cast<unsigned>(x & 7);
  const std::int64_t stride = static_cast<std::int64_t>(symbol.Stride());
  for (std::int64_t sy = sy0; sy < sy1; ++sy) {
    const std::uint8_t* s = symbol.Row(static_cast<std::uint32_t>(sy));
    std::uint8_t* d = region.Row(static_cast<std::uint32_t>(y + sy));
    std::int64_t i = first - q;
    // When the left of the symbol is cut off, the byte before the first one drawn still supplies
    // the high bits of that first region byte.
    unsigned carry = (i >= 1 && i - 1 < stride) ? s[i - 1] : 0;
    for (std::int64_t b = first; b <= last; ++b, ++i) {
      // The last region byte may need one symbol byte past the row's end, which reads as 0.
      const unsigned cur = (i >= 0 && i < stride) ? s[i] : 0;
      // With r = 0 the carry is shifted out of the byte and cur passes unchanged.
      const unsigned v = ((carry << (8 - r)) | (cur >> r)) & 0xFFu;
      carry = cur;
      unsigned mask = 0xFFu;
      if (b == first) mask &= firstMask;
      if (b == last) mask &= lastMask;
      d[b] = Combine<Op>(d[b], v, mask);
    }
  }
}

void Place(Bitmap& region, const Bitmap& symbol, std::int64_t x, std::int64_t y, ComposeOp op) {
  if (symbol.Empty() || region.Empty()) return;
  switch (op) {
    case ComposeOp::Or: PlaceRows<ComposeOp::Or>(region, symbol, x, y); break;
    case ComposeOp::And: PlaceRows<ComposeOp::And>(region, symbol, x, y); break;
    case ComposeOp::Xor: PlaceRows<ComposeOp::Xor>(region, symbol, x, y); break;
    case ComposeOp::Xnor: PlaceRows<ComposeOp::Xnor>(region, symbol, x, y); break;
    case ComposeOp::Replace: PlaceRows<ComposeOp::Replace>(region, symbol, x, y); break;
  }
}

// The arithmetic coder's integer contexts of a dictionary or text region;
// a dictionary's refinements and aggregates share them with it.
struct IntContexts {
  Contexts dh, dw, ex, ai, dt, fs, ds, it, ri, rdw, rdh, rdx, rdy, id;
  // Huffman readers pass 0 yet still need an object, since DecodeText and the dictionary name one
  // of its members in each call of value, whatever the coding.
  explicit IntContexts(int idCodeLength)
      : dh(kIntContexts), dw(kIntContexts), ex(kIntContexts), ai(kIntContexts), dt(kIntContexts),
        fs(kIntContexts), ds(kIntContexts), it(kIntContexts), ri(kIntContexts), rdw(kIntContexts),
        rdh(kIntContexts), rdx(kIntContexts), rdy(kIntContexts), id(std::size_t{1} << idCodeLength) {}
};

// The Huffman tables a text region reads with.
struct TextTables {
  // Borrowed pointers: the tables belong to the standard set, to referred segments or to the
  // caller, and must outlive the decoding.
  const HuffmanTable* fs = nullptr;
  const HuffmanTable* ds = nullptr;
  const HuffmanTable* dt = nullptr;
  const HuffmanTable* rdw = nullptr;
  const HuffmanTable* rdh = nullptr;
  const HuffmanTable* rdx = nullptr;
  const HuffmanTable* rdy = nullptr;
  const HuffmanTable* rsize = nullptr;
  const HuffmanTable* symbolIds = nullptr;  // none: IDs of fixedIdLength bits
  int fixedIdLength = 0;
};

// The values are the two corner bits of a region's flags: the low bit means top, the high bit
// right.
enum Corner { BottomLeft = 0, TopLeft = 1, BottomRight = 2, TopRight = 3 };

struct TextParams {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool huffman = false;
  bool refine = false;
  int logStrips = 0;
  int corner = TopLeft;
  bool transposed = false;
  ComposeOp op = ComposeOp::Or;
  int defaultPixel = 0;
  // Added to each gap between instances of a strip; -16 to 15 when it comes from a region's flags.
  int dsOffset = 0;
  int refTempl = 0;
  std::int8_t refAt[4] = {};
  std::uint64_t instances = 0;
  int idCodeLength = 0;  // of the arithmetic coder's symbol IDs
};

// Where a text region's coded data comes from: the arithmetic coder with
// its contexts, or Huffman codes (refinements then arithmetic coded in
// pieces of their own).
struct TextSource {
  // Null for Huffman codes, as bits and tables are for the arithmetic coder; ints and refinement
  // are set for both.
  ArithDecoder* arith = nullptr;
  IntContexts* ints = nullptr;
  Contexts* refinement = nullptr;
  BitReader* bits = nullptr;
  const TextTables* tables = nullptr;
};

// Serves text regions and the aggregates of a dictionary alike. The outer loop takes one strip at
// a time, the inner one reads instances until an out-of-band gap closes the strip. The order of
// the reads is the order of the stream: a value skipped or read too early spoils what follows.
Bitmap DecodeText(const TextParams& p, const std::vector<const Bitmap*>& symbols, TextSource& src, Budget& budget) {
  budget.Allow(p.width, p.height);
  Bitmap region(p.width, p.height);
  if (p.defaultPixel) region.Fill(1);
  const std::int64_t strips = std::int64_t{1} << p.logStrips;
  const bool huffman = p.huffman;
  const TextTables* t = src.tables;

  auto value = [&](const HuffmanTable* table, Contexts& cx) -> std::optional<std::int64_t> {
    if (huffman) return table->Decode(*src.bits);
    return DecodeInt(*src.arith, cx);
  };

  // The start is coded negated and in whole strips, and each strip then adds its own step: with
  // strips of 4, a start of 2 and a first step of 3 give -8 + 12 = 4.
  std::int64_t stripT = -Required(value(t ? t->dt : nullptr, src.ints->dt)) * strips;
  std::int64_t firstS = 0;
  std::uint64_t placed = 0;
  while (placed < p.instances) {
    stripT = Checked(stripT + Required(value(t ? t->dt : nullptr, src.ints->dt)) * strips);
    bool first = true;
    std::int64_t curS = 0;
    for (;;) {
      if (first) {
        // A strip's first instance is placed from the first of the strip before, not from the last
        // one drawn, so firstS outlives the strip.
        firstS = Checked(firstS + Required(value(t ? t->fs : nullptr, src.ints->fs)));
        curS = firstS;
        first = false;
      } else {
        const std::optional<std::int64_t> ds = value(t ? t->ds : nullptr, src.ints->ds);
        if (!ds) break;
        curS = Checked(curS + *ds + p.dsOffset);
      }
      // The count alone does not close a strip: after the last instance the next gap is still
      // read, and out-of-band leaves the loop above. A stream that goes on with more instances is
      // stopped here.
      if (placed >= p.instances) break;
      std::int64_t curT = 0;
      if (strips > 1) {
        curT = huffman ? static_cast<std::int64_t>(src.bits->Bits(p.logStrips))
                       : Required(DecodeInt(*src.arith, src.ints->it));
      }
      const std::int64_t tI = stripT + curT;

      std::uint64_t id;
      if (!huffman) {
        id = DecodeId(*src.arith, src.ints->id, p.idCodeLength);
      } else if (t->symbolIds) {
        id = static_cast<std::uint64_t>(Required(t->symbolIds->Decode(*src.bits)));
      } else {
        id = src.bits->Bits(t->fixedIdLength);
      }
      // IDs can be larger than the list: 5 symbols take 3 bits, which reach 7. In a dictionary's
      // aggregate the list holds only symbols already decoded, so one still to come is refused
      // too. A negative ID turns into a huge number and fails here as well.
      if (id >= symbols.size()) throw Jbig2Error("JBIG2 text region names a symbol it does not have");
      const Bitmap* symbol = symbols[id];

      Bitmap refined;
      bool isRefined = false;
      if (p.refine) {
        isRefined = huffman ? src.bits->Bit() != 0 : Required(DecodeInt(*src.arith, src.ints->ri)) != 0;
      }
      if (isRefined) {
        // The refined size is the symbol's own plus a difference: 12 by 16 with 2 and -1 gives 14
        // by 15. The four values must be read in this order.
        const std::int64_t rdw = Required(value(t ? t->rdw : nullptr, src.ints->rdw));
        const std::int64_t rdh = Required(value(t ? t->rdh : nullptr, src.ints->rdh));
        const std::int64_t rdx = Required(value(t ? t->rdx : nullptr, src.ints->rdx));
        const std::int64_t rdy = Required(value(t ? t->rdy : nullptr, src.ints->rdy));
        const std::int64_t w = static_cast<std::int64_t>(symbol->Width()) + rdw;
        const std::int64_t h = static_cast<std::int64_t>(symbol->Height()) + rdh;
        if (w < 0 || h < 0 || w > kMaxCoordinate || h > kMaxCoordinate) {
          throw Jbig2Error("JBIG2 refined symbol of a negative size");
        }
        budget.Allow(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h));
        RefinementParams rp;
        rp.width = static_cast<std::uint32_t>(w);
        rp.height = static_cast<std::uint32_t>(h);
        rp.templ = p.refTempl;
        rp.reference = symbol;
        // The offset is half the size difference, rounded down, plus the coded amount: an rdw of 3
        // adds 1 and one of -3 adds -2.
        const std::int64_t dx = (rdw >> 1) + rdx;
        const std::int64_t dy = (rdh >> 1) + rdy;
        if (dx > INT32_MAX || dx < INT32_MIN || dy > INT32_MAX || dy < INT32_MIN) {
          throw Jbig2Error("JBIG2 refinement offset out of range");
        }
        rp.dx = static_cast<std::int32_t>(dx);
        rp.dy = static_cast<std::int32_t>(dy);
        std::memcpy(rp.at, p.refAt, sizeof rp.at);
        if (huffman) {
          const std::int64_t size = Required(t->rsize->Decode(*src.bits));
          if (size < 0) throw Jbig2Error("JBIG2 refinement data of a negative size");
          const std::uint8_t* bytes = src.bits->TakeBytes(static_cast<std::size_t>(size));
          // Each piece has a new decoder, but the contexts run on from one piece to the next.
          ArithDecoder piece(bytes, static_cast<std::size_t>(size));
          refined = DecodeRefinement(rp, piece, *src.refinement, budget);
        } else {
          refined = DecodeRefinement(rp, *src.arith, *src.refinement, budget);
        }
        symbol = &refined;
      }

      const std::int64_t w = symbol->Width();
      const std::int64_t h = symbol->Height();
      budget.Spend(static_cast<std::uint64_t>(w * h) + kInstanceCost);
      // The strip coordinate runs along the text; the reference corner says
      // which corner of the symbol sits at the instance's place.
      if (!p.transposed && (p.corner == TopRight || p.corner == BottomRight)) curS += w - 1;
      // curS moves by the symbol's size less one exactly once, here for the corners at the far end
      // and after drawing for the others, so the next gap is counted from the last pixel. At 10
      // with width 5, TopLeft draws columns 10 to 14 and then moves to 14; TopRight moves to 14
      // first and draws the same columns.
      if (p.transposed && (p.corner == BottomLeft || p.corner == BottomRight)) curS += h - 1;
      const std::int64_t sI = curS;
      std::int64_t x = p.transposed ? tI : sI;
      std::int64_t y = p.transposed ? sI : tI;
      if (p.corner == TopRight || p.corner == BottomRight) x -= w - 1;
      if (p.corner == BottomLeft || p.corner == BottomRight) y -= h - 1;
      Place(region, *symbol, x, y, p.op);
      if (!p.transposed && (p.corner == TopLeft || p.corner == BottomLeft)) curS += w - 1;
      if (p.transposed && (p.corner == TopLeft || p.corner == TopRight)) curS += h - 1;
      ++placed;
    }
  }
  return region;
}

// The symbols of the dictionaries a segment refers to, in order.
std::vector<const Bitmap*> ReferredSymbols(const Referred& referred, const Budget& budget) {
  // The pointers lead into the referred segments' own symbols, so those must outlive the list.
  std::vector<const Bitmap*> symbols;
  for (const Stored* stored : referred) {
    if (stored->type != 0) continue;
    if (stored->symbols.size() > budget.maxSymbols - symbols.size()) {
      throw Jbig2TooLarge("JBIG2 segment refers to more symbols than its budget");
    }
    for (const Bitmap& symbol : stored->symbols) symbols.push_back(&symbol);
  }
  return symbols;
}

// The referred table segments' tables, taken in order as custom selections
// ask for them.
class CustomTables {
 public:
  explicit CustomTables(const Referred& referred) {
    for (const Stored* stored : referred) {
      if (stored->table) tables_.push_back(stored->table.get());
    }
  }
  // Each call uses up a table, so callers must ask in the order in which the flags list their
  // selections.
  const HuffmanTable* Next() {
    if (next_ >= tables_.size()) throw Jbig2Error("JBIG2 segment asks for a code table it does not refer to");
    return tables_[next_++];
  }

 private:
  std::vector<const HuffmanTable*> tables_;
  std::size_t next_ = 0;
};

// A selection of two bits among standard tables (0 where there is none).
const HuffmanTable* Select(int selection, std::initializer_list<int> standard, CustomTables& custom) {
  if (selection == 3) return custom.Next();
  const int n = static_cast<std::size_t>(selection) < standard.size() ? standard.begin()[selection] : 0;
  if (n == 0) throw Jbig2Error("JBIG2 code table selection not allowed");
  return &StandardTable(n);
}

// Columns x .. x + width - 1 of a height class's collective bitmap.
Bitmap Columns(const Bitmap& all, std::uint32_t x, std::uint32_t width) {
  // The bitmap is placed x columns to the left and clipped to the width: x = 12 with width 7
  // copies columns 12 to 18.
  Bitmap symbol(width, all.Height());
  Place(symbol, all, -static_cast<std::int64_t>(x), 0, ComposeOp::Replace);
  return symbol;
}

}  // namespace

// Reads the header, settles the contexts, decodes the new symbols class by class and last picks
// the exports. Header fields, custom tables and symbols must be taken in stream order. The result
// holds copies of the symbols, and the reader is left at its end.
Stored DecodeSymbolDictionary(Reader& data, const Referred& referred, Budget& budget) {
  const std::uint16_t flags = data.U16();
  const bool huffman = flags & 1;
  const bool refAgg = (flags >> 1) & 1;
  const int selDh = (flags >> 2) & 3;
  const int selDw = (flags >> 4) & 3;
  const int selBmSize = (flags >> 6) & 1;
  const int selAggInst = (flags >> 7) & 1;
  const bool contextUsed = (flags >> 8) & 1;
  const bool contextRetained = (flags >> 9) & 1;
  const int templ = (flags >> 10) & 3;
  const int refTempl = (flags >> 12) & 1;
  std::int8_t at[8] = {};
  std::int8_t refAt[4] = {};
  // Huffman coded dictionaries carry no such pixels, as their bitmaps do not go through
  // DecodeGeneric.
  if (!huffman) {
    for (int i = 0; i < (templ == 0 ? 8 : 2); ++i) at[i] = data.S8();
  }
  if (refAgg && refTempl == 0) {
    for (int i = 0; i < 4; ++i) refAt[i] = data.S8();
  }
  const std::uint64_t exported = data.U32();
  const std::uint64_t fresh = data.U32();

  const std::vector<const Bitmap*> input = ReferredSymbols(referred, budget);
  const std::uint64_t total = input.size() + fresh;
  if (fresh > budget.maxSymbols || total > budget.maxSymbols) {
    throw Jbig2TooLarge("JBIG2 symbol dictionary larger than its budget");
  }
  if (exported > total) throw Jbig2Error("JBIG2 symbol dictionary exports more symbols than it has");

  CustomTables custom(referred);
  const HuffmanTable* tDh = nullptr;
  const HuffmanTable* tDw = nullptr;
  const HuffmanTable* tBmSize = nullptr;
  const HuffmanTable* tAggInst = nullptr;
  if (huffman) {
    tDh = Select(selDh, {4, 5, 0}, custom);
    tDw = Select(selDw, {2, 3, 0}, custom);
    tBmSize = selBmSize ? custom.Next() : &StandardTable(1);
    tAggInst = selAggInst ? custom.Next() : &StandardTable(1);
  }

  // Shared, because the dictionary returned may keep it after this call.
  auto state = std::make_shared<SymbolContexts>();
  state->templ = templ;
  state->refTempl = refTempl;
  state->refAgg = refAgg;
  std::memcpy(state->at, at, sizeof at);
  std::memcpy(state->refAt, refAt, sizeof refAt);
  if (contextUsed && !huffman) {
    const SymbolContexts* last = nullptr;
    for (const Stored* stored : referred) {
      // The last dictionary decides, even when it retained nothing and an earlier one did.
      if (stored->type == 0) last = stored->retained.get();
    }
    if (!last) throw Jbig2Error("JBIG2 symbol dictionary reuses contexts no dictionary retained");
    if (last->templ != templ || last->refAgg != refAgg || (refAgg && last->refTempl != refTempl)) {
      throw Jbig2Error("JBIG2 symbol dictionary reuses contexts of other templates");
    }
    // Copied, as decoding changes the contexts and other segments may still start from the
    // retained ones.
    state->generic = last->generic;
    state->refinement = last->refinement;
  }
  // Contexts taken over already have the right size and keep their contents; otherwise they start
  // at zero.
  if (state->generic.size() != GenericContextCount(templ)) state->generic.assign(GenericContextCount(templ), 0);
  if (state->refinement.size() != RefinementContextCount(refTempl)) {
    state->refinement.assign(RefinementContextCount(refTempl), 0);
  }

  // Counts the symbols still to be decoded as well, so the IDs of the whole dictionary have one
  // length: 3 given and 10 new symbols take 4 bits.
  const int idLength = CodeLength(total);
  std::optional<ArithDecoder> arith;
  std::optional<BitReader> bits;
  std::optional<IntContexts> ints;
  if (huffman) {
    bits.emplace(data.Here(), data.Remaining());
  } else {
    arith.emplace(data.Here(), data.Remaining());
  }
  ints.emplace(huffman ? 0 : idLength);

  // Every symbol that refinements may refer to: the input ones, then the
  // new ones as they are decoded (a deque keeps them in place).
  std::deque<Bitmap> made;
  std::vector<const Bitmap*> all = input;
  auto value = [&](const HuffmanTable* table, Contexts& cx) -> std::optional<std::int64_t> {
    if (huffman) return table->Decode(*bits);
    return DecodeInt(*arith, cx);
  };

  TextTables aggTables;
  if (huffman && refAgg) {
    aggTables.fs = &StandardTable(6);
    aggTables.ds = &StandardTable(8);
    aggTables.dt = &StandardTable(11);
    aggTables.rdw = aggTables.rdh = aggTables.rdx = aggTables.rdy = &StandardTable(15);
    aggTables.rsize = &StandardTable(1);
    // The Huffman form spends one bit on an ID even when there is a single symbol; the arithmetic
    // one spends none.
    aggTables.fixedIdLength = std::max(1, idLength);
  }

  std::int64_t classHeight = 0;
  std::uint64_t decoded = 0;
  while (decoded < fresh) {
    // Heights are coded as steps from class to class, while widths start again from 0 in each
    // class: width steps of 10, 2 and -1 give 10, 12 and 11, and a totalWidth of 33.
    classHeight += Required(value(tDh, ints->dh));
    if (classHeight < 0 || classHeight > INT32_MAX) throw Jbig2Error("JBIG2 symbol height out of range");
    const std::uint64_t firstInClass = decoded;
    std::int64_t symbolWidth = 0;
    std::uint64_t totalWidth = 0;
    std::vector<std::uint32_t> widths;  // of a Huffman coded class's collective bitmap
    for (;;) {
      const std::optional<std::int64_t> dw = value(tDw, ints->dw);
      if (!dw) break;
      // Comes after the out-of-band test, so that the last class can still be closed once all the
      // symbols are in.
      if (decoded >= fresh) throw Jbig2Error("JBIG2 symbol dictionary holds more symbols than it says");
      budget.Spend(kSymbolCost);
      symbolWidth += *dw;
      if (symbolWidth < 0 || symbolWidth > INT32_MAX) throw Jbig2Error("JBIG2 symbol width out of range");
      totalWidth += static_cast<std::uint64_t>(symbolWidth);
      const auto w = static_cast<std::uint32_t>(symbolWidth);
      const auto h = static_cast<std::uint32_t>(classHeight);
      budget.Allow(w, h);
      if (huffman && !refAgg) {
        // Here only widths are coded symbol by symbol; the pixels of the whole class follow in one
        // bitmap, so decoded runs ahead of all until that bitmap is cut up below.
        budget.Allow(totalWidth, h);
        widths.push_back(w);
        ++decoded;
        continue;
      }
      if (!refAgg) {
        GenericParams gp;
        gp.width = w;
        gp.height = h;
        gp.templ = templ;
        std::copy(std::begin(at), std::end(at), gp.at);
        made.push_back(DecodeGeneric(gp, *arith, state->generic, budget));
      } else {
        // With more than one instance the symbol is a small text region drawn from the symbols so
        // far; otherwise it is a refinement of one symbol.
        const std::int64_t instances = Required(value(tAggInst, ints->ai));
        if (instances < 0) throw Jbig2Error("JBIG2 symbol aggregate of a negative count");
        if (instances > 1) {
          TextParams tp;
          tp.width = w;
          tp.height = h;
          tp.huffman = huffman;
          tp.refine = true;
          tp.corner = TopLeft;
          tp.refTempl = refTempl;
          std::memcpy(tp.refAt, refAt, sizeof refAt);
          tp.instances = static_cast<std::uint64_t>(instances);
          tp.idCodeLength = idLength;
          TextSource src;
          src.arith = arith ? &*arith : nullptr;
          src.ints = &*ints;
          src.refinement = &state->refinement;
          src.bits = bits ? &*bits : nullptr;
          src.tables = huffman ? &aggTables : nullptr;
          made.push_back(DecodeText(tp, all, src, budget));
        } else {
          // A single refinement has no size differences: the new symbol's size is already known,
          // so only an ID and two offsets are read.
          std::uint64_t id;
          std::int64_t rdx, rdy;
          if (huffman) {
            id = bits->Bits(std::max(1, idLength));
            rdx = Required(StandardTable(15).Decode(*bits));
            rdy = Required(StandardTable(15).Decode(*bits));
          } else {
            id = DecodeId(*arith, ints->id, idLength);
            rdx = Required(DecodeInt(*arith, ints->rdx));
            rdy = Required(DecodeInt(*arith, ints->rdy));
          }
          if (id >= all.size()) throw Jbig2Error("JBIG2 symbol refines a symbol it does not have");
          if (rdx > INT32_MAX || rdx < INT32_MIN || rdy > INT32_MAX || rdy < INT32_MIN) {
            throw Jbig2Error("JBIG2 refinement offset out of range");
          }
          RefinementParams rp;
          rp.width = w;
          rp.height = h;
          rp.templ = refTempl;
          rp.reference = all[id];
          rp.dx = static_cast<std::int32_t>(rdx);
          rp.dy = static_cast<std::int32_t>(rdy);
          std::memcpy(rp.at, refAt, sizeof refAt);
          if (huffman) {
            const std::int64_t size = Required(StandardTable(1).Decode(*bits));
            const std::uint8_t* bytes = bits->TakeBytes(static_cast<std::size_t>(size));
            ArithDecoder piece(bytes, static_cast<std::size_t>(size));
            made.push_back(DecodeRefinement(rp, piece, state->refinement, budget));
          } else {
            made.push_back(DecodeRefinement(rp, *arith, state->refinement, budget));
          }
        }
      }
      all.push_back(&made.back());
      ++decoded;
    }
    // A class of no symbols makes no progress: no coder writes one.
    if (decoded == firstInClass) throw Jbig2Error("JBIG2 symbol dictionary with an empty height class");

    if (huffman && !refAgg) {
      const std::int64_t size = Required(tBmSize->Decode(*bits));
      if (size < 0) throw Jbig2Error("JBIG2 collective bitmap of a negative size");
      const auto h = static_cast<std::uint32_t>(classHeight);
      const auto w = static_cast<std::uint32_t>(totalWidth);
      Bitmap collective;
      // Size 0 marks rows stored plain, each filling whole bytes. DecodeMmr charges the budget
      // itself; this branch has to do it here.
      if (size == 0) {
        collective = Bitmap(w, h);
        const std::size_t stride = collective.Stride();
        const std::uint8_t* bytes = bits->TakeBytes(stride * h);
        budget.Spend(static_cast<std::uint64_t>(w) * h);
        for (std::uint32_t y = 0; y < h; ++y) std::memcpy(collective.Row(y), bytes + stride * y, stride);
      } else {
        const std::uint8_t* bytes = bits->TakeBytes(static_cast<std::size_t>(size));
        // Confined to the piece, so damaged data cannot read into what follows, and bits stands
        // after the piece however much of it DecodeMmr uses.
        Reader mmr(bytes, static_cast<std::size_t>(size));
        collective = DecodeMmr(w, h, mmr, budget);
      }
      std::uint32_t x = 0;
      for (const std::uint32_t width : widths) {
        made.push_back(Columns(collective, x, width));
        all.push_back(&made.back());
        x += width;
      }
    }
  }

  // Which of the input and new symbols the dictionary exports: runs of
  // alternately not exported and exported symbols.
  std::vector<bool> exportFlags(total, false);
  std::uint64_t index = 0;
  bool exporting = false;
  std::uint64_t runs = 0;
  std::uint64_t exportCount = 0;
  while (index < total) {
    // The first run is of symbols not exported: with 5 symbols, runs of 2 and 3 export the last
    // three. It is 0 when the very first symbol is exported.
    const std::int64_t run = huffman ? Required(StandardTable(1).Decode(*bits)) : Required(DecodeInt(*arith, ints->ex));
    if (run < 0 || static_cast<std::uint64_t>(run) > total - index) {
      throw Jbig2Error("JBIG2 symbol dictionary exports symbols it does not have");
    }
    // Empty runs do not move index, so their number has to be bounded.
    if (++runs > 2 * total + 2) throw Jbig2Error("JBIG2 symbol dictionary's export runs make no progress");
    for (std::int64_t i = 0; i < run; ++i) exportFlags[index + static_cast<std::uint64_t>(i)] = exporting;
    if (exporting) exportCount += static_cast<std::uint64_t>(run);
    index += static_cast<std::uint64_t>(run);
    exporting = !exporting;
  }
  if (exportCount > exported) throw Jbig2Error("JBIG2 symbol dictionary exports more symbols than it says");

  Stored stored;
  stored.type = 0;
  stored.symbols.reserve(exportCount);
  for (std::uint64_t i = 0; i < total; ++i) {
    if (!exportFlags[i]) continue;
    budget.Spend(std::uint64_t{all[i]->Width()} * all[i]->Height() + kSymbolCost);
    // A copy, since made ends with this call and the given symbols belong to other segments.
    stored.symbols.push_back(*all[i]);
  }
  if (contextRetained) stored.retained = std::move(state);
  data.Skip(data.Remaining());
  return stored;
}

// Reads the flags, tables and counts in stream order and leaves the drawing to DecodeText. Huffman
// coded regions first carry the code lengths of their symbol IDs. The region takes the rest of the
// data whether or not all of it was used.
Bitmap DecodeTextRegion(const RegionInfo& region, Reader& data, const Referred& referred, Budget& budget) {
  const std::uint16_t flags = data.U16();
  TextParams p;
  p.width = region.width;
  p.height = region.height;
  p.huffman = flags & 1;
  p.refine = (flags >> 1) & 1;
  p.logStrips = (flags >> 2) & 3;
  p.corner = (flags >> 4) & 3;
  p.transposed = (flags >> 6) & 1;
  p.op = static_cast<ComposeOp>((flags >> 7) & 3);
  p.defaultPixel = (flags >> 9) & 1;
  p.dsOffset = (flags >> 10) & 0x1f;
  // Five bits as a signed number: 31 becomes -1 and 16 becomes -16.
  if (p.dsOffset >= 16) p.dsOffset -= 32;
  p.refTempl = (flags >> 15) & 1;

  TextTables tables;
  CustomTables custom(referred);
  if (p.huffman) {
    const std::uint16_t sel = data.U16();
    // Custom tables are handed out in the order of these calls, so the calls must not be
    // rearranged.
    tables.fs = Select(sel & 3, {6, 7, 0}, custom);
    tables.ds = Select((sel >> 2) & 3, {8, 9, 10}, custom);
    tables.dt = Select((sel >> 4) & 3, {11, 12, 13}, custom);
    tables.rdw = Select((sel >> 6) & 3, {14, 15, 0}, custom);
    tables.rdh = Select((sel >> 8) & 3, {14, 15, 0}, custom);
    tables.rdx = Select((sel >> 10) & 3, {14, 15, 0}, custom);
    tables.rdy = Select((sel >> 12) & 3, {14, 15, 0}, custom);
    tables.rsize = ((sel >> 14) & 1) ? custom.Next() : &StandardTable(1);
  }
  if (p.refine && p.refTempl == 0) {
    for (int i = 0; i < 4; ++i) p.refAt[i] = data.S8();
  }
  p.instances = data.U32();

  const std::vector<const Bitmap*> symbols = ReferredSymbols(referred, budget);
  p.idCodeLength = CodeLength(symbols.size());
  Contexts refinement(RefinementContextCount(p.refTempl), 0);
  TextSource src;
  src.refinement = &refinement;
  std::optional<HuffmanTable> idTable;
  if (p.huffman) {
    BitReader bits(data.Here(), data.Remaining());
    // The symbol IDs' code lengths, themselves coded: 35 lengths of the
    // run codes, then each symbol's length, with runs of repeats.
    std::vector<int> runLengths(35);
    for (int& length : runLengths) length = static_cast<int>(bits.Bits(4));
    const HuffmanTable runCodes = TableOfLengths(runLengths);
    std::vector<int> lengths;
    lengths.reserve(symbols.size());
    while (lengths.size() < symbols.size()) {
      const std::int64_t code = Required(runCodes.Decode(bits));
      std::size_t repeat = 1;
      int length = 0;
      // Below 32 the code is itself a length. 32 repeats the last length 3 to 6 times, 33 gives 3
      // to 10 zeros and 34 gives 11 to 138.
      if (code < 32) {
        length = static_cast<int>(code);
      } else if (code == 32) {
        if (lengths.empty()) throw Jbig2Error("JBIG2 symbol code lengths repeat before the first");
        length = lengths.back();
        repeat = 3 + bits.Bits(2);
      } else if (code == 33) {
        repeat = 3 + bits.Bits(3);
      } else {
        repeat = 11 + bits.Bits(7);
      }
      // Keeps lengths from outgrowing the symbols, so the loop ends with exactly one length for
      // each.
      if (repeat > symbols.size() - lengths.size()) throw Jbig2Error("JBIG2 symbol code lengths run past the symbols");
      lengths.insert(lengths.end(), repeat, length);
    }
    bits.Align();
    idTable.emplace(TableOfLengths(lengths));
    tables.symbolIds = &*idTable;
    BitReader rest(data.Here() + bits.BytePosition(), data.Remaining() - bits.BytePosition());
    src.bits = &rest;
    src.tables = &tables;
    IntContexts none(0);
    src.ints = &none;
    Bitmap result = DecodeText(p, symbols, src, budget);
    data.Skip(data.Remaining());
    return result;
  }
  ArithDecoder arith(data.Here(), data.Remaining());
  IntContexts ints(p.idCodeLength);
  src.arith = &arith;
  src.ints = &ints;
  Bitmap result = DecodeText(p, symbols, src, budget);
  data.Skip(data.Remaining());
  return result;
}

}  // namespace kestrel::engine::images::jbig2
