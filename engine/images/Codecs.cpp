// LZW, DCT and CCITT fax codecs over bytes in memory (see Codecs.h).
#include "engine/images/Codecs.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>

#include "engine/cos/CosInternal.h"
#include "engine/include/KestrelImageLimits.h"
#include "engine/include/KestrelLazyTiff.h"

namespace kestrel::engine::images {

using cos::Fail;

// ---- LZW ----

namespace {

// Packs codes of varying width into bytes, high bit first. Between calls fewer than 8 bits wait in
// buffer_, so with codes of at most 12 bits it never holds more than 19 of its 32 bits.
class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  // The code is ORed in without a mask, so it must fit in the given number of bits. Put(256, 9) on
  // an empty writer emits 0x80 and keeps one 0 bit waiting.
  void Put(unsigned code, int bits) {
    buffer_ = (buffer_ << bits) | code;
    count_ += bits;
    while (count_ >= 8) {
      out_.push_back(static_cast<char>((buffer_ >> (count_ - 8)) & 0xFF));
      count_ -= 8;
    }
    // Drops the bits already written; otherwise they would stay above the waiting ones and be
    // shifted along with every later code.
    buffer_ &= (1u << count_) - 1;
  }
  // Pads the last partial byte with zero bits on the right. It must come after the last Put, since
  // a later code would then start at a new byte.
  void Flush() {
    if (count_ > 0) out_.push_back(static_cast<char>((buffer_ << (8 - count_)) & 0xFF));
    count_ = 0;
    buffer_ = 0;
  }

 private:
  std::string& out_;
  std::uint32_t buffer_ = 0;
  int count_ = 0;
};

// The width a reader with early change reads the next code at, when the
// table's next free code is next.
int WidthFor(unsigned next) {
  // The caller passes its own next free code, which runs one ahead of the reader's, because the
  // first code after a clear adds no entry on the reading side. Reaching 512 here means the reader
  // stands at 511, and that is where early change moves to 10 bits.
  if (next >= 2048) return 12;
  if (next >= 1024) return 11;
  if (next >= 512) return 10;
  return 9;
}

}  // namespace

// Greedy LZW: current is the code of the longest known string ending at the read position, and it
// is written when the next byte no longer extends it. Four bytes of 65 give the codes 256, 65,
// 258, 65, 257. Empty input gives just clear and end, the bytes 80 40 40.
std::string EncodeLzw(const unsigned char* data, std::size_t size) {
  // Clearing the table when next reaches 4094 keeps every code, the end code included, within 12
  // bits.
  constexpr unsigned kClear = 256, kEnd = 257, kFirst = 258, kLimit = 4094;
  std::string out;
  out.reserve(size / 2 + 16);
  BitWriter bits(out);
  std::unordered_map<std::uint32_t, unsigned> table;
  table.reserve(4096);
  unsigned next = kFirst;
  bits.Put(kClear, 9);
  if (size == 0) {
    bits.Put(kEnd, 9);
    bits.Flush();
    return out;
  }
  unsigned current = data[0];
  for (std::size_t i = 1; i < size; ++i) {
    const unsigned char c = data[i];
    // A string is identified by its prefix code and one more byte. Codes stay below 4096, so the
    // key takes 20 bits and two different pairs cannot collide.
    const std::uint32_t key = (current << 8) | c;
    auto found = table.find(key);
    if (found != table.end()) {
      current = found->second;
      continue;
    }
    // The width is taken before next grows, because the reader has not yet added the entry this
    // code completes.
    bits.Put(current, WidthFor(next));
    table.emplace(key, next++);
    if (next >= kLimit) {
      // The clear code still goes out at the old table's width; the 9-bit codes start after it.
      bits.Put(kClear, WidthFor(next));
      table.clear();
      next = kFirst;
    }
    // The byte that broke the match starts the next string, after a clear as well, so one code is
    // still pending when the loop ends.
    current = c;
  }
  bits.Put(current, WidthFor(next));
  // The reader adds the last code's entry before it reads the end code.
  bits.Put(kEnd, WidthFor(next + 1));
  bits.Flush();
  return out;
}

// ---- DCT ----

