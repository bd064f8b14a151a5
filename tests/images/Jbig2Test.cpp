// JBIG2Decode images: the suite's files, one coding feature each, read
// back and drawn as pdfimages' samples of them; damaged and oversized
// streams refused with clear errors.
#include <png.h>

#include <algorithm>

#include "engine/include/KestrelErrors.h"
#include "tests/images/ImageSupport.h"
#include "tests/render/RenderSupport.h"

namespace {

using namespace imagetest;

std::string SuiteFile(const std::string& name) { return std::string(KESTREL_TEST_DATA) + "/jbig2/" + name; }

// A 1-bit gray PNG as one byte a pixel: 1 where it is white.
struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint8_t> white;
};

Pixels ReadPng(const std::string& file) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  Pixels out;
  if (!png_image_begin_read_from_file(&png, file.c_str())) return out;
  png.format = PNG_FORMAT_GRAY;
  std::vector<std::uint8_t> gray(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, gray.data(), 0, nullptr)) return out;
  out.width = static_cast<int>(png.width);
  out.height = static_cast<int>(png.height);
  for (const std::uint8_t g : gray) out.white.push_back(g > 127 ? 1 : 0);
  return out;
}

// An image's samples (rows of packed bits, /Decode applied, so 1 is
// white) as one byte a pixel.
std::vector<std::uint8_t> Unpacked(const std::vector<std::uint8_t>& samples, int width, int height) {
  std::vector<std::uint8_t> out;
  const std::size_t stride = (static_cast<std::size_t>(width) + 7) / 8;
  if (samples.size() != stride * height) return out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) out.push_back((samples[y * stride + x / 8] >> (7 - x % 8)) & 1);
  }
  return out;
}

std::vector<std::uint8_t> SamplesOf(CImage* image) {
  std::unique_ptr<KestrelImageBytes> bytes(CSharp_Image_Data_get(image));
  if (bytes == nullptr) return {};
  return {bytes->begin(), bytes->end()};
}

// The image of a suite file (its page's one element), its samples one byte a pixel.
std::vector<std::uint8_t> ImagePixels(const std::string& file, int& width, int& height) {
  Document doc = Open(file);
  if (!doc) return {};
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  std::unique_ptr<CImage> image = ImageAt(content.get(), 0);
  if (image == nullptr) return {};
  width = CSharp_Image_Width_get(image.get());
  height = CSharp_Image_Height_get(image.get());
  return Unpacked(SamplesOf(image.get()), width, height);
}

// The stored (still coded) data of a file's first image.
std::string FirstImageRaw(const std::string& file) {
  QPDF pdf;
  pdf.processFile(file.c_str());
  QPDFObjectHandle xobjects =
      QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().getKey("/Resources").getKey("/XObject");
  for (const auto& key : xobjects.getKeys()) {
    QPDFObjectHandle x = xobjects.getKey(key);
    if (!x.isStream()) continue;
    const auto buffer = x.getRawStreamData();
    return {reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize()};
  }
  return {};
}

void WriteJbig2Pdf(const std::string& file, const std::string& data, const std::string& globals);

class Jbig2Test : public ImageTest {
 protected:
  // The one error pending after the 8 x 8 image of a crafted stream was
  // asked for its samples, which it must not give.
  host::Pending Refusal(const std::string& data, const std::string& globals = "") {
    const std::string file = dir.File("crafted.pdf");
    WriteJbig2Pdf(file, data, globals);
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::unique_ptr<CImage> image = ImageAt(content.get(), 0);
    EXPECT_NE(image, nullptr);
    if (image != nullptr) {
      EXPECT_EQ(CSharp_Image_Data_get(image.get()), nullptr);
    }
    const std::vector<host::Pending> pending = host::TakePending();
    EXPECT_EQ(pending.size(), 1u);
    return pending.empty() ? host::Pending{} : pending[0];
  }
};

