// JPEG files through libjpeg. Sequential JFIF and Exif files that are not
// CMYK keep their coefficients (copied losslessly into a fresh stream with
// the file's markers); every other file is decoded and compressed anew at
// its estimated quality. libjpeg reports errors by longjmp, so its calls
// happen only in the Stage functions, which hold no C++ object; what they
// met is kept in the plain state record and raised afterwards.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csetjmp>
#include <exception>
#include <string>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "model/images/ImageReaders.h"
#include "model/images/JpegQualityTables.h"
#include "model/images/ReaderSupport.h"

namespace kestrel::images {

namespace {

constexpr std::size_t kSourceBufferBytes = 32768;
// What the memory destination adds to its first size, and the most it grows to.
constexpr std::size_t kDestinationSlack = 10485760;

// The error manager libjpeg sees, extended with a jump target and a text. `pub` has to stay the
// first member, because JPEGErrorExit casts libjpeg's pointer to it back to the whole record.
struct JpegError {
  jpeg_error_mgr pub;
  // Set by the setjmp at the start of each Stage function and valid only while that function runs,
  // so libjpeg calls that can fail belong inside a Stage.
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that this does not return. The text is formatted before the jump, while the
// error's parameters are still in place, and `check` in ReadJpeg later throws it.
void JPEGErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->jump, 1);
}

// Warnings are counted (num_warnings), never printed.
void JPEGOutputMessage(j_common_ptr) {}

// The data source over the engine file; `pub` comes first for the same cast as in JpegError. The
// buffer and the exception pointer belong to ReadJpeg and are only referred to here, so that a
// longjmp skips no destructor.
struct JpegSource {
  jpeg_source_mgr pub;
  ASFile file;
  std::exception_ptr* engineError;
  JOCTET* buffer;
  // True until the first successful fill; it separates an empty file, an error, from one that ends
  // early, a warning.
  bool startOfFile;
};

void InitSource(j_decompress_ptr info) { reinterpret_cast<JpegSource*>(info->src)->startOfFile = true; }

// Refills the buffer from the file and resets both the read pointer and the count, so whatever was
// left in the buffer is dropped.
boolean FillInputBuffer(j_decompress_ptr info) {
  auto* source = reinterpret_cast<JpegSource*>(info->src);
  std::int32_t got = 0;
  bool failed = false;
  try {
    got = detail::Read(source->file, source->buffer, static_cast<std::int32_t>(kSourceBufferBytes));
  } catch (...) {
    *source->engineError = std::current_exception();
    failed = true;
  }
  // Raised after the catch block has ended: a longjmp out of the handler would leave the caught
  // exception unfinished. The message is generic, but `check` prefers the kept engine error.
  if (failed) ERREXIT(info, JERR_FILE_READ);
  if (got <= 0) {
    // An empty file has no image; a cut one ends with an end-of-image marker.
    if (source->startOfFile) ERREXIT(info, JERR_INPUT_EMPTY);
    // This warning raises num_warnings, which ends up as the image's `warnings` flag.
    WARNMS(info, JWRN_JPEG_EOF);
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    got = 2;
  }
  source->pub.next_input_byte = source->buffer;
  source->pub.bytes_in_buffer = static_cast<std::size_t>(got);
  source->startOfFile = false;
  return TRUE;
}

// Skips across as many refills as needed: with 32768 bytes buffered, a skip of 40000 uses them up,
// refills and moves 7232 into the new data. At the end of the file each refill still supplies two
// bytes, so the loop ends even when the count exceeds the file.
void SkipInputData(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  auto* source = reinterpret_cast<JpegSource*>(info->src);
  while (count > static_cast<long>(source->pub.bytes_in_buffer)) {
    count -= static_cast<long>(source->pub.bytes_in_buffer);
    FillInputBuffer(info);
  }
  source->pub.next_input_byte += count;
  source->pub.bytes_in_buffer -= static_cast<std::size_t>(count);
}

void TermSource(j_decompress_ptr) {}

// Collects the compressed stream in one growing block. The block is owned by the state record and
// freed by Cleanup in ReadJpeg, also after an error.
struct JpegMemoryDestination {
  jpeg_destination_mgr pub;
  JOCTET* buffer;  // malloc'd
  std::size_t size;
  std::size_t written;
  bool allocationFailed;
};

void InitDestination(j_compress_ptr info) {
  auto* dest = reinterpret_cast<JpegMemoryDestination*>(info->dest);
  // On entry `size` holds the source file's size, set by StartCompressor; with the slack added it
  // becomes the real capacity. A file of 1000 bytes starts with 10486760.
  dest->size += kDestinationSlack;
  dest->buffer = static_cast<JOCTET*>(std::malloc(dest->size));
  if (dest->buffer == nullptr) {
    dest->allocationFailed = true;
    ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
  }
  dest->written = 0;
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = dest->size;
}

boolean EmptyOutputBuffer(j_compress_ptr info) {
  // libjpeg calls this when the whole buffer is full.
  auto* dest = reinterpret_cast<JpegMemoryDestination*>(info->dest);
  // Taken from the capacity and not from free_in_buffer, which libjpeg does not keep up to date at
  // this call. It must be set before `size` changes, as it marks where output goes on.
  dest->written = dest->size;
  const std::size_t larger = dest->size * 2;
  // Doubles the block up to the image limit. When realloc fails or the limit is passed, the old
  // block stays in dest->buffer and is still freed by Cleanup.
  void* grown = larger <= static_cast<std::size_t>(kMaxImageBytes) ? std::realloc(dest->buffer, larger) : nullptr;
  if (grown == nullptr) {
    dest->allocationFailed = true;
    ERREXIT1(info, JERR_OUT_OF_MEMORY, 1);
  }
  dest->buffer = static_cast<JOCTET*>(grown);
  dest->size = larger;
  dest->pub.next_output_byte = dest->buffer + dest->written;
  dest->pub.free_in_buffer = dest->size - dest->written;
  return TRUE;
}

void TermDestination(j_compress_ptr info) {
  auto* dest = reinterpret_cast<JpegMemoryDestination*>(info->dest);
  // The final length is what the capacity has left over; ReadJpeg copies exactly this many bytes.
  dest->written = dest->size - dest->pub.free_in_buffer;
}

// Everything that must survive a longjmp. It lives in ReadJpeg's frame, outside the functions that
// call setjmp, so values changed before a jump stay defined. ReadJpeg zeroes it first, and Cleanup
// relies on that: flags not yet set and null pointers mean there is nothing to release.
struct JpegState {
  jpeg_decompress_struct d;
  jpeg_compress_struct c;
  bool haveD;
  bool haveC;
  JpegError error;
  JpegSource source;
  JpegMemoryDestination dest;
  std::int64_t fileSize;
  std::uint8_t* samples;  // malloc'd
  std::size_t rowBytes;
  int quality;
  // Set by a Stage that returns 0, because the size error is a C++ exception and is thrown by
  // `check` only after the Stage has ended.
  int tooLarge;
  // Warnings of the decoding, counted before the compressor starts (which
  // resets the shared error manager's count).
  long decoderWarnings;
};

// The sides are checked first and the product is taken in 64 bits: 65535 x 65535 with 3 components
// gives 12884508675, which would wrap in 32 bits.
bool SizesFit(const jpeg_decompress_struct& d) {
  return d.image_width > 0 && d.image_height > 0 && d.image_width <= kMaxImageSide &&
         d.image_height <= kMaxImageSide &&
         std::uint64_t{d.image_width} * d.image_height * static_cast<std::uint64_t>(d.num_components) <=
             static_cast<std::uint64_t>(kMaxImageBytes);
}

// Creates the decompressor and reads the header.
int StageHeader(JpegState* s) {
  if (setjmp(s->error.jump) != 0) return -1;
  // Creation clears the structure except for its error manager, so `err` is set before this call
  // and the memory limit, marker settings and source after it.
  jpeg_create_decompress(&s->d);
  s->haveD = true;
  s->d.mem->max_memory_to_use = kMaxJpegMemory;
  // Every marker is kept, to be copied; APP2 holds the ICC profile, APP13
  // the image resources.
  jpeg_save_markers(&s->d, JPEG_COM, 0xFFFF);
  // Marker saving has to be requested before jpeg_read_header, which is what reads past them.
  for (int m = 0; m < 16; ++m) jpeg_save_markers(&s->d, JPEG_APP0 + m, 0xFFFF);
  s->d.src = &s->source.pub;
  jpeg_read_header(&s->d, TRUE);
  if (!SizesFit(s->d)) s->tooLarge = 1;
  return 0;
}

// Writes the kept markers after the compressor's own headers, leaving out
// those it writes itself.
void CopyMarkers(JpegState* s) {
  for (jpeg_saved_marker_ptr m = s->d.marker_list; m != nullptr; m = m->next) {
    // A second JFIF or Adobe marker would repeat the one the compressor has already written. The
    // length test keeps memcmp inside short markers.
    if (s->c.write_JFIF_header && m->marker == JPEG_APP0 && m->data_length >= 5 &&
        std::memcmp(m->data, "JFIF\0", 5) == 0) {
      continue;
    }
    if (s->c.write_Adobe_marker && m->marker == JPEG_APP0 + 14 && m->data_length >= 5 &&
        std::memcmp(m->data, "Adobe", 5) == 0) {
      continue;
    }
    jpeg_write_marker(&s->c, m->marker, m->data, m->data_length);
  }
}

// Readies the compressor within a running Stage. It shares the error record with the decompressor,
// so its errors jump to the same setjmp. `err` comes before creation and `dest` after it, as
// creation clears the rest.
void StartCompressor(JpegState* s) {
  s->c.err = &s->error.pub;
  jpeg_create_compress(&s->c);
  s->haveC = true;
  s->dest.pub.init_destination = &InitDestination;
  s->dest.pub.empty_output_buffer = &EmptyOutputBuffer;
  s->dest.pub.term_destination = &TermDestination;
  s->dest.size = static_cast<std::size_t>(s->fileSize);
  s->c.dest = &s->dest.pub;
}

// Moves the quantized coefficients to a new stream without decoding them to samples, so no quality
// is lost. The decompressor must stay open until the compressor finishes, since the coefficient
// arrays and saved markers belong to it.
int StageCopy(JpegState* s) {
  if (setjmp(s->error.jump) != 0) return -1;
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&s->d);
  s->decoderWarnings = s->error.pub.num_warnings;
  StartCompressor(s);
  jpeg_copy_critical_parameters(&s->d, &s->c);
  jpeg_write_coefficients(&s->c, coefficients);
  // Extra markers may only be written between the start of the stream, made by
  // jpeg_write_coefficients, and its finish.
  CopyMarkers(s);
  jpeg_finish_compress(&s->c);
  return 0;
}