namespace {

// manager must stay the first member: libjpeg hands back a pointer to it, and JpegErrorExit casts
// that pointer to the whole struct to find jump.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return. The jump lands in the setjmp of RunDecompress
// or RunCompress, which must have run before the first libjpeg call that can fail.
void JpegErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
// Messages are never printed, but warnings (a stream cut short among
// them) are counted, as libjpeg's own handler counts them.
void JpegQuiet(j_common_ptr info, int level) {
  // Level -1 marks a corrupt-data warning; levels from 0 up are trace messages and are dropped.
  if (level < 0) ++info->err->num_warnings;
}

// Runs the decompressor over encoded up to its header (and, with out, its
// samples into size bytes); answers 0, or 1 when libjpeg gave up. Nothing
// with a destructor lives between the jump and its target.
int RunDecompress(const std::string& encoded, DctFrame* frame, unsigned char* out, std::size_t size, bool bgr) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  error.manager.emit_message = JpegQuiet;
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return 1;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(encoded.data()),
               static_cast<unsigned long>(encoded.size()));
  jpeg_read_header(&info, TRUE);
  frame->width = info.image_width;
  frame->height = info.image_height;
  frame->components = info.num_components;
  frame->adobe = info.saw_Adobe_marker != 0;
  if (out != nullptr) {
    // This has to follow jpeg_read_header, which sets a default output space. libjpeg converts
    // YCbCr to RGB and YCCK to CMYK itself; JCS_EXT_BGR is an extension of libjpeg-turbo.
    switch (info.num_components) {
      case 1: info.out_color_space = JCS_GRAYSCALE; break;
      case 3: info.out_color_space = bgr ? JCS_EXT_BGR : JCS_RGB; break;
      case 4: info.out_color_space = JCS_CMYK; break;
      default: break;
    }
    jpeg_start_decompress(&info);
    // The output dimensions are final only after jpeg_start_decompress, so the size check cannot
    // move above it. Rows are packed without padding: 100 RGB pixels take 300 bytes.
    const std::size_t row = static_cast<std::size_t>(info.output_width) * info.output_components;
    if (size < row * info.output_height) {
      jpeg_destroy_decompress(&info);
      return 1;
    }
    while (info.output_scanline < info.output_height) {
      // jpeg_read_scanlines advances output_scanline, so the target row is computed anew on each
      // turn.
      JSAMPROW line = out + row * info.output_scanline;
      if (jpeg_read_scanlines(&info, &line, 1) != 1) break;
    }
    // A stream cut short is damaged, not a shorter image.
    if (error.manager.num_warnings > 0 || info.output_scanline < info.output_height) {
      jpeg_destroy_decompress(&info);
      return 1;
    }
    jpeg_finish_decompress(&info);
  }
  jpeg_destroy_decompress(&info);
  return 0;
}

}  // namespace

// Passes no output buffer, so only the header is parsed. The result tells how large a buffer
// DecodeDct needs: width * components * height bytes.
DctFrame ReadDctFrame(const std::string& encoded) {
  DctFrame frame;
  if (RunDecompress(encoded, &frame, nullptr, 0, false) != 0) Fail(kErrImageDataDamaged, "DCTDecode");
  if (frame.components != 1 && frame.components != 3 && frame.components != 4) Fail(kErrBadImage, "DCTDecode");
  if (!limits::ImageWithinBudget(static_cast<std::uint64_t>(frame.width), static_cast<std::uint64_t>(frame.height),
                                 static_cast<std::uint64_t>(frame.components), 8)) {
    Fail(kErrImageTooLarge);
  }
  return frame;
}

void DecodeDct(const std::string& encoded, const DctFrame& expected, unsigned char* out, std::size_t size, bool bgr) {
  // RunDecompress writes the header fields it reads into this copy, leaving the caller's frame as
  // it was.
  DctFrame frame = expected;
  // CMYK samples are taken as stored, as PDF readers take them: an image
  // whose stream holds them inverted says so in its Decode array.
  if (RunDecompress(encoded, &frame, out, size, bgr) != 0) Fail(kErrImageDataDamaged, "DCTDecode");
}

