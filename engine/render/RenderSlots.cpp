// The drawing slots: records checked, the page drawn, its pixels written in
// the output's layout.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <set>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/EngineInternal.h"
#include "engine/color/Profiles.h"
#include "engine/documents/Documents.h"
#include "engine/pages/PagesInternal.h"
#include "engine/render/Render.h"
#include "win/DeviceContext.h"

namespace kestrel::engine {
namespace {

using render::Job;
using render::Surface;

// The largest drawing: cairo's own limit a side, and a pixel budget.
constexpr int kMaxSide = 32767;
// This is 268,435,456 pixels, or 1 GiB at four bytes each. It is needed beside the side limit:
// 16384 by 16384 just fits, while 32767 by 32767 would be about four times too many.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

enum class Output { kGray, kRgb, kRgba, kCmyk, kDeviceN, kIcc };

// How the caller's pixels are laid out. The component count must be set before SizeOf runs,
// because the stride is worked out from it.
struct Layout {
  Output output = Output::kRgb;
  int components = 3;
  int width = 0, height = 0;
  // Bytes from one row to the next, padding included. It is 64 bits wide so that Size can't wrap
  // before Draw compares it with its limit.
  std::uint64_t stride = 0;
  std::uint64_t Size() const { return stride * static_cast<std::uint64_t>(height); }
};

Output OutputOf(ASAtom space) {
  const std::string name = slots::Core::AtomGetString(space);
  if (name == "DeviceRGB") return Output::kRgb;
  if (name == "DeviceGray") return Output::kGray;
  if (name == "DeviceRGBA") return Output::kRgba;
  if (name == "DeviceCMYK") return Output::kCmyk;
  if (name == "DeviceN") return Output::kDeviceN;
  if (name == "ICCBased") return Output::kIcc;
  Raise(kErrRenderSpace);
}

// The pixel size of a destination: the width of its rounded x's, and the
// ceiling of its top less the floor of its bottom.
void SizeOf(double left, double top, double right, double bottom, Layout& layout) {
  // Infinities and NaN have to go first: a NaN would pass the comparisons below as not too large
  // and then be cast to int, which is undefined.
  if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom)) {
    Raise(kErrBadParameter);
  }
  // The corners may come in either order, so a destination with its y axis flipped gives the same
  // size.
  const double x0 = std::min(left, right), x1 = std::max(left, right);
  const double y0 = std::min(top, bottom), y1 = std::max(top, bottom);
  // For x from 10.4 to 110.6 the width is 111 - 10 = 101; for y from 20.2 to 50.1 the height is 51
  // - 20 = 31. PixelsOf repeats the same rounding for the origin, so the two must change together.
  const double w = std::round(x1) - std::round(x0);
  const double h = std::ceil(y1) - std::floor(y0);
  // Compared while still double, since casting a value outside int's range is undefined.
  if (w > kMaxSide || h > kMaxSide) Raise(kErrRenderTooLarge);
  layout.width = static_cast<int>(w);
  layout.height = static_cast<int>(h);
  if (static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(layout.height) > kMaxPixels) {
    Raise(kErrRenderTooLarge);
  }
  // Rows are padded to a multiple of four bytes: 101 RGB pixels take 303 bytes and get a stride of
  // 304.
  layout.stride = (static_cast<std::uint64_t>(layout.width) * layout.components + 3) / 4 * 4;
}

content::Matrix MatrixOf(const FloatMatrix& m) { return content::Matrix{{m.a, m.b, m.c, m.d, m.h, m.v}}; }

content::Matrix MatrixOf(const FixedMatrix& m) {
  // Fixed numbers carry 16 fraction bits, so 98304 becomes 1.5.
  const auto f = [](ASFixed v) { return v / 65536.0; };
  return content::Matrix{{f(m.a), f(m.b), f(m.c), f(m.d), f(m.h), f(m.v)}};
}

content::Rect RectOf(double left, double top, double right, double bottom) {
  content::Rect r;
  // An all-zero rectangle stays empty, which the job reads as no limit on the area. Adding its
  // corners would instead make it a single point.
  if (left == 0 && top == 0 && right == 0 && bottom == 0) return r;
  r.Add(left, top);
  r.Add(right, bottom);
  return r;
}

// The device matrix in pixels: the record's matrix, moved so that the
// destination's top-left corner is pixel (0, 0).
content::Matrix PixelsOf(const content::Matrix& m, double left, double top, double right, double bottom) {
  // With a left edge of 10.4 the drawing moves by -10, so column 0 is the first column that SizeOf
  // counted. The shift is applied after the record's matrix, in pixels.
  const double x0 = std::round(std::min(left, right));
  const double y0 = std::floor(std::min(top, bottom));
  return m.Then(content::Matrix{{1, 0, 0, 1, -x0, -y0}});
}

