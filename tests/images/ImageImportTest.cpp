// Importing image files through the exports, as .NET does: by path and
// from a .NET stream, placed on a page, saved, reopened and extracted by
// pdfimages, whose pixels must be ImageMagick's decode of the file.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "model/binding/EngineCalls.h"
#include "model/images/ImageExports.h"
#include "model/images/ImageImportExports.h"
#include "tests/content/ContentSupport.h"
#include "tests/images/ImageFiles.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"
#include "tests/support/TestStreams.h"

namespace {

using namespace kestrel::test::images;
using contenttest::ContentOf;
using contenttest::Document;
using contenttest::Open;
using contenttest::Page;
using host::Kind;
using kestrel::CImage;
using kestrel::interop::FactoryClass;

class ImageImport : public kestrel::test::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    files_ = kestrel::test::LiveFiles();
  }
  void TearDown() override {
    EXPECT_EQ(kestrel::test::LiveFiles(), files_);
    LibraryTest::TearDown();
  }
  long files_ = 0;
};

std::unique_ptr<CImage> TakeImage() {
  if (host::Proxies().empty() || host::Proxies().front().cls != FactoryClass::Image) return nullptr;
  return std::unique_ptr<CImage>(static_cast<CImage*>(host::TakeProxy().object));
}

std::unique_ptr<CImage> ImportPath(const std::string& path) {
  const host::Bstr bstr(std::u16string(path.begin(), path.end()));
  CSharp_new_Image__SWIG_0(bstr);
  return TakeImage();
}

