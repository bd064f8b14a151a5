// The image file readers against ImageMagick's decode of files it made,
// and against crafted files that must give clear errors.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "model/images/BmpModule.h"
#include "tests/images/ImageFiles.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/LoadedLibrary.h"

// In the sanitizer build no allocation may exceed the image budget: a
// reader that allocates for a size it has not checked fails there.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=257"; }
#endif

namespace {

using namespace kestrel::test::images;
using kestrel::images::ImageColorFamily;
namespace img = kestrel::images;

// Fixture that counts the library's open files around a test. A reader that throws in the middle
// of a file must still close it, so the refusal tests check clean-up as well as the error text.
class ImageReadersTest : public kestrel::test::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // Counted after the base class is set up and compared before it is torn down, so both counts
    // are taken in the same state.
    files_ = kestrel::test::LiveFiles();
  }
  void TearDown() override {
    EXPECT_EQ(kestrel::test::LiveFiles(), files_);
    LibraryTest::TearDown();
  }
  // Reading the bytes as a file fails with a std::exception.
  static std::string Refusal(const Bytes& bytes, const std::string& name) {
    const std::string path = TempPath(name);
    WriteFile(path, bytes);
    // Only a std::exception is turned into text. Anything else thrown leaves this function and
    // fails the test.
    try {
      ReadImage(path);
    } catch (const std::exception& e) {
      return e.what();
    }
    // An empty result means that the bytes were read as an image. Callers compare with "" or use
    // empty() to tell import from refusal.
    return "";
  }
  long files_ = 0;
};

// Writes the low 16 bits of v at the given offset, least significant byte first, and drops the
// rest. The buffer must already reach at + 2, as nothing is grown or checked here.
void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Low half first, so 0x12345678 is stored as 78 56 34 12.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// A Windows bitmap with a 40-byte header, rows given as they are stored.
Bytes MakeBmp(std::int32_t width, std::int32_t height, int bpp, int compression, const Bytes& palette,
              const Bytes& data, std::uint32_t paletteCount = 0, const std::vector<std::uint32_t>& masks = {}) {
  // 14 bytes of file header and 40 of info header, all zero. Fields not written below, such as the
  // image size at 34 and the resolutions at 38 and 42, stay zero.
  Bytes b(54);
  b[0] = 'B';
  b[1] = 'M';
  // Channel masks stand between the header and the palette, four bytes each, so three of them move
  // the pixel data from 54 to 66.
  for (auto m : masks) {
    b.resize(b.size() + 4);
    Put32(b, b.size() - 4, m);
  }
  b.insert(b.end(), palette.begin(), palette.end());
  // Taken once masks and palette are in and before the rows are added. With a two-color palette of
  // 8 bytes it is 62.
  const std::size_t offset = b.size();
  b.insert(b.end(), data.begin(), data.end());
  // The file size can be written only now, when nothing more is appended.
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  Put32(b, 10, static_cast<std::uint32_t>(offset));
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<std::uint32_t>(width));
  // A negative height marks a top-down file and is stored as two's complement: -1 becomes FF FF FF
  // FF.
  Put32(b, 22, static_cast<std::uint32_t>(height));
  Put16(b, 26, 1);
  // The depth is written unchecked, which lets a test ask for one that does not exist, such as 7.
  Put16(b, 28, static_cast<std::uint32_t>(bpp));
  Put32(b, 30, static_cast<std::uint32_t>(compression));
  // The count is independent of the palette bytes really given, so a test can make the two
  // disagree. Zero stands for as many colors as the depth allows.
  Put32(b, 46, paletteCount);
  return b;
}

// The cases pin how many bytes a format needs: two for BMP, three for JPEG, four for PNG and TIFF,
// while GIF is unknown at three and known at six. For TIFF the byte order mark and the 42 must
// agree, so II followed by 00 2A is unknown.
TEST_F(ImageReadersTest, FormatTestJudgesTheFirstBytesItReads) {
  const struct {
    Bytes bytes;
    std::int32_t format;
  } cases[] = {
      {{'B', 'M', 0, 0, 0}, img::kFormatBmp},
      {{'B', 'M'}, img::kFormatBmp},
      {{'B', 'A', 0, 0}, img::kFormatUnknown},
      {{'G', 'I', 'F', '8', '7', 'a'}, img::kFormatGif},
      {{'G', 'I', 'F', '8', '9', 'a'}, img::kFormatGif},
      {{'G', 'I', 'F'}, img::kFormatUnknown},
      {{'I', 'I', 0x2A, 0x00}, img::kFormatTiff},
      {{'M', 'M', 0x00, 0x2A}, img::kFormatTiff},
      {{'I', 'I', 0x00, 0x2A}, img::kFormatUnknown},
      {{0xFF, 0xD8, 0xFF, 0xE0}, img::kFormatJpeg},
      {{0xFF, 0xD8, 0xFF, 0xDB}, img::kFormatJpeg},
      {{0xFF, 0xD8, 0xFF}, img::kFormatJpeg},
      {{0xFF, 0xD8}, img::kFormatUnknown},
      {{0x89, 'P', 'N', 'G'}, img::kFormatPng},
      {{0x89, 'P', 'N'}, img::kFormatUnknown},
      {{'B'}, img::kFormatUnknown},
      {{}, img::kFormatUnknown},
      {{'%', 'P', 'D', 'F'}, img::kFormatUnknown},
  };
  int n = 0;
  for (const auto& c : cases) {
    // One file per case. The counter has already moved on when a failure is reported, hence the n
    // - 1 in the message.
    const std::string path = TempPath("sniff" + std::to_string(n++));
    WriteFile(path, c.bytes);
    const auto format = WithEngineFile(path, [](kestrel::ASFile f) {
      const auto result = img::SniffImageFormat(f);
      // The test must put the file position back to the start, since the reader chosen next begins
      // with the same bytes.
      EXPECT_EQ(kestrel::binding::OrbiSupport::FileGetPos(f), 0);
      return result;
    });
    EXPECT_EQ(format, c.format) << "case " << n - 1;
  }
  // The first letter alone is that of a bitmap. The whole import is run here, to show the error an
  // unknown format ends in.
  EXPECT_EQ(Refusal({'B', 'A', 'D', '!'}, "notimage"),
            "This image file is not of the proper type to be imported or cannot be read properly.");
}

// Files ImageMagick writes, read as it reads them.
TEST_F(ImageReadersTest, BmpFilesDecodeAsImageMagickDecodesThem) {
  // 13 pixels make rows that need padding to four bytes at each depth: 2 to 4 bytes at 1 bit, 7 to
  // 8 at 4 bits, 13 to 16 at 8 bits and 39 to 40 at 24 bits. A padding mistake would shift the
  // rows, and the off-center rectangle shows a flip.
  const char* source = "-size 13x7 gradient:red-blue -fill green -draw 'rectangle 2,1 5,4'";
  const struct {
    const char* name;
    const char* options;
  } cases[] = {
      {"b1.bmp", "-colors 2 -type palette BMP3:"},     {"b4.bmp", "-colors 16 -type palette BMP3:"},
      {"b8.bmp", "-colors 200 -type palette BMP3:"},   {"b8rle.bmp", "-colors 200 -type palette -compress RLE BMP3:"},
      {"b24.bmp", "BMP3:"},                            {"b24-os2.bmp", "BMP2:"},
      {"b24-topdown.bmp", "-define bmp:top-down=true BMP3:"},
  };
  for (const auto& c : cases) {
    const std::string path = TempPath(c.name);
    Shell(std::string("convert ") + source + " " + c.options + "'" + path + "'");
    const DecodedImage image = ReadImage(path);
    EXPECT_EQ(image.width, 13) << c.name;
    EXPECT_EQ(image.height, 7) << c.name;
    EXPECT_EQ(image.family, ImageColorFamily::RGB);
    // The filter names how the samples are to be stored. As encoded is false, the data are still
    // plain samples, not a Flate stream.
    EXPECT_EQ(image.filter, "FlateDecode");
    EXPECT_FALSE(image.encoded);
    EXPECT_EQ(Expanded(image), MagickSamples(path, "rgb")) << c.name;
    // Without a resolution a pixel is one unit wide, 72 to the inch.
    EXPECT_EQ(image.naturalWidth, 13);
  }
}