// Decodes the whole image into memory, then compresses it at s->quality. Unlike StageCopy it
// writes none of the saved markers; the color profile travels separately in image.icc.
int StageRecompress(JpegState* s) {
  if (setjmp(s->error.jump) != 0) return -1;
  jpeg_start_decompress(&s->d);
  s->rowBytes = std::size_t{s->d.output_width} * static_cast<std::size_t>(s->d.output_components);
  const std::size_t total = s->rowBytes * s->d.output_height;
  if (total == 0 || total > static_cast<std::size_t>(kMaxImageBytes)) {
    // Leaves with success so that `check` reports the size; the decompressor is released by
    // Cleanup.
    s->tooLarge = 1;
    return 0;
  }
  // Plain malloc, because a longjmp would skip a vector's destructor; the pointer is kept in the
  // state for Cleanup to free.
  s->samples = static_cast<std::uint8_t*>(std::malloc(total));
  if (s->samples == nullptr) ERREXIT1(&s->d, JERR_OUT_OF_MEMORY, 2);
  while (s->d.output_scanline < s->d.output_height) {
    // output_scanline is advanced by jpeg_read_scanlines, so it serves as both loop counter and
    // row index.
    JSAMPROW row = s->samples + std::size_t{s->d.output_scanline} * s->rowBytes;
    jpeg_read_scanlines(&s->d, &row, 1);
  }
  // Adobe CMYK samples stay as stored (inverted), as the image's Decode
  // expects them.
  s->decoderWarnings = s->error.pub.num_warnings;
  StartCompressor(s);
  jpeg_copy_critical_parameters(&s->d, &s->c);
  // The copied parameters describe the file's own color space, but the samples are in the
  // decoder's output space. A YCbCr file decoded to RGB would have its RGB samples taken for YCbCr
  // without these two lines.
  s->c.in_color_space = s->d.out_color_space;
  s->c.input_components = s->d.output_components;
  // Comes after the parameters are copied, because finishing releases the component data they are
  // copied from. The samples are in their own block and remain.
  jpeg_finish_decompress(&s->d);
  s->decoderWarnings += s->error.pub.num_warnings;
  // Must follow the parameter copy, which brings the source's quantization tables; this replaces
  // them with tables scaled for the quality.
  jpeg_set_quality(&s->c, s->quality, TRUE);
  jpeg_start_compress(&s->c, TRUE);
  while (s->c.next_scanline < s->c.image_height) {
    JSAMPROW row = s->samples + std::size_t{s->c.next_scanline} * s->rowBytes;
    jpeg_write_scanlines(&s->c, &row, 1);
  }
  jpeg_finish_compress(&s->c);
  return 0;
}