namespace {

// jpeg_mem_dest allocates the buffer with malloc, hence std::free. The sink belongs to EncodeDct
// and not to RunCompress, because a longjmp must not skip a destructor. Its size is that of the
// stream once jpeg_finish_compress has run.
struct JpegSink {
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  ~JpegSink() { std::free(buffer); }
};

int RunCompress(const unsigned char* data, long width, long height, int components, int quality, JpegSink& sink) {
  jpeg_compress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  error.manager.emit_message = JpegQuiet;
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_compress(&info);
    return 1;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &sink.buffer, &sink.size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  // The defaults depend on in_color_space, so that is set first; they also reset the quantization
  // tables, so the quality comes after.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const unsigned char* source = data;
  const std::size_t row = static_cast<std::size_t>(width) * components;
  while (info.next_scanline < info.image_height) {
    JSAMPROW line = const_cast<JSAMPROW>(source + row * info.next_scanline);
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return 0;
}

}  // namespace

std::string EncodeDct(const unsigned char* data, long width, long height, int components, int quality) {
  if (components != 1 && components != 3 && components != 4) Fail(kErrBadImage, "DCTDecode");
  // A zero width or height passes this test and is refused by libjpeg when compression starts,
  // which ends in kErrBadImage.
  if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) Fail(kErrImageTooLarge);
  JpegSink sink;
  if (RunCompress(data, width, height, components, quality, sink) != 0) {
    Fail(kErrBadImage, "DCTDecode");
  }
  return std::string(reinterpret_cast<const char*>(sink.buffer), sink.size);
}

// ---- CCITT fax, through libtiff's codec over a TIFF in memory ----

namespace {

// Stands in for a file: the callbacks below get it as their handle. The TIFF keeps a pointer to
// it, so it must outlive every handle opened on it.
struct MemoryTiff {
  std::string data;
  std::uint64_t position = 0;
};

tmsize_t TiffRead(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<MemoryTiff*>(handle);
  // Reading at or past the end gives 0 bytes, and a read that crosses the end is cut short, as
  // with a real file.
  if (size <= 0 || file->position >= file->data.size()) return 0;
  const std::size_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), file->data.size() - file->position);
  std::memcpy(buffer, file->data.data() + file->position, n);
  file->position += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t TiffWrite(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<MemoryTiff*>(handle);
  if (size <= 0) return 0;
  const std::uint64_t end = file->position + static_cast<std::uint64_t>(size);
  // Returning -1 makes libtiff see a failed write, which bounds the memory a coding can take.
  if (end > limits::kMaxImageBytes * 2) return -1;
  // If a seek went past the end, resize fills the gap with zero bytes.
  if (file->data.size() < end) file->data.resize(end);
  std::memcpy(file->data.data() + file->position, buffer, static_cast<std::size_t>(size));
  file->position = end;
  return size;
}

toff_t TiffSeek(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryTiff*>(handle);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = file->position;
  if (whence == SEEK_END) base = file->data.size();
  // Any whence but SEEK_CUR and SEEK_END counts from the start. toff_t is unsigned, so a negative
  // offset arrives wrapped and the addition wraps it back.
  file->position = base + offset;
  return file->position;
}

// Releases nothing: the bytes must survive TIFFClose so that the same MemoryTiff can be reopened
// for reading.
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t handle) { return static_cast<MemoryTiff*>(handle)->data.size(); }
// Answering 0 says the file cannot be mapped, and libtiff falls back to TiffRead and TiffSeek.
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

// What libtiff reported while a codec ran: any error or warning of a fax
// decoding (a premature end, a bad code) means damaged data.
struct TiffReports {
  int count = 0;
  std::string first;
};

int TiffReport(TIFF*, void* data, const char*, const char* format, va_list args) {
  auto* reports = static_cast<TiffReports*>(data);
  if (reports != nullptr && reports->count++ == 0) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    reports->first = text;
  }
  // A nonzero answer tells libtiff the message is dealt with, so its global handlers do not run.
  return 1;
}

struct TiffHandle {
  TIFF* tif = nullptr;
  ~TiffHandle() {
    if (tif != nullptr) kestrel::tiff::TIFFClose(tif);
  }
  // Closes early, when the finished file is needed before the scope ends. Clearing tif keeps the
  // destructor from closing it again.
  void Close() {
    if (tif != nullptr) kestrel::tiff::TIFFClose(tif);
    tif = nullptr;
  }
};

