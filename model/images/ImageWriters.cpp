// The five image file writers, over engine files that replace their target
// only when complete: BMP of our own, GIF through giflib, JPEG through
// libjpeg, PNG through libpng and TIFF through libtiff. libpng and libjpeg
// report errors by longjmp, so their calls happen in functions that hold no
// C++ object; libtiff reports through handlers of its handle.
// jpeglib.h uses FILE without declaring it.
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "engine/include/KestrelImageLimits.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/color/ColorSpace.h"
#include "model/color/SeparationSpaces.h"
#include "model/framework/Strings.h"
#include "model/images/Image.h"
#include "model/images/ImageOutput.h"
#include "model/images/ImageReaders.h"
#include "model/images/ImageSave.h"
#include "model/images/TiffOutput.h"
#include "model/objects/PDFObject.h"

namespace kestrel {

using images::EngineOutput;
using kestrel::framework::ToNarrowString;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The name atom as text, so that the writers can compare it with literals such as "Indexed" or
// "DeviceRGB".
std::string FamilyName(const CColorSpace& space) { return binding::Core::AtomGetString(space.GetNameAtom()); }

// What a writer reads of an image, in one place.
struct Source {
  std::string family;  // the device family; empty for one no writer takes
  // Combines with family: an RGB palette image has indexed set and the family "DeviceRGB", so code
  // for direct RGB has to test both.
  bool indexed = false;
  Bytes table;         // indexed: hival + 1 entries of tableComps bytes
  std::int32_t tableComps = 0;
  Bytes samples;       // rows start on byte boundaries
  // Or, read only, a pending image's own samples, not copied.
  const std::uint8_t* view = nullptr;
  // The bytes the pixel rows need, which can be fewer than the image's buffer holds.
  std::size_t viewSize = 0;
  std::int32_t width = 0, height = 0, comps = 0, bits = 0;
  double xres = 72, yres = 72;
  Bytes icc;

