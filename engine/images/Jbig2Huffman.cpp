// Code tables: building the prefix codes from their lengths, the fifteen
// standard tables, table segments, and decoding values through them.
#include "engine/images/Jbig2Huffman.h"

#include <array>
#include <memory>

namespace kestrel::engine::images::jbig2 {

namespace {

// Turns lists of code lengths into prefix codes and reads signed values through them. Lines come
// from the built-in tables, from plain symbol lengths or from a table segment, and all pass
// through the HuffmanTable constructor, which rejects impossible lengths and assigns the codes.
// The constructor also leaves a run of codes per length and an index of lines sorted by length;
// Decode walks these one bit at a time and then reads the offset bits of the line it hits. Line
// order matters throughout, because lines of equal length get their codes in that order.
constexpr int kMaxCodeLength = 32;

using L = HuffmanLine;

// Each standard table as {prefix length, range length, range low, kind}, in
// the order that gives its codes: ranges first, then the lower and upper
// range lines, then out-of-band.
struct StandardLine {
  int prefix;
  // Number of offset bits after the prefix. Lower and upper lines carry 32 here, but Decode reads
  // 32 bits for those kinds without consulting this field.
  int range;
  std::int32_t low;
  L::Kind kind;
};

// The lengths 1, 2, 3, 3 give the codes 0, 10, 110 and 111. The second line covers 16 to 271, so
// the bits 10 00000101 read as 16 + 5 = 21.
constexpr StandardLine kB1[] = {{1, 4, 0, L::Normal}, {2, 8, 16, L::Normal}, {3, 16, 272, L::Normal},
                                {3, 32, 65808, L::Upper}};
// The two 6-bit codes go out in line order: 111110 to the upper line and 111111 to out-of-band.
// Swapping those lines would swap their meanings.
constexpr StandardLine kB2[] = {{1, 0, 0, L::Normal},  {2, 0, 1, L::Normal},   {3, 0, 2, L::Normal},
                                {4, 3, 3, L::Normal},  {5, 6, 11, L::Normal},  {6, 32, 75, L::Upper},
                                {6, 0, 0, L::OutOfBand}};
// Lines need not be sorted by length. The first line and the lower line share length 8, so they
// get 11111110 and 11111111 by their order here.
constexpr StandardLine kB3[] = {{8, 8, -256, L::Normal}, {1, 0, 0, L::Normal},   {2, 0, 1, L::Normal},
                                {3, 0, 2, L::Normal},    {4, 3, 3, L::Normal},   {5, 6, 11, L::Normal},
                                {8, 32, -257, L::Lower}, {7, 32, 75, L::Upper},  {6, 0, 0, L::OutOfBand}};
constexpr StandardLine kB4[] = {{1, 0, 1, L::Normal}, {2, 0, 2, L::Normal},  {3, 0, 3, L::Normal},
                                {4, 3, 4, L::Normal}, {5, 6, 12, L::Normal}, {5, 32, 76, L::Upper}};
constexpr StandardLine kB5[] = {{7, 8, -255, L::Normal}, {1, 0, 1, L::Normal},  {2, 0, 2, L::Normal},
                                {3, 0, 3, L::Normal},    {4, 3, 4, L::Normal},  {5, 6, 12, L::Normal},
                                {7, 32, -256, L::Lower}, {6, 32, 76, L::Upper}};
// The normal lines cover -2048 to 2047 without a gap, and the lower and upper lines carry on from
// either end. The shortest code, 00, goes to 0 to 127.
constexpr StandardLine kB6[] = {{5, 10, -2048, L::Normal}, {4, 9, -1024, L::Normal}, {4, 8, -512, L::Normal},
                                {4, 7, -256, L::Normal},   {5, 6, -128, L::Normal},  {5, 5, -64, L::Normal},
                                {4, 5, -32, L::Normal},    {2, 7, 0, L::Normal},     {3, 7, 128, L::Normal},
                                {3, 8, 256, L::Normal},    {4, 9, 512, L::Normal},   {4, 10, 1024, L::Normal},
                                {6, 32, -2049, L::Lower},  {6, 32, 2048, L::Upper}};
constexpr StandardLine kB7[] = {{4, 9, -1024, L::Normal}, {3, 8, -512, L::Normal}, {4, 7, -256, L::Normal},
                                {5, 6, -128, L::Normal},  {5, 5, -64, L::Normal},  {4, 5, -32, L::Normal},
                                {4, 5, 0, L::Normal},     {5, 5, 32, L::Normal},   {5, 6, 64, L::Normal},
                                {4, 7, 128, L::Normal},   {3, 8, 256, L::Normal},  {3, 9, 512, L::Normal},
                                {3, 10, 1024, L::Normal}, {5, 32, -1025, L::Lower}, {5, 32, 2048, L::Upper}};
// Out-of-band stands last yet has one of the shortest codes: 0 to 1 takes 00 and out-of-band takes
// 01, as the second line of length 2.
constexpr StandardLine kB8[] = {{8, 3, -15, L::Normal},  {9, 1, -7, L::Normal},   {8, 1, -5, L::Normal},
                                {9, 0, -3, L::Normal},   {7, 0, -2, L::Normal},   {4, 0, -1, L::Normal},
                                {2, 1, 0, L::Normal},    {5, 0, 2, L::Normal},    {6, 0, 3, L::Normal},
                                {3, 4, 4, L::Normal},    {6, 1, 20, L::Normal},   {4, 4, 22, L::Normal},
                                {4, 5, 38, L::Normal},   {5, 6, 70, L::Normal},   {5, 7, 134, L::Normal},
                                {6, 7, 262, L::Normal},  {7, 8, 390, L::Normal},  {6, 10, 646, L::Normal},
                                {9, 32, -16, L::Lower},  {9, 32, 1670, L::Upper}, {2, 0, 0, L::OutOfBand}};
constexpr StandardLine kB9[] = {{8, 4, -31, L::Normal},  {9, 2, -15, L::Normal},  {8, 2, -11, L::Normal},
                                {9, 1, -7, L::Normal},   {7, 1, -5, L::Normal},   {4, 1, -3, L::Normal},
                                {3, 1, -1, L::Normal},   {3, 1, 1, L::Normal},    {5, 1, 3, L::Normal},
                                {6, 1, 5, L::Normal},    {3, 5, 7, L::Normal},    {6, 2, 39, L::Normal},
                                {4, 5, 43, L::Normal},   {4, 6, 75, L::Normal},   {5, 7, 139, L::Normal},
                                {5, 8, 267, L::Normal},  {6, 8, 523, L::Normal},  {7, 9, 779, L::Normal},
                                {6, 11, 1291, L::Normal}, {9, 32, -32, L::Lower}, {9, 32, 3339, L::Upper},
                                {2, 0, 0, L::OutOfBand}};
// Three lines have length 2, so -2 to 1 gets 00, 6 to 69 gets 01 and out-of-band gets 10.
constexpr StandardLine kB10[] = {{7, 4, -21, L::Normal},  {8, 0, -5, L::Normal},   {7, 0, -4, L::Normal},
                                 {5, 0, -3, L::Normal},   {2, 2, -2, L::Normal},   {5, 0, 2, L::Normal},
                                 {6, 0, 3, L::Normal},    {7, 0, 4, L::Normal},    {8, 0, 5, L::Normal},
                                 {2, 6, 6, L::Normal},    {5, 5, 70, L::Normal},   {6, 5, 102, L::Normal},
                                 {6, 6, 134, L::Normal},  {6, 7, 198, L::Normal},  {6, 8, 326, L::Normal},
                                 {6, 9, 582, L::Normal},  {6, 10, 1094, L::Normal}, {7, 11, 2118, L::Normal},
                                 {8, 32, -22, L::Lower},  {8, 32, 4166, L::Upper}, {2, 0, 0, L::OutOfBand}};
constexpr StandardLine kB11[] = {{1, 0, 1, L::Normal},  {2, 1, 2, L::Normal},  {4, 0, 4, L::Normal},
                                 {4, 1, 5, L::Normal},  {5, 1, 7, L::Normal},  {5, 2, 9, L::Normal},
                                 {6, 2, 13, L::Normal}, {7, 2, 17, L::Normal}, {7, 3, 21, L::Normal},
                                 {7, 4, 29, L::Normal}, {7, 5, 45, L::Normal}, {7, 6, 77, L::Normal},
                                 {7, 32, 141, L::Upper}};
constexpr StandardLine kB12[] = {{1, 0, 1, L::Normal},  {2, 0, 2, L::Normal},  {3, 1, 3, L::Normal},
                                 {5, 0, 5, L::Normal},  {5, 1, 6, L::Normal},  {6, 1, 8, L::Normal},
                                 {7, 0, 10, L::Normal}, {7, 1, 11, L::Normal}, {7, 2, 13, L::Normal},
                                 {7, 3, 17, L::Normal}, {7, 4, 25, L::Normal}, {8, 5, 41, L::Normal},
                                 {8, 32, 73, L::Upper}};
constexpr StandardLine kB13[] = {{1, 0, 1, L::Normal},  {3, 0, 2, L::Normal},  {4, 0, 3, L::Normal},
                                 {5, 0, 4, L::Normal},  {4, 1, 5, L::Normal},  {3, 3, 7, L::Normal},
                                 {6, 1, 15, L::Normal}, {6, 2, 17, L::Normal}, {6, 3, 21, L::Normal},
                                 {6, 4, 29, L::Normal}, {6, 5, 45, L::Normal}, {7, 6, 77, L::Normal},
                                 {7, 32, 141, L::Upper}};
// There is no lower or upper line, so only -2 to 2 can be coded; with no offset bits, the prefix
// alone names the value.
constexpr StandardLine kB14[] = {{3, 0, -2, L::Normal}, {3, 0, -1, L::Normal}, {1, 0, 0, L::Normal},
                                 {3, 0, 1, L::Normal},  {3, 0, 2, L::Normal}};
constexpr StandardLine kB15[] = {{7, 4, -24, L::Normal}, {6, 2, -8, L::Normal},  {5, 1, -4, L::Normal},
                                 {4, 0, -2, L::Normal},  {3, 0, -1, L::Normal},  {1, 0, 0, L::Normal},
                                 {3, 0, 1, L::Normal},   {4, 0, 2, L::Normal},   {5, 1, 3, L::Normal},
                                 {6, 2, 5, L::Normal},   {7, 4, 9, L::Normal},   {7, 32, -25, L::Lower},
                                 {7, 32, 25, L::Upper}};

// N is deduced from the array, so tables of different lengths share this one conversion.
template <std::size_t N>
std::vector<HuffmanLine> LinesOf(const StandardLine (&table)[N]) {
  std::vector<HuffmanLine> lines;
  for (const StandardLine& s : table) lines.push_back({s.prefix, s.range, s.low, s.kind});
  return lines;
}

std::vector<HuffmanLine> StandardLines(int n) {
  switch (n) {
    case 1: return LinesOf(kB1);
    case 2: return LinesOf(kB2);
    case 3: return LinesOf(kB3);
    case 4: return LinesOf(kB4);
    case 5: return LinesOf(kB5);
    case 6: return LinesOf(kB6);
    case 7: return LinesOf(kB7);
    case 8: return LinesOf(kB8);
    case 9: return LinesOf(kB9);
    case 10: return LinesOf(kB10);
    case 11: return LinesOf(kB11);
    case 12: return LinesOf(kB12);
    case 13: return LinesOf(kB13);
    case 14: return LinesOf(kB14);
    case 15: return LinesOf(kB15);
    default: throw Jbig2Error("JBIG2 standard code table out of range");
  }
}

}  // namespace

// Counts the codes of each length, then hands out codes from the shortest length up. Lengths that
// leave some bit patterns unused are accepted; Decode throws when it meets such a pattern.
HuffmanTable::HuffmanTable(std::vector<HuffmanLine> lines) : lines_(std::move(lines)) {
  int maxLength = 0;
  // Indexed by the length itself, hence the extra entry. Entry 0 stays 0 because lines without a
  // code are skipped before counting, and the first step of the code assignment relies on that.
  std::array<std::uint32_t, kMaxCodeLength + 1> count{};
  for (const HuffmanLine& line : lines_) {
    if (line.prefixLength < 0 || line.prefixLength > kMaxCodeLength) {
      throw Jbig2Error("JBIG2 code table with a code longer than 32 bits");
    }
    // A line without a code keeps its place in lines_ and codes_ but can never be decoded, so an
    // out-of-band line of length 0 does not set hasOob_.
    if (line.prefixLength == 0) continue;
    if (line.rangeLength < 0 || line.rangeLength > 32) throw Jbig2Error("JBIG2 code table with a range too long");
    ++count[static_cast<std::size_t>(line.prefixLength)];
    if (line.prefixLength > maxLength) maxLength = line.prefixLength;
    if (line.kind == HuffmanLine::OutOfBand) hasOob_ = true;
  }
  codes_.assign(lines_.size(), 0);
  runs_.assign(static_cast<std::size_t>(maxLength) + 1, {});
  byLength_.resize(lines_.size());
  // The codes of one length follow each other in line order, starting from
  // the first code past the shorter lengths' codes, shifted left by one.
  std::uint64_t first = 0;
  std::uint32_t start = 0;
  for (int length = 1; length <= maxLength; ++length) {
    // For the lengths 1, 2, 3, 3, first is 0 at length 1, (0 + 1) << 1 = 2 (binary 10) at length
    // 2, and (2 + 1) << 1 = 6 (binary 110) at length 3.
    first = (first + count[static_cast<std::size_t>(length - 1)]) << 1;
    const std::uint64_t end = first + count[static_cast<std::size_t>(length)];
    // A length has only 2^length codes. Three lines of length 1 give end = 3 > 2 and are refused.
    // The 64-bit arithmetic lets the limit 2^32 be compared at length 32.
    if (end > (std::uint64_t{1} << length)) throw Jbig2Error("JBIG2 code table whose lengths make no prefix code");
    LengthRun& run = runs_[static_cast<std::size_t>(length)];
    run.first = static_cast<std::uint32_t>(first);
    run.count = count[static_cast<std::size_t>(length)];
    run.start = start;
    std::uint32_t code = run.first;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (lines_[i].prefixLength != length) continue;
      codes_[i] = code++;
      // Lists line indexes by length, then by line order, so a code's distance from run.first
      // leads straight to its line.
      byLength_[start++] = static_cast<std::uint32_t>(i);
    }
  }
  // Drops the tail that was reserved for lines without a code.
  byLength_.resize(start);
}