// Reads n bytes as an unsigned number in either byte order: 01 2C is 300 big-endian and 11265
// little-endian. The caller checks the bounds.
std::uint32_t Be(const std::uint8_t* p, int n, bool little) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = little ? v | (std::uint32_t{p[i]} << (8 * i)) : (v << 8) | p[i];
  return v;
}

// The ICC profile of the APP2 markers, when its sequence is complete.
std::vector<std::uint8_t> IccProfile(const jpeg_decompress_struct& d) {
  // Indexed by the sequence number, a byte from 1 to 255, so markers may come in any order and
  // slot 0 stays unused.
  jpeg_saved_marker_ptr byNumber[256] = {};
  int count = 0;
  for (jpeg_saved_marker_ptr m = d.marker_list; m != nullptr; m = m->next) {
    if (m->marker != JPEG_APP0 + 2 || m->data_length < 14 || std::memcmp(m->data, "ICC_PROFILE\0", 12) != 0) continue;
    const int number = m->data[12];
    const int total = m->data[13];
    // Numbers beyond the total, or totals that differ between markers, void the whole profile: an
    // empty result means there is none to use.
    if (number == 0 || total == 0 || number > total || (count != 0 && total != count)) return {};
    count = total;
    if (byNumber[number] != nullptr) return {};
    byNumber[number] = m;
  }
  std::vector<std::uint8_t> profile;
  for (int i = 1; i <= count; ++i) {
    // A gap in the sequence, such as parts 1 and 3 of 3, gives no profile instead of a damaged
    // one.
    if (byNumber[i] == nullptr) return {};
    profile.insert(profile.end(), byNumber[i]->data + 14, byNumber[i]->data + byNumber[i]->data_length);
  }
  return profile;
}