// Smoothing comes from the caller's flags, while thin lines and black point compensation come from
// the thread's settings. Callers without flags of their own translate the thread's smoothing
// first.
void Settle(Job& job, ASInt32 smooth) {
  const render::Settings& settings = render::ThreadSettings();
  job.smoothText = (smooth & kSmoothText) != 0;
  job.smoothLines = (smooth & kSmoothLineArt) != 0;
  job.smoothImages = (smooth & kSmoothImages) != 0;
  job.thinLines = settings.thinLineHeuristics != 0;
  job.blackPointCompensation = settings.blackPointCompensation != 0;
}

// Keeps the low eight bits only, which in an ARGB32 pixel are the blue channel.
std::uint8_t Byte(std::uint32_t v) { return static_cast<std::uint8_t>(v); }

// One row of ARGB32 pixels as RGB (or BGR) bytes. A shuffle of the
// processor's does four pixels at once where it has one: a pixel at a time,
// the row costs as much as drawing a page of text.
#if defined(__x86_64__)
__attribute__((target("ssse3"))) void WriteRgbRowShuffled(const std::uint32_t* in, std::uint8_t* out, int width,
                                                         bool blueFirst) {
  // A pixel lies in memory as blue, green, red, alpha, so RGB order takes bytes 2, 1, 0 of the
  // first pixel, then 6, 5, 4 of the second. An index of -1 has its high bit set and gives a zero
  // byte.
  const __m128i order = blueFirst ? _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1)
                                  : _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  int x = 0;
  // Each store writes 16 bytes, 12 of them the pixels': it stays in the
  // row while 6 pixels are left.
  for (; x + 6 <= width; x += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    // The four zero bytes at the end of each store land on the next pixels' place and are
    // overwritten by the next store or by the loop below. That is why the steps must run from left
    // to right.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(p, order));
  }
  // Rows of six pixels or more leave two to five for this loop; narrower rows are done here
  // entirely.
  for (; x < width; ++x) {
    const std::uint32_t p = in[x];
    out[3 * x] = static_cast<std::uint8_t>(blueFirst ? p : p >> 16);
    out[3 * x + 1] = static_cast<std::uint8_t>(p >> 8);
    out[3 * x + 2] = static_cast<std::uint8_t>(blueFirst ? p >> 16 : p);
  }
}

// Sixteen pixels at a step where the processor permutes bytes across a
// 64-byte register; the row's end by masks, so nothing is written past it.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void WriteRgbRowPermuted(const std::uint32_t* in,
                                                                               std::uint8_t* out, int width,
                                                                               bool blueFirst) {
  alignas(64) std::uint8_t index[64] = {};
  for (int k = 0; k < 16; ++k) {
    // Output byte 3k + c takes its value from byte 4k + 2 - c of the input, or 4k + c with blue
    // first. The red of pixel 1, for example, goes from byte 6 to byte 3. The last 16 entries stay
    // zero and are masked off when storing.
    for (int c = 0; c < 3; ++c) index[3 * k + c] = static_cast<std::uint8_t>(4 * k + (blueFirst ? c : 2 - c));
  }
  const __m512i order = _mm512_load_si512(index);
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m512i p = _mm512_loadu_si512(in + x);
    // The mask has 48 bits set, the 16 pixels' three bytes each, so the other 16 bytes of the
    // register never reach memory.
    _mm512_mask_storeu_epi8(out + 3 * x, 0xFFFFFFFFFFFFull, _mm512_maskz_permutexvar_epi8(~__mmask64{0}, order, p));
  }
  if (x < width) {
    const int n = width - x;
    // Between 1 and 15 pixels are left, so the shift is at most 60 and stays defined. With 5 left,
    // 20 bytes are read and 15 written; bytes outside the masks are not touched, so neither row is
    // overrun.
    const __m512i p = _mm512_maskz_loadu_epi8((__mmask64{1} << (4 * n)) - 1, in + x);
    _mm512_mask_storeu_epi8(out + 3 * x, (__mmask64{1} << (3 * n)) - 1, _mm512_maskz_permutexvar_epi8(~__mmask64{0}, order, p));
  }
}
#endif

void WriteRgbRow(const std::uint32_t* in, std::uint8_t* out, int width, bool blueFirst) {
#if defined(__x86_64__)
  // The processor is asked once per process. The two fast versions are compiled for instructions
  // the rest of the program doesn't assume, so they may be called only behind these tests.
  static const bool permutes = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
  if (permutes) {
    WriteRgbRowPermuted(in, out, width, blueFirst);
    return;
  }
  static const bool shuffles = __builtin_cpu_supports("ssse3");
  if (shuffles) {
    WriteRgbRowShuffled(in, out, width, blueFirst);
    return;
  }
#endif
  for (int x = 0; x < width; ++x) {
    const std::uint32_t p = in[x];
    out[3 * x] = static_cast<std::uint8_t>(blueFirst ? p : p >> 16);
    out[3 * x + 1] = static_cast<std::uint8_t>(p >> 8);
    out[3 * x + 2] = static_cast<std::uint8_t>(blueFirst ? p >> 16 : p);
  }
}