TEST_F(Jbig2Test, SuiteImagesReadAndDrawAsTheirSamples) {
  const struct {
    const char* name;
    // Where pdfimages misreads a file (it predicts no refinement rows; it
    // draws Huffman coded dictionaries and reused contexts blank or with a
    // stray mark, halftone regions with a skip bitmap blank and some
    // combined halftone regions with a byte-wide band astray), the samples
    // of the file that codes the same picture plainly.
    const char* expected;
  } files[] = {
      {"bitmap-composite-and-xnor", nullptr},
      {"bitmap-composite-and-xnor-refine", nullptr},
      {"bitmap-composite-or-xor-replace", nullptr},
      {"bitmap-composite-and-xnor-halftone", "bitmap-composite-and-xnor"},
      {"bitmap-composite-or-xor-replace-halftone", nullptr},
      {"bitmap-customat", nullptr},
      {"bitmap-customat-tpgdon", nullptr},
      {"bitmap-halftone-10bpp-mmr", nullptr},
      {"bitmap-halftone-composite", "bitmap-halftone-grid"},
      {"bitmap-halftone-grid", nullptr},
      {"bitmap-halftone-refine", nullptr},
      {"bitmap-halftone-skip-dummy", "bitmap-halftone-grid"},
      {"bitmap-halftone-skip-grid", "bitmap-halftone-grid"},
      {"bitmap-halftone-skip-grid-template1", "bitmap-halftone-grid"},
      {"bitmap-halftone-skip-grid-template3", "bitmap-halftone-grid"},
      {"bitmap-halftone-template1", nullptr},
      {"bitmap-halftone-template2", nullptr},
      {"bitmap-halftone-template3", nullptr},
      {"bitmap-initially-unknown-size", nullptr},
      {"bitmap-mmr", nullptr},
      {"bitmap-p32-eof", nullptr},
      {"bitmap-randomaccess", nullptr},
      {"bitmap-refine", nullptr},
      {"bitmap-refine-customat-tpgron", "bitmap-refine"},
      {"bitmap-refine-lossless", nullptr},
      {"bitmap-refine-page", nullptr},
      {"bitmap-refine-page-subrect", nullptr},
      {"bitmap-refine-refine", nullptr},
      {"bitmap-refine-template1-tpgron", "bitmap-refine"},
      {"bitmap-refine-tpgron", "bitmap-refine"},
      {"bitmap-stripe", nullptr},
      {"bitmap-stripe-initially-unknown-height", nullptr},
      {"bitmap-stripe-last-implicit", nullptr},
      {"bitmap-stripe-single-no-end-of-stripe", nullptr},
      {"bitmap-template1-customat", nullptr},
      {"bitmap-template1-customat-tpgdon", nullptr},
      {"bitmap-template1-tpgdon", nullptr},
      {"bitmap-template2", nullptr},
      {"bitmap-template2-customat", nullptr},
      {"bitmap-template2-customat-tpgdon", nullptr},
      {"bitmap-template2-tpgdon", nullptr},
      {"bitmap-template3", nullptr},
      {"bitmap-template3-customat-tpgdon", nullptr},
      {"bitmap-template3-tpgdon", nullptr},
      {"bitmap-tpgdon", nullptr},
      {"bitmap-trailing-7fff-stripped-harder", nullptr},
      {"bitmap-trailing-7fff-stripped-harder-refine", nullptr},
      {"bitmap-composite-and-xnor-text", nullptr},
      {"bitmap-composite-or-xor-replace-text", nullptr},
      {"bitmap-symbol", nullptr},
      {"bitmap-symbol-big-segmentid", nullptr},
      {"bitmap-symbol-context-reuse", "bitmap-symbol"},
      {"bitmap-symbol-empty", nullptr},
      {"bitmap-symbol-negative-sbdsoffset", nullptr},
      {"bitmap-symbol-symbolrefine-textrefine", nullptr},
      {"bitmap-symbol-symbolrefineone", nullptr},
      {"bitmap-symbol-symbolrefineone-customat", nullptr},
      {"bitmap-symbol-symbolrefineone-template1", nullptr},
      {"bitmap-symbol-symbolrefineseveral", nullptr},
      {"bitmap-symbol-symhuff-texthuffB10B13", "bitmap-symbol"},
      {"bitmap-symbol-symhuffB5B3-texthuffB7B9B12", "bitmap-symbol"},
      {"bitmap-symbol-symhuffcustom-texthuffcustom", "bitmap-symbol"},
      {"bitmap-symbol-symhuffrefine-textrefine", "bitmap-symbol"},
      {"bitmap-symbol-symhuffrefineone", nullptr},
      {"bitmap-symbol-symhuffuncompressed-texthuff", "bitmap-symbol"},
      {"bitmap-symbol-textbottomleft", nullptr},
      {"bitmap-symbol-textbottomlefttranspose", nullptr},
      {"bitmap-symbol-textbottomright", nullptr},
      {"bitmap-symbol-textbottomrighttranspose", nullptr},
      {"bitmap-symbol-texthuffrefine", nullptr},
      {"bitmap-symbol-texthuffrefineB15", nullptr},
      {"bitmap-symbol-texthuffrefinecustom", nullptr},
      {"bitmap-symbol-texthuffrefinecustomdims", nullptr},
      {"bitmap-symbol-texthuffrefinecustompos", nullptr},
      {"bitmap-symbol-texthuffrefinecustomsize", nullptr},
      {"bitmap-symbol-textrefine", nullptr},
      {"bitmap-symbol-textrefine-customat", nullptr},
      {"bitmap-symbol-textrefine-negative-delta-width", nullptr},
      {"bitmap-symbol-texttopright", nullptr},
      {"bitmap-symbol-texttranspose", nullptr},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const Pixels expected = ReadPng(SuiteFile(std::string(f.expected ? f.expected : f.name) + "-000.png"));
    ASSERT_GT(expected.width, 0);
    int width = 0, height = 0;
    const std::vector<std::uint8_t> read = ImagePixels(SuiteFile(std::string(f.name) + ".pdf"), width, height);
    ASSERT_TRUE(host::NoPending());
    EXPECT_EQ(width, expected.width);
    EXPECT_EQ(height, expected.height);
    EXPECT_TRUE(read == expected.white) << "samples differ";
    // Each page is its image, one pixel a point: drawn at 72 dpi it shows
    // the same pixels.
    Document doc = Open(SuiteFile(std::string(f.name) + ".pdf"));
    const rendertest::Image drawn = rendertest::Draw(doc.get(), 72);
    ASSERT_TRUE(host::NoPending());
    ASSERT_EQ(drawn.width, expected.width);
    ASSERT_EQ(drawn.height, expected.height);
    std::size_t off = 0;
    for (int y = 0; y < drawn.height; ++y) {
      for (int x = 0; x < drawn.width; ++x) {
        const bool white = drawn.At(x, y)[0] > 127;
        if (white != (expected.white[static_cast<std::size_t>(y) * expected.width + x] != 0)) ++off;
      }
    }
    EXPECT_EQ(off, 0u) << "pixels drawn differently";
  }
}