// Density from the image resources of an APP13 marker (resolution info).
bool ResourceDensity(const jpeg_decompress_struct& d, unsigned& x, unsigned& y) {
  static const char kSignature[] = "Photoshop 3.0";  // 13 characters and a zero byte
  for (jpeg_saved_marker_ptr m = d.marker_list; m != nullptr; m = m->next) {
    if (m->marker != JPEG_APP0 + 13 || m->data_length < 14 || std::memcmp(m->data, kSignature, 14) != 0) continue;
    const std::uint8_t* p = m->data + 14;
    const std::uint8_t* end = m->data + m->data_length;
    // 12 bytes is the smallest resource header: signature 4, id 2, padded empty name 2, size 4.
    while (end - p >= 12 && std::memcmp(p, "8BIM", 4) == 0) {
      const std::uint32_t id = Be(p + 4, 2, false);
      std::size_t nameBytes = 1u + p[6];
      // The length byte and the name together are padded to an even size: an empty name takes 2
      // bytes, a name of 4 characters takes 6.
      nameBytes += nameBytes % 2;
      if (static_cast<std::size_t>(end - p) < 6 + nameBytes + 4) break;
      const std::uint8_t* sizeAt = p + 6 + nameBytes;
      const std::uint32_t size = Be(sizeAt, 4, false);
      const std::uint8_t* data = sizeAt + 4;
      // Compared with the bytes left, not added to the pointer, so a huge size cannot overflow.
      if (size > static_cast<std::size_t>(end - data)) break;
      if (id == 0x03ED && size >= 16) {
        x = Be(data, 2, false);
        y = Be(data + 8, 2, false);
        return true;
      }
      // The data are padded to an even size too, but the size field does not count the padding.
      p = data + size + (size % 2);
    }
  }
  return false;
}