TEST_F(ImageReadersTest, BmpBitFieldsAndRunLengthCodes) {
  // 16 bits, default 5-5-5 masks: all bits set gives 248; 2 x 2 bottom-up.
  {
    // Little-endian pixels, bottom row first: 7FFF white and 7C00 red, then 001F blue and 03E0
    // green. The result is top-down, so blue and green lead. A full channel is 31 shifted left by
    // 3, which is 248, and is not stretched to 255.
    const Bytes data = {0xFF, 0x7F, 0x00, 0x7C, 0x1F, 0x00, 0xE0, 0x03};
    WriteFile(TempPath("b16"), MakeBmp(2, 2, 16, 0, {}, data));
    const DecodedImage image = ReadImage(TempPath("b16"));
    const Bytes expected = {0, 0, 248, 0, 248, 0, 248, 248, 248, 248, 0, 0};
    EXPECT_EQ(image.data, expected);
  }
  // 32 bits with explicit masks, a top-down file.
  {
    // The first pixel is 0x00302010. The masks take 30 as red, 20 as green and 10 as blue, so the
    // bytes come out reversed and the fourth is dropped.
    Bytes data = {0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0x00};
    WriteFile(TempPath("b32"), MakeBmp(2, -1, 32, 3, {}, data, 0, {0xFF0000, 0x00FF00, 0x0000FF}));
    const DecodedImage image = ReadImage(TempPath("b32"));
    const Bytes expected = {0x30, 0x20, 0x10, 0x60, 0x50, 0x40};
    EXPECT_EQ(image.data, expected);
  }
  // RLE8 with an end of line and a delta; RLE4 runs packed by nibbles.
  {
    Bytes palette;
    // A grey ramp in which entry i is the color i, i, i, so the expected samples show the decoded
    // indices directly.
    for (int i = 0; i < 256; ++i) palette.insert(palette.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0});
    // Row 0 (bottom): 2 x 0x41, end of line; row 1: delta right 1, 1 x 0x42, end of bitmap.
    const Bytes rle = {0x02, 0x41, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x01, 0x42, 0x00, 0x01};
    WriteFile(TempPath("rle8"), MakeBmp(3, 2, 8, 1, palette, rle));
    const DecodedImage image = ReadImage(TempPath("rle8"));
    // Top row first: the delta skips one pixel, 42 follows and the rest of the row is not coded.
    // The bottom row has two pixels of 41 and then an end of line. Pixels that no code reaches
    // come out as index 0.
    const Bytes expected = {0, 0, 0, 0x42, 0x42, 0x42, 0, 0, 0, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0, 0, 0};
    EXPECT_EQ(image.data, expected);
  }
  {
    // The decoder is called directly here. Of the header only the width, height and compression
    // are set, the other fields being zero.
    kestrel::bmp::BmpHeader header{};
    header.width = 6;
    header.height = 1;
    header.compression = 1;
    // A run of three 41, then three literal bytes and a 00 that pads them to an even count, then
    // the end of the bitmap. A decoder that did not skip the pad would take 00 00 for an end of
    // line.
    const Bytes rle8 = {0x03, 0x41, 0x00, 0x03, 0x42, 0x43, 0x44, 0x00, 0x00, 0x01};
    Bytes out(8, 0xEE);
    // The result is the number of bytes written. The row has 6, not 8, so rows are not padded to
    // four bytes here.
    EXPECT_EQ(kestrel::bmp::BmpDecodeRunLength(rle8.data(), rle8.size(), out.data(), out.size(), &header), 6);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{0x41, 0x41, 0x41, 0x42, 0x43, 0x44}));
    header.width = 5;
    header.compression = 2;
    // The run of three alternates the nibbles A, B, A and the run of two gives C, D. Five pixels
    // fill two and a half bytes, AB AC D0, with the last low nibble zero.
    const Bytes rle4 = {0x03, 0xAB, 0x02, 0xCD, 0x00, 0x01};
    EXPECT_EQ(kestrel::bmp::BmpDecodeRunLength(rle4.data(), rle4.size(), out.data(), out.size(), &header), 3);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{0xAB, 0xAC, 0xD0}));
    // Runs past the last row do not fit.
    header.height = 1;
    header.width = 2;
    // The first run fills the only row, the end of line moves to a second one, and the next run
    // has nowhere to go. The buffer still has room for it, so the height is what stops the
    // decoder.
    const Bytes over = {0x02, 0x11, 0x00, 0x00, 0x02, 0x22};
    EXPECT_EQ(kestrel::bmp::BmpDecodeRunLength(over.data(), over.size(), out.data(), out.size(), &header),
              kestrel::bmp::kBmpOutOfSpace);
  }
  // Zero and -7 have no text of their own and share the general one, so a caller always gets a
  // printable string for them.
  EXPECT_STREQ(kestrel::bmp::BmpErrorText(0), "BMP module: Unknown error code.");
  EXPECT_STREQ(kestrel::bmp::BmpErrorText(-7), "BMP module: Unknown error code.");
}

TEST_F(ImageReadersTest, CraftedBmpFilesAreRefused) {
  // Two palette entries of four bytes, black and white.
  const Bytes palette2 = {0, 0, 0, 0, 255, 255, 255, 0};
  // One row of a 1-bit image, padded to four bytes. The top bit is the first pixel, so 0x80 names
  // color 1.
  const Bytes row = {0x80, 0, 0, 0};
  // Most of the refusals come from the header check. It must stop INT32_MIN, which has no positive
  // counterpart in 32 bits, before the height is negated, and a palette count of 3 at a depth of 1
  // bit, which can name only two colors.
  const std::string header = "BMP module: BMP header is not valid.; DEBUG INFO: readBMPHeader";
  const struct {
    const char* name;
    Bytes bytes;
    std::string message;
  } cases[] = {
      {"zero-width", MakeBmp(0, 1, 1, 0, palette2, row), header},
      {"zero-height", MakeBmp(1, 0, 1, 0, palette2, row), header},
      {"least-height", MakeBmp(1, INT32_MIN, 1, 0, palette2, row), header},
      {"huge", MakeBmp(0x7FFFFFFF, 0x7FFFFFFF, 24, 0, {}, row),
       "BMP module: memory allocation failure.; DEBUG INFO: readBMPHeader"},
      {"palette-2^31", MakeBmp(1, 1, 1, 0, palette2, row, 0x80000000u), header},
      {"palette-past-depth", MakeBmp(1, 1, 1, 0, palette2, row, 3), header},
      {"index-past-palette", MakeBmp(1, 1, 1, 0, palette2, {0x80, 0, 0, 0}, 1),
       "BMP module: a pixel names a color the palette does not have."},
      {"rows-missing", MakeBmp(4, 4, 24, 0, {}, Bytes(16, 1)),
       "-3: BMP module: Failed during read procedure call."},
      {"rle-past-end", MakeBmp(2, 1, 8, 1, Bytes(1024, 0), {0x02, 0x01, 0x00, 0x00, 0x02, 0x01}),
       "-5: BMP module: buffer is out of space."},
      {"depth-7", MakeBmp(1, 1, 7, 0, {}, row), header},
      {"header-124", [] {
         // A valid 1 x 1 file in which only the header's own size is changed, so nothing else can
         // be the cause of the refusal.
         Bytes b = MakeBmp(1, 1, 24, 0, {}, Bytes(4, 0));
         Put32(b, 14, 124);
         return b;
       }(), header},
      {"short", Bytes{'B', 'M', 0, 0, 0, 0}, header},
  };
  // The whole text is compared, which also fixes which check answers. "rows-missing" has 16 of its
  // 48 bytes, passes the header check and fails only when the rows are read.
  for (const auto& c : cases) EXPECT_EQ(Refusal(c.bytes, c.name), c.message) << c.name;
  // A file cut short: the offset of the pixel data past the end.
  Bytes cut = MakeBmp(4, 4, 24, 0, {}, Bytes(64, 1));
  // The offset and the claimed file size agree with each other, 100000 + 64. Only the real length
  // of 118 bytes shows that the pixels are not there.
  Put32(cut, 10, 100000);
  Put32(cut, 2, 100064);
  EXPECT_FALSE(Refusal(cut, "offset-past-end").empty());
}