// Extends the code by a bit per length until it falls within that length's run. On return the
// reader stands just after the value's last offset bit. A table with no codes throws without
// reading a bit.
std::optional<std::int64_t> HuffmanTable::Decode(BitReader& bits) const {
  std::uint32_t code = 0;
  for (std::size_t length = 1; length < runs_.size(); ++length) {
    code = (code << 1) | static_cast<std::uint32_t>(bits.Bit());
    const LengthRun& run = runs_[length];
    // The subtraction is unsigned, so a code below run.first wraps round to a large number; the
    // second test rules that case out. A length with no lines has count 0 and never matches.
    if (code - run.first < run.count && code >= run.first) {
      const HuffmanLine& line = lines_[byLength_[run.start + (code - run.first)]];
      switch (line.kind) {
        case HuffmanLine::OutOfBand: return std::nullopt;
        // The offset counts downwards: with rangeLow -257, an offset of 3 gives -260. The 64-bit
        // result holds a full 32-bit offset in either direction.
        case HuffmanLine::Lower: return line.rangeLow - static_cast<std::int64_t>(bits.Bits(32));
        case HuffmanLine::Upper: return line.rangeLow + static_cast<std::int64_t>(bits.Bits(32));
        case HuffmanLine::Normal: break;
      }
      return line.rangeLow + static_cast<std::int64_t>(bits.Bits(line.rangeLength));
    }
  }
  throw Jbig2Error("JBIG2 Huffman code not in its table");
}