// Density from the first IFD of an Exif APP1 marker: XResolution and
// YResolution as numerator / denominator, in inches unless the unit is
// centimetres (unit out: 1 or 2).
bool ExifDensity(const jpeg_decompress_struct& d, double& x, double& y, int& unit) {
  for (jpeg_saved_marker_ptr m = d.marker_list; m != nullptr; m = m->next) {
    if (m->marker != JPEG_APP0 + 1 || m->data_length < 14 || std::memcmp(m->data, "Exif\0\0", 6) != 0) continue;
    const std::uint8_t* t = m->data + 6;
    // Offsets in the Exif data count from `t`, after the 6-byte signature. The minimum length of
    // 14 leaves at least 8 bytes here, enough for the byte order and the IFD offset.
    const std::size_t n = m->data_length - 6;
    bool little = false;
    if (t[0] == 'I' && t[1] == 'I') {
      little = true;
    } else if (!(t[0] == 'M' && t[1] == 'M')) {
      continue;
    }
    const std::uint32_t ifd = Be(t + 4, 4, little);
    // Written as a subtraction after the comparison, because ifd + 2 could wrap for an offset near
    // the 32-bit limit.
    if (ifd > n || n - ifd < 2) continue;
    const std::uint32_t entries = Be(t + ifd, 2, little);
    // Makes sure all the 12-byte entries lie inside the marker before the loop reads them; a
    // marker that claims more is passed over.
    if ((n - ifd - 2) / 12 < entries) continue;
    double rx = 0, ry = 0;
    unit = 1;
    for (std::uint32_t i = 0; i < entries; ++i) {
      const std::uint8_t* e = t + ifd + 2 + 12 * i;
      const std::uint32_t tag = Be(e, 2, little);
      const std::uint32_t type = Be(e + 2, 2, little);
      if (tag == 0x0128 && type == 3) {
        unit = Be(e + 8, 2, little) == 3 ? 2 : 1;
        continue;
      }
      if ((tag != 0x011A && tag != 0x011B) || type != 5) continue;
      // The 8-byte fraction does not fit into the entry, which holds its offset instead; the
      // offset gets the same bounds check.
      const std::uint32_t at = Be(e + 8, 4, little);
      if (at > n || n - at < 8) continue;
      const std::uint32_t num = Be(t + at, 4, little);
      const std::uint32_t den = Be(t + at + 4, 4, little);
      if (den == 0) continue;
      (tag == 0x011A ? rx : ry) = static_cast<double>(num) / den;
    }
    // Both directions are required; with only one found the search goes on to the next marker.
    if (rx > 0 && ry > 0) {
      x = rx;
      y = ry;
      return true;
    }
  }
  return false;
}