// The drawn surfaces in the layout's bytes.
// Rows first to last (all of them by default), out holding row first.
void Write(const std::vector<Surface>& surfaces, const Layout& layout, bool blueFirst, std::uint8_t* out, int first = 0,
           int last = -1) {
  // A negative last means every row to the end.
  if (last < 0) last = layout.height;
  for (int y = first; y < last; ++y) {
    // Rows are counted from first, so a band's buffer starts with its own first row and not with
    // the page's.
    std::uint8_t* row = out + static_cast<std::uint64_t>(y - first) * layout.stride;
    // Padding is cleared so that the caller gets no stray bytes. RGBA needs none, as four bytes a
    // pixel always fill the stride.
    if (layout.output != Output::kRgba) {
      std::memset(row + static_cast<std::uint64_t>(layout.width) * layout.components, 0,
                  layout.stride - static_cast<std::uint64_t>(layout.width) * layout.components);
    }
    if (layout.output == Output::kCmyk || layout.output == Output::kDeviceN) {
      // Each plate is a surface of its own, and plate p supplies byte p of each pixel. The order
      // of the job's plates is therefore the order of the components in the output.
      for (std::size_t p = 0; p < surfaces.size(); ++p) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(cairo::cairo_image_surface_get_data(surfaces[p].get()) +
                                                                static_cast<std::size_t>(y) * cairo::cairo_image_surface_get_stride(surfaces[p].get()));
        for (int x = 0; x < layout.width; ++x) {
          // Plates are drawn as gray levels, so the blue byte stands for all three channels.
          // White, 255, becomes 0 for no ink, and black becomes 255 for full ink.
          row[static_cast<std::size_t>(x) * layout.components + p] = static_cast<std::uint8_t>(255 - Byte(in[x]));
        }
      }
      continue;
    }
    const auto* in = reinterpret_cast<const std::uint32_t*>(cairo::cairo_image_surface_get_data(surfaces[0].get()) +
                                                            static_cast<std::size_t>(y) * cairo::cairo_image_surface_get_stride(surfaces[0].get()));
    // The common outputs row by row, without a choice per pixel.
    // (The width is held apart: a byte written could be any object to the
    // compiler, the layout too.)
    const int width = layout.width;
    if (layout.output == Output::kRgb) {
      WriteRgbRow(in, row, width, blueFirst);
      continue;
    }
    if (layout.output == Output::kGray) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t p = in[x];
        // The weights add up to 256, so the shift divides exactly and the 128 rounds. White gives
        // 65408 >> 8 = 255, and pure red 19763 >> 8 = 77.
        row[x] = static_cast<std::uint8_t>((((p >> 16) & 0xFF) * 77 + ((p >> 8) & 0xFF) * 151 + (p & 0xFF) * 28 + 128) >> 8);
      }
      continue;
    }
    for (int x = 0; x < layout.width; ++x) {
      const std::uint32_t p = in[x];
      std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      const std::uint32_t a = p >> 24;
      switch (layout.output) {
        case Output::kGray:
          row[x] = static_cast<std::uint8_t>((r * 77 + g * 151 + b * 28 + 128) >> 8);
          break;
        case Output::kRgb:
          row[3 * x] = Byte(blueFirst ? b : r);
          row[3 * x + 1] = Byte(g);
          row[3 * x + 2] = Byte(blueFirst ? r : b);
          break;
        case Output::kRgba: {
          // Drawn over what the buffer holds (red, green, blue, alpha).
          std::uint8_t* px = row + 4 * x;
          if (a == 0) break;  // nothing drawn here: the buffer keeps its pixel
          const std::uint32_t da = px[3];
          // Coverage of the drawing over the buffer, rounded: an alpha of 128 over an opaque pixel
          // gives 128 + 127 = 255.
          const std::uint32_t oa = a + (da * (255 - a) + 127) / 255;
          std::uint32_t out[3] = {r, g, b};
          for (int c = 0; c < 3; ++c) {
            // The drawing is premultiplied and the buffer is not, so the buffer's color is
            // multiplied by its alpha first and the sum divided by the new alpha afterwards.
            // Half-covered red (128, 0, 0, alpha 128) over opaque white comes out as 255, 127,
            // 127, 255. The minimum holds back what rounding may push above 255.
            const std::uint32_t premultiplied = out[c] + (px[c] * da / 255 * (255 - a) + 127) / 255;
            out[c] = oa == 0 ? 0 : std::min<std::uint32_t>(255, (premultiplied * 255 + oa / 2) / oa);
          }
          px[0] = Byte(out[0]);
          px[1] = Byte(out[1]);
          px[2] = Byte(out[2]);
          px[3] = Byte(oa);
          break;
        }
        default:
          break;
      }
    }
  }
}