// Answers null when libtiff cannot open the file; otherwise the caller must close the result.
// reports, when given, must live as long as the TIFF, as the handlers keep the pointer.
TIFF* OpenTiff(MemoryTiff& file, const char* mode, TiffReports* reports = nullptr) {
  TIFFOpenOptions* options = kestrel::tiff::TIFFOpenOptionsAlloc();
  if (options == nullptr) Fail(kErrNoMemory);
  kestrel::tiff::TIFFOpenOptionsSetErrorHandlerExtR(options, TiffReport, reports);
  kestrel::tiff::TIFFOpenOptionsSetWarningHandlerExtR(options, TiffReport, reports);
  file.position = 0;
  TIFF* tif = kestrel::tiff::TIFFClientOpenExt("kestrel fax", mode, &file, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                                TiffMap, TiffUnmap, options);
  // libtiff has copied the handlers into the TIFF by now, so the options can go whether or not the
  // open succeeded.
  kestrel::tiff::TIFFOpenOptionsFree(options);
  return tif;
}

// The fields of a one-strip bilevel page whose fax coding params say.
bool SetFaxFields(TIFF* tif, const FaxParams& params) {
  // The compression must be set before the Group 3 options and the fax mode below, because those
  // tags exist only once the fax codec is in place. A negative k selects Group 4, 0
  // one-dimensional Group 3, and a positive k mixed Group 3.
  bool ok = kestrel::tiff::TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(params.columns)) == 1 &&
            kestrel::tiff::TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(params.rows)) == 1 &&
            kestrel::tiff::TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1) == 1 && kestrel::tiff::TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1) == 1 &&
            kestrel::tiff::TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(params.rows)) == 1 &&
            kestrel::tiff::TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) == 1 &&
            kestrel::tiff::TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) == 1 &&
            kestrel::tiff::TIFFSetField(tif, TIFFTAG_COMPRESSION, params.k < 0 ? COMPRESSION_CCITTFAX4 : COMPRESSION_CCITTFAX3) == 1;
  if (!ok) return false;
  if (params.k >= 0) {
    std::uint32_t options = params.k > 0 ? GROUP3OPT_2DENCODING : 0;
    if (params.byteAlign) options |= GROUP3OPT_FILLBITS;
    ok = kestrel::tiff::TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, options) == 1;
    // Without end-of-line codes the rows follow each other unmarked.
    if (ok && !params.endOfLine) ok = kestrel::tiff::TIFFSetField(tif, TIFFTAG_FAXMODE, FAXMODE_NORTC | FAXMODE_NOEOL) == 1;
  } else if (params.byteAlign) {
    ok = kestrel::tiff::TIFFSetField(tif, TIFFTAG_FAXMODE, FAXMODE_BYTEALIGN) == 1;
  }
  return ok;
}

// Rounds up to whole bytes: 1728 columns take 216 bytes, 1729 take 217.
std::uint64_t FaxRowBytes(const FaxParams& params) { return (static_cast<std::uint64_t>(params.columns) + 7) / 8; }

void CheckFax(const FaxParams& params) {
  // Signed values are tested before the casts to unsigned below. The row count must be known here:
  // 0 is refused, not taken as open-ended.
  if (params.columns <= 0 || params.rows <= 0) Fail(kErrBadImage, "CCITTFaxDecode");
  if (!limits::ImageWithinBudget(static_cast<std::uint64_t>(params.columns), static_cast<std::uint64_t>(params.rows),
                                 1, 1)) {
    Fail(kErrImageTooLarge);
  }
}

}  // namespace

