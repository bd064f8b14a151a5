// JPEG 2000 images (files OpenJPEG's own encoder made, tests/data/jpx/):
// drawn as pdftoppm draws them, their samples read back through the image
// exports, the codestream's color space, depth and opacity, and damaged or
// oversized streams refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "engine/include/KestrelErrors.h"
#include "model/color/ColorExports.h"
#include "model/documents/PageExports.h"
#include "model/images/ImageSaveExports.h"
#include "tests/images/ImageSupport.h"
#include "tests/render/RenderSupport.h"

namespace {

using host::Kind;
using imagetest::ImageAt;
using imagetest::WriteImagePdf;
using kestrel::CImage;
using rendertest::Compare;
using rendertest::Draw;
using rendertest::Pdftoppm;

std::string Fixture(const std::string& name) { return contenttest::Slurp(std::string(KESTREL_TEST_DATA) + "/jpx/" + name); }

// A PNM file's samples, after its header (P5, P6 or P7; comments skipped).
std::string SamplesAfterHeader(const std::string& data) {
  if (data.rfind("P7", 0) == 0) return data.substr(data.find("ENDHDR\n") + 7);
  // The magic and three numbers, then one white-space byte.
  std::size_t at = 0;
  for (int token = 0; token < 4 && at < data.size(); ++token) {
    for (;;) {
      at = data.find_first_not_of(" \t\r\n", at);
      if (at == std::string::npos || data[at] != '#') break;
      at = data.find('\n', at);
    }
    if (at == std::string::npos) return {};
    at = data.find_first_of(" \t\r\n", at);
    if (at == std::string::npos) return {};
  }
  return data.substr(at + 1);
}

std::string PnmSamples(const std::string& name) { return SamplesAfterHeader(Fixture(name)); }

// Every pixel's first n of its m samples.
std::string Channels(const std::string& samples, int m, int n) {
  std::string out;
  for (std::size_t i = 0; i + m <= samples.size(); i += m) out.append(samples, i, n);
  return out;
}

// A 40 by 32 image drawn 200 by 160 over half a blue page, so that its
// opacity shows.
const char kDrawing[] = "0 0 1 rg 0 0 100 792 re f q 200 0 0 160 0 400 cm /Im0 Do Q";

// Planes of n components (OpenJPEG's raw form) as interleaved samples.
std::string Interleaved(const std::string& planes, int n) {
  const std::size_t plane = planes.size() / n;
  std::string out;
  for (std::size_t i = 0; i < plane; ++i) {
    for (int c = 0; c < n; ++c) out += planes[c * plane + i];
  }
  return out;
}

std::string Bytes(const std::vector<unsigned char>& v) { return {v.begin(), v.end()}; }

class JpxTest : public kestrel::test::LibraryTest {
 protected:
  testpdf::TempDir dir;