// Output through a profile: drawn as sRGB (CMYK for a four-component
// profile, from the engine's CMYK default), then taken through the profile
// with the drawing's intent.
struct IccOutput {
  // The profile the caller asked for, and below it the one that describes the pixels as they are
  // drawn.
  profiles::Profile target;
  profiles::Profile source;
  cmsUInt32Number format = 0;
  bool cmyk = false;
};

IccOutput IccOf(ICCProfile handle) {
  IccOutput icc;
  icc.target = profiles::OfHandle(handle);
  icc.format = profiles::Format8(icc.target);
  const int n = profiles::ComponentsOf(static_cast<ASUns32>(cmsGetColorSpace(icc.target->handle)));
  // Refused before anything is drawn: there must be both an 8-bit format and a known component
  // count for the profile's color space.
  if (icc.format == 0 || n == 0) Raise(kErrRenderSpace);
  icc.cmyk = n == 4;
  icc.source = profiles::Device(icc.cmyk ? kProfileCMYK : kProfileSRGB);
  if (icc.source == nullptr) Raise(kErrRenderSpace);
  return icc;
}

void WriteThroughProfile(const std::vector<Surface>& surfaces, const Layout& layout, const IccOutput& icc,
                         const Job& job, std::uint8_t* out) {
  Layout drawn = layout;
  drawn.output = icc.cmyk ? Output::kCmyk : Output::kRgb;
  drawn.components = icc.cmyk ? 4 : 3;
  // No padding between the rows of the intermediate copy, which only this function reads.
  drawn.stride = static_cast<std::uint64_t>(layout.width) * drawn.components;
  std::vector<std::uint8_t> pixels(drawn.Size());
  // Blue-first order is never asked for here, because the transform below is told to expect red
  // first.
  Write(surfaces, drawn, false, pixels.data());
  // The four ICC rendering intents are numbered 0 to 3; anything else falls back to perceptual.
  const int intent = job.intent >= 0 && job.intent <= 3 ? job.intent : INTENT_PERCEPTUAL;
  const auto transform =
      profiles::Transform(icc.source, icc.cmyk ? TYPE_CMYK_8 : TYPE_RGB_8, icc.target, icc.format,
                          static_cast<cmsUInt32Number>(intent),
                          job.blackPointCompensation ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0);
  if (transform == nullptr) Raise(kErrBadProfile, profiles::Reason());
  // One row at a time, since the output's rows may be padded while the drawn ones are not.
  for (int y = 0; y < layout.height; ++y) {
    std::uint8_t* row = out + static_cast<std::uint64_t>(y) * layout.stride;
    const std::uint64_t used = static_cast<std::uint64_t>(layout.width) * layout.components;
    std::memset(row + used, 0, layout.stride - used);
    // LittleCMS's CMYK is ink amounts, as the engine's CMYK output is.
    cmsDoTransform(transform->handle, pixels.data() + static_cast<std::uint64_t>(y) * drawn.stride, row,
                   static_cast<cmsUInt32Number>(layout.width));
  }
}

// Rows written where the caller asks, a band at a time (one small enough to
// stay in the processor's cache): the caller's buffer grows by a band, and
// what it was filled with is still in the cache when the rows overwrite it.
// Filling the whole buffer first would cost as much again (a 600-dpi page's
// 100 MB), and a band of our own would be a second copy.
struct RowSink {
  RenderRowsProc proc = nullptr;
  void* data = nullptr;
  // Asks the caller for room for the given number of bytes, to be filled at once. A null answer
  // ends the drawing with an out-of-memory error.
  std::uint8_t* Place(std::uint64_t bytes) const {
    std::uint8_t* place = proc(static_cast<std::size_t>(bytes), data);
    if (place == nullptr) Raise(kErrNoMemory);
    return place;
  }
};