TEST_F(ImageReadersTest, PngFilesDecodeAsImageMagickDecodesThem) {
  // 17 pixels leave spare bits in the rows of low depth: 17 bits in 3 bytes, 34 bits in 5 and 68
  // bits in 9.
  const char* source = "-size 17x9 gradient:yellow-navy -fill red -draw 'circle 8,4 8,1'";
  // kept: the file's compressed rows are stored as they are, with the PNG
  // predictors; the others are decoded by libpng.
  const struct {
    const char* name;
    const char* options;
    int bits;
    ImageColorFamily family;
    bool mask;
    bool kept;
  } cases[] = {
      {"g1.png", "-colorspace gray -depth 1 -define png:color-type=0 -define png:bit-depth=1 PNG:", 1, ImageColorFamily::Gray, false, true},
      {"g2.png", "-colorspace gray -depth 2 -define png:color-type=0 -define png:bit-depth=2 PNG:", 2, ImageColorFamily::Gray, false, true},
      {"g4.png", "-colorspace gray -depth 4 -define png:color-type=0 -define png:bit-depth=4 PNG:", 4, ImageColorFamily::Gray, false, true},
      {"g8.png", "-colorspace gray -depth 8 -define png:color-type=0 PNG:", 8, ImageColorFamily::Gray, false, true},
      {"g16.png", "-colorspace gray -depth 16 -define png:color-type=0 PNG:", 8, ImageColorFamily::Gray, false, false},
      {"rgb8.png", "PNG24:", 8, ImageColorFamily::RGB, false, true},
      {"rgb16.png", "-depth 16 PNG48:", 8, ImageColorFamily::RGB, false, false},
      {"rgba.png", "-alpha set -channel a -fx 'i/w' +channel PNG32:", 8, ImageColorFamily::RGB, true, false},
      {"rgba16.png", "-alpha set -channel a -fx 'j/h' +channel PNG64:", 8, ImageColorFamily::RGB, true, false},
      {"ga.png", "-colorspace gray -alpha set -channel a -fx 'i/w' +channel -define png:color-type=4 PNG:", 8,
       ImageColorFamily::Gray, true, false},
      {"palette.png", "-colors 12 PNG8:", 8, ImageColorFamily::RGB, false, false},
      {"p1.png", "-colors 2 -define png:color-type=3 -define png:bit-depth=1 PNG8:", 8, ImageColorFamily::RGB, false, false},
      {"p2.png", "-colors 4 -define png:color-type=3 -define png:bit-depth=2 PNG8:", 8, ImageColorFamily::RGB, false, false},
      {"p4.png", "-colors 12 -define png:color-type=3 -define png:bit-depth=4 PNG8:", 8, ImageColorFamily::RGB, false, false},
      {"interlaced.png", "-interlace PNG PNG24:", 8, ImageColorFamily::RGB, false, false},
  };
  for (const auto& c : cases) {
    const std::string path = TempPath(c.name);
    Shell(std::string("convert ") + source + " " + c.options + "'" + path + "'");
    const DecodedImage image = ReadImage(path);
    EXPECT_EQ(image.width, 17) << c.name;
    EXPECT_EQ(image.height, 9) << c.name;
    // Rows that are not kept come out with 8 bits: 16-bit samples are reduced, and palette indices
    // of 1, 2 or 4 bits are replaced by their colors.
    EXPECT_EQ(image.bitsPerComponent, c.bits) << c.name;
    EXPECT_EQ(image.family, c.family) << c.name;
    // A mask must be there exactly when the file has an alpha channel, so opaque files must not
    // get one.
    EXPECT_EQ(image.mask.empty(), !c.mask) << c.name;
    EXPECT_EQ(image.encoded, c.kept) << c.name;
    // One step of difference is allowed for the rounding when 16-bit samples are cut to 8. Grey
    // images are compared as RGB too, as Expanded makes three samples of one.
    EXPECT_LE(MaxDifference(Expanded(image), MagickSamples(path, "rgb")), 1) << c.name;
    if (c.mask) {
      EXPECT_LE(MaxDifference(image.mask, MagickSamples(path, "gray", "-alpha extract")), 1) << c.name;
    }
  }
}

// Kept rows are what libpng decodes; files whose rows do not check out, or
// that libpng corrects, are read through libpng as before.
TEST_F(ImageReadersTest, PngRowsKeptOnlyWhenTheyInflateToTheImage) {
  const std::string path = TempPath("keep.png");
  Shell("convert -size 31x23 -seed 3 plasma:olive-pink -depth 8 PNG24:'" + path + "'");
  const Bytes base = ReadFileBytes(path);
  const DecodedImage kept = ReadImage(path);
  // The rest of the test changes this file and asks whether its rows are still kept, which means
  // something only if they were kept to begin with.
  ASSERT_TRUE(kept.encoded);
  // What a PDF reader needs to undo the row filters. A row is 31 x 3 = 93 bytes plus the filter
  // byte in front, and a wrong value here would shift the rows after the first.
  const std::vector<std::pair<std::string, std::int32_t>> params = {
      {"Predictor", 15}, {"Colors", 3}, {"BitsPerComponent", 8}, {"Columns", 31}};
  // Must hold before the loop, which indexes both lists by the same number.
  ASSERT_EQ(kept.decodeParams.size(), params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    EXPECT_EQ(kept.decodeParams[i].key, params[i].first);
    EXPECT_EQ(kept.decodeParams[i].value, params[i].second);
  }
  // Finds the chunk's type, not its start: the length stands in the four bytes before and the
  // compressed data begin four bytes after. Zero means that no such chunk was found, and the
  // assertion below stops the test then.
  const std::size_t idat = [&] {
    for (std::size_t i = 0; i + 4 < base.size(); ++i) {
      if (std::memcmp(&base[i], "IDAT", 4) == 0) return i;
    }
    return std::size_t{0};
  }();
  ASSERT_GT(idat, 4u);
  const Bytes samples = RawSamples(kept);

  // Cut anywhere, the file is refused with libpng's error; no half image is kept.
  for (std::size_t n = idat; n < base.size(); n += 7) {
    EXPECT_NE(Refusal(Bytes(base.begin(), base.begin() + n), "png-cut").find("libpng: "), std::string::npos) << n;
  }
  // A damaged byte inside the compressed rows: refused, or decoded by libpng
  // as it decodes it; never kept.
  for (std::size_t at : {idat + 8, idat + 40, idat + 200}) {
    Bytes damaged = base;
    // Exclusive or with a nonzero value changes the byte whatever it was.
    damaged[at] ^= 0x5A;
    const std::string name = TempPath("png-damaged");
    WriteFile(name, damaged);
    // Both outcomes are accepted, since it depends on the damage whether libpng can go on. The one
    // failure is an image that still carries the file's own compressed rows.
    try {
      EXPECT_FALSE(ReadImage(name).encoded) << at;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("libpng: "), std::string::npos) << at;
    }
  }
  // A gamma libpng corrects (1.0 against the screen's 2.2) is applied by it.
  Bytes gamma = base;
  // Length 4, type gAMA, value 0x000186A0 = 100000, which stands for 1.0 because PNG stores gamma
  // times 100000, and four zero bytes as the CRC.
  const Bytes chunk = {0, 0, 0, 4, 'g', 'A', 'M', 'A', 0, 1, 0x86, 0xA0, 0, 0, 0, 0};
  // 8 bytes of signature and 25 of IHDR (length, type, 13 bytes of data, CRC) make 33. The chunk
  // has to stand before the image data to count.
  gamma.insert(gamma.begin() + 33, chunk.begin(), chunk.end());  // after IHDR; its CRC is not checked
  WriteFile(TempPath("gamma.png"), gamma);
  const DecodedImage corrected = ReadImage(TempPath("gamma.png"));
  EXPECT_FALSE(corrected.encoded);
  EXPECT_NE(corrected.data, samples);
  // The screen's own gamma changes nothing, and the rows are kept.
  Bytes same = gamma;
  // The value of the inserted chunk starts at 33 + 8 = 41. The four bytes become 0000B18F, or
  // 1/2.2 times 100000.
  same[41] = 0;
  same[42] = 0;
  same[43] = 0xB1;
  same[44] = 0x8F;  // 45455
  WriteFile(TempPath("same-gamma.png"), same);
  const DecodedImage plain = ReadImage(TempPath("same-gamma.png"));
  EXPECT_TRUE(plain.encoded);
  // Compared after undoing the compression and the row filters, so the check is on samples and not
  // on the stored bytes.
  EXPECT_EQ(RawSamples(plain), samples);
}

