// TIFF files through libtiff, every page or the first. A page whose one
// strip PDF can read as it is keeps its compressed data; bilevel pages are
// decoded strip by strip; 8-bit grey, RGB and CMYK pages are read as their
// own samples; every other page is rendered by libtiff into RGBA. libtiff
// reports errors through handlers of this handle only, which record them;
// each call's result is checked here.
#include <tiffio.h>

#include <cstdarg>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "engine/include/KestrelLazyTiff.h"
#include "model/framework/Exceptions.h"
#include "model/images/ImageReaders.h"
#include "model/images/ReaderSupport.h"

namespace kestrel::images {

namespace {

constexpr const char* kTiffFileError = "Error reading TIFF file";
// Raised where libtiff has recorded no error but a byte count, strip size or result does not fit
// the page.
constexpr const char* kTiffDataError = "Error reading TIFF data";
constexpr const char* kTiffDepthError = "libtiff: Unsupported bit depth(TIFFTAG_BITSPERSAMPLE).";
// Upper bound on the pages taken from one file; ReadTiff stops there without an error, so a long
// chain of directories cannot keep it reading.
constexpr int kMaxPages = 10000;

// Shared by the file callbacks and the error handlers: libtiff hands its address back to each as
// an opaque pointer. It must therefore outlive the TIFF handle and stay at one address.
struct TiffClient {
  ASFile file;
  std::int64_t size;
  // An exception caught in a file callback. Exceptions must not unwind through libtiff's C frames,
  // so it is parked here and Page::Check or ReadTiff throws it again.
  std::exception_ptr engineError;
  // Set by the error handler and cleared by whoever deals with the error. Left set, it would make
  // the next Check fail for a call that went well.
  bool failed = false;
};

// Only the fact of an error is kept, not its text. Returning 1 tells libtiff the error is dealt
// with, so its global handler does not run as well.
int TiffErrorHandler(TIFF*, void* user, const char*, const char*, va_list) {
  static_cast<TiffClient*>(user)->failed = true;
  return 1;
}

int TiffWarningHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

tmsize_t TIFFFileRead(thandle_t handle, void* buffer, tmsize_t size) {
  auto* client = static_cast<TiffClient*>(handle);
  try {
    // The engine's Read counts in 32 bits, so a larger request is refused rather than cut by the
    // cast.
    if (size < 0 || size > 0x7FFFFFFF) return -1;
    return detail::Read(client->file, buffer, static_cast<std::int32_t>(size));
  } catch (...) {
    client->engineError = std::current_exception();
    return -1;
  }
}

// The file is opened for reading only, so any write fails.
tmsize_t TIFFFileWrite(thandle_t, void*, tmsize_t) { return -1; }

// Reading never extends the file: a position past its end stays there and
// reads from it give nothing.
toff_t TIFFFileSeek(thandle_t handle, toff_t offset, int origin) {
  auto* client = static_cast<TiffClient*>(handle);
  try {
    std::int64_t target = static_cast<std::int64_t>(offset);
    if (origin == SEEK_CUR) target += detail::Position(client->file);
    if (origin == SEEK_END) target += client->size;
    if (target < 0) return static_cast<toff_t>(-1);
    // The engine's position stops at the end of the file, while libtiff is told the position it
    // asked for. With a size of 100, a seek to 150 places the file at 100 and returns 150.
    detail::SetPosition(client->file, std::min(target, client->size));
    return static_cast<toff_t>(target);
  } catch (...) {
    client->engineError = std::current_exception();
    return static_cast<toff_t>(-1);
  }
}

// The engine file belongs to the caller of ReadTiff, so closing the TIFF handle leaves it open.
int TIFFFileClose(thandle_t) { return 0; }

toff_t TIFFFileSize(thandle_t handle) { return static_cast<toff_t>(static_cast<TiffClient*>(handle)->size); }

// Returning 0 says the file cannot be mapped, so libtiff gets its bytes through TIFFFileRead.
int NoMap(thandle_t, void**, toff_t*) { return 0; }
void NoUnmap(thandle_t, void*, toff_t) {}

struct TiffCloser {
  void operator()(TIFF* tif) const { kestrel::tiff::TIFFClose(tif); }
};

// Reads the directory that is current in the TIFF handle. Read loads the tags into the fields,
// then picks one of the four Read methods below by them; those methods rely on the fields and
// check only what Read has not. One object serves one directory, so the field defaults are fresh
// for each page.
class Page {
 public:
  Page(TIFF* tif, TiffClient& client) : tif_(tif), client_(client) {}