// Common end of the memory drawings. It answers a size query, fills a buffer or feeds a sink, and
// in each case returns the byte count of the whole output. The layout must be complete on entry.
ASInt32 Draw(Job& job, Layout& layout, void* buffer, ASInt32 size, const IccOutput* icc = nullptr, RowSink sink = {}) {
  // The size is returned as a signed 32-bit number, so anything larger can't be reported. This
  // test also makes the casts below exact.
  if (layout.Size() > 0x7FFFFFFF) Raise(kErrRenderTooLarge);
  // With nowhere to write, the caller only wants to know how much room is needed, and no drawing
  // is done.
  if (buffer == nullptr && sink.proc == nullptr) return static_cast<ASInt32>(layout.Size());
  if (buffer != nullptr && (size < 0 || static_cast<std::uint64_t>(size) < layout.Size())) Raise(kErrBadParameter);
  // An empty destination is a success with no bytes, found before a surface of zero size would be
  // made.
  if (layout.width == 0 || layout.height == 0) return 0;
  job.width = layout.width;
  job.height = layout.height;
  // These four names in this order give the C, M, Y, K byte order in Write. DeviceN jobs arrive
  // with their plates already set to the caller's inks.
  if (layout.output == Output::kCmyk || (icc != nullptr && icc->cmyk)) job.plates = {"Cyan", "Magenta", "Yellow", "Black"};
  job.transparentBackground = layout.output == Output::kRgba;
  const std::vector<Surface> surfaces = render::DrawPage(job);
  if (buffer == nullptr) {
    const bool blueFirst = (job.flags & kDrawBlueFirst) != 0;
    // RGBA is laid over what the buffer holds (the caller's place comes
    // cleared), a profile's output made from the whole drawing: both at once.
    if (icc != nullptr || layout.output == Output::kRgba) {
      std::uint8_t* all = sink.Place(layout.Size());
      if (icc != nullptr) {
        WriteThroughProfile(surfaces, layout, *icc, job, all);
      } else {
        Write(surfaces, layout, blueFirst, all);
      }
      return static_cast<ASInt32>(layout.Size());
    }
    constexpr std::uint64_t kBandBytes = 128 << 10;
    // At least one row and at most the whole height. A 5100-pixel RGB row has a stride of 15300,
    // so 131072 / 15300 gives 8 rows a band; a row longer than the band still goes through alone.
    const int rows = static_cast<int>(std::clamp<std::uint64_t>(kBandBytes / std::max<std::uint64_t>(1, layout.stride), 1,
                                                                static_cast<std::uint64_t>(layout.height)));
    for (int y = 0; y < layout.height; y += rows) {
      const int last = std::min(layout.height, y + rows);
      // The sink is asked again for each band, so the places it returns need not adjoin. The last
      // band may be shorter and asks only for its own rows.
      Write(surfaces, layout, blueFirst, sink.Place(layout.stride * (last - y)), y, last);
    }
    return static_cast<ASInt32>(layout.Size());
  }
  if (icc != nullptr) {
    WriteThroughProfile(surfaces, layout, *icc, job, static_cast<std::uint8_t*>(buffer));
  } else {
    Write(surfaces, layout, (job.flags & kDrawBlueFirst) != 0, static_cast<std::uint8_t*>(buffer));
  }
  return static_cast<ASInt32>(layout.Size());
}

// Into a device context's 32-bit pixels, over what it holds.
void DrawToDevice(Job& job, ASInt32 dc) {
  std::int32_t width = 0, height = 0;
  std::uint8_t* pixels = win::MemoryDCPixels(dc, &width, &height);
  if (pixels == nullptr) Raise(kErrBadParameter);
  // The size is the device's own, not that of any rectangle from the caller.
  job.width = width;
  job.height = height;
  // Where the page paints nothing the surface then keeps alpha 0, and the blend below leaves the
  // device's pixel as it was.
  job.transparentBackground = true;
  const render::Settings& settings = render::ThreadSettings();
  // Device drawing receives no smoothing flags, so the thread's settings decide directly.
  job.smoothText = (settings.smoothing & kSmoothSettingText) != 0;
  job.smoothLines = (settings.smoothing & kSmoothSettingLineArt) != 0;
  job.smoothImages = (settings.smoothing & kSmoothSettingImages) != 0;
  job.thinLines = settings.thinLineHeuristics != 0;
  job.blackPointCompensation = settings.blackPointCompensation != 0;
  const std::vector<Surface> surfaces = render::DrawPage(job);
  // The page goes over the device's pixels, as drawing onto a window does.
  for (int y = 0; y < height; ++y) {
    const auto* in = reinterpret_cast<const std::uint32_t*>(cairo::cairo_image_surface_get_data(surfaces[0].get()) +
                                                            static_cast<std::size_t>(y) * cairo::cairo_image_surface_get_stride(surfaces[0].get()));
    // Device rows are four bytes a pixel with no padding.
    std::uint8_t* row = pixels + static_cast<std::size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = in[x];
      const std::uint32_t a = p >> 24;
      for (int c = 0; c < 3; ++c) {
        const std::uint32_t src = (p >> (8 * c)) & 0xFF;  // blue, green, red: premultiplied
        // Both sides are in blue, green, red order, so channel c matches byte c. The source is
        // premultiplied and is simply added: 128 at alpha 128 over 255 gives 128 + 127 = 255.
        // Unlike RGBA output in Write, the device's color is not multiplied by its own alpha.
        row[4 * x + c] = static_cast<std::uint8_t>(src + (row[4 * x + c] * (255 - a) + 127) / 255);
      }
      row[4 * x + 3] = static_cast<std::uint8_t>(a + (row[4 * x + 3] * (255 - a) + 127) / 255);
    }
  }
}

// ---- transparency ----

bool ExtGStateTransparent(QPDFObjectHandle gs) {
  if (!gs.isDictionary()) return false;
  // Fill and stroke opacity; a value of exactly 1 is opaque and doesn't count.
  for (const char* key : {"/ca", "/CA"}) {
    QPDFObjectHandle v = gs.getKey(key);
    if (v.isNumber() && v.getNumericValue() < 1) return true;
  }
  QPDFObjectHandle bm = gs.getKey("/BM");
  // Of a list of blend modes only the first is considered. Compatible is an old name for Normal,
  // so neither calls for transparency.
  if (bm.isArray() && bm.getArrayNItems() > 0) bm = bm.getArrayItem(0);
  if (bm.isName() && bm.getName() != "/Normal" && bm.getName() != "/Compatible") return true;
  QPDFObjectHandle smask = gs.getKey("/SMask");
  // A dictionary sets a soft mask, while the name None removes one. An absent key is neither and
  // gives false.
  return smask.isDictionary() || (smask.isName() && smask.getName() != "/None");
}