// Wraps the coded bytes unchanged as the single strip of a TIFF in memory, then reopens that TIFF
// so that libtiff decodes the strip.
void DecodeFax(const std::string& encoded, const FaxParams& params, std::string& out) {
  CheckFax(params);
  MemoryTiff file;
  {
    TiffHandle writer{OpenTiff(file, "w")};
    if (writer.tif == nullptr || !SetFaxFields(writer.tif, params)) Fail(kErrImageDataDamaged, "CCITTFaxDecode");
    if (kestrel::tiff::TIFFWriteRawStrip(writer.tif, 0, const_cast<char*>(encoded.data()), static_cast<tmsize_t>(encoded.size())) < 0) {
      Fail(kErrImageDataDamaged, "CCITTFaxDecode");
    }
    // libtiff writes the directory, with the tags and the strip's place, on closing; before that
    // the bytes cannot be opened for reading.
    writer.Close();
  }
  TiffReports reports;
  TiffHandle reader{OpenTiff(file, "r", &reports)};
  if (reader.tif == nullptr) Fail(kErrImageDataDamaged, "CCITTFaxDecode");
  // Forgets what was reported while opening, so that only messages from the decoding count as
  // damage. The handlers still point at the same object.
  reports = TiffReports{};
  // Reading mode flags are not kept in the file: set them again.
  if (params.k >= 0 && !params.endOfLine) kestrel::tiff::TIFFSetField(reader.tif, TIFFTAG_FAXMODE, FAXMODE_NORTC | FAXMODE_NOEOL);
  if (params.k < 0 && params.byteAlign) kestrel::tiff::TIFFSetField(reader.tif, TIFFTAG_FAXMODE, FAXMODE_BYTEALIGN);
  const std::uint64_t size = FaxRowBytes(params) * static_cast<std::uint64_t>(params.rows);
  out.assign(static_cast<std::size_t>(size), '\0');
  const tmsize_t read = kestrel::tiff::TIFFReadEncodedStrip(reader.tif, 0, out.data(), static_cast<tmsize_t>(size));
  if (read < 0 || static_cast<std::uint64_t>(read) < size || reports.count > 0) {
    Fail(kErrImageDataDamaged, "CCITTFaxDecode");
  }
  // libtiff gives black as 1; PDF's samples have black 0 unless BlackIs1.
  if (!params.blackIs1) {
    for (char& c : out) c = static_cast<char>(~static_cast<unsigned char>(c));
  }
  // The bits past a row's last pixel are 0, whatever the coding left there.
  const unsigned spare = static_cast<unsigned>((8 - params.columns % 8) % 8);
  if (spare > 0) {
    const std::uint64_t rowBytes = FaxRowBytes(params);
    const auto keep = static_cast<unsigned char>(0xFF << spare);
    for (std::uint64_t end = rowBytes; end <= out.size(); end += rowBytes) out[end - 1] = static_cast<char>(out[end - 1] & keep);
  }
}

// data must hold FaxRowBytes * rows bytes, since no length is passed. Samples are inverted in a
// copy, the mirror of what DecodeFax does, then coded by libtiff into a TIFF in memory.
std::string EncodeFax(const unsigned char* data, const FaxParams& params) {
  CheckFax(params);
  const std::uint64_t size = FaxRowBytes(params) * static_cast<std::uint64_t>(params.rows);
  std::string samples(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
  if (!params.blackIs1) {
    for (char& c : samples) c = static_cast<char>(~static_cast<unsigned char>(c));
  }
  MemoryTiff file;
  {
    TiffHandle writer{OpenTiff(file, "w")};
    if (writer.tif == nullptr || !SetFaxFields(writer.tif, params)) Fail(kErrBadImage, "CCITTFaxDecode");
    if (kestrel::tiff::TIFFWriteEncodedStrip(writer.tif, 0, samples.data(), static_cast<tmsize_t>(samples.size())) < 0) {
      Fail(kErrBadImage, "CCITTFaxDecode");
    }
    writer.Close();
  }
  TiffHandle reader{OpenTiff(file, "r")};
  if (reader.tif == nullptr) Fail(kErrBadImage, "CCITTFaxDecode");
  // The page has one strip, so strip 0 is the whole coding. It is copied out raw, without being
  // decoded, which leaves the TIFF header and directory behind.
  const tmsize_t raw = kestrel::tiff::TIFFRawStripSize(reader.tif, 0);
  if (raw <= 0) Fail(kErrBadImage, "CCITTFaxDecode");
  std::string out(static_cast<std::size_t>(raw), '\0');
  if (kestrel::tiff::TIFFReadRawStrip(reader.tif, 0, out.data(), raw) != raw) Fail(kErrBadImage, "CCITTFaxDecode");
  return out;
}

}  // namespace kestrel::engine::images