  // Rounds the bits of a row up to whole bytes: 10 pixels of one 1-bit component give (10 + 7) / 8
  // = 2. It follows comps and bits, so these must be updated whenever the samples change form.
  std::size_t RowBytes() const { return (static_cast<std::size_t>(width) * comps * bits + 7) / 8; }
  // The pointer holds until Own or Replace is called, as both can move the samples elsewhere.
  const std::uint8_t* Data() const { return view != nullptr ? view : samples.data(); }
  std::size_t Size() const { return view != nullptr ? viewSize : samples.size(); }
  // The samples, copied first when they are the image's own.
  Bytes& Own() {
    if (view != nullptr) {
      samples.assign(view, view + viewSize);
      view = nullptr;
    }
    return samples;
  }
  // The view is dropped as well, or Data would go on returning the old bytes. The caller sets bits
  // and comps to match the new samples.
  void Replace(Bytes bytes) {
    samples = std::move(bytes);
    view = nullptr;
  }
};

// borrow: a pending image's samples are read where they are, for writers
// that change them only through Own.
Source Gather(const CImage& image, bool reverse, bool borrow = false) {
  Source s;
  const auto impl = image.ImageImpl();
  std::unique_ptr<CColorSpace> cs(image.GetColorSpace());
  // An image without a color space, such as a stencil, is treated as gray.
  if (cs == nullptr) cs.reset(CNamedColorSpace::MakeDeviceGray());
  s.indexed = FamilyName(*cs) == "Indexed";
  try {
    std::unique_ptr<CColorSpace> device(DeviceColorSpaceOf(*cs));
    s.family = FamilyName(*device);
  } catch (const std::runtime_error&) {
    s.family.clear();  // Lab and the like: refused by each writer
  }
  if (s.indexed) {
    image.internalGetColorSpaceTable(s.table);
    s.tableComps = image.internalGetNumColorSpaceComps();
  }
  s.width = image.GetWidth();
  s.height = image.GetHeight();
  s.comps = image.GetNumberComponents();
  s.bits = image.GetBitsPerComponent();
  // Checked before the sizes are multiplied, so a zero or negative value cannot turn into a huge
  // size_t.
  if (s.width <= 0 || s.height <= 0 || s.comps <= 0 || s.bits <= 0) throw std::runtime_error("The image has no pixels.");
  if (s.width > images::kMaxImageSide || s.height > images::kMaxImageSide) {
    throw std::runtime_error("The image is too large to be saved.");
  }
  // What the rows occupy in full, padding bits included. It is the yardstick for both the borrowed
  // and the copied samples.
  const std::size_t needed = s.RowBytes() * s.height;
  // Borrowing needs a pending image, no reversal and enough bytes. A buffer that is too short
  // takes the copying branch, whose size check follows below. The view reads the image's own
  // memory, so that must stay in place while the writer runs.
  if (impl->IsPending() && borrow && !reverse && impl->data != nullptr && impl->dataLength >= needed) {
    s.view = impl->data;
    s.viewSize = needed;
  } else if (impl->IsPending()) {
    s.samples = image.GetData();
    if (reverse) InvertBytes(s.samples);
  } else {
    // Here the reversal is left to GetDecodedData, whereas the pending branch above inverts the
    // bytes itself.
    s.samples = image.GetDecodedData(reverse);
  }
  s.xres = impl->GetHorizontalResolution();
  s.yres = impl->GetVerticalResolution();
  image.GetICCProfileData(s.icc);
  // Cut to the exact size because later steps run to samples.size(): Unpack's copy, the ink
  // inversion and the 16-bit swap would otherwise work on trailing bytes too. A view was given
  // that size already.
  if (s.view == nullptr) {
    if (s.samples.size() < needed) throw std::runtime_error("The image's samples are fewer than its size needs.");
    s.samples.resize(needed);
  }
  return s;
}

// Samples of 1, 2, 4 or 8 bits, one byte each, with their values as they
// are (indices stay indices).
Bytes Unpack(const Source& s) {
  if (s.bits == 8) return Bytes(s.Data(), s.Data() + s.Size());
  // The output has no row padding, so its row length counts samples while the input's counts
  // bytes.
  const std::size_t perRow = static_cast<std::size_t>(s.width) * s.comps;
  Bytes out(perRow * s.height);
  const std::size_t rowBytes = s.RowBytes();
  const int mask = (1 << s.bits) - 1;
  for (std::int32_t y = 0; y < s.height; ++y) {
    const std::uint8_t* row = s.Data() + y * rowBytes;
    for (std::size_t i = 0; i < perRow; ++i) {
      const std::size_t bit = i * s.bits;
      // Samples are packed from the high bit down. With 2 bits and the byte 0x1B, sample 1 starts
      // at bit 2, is shifted right by 8 - 2 - 2 = 4 and masked with 3, giving 1. At 1, 2 or 4 bits
      // no sample crosses a byte.
      out[y * perRow + i] = static_cast<std::uint8_t>((row[bit / 8] >> (8 - s.bits - bit % 8)) & mask);
    }
  }
  return out;
}

// Gray or color samples below 8 bits made 8-bit, their values scaled.
void WidenTo8(Source& s) {
  // Not for indices, whose values would be scaled away from their table entries; those go through
  // UnpackIndices or ExpandIndexed.
  if (s.bits == 8) return;
  if (s.bits > 8) throw std::runtime_error("Images of more than 8 bits per component cannot be written this way.");
  Bytes values = Unpack(s);
  const int top = (1 << s.bits) - 1;
  // Scaling by the largest value maps full scale to exactly 255: at 4 bits 15 gives 255 and 7
  // gives 7 * 255 / 15 = 119.
  for (std::uint8_t& v : values) v = static_cast<std::uint8_t>(v * 255 / top);
  s.Replace(std::move(values));
  s.bits = 8;
}

// An indexed image's samples replaced by their color-table entries.
void ExpandIndexed(Source& s) {
  if (!s.indexed) return;
  if (s.bits > 8) throw std::runtime_error("Invalid image");
  const Bytes indices = Unpack(s);
  // Whole entries only, so a table cut short in its last color loses that color: 767 bytes of 3
  // components make 255 entries.
  const std::size_t entries = s.tableComps > 0 ? s.table.size() / s.tableComps : 0;
  if (entries == 0) throw std::runtime_error("The indexed image has no color table.");
  Bytes out(indices.size() * s.tableComps);
  std::uint8_t* o = out.data();
  for (std::uint8_t index : indices) {
    // An index beyond the table takes its last entry, as viewers do.
    const std::size_t e = std::min<std::size_t>(index, entries - 1);
    std::memcpy(o, s.table.data() + e * s.tableComps, s.tableComps);
    o += s.tableComps;
  }
  s.Replace(std::move(out));
  // From here the image is an ordinary 8-bit one. The writers read these fields to choose their
  // path and RowBytes to find rows, so they change together with the samples.
  s.comps = s.tableComps;
  s.bits = 8;
  s.indexed = false;
  s.table.clear();
}

// Indices of any depth as one byte each.
void UnpackIndices(Source& s) {
  // Values are kept where WidenTo8 would scale them: the 4-bit index 5 stays 5 instead of becoming
  // 85.
  s.Replace(Unpack(s));
  s.bits = 8;
}

// Handles direct 4-bit RGB and leaves the rest alone, so in the GIF and JPEG writers RGB of 1 or 2
// bits still fails the 8-bit check that follows.
void WidenRgbNibbles(Source& s) {
  if (s.family == "DeviceRGB" && !s.indexed && s.comps == 3 && s.bits == 4) {
    // Own comes first because the vector is moved into the call, and a borrowed view has no vector
    // to give.
    s.Replace(ExpandRgbNibbles(std::move(s.Own()), s.width));
    s.bits = 8;
  }
}

// The soft mask as one 8-bit sample per pixel of the image's grid, or
// nothing without one; a mask of another size is resampled to the grid.
Bytes MaskOnGrid(const CImage& image, std::int32_t width, std::int32_t height) {
  // Asked first: getting the mask builds a pending image.
  if (!image.HasSoftMask()) return {};
  std::unique_ptr<CImage> mask(image.GetSoftMask());
  if (mask == nullptr) return {};
  // Serves as a carrier for the geometry and samples, so that RowBytes and WidenTo8 work on the
  // mask; family stays empty.
  Source m;
  m.width = mask->GetWidth();
  m.height = mask->GetHeight();
  m.comps = 1;
  m.bits = mask->GetBitsPerComponent();
  m.samples = mask->GetDecodedData(false);
  if (m.width <= 0 || m.height <= 0 || m.bits <= 0 || m.bits > 16) throw std::runtime_error("Invalid soft mask");
  // Keeps the first byte of each pair, which is the high one: 0x80FF becomes 0x80.
  if (m.bits == 16) {
    Bytes high(m.samples.size() / 2);
    for (std::size_t i = 0; i < high.size(); ++i) high[i] = m.samples[2 * i];
    m.samples = std::move(high);
    m.bits = 8;
  }
  // Has to come before WidenTo8, which reads full rows by RowBytes without checking the length.
  if (m.samples.size() < m.RowBytes() * m.height) throw std::runtime_error("Invalid soft mask");
  WidenTo8(m);
  if (m.width == width && m.height == height) return m.samples;
  Bytes out(static_cast<std::size_t>(width) * height);
  for (std::int32_t y = 0; y < height; ++y) {
    // Picks a source row by proportion, with no blending: a mask of 2 rows on a grid of 4 gives 0,
    // 0, 1, 1. As y stays below height, the result stays below m.height. The columns work the same
    // way.
    const std::size_t my = static_cast<std::size_t>(y) * m.height / height;
    for (std::int32_t x = 0; x < width; ++x) {
      const std::size_t mx = static_cast<std::size_t>(x) * m.width / width;
      out[static_cast<std::size_t>(y) * width + x] = m.samples[my * m.width + mx];
    }
  }
  return out;
}

// The mask's byte after each pixel's components.
void Interleave(Source& s, const Bytes& mask) {
  // Needs 8-bit samples and a mask of width * height bytes, as the callers arrange through
  // WidenTo8 and MaskOnGrid. With 3 components, pixel 1 fills bytes 4 to 6 and its mask byte is
  // number 7.
  const std::size_t pixels = static_cast<std::size_t>(s.width) * s.height;
  Bytes out(pixels * (s.comps + 1));
  for (std::size_t p = 0; p < pixels; ++p) {
    std::memcpy(out.data() + p * (s.comps + 1), s.Data() + p * s.comps, s.comps);
    out[p * (s.comps + 1) + s.comps] = mask[p];
  }
  s.Replace(std::move(out));
  // RowBytes then counts the added byte as well, so row pointers have to be computed after this.
  s.comps += 1;
}

// Pixels per metre of a resolution in pixels per inch.
std::uint32_t PerMetre(double perInch) {
  // The fraction is dropped: 72 per inch gives 2834.6 and so 2834. Zero, negative and too large
  // values, and NaN, come out as 0.
  const double v = std::trunc(perInch * 39.3701);
  return v > 0 && v < 4294967295.0 ? static_cast<std::uint32_t>(v) : 0;
}

// Low byte first, as BMP wants; higher bits are dropped. 0x1234 is stored as 34 12.
void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

}  // namespace

// ---- color table ----

namespace {

// The callers take .get() of the returned reference inside the engine call's own expression, which
// keeps the temporary alive until that call is done.
PDEColorSpaceRef IndexedSpace(const CImage& image) {
  std::unique_ptr<CColorSpace> cs(image.GetColorSpace());
  if (cs == nullptr) throw std::runtime_error("The image has no color space.");
  return cs->GetPDEColorSpace();
}

}  // namespace

// The last valid index, so a table has one entry more than this.
std::int32_t CImage::internalGetColorSpaceHival() const {
  return binding::PDFEditRead::ColorSpaceGetHiVal(IndexedSpace(*this).get());
}