// Places the image on the one page of a new file, saves it (in full to a
// new file, or as an update, which a path save appends to the document's
// own file) and extracts its images with pdfimages: the file names of the
// extracted images, the image's first.
std::string PlaceSaveExtract(CImage* image, const std::string& stem, int saveFlags = 1, bool tiff = false) {
  const std::string blank = TempPath(stem + "-blank.pdf");
  const std::string pdf = testpdf::Assemble({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
  WriteFile(blank, Bytes(pdf.begin(), pdf.end()));
  const bool full = (saveFlags & 1) != 0;
  const std::string saved = full ? TempPath(stem + ".pdf") : blank;
  {
    Document doc = Open(blank);
    std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
    std::unique_ptr<kestrel::CContent> content = ContentOf(page.get());
    CSharp_Content_AddElement__SWIG_0(content.get(), image);
    CSharp_Page_UpdateContent(page.get());
    contenttest::Save(doc.get(), saveFlags, saved);
    EXPECT_TRUE(host::NoPending());
  }
  if (!full) {
    // An update keeps the file's bytes and appends what changed.
    const Bytes original(pdf.begin(), pdf.end());
    const Bytes updated = ReadFileBytes(saved);
    EXPECT_TRUE(updated.size() > original.size() && std::equal(original.begin(), original.end(), updated.begin()))
        << "the update did not append to the file";
  }
  const std::string prefix = TempPath(stem + "-x");
  Shell(std::string("pdfimages ") + (tiff ? "-tiff" : "-png") + " '" + saved + "' '" + prefix + "'");
  return prefix + (tiff ? "-000.tif" : "-000.png");
}

// pdfimages -list's x-ppi of the first image.
int ListedPpi(const std::string& pdf) {
  FILE* pipe = popen(("pdfimages -list '" + pdf + "' | sed -n 3p | awk '{print $13}'").c_str(), "r");
  int ppi = 0;
  if (pipe != nullptr) {
    if (std::fscanf(pipe, "%d", &ppi) != 1) ppi = 0;
    pclose(pipe);
  }
  return ppi;
}

// The predictor the image's stored samples were encoded with (1: none).
int StoredPredictor(CImage* image) {
  kestrel::EngineExceptionFrame frame;
  kestrel::ImageFilterList filters;
  kestrel::binding::PDFEditRead::ImageGetFilters(image->GetPDEElement(), &filters);
  if (filters.count < 1 || kestrel::binding::Cos::ObjGetType(filters.entries[0].decodeParams) == 0) return 1;
  const kestrel::CosObj predictor = kestrel::binding::Cos::DictGetByText(filters.entries[0].decodeParams, "Predictor");
  return kestrel::binding::Cos::ObjGetType(predictor) == 0 ? 1 : kestrel::binding::Cos::IntegerValue(predictor);
}

TEST_F(ImageImport, FilesImportedPlacedSavedAndExtractedKeepTheirPixels) {
  const char* source = "-size 48x32 -seed 4 plasma:green-white -depth 8 -alpha off";
  const struct {
    const char* name;
    const char* options;
    int tolerance;  // largest difference of a sample; JPEGs decode alike
    double natural;  // natural width
    int compression;  // as stored
    int predictor;
  } cases[] = {
      {"i8.bmp", "-colors 60 -type palette BMP3:", 0, 48, kestrel::kCompressionFlate, 1},
      {"i24.bmp", "BMP3:", 0, 48, kestrel::kCompressionFlate, 1},
      {"i.gif", "-colors 64 GIF:", 0, 48, kestrel::kCompressionFlate, 1},
      // PNG files keep their compressed rows, with the PNG predictors.
      {"i.png", "-units PixelsPerInch -density 144 PNG24:", 0, 24, kestrel::kCompressionFlate, 15},
      {"ig.png", "-colorspace gray -define png:color-type=0 PNG:", 0, 48, kestrel::kCompressionFlate, 15},
      {"ibase.jpg", "-quality 90 -units PixelsPerInch -density 36 JPEG:", 0, 96, kestrel::kCompressionDCT, 1},
      {"iprog.jpg", "-quality 90 -interlace JPEG JPEG:", 20, 48, kestrel::kCompressionDCT, 1},
      // Compared as CMYK; the readers decode DCT and the inverting Decode with
      // their own rounding.
      {"icmyk.jpg", "-colorspace cmyk -quality 95 JPEG:", 4, 48, kestrel::kCompressionDCT, 1},
      {"iprogcmyk.jpg", "-colorspace cmyk -quality 95 -interlace JPEG JPEG:", 20, 48, kestrel::kCompressionDCT, 1},
      {"ilzw.tif", "-compress lzw -define tiff:predictor=1 -units PixelsPerInch -density 144 TIFF:", 0, 24,
       kestrel::kCompressionLZW, 1},
      {"izip.tif", "-compress zip -define tiff:predictor=1 -units PixelsPerInch -density 72 TIFF:", 0, 48,
       kestrel::kCompressionFlate, 1},
      // Decoded samples are stored with LZW and the horizontal predictor.
      {"ipred.tif", "-compress lzw -define tiff:predictor=2 TIFF:", 0, 48, kestrel::kCompressionLZW, 2},
      {"igstrips.tif", "-colorspace gray -type grayscale -define tiff:rows-per-strip=5 TIFF:", 0, 48,
       kestrel::kCompressionLZW, 2},
      {"irot.tif", "-orient right-top TIFF:", 0, 32, kestrel::kCompressionLZW, 2},
      {"ialpha.tif", "-alpha set -channel a -evaluate set 60% +channel TIFF:", 0, 48, kestrel::kCompressionLZW, 2},
      {"ig4.tif", "-monochrome -compress group4 TIFF:", 0, 48, kestrel::kCompressionG4, 1},
  };
  for (const auto& c : cases) {
    const std::string path = TempPath(c.name);
    Shell(std::string("convert ") + source + " " + c.options + "'" + path + "'");
    std::unique_ptr<CImage> image = ImportPath(path);
    ASSERT_NE(image, nullptr) << c.name;
    EXPECT_TRUE(host::NoPending());
    EXPECT_FALSE(CSharp_Image_DidWarningsOccurDuringImport_get(image.get())) << c.name;
    // Turned a quarter, the image is as wide as the file is high.
    EXPECT_EQ(CSharp_Image_Width_get(image.get()), c.natural == 32 ? 32 : 48) << c.name;
    EXPECT_NEAR(image->naturalWidth, c.natural, 0.05) << c.name;
    EXPECT_EQ(CSharp_Image_Compression_get(image.get()), c.compression) << c.name;
    EXPECT_EQ(StoredPredictor(image.get()), c.predictor) << c.name;
    const bool cmyk = c.compression == kestrel::kCompressionDCT && CSharp_Image_NumberComponents_get(image.get()) == 4;
    const std::string extracted = PlaceSaveExtract(image.get(), std::string("place-") + c.name, 1, cmyk);
    // The file's pixels the way its orientation shows them.
    const std::string shown = path + (cmyk ? ".shown.tif" : ".shown.png");
    Shell("convert '" + path + "' -auto-orient '" + shown + "'");
    const char* map = cmyk ? "cmyk" : "rgb";
    const Bytes expected = MagickSamples(shown, map);
    const Bytes got = MagickSamples(extracted, map);
    EXPECT_LE(MaxDifference(got, expected), c.tolerance) << c.name;
    if (c.tolerance > 1) {
      EXPECT_GT(Psnr(got, expected), 30) << c.name;
    }
    if (std::string(c.name) == "ialpha.tif") {
      // The alpha channel is the soft mask, coded as the image is.
      const Bytes alpha = MagickSamples(path, "gray", "-alpha extract");
      EXPECT_LE(MaxDifference(MagickSamples(TempPath("place-ialpha.tif-x-001.png"), "gray"), alpha), 0);
    }
    const std::string pdf = TempPath(std::string("place-") + c.name + ".pdf");
    EXPECT_EQ(ListedPpi(pdf), static_cast<int>(std::lround(CSharp_Image_Width_get(image.get()) * 72 / c.natural)))
        << c.name;
  }
}

// A one-strip RGB TIFF whose strip is a whole JPEG file, tables and all,
// as older writers made them.
Bytes TiffAroundJpeg(const Bytes& jpeg, std::uint16_t width, std::uint16_t height) {
  Bytes out{'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put16 = [&](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto put32 = [&](std::uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
  };
  constexpr std::uint32_t kEntries = 12;
  const std::uint32_t extra = 8 + 2 + 12 * kEntries + 4;  // bits, then two resolutions, then the strip
  const Entry entries[kEntries] = {
      {256, 3, 1, width},      {257, 3, 1, height},   {258, 3, 3, extra},
      {259, 3, 1, 7},          {262, 3, 1, 2},        {273, 4, 1, extra + 22},
      {277, 3, 1, 3},          {278, 3, 1, height},   {279, 4, 1, static_cast<std::uint32_t>(jpeg.size())},
      {282, 5, 1, extra + 6},  {283, 5, 1, extra + 14}, {296, 3, 1, 2},
  };
  put16(kEntries);
  for (const Entry& e : entries) {
    put16(e.tag);
    put16(e.type);
    put32(e.count);
    put32(e.value);
  }
  put32(0);
  for (int k = 0; k < 3; ++k) put16(8);
  for (int k = 0; k < 2; ++k) {
    put32(72);
    put32(1);
  }
  out.insert(out.end(), jpeg.begin(), jpeg.end());
  return out;
}

// libpng's decode of the file's rows, with the given transforms.
Bytes LibpngRows(const std::string& path, int transforms) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return {};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Bytes out;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_png(png, info, transforms, nullptr);
    const png_bytepp rows = png_get_rows(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y) out.insert(out.end(), rows[y], rows[y] + rowBytes);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return out;
}

Bytes SamplesOf(CImage* image) {
  std::unique_ptr<KestrelImageBytes> bytes(CSharp_Image_Data_get(image));
  if (bytes == nullptr) return {};
  return {bytes->begin(), bytes->end()};
}

// Rows of one-sample pixels with the bits past the last sample of each row
// cleared: libpng leaves those of its own buffer as they were.
Bytes WithoutPadding(Bytes rows, std::size_t width, int bits) {
  const std::size_t rowBytes = (width * bits + 7) / 8;
  const int spare = static_cast<int>(rowBytes * 8 - width * bits);
  for (std::size_t at = rowBytes - 1; spare > 0 && at < rows.size(); at += rowBytes) {
    rows[at] = static_cast<std::uint8_t>(rows[at] & (0xFF << spare));
  }
  return rows;
}

// PNG files whose rows need no transform keep them: their samples read
// back through the image are libpng's own rows, whatever filters the rows
// use; the others are decoded on import and read back the same.
TEST_F(ImageImport, PngRowsReadBackAsLibpngDecodesThem) {
  const char* source = "-size 37x23 -seed 9 plasma:teal-orange -depth 8";
  const std::string filter = "-define png:compression-filter=";
  const struct {
    std::string name;
    std::string options;
    int bits;
    bool kept;
    int transforms;  // libpng's, for the rows we keep or decode
  } cases[] = {
      {"k-g1.png", "-colorspace gray -define png:color-type=0 -define png:bit-depth=1 PNG:", 1, true, 0},
      {"k-g2.png", "-colorspace gray -define png:color-type=0 -define png:bit-depth=2 PNG:", 2, true, 0},
      {"k-g4.png", "-colorspace gray -define png:color-type=0 -define png:bit-depth=4 PNG:", 4, true, 0},
      {"k-g8-sub.png", "-colorspace gray -define png:color-type=0 " + filter + "1 PNG:", 8, true, 0},
      {"k-g8-paeth.png", "-colorspace gray -define png:color-type=0 " + filter + "4 PNG:", 8, true, 0},
      {"k-rgb-none.png", filter + "0 PNG24:", 8, true, 0},
      {"k-rgb-sub.png", filter + "1 PNG24:", 8, true, 0},
      {"k-rgb-up.png", filter + "2 PNG24:", 8, true, 0},
      {"k-rgb-average.png", filter + "3 PNG24:", 8, true, 0},
      {"k-rgb-paeth.png", filter + "4 PNG24:", 8, true, 0},
      {"k-rgb-adaptive.png", filter + "5 PNG24:", 8, true, 0},
      {"d-p1.png", "-colors 2 -define png:color-type=3 -define png:bit-depth=1 PNG8:", 8, false, PNG_TRANSFORM_EXPAND},
      {"d-p2.png", "-colors 4 -define png:color-type=3 -define png:bit-depth=2 PNG8:", 8, false, PNG_TRANSFORM_EXPAND},
      {"d-p4.png", "-colors 16 -define png:color-type=3 -define png:bit-depth=4 PNG8:", 8, false, PNG_TRANSFORM_EXPAND},
      {"d-p8.png", "-colors 200 PNG8:", 8, false, PNG_TRANSFORM_EXPAND},
      {"d-g16.png", "-colorspace gray -depth 16 -define png:color-type=0 PNG:", 8, false, PNG_TRANSFORM_STRIP_16},
      {"d-interlaced.png", "-interlace PNG PNG24:", 8, false, 0},
      {"d-rgba.png", "-alpha set -channel a -fx 'i/w' +channel PNG32:", 8, false, PNG_TRANSFORM_STRIP_ALPHA},
  };
  for (const auto& c : cases) {
    const std::string path = TempPath(c.name);
    Shell(std::string("convert ") + source + " " + c.options + "'" + path + "'");
    std::unique_ptr<CImage> image = ImportPath(path);
    ASSERT_NE(image, nullptr) << c.name;
    EXPECT_EQ(CSharp_Image_Compression_get(image.get()), kestrel::kCompressionFlate) << c.name;
    EXPECT_EQ(StoredPredictor(image.get()), c.kept ? 15 : 1) << c.name;
    EXPECT_EQ(CSharp_Image_BitsPerComponent_get(image.get()), c.bits) << c.name;
    const Bytes expected = LibpngRows(path, c.transforms);
    ASSERT_FALSE(expected.empty()) << c.name;
    EXPECT_TRUE(WithoutPadding(SamplesOf(image.get()), 37, c.bits) == WithoutPadding(expected, 37, c.bits)) << c.name;
  }
  // A cut file is refused with libpng's error, and no image is made.
  const Bytes whole = ReadFileBytes(TempPath("k-rgb-paeth.png"));
  for (const std::size_t keep : {whole.size() / 2, whole.size() - 12, whole.size() - 1}) {
    WriteFile(TempPath("cut.png"), Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep)));
    EXPECT_EQ(ImportPath(TempPath("cut.png")), nullptr) << keep;
    const auto pending = host::TakePending();
    ASSERT_EQ(pending.size(), 1u) << keep;
    EXPECT_EQ(pending[0].kind, Kind::Application) << keep;
    EXPECT_EQ(pending[0].message.rfind("libpng: ", 0), 0u) << pending[0].message;
  }
}