// Decides from the parsed header and the file's first 10 bytes. The identifier sits at offset 6,
// after the start marker, the segment marker and its length, 2 bytes each; fewer than 10 bytes
// read would leave it incomplete.
bool CanCopyJPEGCoefficients(const jpeg_decompress_struct& d, const std::uint8_t* head, std::int32_t got) {
  if (d.progressive_mode || d.out_color_space == JCS_CMYK || got < 10) return false;
  if (head[0] != 0xFF || head[1] != 0xD8 || head[2] != 0xFF) return false;
  return (head[3] == 0xE0 && std::memcmp(head + 6, "JFIF", 4) == 0) ||
         (head[3] == 0xE1 && std::memcmp(head + 6, "Exif", 4) == 0);
}

}  // namespace

// Compares the file's quantization tables with reference values for qualities 1 to 100, using the
// sum of all entries and a small hash of a few positions.
JpegQuality EstimateJpegQuality(const jpeg_decompress_struct& info) {
  namespace t = jpeg_quality;
  JpegQuality result;
  for (int slot = 0; slot < NUM_QUANT_TBLS; ++slot) {
    if (info.quant_tbl_ptrs[slot] == nullptr) continue;
    for (int j = 0; j < DCTSIZE2; ++j) result.sum += info.quant_tbl_ptrs[slot]->quantval[j];
  }
  const JQUANT_TBL* luma = info.quant_tbl_ptrs[0];
  const JQUANT_TBL* chroma = info.quant_tbl_ptrs[1];
  // Without table 0 there is no hash to compare, so only the sum is filled in.
  if (luma == nullptr) return result;
  std::uint32_t q = std::uint32_t{luma->quantval[2]} + luma->quantval[53];
  const std::uint32_t* hash = t::kOneTableHash;
  const std::uint32_t* sums = t::kOneTableSums;
  if (chroma != nullptr) {
    q += std::uint32_t{chroma->quantval[0]} + chroma->quantval[DCTSIZE2 - 1];
    hash = t::kTwoTableHash;
    sums = t::kTwoTableSums;
  }
  for (int i = 0; i < 100; ++i) {
    // Moves on while both values are below the reference and stops at the first entry where one is
    // not. Stopping at i = 74 yields quality 75. From i = 50 on the stop itself is enough; below
    // that both values must also be within the reference, or the quality stays unset.
    if (q < hash[i] && result.sum < sums[i]) continue;
    if ((q <= hash[i] && result.sum <= sums[i]) || i >= 50) result.quality = i + 1;
    break;
  }
  return result;
}