std::int32_t CImage::internalGetNumColorSpaceComps() const {
  std::unique_ptr<CColorSpace> cs(GetColorSpace());
  if (cs == nullptr) throw std::runtime_error("The image has no color space.");
  // Raises for a space that is not indexed.
  binding::PDFEditRead::ColorSpaceGetHiVal(cs->GetPDEColorSpace().get());
  // An Indexed space is an array whose element 1 is its base space; the length of a table entry
  // comes from the base, not from the indexed space itself.
  std::unique_ptr<CColorSpace> base(CColorSpace::MakeFromCosObj(binding::Cos::ArrayGet(cs->GetCosObj(), 1)));
  return base->GetNumComponents();
}

std::vector<std::uint8_t>& CImage::internalGetColorSpaceTable(std::vector<std::uint8_t>& out) const {
  const std::int32_t hival = internalGetColorSpaceHival();
  const std::int32_t comps = internalGetNumColorSpaceComps();
  // One entry more than hival: 3 components and a hival of 255 need 768 bytes.
  out.assign(static_cast<std::size_t>(comps) * (hival + 1), 0);
  const ASInt32 got = binding::PDFEditRead::ColorSpaceGetIndexLookup(IndexedSpace(*this).get(), out.data(),
                                                                    static_cast<ASInt32>(out.size()));
  // Shrinks to what the lookup delivered, so size() tells the real table length; a negative count
  // leaves the vector empty. Callers derive their number of colors from this size.
  out.resize(static_cast<std::size_t>(std::max(got, 0)));
  return out;
}

// ---- BMP ----

