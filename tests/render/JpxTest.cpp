// JPEG 2000 images (files OpenJPEG's own encoder made, tests/data/jpx/):
// drawn as pdftoppm draws them, their samples read back through the image
// exports, the codestream's color space, depth and opacity, and damaged or
// oversized streams refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "engine/include/KestrelErrors.h"
#include "model/annotations/DocumentRedactionExports.h"
#include "model/annotations/Redaction.h"
#include "model/annotations/RedactionExports.h"
#include "model/color/ColorConversion.h"
#include "model/color/ColorExports.h"
#include "model/color/PageColorConversionExports.h"
#include "model/color/SeparationSpaces.h"
#include "model/interop/VectorExports.h"
#include "model/output/PageSeparationExports.h"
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

namespace {

std::vector<std::u16string> InkNames(kestrel::CPage* page) {
  std::unique_ptr<std::vector<kestrel::CInk>> inks(CSharp_Page_ListInks__SWIG_0(page));
  std::vector<std::u16string> names;
  if (inks != nullptr) {
    for (const kestrel::CInk& ink : *inks) names.push_back(ink.GetColorantName());
  }
  return names;
}

const std::vector<std::u16string> kProcessInks = {u"Cyan", u"Magenta", u"Yellow", u"Black"};

kestrel::CColorConvertActions ToCmyk(std::int32_t objects, std::int32_t spaces) {
  kestrel::CColorConvertActions action;
  action.SetMustMatchAnyAttrs(objects);
  action.SetMustMatchAnyCSAttrs(spaces);
  action.SetAction(kestrel::kColorActionConvert);
  action.SetConvertProfile(17);  // the engine's CMYK profile
  action.SetConvertIntent(1);
  return action;
}

}  // namespace

// A damaged image stops only what needs its samples: beside it, the page
// converts the colors the rules pick, lists its inks, draws, and is
// redacted elsewhere; a conversion that must convert the image fails with
// the decoder's error. With no /ColorSpace its space is the codestream's,
// so a rule for one kind of space may be meant for it.
TEST_F(JpxTest, ADamagedImageStopsOnlyWhatNeedsItsSamples) {
  using kestrel::kColorObjImage;
  using kestrel::kColorObjLineArt;
  using kestrel::kColorSpaceCMYK;
  const std::string rgb = Fixture("rgb.jp2"), j2k = Fixture("rgb.j2k");
  const struct {
    const char* name;
    std::string dict;
    std::string data;
  } images[] = {
      {"cut file, its space named", "/Filter /JPXDecode /Width 40 /Height 32 /ColorSpace /DeviceRGB",
       rgb.substr(0, rgb.size() / 2)},
      {"cut codestream, no space", "/Filter /JPXDecode /Width 40 /Height 32", j2k.substr(0, 100)},
      // What a damaged JPEG image does, which they match.
      {"damaged JPEG", "/Filter /DCTDecode /Width 40 /Height 32 /ColorSpace /DeviceRGB /BitsPerComponent 8",
       std::string(300, 'J')},
  };
  constexpr std::int32_t kAnyObject = 0, kAnySpace = 0;
  const struct {
    const char* name;
    std::vector<kestrel::CColorConvertActions> actions;
    bool fails;        // with the space named
    bool failsUnnamed;  // without /ColorSpace
  } conversions[] = {
      {"line art only", {ToCmyk(kColorObjLineArt, kAnySpace)}, false, false},
      {"CMYK images only", {ToCmyk(kColorObjImage, kColorSpaceCMYK)}, false, true},
      {"everything", {ToCmyk(kAnyObject, kAnySpace)}, true, true},
  };
  for (const auto& image : images) {
    SCOPED_TRACE(image.name);
    const std::string file = dir.File("damaged.pdf");
    WriteImagePdf(file, "<< " + image.dict + " >>", image.data, kDrawing);
    const bool named = image.dict.find("/ColorSpace") != std::string::npos;
    for (const auto& c : conversions) {
      SCOPED_TRACE(c.name);
      Opened o = OpenImage(file);
      kestrel::CColorConvertParams params(c.actions);
      const unsigned converted = CSharp_Page_ColorConvertContent(o.page.get(), &params);
      const std::vector<host::Pending> pending = host::TakePending();
      if (named ? c.fails : c.failsUnnamed) {
        EXPECT_EQ(converted, 0u);
        ASSERT_EQ(pending.size(), 1u);
        // The page's error carries the decoder's.
        EXPECT_NE(pending[0].message.find("Error number: " + std::to_string(kestrel::kErrImageDataDamaged)),
                  std::string::npos)
            << pending[0].message;
        continue;
      }
      EXPECT_EQ(converted, 1u);
      EXPECT_TRUE(pending.empty());
      // The blue bar still draws (about as blue); the image is still the
      // damaged one.
      const rendertest::Image drawn = Draw(o.doc.get(), 36);
      ASSERT_EQ(drawn.width, 306);
      EXPECT_LT(drawn.At(10, 200)[0], 40);
      EXPECT_GT(drawn.At(10, 200)[2], 120);
      EXPECT_TRUE(host::NoPending());
      std::unique_ptr<kestrel::CContent> content = contenttest::ContentOf(o.page.get());
      std::unique_ptr<CImage> after = ImageAt(content.get(), 1);
      ASSERT_NE(after, nullptr);
      EXPECT_EQ(CSharp_Image_Data_get(after.get()), nullptr);
      EXPECT_EQ(host::TakePending().size(), 1u);
    }

    Opened o = OpenImage(file);
    EXPECT_EQ(InkNames(o.page.get()), kProcessInks);
    EXPECT_TRUE(host::NoPending());
    const rendertest::Image drawn = Draw(o.doc.get(), 36);
    ASSERT_EQ(drawn.width, 306);
    EXPECT_EQ(drawn.At(10, 200)[2], 255);  // the blue bar
    EXPECT_TRUE(host::NoPending());

    // A mark over the foot of the blue bar, far from the image.
    {
      QuadVectorNative* quads = CSharp_new_QuadVector__SWIG_0();
      kestrel::CQuad box(kestrel::CPoint(0, 100), kestrel::CPoint(100, 100), kestrel::CPoint(0, 0), kestrel::CPoint(100, 0));
      CSharp_QuadVector_Add(quads, &box);
      CSharp_new_Redaction__SWIG_13(o.page.get(), quads);
      CSharp_delete_QuadVector(quads);
      ASSERT_FALSE(host::Proxies().empty());
      std::unique_ptr<kestrel::CRedaction> mark(static_cast<kestrel::CRedaction*>(host::TakeProxy().object));
      EXPECT_EQ(CSharp_Document_ApplyRedactions__SWIG_1(o.doc.get()), 1u);
      EXPECT_TRUE(host::NoPending());
    }
    const rendertest::Image redacted = Draw(o.doc.get(), 36);
    ASSERT_EQ(redacted.width, 306);
    EXPECT_NE(redacted.At(10, 380)[2], 255) << "under the mark";
    EXPECT_EQ(redacted.At(10, 200)[2], 255) << "above the mark";
    EXPECT_TRUE(host::NoPending());
  }
}