TEST_F(ImageImport, JpegTiffStripWithItsOwnTablesIsKeptAsItIs) {
  const std::string jpeg = TempPath("strip.jpg");
  Shell("convert -size 48x32 -seed 4 plasma:green-white -quality 90 JPEG:'" + jpeg + "'");
  const std::string path = TempPath("strip.tif");
  WriteFile(path, TiffAroundJpeg(ReadFileBytes(jpeg), 48, 32));
  std::unique_ptr<CImage> image = ImportPath(path);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(CSharp_Image_Compression_get(image.get()), kestrel::kCompressionDCT);
  const std::string extracted = PlaceSaveExtract(image.get(), "strip");
  EXPECT_LE(MaxDifference(MagickSamples(extracted, "rgb"), MagickSamples(jpeg, "rgb")), 0);
}

TEST_F(ImageImport, AlphaBecomesASoftMask) {
  const std::string path = TempPath("alpha.png");
  Shell("convert -size 20x10 gradient:red-blue -alpha set -channel a -fx 'i/w' +channel PNG32:'" + path + "'");
  std::unique_ptr<CImage> image = ImportPath(path);
  ASSERT_NE(image, nullptr);
  // Saved as an update: the image and its mask are written with it.
  const std::string extracted = PlaceSaveExtract(image.get(), "alpha", 0);
  EXPECT_LE(MaxDifference(MagickSamples(extracted, "rgb"), MagickSamples(path, "rgb")), 0);
  const std::string mask = TempPath("alpha-x-001.png");
  EXPECT_LE(MaxDifference(MagickSamples(mask, "gray"), MagickSamples(path, "gray", "-alpha extract")), 0);
}