void CImage::WriteBMP(const std::u16string& path, const CImageSaveParams& params) const {
  Source s = Gather(*this, params.GetReverseGray(), true);
  // A BMP palette holds RGB, so one over another base is resolved to pixels first. A gray base
  // then passes the next check, while a CMYK one is refused.
  if (s.indexed && s.family != "DeviceRGB") ExpandIndexed(s);
  if (s.family != "DeviceRGB" && s.family != "DeviceGray") {
    throw std::runtime_error("Cannot write a BMP file with this ColorSpace");
  }
  if (s.indexed) {
    if (s.bits == 2) UnpackIndices(s);  // BMP has no 2-bit palette images
  } else if (s.family == "DeviceRGB") {
    if (s.bits < 8) WidenTo8(s);
  } else if (s.bits == 4) {
    WidenTo8(s);
  }
  // Gray of 2 bits ends here, since just its 4-bit form is widened above. Samples of 16 bits are
  // refused as well.
  if (s.bits != 1 && s.bits != 4 && s.bits != 8) {
    throw std::runtime_error("BMP files can only have 1, 4, or 8 bits per component.");
  }
  Bytes palette;
  if (s.indexed) {
    // Palette entries are stored blue, green, red and a zero byte. The bound i + 2 skips an
    // incomplete color at the end.
    for (std::size_t i = 0; i + 2 < s.table.size(); i += 3) {
      palette.insert(palette.end(), {s.table[i + 2], s.table[i + 1], s.table[i], 0});
    }
  } else if (s.family == "DeviceGray") {
    const int entries = 1 << s.bits;
    // Gives black and white for 1 bit, where the step is 255 / 1, and a plain 0 to 255 ramp for 8
    // bits, where it is 255 / 128 = 1.
    const int step = 255 / (1 << (s.bits - 1));
    for (int i = 0; i < entries; ++i) {
      const auto g = static_cast<std::uint8_t>(std::min(i * step, 255));
      palette.insert(palette.end(), {g, g, g, 0});
    }
  }
  const std::uint32_t entries = static_cast<std::uint32_t>(palette.size() / 4);
  const std::size_t rowBytes = s.RowBytes();
  // BMP rows are padded to 4 bytes: 30 bytes become 33 / 4 * 4 = 32.
  const std::size_t padded = (rowBytes + 3) / 4 * 4;
  const std::uint64_t dataSize = static_cast<std::uint64_t>(padded) * s.height;
  // File size and data size are 32-bit fields, so the total is worked out in 64 bits and tested
  // before it is narrowed.
  if (dataSize + 54 + 4 * entries > 0xFFFFFFFFu) throw std::runtime_error("The image is too large to be saved.");
  Bytes head;
  // A file header of 14 bytes and an info header of 40 make the 54 used in the sizes. The order of
  // the Put calls is the file layout.
  head.insert(head.end(), {'B', 'M'});
  Put32(head, static_cast<std::uint32_t>(dataSize + 54 + 4 * entries));
  Put32(head, 0);
  // Where the pixels start: with a palette of 2 colors that is 54 + 8 = 62.
  Put32(head, 54 + 4 * entries);
  Put32(head, 40);
  Put32(head, static_cast<std::uint32_t>(s.width));
  // A positive height declares the rows bottom-up, which the loop below has to match.
  Put32(head, static_cast<std::uint32_t>(s.height));
  Put16(head, 1);
  Put16(head, static_cast<std::uint32_t>(s.comps * s.bits));
  Put32(head, 0);
  Put32(head, static_cast<std::uint32_t>(dataSize));
  Put32(head, PerMetre(s.xres));
  Put32(head, PerMetre(s.yres));
  Put32(head, entries);
  Put32(head, entries);
  head.insert(head.end(), palette.begin(), palette.end());

  EngineOutput out(path);
  out.Write(head.data(), head.size());
  // The bytes past rowBytes are set to zero once and not touched again, so the padding is zero in
  // each row.
  Bytes row(padded, 0);
  for (std::int32_t y = s.height - 1; y >= 0; --y) {
    std::memcpy(row.data(), s.Data() + y * rowBytes, rowBytes);
    if (s.comps == 3) {
      // Red and blue trade places in the row copy. Working on the copy leaves borrowed samples
      // unchanged.
      for (std::int32_t x = 0; x < s.width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
    }
    out.Write(row.data(), row.size());
  }
  out.Commit();
}

// ---- GIF ----

namespace {

// Called from giflib's C code, so no exception may leave it. The failure is stored in the output
// for Rethrow, and a count of 0 tells giflib that the write failed.
int GifWrite(GifFileType* gif, const GifByteType* data, int size) {
  auto* out = static_cast<EngineOutput*>(gif->UserData);
  // Once a write has failed nothing more is sent, even when giflib calls again while closing.
  if (out->failure || size <= 0) return out->failure ? 0 : size;
  try {
    out->Write(data, static_cast<std::size_t>(size));
  } catch (...) {
    out->failure = std::current_exception();
    return 0;
  }
  return size;
}

// Closes the encoder (which writes the trailer) unless it was already.
struct GifEncoder {
  GifFileType* gif = nullptr;
  // Can be called twice: the pointer is cleared after the first close, since giflib frees the
  // encoder there, and a second call reports GIF_OK.
  int Close() {
    int error = 0;
    const int result = gif != nullptr ? EGifCloseFile(gif, &error) : GIF_OK;
    gif = nullptr;
    return result;
  }
  // Covers the paths that leave by an exception before the explicit Close.
  ~GifEncoder() { Close(); }
};

struct GifMapDeleter {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

}  // namespace

void CImage::WriteGIF(const std::u16string& path, const CImageSaveParams& params) const {
  Source s = Gather(*this, params.GetReverseGray(), true);
  if (s.indexed && s.family != "DeviceRGB") ExpandIndexed(s);
  if (s.family != "DeviceRGB" && s.family != "DeviceGray") {
    throw std::runtime_error("Cannot write a GIF file with this ColorSpace");
  }
  if (s.indexed) UnpackIndices(s);
  WidenRgbNibbles(s);
  // Gray below 8 bits is refused here, because the step above widens just 4-bit RGB.
  if (s.bits != 8) throw std::runtime_error("GIF output requires 8 bits per component");
  std::vector<std::array<int, 3>> colors;
  Bytes indices;
  const std::size_t pixels = static_cast<std::size_t>(s.width) * s.height;
  if (s.indexed) {
    for (std::size_t i = 0; i + 2 < s.table.size() && colors.size() < 256; i += 3) {
      colors.push_back({s.table[i], s.table[i + 1], s.table[i + 2]});
    }
    indices = std::move(s.Own());
    // Indices past the last color are pulled back to it: with 10 colors index 12 becomes 9.
    for (std::uint8_t& index : indices) index = static_cast<std::uint8_t>(std::min<std::size_t>(index, colors.size() - 1));
  } else if (s.family == "DeviceGray") {
    for (int i = 0; i < 256; ++i) colors.push_back({i, i, i});
    indices = std::move(s.Own());
  } else {
    // The fixed palette for direct RGB: 31 grays in steps of 8 and white, at 0 to 31, then a 6 by
    // 6 by 6 color cube from 32 on. That makes 248 colors, and the index formulas below depend on
    // this order.
    for (int k = 0; k <= 30; ++k) colors.push_back({8 * k, 8 * k, 8 * k});
    colors.push_back({255, 255, 255});
    for (int r = 0; r < 6; ++r) {
      for (int g = 0; g < 6; ++g) {
        for (int b = 0; b < 6; ++b) colors.push_back({51 * r, 51 * g, 51 * b});
      }
    }
    indices.resize(pixels);
    for (std::size_t p = 0; p < pixels; ++p) {
      const std::uint8_t* rgb = s.Data() + 3 * p;
      const int R = rgb[0], G = rgb[1], B = rgb[2];
      // Near-gray pixels use the finer gray ramp. The sum over 24 is the mean over 8, so 255, 255,
      // 255 gives 765 / 24 = 31, the white entry.
      if (std::abs(R - G) <= 9 && std::abs(G - B) <= 9 && std::abs(B - R) <= 9) {
        indices[p] = static_cast<std::uint8_t>((R + G + B) / 24);
      } else {
        // Adding 13 before dividing by 51 moves a channel up to the next cube level once it is
        // within 13 of it. For 200, 30, 90 the levels are 4, 0 and 2, so the index is 32 + 144 + 0
        // + 2 = 178.
        indices[p] = static_cast<std::uint8_t>(32 + 36 * ((R + 13) / 51) + 6 * ((G + 13) / 51) + (B + 13) / 51);
      }
    }
  }
  // The table's size is a power of two; the entries past the colors are
  // black.
  int tableSize = 2;
  while (tableSize < static_cast<int>(colors.size())) tableSize *= 2;
  // For the 248 fixed colors this makes 256 entries, the last 8 of them black.
  std::vector<GifColorType> table(static_cast<std::size_t>(tableSize), GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < colors.size(); ++i) {
    table[i] = GifColorType{static_cast<GifByteType>(colors[i][0]), static_cast<GifByteType>(colors[i][1]),
                            static_cast<GifByteType>(colors[i][2])};
  }
  std::unique_ptr<ColorMapObject, GifMapDeleter> map(GifMakeMapObject(tableSize, table.data()));
  if (!map) throw std::runtime_error("Cannot create GIF file for which to write the image.");
  EngineOutput out(path);
  int error = 0;
  // Declared after out, so it is destroyed before it: closing still writes through GifWrite into
  // out.
  GifEncoder encoder{EGifOpen(&out, &GifWrite, &error)};
  if (encoder.gif == nullptr) throw std::runtime_error("Cannot create GIF file for which to write the image.");
  // The colors go in as the global table; the image descriptor gets none of its own and so uses
  // that one.
  bool written = EGifPutScreenDesc(encoder.gif, s.width, s.height, 8, 0, map.get()) != GIF_ERROR &&
                 EGifPutImageDesc(encoder.gif, 0, 0, s.width, s.height, false, nullptr) != GIF_ERROR;
  for (std::int32_t y = 0; written && y < s.height; ++y) {
    written = EGifPutLine(encoder.gif, indices.data() + static_cast<std::size_t>(y) * s.width, s.width) != GIF_ERROR;
  }
  // Close stands first in the condition so that it runs even after a failed line, and its own
  // result counts too.
  written = encoder.Close() != GIF_ERROR && written;
  // An engine failure kept by GifWrite is raised ahead of the general message below, which would
  // hide its cause.
  out.Rethrow();
  if (!written) throw std::runtime_error("Cannot create GIF file for which to write the image.");
  out.Commit();
}

// ---- JPEG ----

namespace {

constexpr std::size_t kJpegBuffer = 65536;

// Everything the encoder and its callbacks share. WriteJPEG clears it with memset and StateOf
// finds it by member offset, so it must hold plain data: pointers to the C++ objects, not the
// objects.
struct JpegWriteState {
  jpeg_compress_struct c;
  jpeg_error_mgr errorManager;
  jpeg_destination_mgr destination;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  EngineOutput* out;
  JOCTET* buffer;
  const std::uint8_t* samples;
  const std::uint8_t* icc;
  unsigned iccLength;
  int width, height, comps, quality;
  J_COLOR_SPACE space;
  unsigned xDensity, yDensity;
  // Set after jpeg_create_compress returns, and tells WriteJPEG whether there is anything to
  // destroy.
  bool created;
};

JpegWriteState* StateOf(j_common_ptr info) {
  // Steps back from the compressor to the state around it. This works for pointers to the member c
  // of a JpegWriteState and for no other compressor.
  return reinterpret_cast<JpegWriteState*>(reinterpret_cast<char*>(info) - offsetof(JpegWriteState, c));
}

// libjpeg does not expect this to return. The text is formatted into the state first, because the
// jump abandons the library's frames.
void JpegWriteErrorExit(j_common_ptr info) {
  JpegWriteState* state = StateOf(info);
  (*info->err->format_message)(info, state->message);
  std::longjmp(state->jump, 1);
}

// Replaces the default, which prints to stderr.
void JpegSilent(j_common_ptr) {}

void JpegInitDestination(j_compress_ptr c) {
  JpegWriteState* state = StateOf(reinterpret_cast<j_common_ptr>(c));
  c->dest->next_output_byte = state->buffer;
  c->dest->free_in_buffer = kJpegBuffer;
}

// Hands on what is buffered; false after an engine failure, which ends the
// compression through the error exit.
bool JpegFlushBytes(JpegWriteState* state, std::size_t count) {
  try {
    state->out->Write(state->buffer, count);
    return true;
  } catch (...) {
    // The exception is kept and false returned, so the caller jumps after the handler has ended. A
    // longjmp out of the catch block would leave the exception unfinished.
    state->out->failure = std::current_exception();
    return false;
  }
}

boolean JpegEmptyBuffer(j_compress_ptr c) {
  JpegWriteState* state = StateOf(reinterpret_cast<j_common_ptr>(c));
  // libjpeg calls this when the buffer is full and expects the whole of it to go out, so the count
  // is the buffer size and not one worked out from free_in_buffer.
  if (!JpegFlushBytes(state, kJpegBuffer)) std::longjmp(state->jump, 1);
  c->dest->next_output_byte = state->buffer;
  c->dest->free_in_buffer = kJpegBuffer;
  return TRUE;
}

void JpegTermDestination(j_compress_ptr c) {
  JpegWriteState* state = StateOf(reinterpret_cast<j_common_ptr>(c));
  // Writes what is left at the end: with 65000 bytes still free, 65536 - 65000 = 536 go out.
  if (!JpegFlushBytes(state, kJpegBuffer - c->dest->free_in_buffer)) std::longjmp(state->jump, 1);
}

// 0 on success. No C++ object lives here.
int EncodeJpeg(JpegWriteState* s) {
  // The error manager must be in place before jpeg_create_compress, which can itself report an
  // error through it.
  s->c.err = jpeg_std_error(&s->errorManager);
  s->errorManager.error_exit = &JpegWriteErrorExit;
  s->errorManager.output_message = &JpegSilent;
  // Later libjpeg errors and failed writes land here. It precedes the first call that can jump.
  if (setjmp(s->jump) != 0) return -1;
  jpeg_create_compress(&s->c);
  s->created = true;
  s->destination.init_destination = &JpegInitDestination;
  s->destination.empty_output_buffer = &JpegEmptyBuffer;
  s->destination.term_destination = &JpegTermDestination;
  s->c.dest = &s->destination;
  s->c.image_width = static_cast<JDIMENSION>(s->width);
  s->c.image_height = static_cast<JDIMENSION>(s->height);
  s->c.input_components = s->comps;
  s->c.in_color_space = s->space;
  // Chooses its settings from in_color_space, so that must be set before. The density fields come
  // after, since this call resets them.
  jpeg_set_defaults(&s->c);
  s->c.density_unit = 1;
  s->c.X_density = static_cast<UINT16>(s->xDensity);
  s->c.Y_density = static_cast<UINT16>(s->yDensity);
  // TRUE limits the quantization tables to baseline values.
  jpeg_set_quality(&s->c, s->quality, TRUE);
  jpeg_start_compress(&s->c, TRUE);
  // Profile markers belong between the start of the compression and the first scanline.
  if (s->iccLength > 0) jpeg_write_icc_profile(&s->c, s->icc, s->iccLength);
  // Assumes one byte per component, which WriteJPEG has checked.
  const std::size_t stride = static_cast<std::size_t>(s->width) * s->comps;
  // next_scanline is moved on by libjpeg with each row written, so the loop needs no counter.
  while (s->c.next_scanline < s->c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(s->samples + s->c.next_scanline * stride);
    jpeg_write_scanlines(&s->c, &row, 1);
  }
  jpeg_finish_compress(&s->c);
  return 0;
}

unsigned Density(double perInch) {
  // Rounds to the nearest whole number and keeps it in the 16-bit field: 72.4 gives 72, 72.5 gives
  // 73, and 0 becomes 1.
  const double v = std::trunc(perInch + 0.5);
  return v < 1 ? 1 : v > 65535 ? 65535 : static_cast<unsigned>(v);
}

}  // namespace

void CImage::WriteJPEG(const std::u16string& path, const CImageSaveParams& params) const {
  Source s = Gather(*this, params.GetReverseGray(), true);
  // JPEG has no palettes, so indexed images become direct ones whatever their base space.
  ExpandIndexed(s);
  if (s.family != "DeviceRGB" && s.family != "DeviceGray" && s.family != "DeviceCMYK") {
    throw std::runtime_error("Cannot write a JPEG file with this ColorSpace");
  }
  WidenRgbNibbles(s);
  if (s.bits != 8) throw std::runtime_error("JPEG output requires 8 bits per component");
  // The flag decides who is inverted: with it set, RGB and gray are turned and CMYK goes out as it
  // is; without it, just CMYK is turned.
  const bool fromJpeg = ImageImpl()->jpegImport;
  J_COLOR_SPACE space = JCS_GRAYSCALE;
  if (s.family == "DeviceRGB") {
    space = JCS_RGB;
    if (fromJpeg) InvertBytes(s.Own());
  } else if (s.family == "DeviceCMYK") {
    // The inverted form that the Adobe marker libjpeg writes for CMYK says.
    space = JCS_CMYK;
    if (!fromJpeg) InvertBytes(s.Own());
  } else if (fromJpeg) {
    InvertBytes(s.Own());
  }
  // The encoder steps through rows by comps, so a family whose component count does not fit is
  // refused before any file is opened.
  if ((space == JCS_GRAYSCALE && s.comps != 1) || (space == JCS_RGB && s.comps != 3) ||
      (space == JCS_CMYK && s.comps != 4)) {
    throw std::runtime_error("Cannot write a JPEG file with this ColorSpace");
  }
  EngineOutput out(path);
  Bytes buffer(kJpegBuffer);
  // On the heap and outside EncodeJpeg's locals, so created and message can be read reliably after
  // a longjmp.
  auto state = std::make_unique<JpegWriteState>();
  std::memset(static_cast<void*>(state.get()), 0, sizeof(JpegWriteState));
  state->out = &out;
  state->buffer = buffer.data();
  // Taken after the last step that can replace the samples, since an inversion may have moved them
  // from the image's memory into the vector.
  state->samples = s.Data();
  state->icc = s.icc.data();
  state->iccLength = static_cast<unsigned>(s.icc.size());
  state->width = s.width;
  state->height = s.height;
  state->comps = s.comps;
  // A quality of 0 stands for "not set" and becomes 75.
  state->quality = params.GetJPEGQuality() == 0 ? 75 : params.GetJPEGQuality();
  state->space = space;
  state->xDensity = Density(s.xres);
  state->yDensity = Density(s.yres);
  const int result = EncodeJpeg(state.get());
  // Done on success and failure alike, and before anything is thrown, as the compressor has no
  // destructor.
  if (state->created) jpeg_destroy_compress(&state->c);
  // Comes before the test of result: a failed write jumps without filling message, and its cause
  // is the stored exception.
  out.Rethrow();
  if (result != 0) throw std::runtime_error(state->message);
  out.Commit();
}

// ---- PNG ----

namespace {

struct PngWriteState {
  // Both handles stay in the state so that WritePNG can destroy them after a jump out of
  // EncodePng.
  png_structp png;
  png_infop info;
  char message[256];
  EngineOutput* out;
  std::uint8_t* samples;
  png_bytep* rows;
  int width, height, depth, colorType;
  const png_color* palette;
  int paletteCount;
  const std::uint8_t* icc;
  png_uint_32 iccLength;
  const char* iccName;
  png_uint_32 xPerMetre, yPerMetre;
};

// libpng does not expect this to return. The message is cut to the state's 256 bytes before the
// jump.
void PngWriteError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngWriteState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "libpng: %s", message != nullptr ? message : "error");
  png_longjmp(png, 1);
}

// Drops warnings, among them the errors that EncodePng declares benign.
void PngWriteWarning(png_structp, png_const_charp) {}

void PNGWriteToFile(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    state->out->Write(data, length);
  } catch (...) {
    state->out->failure = std::current_exception();
    failed = true;
  }
  // Raised after the catch block has closed, because png_error leaves by a jump. Rethrow later
  // brings back the stored exception in place of this text.
  if (failed) png_error(png, "the file could not be written");
}