TEST_F(Jbig2Test, TextImageOnALargerPageReadsAsItsSamples) {
  // The page is not the image here, so only its samples are compared.
  const Pixels expected = ReadPng(SuiteFile("jbig2_symbol_offset-000.png"));
  ASSERT_GT(expected.width, 0);
  int width = 0, height = 0;
  const std::vector<std::uint8_t> read = ImagePixels(SuiteFile("jbig2_symbol_offset.pdf"), width, height);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(width, expected.width);
  EXPECT_EQ(height, expected.height);
  EXPECT_TRUE(read == expected.white);
  EXPECT_GT(std::count(read.begin(), read.end(), 0), 100);
}

// A segment of a stream: its header (one-byte referred numbers and page)
// and data.
std::string Segment(std::uint32_t number, int type, const std::vector<int>& referred, const std::string& data,
                    std::uint32_t length = 0xFFFFFFFEu) {
  std::string out;
  auto u32 = [&out](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
  };
  u32(number);
  out += static_cast<char>(type);
  out += static_cast<char>(referred.size() << 5);
  for (const int r : referred) out += static_cast<char>(r);
  out += '\x01';  // page 1
  u32(length == 0xFFFFFFFEu ? static_cast<std::uint32_t>(data.size()) : length);
  return out + data;
}

std::string U32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string PageInformation(std::uint32_t width, std::uint32_t height) {
  return Segment(0, 48, {}, U32(width) + U32(height) + U32(0) + U32(0) + std::string(3, '\0'));
}

// A region's information: its size at the page's top left, combined by OR.
std::string RegionAt(std::uint32_t width, std::uint32_t height) { return U32(width) + U32(height) + U32(0) + U32(0) + '\0'; }

// The image stream of a suite file as it is stored.
std::string RawImage(const std::string& name) {
  return FirstImageRaw(SuiteFile(name + ".pdf"));
}