  struct Opened {
    contenttest::Document doc;
    std::unique_ptr<kestrel::CPage> page;
    std::unique_ptr<kestrel::CContent> content;
    std::unique_ptr<CImage> image;
  };
  Opened OpenImage(const std::string& file, int index = 1) {
    Opened o;
    o.doc = contenttest::Open(file);
    o.page = contenttest::Page(o.doc.get(), 0);
    o.content = contenttest::ContentOf(o.page.get());
    o.image = ImageAt(o.content.get(), index);  // by default after the blue rectangle
    return o;
  }
  std::string SpaceName(CImage* image) {
    CSharp_Image_ColorSpace_get(image);
    host::Proxy proxy = host::TakeProxy();
    std::unique_ptr<kestrel::CColorSpace> space(static_cast<kestrel::CColorSpace*>(proxy.object));
    if (space == nullptr) return "";
    const std::optional<std::u16string> name = host::TakeBstr(CSharp_ColorSpace_Name_get(space.get()));
    return name ? std::string(name->begin(), name->end()) : std::string();
  }
};

// opj_decompress's decoding of a fixture, at a resolution reduction.
std::string OpjDecompressed(const testpdf::TempDir& dir, const std::string& name, int reduce) {
  const std::string out = dir.File("opj-" + name + "-" + std::to_string(reduce) + (name.rfind("stripes", 0) == 0 ? ".pgm" : ".ppm"));
  contenttest::Run("opj_decompress -i '" + std::string(KESTREL_TEST_DATA) + "/jpx/" + name + "' -r " +
                   std::to_string(reduce) + " -o '" + out + "'");
  return out;
}

TEST_F(JpxTest, ImagesDrawAsPdftoppmDrawsThemAndGiveTheirSamples) {
  struct Case {
    const char* name;
    const char* fixture;
    std::string dict;  // beside /Width, /Height and /Filter
    std::string samples;  // what GetData gives
    std::string space;  // the color space's name
    int bits, components;
    // pdftoppm draws neither a codestream's opacity nor subsampled YCbCr:
    // those are checked against mutool.
    bool mutool = false;
  };
  const std::string rgb = PnmSamples("rgb.ppm");
  std::string gray12;
  {
    // 12-bit samples come back scaled to 16 bits.
    const std::string raw = PnmSamples("gray12.pgm");
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
      const long v = (static_cast<unsigned char>(raw[i]) << 8) | static_cast<unsigned char>(raw[i + 1]);
      const long scaled = (v * 65535 * 2 + 4095) / (4095 * 2);
      gray12 += static_cast<char>(scaled >> 8);
      gray12 += static_cast<char>(scaled & 0xFF);
    }
  }
  const Case cases[] = {
      {"gray", "gray.jp2", "/ColorSpace /DeviceGray /BitsPerComponent 8", PnmSamples("gray.pgm"), "DeviceGray", 8, 1},
      {"rgb", "rgb.jp2", "/ColorSpace /DeviceRGB /BitsPerComponent 8", rgb, "DeviceRGB", 8, 3},
      {"cmyk", "cmyk.jp2", "/ColorSpace /DeviceCMYK /BitsPerComponent 8", Interleaved(Fixture("cmyk.raw"), 4), "DeviceCMYK", 8, 4},
      // The codestream's opacity is the soft mask; GetData gives the colors.
      {"rgb with alpha", "rgba.jp2", "/ColorSpace /DeviceRGB /SMaskInData 1", Channels(PnmSamples("rgba.pam"), 4, 3),
       "DeviceRGB", 8, 3, true},
      // Without /SMaskInData the extra channel is dropped.
      {"rgb with alpha dropped", "rgba.jp2", "/ColorSpace /DeviceRGB", Channels(PnmSamples("rgba.pam"), 4, 3),
       "DeviceRGB", 8, 3},
      // A bare codestream, no color space or depth in the dictionary.
      {"codestream", "rgb.j2k", "", rgb, "DeviceRGB", 8, 3},
      {"file without a space", "gray.jp2", "", PnmSamples("gray.pgm"), "DeviceGray", 8, 1},
      {"lossy", "lossy.jp2", "/ColorSpace /DeviceRGB", "", "DeviceRGB", 8, 3},
      // Subsampled YCbCr becomes RGB.
      {"ycc 4:2:0", "ycc420.jp2", "", "", "DeviceRGB", 8, 3, true},
      {"cmyk without a space", "cmyk.jp2", "", Interleaved(Fixture("cmyk.raw"), 4), "DeviceCMYK", 8, 4},
      {"12-bit gray", "gray12.jp2", "", gray12, "DeviceGray", 16, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.File(std::string(c.name) + ".pdf");
    WriteImagePdf(file, "<< /Width 40 /Height 32 /Filter /JPXDecode " + c.dict + " >>", Fixture(c.fixture), kDrawing);
    Opened o = OpenImage(file);
    ASSERT_NE(o.image, nullptr);
    EXPECT_EQ(CSharp_Image_Width_get(o.image.get()), 40);
    EXPECT_EQ(CSharp_Image_BitsPerComponent_get(o.image.get()), c.bits);
    EXPECT_EQ(CSharp_Image_NumberComponents_get(o.image.get()), c.components);
    EXPECT_EQ(SpaceName(o.image.get()), c.space);
    std::unique_ptr<KestrelImageBytes> data(CSharp_Image_Data_get(o.image.get()));
    ASSERT_TRUE(host::NoPending());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->size(), 40u * 32u * c.components * c.bits / 8);
    if (!c.samples.empty()) {
      EXPECT_TRUE(Bytes(*data) == c.samples);
    } else {
      // Lossy files: what OpenJPEG's own decoder makes of them (its YCbCr
      // conversion rounds otherwise: within 2).
      const std::string theirs = SamplesAfterHeader(contenttest::Slurp(OpjDecompressed(dir, c.fixture, 0)));
      ASSERT_EQ(theirs.size(), data->size());
      int worst = 0;
      for (std::size_t i = 0; i < theirs.size(); ++i) {
        worst = std::max(worst, std::abs(int((*data)[i]) - static_cast<unsigned char>(theirs[i])));
      }
      EXPECT_LE(worst, 2);
    }
    // Exported as a bitmap's rows: blue first for RGB.
    struct {
      std::int32_t width = 40, height = 32, stride = 120, format = 137224;
      std::uint8_t* scan0 = nullptr;
    } bitmap;
    std::vector<std::uint8_t> pixels(120 * 32);
    bitmap.scan0 = pixels.data();
    CSharp_Image_InternalGetData(o.image.get(), &bitmap);
    ASSERT_TRUE(host::NoPending());
    if (c.space == "DeviceRGB" && !c.samples.empty()) {
      std::string bgr = c.samples;
      for (std::size_t i = 0; i + 2 < bgr.size(); i += 3) std::swap(bgr[i], bgr[i + 2]);
      EXPECT_TRUE(std::string(pixels.begin(), pixels.end()) == bgr);
    }
    for (int dpi : {72, 100}) {
      const rendertest::Image ours = Draw(o.doc.get(), dpi);
      const rendertest::Image theirs = c.mutool ? rendertest::MutoolRgb(file, dpi) : Pdftoppm(file, dpi);
      const rendertest::Agreement agreement = Compare(ours, theirs);
      EXPECT_TRUE(agreement.Holds()) << dpi << " dpi: " << agreement;
    }
  }
}

}  // namespace