// Nothing to do, as PNGWriteToFile passes data on at once and buffers nothing here.
void PNGFlushFile(png_structp) {}

int EncodePng(PngWriteState* s) {
  // The state is given as the error pointer, which is how PngWriteError finds it.
  s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, s, &PngWriteError, &PngWriteWarning);
  if (s->png == nullptr) {
    std::snprintf(s->message, sizeof s->message, "Cannot create PNG file for which to write the image.");
    return -1;
  }
  s->info = png_create_info_struct(s->png);
  if (s->info == nullptr) {
    std::snprintf(s->message, sizeof s->message, "Cannot create PNG file for which to write the image.");
    return -1;
  }
  // The jump buffer lives in the png structure, so it can be set only once that exists. The calls
  // from here on may jump back to this line.
  if (setjmp(png_jmpbuf(s->png)) != 0) return -1;
  png_set_option(s->png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
  // A profile that does not fit the image is left out, not an error.
  png_set_benign_errors(s->png, 1);
  png_set_write_fn(s->png, s, &PNGWriteToFile, &PNGFlushFile);
  // The header goes first, since libpng checks the palette and profile against its color type.
  png_set_IHDR(s->png, s->info, static_cast<png_uint_32>(s->width), static_cast<png_uint_32>(s->height), s->depth,
               s->colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (s->palette != nullptr) png_set_PLTE(s->png, s->info, s->palette, s->paletteCount);
  if (s->iccLength > 0) png_set_iCCP(s->png, s->info, s->iccName, 0, s->icc, s->iccLength);
  png_set_pHYs(s->png, s->info, s->xPerMetre, s->yPerMetre, PNG_RESOLUTION_METER);
  // The order of these three calls is the order of the file: header chunks, pixels, end.
  png_write_info(s->png, s->info);
  png_write_image(s->png, s->rows);
  png_write_end(s->png, nullptr);
  return 0;
}

// The iCCP name: the profile's description, at most 79 characters, the
// ones PNG keywords may not hold made "?".
std::string ProfileName(const Bytes& icc) {
  // Used when the profile cannot be opened or has no description.
  std::string name = "Embedded Profile Forwarded by QMX";
  ICCProfile profile = nullptr;
  // An engine error is caught here, so an unreadable profile costs its name and not the whole
  // save.
  if (CatchEngineError([&] { profile = binding::OrbiColorHFT::ProfileFromMemory(icc.data(), static_cast<ASInt32>(icc.size())); }) != 0 ||
      profile == nullptr) {
    return name;
  }
  EngineGuard<ICCProfile> held([](ICCProfile p) { binding::release::OrbiColorHFT::ProfileRelease(p); }, profile);
  char text[1024] = {};
  const ASInt32 full = binding::OrbiColorHFT::ProfileGetDescription(profile, text, sizeof text);
  // The reported length is held between 0 and 1023, so assign cannot read past the text buffer.
  std::size_t count = static_cast<std::size_t>(std::clamp<ASInt32>(full, 0, sizeof text - 1));
  if (count == 0) return name;
  count = std::min<std::size_t>(count, 79);
  name.assign(text, count);
  for (char& c : name) {
    const auto b = static_cast<unsigned char>(c);
    // Replaces byte for byte, so the length limit applied above still holds. A tab, for example,
    // turns into a question mark.
    if (b < 32 || (b >= 127 && b <= 160)) c = '?';
  }
  return name;
}

}  // namespace