// A JBIG2 image of 8 x 8 pixels, with its globals as a stream of their own
// when there are any.
void WriteJbig2Pdf(const std::string& file, const std::string& data, const std::string& globals) {
  if (globals.empty()) {
    WriteImagePdf(file, "<< /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode >>",
                  data);
    return;
  }
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle shared = pdf.newStream(globals);
  QPDFObjectHandle image = pdf.newStream();
  image.replaceDict(QPDFObjectHandle::parse(
      "<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 >>"));
  image.replaceStreamData(data, QPDFObjectHandle::newName("/JBIG2Decode"),
                          QPDFObjectHandle::newDictionary({{"/JBIG2Globals", shared}}));
  QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
  page.replaceKey("/Contents", pdf.newStream("q 100 0 0 100 0 0 cm /Im0 Do Q"));
  page.replaceKey("/Resources", QPDFObjectHandle::newDictionary(
                                    {{"/XObject", QPDFObjectHandle::newDictionary({{"/Im0", image}})}}));
  QPDFPageDocumentHelper(pdf).addPage(page, false);
  QPDFWriter writer(pdf, file.c_str());
  writer.setStaticID(true);
  writer.setDecodeLevel(qpdf_dl_none);
  writer.write();
}

TEST_F(Jbig2Test, DamagedAndOversizedStreamsAreRefused) {
  const std::string mmr = RawImage("bitmap-mmr");
  ASSERT_GT(mmr.size(), 100u);
  const struct {
    const char* name;
    std::string data;
    kestrel::ASErrorCode code;
    std::string globals = {};
  } cases[] = {
      // The globals are read first: cut, they fail the image.
      {"globals cut short", mmr, kestrel::kErrImageDataDamaged, Segment(0, 62, {}, std::string(8, '\0')).substr(0, 14)},
      {"cut in its region", mmr.substr(0, mmr.size() / 2), kestrel::kErrImageDataDamaged},
      // Refused from the page's sizes, before its bitmap is made.
      {"page beyond the budget", PageInformation(1u << 20, 1u << 20), kestrel::kErrImageTooLarge},
      {"region beyond the budget",
       PageInformation(8, 8) + Segment(1, 38, {}, RegionAt(1u << 20, 1u << 20) + std::string(12, '\0')),
       kestrel::kErrImageTooLarge},
      {"referred segment missing", PageInformation(8, 8) + Segment(20, 6, {9}, RegionAt(8, 8) + std::string(20, '\0')),
       kestrel::kErrImageDataDamaged},
      {"region before its page", Segment(1, 38, {}, RegionAt(8, 8) + std::string(12, '\0')),
       kestrel::kErrImageDataDamaged},
      // A region of unknown length must end in its marker and row count.
      {"unknown length without its end",
       PageInformation(8, 8) + Segment(1, 38, {}, RegionAt(8, 8) + std::string(40, '\x11'), 0xFFFFFFFFu),
       kestrel::kErrImageDataDamaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Refusal(c.data, c.globals).code, c.code);
  }
}

TEST_F(Jbig2Test, DamagedAndOversizedTextStreamsAreRefused) {
  const std::string u16zero(2, '\0');
  const std::string arithAt = u16zero + std::string(8, '\0');  // flags, then template 0's adaptive pixels
  const struct {
    const char* name;
    std::string data;
    kestrel::ASErrorCode code;
  } cases[] = {
      // Counted against the budget before any symbol is made.
      {"dictionary of a billion symbols",
       PageInformation(8, 8) + Segment(1, 0, {}, arithAt + U32(1) + U32(1u << 30) + std::string(16, '\0')),
       kestrel::kErrImageTooLarge},
      {"dictionary exporting more than it has",
       PageInformation(8, 8) + Segment(1, 0, {}, arithAt + U32(5) + U32(1) + std::string(16, '\0')),
       kestrel::kErrImageDataDamaged},
      {"text region without symbols",
       PageInformation(8, 8) + Segment(1, 6, {}, RegionAt(8, 8) + u16zero + U32(1) + std::string(16, '\0')),
       kestrel::kErrImageDataDamaged},
      // Custom first-symbol codes, and no table segment referred to.
      {"Huffman text region without its table",
       PageInformation(8, 8) + Segment(1, 6, {}, RegionAt(8, 8) + std::string("\0\x01\0\x03", 4) + U32(1) +
                                                     std::string(32, '\0')),
       kestrel::kErrImageDataDamaged},
      // Four codes of one bit: no prefix code.
      {"code table of too many short codes",
       PageInformation(8, 8) + Segment(1, 53, {}, std::string(1, '\0') + U32(0) + U32(4) + std::string(2, '\xFF')),
       kestrel::kErrImageDataDamaged},
      {"code table whose range is empty",
       PageInformation(8, 8) + Segment(1, 53, {}, std::string(1, '\0') + U32(4) + U32(4) + std::string(2, '\0')),
       kestrel::kErrImageDataDamaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Refusal(c.data).code, c.code);
  }
}