// Declared ahead because the two functions call each other: forms hold resources, and resources
// hold forms.
bool ResourcesTransparent(QPDFObjectHandle resources, std::set<QPDFObjGen>& seen, int depth);

bool XObjectTransparent(QPDFObjectHandle xobject, std::set<QPDFObjGen>& seen, int depth) {
  if (!xobject.isStream()) return false;
  // False for an object met before means that it adds nothing new. Had it been transparent, the
  // search would already have ended with true. The set also stops forms that contain themselves.
  if (xobject.isIndirect() && !seen.insert(xobject.getObjGen()).second) return false;
  QPDFObjectHandle dict = xobject.getDict();
  QPDFObjectHandle subtype = dict.getKey("/Subtype");
  // An image has no group or resources to follow, so its answer is final. Transparency comes from
  // a soft mask, either as a separate stream or, with a nonzero SMaskInData, inside JPEG 2000
  // data.
  if (subtype.isName() && subtype.getName() == "/Image") {
    if (dict.getKey("/SMask").isStream()) return true;
    QPDFObjectHandle inData = dict.getKey("/SMaskInData");
    return inData.isInteger() && inData.getIntValue() != 0;
  }
  QPDFObjectHandle group = dict.getKey("/Group");
  if (group.isDictionary() && group.getKey("/S").isName() && group.getKey("/S").getName() == "/Transparency") return true;
  return ResourcesTransparent(dict.getKey("/Resources"), seen, depth + 1);
}

bool ResourcesTransparent(QPDFObjectHandle resources, std::set<QPDFObjGen>& seen, int depth) {
  if (!resources.isDictionary() || depth > limits::kMaxContentNesting) return false;
  // Resource dictionaries share the set with XObjects, which works because an object number
  // identifies any indirect object. Resources shared by many forms are thus searched once.
  if (resources.isIndirect() && !seen.insert(resources.getObjGen()).second) return false;
  QPDFObjectHandle states = resources.getKey("/ExtGState");
  if (states.isDictionary()) {
    for (auto& [name, gs] : states.ditems()) {
      if (ExtGStateTransparent(gs)) return true;
    }
  }
  QPDFObjectHandle xobjects = resources.getKey("/XObject");
  if (xobjects.isDictionary()) {
    for (auto& [name, xobject] : xobjects.ditems()) {
      if (XObjectTransparent(xobject, seen, depth)) return true;
    }
  }
  QPDFObjectHandle patterns = resources.getKey("/Pattern");
  if (patterns.isDictionary()) {
    for (auto& [name, pattern] : patterns.ditems()) {
      // Tiling patterns are streams with their own resources. Shading patterns are dictionaries,
      // and they can carry a graphic state directly.
      QPDFObjectHandle dict = pattern.isStream() ? pattern.getDict() : pattern;
      if (!dict.isDictionary()) continue;
      if (ExtGStateTransparent(dict.getKey("/ExtGState"))) return true;
      if (pattern.isStream() && ResourcesTransparent(dict.getKey("/Resources"), seen, depth + 1)) return true;
    }
  }
  QPDFObjectHandle fonts = resources.getKey("/Font");
  if (fonts.isDictionary()) {
    for (auto& [name, font] : fonts.ditems()) {
      // Type 3 fonts draw their glyphs with content streams and so have resources that may hold
      // transparency; other fonts have no such entry and give false.
      if (font.isDictionary() && ResourcesTransparent(font.getKey("/Resources"), seen, depth + 1)) return true;
    }
  }
  return false;
}

}  // namespace