// The inks of a page whose CMYK image takes its space from the codestream
// are those of a DeviceCMYK image: the four process inks, and the image's
// plates are the ones it makes with /ColorSpace /DeviceCMYK.
TEST_F(JpxTest, TheCodestreamsSpaceGivesTheInks) {
  std::vector<std::vector<unsigned char>> plates[2];
  int i = 0;
  for (const char* dict : {"<< /Width 40 /Height 32 /Filter /JPXDecode >>",
                           "<< /Width 40 /Height 32 /Filter /JPXDecode /ColorSpace /DeviceCMYK >>"}) {
    SCOPED_TRACE(dict);
    const std::string file = dir.File("cmyk.pdf");
    WriteImagePdf(file, dict, Fixture("cmyk.jp2"), kDrawing);
    Opened o = OpenImage(file);
    EXPECT_EQ(SpaceName(o.image.get()), "DeviceCMYK");
    EXPECT_EQ(InkNames(o.page.get()), kProcessInks);
    EXPECT_TRUE(host::NoPending());
    // The image's 200 x 160 points, a pixel a point.
    std::vector<boost::shared_ptr<kestrel::CSeparationColorSpace>> inks;
    for (const std::u16string& name : kProcessInks) {
      inks.push_back(boost::make_shared<kestrel::CSeparationColorSpace>(*o.page, kestrel::CInk(name, true, 0, 0, 0, 0)));
    }
    kestrel::CDrawParams params;
    params.Matrix = kestrel::CMatrix(1, 0, 0, -1, 0, 560);
    params.DestRect = kestrel::CRect(0, 0, 200, 160);
    plates[i].assign(4, std::vector<unsigned char>(200 * 160));
    unsigned char* buffers[] = {plates[i][0].data(), plates[i][1].data(), plates[i][2].data(), plates[i][3].data()};
    o.page->DrawContentsSeparated(params, inks, false, buffers);
    EXPECT_TRUE(host::NoPending());
    ++i;
  }
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(plates[0][k] == plates[1][k]);
    EXPECT_NE(*std::min_element(plates[0][k].begin(), plates[0][k].end()), 255) << "an ink of the image";
  }
}