TEST_F(ImageReadersTest, PngTransparencyResolutionAndProfile) {
  // A palette image with a transparent color comes out over white.
  const std::string trns = TempPath("trns.png");
  // The left four columns are blue and the right four transparent, so half of the result must be
  // white.
  Shell("convert -size 8x8 xc:none -fill blue -draw 'rectangle 0,0 3,7' PNG8:'" + trns + "'");
  DecodedImage image = ReadImage(trns);
  // The transparent color is already mixed with white, so no mask may come along as well.
  EXPECT_TRUE(image.mask.empty());
  EXPECT_EQ(Expanded(image), MagickSamples(trns, "rgb", "-background white -flatten"));

  // Pixels per metre place the image; another unit does not.
  const std::string dense = TempPath("dense.png");
  Shell("convert -size 40x20 xc:gray -units PixelsPerInch -density 144 '" + dense + "'");
  image = ReadImage(dense);
  // 40 pixels at 144 per inch are 40 x 72 / 144 = 20. PNG keeps whole pixels per metre, 5669
  // instead of 5669.29, hence the tolerance.
  EXPECT_NEAR(image.naturalWidth, 20, 0.05);
  EXPECT_NEAR(image.naturalHeight, 10, 0.05);
  Bytes bytes = ReadFileBytes(dense);
  // From the chunk's type, 4 bytes on is the horizontal density, 8 the vertical one and 12 the
  // unit. The loop's bound keeps that last byte inside the file.
  for (std::size_t i = 0; i + 12 < bytes.size(); ++i) {
    if (std::memcmp(&bytes[i], "pHYs", 4) == 0) bytes[i + 12] = 0;  // unit unknown; the CRC is not checked
  }
  WriteFile(dense, bytes);
  image = ReadImage(dense);
  // The density is still in the file but has no unit, so the width falls back to one unit per
  // pixel.
  EXPECT_EQ(image.naturalWidth, 40);

  // An embedded profile comes along.
  const std::string icc = TempPath("icc.png");
  // The profile is taken from the machine that runs the test and must be installed at this path.
  Shell("convert -size 4x4 xc:red -profile /usr/share/color/icc/sRGB.icc '" + icc + "'");
  image = ReadImage(icc);
  // An ICC header alone is 128 bytes long, so this asks only whether a profile arrived, not which
  // one.
  EXPECT_GT(image.icc.size(), 100u);
}

TEST_F(ImageReadersTest, CraftedPngFilesAreRefused) {
  const std::string path = TempPath("base.png");
  Shell("convert -size 30x20 gradient:red-blue PNG24:'" + path + "'");
  const Bytes base = ReadFileBytes(path);
  // IHDR's width and height at bytes 16 and 20 (CRCs are not checked).
  const auto withSize = [&](std::uint32_t w, std::uint32_t h) {
    Bytes b = base;
    // PNG numbers have the most significant byte first: 100000 is written as 00 01 86 A0.
    for (int i = 0; i < 4; ++i) {
      b[16 + i] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
      b[20 + i] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
    }
    return b;
  };
  // rfind with position 0 looks only at the start, so this is a test for the prefix. Here libpng
  // itself refuses the size.
  EXPECT_EQ(Refusal(withSize(0x7FFFFFFF, 0x7FFFFFFF), "png-huge").rfind("libpng: ", 0), 0u);
  // libpng accepts this size, so the reader's own budget has to stop it: 100000 x 100000 pixels of
  // three bytes are 30 GB.
  EXPECT_EQ(Refusal(withSize(100000, 100000), "png-budget"), "The image is too large to be imported.");
  EXPECT_EQ(Refusal(withSize(0, 5), "png-zero").rfind("libpng: ", 0), 0u);
  // A text chunk that claims 352 MiB, in a file of 90 bytes.
  const Bytes text = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d, 'I', 'H', 'D', 'R', 0, 0, 0, 9,
                      0, 0, 0, 6, 2, 0, 0, 0, 1, 0x09, 0x1b, 0x15, 0x52, 0x16, 0, 0, 0, 't', 'E', 'X', 't', 'd',
                      'a', 'f', 'y', 0, '2', '0', '2', '6', 0x2d, 0x31, 0x32, 0x41, 0x54, 0x08, 0xd7, 0x63, 0x60, 0xc0,
                      0x0b, 0, 0, 0x1f, 0, 0xee, 0, 0, 0, 0, 'P', 'D', 'F', 'd', 0x82};
  // The claimed length is above the allocation limit set for the sanitizer build, so taking memory
  // for it before checking would fail there.
  EXPECT_EQ(Refusal(text, "png-text").rfind("libpng: ", 0), 0u);
  // Cut at many points: every cut is an error, none a crash.
  for (std::size_t n = 4; n < base.size(); n += 7) {
    EXPECT_EQ(Refusal(Bytes(base.begin(), base.begin() + n), "png-cut").rfind("libpng: ", 0), 0u) << n;
  }
}

// The JPEG decoded back from what the reader keeps.
Bytes DecodeJpegData(const DecodedImage& image, const std::string& map) {
  const std::string path = TempPath("kept.jpg");
  // The kept data are a complete JPEG file of their own, so they can be written out as they are
  // and given to ImageMagick.
  WriteFile(path, image.data);
  return MagickSamples(path, map);
}

