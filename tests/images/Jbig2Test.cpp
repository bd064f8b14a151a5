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

class Jbig2Test : public ImageTest {};

TEST_F(Jbig2Test, SuiteImagesReadAndDrawAsTheirSamples) {
  const struct {
    const char* name;
    // Where pdfimages misreads a file (it predicts no refinement rows),
    // the samples of the file that codes the same picture plainly.
    const char* expected;
  } files[] = {
      {"bitmap-composite-and-xnor", nullptr},
      {"bitmap-composite-and-xnor-refine", nullptr},
      {"bitmap-composite-or-xor-replace", nullptr},
      {"bitmap-customat", nullptr},
      {"bitmap-customat-tpgdon", nullptr},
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
    const std::string file = dir.File("crafted.pdf");
    WriteJbig2Pdf(file, c.data, c.globals);
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::unique_ptr<CImage> image = ImageAt(content.get(), 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CSharp_Image_Data_get(image.get()), nullptr);
    const std::vector<host::Pending> pending = host::TakePending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].code, c.code);
  }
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
