/*
 * Inflates a zlib stream of image rows and undoes the PNG filters, leaving plain sample rows in
 * the caller's buffer. DecodeFlateRows inflates unfiltered data straight into that buffer;
 * predicted data go through a temporary one, with a filter byte before each row, and Unfilter then
 * rebuilds the rows from top to bottom. The order matters, because UnfilterRow predicts from the
 * finished row above and from finished bytes to the left. The decompressor is kept per thread;
 * nothing else outlasts a call.
 */
#include "engine/images/FlateRows.h"

#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/include/KestrelImageLimits.h"

namespace kestrel::engine::images {

namespace {

struct FreeDecompressor {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// Created at a thread's first call and freed when the thread ends, because one libdeflate
// decompressor must not serve two threads at once. If the allocation fails, the null stays for
// that thread and Inflate returns false each time.
libdeflate_decompressor* ThreadDecompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(
      libdeflate_alloc_decompressor());
  return decompressor.get();
}

bool Inflate(const unsigned char* in, std::size_t size, unsigned char* out, std::size_t length) {
  libdeflate_decompressor* d = ThreadDecompressor();
  if (d == nullptr) return false;
  std::size_t got = 0;
  // Given a place for the count, libdeflate also reports success for output shorter than the
  // buffer, so the count must be compared too. Longer output fails for lack of space.
  return libdeflate_zlib_decompress(d, in, size, out, length, &got) == LIBDEFLATE_SUCCESS && got == length;
}

// Without branches: photographs' predictions change from byte to byte.
inline unsigned char Paeth(int a, int b, int c) {
  // The distances of a + b - c from a, b and c, simplified. With a = 10, b = 20, c = 12 they are
  // 8, 2 and 6, so b is taken. Ties go to a, then to b, as PNG requires.
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  const int notA = -static_cast<int>((pa > pb) | (pa > pc));  // all ones when a is not taken
  const int takeC = -static_cast<int>(pb > pc);
  const int bOrC = (takeC & c) | (~takeC & b);
  return static_cast<unsigned char>((notA & bOrC) | (~notA & a));
}

// One row: in the filtered bytes, up the row above (null for the first).
// The pixel width is a constant where it matters, so that the loops are
// unrolled per pixel.
template <std::size_t kPixel>
void UnfilterRow(int filter, const unsigned char* in, const unsigned char* up, unsigned char* row, std::size_t n,
                 std::size_t pixel) {
  const std::size_t bpp = kPixel != 0 ? kPixel : pixel;
  switch (filter) {
    case 0:
      std::memcpy(row, in, n);
      break;
    case 1:
      for (std::size_t i = 0; i < bpp && i < n; ++i) row[i] = in[i];
      for (std::size_t i = bpp; i < n; ++i) row[i] = static_cast<unsigned char>(in[i] + row[i - bpp]);
      break;
    case 2:
      if (up == nullptr) {
        std::memcpy(row, in, n);
      } else {
        for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<unsigned char>(in[i] + up[i]);
      }
      break;
    case 3:
      if (up == nullptr) {
        for (std::size_t i = 0; i < bpp && i < n; ++i) row[i] = in[i];
        for (std::size_t i = bpp; i < n; ++i) row[i] = static_cast<unsigned char>(in[i] + (row[i - bpp] >> 1));
      } else {
        for (std::size_t i = 0; i < bpp && i < n; ++i) row[i] = static_cast<unsigned char>(in[i] + (up[i] >> 1));
        for (std::size_t i = bpp; i < n; ++i) {
          // The sum is formed as int, so it keeps its ninth bit: 200 and 100 average to 150.
          row[i] = static_cast<unsigned char>(in[i] + ((row[i - bpp] + up[i]) >> 1));
        }
      }
      break;
    default:  // 4, Paeth; the caller checked the filter
      if (up == nullptr) {
        // Above the first row all is 0: Paeth predicts the left byte.
        for (std::size_t i = 0; i < bpp && i < n; ++i) row[i] = in[i];
        for (std::size_t i = bpp; i < n; ++i) row[i] = static_cast<unsigned char>(in[i] + row[i - bpp]);
      } else {
        // The first pixel has zeros to its left and upper left, for which Paeth yields the byte
        // above.
        for (std::size_t i = 0; i < bpp && i < n; ++i) row[i] = static_cast<unsigned char>(in[i] + up[i]);
        for (std::size_t i = bpp; i < n; ++i) {
          row[i] = static_cast<unsigned char>(in[i] + Paeth(row[i - bpp], up[i], up[i - bpp]));
        }
      }
      break;
  }
}

template <std::size_t kPixel>
bool Unfilter(const unsigned char* filtered, const FlateRows& g, unsigned char* out) {
  for (std::size_t y = 0; y < g.rows; ++y) {
    const unsigned char* in = filtered + y * (g.rowBytes + 1);
    // UnfilterRow would treat any larger number as Paeth, so it must be refused here.
    if (in[0] > 4) return false;
    unsigned char* row = out + y * g.rowBytes;
    UnfilterRow<kPixel>(in[0], in + 1, y > 0 ? row - g.rowBytes : nullptr, row, g.rowBytes, g.pixelBytes);
  }
  return true;
}

}  // namespace

bool DecodeFlateRows(const unsigned char* in, std::size_t size, const FlateRows& g, unsigned char* out) {
  if (g.rows == 0 || g.rowBytes == 0 || g.pixelBytes == 0) return false;
  if (!g.predicted) return Inflate(in, size, out, g.rowBytes * g.rows);
  const std::size_t length = (g.rowBytes + 1) * g.rows;
  // The image budget counts samples only; the filter bytes, one a row, are allowed on top.
  if (length > static_cast<std::size_t>(limits::kMaxImageBytes) + g.rows) return false;
  // Left uninitialised: the inflation writes every byte or fails.
  std::unique_ptr<unsigned char[]> filtered(new (std::nothrow) unsigned char[length]);
  if (filtered == nullptr || !Inflate(in, size, filtered.get(), length)) return false;
  switch (g.pixelBytes) {
    case 1: return Unfilter<1>(filtered.get(), g, out);
    case 2: return Unfilter<2>(filtered.get(), g, out);
    case 3: return Unfilter<3>(filtered.get(), g, out);
    case 4: return Unfilter<4>(filtered.get(), g, out);
    case 6: return Unfilter<6>(filtered.get(), g, out);
    case 8: return Unfilter<8>(filtered.get(), g, out);
    default: return Unfilter<0>(filtered.get(), g, out);
  }
}

}  // namespace kestrel::engine::images