const HuffmanTable& StandardTable(int n) {
  // Built on the first call, with initialization that C++ makes safe between threads, and kept
  // until the program ends, so returned references stay valid. The pointers are needed because
  // HuffmanTable has no default constructor to fill an array with.
  static const std::array<std::unique_ptr<HuffmanTable>, 15> tables = [] {
    std::array<std::unique_ptr<HuffmanTable>, 15> built;
    for (int i = 0; i < 15; ++i) {
      built[static_cast<std::size_t>(i)] = std::make_unique<HuffmanTable>(StandardLines(i + 1));
    }
    return built;
  }();
  if (n < 1 || n > 15) throw Jbig2Error("JBIG2 standard code table out of range");
  return *tables[static_cast<std::size_t>(n - 1)];
}

// Range length stays 0 and the kind Normal, so Decode returns the index itself. The lengths 2, 0,
// 1, 2 give value 2 the code 0, value 0 the code 10 and value 3 the code 11; value 1 has none.
HuffmanTable TableOfLengths(const std::vector<int>& lengths) {
  std::vector<HuffmanLine> lines(lengths.size());
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    lines[i].prefixLength = lengths[i];
    lines[i].rangeLow = static_cast<std::int64_t>(i);
  }
  return HuffmanTable(std::move(lines));
}