// Bits written as '0' and '1' (spaces ignored), the last byte padded with 0.
std::string Bits(const std::string& text) {
  std::string out;
  int n = 0;
  for (const char c : text) {
    if (c == ' ') continue;
    if (n % 8 == 0) out += '\0';
    if (c == '1') out.back() = static_cast<char>(out.back() | (0x80 >> (n % 8)));
    ++n;
  }
  return out;
}

TEST_F(Jbig2Test, HuffmanTextPlacesClippedAndOverlappingSymbolsByItsOperator) {
  // A Huffman coded dictionary of one 3 x 2 symbol (rows 111 and 101), its
  // collective bitmap stored plain: height 2, width 3, end of the class, no
  // bitmap size; the rows; then nothing not exported, one exported.
  const std::string dictionary = std::string("\0\x01", 2) + U32(1) + U32(1) +
                                 Bits("10 1110000 111111 00000") + "\xE0\xA0" + Bits("00000 00001");
  // Three instances in an 8 x 2 region, top left corners: one cut by the
  // left edge at (-1, 0), one by the right at (6, 0), then a second strip's
  // at (0, 1), cut by the bottom and overlapping the first.
  auto text = [](int op, int defaultPixel) {
    const int flags = 0x01 | 0x10 | (op << 7) | (defaultPixel << 9);
    const std::string symbolIds = Bits(std::string(4, '0') + "0001" + std::string(33 * 4, '0') + "0");
    return RegionAt(8, 2) + static_cast<char>(flags >> 8) + static_cast<char>(flags & 0xFF) + std::string(2, '\0') +
           U32(3) + symbolIds +
           Bits("0"                // first strip's T, less one
                "0 1011 11111 0"   // T + 1; first S -1; symbol 0
                "100 0001 0 01"    // S + 5 past the first; symbol 0; end of strip
                "0 00 0000001 0 01");  // T + 1; first S + 1; symbol 0; end
  };
  const char* symbolRows[] = {"111", "101"};
  const struct {
    int x, y;
  } placed[] = {{-1, 0}, {6, 0}, {0, 1}};
  for (int op = 0; op < 4; ++op) {
    for (int defaultPixel = 0; defaultPixel < 2; ++defaultPixel) {
      SCOPED_TRACE(testing::Message() << "operator " << op << ", default pixel " << defaultPixel);
      int expected[2][8];
      for (auto& row : expected) std::fill(std::begin(row), std::end(row), defaultPixel);
      for (const auto& at : placed) {
        for (int sy = 0; sy < 2; ++sy) {
          for (int sx = 0; sx < 3; ++sx) {
            const int x = at.x + sx, y = at.y + sy;
            if (x < 0 || x >= 8 || y >= 2) continue;
            const int s = symbolRows[sy][sx] == '1';
            int& d = expected[y][x];
            d = op == 0 ? (d | s) : op == 1 ? (d & s) : op == 2 ? (d ^ s) : !(d ^ s);
          }
        }
      }
      const std::string file = dir.File("text.pdf");
      WriteImagePdf(file, "<< /Width 8 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode >>",
                    PageInformation(8, 2) + Segment(1, 0, {}, dictionary) + Segment(2, 6, {1}, text(op, defaultPixel)));
      int width = 0, height = 0;
      const std::vector<std::uint8_t> read = ImagePixels(file, width, height);
      ASSERT_TRUE(host::NoPending());
      ASSERT_EQ(read.size(), 16u);
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 8; ++x) EXPECT_EQ(read[y * 8 + x], expected[y][x] ? 0 : 1) << x << ", " << y;
      }
    }
  }
}