TEST_F(ImageReadersTest, JpegFilesKeepOrRecompressTheirData) {
  const char* source = "-size 64x48 plasma:red-blue -seed 5";
  const struct {
    const char* name;
    const char* options;
    ImageColorFamily family;
    const char* map;
    bool exact;  // coefficients copied
  } cases[] = {
      {"baseline.jpg", "-quality 85", ImageColorFamily::RGB, "rgb", true},
      {"gray.jpg", "-colorspace gray -quality 90", ImageColorFamily::Gray, "gray", true},
      {"progressive.jpg", "-interlace JPEG -quality 80", ImageColorFamily::RGB, "rgb", false},
      {"cmyk.jpg", "-colorspace CMYK -quality 90", ImageColorFamily::CMYK, "cmyk", false},
  };
  for (const auto& c : cases) {
    const std::string path = TempPath(c.name);
    Shell(std::string("convert ") + source + " " + c.options + " '" + path + "'");
    const DecodedImage image = ReadImage(path);
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 48);
    EXPECT_EQ(image.family, c.family) << c.name;
    EXPECT_EQ(image.filter, "DCTDecode");
    EXPECT_TRUE(image.encoded);
    EXPECT_FALSE(image.warnings);
    // ImageMagick decodes both the file and the kept data. With the same decoder on both sides,
    // copied coefficients must give identical samples.
    const Bytes original = MagickSamples(path, c.map);
    const Bytes kept = DecodeJpegData(image, c.map);
    if (c.exact) {
      EXPECT_EQ(kept, original) << c.name;
    } else {
      // Progressive and CMYK files are compressed again, which loses a little, so only closeness
      // can be asked.
      EXPECT_GT(Psnr(kept, original), 30) << c.name;
    }
  }
}

TEST_F(ImageReadersTest, JpegResolutionAndWarnings) {
  const std::string dense = TempPath("dense.jpg");
  Shell("convert -size 600x600 xc:white -units PixelsPerInch -density 300 '" + dense + "'");
  DecodedImage image = ReadImage(dense);
  // 600 pixels at 300 per inch are two inches, or 144 units.
  EXPECT_NEAR(image.naturalWidth, 144, 0.01);
  EXPECT_NEAR(image.naturalHeight, 144, 0.01);

  // Exif resolution as a fraction: 600/2 pixels per inch.
  const std::string exif = TempPath("exif.jpg");
  Shell("convert -size 300x150 xc:white -strip '" + exif + "'");
  Bytes b = ReadFileBytes(exif);
  // Replace the JFIF marker by an Exif one: II, IFD at 8, two RATIONAL entries.
  Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0};
  const auto entry = [&](std::uint16_t tag, std::uint32_t at) {
    // Type 5 is a fraction, count 1. The value does not fit the entry, so its offset is stored, in
    // one byte, which limits it to 255.
    tiff.insert(tiff.end(), {std::uint8_t(tag), std::uint8_t(tag >> 8), 5, 0, 1, 0, 0, 0, std::uint8_t(at), 0, 0, 0});
  };
  // The fractions follow the header (8), the count (2), two entries (24) and the link to the next
  // directory (4): 38, and 8 more for the second. Offsets count from the II and not from the start
  // of the segment.
  entry(0x011A, 38);
  entry(0x011B, 46);
  tiff.insert(tiff.end(), {0, 0, 0, 0});
  // 0x0258 is 600, over 2, for both directions. No unit is given, and inches are assumed: 300
  // pixels at 300 per inch are 72 units and 150 are 36.
  tiff.insert(tiff.end(), {0x58, 0x02, 0, 0, 2, 0, 0, 0, 0x58, 0x02, 0, 0, 2, 0, 0, 0});
  Bytes app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  // A segment's length has its high byte first and counts itself but not the two marker bytes: 64
  // - 2 = 62 here.
  app1[2] = static_cast<std::uint8_t>((app1.size() - 2) >> 8);
  app1[3] = static_cast<std::uint8_t>(app1.size() - 2);
  // The old segment comes right after the two bytes that start the file, so its length is at 4 and
  // 5. As it includes those two bytes, the segment ends at 4 + length.
  const std::size_t app0Length = (b[4] << 8) | b[5];
  Bytes withExif(b.begin(), b.begin() + 2);
  withExif.insert(withExif.end(), app1.begin(), app1.end());
  withExif.insert(withExif.end(), b.begin() + 4 + static_cast<std::ptrdiff_t>(app0Length), b.end());
  WriteFile(exif, withExif);
  image = ReadImage(exif);
  EXPECT_NEAR(image.naturalWidth, 72, 0.01);
  EXPECT_NEAR(image.naturalHeight, 36, 0.01);
  EXPECT_EQ(image.filter, "DCTDecode");

  // A cut but decodable file warns; an empty one is refused.
  const std::string cut = TempPath("cut.jpg");
  Shell("convert -size 64x64 plasma: -interlace JPEG '" + cut + "'");
  b = ReadFileBytes(cut);
  // A progressive file carries a coarse version of the whole picture early on, so two thirds of it
  // still give an image, but with a warning.
  b.resize(b.size() * 2 / 3);
  WriteFile(cut, b);
  image = ReadImage(cut);
  EXPECT_TRUE(image.warnings);
  // These three bytes are enough to be taken for a JPEG, so it is the JPEG reader that refuses
  // them.
  EXPECT_FALSE(Refusal({0xFF, 0xD8, 0xFF}, "empty.jpg").empty());
}

TEST_F(ImageReadersTest, JpegQualityEstimateMatchesImageMagick) {
  // Grey files carry one quantization table and color files usually two, so the estimate is tried
  // on both.
  for (const char* color : {"", "-colorspace gray"}) {
    // 91 qualities for each of the two kinds make 182 files, and every estimate must match
    // exactly, not just closely.
    for (int quality = 10; quality <= 100; quality += 1) {
      const std::string path = TempPath("q.jpg");
      Shell("convert -size 16x16 plasma: -seed 1 " + std::string(color) + " -quality " + std::to_string(quality) +
          " '" + path + "'");
      FILE* pipe = popen(("identify -format %Q '" + path + "'").c_str(), "r");
      ASSERT_NE(pipe, nullptr);
      int expected = -1;
      ASSERT_EQ(std::fscanf(pipe, "%d", &expected), 1);
      pclose(pipe);
      const Bytes bytes = ReadFileBytes(path);
      jpeg_decompress_struct info{};
      jpeg_error_mgr error{};
      // The error handler has to be in place before the decompressor is created, because creating
      // it can already report an error.
      info.err = jpeg_std_error(&error);
      jpeg_create_decompress(&info);
      // The library reads from this buffer without copying it, so bytes must live until the
      // decompressor is destroyed.
      jpeg_mem_src(&info, bytes.data(), bytes.size());
      // Reading the header loads the quantization tables the estimate works from. No pixels are
      // decoded.
      jpeg_read_header(&info, TRUE);
      EXPECT_EQ(img::EstimateJpegQuality(info).quality, expected) << color << " " << quality;
      jpeg_destroy_decompress(&info);
    }
  }
}

TEST_F(ImageReadersTest, CraftedJpegFilesAreRefused) {
  const std::string path = TempPath("base.jpg");
  Shell("convert -size 40x30 plasma: -seed 2 -quality 70 '" + path + "'");
  const Bytes base = ReadFileBytes(path);
  // The frame header's sizes, huge.
  Bytes huge = base;
  // Looks for the baseline frame marker FF C0. Behind it come two bytes of length and one of
  // precision, then the height at i + 5 and the width at i + 7, high byte first, so EA 60 is
  // 60000.
  for (std::size_t i = 2; i + 9 < huge.size(); ++i) {
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      huge[i + 5] = huge[i + 7] = 0xEA;  // 60000 by 60000
      huge[i + 6] = huge[i + 8] = 0x60;
      break;
    }
  }
  EXPECT_EQ(Refusal(huge, "jpeg-huge"), "The image is too large to be imported.");
  int refused = 0;
  // Starts at the three bytes that still count as JPEG. A cut in the picture data may be imported
  // with a warning, so not every cut has to be refused. What matters is that none crashes and that
  // some are.
  for (std::size_t n = 3; n < base.size(); n += 11) {
    refused += Refusal(Bytes(base.begin(), base.begin() + n), "jpeg-cut").empty() ? 0 : 1;
  }
  EXPECT_GT(refused, 0);
}