  // Raises what libtiff or the file met during the last calls.
  void Check() {
    // An engine error goes first, since libtiff usually reports a failed read as an error of its
    // own and the engine's exception tells the real cause.
    if (client_.engineError) std::rethrow_exception(client_.engineError);
    if (client_.failed) {
      client_.failed = false;
      throw std::runtime_error(kTiffFileError);
    }
  }

  // For tags that have a default in libtiff. Check comes before the test of the result, so a
  // recorded error is raised in preference to the message about a missing default.
  template <class... Out>
  void Defaulted(ttag_t tag, Out*... out) {
    const int found = kestrel::tiff::TIFFGetFieldDefaulted(tif_, tag, out...);
    Check();
    if (found == 0) {
      throw kestrel::framework::InternalError("No default for unspecified tiff tag #" + std::to_string(tag));
    }
  }

  DecodedImage Read();

 private:
  bool HasHuffmanTables();
  void ReadRaw(DecodedImage& image, const char* filter);
  void ReadBilevel(DecodedImage& image);
  void ReadSamples(DecodedImage& image);
  void ReadRaster(DecodedImage& image);
  void Orient(DecodedImage& image, int bytesPerPixel, std::vector<std::uint8_t>& pixels);

  TIFF* tif_;
  TiffClient& client_;
  std::uint32_t w_ = 0, h_ = 0;
  std::uint16_t bits_ = 1, compression_ = 1, photometric_ = 0, spp_ = 1, orientation_ = 1, predictor_ = 1;
  std::uint16_t fillOrder_ = 1, planar_ = 1, extraCount_ = 0;
  // Never more than h_ once Read has loaded it; 0 stands for a missing or unusable value.
  std::uint32_t rowsPerStrip_ = 0;
  std::vector<std::uint8_t> icc_;
};

// Whether the first strip is a JPEG stream that carries its own Huffman tables. TIFF may keep the
// tables in a tag apart from the strip, and such a strip cannot be decoded alone as DCTDecode
// data. Failures count as no, so the page is then decoded by libtiff instead.
bool Page::HasHuffmanTables() {
  try {
    std::uint64_t* counts = nullptr;
    Defaulted(TIFFTAG_STRIPBYTECOUNTS, &counts);
    // The byte count comes from the file; holding it to the file's size bounds the buffer
    // allocated from it.
    if (counts == nullptr || counts[0] == 0 || counts[0] > static_cast<std::uint64_t>(client_.size)) return false;
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(counts[0]));
    const tmsize_t got = kestrel::tiff::TIFFReadRawStrip(tif_, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    Check();
    if (got != static_cast<tmsize_t>(strip.size())) throw std::runtime_error(kTiffDataError);
    bool started = false;
    // Looks for marker pairs: after FF D8 (start of image), FF C4 is a Huffman table and gives
    // true, while FF DA (start of scan) or FF D9 (end of image) ends the search, as tables for the
    // first scan must precede it.
    for (std::size_t i = 0; i + 1 < strip.size(); ++i) {
      if (strip[i] != 0xFF) continue;
      const std::uint8_t m = strip[i + 1];
      if (m == 0xD8) started = true;
      if (!started) continue;
      if (m == 0xC4) return true;
      if (m == 0xDA || m == 0xD9) return false;
    }
    return false;
  } catch (const std::exception&) {
    // Forgets libtiff's error so that the fallback can start afresh. An engine error stays
    // recorded, and the next Check raises it.
    client_.failed = false;
    return false;
  }
}

// Copies the only strip without decoding it. Read has made sure that there is one strip, no
// predictor and no change of orientation or bit order, so no decode parameters are needed.
void Page::ReadRaw(DecodedImage& image, const char* filter) {
  std::uint64_t* counts = nullptr;
  Defaulted(TIFFTAG_STRIPBYTECOUNTS, &counts);
  if (counts == nullptr || counts[0] == 0 || counts[0] > static_cast<std::uint64_t>(client_.size)) {
    throw std::runtime_error(kTiffDataError);
  }
  image.data.resize(static_cast<std::size_t>(counts[0]));
  const tmsize_t got = kestrel::tiff::TIFFReadRawStrip(tif_, 0, image.data.data(), static_cast<tmsize_t>(image.data.size()));
  Check();
  if (got != static_cast<tmsize_t>(image.data.size())) throw std::runtime_error(kTiffDataError);
  image.filter = filter;
  image.encoded = true;
  // Read lets only min-is-black, RGB and YCbCr pages come here; the last two both have three
  // components.
  image.components = photometric_ == 1 ? 1 : 3;
  image.family = image.components == 1 ? ImageColorFamily::Gray : ImageColorFamily::RGB;
  image.bitsPerComponent = bits_;
}

void Page::ReadBilevel(DecodedImage& image) {
  // Rows are padded to whole bytes: a width of 10 takes 2 bytes.
  const std::int64_t rowBytes = (std::int64_t{w_} + 7) / 8;
  const std::int64_t rows = std::min<std::int64_t>(rowsPerStrip_, h_);
  const std::int64_t stripBytes = rowBytes * rows;
  const std::int64_t strips = kestrel::tiff::TIFFNumberOfStrips(tif_);
  // The strips must cover the page. With 100 rows and 30 to a strip, 4 strips are needed; 3 give
  // only 90 and are refused. This also stops a strip height of 0, with which the loop below would
  // not advance.
  if (strips * rows < h_) throw std::runtime_error(kTiffDataError);
  image.data.assign(static_cast<std::size_t>(rowBytes * h_), 0);
  for (std::int64_t i = 0; i * rows < h_; ++i) {
    // The last strip may be shorter: in the same example strip 3 starts at row 90 and has 10 rows.
    const std::int64_t rowsHere = std::min<std::int64_t>(rows, h_ - i * rows);
    std::uint8_t* place = image.data.data() + i * stripBytes;
    const std::int64_t bytes = rowsHere * rowBytes;
    const tmsize_t got = kestrel::tiff::TIFFReadEncodedStrip(tif_, static_cast<std::uint32_t>(i), place, static_cast<tmsize_t>(bytes));
    // Check is called only for engine errors here, because it would also throw for a libtiff
    // error, which the code below tries to recover from.
    if (client_.engineError) Check();
    if (!client_.failed && got < 0) throw std::runtime_error(kTiffDataError);
    if (client_.failed) {
      // What could not be decoded is read a row fewer at a time; the rows
      // left over are white.
      client_.failed = false;
      bool recovered = false;
      // For a strip of 30 rows this asks for 29, then 28, down to 1, until a read records no
      // error. A strip of one row has nothing less to ask for, so it fails at once.
      for (std::int64_t k = 1; k < rowsHere && !recovered; ++k) {
        const tmsize_t part = kestrel::tiff::TIFFReadEncodedStrip(tif_, static_cast<std::uint32_t>(i), place,
                                                   static_cast<tmsize_t>(rowBytes * (rowsHere - k)));
        if (client_.engineError) Check();
        if (client_.failed) {
          client_.failed = false;
          continue;
        }
        if (part < 0) break;
        // White in the file's own sense: ones for min-is-black, zeros for min-is-white. The
        // inversion after the loop turns those zeros into ones too.
        std::memset(place + rowBytes * (rowsHere - k), photometric_ == 1 ? 0xFF : 0x00,
                    static_cast<std::size_t>(rowBytes * k));
        recovered = true;
      }
      if (!recovered) throw std::runtime_error(kTiffFileError);
    }
  }
  // Samples as a grey image reads them: 0 is black.
  if (photometric_ == 0) {
    for (auto& b : image.data) b = static_cast<std::uint8_t>(~b);
  }
  image.family = ImageColorFamily::Gray;
  image.components = 1;
  image.bitsPerComponent = 1;
  image.filter = "CCITTFaxDecode";
  // The rows are held uncompressed and, unlike in ReadRaw, encoded is not set. K of -1 means Group
  // 4 coding, and the byte alignment is stated in both the encode and decode parameters so that
  // they agree.
  image.encodeParams = {{"K", -1}, {"Columns", static_cast<std::int32_t>(w_)}, {"Rows", static_cast<std::int32_t>(h_)},
                        {"EncodedByteAlign", 1, true}};
  image.decodeParams = image.encodeParams;
}

// 8-bit contiguous samples of strips or tiles, rows top first.
void Page::ReadSamples(DecodedImage& image) {
  const std::int64_t pixel = spp_;
  const std::int64_t rowBytes = std::int64_t{w_} * pixel;
  std::vector<std::uint8_t> all(static_cast<std::size_t>(rowBytes * h_));
  // The decoded size of one tile or strip as libtiff works it out from the tags; the sizes
  // computed below are held against it before data are copied.
  const tmsize_t chunk = kestrel::tiff::TIFFIsTiled(tif_) ? kestrel::tiff::TIFFTileSize(tif_) : kestrel::tiff::TIFFStripSize(tif_);
  Check();
  if (chunk <= 0 || chunk > kMaxImageBytes) throw std::runtime_error(kTiffDataError);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(chunk));
  if (kestrel::tiff::TIFFIsTiled(tif_)) {
    std::uint32_t tw = 0, th = 0;
    Defaulted(TIFFTAG_TILEWIDTH, &tw);
    Defaulted(TIFFTAG_TILELENGTH, &th);
    // A zero tile side would keep the loops from advancing, and a tile smaller than its sides
    // imply would let the copy read past the buffer.
    if (tw == 0 || th == 0 || std::int64_t{tw} * th * pixel > chunk) throw std::runtime_error(kTiffDataError);
    for (std::uint32_t y = 0; y < h_; y += th) {
      for (std::uint32_t x = 0; x < w_; x += tw) {
        const tmsize_t got = kestrel::tiff::TIFFReadTile(tif_, buffer.data(), x, y, 0, 0);
        Check();
        if (got < 0) throw std::runtime_error(kTiffDataError);
        // Tiles at the right and bottom edges reach beyond the page, so only the part inside is
        // copied. With a width of 100 and tiles of 64, the second tile gives 36 columns, though
        // its rows still lie 64 pixels apart in the buffer.
        const std::uint32_t cols = std::min(tw, w_ - x);
        for (std::uint32_t r = 0; r < th && y + r < h_; ++r) {
          std::memcpy(all.data() + (std::int64_t{y} + r) * rowBytes + std::int64_t{x} * pixel,
                      buffer.data() + std::int64_t{r} * tw * pixel, static_cast<std::size_t>(cols * pixel));
        }
      }
    }
  } else {
    // At least one row to a strip, so that the loop advances even when rowsPerStrip_ is 0.
    const std::int64_t rows = std::max<std::int64_t>(1, std::min<std::int64_t>(rowsPerStrip_, h_));
    if (rows * rowBytes > chunk) throw std::runtime_error(kTiffDataError);
    for (std::int64_t i = 0; i * rows < h_; ++i) {
      const std::int64_t rowsHere = std::min<std::int64_t>(rows, h_ - i * rows);
      const tmsize_t got = kestrel::tiff::TIFFReadEncodedStrip(tif_, static_cast<std::uint32_t>(i), all.data() + i * rows * rowBytes,
                                                static_cast<tmsize_t>(rowsHere * rowBytes));
      Check();
      if (got < 0) throw std::runtime_error(kTiffDataError);
    }
  }
  // Colour samples in a pixel: 4 for CMYK (photometric 5), 3 for RGB (2), else 1. The first extra
  // sample after them becomes the mask; an RGB page with 4 samples and an extra sample declared
  // takes in[3].
  const int colors = photometric_ == 5 ? 4 : (photometric_ == 2 ? 3 : 1);
  const bool alpha = extraCount_ > 0 && spp_ > colors;
  const std::size_t pixels = std::size_t{w_} * h_;
  image.data.resize(pixels * colors);
  if (alpha) image.mask.resize(pixels);
  for (std::size_t p = 0; p < pixels; ++p) {
    const std::uint8_t* in = all.data() + p * pixel;
    std::memcpy(image.data.data() + p * colors, in, static_cast<std::size_t>(colors));
    if (alpha) image.mask[p] = in[colors];
  }
  image.components = colors;
  image.family = colors == 4 ? ImageColorFamily::CMYK : colors == 3 ? ImageColorFamily::RGB : ImageColorFamily::Gray;
  image.bitsPerComponent = 8;
}

// Lets libtiff render the page to one 32-bit RGBA value a pixel, then takes from it the channels
// the page needs. Bit depths other than 1 and 8 are refused, even those libtiff can render. CMYK
// comes out as RGB.
void Page::ReadRaster(DecodedImage& image) {
  // Four 8-bit components a pixel, the size of the raster allocated next.
  detail::CheckedImageBytes(w_, h_, 4, 8);
  std::vector<std::uint32_t> raster(std::size_t{w_} * h_);
  char message[1024] = {};
  if (kestrel::tiff::TIFFRGBAImageOK(tif_, message) == 0) {
    Check();
    if (bits_ != 1 && bits_ != 8) throw std::runtime_error(kTiffDepthError);
    throw std::runtime_error(kTiffFileError);
  }
  const int ok = kestrel::tiff::TIFFReadRGBAImageOriented(tif_, w_, h_, raster.data(), ORIENTATION_TOPLEFT, 0);
  Check();
  if (ok == 0) throw std::runtime_error(kTiffFileError);
  const bool grey = spp_ == 1 && photometric_ != PHOTOMETRIC_PALETTE;
  if ((bits_ != 8 && bits_ != 1) || (!grey && bits_ == 1 && spp_ != 1)) throw std::runtime_error(kTiffDepthError);
  const bool alpha = extraCount_ > 0;
  const std::size_t pixels = raster.size();
  std::vector<std::uint8_t> samples;
  const int colors = grey || bits_ == 1 ? 1 : 3;
  samples.resize(pixels * colors);
  if (alpha) image.mask.resize(pixels);
  for (std::size_t p = 0; p < pixels; ++p) {
    const std::uint32_t v = raster[p];
    if (colors == 1) {
      // The red, green and blue of a grey pixel are equal, so green alone gives its value.
      samples[p] = static_cast<std::uint8_t>(TIFFGetG(v));
    } else {
      samples[3 * p] = static_cast<std::uint8_t>(TIFFGetR(v));
      samples[3 * p + 1] = static_cast<std::uint8_t>(TIFFGetG(v));
      samples[3 * p + 2] = static_cast<std::uint8_t>(TIFFGetB(v));
    }
    if (alpha) image.mask[p] = static_cast<std::uint8_t>(TIFFGetA(v));
  }
  image.data = std::move(samples);
  image.components = colors;
  image.family = colors == 3 ? ImageColorFamily::RGB : ImageColorFamily::Gray;
  image.bitsPerComponent = 8;
  // Orientation of the raster's pixels: libtiff has put the first four
  // right; the transposed ones come out of it mirrored only.
  if (orientation_ >= 5 && orientation_ <= 8) {
    Orient(image, colors, image.data);
    if (alpha) Orient(image, 1, image.mask);
    std::swap(image.width, image.height);
  }
  if (bits_ == 1) {
    // One bit a pixel, 1 where the sample is not black.
    const std::int64_t width = image.width;
    const std::int64_t rowBytes = (width + 7) / 8;
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(rowBytes * image.height), 0);
    for (std::int64_t y = 0; y < image.height; ++y) {
      for (std::int64_t x = 0; x < width; ++x) {
        if (image.data[static_cast<std::size_t>(y * width + x)] != 0) {
          // The leftmost pixel is the highest bit: x of 9 sets 0x40 in the row's second byte.
          packed[static_cast<std::size_t>(y * rowBytes + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
      }
    }
    image.data = std::move(packed);
    image.bitsPerComponent = 1;
  }
}

// Transposes the mirrored raster of orientations 5 to 8 into place (the
// stored width becomes the shown height).
void Page::Orient(DecodedImage&, int bytesPerPixel, std::vector<std::uint8_t>& pixels) {
  const std::size_t W = w_, H = h_;  // as stored
  std::vector<std::uint8_t> out(pixels.size());
  // Shown width H, height W. With the raster top-left requested, 5 and 7
  // are one transposition away, 6 and 8 a transposition and a half turn.
  const bool turn = orientation_ == 6 || orientation_ == 8;
  for (std::size_t y = 0; y < W; ++y) {
    for (std::size_t x = 0; x < H; ++x) {
      // For 6 libtiff has already mirrored the columns and for 8 the rows, so both indices run
      // from the far end. With W 3 and H 2, the first shown pixel then comes from row 1, column 2,
      // the last one stored; for 5 and 7 it comes from row 0, column 0.
      const std::size_t r = turn ? H - 1 - x : x;
      const std::size_t c = turn ? W - 1 - y : y;
      std::memcpy(out.data() + (y * H + x) * bytesPerPixel, pixels.data() + (r * W + c) * bytesPerPixel,
                  static_cast<std::size_t>(bytesPerPixel));
    }
  }
  pixels = std::move(out);
}

// Loads the tags, then tries the cheapest way first: the strip as stored, then bilevel rows, then
// 8-bit samples, then libtiff's rendering. The last takes any page the others decline, and fails
// if libtiff cannot render it.
DecodedImage Page::Read() {
  if (kestrel::tiff::TIFFGetField(tif_, TIFFTAG_IMAGEWIDTH, &w_) == 0 || kestrel::tiff::TIFFGetField(tif_, TIFFTAG_IMAGELENGTH, &h_) == 0) {
    Check();
    throw std::runtime_error(kTiffFileError);
  }
  Check();
  detail::CheckedImageBytes(w_, h_, 1, 1);
  Defaulted(TIFFTAG_BITSPERSAMPLE, &bits_);
  Defaulted(TIFFTAG_COMPRESSION, &compression_);
  if (kestrel::tiff::TIFFGetField(tif_, TIFFTAG_PHOTOMETRIC, &photometric_) == 0) photometric_ = 0;
  Defaulted(TIFFTAG_SAMPLESPERPIXEL, &spp_);
  // A value with its top bit set, such as 0xFFFFFFFF for a strip without limit, is negative as a
  // signed number and becomes 0. That keeps the page out of ReadBilevel.
  if (kestrel::tiff::TIFFGetField(tif_, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip_) == 0 || static_cast<std::int32_t>(rowsPerStrip_) < 0) {
    rowsPerStrip_ = 0;
  }
  rowsPerStrip_ = std::min(rowsPerStrip_, h_);
  Defaulted(TIFFTAG_ORIENTATION, &orientation_);
  // libtiff knows this tag only for codecs that use a predictor; elsewhere the lookup fails and 1,
  // no prediction, is right.
  if (kestrel::tiff::TIFFGetField(tif_, TIFFTAG_PREDICTOR, &predictor_) == 0) predictor_ = 1;
  Defaulted(TIFFTAG_FILLORDER, &fillOrder_);
  Defaulted(TIFFTAG_PLANARCONFIG, &planar_);
  std::uint16_t* extraTypes = nullptr;
  Defaulted(TIFFTAG_EXTRASAMPLES, &extraCount_, &extraTypes);
  std::uint32_t iccLength = 0;
  void* icc = nullptr;
  if (kestrel::tiff::TIFFGetField(tif_, TIFFTAG_ICCPROFILE, &iccLength, &icc) != 0 && icc != nullptr && iccLength > 0) {
    // The profile is copied, since libtiff owns the memory and frees it when it moves to the next
    // directory.
    icc_.assign(static_cast<std::uint8_t*>(icc), static_cast<std::uint8_t*>(icc) + iccLength);
  }
  // Resolution: missing or zero counts as 72 pixels per inch.
  float xres = 0, yres = 0;
  std::uint16_t unit = RESUNIT_INCH;
  // Written as a negated comparison so that a NaN also counts as missing.
  if (kestrel::tiff::TIFFGetField(tif_, TIFFTAG_XRESOLUTION, &xres) == 0 || !(xres > 0)) xres = 0;
  if (kestrel::tiff::TIFFGetField(tif_, TIFFTAG_YRESOLUTION, &yres) == 0 || !(yres > 0)) yres = 0;
  Defaulted(TIFFTAG_RESOLUTIONUNIT, &unit);
  Check();

  DecodedImage image;
  image.width = static_cast<std::int32_t>(w_);
  image.height = static_cast<std::int32_t>(h_);
  // Points to a unit: 72 in an inch, 28.346 in a centimetre. A width of 1700 pixels at 200 per
  // inch gives 612 points.
  const double scale = unit == RESUNIT_INCH ? 72.0 : unit == RESUNIT_CENTIMETER ? 28.346 : 1.0;
  double naturalW = xres > 0 ? w_ / static_cast<double>(xres) * scale : w_;
  double naturalH = yres > 0 ? h_ / static_cast<double>(yres) * scale : h_;
  // When only one resolution is given it serves for both directions, which keeps the pixels
  // square.
  if (xres > 0 && yres == 0) naturalH = h_ / static_cast<double>(xres) * scale;
  if (yres > 0 && xres == 0) naturalW = w_ / static_cast<double>(yres) * scale;

  const bool tiled = kestrel::tiff::TIFFIsTiled(tif_) != 0;
  const std::uint32_t strips = tiled ? 0 : kestrel::tiff::TIFFNumberOfStrips(tif_);
  Check();
  // A strip handed on as stored gets no further treatment, so the page must need none: no extra
  // samples, upright, samples interleaved, highest bit first.
  const bool plain = !tiled && extraCount_ == 0 && orientation_ == 1 && planar_ == PLANARCONFIG_CONTIG &&
                     fillOrder_ == FILLORDER_MSB2LSB;
  const bool greyRaw = photometric_ == PHOTOMETRIC_MINISBLACK && spp_ == 1;
  const bool rgbRaw = photometric_ == PHOTOMETRIC_RGB && spp_ == 3 && bits_ == 8;
  const char* rawFilter = nullptr;
  if (plain && strips == 1 && predictor_ == 1) {
    // One-bit LZW pages are left out here and are decoded instead, so that they can be stored with
    // the fax filter.
    if (compression_ == COMPRESSION_LZW && ((greyRaw && bits_ > 1 && bits_ <= 8) || rgbRaw)) {
      rawFilter = "LZWDecode";
    } else if (compression_ == COMPRESSION_ADOBE_DEFLATE && ((greyRaw && bits_ <= 8) || rgbRaw)) {
      rawFilter = "FlateDecode";
    } else if (compression_ == COMPRESSION_JPEG && bits_ == 8 &&
               (greyRaw || rgbRaw || (photometric_ == PHOTOMETRIC_YCBCR && spp_ == 3)) && HasHuffmanTables()) {
      rawFilter = "DCTDecode";
    }
  }
  if (rawFilter != nullptr) {
    ReadRaw(image, rawFilter);
    // PDF's LZW data begin with the clear code, 256 in nine bits with the highest bit first: 1
    // 0000 0000, whose first byte is 0x80. Any other first byte sends the page on to be decoded.
    if (std::strcmp(rawFilter, "LZWDecode") == 0 && !image.data.empty() && image.data[0] != 0x80) {
      // Old-style TIFF LZW (its codes in the other bit order) is no PDF LZW.
      image = DecodedImage{};
      image.width = static_cast<std::int32_t>(w_);
      image.height = static_cast<std::int32_t>(h_);
      rawFilter = nullptr;
    }
  }
  if (rawFilter == nullptr) {
    // The upper sample count of each kind leaves room for one extra sample beside the colours; the
    // test further down requires it to be declared.
    const bool samples8 = bits_ == 8 && planar_ == PLANARCONFIG_CONTIG &&
                          ((photometric_ == PHOTOMETRIC_MINISBLACK && spp_ >= 1 && spp_ <= 2) ||
                           (photometric_ == PHOTOMETRIC_RGB && spp_ >= 3 && spp_ <= 4) ||
                           (photometric_ == PHOTOMETRIC_SEPARATED && spp_ >= 4 && spp_ <= 5));
    if (!tiled && strips >= 1 && rowsPerStrip_ > 0 && extraCount_ == 0 && spp_ == 1 && bits_ == 1 &&
        photometric_ <= 1 && orientation_ == 1 && fillOrder_ == FILLORDER_MSB2LSB) {
      ReadBilevel(image);
    } else if (samples8 && (spp_ == (photometric_ == 5 ? 4 : photometric_ == 2 ? 3 : 1) || extraCount_ > 0)) {
      detail::CheckedImageBytes(w_, h_, spp_, 8);
      ReadSamples(image);
      if (orientation_ != 1) {
        // Samples as stored: put them the way the orientation shows them.
        image = DecodedImage{};
        image.width = static_cast<std::int32_t>(w_);
        image.height = static_cast<std::int32_t>(h_);
        ReadRaster(image);
      }
    } else {
      ReadRaster(image);
    }
    // One-bit pages from ReadRaster get here without a filter. The parameters use the image's
    // width and height, not w_ and h_, because ReadRaster may have swapped them.
    if (image.bitsPerComponent == 1 && image.filter != "CCITTFaxDecode") {
      image.filter = "CCITTFaxDecode";
      image.encodeParams = {{"K", -1},
                            {"Columns", image.width},
                            {"Rows", image.height},
                            {"EncodedByteAlign", 1, true}};
      image.decodeParams = image.encodeParams;
    } else if (image.bitsPerComponent == 8) {
      // Predictor 2 stores each sample as its difference from the same component of the pixel to
      // its left, so Colors must match the components.
      image.filter = "LZWDecode";
      image.encodeParams = {{"Predictor", 2}, {"Columns", image.width}, {"Colors", image.components},
                            {"BitsPerComponent", 8}};
      image.decodeParams = image.encodeParams;
    }
    if (!image.mask.empty()) {
      // The mask has one byte a pixel, even where the image itself was packed to one bit.
      image.maskParams = {{"Predictor", 2}, {"Columns", image.width}, {"Colors", 1}, {"BitsPerComponent", 8}};
    }
  }
  image.icc = icc_;
  const bool turned = orientation_ >= 5 && orientation_ <= 8;
  // Orientations 5 to 8 show the page on its side, so the sizes change places just as ReadRaster
  // has swapped width and height; every such page ends up there.
  image.naturalWidth = turned ? naturalH : naturalW;
  image.naturalHeight = turned ? naturalW : naturalH;
  return image;
}

}  // namespace

std::vector<DecodedImage> ReadTiff(ASFile file, const std::string& name, bool allPages) {
  // Declared before the TIFF handle so that it is destroyed after it.
  TiffClient client{file, detail::Size(file), nullptr, false};
  detail::SetPosition(file, 0);
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(kestrel::tiff::TIFFOpenOptionsAlloc(), &kestrel::tiff::TIFFOpenOptionsFree<TIFFOpenOptions*>);
  if (!options) throw std::runtime_error(kTiffFileError);
  // Bounds each allocation libtiff makes from sizes stated in the file.
  kestrel::tiff::TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kMaxImageBytes));
  kestrel::tiff::TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &TiffErrorHandler, &client);
  kestrel::tiff::TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &TiffWarningHandler, &client);
  // The mode r opens for reading and m turns memory mapping off. The name only labels the handle;
  // the data come through the callbacks.
  std::unique_ptr<TIFF, TiffCloser> tif(kestrel::tiff::TIFFClientOpenExt(name.substr(0, 1023).c_str(), "rm", &client, &TIFFFileRead,
                                                          &TIFFFileWrite, &TIFFFileSeek, &TIFFFileClose,
                                                          &TIFFFileSize, &NoMap, &NoUnmap, options.get()));
  if (client.engineError) std::rethrow_exception(client.engineError);
  if (!tif) throw std::runtime_error(kTiffFileError);
  // Errors libtiff recorded but got over while opening are dropped, or the first Check would
  // reject a readable file.
  client.failed = false;

  std::vector<DecodedImage> pages;
  for (;;) {
    Page page(tif.get(), client);
    pages.push_back(page.Read());
    if (!allPages || static_cast<int>(pages.size()) >= kMaxPages) break;
    // 0 means either that there is no further directory or that reading it failed. Check tells
    // them apart: a recorded error throws, and the pages read so far are then not returned.
    const int more = kestrel::tiff::TIFFReadDirectory(tif.get());
    page.Check();
    if (more == 0) break;
  }
  return pages;
}

}  // namespace kestrel::images