// A JPEG 2000 image's colors are what its codestream decodes to: its
// dictionary's /Decode (pdftoppm applies it) and /BitsPerComponent do not
// change them.
TEST_F(JpxTest, DecodeAndDepthOfTheDictionaryAreIgnored) {
  const std::string plain = dir.File("plain.pdf"), decoded = dir.File("decoded.pdf");
  WriteImagePdf(plain, "<< /Width 40 /Height 32 /Filter /JPXDecode /ColorSpace /DeviceRGB >>", Fixture("rgb.jp2"),
                kDrawing);
  WriteImagePdf(decoded,
                "<< /Width 40 /Height 32 /Filter /JPXDecode /ColorSpace /DeviceRGB /BitsPerComponent 4 "
                "/Decode [1 0 1 0 1 0] >>",
                Fixture("rgb.jp2"), kDrawing);
  Opened a = OpenImage(plain), b = OpenImage(decoded);
  ASSERT_NE(b.image, nullptr);
  EXPECT_EQ(CSharp_Image_BitsPerComponent_get(b.image.get()), 8);
  std::unique_ptr<KestrelImageBytes> data(CSharp_Image_Data_get(b.image.get()));
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(Bytes(*data) == PnmSamples("rgb.ppm"));
  const rendertest::Image drawnA = Draw(a.doc.get(), 72), drawnB = Draw(b.doc.get(), 72);
  EXPECT_TRUE(drawnA.data == drawnB.data);
  ASSERT_TRUE(host::NoPending());
}

namespace {

std::unique_ptr<CImage> SoftMaskOf(CImage* image) {
  CSharp_Image_SoftMask_get(image);
  if (host::Proxies().empty()) return nullptr;
  return std::unique_ptr<CImage>(static_cast<CImage*>(host::TakeProxy().object));
}

std::string DataOf(CImage* image) {
  std::unique_ptr<KestrelImageBytes> data(CSharp_Image_Data_get(image));
  return data != nullptr ? Bytes(*data) : std::string();
}

}  // namespace