Stored DecodeTableSegment(Reader& data) {
  const std::uint8_t flags = data.U8();
  const bool oob = flags & 1;
  // The field widths are stored less one, so each is 1 to 8 bits. Flags 0x42 mean 2-bit prefix
  // lengths, 5-bit range lengths and no out-of-band line.
  const int prefixBits = ((flags >> 1) & 7) + 1;
  const int rangeBits = ((flags >> 4) & 7) + 1;
  const std::int64_t low = data.S32();
  const std::int64_t high = data.S32();
  if (low >= high) throw Jbig2Error("JBIG2 code table whose range is empty");
  BitReader bits(data.Here(), data.Remaining());
  std::vector<HuffmanLine> lines;
  // Each line takes some bits, so the data bounds how many there are.
  for (std::int64_t current = low; current < high;) {
    HuffmanLine line;
    // An 8-bit field can hold up to 255; the HuffmanTable constructor refuses lengths above 32.
    line.prefixLength = static_cast<int>(bits.Bits(prefixBits));
    line.rangeLength = static_cast<int>(bits.Bits(rangeBits));
    // Must come before the shift below, which would be undefined for 64 or more.
    if (line.rangeLength > 32) throw Jbig2Error("JBIG2 code table with a range too long");
    line.rangeLow = current;
    lines.push_back(line);
    // Even a range length of 0 moves on by one value, so the loop always advances. Ranges are not
    // stored; each line starts where the last one ended.
    current += std::int64_t{1} << line.rangeLength;
  }
  // The closing lines store only a prefix length, in the order lower, upper, out-of-band; reading
  // them in another order would mix up their lengths.
  lines.push_back({static_cast<int>(bits.Bits(prefixBits)), 32, low - 1, HuffmanLine::Lower});
  lines.push_back({static_cast<int>(bits.Bits(prefixBits)), 32, high, HuffmanLine::Upper});
  if (oob) lines.push_back({static_cast<int>(bits.Bits(prefixBits)), 0, 0, HuffmanLine::OutOfBand});
  // The bit reader keeps its own position and does not move data, so the rest of the segment is
  // marked as read here.
  data.Skip(data.Remaining());
  Stored stored;
  stored.type = 53;
  stored.table = std::make_shared<HuffmanTable>(std::move(lines));
  return stored;
}

}  // namespace kestrel::engine::images::jbig2