TEST_F(Jbig2Test, TableSegmentsCodeValuesBelowAboveAndInTheirRangeAndOutOfBand) {
  // The dictionary and placements of the test above, the first S and the S
  // steps coded by two table segments (one each, in order): 0 .. 1 in one
  // bit after 0, below 0 after 10, from 2 after 110, out-of-band 111.
  const std::string dictionary = std::string("\0\x01", 2) + U32(1) + U32(1) +
                                 Bits("10 1110000 111111 00000") + "\xE0\xA0" + Bits("00000 00001");
  // Out-of-band, two bits a prefix length, one a range length.
  const std::string table = std::string("\x03", 1) + U32(0) + U32(2) + Bits("01 1 10 11 11");
  const int flags = 0x01 | 0x10;
  const std::string text = RegionAt(8, 2) + static_cast<char>(flags >> 8) + static_cast<char>(flags & 0xFF) +
                           std::string("\0\x0F", 2) + U32(3) +
                           Bits(std::string(4, '0') + "0001" + std::string(33 * 4, '0') + "0") +
                           Bits("0"
                                "0 10" + std::string(32, '0') + " 0"  // T + 1; first S -1 (below); symbol 0
                                "110" + std::string(30, '0') + "11 0 111"  // S + 5 (above); symbol 0; end
                                "0 01 0 111");  // T + 1; first S + 1; symbol 0; end
  const std::string file = dir.File("tables.pdf");
  WriteImagePdf(file, "<< /Width 8 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode >>",
                PageInformation(8, 2) + Segment(1, 0, {}, dictionary) + Segment(2, 53, {}, table) +
                    Segment(3, 53, {}, table) + Segment(4, 6, {1, 2, 3}, text));
  int width = 0, height = 0;
  const std::vector<std::uint8_t> read = ImagePixels(file, width, height);
  ASSERT_TRUE(host::NoPending());
  const std::vector<std::uint8_t> expected = {0, 0, 1, 1, 1, 1, 0, 0,   // 11000011, 1 white
                                              0, 0, 0, 1, 1, 1, 0, 1};  // 11100010
  EXPECT_EQ(read, expected);
}

// A pattern dictionary segment (number 1): MMR coded when asked, patterns
// of width x height, count of them, then its coded data.
std::string PatternDictionary(bool mmr, int width, int height, std::uint64_t count, const std::string& coded) {
  return Segment(1, 16, {},
                 std::string{static_cast<char>(mmr ? 1 : 0), static_cast<char>(width), static_cast<char>(height)} +
                     U32(static_cast<std::uint32_t>(count - 1)) + coded);
}

// An MMR halftone region (segment 2, over the dictionary) of an 8 x 8
// region: its grid of gridWidth x gridHeight cells, one pattern apart.
std::string MmrHalftone(std::uint32_t gridWidth, std::uint32_t gridHeight, int patternSize, const std::string& coded) {
  const std::string step{static_cast<char>(0), static_cast<char>(patternSize)};
  return Segment(2, 22, {1}, RegionAt(8, 8) + '\x01' + U32(gridWidth) + U32(gridHeight) + U32(0) + U32(0) +
                                 step + std::string(2, '\0') + coded);
}

// MMR rows of one pixel, each plane's data a byte of its own: "1" codes a
// white pixel (no change before the end), "0101" a black one (a change one
// to the left of the reference's, then the end).
const std::string kMmrWhite = "\x80";
const std::string kMmrBlack = "\x50";

