// Pattern dictionaries and halftone regions: a dictionary is one wide
// bitmap cut into equal patterns; a region is a grid of gray values, coded
// as Gray-coded bit planes, each cell drawn with the pattern of its value.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/images/Jbig2Internal.h"

namespace kestrel::engine::images::jbig2 {

namespace {

constexpr std::uint8_t kPatternDictionaryType = 16;

// The collective bitmap's columns [x0, x0 + width) as a bitmap of their own.
Bitmap Cut(const Bitmap& whole, std::uint32_t x0, std::uint32_t width) {
  Bitmap part(width, whole.Height());
  const unsigned shift = x0 & 7;
  const std::size_t first = x0 >> 3;
  const std::size_t bytes = part.Stride();
  const std::uint8_t tailMask = static_cast<std::uint8_t>(0xffu << ((8 - (width & 7)) & 7));
  for (std::uint32_t y = 0; y < whole.Height(); ++y) {
    const std::uint8_t* src = whole.Row(y) + first;
    const std::size_t srcLeft = whole.Stride() - first;
    std::uint8_t* dst = part.Row(y);
    for (std::size_t i = 0; i < bytes; ++i) {
      const unsigned hi = src[i];
      const unsigned lo = (shift != 0 && i + 1 < srcLeft) ? src[i + 1] : 0;
      dst[i] = static_cast<std::uint8_t>((hi << shift) | (lo >> (8 - shift)));
    }
    dst[bytes - 1] &= tailMask;
  }
  return part;
}

// The gray-scale image of the grid: bit planes from the most significant
// down, each plane the exclusive or of its coded bits and the plane above
// (Gray code), over MMR (each plane ending its own data) or one arithmetic
// run whose contexts carry from plane to plane.
std::vector<Bitmap> DecodeGrayPlanes(std::uint32_t width, std::uint32_t height, unsigned bits, bool mmr, int templ,
                                     const Bitmap* skip, Reader& data, Budget& budget) {
  std::vector<Bitmap> planes(bits);
  if (bits == 0) return planes;
  if (mmr) {
    for (unsigned j = bits; j-- > 0;) planes[j] = DecodeMmr(width, height, data, budget);
  } else {
    GenericParams params;
    params.width = width;
    params.height = height;
    params.templ = templ;
    params.skip = skip;
    const std::int8_t at[8] = {static_cast<std::int8_t>(templ <= 1 ? 3 : 2), -1, -3, -1, 2, -2, -2, -2};
    std::copy(std::begin(at), std::end(at), params.at);
    ArithDecoder decoder(data.Here(), data.Remaining());
    Contexts contexts(GenericContextCount(templ), 0);
    for (unsigned j = bits; j-- > 0;) planes[j] = DecodeGeneric(params, decoder, contexts, budget);
    data.Skip(std::min(decoder.Consumed(), data.Remaining()));
  }
  for (auto& plane : planes) {
    if (plane.Width() != width || plane.Height() != height) throw Jbig2Error("JBIG2 gray-scale plane of the wrong size");
  }
  for (unsigned j = bits - 1; j-- > 0;) {
    auto& low = planes[j].Bits();
    const auto& high = planes[j + 1].Bits();
    for (std::size_t i = 0; i < low.size(); ++i) low[i] ^= high[i];
  }
  return planes;
}

}  // namespace

Stored DecodePatternDictionary(Reader& data, Budget& budget) {
  const std::uint8_t flags = data.U8();
  const bool mmr = (flags & 1) != 0;
  const int templ = (flags >> 1) & 3;
  const std::uint32_t patternWidth = data.U8();
  const std::uint32_t patternHeight = data.U8();
  const std::uint64_t count = std::uint64_t{data.U32()} + 1;
  if (patternWidth == 0 || patternHeight == 0) throw Jbig2Error("JBIG2 pattern dictionary with empty patterns");
  if (count > budget.maxSymbols) throw Jbig2TooLarge("JBIG2 pattern dictionary holds more patterns than the budget");
  const std::uint64_t collectiveWidth = count * patternWidth;
  budget.Allow(collectiveWidth, patternHeight);
  const auto width = static_cast<std::uint32_t>(collectiveWidth);

  Bitmap collective;
  if (mmr) {
    collective = DecodeMmr(width, patternHeight, data, budget);
  } else {
    // The first adaptive pixel sits one pattern to the left, where the
    // same place of the previous pattern is.
    GenericParams params;
    params.width = width;
    params.height = patternHeight;
    params.templ = templ;
    const std::int16_t at[8] = {static_cast<std::int16_t>(-static_cast<int>(patternWidth)), 0, -3, -1, 2, -2, -2, -2};
    std::copy(std::begin(at), std::end(at), params.at);
    ArithDecoder decoder(data.Here(), data.Remaining());
    Contexts contexts(GenericContextCount(templ), 0);
    collective = DecodeGeneric(params, decoder, contexts, budget);
    data.Skip(std::min(decoder.Consumed(), data.Remaining()));
  }
  if (collective.Width() != width || collective.Height() != patternHeight) {
    throw Jbig2Error("JBIG2 pattern dictionary bitmap of the wrong size");
  }

  Stored stored;
  stored.type = kPatternDictionaryType;
  stored.patterns.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t g = 0; g < count; ++g) {
    stored.patterns.push_back(Cut(collective, static_cast<std::uint32_t>(g * patternWidth), patternWidth));
  }
  return stored;
}