// The codestream's opacity (/SMaskInData) is the image's soft mask for
// readers too: read, saved as PNG alpha, kept through color conversion, and
// gone when the soft mask is taken away.
TEST_F(JpxTest, TheCodestreamsOpacityIsTheSoftMask) {
  const std::string pam = PnmSamples("rgba.pam");
  std::string opacity;
  for (std::size_t i = 3; i < pam.size(); i += 4) opacity += pam[i];
  const std::string with = dir.File("with.pdf"), without = dir.File("without.pdf");
  WriteImagePdf(with, "<< /Width 40 /Height 32 /Filter /JPXDecode /ColorSpace /DeviceRGB /SMaskInData 1 >>",
                Fixture("rgba.jp2"), kDrawing);
  WriteImagePdf(without, "<< /Width 40 /Height 32 /Filter /JPXDecode /ColorSpace /DeviceRGB >>", Fixture("rgba.jp2"),
                kDrawing);
  Opened plain = OpenImage(without);
  EXPECT_EQ(SoftMaskOf(plain.image.get()), nullptr);
  Opened o = OpenImage(with);
  std::unique_ptr<CImage> mask = SoftMaskOf(o.image.get());
  ASSERT_TRUE(host::NoPending());
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(CSharp_Image_Width_get(mask.get()), 40);
  EXPECT_EQ(CSharp_Image_NumberComponents_get(mask.get()), 1);
  EXPECT_TRUE(DataOf(mask.get()) == opacity);

  // With /SMaskInData 2 the colors were multiplied by the opacity: they are
  // divided back.
  const std::string premultiplied = dir.File("premultiplied.pdf");
  WriteImagePdf(premultiplied, "<< /Width 40 /Height 32 /Filter /JPXDecode /ColorSpace /DeviceRGB /SMaskInData 2 >>",
                Fixture("rgba.jp2"), kDrawing);
  std::string divided;
  for (std::size_t i = 0; i < pam.size(); i += 4) {
    const int a = static_cast<unsigned char>(pam[i + 3]);
    for (int k = 0; k < 3; ++k) {
      const int c = static_cast<unsigned char>(pam[i + k]);
      divided += static_cast<char>(a == 0 || a == 255 ? c : std::min(255, (c * 255 + a / 2) / a));
    }
  }
  Opened multiplied = OpenImage(premultiplied);
  EXPECT_TRUE(DataOf(multiplied.image.get()) == divided);

  // Saved as PNG, the opacity is the file's alpha.
  const std::string png = dir.File("saved.png"), extracted = dir.File("alpha.gray");
  CSharp_Image_Save__SWIG_1(o.image.get(), host::Bstr(std::u16string(png.begin(), png.end())), 4);
  ASSERT_TRUE(host::NoPending());
  ASSERT_EQ(contenttest::Run("convert '" + png + "' -alpha extract -depth 8 'gray:" + extracted + "'"), 0);
  EXPECT_TRUE(contenttest::Slurp(extracted) == opacity);

  // A color-converted copy carries it as a soft mask of its own.
  CSharp_Image_ColorConvert(o.image.get(), o.doc.get(), 9, 1, 0);  // to gray, relative colorimetric
  ASSERT_FALSE(host::Proxies().empty());
  std::unique_ptr<CImage> gray(static_cast<CImage*>(host::TakeProxy().object));
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(CSharp_Image_NumberComponents_get(gray.get()), 1);
  std::unique_ptr<CImage> grayMask = SoftMaskOf(gray.get());
  ASSERT_NE(grayMask, nullptr);
  EXPECT_TRUE(DataOf(grayMask.get()) == opacity);

  // Taken away, the image draws opaque, as it does without /SMaskInData.
  CSharp_Image_SoftMask_set(o.image.get(), nullptr);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(SoftMaskOf(o.image.get()), nullptr);
  EXPECT_TRUE(Draw(o.doc.get(), 72).data == Draw(plain.doc.get(), 72).data);
  ASSERT_TRUE(host::NoPending());
}

// Drawn small, the image is decoded at the smallest resolution that still
// gives the pixels it covers: 10 by 8 pixels of a 40 by 32 image with three
// resolutions are OpenJPEG's decoding reduced twice (stripes three pixels
// apart, which no averaging of the whole image gives). GetData stays whole.
TEST_F(JpxTest, DrawnSmallTheImageIsDecodedAtAReducedResolution) {
  const std::string file = dir.File("small.pdf");
  WriteImagePdf(file, "<< /Width 40 /Height 32 /Filter /JPXDecode >>", Fixture("stripes.jp2"),
                "q 10 0 0 8 0 0 cm /Im0 Do Q");
  Opened o = OpenImage(file, 0);
  const std::string reduced = SamplesAfterHeader(contenttest::Slurp(OpjDecompressed(dir, "stripes.jp2", 2)));
  ASSERT_EQ(reduced.size(), 10u * 8u);
  const rendertest::Image drawn = Draw(o.doc.get(), 72);
  ASSERT_EQ(drawn.height, 792);
  int worst = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 10; ++x) {
      const int theirs = static_cast<unsigned char>(reduced[static_cast<std::size_t>(y) * 10 + x]);
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(drawn.At(x, 784 + y)[c] - theirs));
    }
  }
  EXPECT_LE(worst, 1);
  std::unique_ptr<KestrelImageBytes> data(CSharp_Image_Data_get(o.image.get()));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->size(), 40u * 32u);
  ASSERT_TRUE(host::NoPending());
}