DecodedImage ReadJpeg(ASFile file) {
  std::uint8_t head[10] = {};
  detail::SetPosition(file, 0);
  const std::int32_t headBytes = detail::Read(file, head, sizeof head);
  const std::int64_t fileSize = detail::Size(file);
  // libjpeg reads from the file's current position, so the bytes taken for `head` have to be given
  // back.
  detail::SetPosition(file, 0);
  if (fileSize > kMaxImageBytes) detail::TooLarge();

  std::exception_ptr engineError;
  std::vector<JOCTET> sourceBuffer(kSourceBufferBytes);
  JpegState s{};
  s.fileSize = fileSize;
  s.d.err = jpeg_std_error(&s.error.pub);
  s.error.pub.error_exit = &JPEGErrorExit;
  s.error.pub.output_message = &JPEGOutputMessage;
  s.source.pub.init_source = &InitSource;
  s.source.pub.fill_input_buffer = &FillInputBuffer;
  s.source.pub.skip_input_data = &SkipInputData;
  s.source.pub.resync_to_restart = &jpeg_resync_to_restart;
  s.source.pub.term_source = &TermSource;
  s.source.file = file;
  s.source.engineError = &engineError;
  s.source.buffer = sourceBuffer.data();
  // Runs on every way out, exceptions included. It is declared after the source buffer and so runs
  // before that is destroyed.
  struct Cleanup {
    JpegState& s;
    ~Cleanup() {
      if (s.haveC) jpeg_destroy_compress(&s.c);
      if (s.haveD) jpeg_destroy_decompress(&s.d);
      std::free(s.dest.buffer);
      std::free(s.samples);
    }
  } cleanup{s};

  // Turns a Stage's outcome into a C++ exception, most specific cause first: an engine error or a
  // failed allocation also made the Stage return -1, but with a less useful libjpeg text.
  const auto check = [&](int result) {
    if (engineError) std::rethrow_exception(engineError);
    if (s.dest.allocationFailed) throw std::runtime_error("Cannot allocate memory to import a JPG file.");
    if (result != 0) throw std::runtime_error(s.error.message);
    if (s.tooLarge != 0) detail::TooLarge();
  };
  check(StageHeader(&s));

  DecodedImage image;
  image.width = static_cast<std::int32_t>(s.d.image_width);
  image.height = static_cast<std::int32_t>(s.d.image_height);
  image.bitsPerComponent = 8;
  switch (s.d.out_color_space) {
    case JCS_GRAYSCALE:
      image.family = ImageColorFamily::Gray;
      image.components = 1;
      break;
    case JCS_RGB:
      image.family = ImageColorFamily::RGB;
      image.components = 3;
      break;
    case JCS_CMYK:
      image.family = ImageColorFamily::CMYK;
      image.components = 4;
      // Files with an Adobe marker hold CMYK inverted; PDF readers take
      // DCT samples as decoded, so the image's Decode inverts them back.
      image.invertedCmyk = s.d.saw_Adobe_marker != 0;
      break;
    default:
      throw std::runtime_error("Unsupported image color space.");
  }
  // The profile and densities are read before either Stage below, because jpeg_finish_decompress
  // releases the saved markers.
  image.icc = IccProfile(s.d);

  // The placed size: JFIF density, else the image resources, else Exif.
  image.naturalWidth = image.width;
  image.naturalHeight = image.height;
  int unit = s.d.density_unit;
  double xDensity = s.d.X_density;
  double yDensity = s.d.Y_density;
  // Unit 0 means the header gives no absolute density, at most an aspect ratio.
  if (unit == 0) {
    unsigned rx = 0, ry = 0;
    double ex = 0, ey = 0;
    int exifUnit = 1;
    if (ResourceDensity(s.d, rx, ry)) {
      unit = 1;
      xDensity = rx;
      yDensity = ry;
    } else if (ExifDensity(s.d, ex, ey, exifUnit)) {
      unit = exifUnit;
      xDensity = ex;
      yDensity = ey;
    }
  }
  if (unit != 0) {
    // Points per unit, 72 to the inch or 28.35 to the centimetre: 600 pixels at 300 per inch
    // become 600 * 72 / 300 = 144. A zero horizontal density falls back to one point per pixel, a
    // zero vertical one to the horizontal.
    const double base = unit == 2 ? 28.3464567 : 72.0;
    const double x = xDensity > 0 ? xDensity : base;
    const double y = yDensity > 0 ? yDensity : x;
    image.naturalWidth = image.width * base / x;
    image.naturalHeight = image.height * base / y;
  }

  image.filter = "DCTDecode";
  image.encoded = true;
  if (CanCopyJPEGCoefficients(s.d, head, headBytes)) {
    check(StageCopy(&s));
  } else {
    const int estimate = EstimateJpegQuality(s.d).quality;
    // 75 stands in when the tables match no known quality.
    s.quality = estimate > 0 ? estimate : 75;
    check(StageRecompress(&s));
  }
  image.warnings = s.decoderWarnings > 0;
  // Copies only the bytes written, before Cleanup frees the larger block.
  image.data.assign(s.dest.buffer, s.dest.buffer + s.dest.written);
  return image;
}

}  // namespace kestrel::images