TEST_F(ImageImport, StreamsDocumentsAndFailures) {
  const std::string path = TempPath("stream.png");
  Shell("convert -size 6x4 xc:orange PNG24:'" + path + "'");
  const Bytes bytes = ReadFileBytes(path);
  {
    kestrel::test::MemoryStream stream(std::string(bytes.begin(), bytes.end()));
    CSharp_new_Image__SWIG_2(stream.stream);
    std::unique_ptr<CImage> image = TakeImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CSharp_Image_Width_get(image.get()), 6);
  }
  {
    const std::string pdf = testpdf::Assemble({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
    WriteFile(TempPath("doc.pdf"), Bytes(pdf.begin(), pdf.end()));
    Document doc = contenttest::Open(TempPath("doc.pdf"));
    kestrel::test::MemoryStream stream(std::string(bytes.begin(), bytes.end()));
    CSharp_new_Image__SWIG_3(stream.stream, doc.get());
    EXPECT_NE(TakeImage(), nullptr);
    const host::Bstr bstr(std::u16string(path.begin(), path.end()));
    CSharp_new_Image__SWIG_1(bstr, doc.get());
    EXPECT_NE(TakeImage(), nullptr);
  }
  // A placed size that 16.16 fixed point cannot hold is refused, not clamped.
  {
    const std::string wide = TempPath("wide.bmp");
    Bytes bmp(54 + 120000, 0x40);
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bmp.size()));
    put32(6, 0);
    put32(10, 54);
    put32(14, 40);
    put32(18, 40000);
    put32(22, 1);
    put32(26, 1 | (24 << 16));
    for (std::size_t at = 30; at < 54; at += 4) put32(at, 0);
    WriteFile(wide, bmp);
    const host::Bstr name(std::u16string(wide.begin(), wide.end()));
    CSharp_new_Image__SWIG_0(name);
    host::ExpectPending(Kind::Application, "The image's placed size does not fit its matrix.");
  }
  // A null stream and a null path are refused; an unknown file, a missing
  // one and a crafted one give their errors and no image.
  CSharp_new_Image__SWIG_2(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CDotNetStreamFile & type is null");
  CSharp_new_Image__SWIG_0(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  {
    kestrel::test::MemoryStream stream("not an image");
    CSharp_new_Image__SWIG_2(stream.stream);
    host::ExpectPending(Kind::Application,
                        "This image file is not of the proper type to be imported or cannot be read properly.");
  }
  const std::string missing = TempPath("missing.png");
  std::remove(missing.c_str());
  const host::Bstr bstr(std::u16string(missing.begin(), missing.end()));
  CSharp_new_Image__SWIG_0(bstr);
  const auto pending = host::TakePending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].kind, Kind::Library);
  EXPECT_TRUE(host::Proxies().empty());
}

}  // namespace