TEST_F(Jbig2Test, HalftoneRegionsCheckTheirPatternsAndGrid) {
  const struct {
    const char* name;
    std::string data;
    kestrel::ASErrorCode code;
    const char* message;  // a part of the error's message, or null
  } cases[] = {
      {"patterns of no width", PageInformation(8, 8) + PatternDictionary(true, 0, 4, 2, ""),
       kestrel::kErrImageDataDamaged, "empty patterns"},
      // Four thousand million one-pixel patterns: refused from the count.
      {"more patterns than the budget", PageInformation(8, 8) + PatternDictionary(true, 1, 1, std::uint64_t{1} << 32, ""),
       kestrel::kErrImageTooLarge, nullptr},
      {"a region without a dictionary",
       PageInformation(8, 8) + Segment(2, 22, {}, RegionAt(8, 8) + std::string(21, '\0')),
       kestrel::kErrImageDataDamaged, "without patterns"},
      // Three patterns take two bit planes; the planes 1 and 0 code the
      // value 3 (its Gray code 10), which names no pattern.
      {"a gray value beyond the patterns",
       PageInformation(8, 8) + PatternDictionary(false, 4, 4, 3, std::string(16, '\0')) +
           MmrHalftone(1, 1, 4, kMmrBlack + kMmrWhite),
       kestrel::kErrImageDataDamaged, "beyond its patterns"},
      {"a grid beyond the budget",
       PageInformation(8, 8) + PatternDictionary(false, 4, 4, 2, std::string(16, '\0')) +
           MmrHalftone(1u << 16, 1u << 16, 4, ""),
       kestrel::kErrImageTooLarge, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const host::Pending refusal = Refusal(c.data);
    EXPECT_EQ(refusal.code, c.code);
    if (c.message != nullptr) {
      const std::string all = refusal.message + " " + std::string(refusal.info.begin(), refusal.info.end());
      EXPECT_NE(all.find(c.message), std::string::npos) << all;
    }
  }
}

// Two MMR coded dictionaries of two 4 x 4 patterns: white then black, and
// black twice; an 8 x 8 halftone region (segment 3, with its flags) whose
// MMR plane gives its 2 x 2 grid, 4 pixels apart, the gray values 0 1 / 1 0.
std::string CheckerHalftone(const std::vector<int>& referred, int flags) {
  const std::string whiteBlack = "\x36\xff", blackBlack = "\x26\xa2\xfe";
  const std::string dictionaries = Segment(1, 16, {}, std::string("\x01\x04\x04", 3) + U32(1) + whiteBlack) +
                                   Segment(2, 16, {}, std::string("\x01\x04\x04", 3) + U32(1) + blackBlack);
  const std::string grid = U32(2) + U32(2) + U32(0) + U32(0) + std::string("\x04\x00\x00\x00", 4);
  return PageInformation(8, 8) + dictionaries +
         Segment(3, 22, referred, RegionAt(8, 8) + static_cast<char>(flags) + grid + "\x54\xa0");
}

TEST_F(Jbig2Test, HalftoneCellsDrawTheirPatterns) {
  const std::uint8_t checker[8] = {0x0f, 0x0f, 0x0f, 0x0f, 0xf0, 0xf0, 0xf0, 0xf0};  // 1 black
  const struct {
    const char* name;
    std::string data;
    bool inverted;
  } cases[] = {
      {"a grid of two patterns", CheckerHalftone({1}, 0x01), false},
      // A region draws with one dictionary: the first it names.
      {"the first of two dictionaries", CheckerHalftone({1, 2}, 0x01), false},
      // Patterns combined by exclusive or over a black default pixel.
      {"exclusive or over black", CheckerHalftone({1}, 0x01 | 0x20 | 0x80), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.File("checker.pdf");
    WriteImagePdf(file, "<< /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode >>",
                  c.data);
    int width = 0, height = 0;
    const std::vector<std::uint8_t> white = ImagePixels(file, width, height);
    ASSERT_TRUE(host::NoPending());
    ASSERT_EQ(white.size(), 64u);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool black = ((checker[y] >> (7 - x)) & 1) != c.inverted;
        EXPECT_EQ(white[static_cast<std::size_t>(y) * 8 + x], black ? 0 : 1) << x << ", " << y;
      }
    }
  }
}

TEST_F(Jbig2Test, AnEmptyTextRegionOfBlackDefaultPixelsLeavesThePageWhite) {
  // No pixels to fill black, and no instances.
  const std::string text = RegionAt(0, 0) + std::string("\x02\0", 2) + U32(0) + std::string(8, '\0');
  const std::string file = dir.File("empty.pdf");
  WriteImagePdf(file, "<< /Width 8 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode >>",
                PageInformation(8, 2) + Segment(1, 6, {}, text));
  int width = 0, height = 0;
  const std::vector<std::uint8_t> read = ImagePixels(file, width, height);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(read, std::vector<std::uint8_t>(16, 1));
}