TEST_F(ImageReadersTest, GifFiles) {
  const std::string path = TempPath("a.gif");
  Shell("convert -size 19x11 gradient:orange-purple -colors 20 '" + path + "'");
  DecodedImage image = ReadImage(path);
  // GIF keeps its palette: the data are one index per pixel and the colors come separately.
  EXPECT_EQ(image.family, ImageColorFamily::Indexed);
  EXPECT_EQ(image.width, 19);
  EXPECT_EQ(Expanded(image), MagickSamples(path, "rgb"));
  EXPECT_EQ(image.naturalWidth, 19);
  // Interlaced rows come in four passes; 19 rows reach each pass's last.
  const std::string interlaced = TempPath("interlaced.gif");
  // The passes take rows 0, 8, 16, then 4, 12, then 2, 6, 10, 14, 18, then the odd rows up to 17.
  Shell("convert -size 7x19 gradient:navy-gold -colors 30 -interlace GIF '" + interlaced + "'");
  // 13 bytes of header, a table of 32 colors (30 rounded up to a power of two), 8 bytes of graphic
  // control extension and 9 into the image descriptor lead to its flags. Bit 0x40 says interlaced.
  // Without this check a plain file would pass unnoticed.
  ASSERT_EQ(ReadFileBytes(interlaced)[0x0D + 3 * 32 + 8 + 9] & 0x40, 0x40);  // after the GCE
  EXPECT_EQ(Expanded(ReadImage(interlaced)), MagickSamples(interlaced, "rgb"));

  // Images one pixel wide or high, the smallest that rows and passes can be. Only the absence of
  // an error is asked.
  for (const char* size : {"1x100", "100x1", "1x1"}) {
    const std::string thin = TempPath(std::string("thin") + size + ".gif");
    Shell(std::string("convert -size ") + size + " xc:red '" + thin + "'");
    EXPECT_NO_THROW(ReadImage(thin)) << size;
  }

  const Bytes base = ReadFileBytes(path);
  Bytes huge = base;
  // Width and height of the screen stand at 6 and 8, so this claims 65535 x 65535 pixels, over
  // four thousand million.
  huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;  // the logical screen
  EXPECT_EQ(Refusal(huge, "gif-huge"), "The image is too large to be imported.");
  Bytes zero = base;
  zero[6] = zero[7] = 0;
  EXPECT_EQ(Refusal(zero, "gif-zero"), "This is not a valid GIF file");
  // A complete header followed at once by the trailer: a well-formed file that holds no image.
  EXPECT_EQ(Refusal({'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}, "gif-none"),
            "Invalid File - is not a GIF file.");
  // Cut anywhere before the first image's last row ends, a file is refused;
  // only its trailer may be missing.
  for (std::size_t n = 13; n + 1 < base.size(); ++n) {
    EXPECT_EQ(Refusal(Bytes(base.begin(), base.begin() + n), "gif-cut"), "Invalid File - is not a GIF file.") << n;
  }
  EXPECT_EQ(Refusal(Bytes(base.begin(), base.end() - 1), "gif-cut"), "");
  // 27 bytes that claim 65535 x 2554 pixels, within the budget, with no
  // color table and 2 bytes of their pixels: refused at the speed of
  // copying them.
  const Bytes claim = {'G', 'I', 'F', '8', '9', 'a', 0xff, 0xff, 0xff, 0x0d, 0, 0, 0, 0x2c,
                       0, 0, 0, 0, 0xff, 0xff, 0xfa, 0x09, 0, 0x07, 0x10, 0x2c, 0};
  // The sub-block announces 16 bytes and 2 follow. The refusal must not wait until some 167
  // million pixels have been filled in.
  EXPECT_EQ(Refusal(claim, "gif-claim"), "Invalid File - is not a GIF file.");
  // Complete, with no color table: the indices over a black table.
  const Bytes bare = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0, 0, 0, 0x2c, 0, 0, 0, 0,
                      2, 0, 1, 0, 0, 0x02, 0x02, 0x4c, 0x0a, 0, 0x3b};
  WriteFile(TempPath("gif-bare"), bare);
  image = ReadImage(TempPath("gif-bare"));
  EXPECT_EQ(image.width, 2);
  // 4C 0A holds the 3-bit codes 4, 1, 1, 5, lowest bits first: clear, two pixels of index 1, end.
  EXPECT_EQ(image.data, (Bytes{1, 1}));
  EXPECT_EQ(image.palette, Bytes(256 * 3, 0));
  // An image reaching past its screen.
  Bytes past = bare;
  // Byte 13 is the 2C that starts the image descriptor, so 14 is the low byte of its left edge.
  past[14] = 1;  // left 1 + width 2 > screen 2
  EXPECT_EQ(Refusal(past, "gif-past"), "Invalid File - is not a GIF file.");
}

// A 4 x 1 GIF with a table of four colors whose LZW data are the given
// codes, each of the given width, packed as GIF packs them (least
// significant bit first) into one sub-block.
Bytes GifOfCodes(const std::vector<std::pair<unsigned, int>>& codes) {
  // The screen is 4 x 1, and the flags 0x81 announce a table of 2 to the power 1 + 1, or four,
  // colors.
  Bytes b = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 1, 0, 0x81, 0, 0};
  for (int i = 0; i < 4; ++i) b.insert(b.end(), {static_cast<std::uint8_t>(60 * i), 0, 0});
  // Image descriptor for the full screen without a table of its own. The last byte is the minimum
  // code size 2, which makes 4 the clear code, 5 the end code and 3 bits the first width.
  b.insert(b.end(), {0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0, 2});
  Bytes data;
  std::uint32_t bits = 0;
  int held = 0;
  for (const auto& [code, width] : codes) {
    // A new code goes above the bits still waiting: 4, 1 and 1 at 3 bits give 4 + 8 + 64 = 0x4C as
    // the first byte and leave one bit over. Fewer than 8 bits wait at this point, so 32 are
    // plenty.
    bits |= code << held;
    held += width;
    for (; held >= 8; held -= 8, bits >>= 8) data.push_back(static_cast<std::uint8_t>(bits));
  }
  // The last byte is filled up with zero bits at its top.
  if (held > 0) data.push_back(static_cast<std::uint8_t>(bits));
  // One sub-block only, so the codes may take at most 255 bytes.
  b.push_back(static_cast<std::uint8_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  b.insert(b.end(), {0, 0x3B});
  return b;
}

// A GIF cut before its last row or whose LZW data are damaged is refused;
// no image with missing or made-up rows is made.
TEST_F(ImageReadersTest, GifDataCutOrDamagedIsRefused) {
  // Clear is 4 and end 5; codes grow to 4 bits once code 7 is defined.
  const struct {
    const char* name;
    // Pairs of code and width in bits. After the clear code, the second pixel code defines 6 and
    // the third 7, which widens the next code to 4 bits. Code 6 sent while it is being defined
    // stands for 1 1, so 1, 6, 1 makes four pixels. Code 7 at that place, or 9 when 8 is next,
    // names nothing.
    std::vector<std::pair<unsigned, int>> codes;
    const char* refusal;  // empty: imported as 1 1 1 1
  } cases[] = {
      {"whole", {{4, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 4}, {5, 4}}, ""},
      {"a code for the string being defined", {{4, 3}, {1, 3}, {6, 3}, {1, 3}, {5, 4}}, ""},
      {"a code naming no string", {{4, 3}, {1, 3}, {7, 3}, {1, 3}, {5, 4}}, "This is not a valid GIF file"},
      {"a code naming no string, after the table grew", {{4, 3}, {1, 3}, {1, 3}, {1, 3}, {9, 4}, {5, 4}},
       "This is not a valid GIF file"},
      {"a string code right after a clear", {{4, 3}, {6, 3}, {1, 3}, {1, 3}, {5, 4}}, "Invalid File - is not a GIF file."},
      {"the end code before the last pixel", {{4, 3}, {1, 3}, {1, 3}, {5, 3}}, "Invalid File - is not a GIF file."},
      // Three pixels in 15 bits: the last bit of the data makes no code.
      {"the data ending before the last pixel", {{4, 3}, {1, 3}, {1, 3}, {4, 3}, {1, 3}}, "Invalid File - is not a GIF file."},
  };
  for (const auto& c : cases) {
    const Bytes gif = GifOfCodes(c.codes);
    EXPECT_EQ(Refusal(gif, "gif-codes"), c.refusal) << c.name;
    // An import without an error is not enough: the pixels must be the ones the codes spell.
    if (*c.refusal == '\0') {
      WriteFile(TempPath("gif-codes"), gif);
      EXPECT_EQ(ReadImage(TempPath("gif-codes")).data, (Bytes{1, 1, 1, 1})) << c.name;
    }
  }
  // A photograph-like file of many sub-blocks: whole, it reads as
  // ImageMagick reads it; cut anywhere in its data, it is refused, also
  // when the cut is closed with a block terminator and a trailer.
  const std::string path = TempPath("plasma.gif");
  Shell("convert -size 200x150 -seed 3 plasma:red-blue -colors 200 '" + path + "'");
  // The whole file is read first, so that the refusals below can only come from the cut.
  EXPECT_EQ(Expanded(ReadImage(path)), MagickSamples(path, "rgb"));
  const Bytes base = ReadFileBytes(path);
  for (const double part : {0.1, 0.3, 0.5, 0.7, 0.9, 0.99}) {
    Bytes cut(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(base.size() * part));
    EXPECT_EQ(Refusal(cut, "gif-cut"), "Invalid File - is not a GIF file.") << part;
    // Closed like this, the file's blocks end properly and only the shortage of pixels gives the
    // cut away. Which message reports it is left open.
    cut.insert(cut.end(), {0, 0x3B});
    EXPECT_FALSE(Refusal(cut, "gif-cut").empty()) << part;
  }
}

// Size is the most the data may inflate to, and a longer result fails the check. A shorter one
// comes back with its real length, so the comparison made with it fails.
Bytes Inflate(const Bytes& data, std::size_t size) {
  Bytes out(size);
  uLongf length = size;
  EXPECT_EQ(uncompress(out.data(), &length, data.data(), data.size()), Z_OK);
  out.resize(length);
  return out;
}

// Before any test: libtiff is loaded by the first TIFF call, not with the
// library (this program does not link it either).
const bool g_tiffAtStart = testsupport::Loaded("libtiff.so.6");

TEST_F(ImageReadersTest, TiffPathsCompressionsAndPages) {
  // Looked up before the tests ran, because inside this test an earlier one may already have
  // loaded the library.
  EXPECT_FALSE(g_tiffAtStart);
  // 23 x 13 is no multiple of 16, so the tiled file has tiles that reach past the edges.
  const char* source = "-size 23x13 gradient:cyan-maroon -fill white -draw 'rectangle 3,2 9,8' -depth 8 -alpha off";
  const struct {
    const char* name;
    const char* options;
    const char* filter;
    // True when the file's own strip is stored untouched. Among these cases that takes LZW or zip,
    // no predictor and a single strip, which 100 rows per strip guarantee for 13 rows. The others
    // are decoded and marked for LZW.
    bool encoded;
    ImageColorFamily family;
  } cases[] = {
      {"none.tif", "-compress none", "LZWDecode", false, ImageColorFamily::RGB},
      {"lzw.tif", "-compress lzw -define tiff:predictor=1 -define tiff:rows-per-strip=100", "LZWDecode", true, ImageColorFamily::RGB},
      {"lzw-pred.tif", "-compress lzw -define tiff:predictor=2 -define tiff:rows-per-strip=100", "LZWDecode", false,
       ImageColorFamily::RGB},
      {"zip.tif", "-compress zip -define tiff:predictor=1 -define tiff:rows-per-strip=100", "FlateDecode", true, ImageColorFamily::RGB},
      {"strips.tif", "-compress zip -define tiff:rows-per-strip=2", "LZWDecode", false, ImageColorFamily::RGB},
      {"gray.tif", "-colorspace gray -compress lzw -define tiff:rows-per-strip=3", "LZWDecode", false,
       ImageColorFamily::Gray},
      {"tiles.tif", "-compress zip -define tiff:tile-geometry=16x16", "LZWDecode", false, ImageColorFamily::RGB},
      {"alpha.tif", "-alpha set -channel a -fx 'i/w' +channel -compress lzw", "LZWDecode", false,
       ImageColorFamily::RGB},
      {"cmyk.tif", "-colorspace CMYK -compress lzw", "LZWDecode", false, ImageColorFamily::CMYK},
      {"palette.tif", "-seed 3 +noise Gaussian -colors 64 -type palette", "LZWDecode", false, ImageColorFamily::RGB},
      // Its strip relies on the JPEGTables tag: PDF cannot read it alone.
      {"jpeg.tif", "-compress jpeg -define tiff:rows-per-strip=100", "LZWDecode", false, ImageColorFamily::RGB},
  };
  for (const auto& c : cases) {
    const std::string path = TempPath(c.name);
    Shell(std::string("convert ") + source + " " + c.options + " '" + path + "'");
    const DecodedImage image = ReadImage(path);
    EXPECT_TRUE(testsupport::Loaded("libtiff.so.6")) << c.name;
    EXPECT_EQ(image.width, 23) << c.name;
    EXPECT_EQ(image.height, 13) << c.name;
    EXPECT_EQ(image.filter, c.filter) << c.name;
    EXPECT_EQ(image.encoded, c.encoded) << c.name;
    EXPECT_EQ(image.family, c.family) << c.name;
    const char* map = c.family == ImageColorFamily::CMYK ? "cmyk" : "rgb";
    // Decoded samples are compared directly, and a kept zip strip after inflating it here. For a
    // kept LZW strip only the filter and the flag are checked.
    if (!image.encoded) {
      // Two JPEG decoders may round differently, so that file is allowed a larger difference.
      EXPECT_LE(MaxDifference(Expanded(image), MagickSamples(path, map)), std::string(c.name) == "jpeg.tif" ? 3 : 1)
          << c.name;
    } else if (image.filter == "FlateDecode") {
      EXPECT_EQ(Inflate(image.data, 23 * 13 * 3), MagickSamples(path, map)) << c.name;
    }
    if (std::string(c.name) == "alpha.tif") {
      // One sample per pixel, 299 in all. Asserted before the comparison with ImageMagick's alpha.
      ASSERT_EQ(image.mask.size(), 23u * 13u);
      EXPECT_LE(MaxDifference(image.mask, MagickSamples(path, "gray", "-alpha extract")), 1);
      bool colors = false;
      // The image has three components but its mask only one, so the mask needs parameters of its
      // own. With the image's 3 the mask would be decoded wrongly.
      for (const auto& p : image.maskParams) colors = colors || (p.key == "Colors" && p.value == 1);
      EXPECT_TRUE(colors);
    }
  }

  // Palettes of 4 bits and grey of 16 are depths the raster cannot give.
  for (const char* options : {"-colors 16 -type palette", "-colorspace gray -depth 16"}) {
    const std::string path = TempPath("depth.tif");
    Shell(std::string("convert ") + source + " " + options + " '" + path + "'");
    // The bytes are read before the same path is written again, so using one name twice does no
    // harm.
    EXPECT_EQ(Refusal(ReadFileBytes(path), "depth.tif"), "libtiff: Unsupported bit depth(TIFFTAG_BITSPERSAMPLE).")
        << options;
  }

  // Bilevel pages, decoded strip by strip; 0 is black in the samples.
  for (const char* photometric : {"min-is-white", "min-is-black"}) {
    const std::string fax = TempPath(std::string("fax-") + photometric + ".tif");
    Shell(std::string("convert ") + source + " -monochrome -compress group4 -define tiff:photometric=" + photometric +
        " '" + fax + "'");
    // The two settings store opposite bits for the same picture. The reader must even that out, so
    // that both files give the same image.
    const DecodedImage image = ReadImage(fax);
    EXPECT_EQ(image.bitsPerComponent, 1) << photometric;
    EXPECT_EQ(image.filter, "CCITTFaxDecode");
    EXPECT_EQ(Expanded(image), MagickSamples(fax, "rgb")) << photometric;
  }

  // Pages: the import reads the first, a collection all of them.
  const std::string pages = TempPath("pages.tif");
  // Three pages of different sizes, so that a wrong page or a wrong order shows in the width.
  Shell("convert -size 5x4 xc:red -size 6x3 xc:lime -size 7x2 xc:blue -depth 8 '" + pages + "'");
  EXPECT_EQ(ReadImage(pages).width, 5);
  const auto all = WithEngineFile(pages, [](kestrel::ASFile f) { return img::ReadTiff(f, "pages", true); });
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].width, 7);
  EXPECT_EQ(all[2].height, 2);
}