namespace render {

bool ExtGStateNeedsTransparency(QPDFObjectHandle state) { return ExtGStateTransparent(state); }

bool XObjectNeedsTransparency(QPDFObjectHandle xobject) {
  // A new set for each call, so an answer never depends on what was asked before.
  std::set<QPDFObjGen> seen;
  return XObjectTransparent(xobject, seen, 0);
}

bool PageNeedsTransparency(PDPage page, bool annotations) {
  return cos::Run([&] {
    pages::Page& held = pages::LivePage(page);
    LiveDocument(held.doc);
    QPDFObjectHandle dict = held.dict;
    std::set<QPDFObjGen> seen;
    QPDFObjectHandle group = dict.getKey("/Group");
    // A transparency group on the page itself settles the question without looking at its content.
    if (group.isDictionary() && group.getKey("/S").isName() && group.getKey("/S").getName() == "/Transparency") {
      return true;
    }
    if (ResourcesTransparent(pages::Inherited(dict, "/Resources"), seen, 0)) return true;
    if (!annotations) return false;
    QPDFObjectHandle annots = dict.getKey("/Annots");
    if (!annots.isArray()) return false;
    for (QPDFObjectHandle& annot : annots.aitems()) {
      if (!annot.isDictionary()) continue;
      // An annotation's own opacity counts even if its appearance stream is opaque.
      QPDFObjectHandle ca = annot.getKey("/CA");
      if (ca.isNumber() && ca.getNumericValue() < 1) return true;
      QPDFObjectHandle ap = annot.getKey("/AP");
      if (!ap.isDictionary()) continue;
      // Appearances for every state are tested, so the answer can be true because of one that
      // isn't showing at the moment.
      for (const char* key : {"/N", "/R", "/D"}) {
        QPDFObjectHandle appearance = ap.getKey(key);
        if (appearance.isStream()) {
          if (XObjectTransparent(appearance, seen, 0)) return true;
        } else if (appearance.isDictionary()) {
          for (auto& [name, state] : appearance.ditems()) {
            if (XObjectTransparent(state, seen, 0)) return true;
          }
        }
      }
    }
    return false;
  });
}

}  // namespace render

namespace slots::QMExtras {

ASInt32 DrawPageToMemory(PDPage page, EngineMemoryDrawRecord* record) {
  // The size field must match exactly, which rejects a record built to a different layout before
  // its other fields are used.
  if (record == nullptr || record->size != static_cast<ASInt32>(sizeof(EngineMemoryDrawRecord)) ||
      record->destRect == nullptr || record->matrix == nullptr || record->bitsPerComponent != 8) {
    Raise(kErrBadParameter);
  }
  Layout layout;
  layout.output = OutputOf(record->colorSpace);
  std::vector<std::string> inks;
  if (layout.output == Output::kDeviceN) {
    if (record->inkCount == 0 || record->inks == nullptr) Raise(kErrRenderInks);
    for (int i = 0; i < record->inkCount; ++i) {
      if (record->inks[i].name == ASAtomNull) Raise(kErrRenderInks);
      // The ink names become the job's plates, one pass each, in the caller's order.
      inks.emplace_back(Core::AtomGetString(record->inks[i].name));
    }
  }
  // Without a profile, ICC-based output is sRGB's.
  std::optional<IccOutput> icc;
  // Has to come before the component count, which for a profile is read from icc and for sRGB is
  // 3.
  if (layout.output == Output::kIcc && record->profile == nullptr) layout.output = Output::kRgb;
  if (layout.output == Output::kIcc) icc = IccOf(record->profile);
  layout.components = layout.output == Output::kGray   ? 1
                      : layout.output == Output::kRgb  ? 3
                      : layout.output == Output::kRgba || layout.output == Output::kCmyk ? 4
                      : layout.output == Output::kIcc  ? profiles::ComponentsOf(static_cast<ASUns32>(
                                                            cmsGetColorSpace(icc->target->handle)))
                                                       : static_cast<int>(inks.size());
  const FloatRect& d = *record->destRect;
  // Needs layout.components, set just above, to compute the stride.
  SizeOf(d.left, d.top, d.right, d.bottom, layout);
  Job job;
  job.page = page;
  // Run before drawing, so that a page that is no longer live is reported even when the caller
  // only asks for a size.
  cos::Run([&] { pages::LivePage(page); });
  job.device = PixelsOf(MatrixOf(*record->matrix), d.left, d.top, d.right, d.bottom);
  // The library passes the destination as the update area when the caller
  // gave none: that asks for the whole page, not for the part of the page
  // whose user-space coordinates happen to be those pixel numbers (which
  // would cut a page whose crop box does not start at 0 0).
  if (record->updateRect != nullptr) {
    const FloatRect& u = *record->updateRect;
    const bool whole = u.left == d.left && u.top == d.top && u.right == d.right && u.bottom == d.bottom;
    if (!whole) job.update = RectOf(u.left, u.top, u.right, u.bottom);
  }
  job.flags = record->drawFlags;
  job.intent = record->intent;
  job.context = record->ocContext;
  job.cancel = record->cancel;
  job.cancelData = record->cancelData;
  job.progress = record->progress;
  job.progressData = record->progressData;
  // Empty unless the output is DeviceN; for CMYK, Draw puts in the process plates.
  job.plates = inks;
  Settle(job, record->smoothFlags);
  // The pointer to icc stays good because the optional outlives the call. Rows are used only when
  // the record has no buffer.
  return Draw(job, layout, record->buffer, record->bufferSize, icc ? &*icc : nullptr, {record->rows, record->rowsData});
}

ASUns16 GetCalibrateDeviceSpaces() { return render::ThreadSettings().calibrateDeviceSpaces; }
// Held for the calling thread only, like the other settings below; a drawing on another thread
// doesn't see it.
void SetCalibrateDeviceSpaces(ASUns16 value) { render::ThreadSettings().calibrateDeviceSpaces = value; }

}  // namespace slots::QMExtras