TEST_F(Jbig2Test, StreamsWithTheFileHeaderDecodeAsWithout) {
  // pdfimages draws this file blank; its picture is the stream behind the
  // file header (the identification bytes, flags and page count).
  const std::string stream = RawImage("jbig2_file_header");
  ASSERT_GT(stream.size(), 13u);
  const std::string file = dir.File("headerless.pdf");
  WriteImagePdf(file, "<< /Width 128 /Height 96 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode >>",
                stream.substr(13));
  int width = 0, height = 0;
  const std::vector<std::uint8_t> with = ImagePixels(SuiteFile("jbig2_file_header.pdf"), width, height);
  const std::vector<std::uint8_t> without = ImagePixels(file, width, height);
  ASSERT_TRUE(host::NoPending());
  ASSERT_EQ(with.size(), 128u * 96u);
  EXPECT_EQ(with, without);
  EXPECT_GT(std::count(with.begin(), with.end(), 0), 1000);
}

TEST_F(Jbig2Test, ImageMasksPaintTheirBlackPixels) {
  // A scan's usual form: the stream as a stencil, filled with the current
  // colour where its pixels are black.
  const Pixels expected = ReadPng(SuiteFile("bitmap-mmr-000.png"));
  ASSERT_EQ(expected.width, 399);
  const std::string file = dir.File("mask.pdf");
  WriteImagePdf(file, "<< /Width 399 /Height 400 /ImageMask true /Filter /JBIG2Decode >>", RawImage("bitmap-mmr"),
                "q 1 0 0 rg 399 0 0 400 0 0 cm /Im0 Do Q");
  Document doc = Open(file);
  const rendertest::Image drawn = rendertest::Draw(doc.get(), 72);
  ASSERT_TRUE(host::NoPending());
  ASSERT_EQ(drawn.height, 792);
  std::size_t off = 0, painted = 0;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      const unsigned char* p = drawn.At(x, 792 - 400 + y);
      const bool red = p[0] > 200 && p[1] < 60 && p[2] < 60;
      const bool white = p[0] > 200 && p[1] > 200 && p[2] > 200;
      const bool black = expected.white[static_cast<std::size_t>(y) * expected.width + x] == 0;
      if (black ? !red : !white) ++off;
      if (black) ++painted;
    }
  }
  EXPECT_GT(painted, 1000u);
  EXPECT_EQ(off, 0u);
}

TEST_F(Jbig2Test, MmrRegionsReadWhatTheGroup4CoderWrote) {
  // Rows of every run length up to the longest make-up codes, each row a
  // little different from the one above, coded by our Group 4 writer; the
  // same data as a region's MMR coding must read back the same rows.
  const int width = 2900, height = 24;
  const std::size_t stride = (width + 7) / 8;
  std::string bits(stride * height, '\0');
  for (int y = 0; y < height; ++y) {
    int x = 0, run = 1 + y * 3;
    bool white = (y % 3) != 0;
    while (x < width) {
      for (int i = 0; i < run && x < width; ++i, ++x) {
        if (white) bits[y * stride + x / 8] = static_cast<char>(bits[y * stride + x / 8] | (0x80 >> (x % 8)));
      }
      white = !white;
      run = run * 7 % 2677 + 1;
    }
  }
  const std::string plain = dir.File("plain.pdf");
  WriteImagePdf(plain, "<< /Width 2900 /Height 24 /ColorSpace /DeviceGray /BitsPerComponent 1 >>", bits);
  const std::string faxed = dir.File("faxed.pdf");
  {
    Document doc = Open(plain);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::unique_ptr<CImage> image = ImageAt(content.get(), 0);
    CSharp_Image_Compression_set(image.get(), kestrel::kCompressionG4);
    CSharp_Content_RemoveElement(content.get(), 0);
    CSharp_Content_AddElement__SWIG_0(content.get(), CSharp_ImageUpcast(image.get()));
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 1, faxed);
    ASSERT_TRUE(host::NoPending());
  }
  const std::string g4 = FirstImageRaw(faxed);
  ASSERT_GT(g4.size(), 50u);
  const std::string stream = PageInformation(width, height) +
                             Segment(1, 38, {}, RegionAt(width, height) + '\x01' + g4) + Segment(2, 49, {}, "");
  const std::string file = dir.File("mmr.pdf");
  WriteImagePdf(file, "<< /Width 2900 /Height 24 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode >>",
                stream);
  int w = 0, h = 0;
  const std::vector<std::uint8_t> read = ImagePixels(file, w, h);
  ASSERT_TRUE(host::NoPending());
  EXPECT_TRUE(read == Unpacked(std::vector<std::uint8_t>(bits.begin(), bits.end()), width, height));
}

}  // namespace