TEST_F(ImageReadersTest, TiffOrientationsAndResolution) {
  // The gradient tells top from bottom and the white corner left from right, so no two of the
  // eight orientations look alike.
  const char* source = "-size 5x3 gradient:red-blue -fill white -draw 'point 0,0' -depth 8 -alpha off";
  const char* names[] = {"", "TopLeft", "TopRight", "BottomRight", "BottomLeft",
                         "LeftTop", "RightTop", "RightBottom", "LeftBottom"};
  // The number is the value of the TIFF orientation tag and also the index into names, whose first
  // entry only keeps the place of 0.
  for (int o = 1; o <= 8; ++o) {
    const std::string path = TempPath("orient" + std::to_string(o) + ".tif");
    for (const char* compress : {"none", "lzw"}) {
      Shell(std::string("convert ") + source + " -compress " + compress + " -orient " + names[o] + " '" + path + "'");
      const DecodedImage image = ReadImage(path);
      // Raw RGB has no header, so the file's bytes are the samples to compare with.
      Shell("convert '" + path + "' -auto-orient -depth 8 rgb:'" + path + ".rgb'");
      const Bytes oriented = ReadFileBytes(path + ".rgb");
      // Orientations 5 to 8 swap the axes, and 5 x 3 becomes 3 x 5.
      EXPECT_EQ(image.width, o >= 5 ? 3 : 5) << o;
      EXPECT_LE(MaxDifference(Expanded(image), oriented), 1) << "orientation " << o << " " << compress;
    }
  }

  const std::string res = TempPath("res.tif");
  Shell("convert -size 200x100 xc:gray -depth 8 -units PixelsPerInch -density 100 '" + res + "'");
  const DecodedImage image = ReadImage(res);
  EXPECT_NEAR(image.naturalWidth, 144, 0.01);
  EXPECT_NEAR(image.naturalHeight, 72, 0.01);
}