Bitmap DecodeHalftoneRegion(const RegionInfo& region, Reader& data, const Referred& referred, Budget& budget) {
  const std::uint8_t flags = data.U8();
  const bool mmr = (flags & 1) != 0;
  const int templ = (flags >> 1) & 3;
  const bool enableSkip = (flags & 8) != 0;
  const int combine = (flags >> 4) & 7;
  const int defaultPixel = (flags >> 7) & 1;
  const std::uint32_t gridWidth = data.U32();
  const std::uint32_t gridHeight = data.U32();
  const std::int64_t gridX = data.S32();
  const std::int64_t gridY = data.S32();
  const std::int64_t stepX = data.U16();
  const std::int64_t stepY = data.U16();
  if (combine > static_cast<int>(ComposeOp::Replace)) throw Jbig2Error("JBIG2 halftone region with an unknown combination operator");
  const auto op = static_cast<ComposeOp>(combine);

  // A region draws with one dictionary; where a stream refers to more, the
  // first is the one, as other readers take it.
  std::vector<const Bitmap*> patterns;
  for (const Stored* stored : referred) {
    if (stored == nullptr || stored->type != kPatternDictionaryType) continue;
    for (const Bitmap& pattern : stored->patterns) patterns.push_back(&pattern);
    break;
  }
  if (patterns.empty()) throw Jbig2Error("JBIG2 halftone region without patterns");
  const std::int64_t patternWidth = patterns[0]->Width();
  const std::int64_t patternHeight = patterns[0]->Height();

  budget.Allow(region.width, region.height);
  Bitmap out(region.width, region.height);
  if (!out.Bits().empty()) out.Fill(defaultPixel);

  // Bits a gray value needs to name every pattern: none for one pattern.
  unsigned bits = 0;
  while ((std::uint64_t{1} << bits) < patterns.size()) ++bits;
  budget.Allow(gridWidth, gridHeight);
  const std::uint64_t cells = std::uint64_t{gridWidth} * gridHeight;
  if (cells * bits > budget.maxPixels) throw Jbig2TooLarge("JBIG2 halftone grid larger than the image budget");
  budget.Spend(cells);
  if (cells == 0) return out;

  auto cellX = [&](std::int64_t m, std::int64_t n) { return (gridX + m * stepY + n * stepX) >> 8; };
  auto cellY = [&](std::int64_t m, std::int64_t n) { return (gridY + m * stepX - n * stepY) >> 8; };

  // Cells whose pattern would fall wholly outside the region are not coded.
  Bitmap skip;
  if (enableSkip && !mmr) {
    skip = Bitmap(gridWidth, gridHeight);
    for (std::uint32_t m = 0; m < gridHeight; ++m) {
      for (std::uint32_t n = 0; n < gridWidth; ++n) {
        const std::int64_t x = cellX(m, n);
        const std::int64_t y = cellY(m, n);
        if (x + patternWidth <= 0 || x >= region.width || y + patternHeight <= 0 || y >= region.height) skip.Set(n, m, 1);
      }
    }
  }

  const std::vector<Bitmap> planes =
      DecodeGrayPlanes(gridWidth, gridHeight, bits, mmr, templ, skip.Empty() ? nullptr : &skip, data, budget);

  std::vector<std::uint32_t> values(gridWidth);
  for (std::uint32_t m = 0; m < gridHeight; ++m) {
    std::fill(values.begin(), values.end(), 0u);
    for (unsigned j = 0; j < bits; ++j) {
      const std::uint8_t* row = planes[j].Row(m);
      for (std::uint32_t n = 0; n < gridWidth; ++n) {
        values[n] |= static_cast<std::uint32_t>((row[n >> 3] >> (7 - (n & 7))) & 1) << j;
      }
    }
    for (std::uint32_t n = 0; n < gridWidth; ++n) {
      if (values[n] >= patterns.size()) throw Jbig2Error("JBIG2 halftone gray value beyond its patterns");
      const Bitmap& pattern = *patterns[values[n]];
      const std::int64_t x = cellX(m, n);
      const std::int64_t y = cellY(m, n);
      const std::int64_t w = std::min<std::int64_t>(x + pattern.Width(), region.width) - std::max<std::int64_t>(x, 0);
      const std::int64_t h = std::min<std::int64_t>(y + pattern.Height(), region.height) - std::max<std::int64_t>(y, 0);
      if (w <= 0 || h <= 0) continue;
      budget.Spend(static_cast<std::uint64_t>(w * h));
      out.Compose(pattern, x, y, op);
    }
  }
  return out;
}

}  // namespace kestrel::engine::images::jbig2