namespace slots::KestrelLibrary {

ASInt32 DrawPageToBitmap(PDPage page, ASUns32 flags, const FixedMatrix* matrix, const FixedRect* updateRect,
                         ASInt32 mode, ASAtom colorSpace, ASInt32 bits, const FixedRect* destRect, void* buffer,
                         ASInt32 size, ASInt32, ASInt32) {
  if (matrix == nullptr || destRect == nullptr || bits != 8 || mode != 7) Raise(kErrBadParameter);
  Layout layout;
  layout.output = OutputOf(colorSpace);
  // Inks and profiles can't be passed to this slot, so only the three spaces that need neither are
  // accepted.
  if (layout.output != Output::kRgb && layout.output != Output::kGray && layout.output != Output::kRgba) {
    Raise(kErrRenderSpace);
  }
  layout.components = layout.output == Output::kGray ? 1 : layout.output == Output::kRgb ? 3 : 4;
  const auto f = [](ASFixed v) { return v / 65536.0; };
  SizeOf(f(destRect->left), f(destRect->top), f(destRect->right), f(destRect->bottom), layout);
  cos::Run([&] { pages::LivePage(page); });
  Job job;
  job.page = page;
  // The same converted corners as for SizeOf, so the origin and the size agree.
  job.device = PixelsOf(MatrixOf(*matrix), f(destRect->left), f(destRect->top), f(destRect->right), f(destRect->bottom));
  if (updateRect != nullptr) {
    job.update = RectOf(f(updateRect->left), f(updateRect->top), f(updateRect->right), f(updateRect->bottom));
  }
  job.flags = flags;
  const ASUns16 smoothing = render::ThreadSettings().smoothing;
  // The setting's bits and the drawing flags are separate sets of constants, so each is translated
  // by name and not copied across.
  Settle(job, ((smoothing & kSmoothSettingText) ? kSmoothText : 0) | ((smoothing & kSmoothSettingLineArt) ? kSmoothLineArt : 0) |
                  ((smoothing & kSmoothSettingImages) ? kSmoothImages : 0));
  // No sink is given, so a null buffer makes this a query for the size.
  return Draw(job, layout, buffer, size);
}

ASUns16 GetThinLineHeuristics() { return render::ThreadSettings().thinLineHeuristics; }
void SetThinLineHeuristics(ASUns16 value) { render::ThreadSettings().thinLineHeuristics = value; }
ASUns16 GetSmoothing() { return render::ThreadSettings().smoothing; }
void SetSmoothing(ASUns16 value) { render::ThreadSettings().smoothing = value; }

}  // namespace slots::KestrelLibrary

namespace slots::PDModel {

void DrawPageToDevice(PDPage page, ASInt32, ASInt32 deviceContext, ASInt32, const FixedMatrix* matrix,
                      const FixedRect* updateRect, ASInt32, ASInt32) {
  if (matrix == nullptr) Raise(kErrBadParameter);
  Job job;
  job.page = page;
  // The matrix is used unshifted: there is no destination rectangle, and pixel (0, 0) is the
  // device's own corner.
  job.device = MatrixOf(*matrix);
  if (updateRect != nullptr) {
    const auto f = [](ASFixed v) { return v / 65536.0; };
    job.update = RectOf(f(updateRect->left), f(updateRect->top), f(updateRect->right), f(updateRect->bottom));
  }
  DrawToDevice(job, deviceContext);
}

void DrawPageToDeviceWithRecord(PDPage page, EngineDeviceDrawRecord* record) {
  if (record == nullptr || record->size != static_cast<ASInt32>(sizeof(EngineDeviceDrawRecord))) Raise(kErrBadParameter);
  Job job;
  job.page = page;
  job.device = MatrixOf(record->matrix);
  const auto f = [](ASFixed v) { return v / 65536.0; };
  // The rectangle is part of the record and can't be null; all zeros stand for the whole page.
  job.update = RectOf(f(record->updateRect.left), f(record->updateRect.top), f(record->updateRect.right),
                      f(record->updateRect.bottom));
  job.flags = record->flags;
  job.context = record->ocContext;
  job.cancel = record->cancel;
  job.cancelData = record->cancelData;
  job.progress = record->progress;
  job.progressData = record->progressData;
  DrawToDevice(job, record->deviceContext);
}

ASUns16 GetBlackPointCompensation() { return render::ThreadSettings().blackPointCompensation; }
void SetBlackPointCompensation(ASUns16 value) { render::ThreadSettings().blackPointCompensation = value; }

ASUns16 PageHasTransparency(PDPage page, ASUns8 annotations) {
  // Any nonzero flag includes the annotations, and the answer is exactly 1 or 0.
  return render::PageNeedsTransparency(page, annotations != 0) ? 1 : 0;
}

}  // namespace slots::PDModel

}  // namespace kestrel::engine