TEST_F(ImageReadersTest, CraftedTiffFilesAreRefused) {
  const std::string path = TempPath("base.tif");
  Shell("convert -size 30x20 gradient:red-blue -compress lzw '" + path + "'");
  const Bytes base = ReadFileBytes(path);
  // A little-endian file with one directory of the given entries
  // (tag, type, count, value) and a strip of data after it.
  const auto makeTiff = [](std::vector<std::array<std::uint32_t, 4>> entries, const Bytes& strip) {
    // 8 bytes of header pointing to the directory at 8, and two for the number of entries, filled
    // in next.
    Bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};
    Put16(b, 8, static_cast<std::uint32_t>(entries.size()));
    for (const auto& e : entries) {
      const std::size_t at = b.size();
      b.resize(at + 12);
      Put16(b, at, e[0]);
      Put16(b, at + 2, e[1]);
      Put32(b, at + 4, e[2]);
      // A single 16-bit value sits in the first two bytes of the value field, and the other two
      // stay zero.
      if (e[1] == 3 && e[2] == 1) {
        Put16(b, at + 8, e[3]);
      } else {
        Put32(b, at + 8, e[3]);
      }
    }
    // Four zero bytes in place of the next directory's offset end the chain.
    b.resize(b.size() + 4);
    b.insert(b.end(), strip.begin(), strip.end());
    return b;
  };
  // Header and count (10), nine entries of 12 bytes and the closing offset (4) put the strip at
  // 122. The 9 must follow the number of entries listed below.
  const std::uint32_t stripAt = 10 + 12 * 9 + 4;
  const auto entries = [&](std::uint32_t w, std::uint32_t h, std::uint32_t rows, std::uint32_t offset,
                           std::uint32_t count) {
    // An 8-bit grey image without compression in which 0 is black. TIFF wants the entries in
    // ascending order of tag.
    return std::vector<std::array<std::uint32_t, 4>>{
        {256, 4, 1, w}, {257, 4, 1, h}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1},
        {273, 4, 1, offset}, {277, 3, 1, 1}, {278, 4, 1, rows}, {279, 4, 1, count}};
  };
  // No resolution: 72 pixels per inch.
  const DecodedImage ok =
      ReadImage((WriteFile(TempPath("ok.tif"), makeTiff(entries(4, 4, 4, stripAt, 16), Bytes(16, 7))), TempPath("ok.tif")));
  EXPECT_EQ(ok.data, Bytes(16, 7));
  EXPECT_EQ(ok.naturalWidth, 4);
  EXPECT_FALSE(Refusal(makeTiff(entries(0x7FFFFFFF, 0x7FFFFFFF, 1, stripAt, 16), Bytes(16, 7)), "tiff-huge").empty());
  // 60000 x 60000 grey pixels are 3.6 thousand million bytes, claimed by a file with 16 bytes of
  // data.
  EXPECT_EQ(Refusal(makeTiff(entries(60000, 60000, 1, stripAt, 16), Bytes(16, 7)), "tiff-budget"),
            "The image is too large to be imported.");
  // A strip that starts past the end has no bytes to give and is refused, unlike one that starts
  // inside and only claims too many.
  EXPECT_FALSE(Refusal(makeTiff(entries(4, 4, 4, 1u << 30, 16), Bytes(16, 7)), "tiff-offset").empty());
  // A byte count past the end: the strip's bytes that are there are read.
  EXPECT_EQ(ReadImage((WriteFile(TempPath("count.tif"), makeTiff(entries(4, 4, 4, stripAt, 1u << 30), Bytes(16, 5))),
                       TempPath("count.tif")))
                .data,
            Bytes(16, 5));
  // RowsPerStrip past the height is the height.
  EXPECT_EQ(ReadImage((WriteFile(TempPath("rows.tif"), makeTiff(entries(4, 4, 1000, stripAt, 16), Bytes(16, 9))),
                       TempPath("rows.tif")))
                .data,
            Bytes(16, 9));
  const std::int64_t before = std::int64_t(base.size());
  // The result is not looked at, as a cut may leave a readable file. The readers must only survive
  // it, and the fixture checks that the files are closed again.
  for (std::size_t n = 4; n < base.size(); n += 9) Refusal(Bytes(base.begin(), base.begin() + n), "tiff-cut");
  EXPECT_EQ(std::int64_t(ReadFileBytes(path).size()), before);
}

}  // namespace