void CImage::WritePNG(const std::u16string& path, const CImageSaveParams& params) const {
  // The mask first: a pending image with one is built by taking it, and
  // its samples are then the built image's.
  const Bytes mask = MaskOnGrid(*this, GetWidth(), GetHeight());
  Source s = Gather(*this, params.GetReverseGray(), true);
  // A palette image with a mask is written as RGBA.
  if (s.indexed && (s.family != "DeviceRGB" || !mask.empty())) ExpandIndexed(s);
  if (s.family != "DeviceRGB" && s.family != "DeviceGray") {
    throw std::runtime_error("Cannot write a PNG file with this ColorSpace");
  }
  int colorType;
  std::vector<png_color> palette;
  if (s.indexed) {
    // A PNG palette ends at 256 colors; extra entries and an incomplete last color are left out.
    for (std::size_t i = 0; i + 2 < s.table.size() && palette.size() < 256; i += 3) {
      palette.push_back({s.table[i], s.table[i + 1], s.table[i + 2]});
    }
    if (s.bits != 1 && s.bits != 2 && s.bits != 4 && s.bits != 8) throw std::runtime_error("Invalid image");
    colorType = PNG_COLOR_TYPE_PALETTE;
    // Palette images are written without a profile, so no name is looked up for them either.
    s.icc.clear();
  } else {
    if (s.comps != (s.family == "DeviceRGB" ? 3 : 1)) throw std::runtime_error("Cannot write a PNG file with this ColorSpace");
    // PNG has no RGB below 8 bits, while gray may stay at 1, 2 or 4.
    if (s.family == "DeviceRGB" && s.bits < 8) WidenTo8(s);
    // Gray with alpha needs at least 8 bits in PNG, and Interleave works on whole bytes.
    if (!mask.empty() && s.bits < 8) WidenTo8(s);
    // The mask has one byte per pixel, which cannot stand beside 16-bit components.
    if (!mask.empty() && s.bits == 16) {
      throw std::runtime_error("PNG output of 16-bit images with a soft mask is not supported");
    }
    if (s.bits != 1 && s.bits != 2 && s.bits != 4 && s.bits != 8 && s.bits != 16) {
      throw std::runtime_error("Invalid image");
    }
    const bool rgb = s.family == "DeviceRGB";
    colorType = rgb ? (mask.empty() ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA)
                     : (mask.empty() ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_GRAY_ALPHA);
    if (!mask.empty()) Interleave(s, mask);
  }
  // Kept in a local because the state holds just its c_str pointer, which must last through
  // EncodePng.
  const std::string name = s.icc.empty() ? std::string() : ProfileName(s.icc);
  // Computed after widening and interleaving, as both change the row length and move the samples
  // that the row pointers refer to.
  const std::size_t rowBytes = s.RowBytes();
  std::vector<png_bytep> rows(static_cast<std::size_t>(s.height));
  // libpng only reads the rows it is given.
  for (std::int32_t y = 0; y < s.height; ++y) rows[y] = const_cast<png_bytep>(s.Data() + y * rowBytes);

  EngineOutput out(path);
  // Zeroed, so png and info are null until created and the clean-up below can tell how far
  // EncodePng got.
  PngWriteState state{};
  state.out = &out;
  state.rows = rows.data();
  state.width = s.width;
  state.height = s.height;
  state.depth = s.bits;
  state.colorType = colorType;
  // A null pointer is what tells EncodePng to write no palette.
  state.palette = palette.empty() ? nullptr : palette.data();
  state.paletteCount = static_cast<int>(palette.size());
  state.icc = s.icc.data();
  state.iccLength = static_cast<png_uint_32>(s.icc.size());
  state.iccName = name.c_str();
  state.xPerMetre = PerMetre(s.xres);
  state.yPerMetre = PerMetre(s.yres);
  const int result = EncodePng(&state);
  // Runs after success and after a jump; the info structure is passed just when it was created.
  if (state.png != nullptr) png_destroy_write_struct(&state.png, state.info != nullptr ? &state.info : nullptr);
  out.Rethrow();
  if (result != 0) throw std::runtime_error(state.message);
  out.Commit();
}