// Streams that cannot be decoded are refused with the engine's error, and
// the page still draws (without them).
TEST_F(JpxTest, DamagedAndOversizedStreamsAreRefused) {
  const std::string rgb = Fixture("rgb.jp2"), j2k = Fixture("rgb.j2k");
  // A made header: the codestream's sizes (and its one tile's) far beyond
  // the image budget, refused before anything is decoded.
  std::string huge = j2k;
  for (int offset : {8, 12, 24, 28}) {
    const std::uint32_t v = 100000;
    for (int i = 0; i < 4; ++i) huge[offset + i] = static_cast<char>(v >> (24 - 8 * i));
  }
  const struct {
    const char* name;
    std::string dict;
    std::string data;
    kestrel::ASErrorCode code;
  } cases[] = {
      {"cut file", "/Width 40 /Height 32 /ColorSpace /DeviceRGB", rgb.substr(0, rgb.size() / 2),
       kestrel::kErrImageDataDamaged},
      {"cut codestream", "", j2k.substr(0, j2k.size() - 100), kestrel::kErrImageDataDamaged},
      {"header only", "", j2k.substr(0, 100), kestrel::kErrImageDataDamaged},
      {"garbage", "/Width 40 /Height 32 /ColorSpace /DeviceRGB", std::string(300, 'J'), kestrel::kErrImageDataDamaged},
      {"empty", "/Width 40 /Height 32 /ColorSpace /DeviceRGB", "", kestrel::kErrImageDataDamaged},
      {"beyond the budget", "", huge, kestrel::kErrImageTooLarge},
      {"too few components for the space", "/Width 40 /Height 32 /ColorSpace /DeviceCMYK", rgb, kestrel::kErrBadImage},
      {"too many components for the space", "/Width 40 /Height 32 /ColorSpace /DeviceGray", rgb, kestrel::kErrBadImage},
      {"sizes disagreeing", "/Width 41 /Height 32 /ColorSpace /DeviceRGB", rgb, kestrel::kErrBadImage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.File("damaged.pdf");
    WriteImagePdf(file, "<< /Filter /JPXDecode " + c.dict + " >>", c.data, kDrawing);
    Opened o = OpenImage(file);
    ASSERT_NE(o.image, nullptr);
    EXPECT_EQ(CSharp_Image_Data_get(o.image.get()), nullptr);
    const std::vector<host::Pending> pending = host::TakePending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].kind, Kind::Library);
    EXPECT_EQ(pending[0].code, c.code);
    const rendertest::Image drawn = Draw(o.doc.get(), 36);
    EXPECT_EQ(drawn.width, 306);
    EXPECT_TRUE(host::NoPending());
  }
}

// An ICC profile in the file's color box is the image's ICCBased color
// space: the image draws as the same samples in that space do, not as
// DeviceRGB draws them.
TEST_F(JpxTest, TheFilesIccProfileIsItsColorSpace) {
  const std::string withIcc = dir.File("icc.pdf"), flate = dir.File("flate.pdf"), plain = dir.File("plain.pdf");
  WriteImagePdf(withIcc, "<< /Width 40 /Height 32 /Filter /JPXDecode >>", Fixture("rgb-icc.jp2"), kDrawing);
  WriteImagePdf(plain, "<< /Width 40 /Height 32 /Filter /JPXDecode >>", Fixture("rgb.jp2"), kDrawing);
  {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle profile = QPDFObjectHandle::newStream(&pdf, Fixture("rgb-icc.icc"));
    profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, PnmSamples("rgb.ppm"));
    QPDFObjectHandle dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(40));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(32));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/ICCBased"), profile}));
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
    page.replaceKey("/Contents", pdf.newStream(kDrawing));
    page.replaceKey("/Resources", QPDFObjectHandle::parse("<< /XObject << >> >>"));
    page.getKey("/Resources").getKey("/XObject").replaceKey("/Im0", image);
    QPDFPageDocumentHelper(pdf).addPage(page, false);
    QPDFWriter writer(pdf, flate.c_str());
    writer.write();
  }
  Opened o = OpenImage(withIcc), same = OpenImage(flate), rgb = OpenImage(plain);
  ASSERT_NE(o.image, nullptr);
  EXPECT_EQ(SpaceName(o.image.get()), "ICCBased");
  EXPECT_EQ(CSharp_Image_NumberComponents_get(o.image.get()), 3);
  EXPECT_TRUE(DataOf(o.image.get()) == PnmSamples("rgb.ppm"));
  const rendertest::Image drawn = Draw(o.doc.get(), 72);
  EXPECT_TRUE(drawn.data == Draw(same.doc.get(), 72).data);
  const rendertest::Agreement asRgb = Compare(drawn, Draw(rgb.doc.get(), 72));
  EXPECT_GT(asRgb.mean, 1) << asRgb;
  ASSERT_TRUE(host::NoPending());
}