// ---- TIFF ----

namespace {

constexpr const char* kTiffWriteError = "Cannot write Image to a TIF file.";

// Turns an amount of ink from 0 to 1 around: 0 gives 65535, 1 gives 0 and 0.5 gives 32767. Values
// outside the range are clamped.
std::uint16_t Scaled16(double v) {
  const double x = std::trunc((1 - v) * 65535);
  return static_cast<std::uint16_t>(std::clamp(x, 0.0, 65535.0));
}

// High byte first, the reverse of Put16; used for the image-resource records.
void Put16Big(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}

}  // namespace

void CImage::WriteTIFF(const std::u16string& path, const CImageSaveParams& params, bool append) const {
  const auto impl = ImageImpl();
  // The family: the colorants make a separated page.
  ColorSpaceList spaces;
  // Stays empty for an ordinary image, which takes the device family that Gather finds.
  std::string family;
  if (!impl->colorants.empty()) {
    spaces = impl->colorants;
    family = "Separation";
  } else if (impl->IsSeparated()) {
    std::unique_ptr<CColorSpace> own(GetColorSpace());
    family = FamilyName(*own);
    spaces.emplace_back(own.release());
  }
  // No borrowing here: the code below reads and changes s.samples directly, which would be empty
  // beside a view.
  Source s = Gather(*this, params.GetReverseGray());
  if (family.empty()) {
    if (s.indexed && s.family != "DeviceRGB") ExpandIndexed(s);
    family = s.family;
  } else {
    // A separated page is written by its inks, so its samples are not treated as palette indices.
    s.indexed = false;
  }
  if (family != "DeviceRGB" && family != "DeviceGray" && family != "DeviceCMYK" && family != "Separation") {
    throw std::runtime_error("Cannot write a TIF file with this ColorSpace");
  }
  // Adds the mask as a fifth component, which is what the extra-samples tag below tests for.
  // WidenTo8 raises for samples above 8 bits.
  if (params.GetTIFFCMYKAlpha() && family == "DeviceCMYK" && s.comps == 4) {
    // Without a mask there is no alpha to write.
    const Bytes mask = MaskOnGrid(*this, s.width, s.height);
    if (!mask.empty()) {
      WidenTo8(s);
      Interleave(s, mask);
    }
  }
  WidenRgbNibbles(s);

  std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  // Taken after the widening above. The branches below that change the depth set it again.
  std::uint16_t bitsPerSample = static_cast<std::uint16_t>(s.bits);
  std::int32_t compression = params.GetCompression();
  std::vector<std::uint16_t> red, green, blue;
  Bytes resources;
  bool writeProfile = !s.icc.empty();
  if (family == "DeviceRGB" && !s.indexed) {
    photometric = PHOTOMETRIC_RGB;
  } else if (family == "DeviceRGB") {
    // Indices of 2 and 4 bits are stored as bytes, which every reader takes.
    if (s.bits == 2 || s.bits == 4) UnpackIndices(s);
    bitsPerSample = static_cast<std::uint16_t>(s.bits);
    const std::size_t n = s.table.size() / 3;
    // A palette may hold no more colors than its depth can address: 2 at 1 bit, 256 at 8.
    if (s.bits > 8 || n > (std::size_t{1} << s.bits)) throw std::runtime_error("Invalid number of colors in the palette.");
    // TIFF wants a full map of 2 to the power of the depth for each channel; entries past the real
    // colors stay 0, which is black.
    const std::size_t size = std::size_t{1} << s.bits;
    red.assign(size, 0);
    green.assign(size, 0);
    blue.assign(size, 0);
    for (std::size_t i = 0; i < n; ++i) {
      // Spreads 8 bits over 16 by multiplying with 257, so 255 becomes 65535 and 128 becomes
      // 32896.
      red[i] = static_cast<std::uint16_t>(s.table[3 * i] * 257);
      green[i] = static_cast<std::uint16_t>(s.table[3 * i + 1] * 257);
      blue[i] = static_cast<std::uint16_t>(s.table[3 * i + 2] * 257);
    }
    photometric = PHOTOMETRIC_PALETTE;
    writeProfile = false;
  } else if (family == "DeviceGray") {
    const bool ccitt = compression == kCompressionG3 || compression == kCompressionG4;
    // Takes precedence over thresholding: a halftoned image is already bilevel when the
    // compression is chosen.
    if (params.GetHalftoneGrayImages()) {
      if (s.bits != 8) throw std::runtime_error("Image is not gray.");
      std::int32_t rowBytes = s.width * s.comps;
      s.samples = HalftoneGray(std::move(s.samples), s.height, s.width, rowBytes);
      s.bits = 1;
    } else if (ccitt && s.bits != 1) {
      // Bilevel coding needs 1-bit samples; deeper gray is thresholded.
      WidenTo8(s);
      std::int32_t rowBytes = 0;
      s.samples = ThresholdToMonochrome(s.samples, s.height, s.width, rowBytes, params.GetMonochromeThreshold());
      s.bits = 1;
    }
    // Read again because halftoning and thresholding both leave 1-bit samples, and the CCITT
    // choice below tests this value.
    bitsPerSample = static_cast<std::uint16_t>(s.bits);
    if (params.GetTIFFBlackIsOne()) {
      // Declared min-is-white, so the samples are turned to keep the picture.
      photometric = PHOTOMETRIC_MINISWHITE;
      InvertBytes(s.samples);
    }
  } else if (family == "DeviceCMYK") {
    photometric = PHOTOMETRIC_SEPARATED;
  } else {
    // Separation: the inks of the colorants, spot inks described in the
    // image-resource block and stored inverted.
    std::vector<CInk> inks;
    for (const auto& space : spaces) {
      const auto* separation = dynamic_cast<const CSeparationColorSpace*>(space.get());
      // Each ink has to come from a separation space; one of another kind stops the save before
      // the file is opened.
      if (separation == nullptr) throw std::runtime_error("Image has invalid ColorSpace.");
      inks.push_back(separation->GetInk());
    }
    // Two parallel lists over the spot inks, in the same order, with process inks left out of
    // both. A display record is 14 bytes: six 16-bit values and two single bytes.
    Bytes display, names;
    for (const CInk& ink : inks) {
      if (ink.GetIsProcessColor()) continue;
      Put16Big(display, 2);
      Put16Big(display, Scaled16(ink.GetCyan()));
      Put16Big(display, Scaled16(ink.GetMagenta()));
      Put16Big(display, Scaled16(ink.GetYellow()));
      Put16Big(display, Scaled16(ink.GetBlack()));
      Put16Big(display, Scaled16(ink.GetDensity()));
      display.push_back(2);
      display.push_back(0);
      std::string name = ToNarrowString(ink.GetColorantName());
      // The length is stored in one byte ahead of the name, so the name is cut to 255.
      if (name.size() > 255) name.resize(255);
      names.push_back(static_cast<std::uint8_t>(name.size()));
      names.insert(names.end(), name.begin(), name.end());
    }
    AppendImageResource(resources, 0x03EF, display);
    AppendImageResource(resources, 0x03EE, names);
    if (inks.size() > 1) {
      if (s.bits != 8) throw std::runtime_error("Image has invalid ColorSpace.");
      const std::size_t count = inks.size();
      for (std::size_t k = 0; k < count; ++k) {
        if (inks[k].GetIsProcessColor()) continue;
        // The samples are interleaved by ink, so one ink is every count-th byte: for ink 4 of 5
        // the loop visits 4, 9, 14 and so on.
        for (std::size_t i = k; i < s.samples.size(); i += count) s.samples[i] = static_cast<std::uint8_t>(255 - s.samples[i]);
      }
      photometric = PHOTOMETRIC_SEPARATED;
    } else {
      photometric = params.GetTIFFBlackIsOne() ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
    }
    writeProfile = false;
  }
  if (s.bits == 16) {
    // libtiff takes samples in the machine's order.
    for (std::size_t i = 0; i + 1 < s.samples.size(); i += 2) std::swap(s.samples[i], s.samples[i + 1]);
  }

  std::unique_ptr<TiffOutput> own;
  TiffOutput* target = tiffOutput;
  // A single image gets a file of its own, held by own. Appending uses the output already open in
  // tiffOutput and leaves it open.
  if (!append) {
    own = std::make_unique<TiffOutput>(path);
    target = own.get();
  }
  if (target == nullptr || target->tif == nullptr) throw std::runtime_error(kTiffWriteError);
  TIFF* tif = target->tif;
  const auto set = [&](auto... args) {
    // A refused field marks the target and the sequence goes on; Check is asked once after the
    // group. TIFFSetField is variadic, so the casts at the calls give each argument the type that
    // libtiff reads for that tag.
    if (kestrel::tiff::TIFFSetField(tif, args...) == 0) target->failed = true;
  };
  set(TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(s.width));
  set(TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(s.height));
  set(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  set(TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  set(TIFFTAG_XRESOLUTION, static_cast<float>(s.xres));
  set(TIFFTAG_YRESOLUTION, static_cast<float>(s.yres));
  set(TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  set(TIFFTAG_BITSPERSAMPLE, bitsPerSample);
  set(TIFFTAG_PHOTOMETRIC, photometric);
  set(TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(s.comps));
  // The three arrays have as many entries as the bit depth implies, which libtiff relies on
  // because no length is passed.
  if (photometric == PHOTOMETRIC_PALETTE) set(TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  // Five components mean that a mask was interleaved above, and its samples are declared as
  // unassociated alpha.
  if (family == "DeviceCMYK" && s.comps == 5) {
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    set(TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(1), extra);
  }
  // Four inks are declared as the CMYK set, another number as a multi-ink set.
  if (photometric == PHOTOMETRIC_SEPARATED && family == "Separation") {
    set(TIFFTAG_INKSET, static_cast<std::uint16_t>(s.comps == 4 ? INKSET_CMYK : INKSET_MULTIINK));
    set(TIFFTAG_NUMBEROFINKS, static_cast<std::uint16_t>(s.comps));
  }
  if (!resources.empty()) set(TIFFTAG_PHOTOSHOP, static_cast<std::uint32_t>(resources.size()), resources.data());
  if (writeProfile && family != "Separation") {
    set(TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(s.icc.size()), s.icc.data());
  }
  // LZW is the fallback: G3 and G4 take effect for 1-bit samples alone, so G4 asked for an 8-bit
  // RGB image yields LZW.
  std::uint16_t tag = COMPRESSION_LZW;
  if (compression == kCompressionNone) tag = COMPRESSION_NONE;
  if (compression == kCompressionG3 && bitsPerSample == 1) tag = COMPRESSION_CCITTFAX3;
  if (compression == kCompressionG4 && bitsPerSample == 1) tag = COMPRESSION_CCITTFAX4;
  set(TIFFTAG_COMPRESSION, tag);
  set(TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(s.height));
  target->Check();
  // Derived by libtiff from the tags set above, so it has to follow them. With the rows per strip
  // equal to the height, strip 0 is the whole image.
  const tmsize_t stripSize = kestrel::tiff::TIFFStripSize(tif);
  target->Check();
  // Guards the write below, which reads stripSize bytes from the samples.
  if (stripSize <= 0 || static_cast<std::size_t>(stripSize) > s.samples.size()) throw std::runtime_error(kTiffWriteError);
  if (kestrel::tiff::TIFFWriteEncodedStrip(tif, 0, s.samples.data(), stripSize) < 0) target->failed = true;
  target->Check();
  if (append) {
    // Ends this page's directory so that the next append starts a new page. The shared output is
    // not finished here.
    if (kestrel::tiff::TIFFWriteDirectory(tif) == 0) target->failed = true;
    target->Check();
    return;
  }
  own->Finish();
}

}  // namespace kestrel
