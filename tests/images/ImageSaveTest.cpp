// Saving images to BMP, GIF, JPEG, PNG and TIFF files through the exports:
// the save parameters and rules, a table of images written in each format
// that takes them and checked by our reader and by ImageMagick, TIFF's
// bilevel, CMYK and separated pages, PNG's chunks, image collections, and
// writes that fail part-way.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "engine/include/KestrelLazyTiff.h"
#include "engine/testing/KestrelFileSysTestHooks.h"
#include "model/color/SeparationSpaces.h"
#include "model/documents/Page.h"
#include "model/images/ImageImportExports.h"
#include "model/images/ImageSaveExports.h"
#include "tests/images/ImageFiles.h"
#include "tests/images/ImageSupport.h"

namespace {

using namespace imagetest;
using host::Kind;
using kestrel::CColorSpace;
using kestrel::CImageCollection;
using kestrel::CImageSaveParams;
using kestrel::CNamedColorSpace;
namespace files = kestrel::test::images;
using files::Bytes;

// The values are the type numbers the save exports take as a plain int, so they must stay in step
// with the engine. They also index kTypeName, and the rule test uses 0, 6 and -1 as numbers
// outside the range.
enum Type { kTIFF = 1, kJPEG = 2, kBMP = 3, kPNG = 4, kGIF = 5 };
// Entry 0 is a filler so that a Type value can index the table directly: kTypeName[kPNG] is
// kTypeName[4], "png".
const char* const kTypeName[] = {"", "tif", "jpg", "bmp", "png", "gif"};

// Returns what the command printed on standard output. Its error output and exit status are
// dropped, so a tool that is absent or fails gives an empty or short string, and the caller's
// comparison is what reports it.
std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// Both arguments go to the shell inside single quotes, so neither may contain a single quote
// itself.
std::string Identify(const std::string& file, const std::string& format) {
  // The doubled backslash leaves a backslash and an n for identify to expand, which ends each
  // page's output with a line break. The widths of a three-page TIFF then read "5\n6\n7" instead
  // of "567"; the loop below strips the break after the last page.
  std::string out = Capture("identify -format '" + format + "\\n' '" + file + "'");
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The buffer the export returns belongs to the caller, so the unique_ptr frees it once its bytes
// are copied. A null buffer becomes an empty vector.
Bytes DataOf(CImage* image) {
  std::unique_ptr<KestrelImageBytes> bytes(CSharp_Image_Data_get(image));
  if (bytes == nullptr) return {};
  return {bytes->begin(), bytes->end()};
}

bool Exists(const std::string& file) { return std::filesystem::exists(file); }

// The constructor export returns nothing here; the new object is collected through Take under its
// factory class, and the caller owns it.
std::unique_ptr<CImageSaveParams> NewParams() {
  CSharp_new_ImageSaveParams();
  return Take<CImageSaveParams>(FactoryClass::ImageSaveParams);
}

// Saves through the export; what it raised.
std::vector<host::Pending> SaveRaw(CImage* image, const std::string& file, int type, CImageSaveParams* params = nullptr) {
  const host::Bstr path(kestrel::framework::UTF8ToUTF16(file));
  // Null stands for "no parameters" and selects the shorter overload. A null parameter object
  // passed to the longer overload is therefore out of reach of this helper, and the test of the
  // defaults calls that export directly.
  if (params != nullptr) {
    CSharp_Image_Save__SWIG_0(image, path, type, params);
  } else {
    CSharp_Image_Save__SWIG_1(image, path, type);
  }
  return host::TakePending();
}

// A save that must succeed; reports what it raised otherwise.
bool SaveAs(CImage* image, const std::string& file, int type, CImageSaveParams* params = nullptr) {
  // Each exception becomes a non-fatal failure with its message, and the result lets the caller
  // stop with ASSERT_TRUE before it reads a file that was not written.
  const std::vector<host::Pending> raised = SaveRaw(image, file, type, params);
  for (const host::Pending& p : raised) ADD_FAILURE() << "raised: " << p.message;
  return raised.empty();
}

// Lowest byte first, as BMP stores its numbers: 3E 04 00 00 is 62 + 4 * 256 = 1086. The caller
// must make sure that four bytes exist at the offset.
std::uint32_t Little32(const Bytes& b, std::size_t at) {
  // The last byte is widened to unsigned before the shift, because a byte of 128 or more shifted
  // by 24 does not fit a signed int. The other three fit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
// Highest byte first, as PNG stores its numbers: 00 00 0B 12 is 11 * 256 + 18 = 2834.
std::uint32_t Big32(const Bytes& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}

// The bytes of a PNG chunk's data, or nothing.
Bytes PngChunk(const Bytes& png, const char* type) {
  // Chunks start after the 8-byte signature. Each has a 4-byte length, a 4-byte type, the data and
  // a 4-byte checksum, so 12 bytes is the smallest chunk and the loop ends when fewer are left.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = Big32(png, at);
    // The first chunk of the type wins. An empty result can mean an absent chunk or one without
    // data, so callers check the size or emptiness before they read from it.
    if (std::memcmp(png.data() + at + 4, type, 4) == 0) return Bytes(png.begin() + at + 8, png.begin() + at + 8 + length);
    // The length counts the data alone. After the 13-byte header chunk at offset 8, the next one
    // starts at 8 + 12 + 13 = 33.
    at += 12 + length;
  }
  return {};
}

// An image XObject of a test PDF.
struct Source {
  // Used in test file names and in failure traces, so it should be unique among the sources.
  const char* name;
  std::string space;  // the /ColorSpace; "ICC" for an ICC-based RGB space
  int bits;
  int comps;           // samples per pixel
  // When set, WriteSources attaches the ramp of MaskOf as an 8-bit soft mask of the same size.
  bool mask = false;
  // Three bytes an entry, so 12 bytes make four colors with a highest index of 3. A non-empty
  // table takes precedence over the component count when the color family is chosen, and such a
  // source leaves space empty.
  std::vector<std::uint8_t> palette;  // an indexed image's RGB table
};

// With 16 pixels a row, one component fills whole bytes at 1, 2, 4 or 8 bits, so no source here
// ends a row in padding bits.
constexpr int kW = 16, kH = 6;

// Samples of bits per component: a pattern that uses every value.
Bytes SamplesOf(const Source& s) {
  // Rows start on a byte boundary, as PDF image data requires, so the bits are rounded up to
  // bytes. A 4-bit RGB row is 16 * 3 * 4 = 192 bits, or 24 bytes.
  const std::size_t rowBytes = (kW * s.comps * s.bits + 7) / 8;
  // The zero fill matters: samples of fewer than 8 bits are combined into their byte with OR.
  Bytes data(rowBytes * kH, 0);
  const int top = (1 << s.bits) - 1;
  // An indexed image may hold no index beyond its table, so the table's size sets the limit there,
  // not the bit depth.
  const int limit = s.palette.empty() ? top : static_cast<int>(s.palette.size() / 3) - 1;
  for (int y = 0; y < kH; ++y) {
    for (int i = 0; i < kW * s.comps; ++i) {
      // 8 bits: a smooth ramp a lossy coding keeps; fewer: every value.
      const int x = i / s.comps, c = i % s.comps;
      // The ramp is clamped because the later components overflow a byte: RGB reaches 20 + 180 +
      // 45 + 60 = 305 in the last pixel. In the other pattern the step 7 is odd, so it shares no
      // factor with a power of two: 16 gray pixels of 4 bits run through all 16 values.
      const int v = s.bits == 8 && s.palette.empty() ? std::min(255, 20 + x * 12 + y * 9 + c * 30)
                                                      : (i * 7 + y * 13 + c * 40) % (limit + 1);
      const std::size_t bit = static_cast<std::size_t>(i) * s.bits;
      if (s.bits == 8) {
        data[y * rowBytes + i] = static_cast<std::uint8_t>(v);
      } else {
        // The first sample takes the highest bits. With 2 bits a sample, sample 5 starts at bit
        // 10, which is byte 1, and is shifted left by 8 - 2 - 2 = 4. This holds while a sample
        // does not cross a byte, as with 1, 2 and 4 bits.
        data[y * rowBytes + bit / 8] |= static_cast<std::uint8_t>(v << (8 - s.bits - bit % 8));
      }
    }
  }
  return data;
}

Bytes MaskOf() {
  Bytes alpha(kW * kH);
  // The ramp runs from 0 at the first pixel to 255 at the last. Division truncates: pixel 7 of 96
  // is 7 * 255 / 95 = 18.
  for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = static_cast<std::uint8_t>(i * 255 / (alpha.size() - 1));
  return alpha;
}

// What each pixel is, 8 bits a component, in the source's device family
// (RGB for an indexed image).
Bytes Expected(const Source& s) {
  // Works from the packed bytes of SamplesOf, so a change to the pattern there carries over to
  // every comparison without a second copy of the formula.
  const Bytes data = SamplesOf(s);
  const std::size_t rowBytes = (kW * s.comps * s.bits + 7) / 8;
  const int top = (1 << s.bits) - 1;
  Bytes out;
  for (int y = 0; y < kH; ++y) {
    for (int i = 0; i < kW * s.comps; ++i) {
      const std::size_t bit = static_cast<std::size_t>(i) * s.bits;
      // Reverses the packing: the same shift brings the sample down, and the mask drops its
      // neighbours from the byte.
      const int v = s.bits == 8 ? data[y * rowBytes + i] : (data[y * rowBytes + bit / 8] >> (8 - s.bits - bit % 8)) & top;
      // One index turns into three output bytes, so an indexed source must have one component.
      // Index 1 of kPalette gives 255, 0, 0.
      if (!s.palette.empty()) {
        for (int k = 0; k < 3; ++k) out.push_back(s.palette[3 * v + k]);
      } else {
        // Scaling is exact, because 255 is a multiple of 1, 3, 15 and 255: a 4-bit 7 becomes 7 *
        // 255 / 15 = 119.
        out.push_back(static_cast<std::uint8_t>(v * 255 / top));
      }
    }
  }
  return out;
}

// Names the channels ImageMagick is asked for, in the order Expected lays them out. The palette is
// tested first, since an indexed source has one component and would otherwise pass for gray.
std::string MapOf(const Source& s) {
  if (!s.palette.empty() || s.comps == 3) return "rgb";
  return s.comps == 4 ? "cmyk" : "gray";
}

// A PDF with one page drawing each source at its position, placed so that
// it has the resolution given.
void WriteSources(const std::string& file, const std::vector<Source>& sources, double ppi) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
  std::string drawing;
  // PDF units are 1/72 inch. At 72 pixels per inch the image is drawn 16 by 6 units, at 1200 it
  // would be 0.96 by 0.36.
  const double w = kW * 72.0 / ppi, h = kH * 72.0 / ppi;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const Source& s = sources[i];
    const Bytes data = SamplesOf(s);
    // No filter is set, so the stream holds the raw packed samples and the image data must match
    // the dictionary's width, height, bits and color space exactly.
    QPDFObjectHandle image = pdf.newStream(std::string(data.begin(), data.end()));
    QPDFObjectHandle dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(kW));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(kH));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(s.bits));
    // Needs the sRGB profile installed at this path on the test machine. /N has to equal the
    // number of components, so this branch suits three-component sources only.
    if (s.space == "ICC") {
      QPDFObjectHandle icc = pdf.newStream(Slurp("/usr/share/color/icc/sRGB.icc"));
      icc.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
      dict.replaceKey("/ColorSpace", QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/ICCBased"), icc}));
    } else if (!s.palette.empty()) {
      // The number in the array is the highest index, not the count: four entries give 3. The
      // table itself goes in as a byte string.
      dict.replaceKey("/ColorSpace", QPDFObjectHandle::newArray(
                                         {QPDFObjectHandle::newName("/Indexed"), QPDFObjectHandle::newName("/DeviceRGB"),
                                          QPDFObjectHandle::newInteger(static_cast<int>(s.palette.size() / 3) - 1),
                                          QPDFObjectHandle::newString(std::string(s.palette.begin(), s.palette.end()))}));
    } else {
      dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(s.space));
    }
    if (s.mask) {
      // The mask is a separate gray image stream that the image refers to through /SMask; its rows
      // need no packing, as one sample is one byte.
      const Bytes alpha = MaskOf();
      QPDFObjectHandle mask = pdf.newStream(std::string(alpha.begin(), alpha.end()));
      mask.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
      mask.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
      mask.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(kW));
      mask.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(kH));
      mask.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
      mask.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
      dict.replaceKey("/SMask", mask);
    }
    // The slash is part of the key, so one string serves as the dictionary key and as the operand
    // of Do.
    const std::string key = "/Im" + std::to_string(i);
    xobjects.replaceKey(key, image);
    char cm[128];
    // The matrix stretches the unit square an image is drawn in to w by h, and moves each image 20
    // units up from the one before. At 72 pixels per inch the images are 6 units high and do not
    // overlap. The q and Q pair keeps one matrix from adding to the next.
    std::snprintf(cm, sizeof cm, "q %.6f 0 0 %.6f 0 %d cm %s Do Q\n", w, h, static_cast<int>(i) * 20, key.c_str());
    drawing += cm;
  }
  QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
  page.replaceKey("/Contents", pdf.newStream(drawing));
  page.replaceKey("/Resources", QPDFObjectHandle::newDictionary({{"/XObject", xobjects}}));
  // The false argument appends the page at the end, which makes it page 0 of the empty document,
  // the one Load opens.
  QPDFPageDocumentHelper(pdf).addPage(page, false);
  QPDFWriter writer(pdf, file.c_str());
  writer.write();
}

// Black, red, green and near-white. Four entries cover every 2-bit index, and PNG's palette chunk
// and the color table export are compared with these same 12 bytes.
const std::vector<std::uint8_t> kPalette = {0, 0, 0, 255, 0, 0, 0, 200, 40, 250, 250, 250};

// Some tests pick sources by position: 0 is the 1-bit gray, 5 the indexed and 7 the ICC-based one.
// Add new sources at the end, or adjust those tests.
const std::vector<Source>& Sources() {
  static const std::vector<Source> sources = {
      {"gray1", "/DeviceGray", 1, 1, false, {}},
      {"gray4", "/DeviceGray", 4, 1, false, {}},
      {"gray8", "/DeviceGray", 8, 1, false, {}},
      {"rgb8", "/DeviceRGB", 8, 3, false, {}},
      {"rgb4", "/DeviceRGB", 4, 3, false, {}},
      {"indexed", "", 2, 1, false, kPalette},
      {"cmyk", "/DeviceCMYK", 8, 4, false, {}},
      {"iccrgb", "ICC", 8, 3, false, {}},
      {"rgbmask", "/DeviceRGB", 8, 3, true, {}},
      {"graymask", "/DeviceGray", 8, 1, true, {}},
  };
  return sources;
}

// Which formats take which source.
bool Takes(int type, const Source& s) {
  const bool cmyk = s.comps == 4;
  // True for the 1-bit and 4-bit gray sources. The indexed source also has one component of 2
  // bits, but its palette keeps it out, and GIF and JPEG take it.
  const bool deepGray = s.palette.empty() && s.comps == 1 && s.bits < 8;
  switch (type) {
    case kBMP: return !cmyk;
    case kGIF: return !cmyk && !deepGray;
    case kJPEG: return !deepGray;
    case kPNG: return !cmyk;
    default: return true;
  }
}

// Owns the document and the page content behind the images that Load returns. A test that loads
// twice has to drop the images, content_ and doc_ in that order before the next Load.
class ImageSaveTest : public ImageTest {
 protected:
  // The page's images of a PDF of the sources, as .NET gets them.
  std::vector<std::unique_ptr<CImage>> Load(const std::vector<Source>& sources, double ppi) {
    // The counter gives every PDF its own name, so a second Load in one test does not write over
    // the file of the first.
    const std::string file = dir.File("sources-" + std::to_string(++made) + ".pdf");
    WriteSources(file, sources, ppi);
    doc_ = Open(file);
    EXPECT_TRUE(doc_);
    std::unique_ptr<CPage> page = Page(doc_.get(), 0);
    content_ = ContentOf(page.get());
    std::vector<std::unique_ptr<CImage>> images;
    // Image i is source i, because WriteSources draws the sources in list order.
    for (std::size_t i = 0; i < sources.size(); ++i) images.push_back(ImageAt(content_.get(), static_cast<int>(i)));
    return images;
  }
  // A pending gray image of samples.
  static std::unique_ptr<CImage> Pending(const Bytes& samples, int w, int h, int comps = 1) {
    // One component gives gray and three give RGB; any other count is taken as CMYK. The samples
    // are 8 bits each, so the caller passes w * h * comps bytes.
    std::unique_ptr<CColorSpace> space(comps == 1   ? CNamedColorSpace::MakeDeviceGray()
                                       : comps == 3 ? CNamedColorSpace::MakeDeviceRGB()
                                                    : CNamedColorSpace::MakeDeviceCMYK());
    return std::make_unique<CImage>(Owned(samples), static_cast<std::uint32_t>(samples.size()), w, h, *space);
  }
  // The content goes before the document it came from, and both go before the base class cleans
  // up.
  void TearDown() override {
    content_.reset();
    doc_.reset();
    ImageTest::TearDown();
  }
  Document doc_;
  std::unique_ptr<CContent> content_;
};

TEST_F(ImageSaveTest, SaveParamsStartAtTheirDefaultsAndRefuseJpegQualitiesOutOfRange) {
  std::unique_ptr<CImageSaveParams> params = NewParams();
  ASSERT_NE(params, nullptr);
  CImageSaveParams* p = params.get();
  EXPECT_EQ(CSharp_ImageSaveParams_ReverseGray_get(p), 0u);
  EXPECT_EQ(CSharp_ImageSaveParams_TIFFBlackIsOne_get(p), 0u);
  EXPECT_EQ(CSharp_ImageSaveParams_HalftoneGrayImages_get(p), 0u);
  EXPECT_EQ(CSharp_ImageSaveParams_Compression_get(p), 0);
  EXPECT_EQ(CSharp_ImageSaveParams_JPEGQuality_get(p), 0);
  EXPECT_EQ(CSharp_ImageSaveParams_MonochromeThreshold_get(p), 128);
  EXPECT_EQ(CSharp_ImageSaveParams_TIFFCMYKAlpha_get(p), 0u);
  // Both ends of the accepted range. The loop leaves 100 set, which the refused values below rely
  // on.
  for (int good : {0, 100}) {
    CSharp_ImageSaveParams_JPEGQuality_set(p, good);
    EXPECT_TRUE(host::NoPending());
    EXPECT_EQ(CSharp_ImageSaveParams_JPEGQuality_get(p), good);
  }
  for (int bad : {101, -1}) {
    CSharp_ImageSaveParams_JPEGQuality_set(p, bad);
    host::ExpectPending(Kind::Application, "Invalid value for JPEGQuality.");
    // A refused value must leave the property alone, so the 100 from the loop above is still
    // there.
    EXPECT_EQ(CSharp_ImageSaveParams_JPEGQuality_get(p), 100);
  }
  CSharp_ImageSaveParams_MonochromeThreshold_set(p, 200);
  EXPECT_EQ(CSharp_ImageSaveParams_MonochromeThreshold_get(p), 200);
  // The wording tells the two null cases apart: a null object the call is made on is reported with
  // a trailing " *", a null argument, as in the save below, without it.
  CSharp_ImageSaveParams_Compression_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CImageSaveParams *");
  std::unique_ptr<CImage> image = Pending(Bytes(4, 0), 2, 2);
  const host::Bstr path(u"x.png");
  // Called directly because SaveRaw would turn the null into the overload without parameters.
  CSharp_Image_Save__SWIG_0(image.get(), path, kPNG, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CImageSaveParams");
}

TEST_F(ImageSaveTest, SaveRulesReportTheFirstRuleBrokenAndWriteNothing) {
  std::unique_ptr<CImage> gray = Pending(Bytes(4, 9), 2, 2);
  std::unique_ptr<CImage> rgb = Pending(Bytes(12, 9), 2, 2, 3);
  std::unique_ptr<CColorSpace> cyan(CNamedColorSpace::MakeDeviceGray());
  // Four list entries share one gray space. That is enough to make a separated image, whose 2 by 2
  // pixels then need 2 * 2 * 4 = 16 bytes.
  kestrel::ColorSpaceList four(4, std::shared_ptr<CColorSpace>(CNamedColorSpace::MakeDeviceGray()));
  CImage separated(Owned(Bytes(16, 0)), 16, 2, 2, four);
  struct Case {
    const char* name;
    CImage* image;
    int type;
    std::function<void(CImageSaveParams*)> set;
    const char* message;
  };
  const auto Halftone = [](CImageSaveParams* p) { CSharp_ImageSaveParams_HalftoneGrayImages_set(p, 1); };
  const auto BlackIsOne = [](CImageSaveParams* p) { CSharp_ImageSaveParams_TIFFBlackIsOne_set(p, 1); };
  // Returns a setter for the given code, so the table can write Compress(5) in place. By the cases
  // below, 1 is NONE, 2 FLATE, 3 LZW, 4 G3, 5 G4 and 6 DCT.
  const auto Compress = [](int c) { return [c](CImageSaveParams* p) { CSharp_ImageSaveParams_Compression_set(p, c); }; };
  const auto Quality = [](CImageSaveParams* p) { CSharp_ImageSaveParams_JPEGQuality_set(p, 40); };
  const auto Reverse = [](CImageSaveParams* p) { CSharp_ImageSaveParams_ReverseGray_set(p, 1); };
  const auto None = [](CImageSaveParams*) {};
  const char* kType = "This is not an acceptable image type for saving to a file.";
  const char* kHalftone =
      "HalftoneGrayImages can only be set to true for saving an image as a TIFF file with a DeviceGray Colorspace.";
  const char* kBlack = "TIFFBlackIsOne can only be set to true for saving a TIFF image with a DeviceGray Colorspace.";
  const char* kCcittGray = "This Compression type can only be set with saving a TIFF image with a DeviceGray Colorspace.";
  const char* kTiffOnly = "Compression type can only be set to this value when saving a TIFF image.";
  // Several cases break more than one rule and so fix the order of the checks. The first sets
  // halftoning with type 0, which is not TIFF either, and expects the message about the type. The
  // case of G3 for a gray PNG expects the TIFF-only message, not the one about gray.
  const Case cases[] = {
      {"type 0 before all", gray.get(), 0, Halftone, kType},
      {"type 6", gray.get(), 6, None, kType},
      {"type -1", gray.get(), -1, None, kType},
      {"halftone rgb", rgb.get(), kTIFF, Halftone, kHalftone},
      {"halftone png", gray.get(), kPNG, Halftone, kHalftone},
      {"black is one bmp", gray.get(), kBMP, BlackIsOne, kBlack},
      {"g4 rgb", rgb.get(), kTIFF, Compress(5), kCcittGray},
      {"g3 gray png", gray.get(), kPNG, Compress(4), kTiffOnly},
      {"lzw jpeg", gray.get(), kJPEG, Compress(3), kTiffOnly},
      {"dct png", gray.get(), kPNG, Compress(6), "Compression can only be set to DCT when saving a JPEG image."},
      {"flate tiff", gray.get(), kTIFF, Compress(2), "Compression can only be set to FLATE when saving a PNG image."},
      {"none gif", gray.get(), kGIF, Compress(1), "Compression can only be set to NONE when saving a PNG, BMP or TIFF image."},
      {"none jpeg", gray.get(), kJPEG, Compress(1), "Compression can only be set to NONE when saving a PNG, BMP or TIFF image."},
      {"separated png", &separated, kPNG, None, "Only TIFF image can be saved with DeviceN ColorSpace"},
      {"separated reverse", &separated, kTIFF, Reverse, "ReverseGray can only be set to true for an image with a ColorSpace of DeviceGray."},
      {"separated halftone", &separated, kTIFF, Halftone, kHalftone},
      {"quality png", gray.get(), kPNG, Quality, "JPEGQuality can only be set to a non-zero value when saving a JPEG image."},
      {"reverse rgb", rgb.get(), kPNG, Reverse, "ReverseGray can only be set to true for an image with a ColorSpace of DeviceGray."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New parameters for each case, so that a setting from one case cannot trigger a rule in the
    // next.
    std::unique_ptr<CImageSaveParams> params = NewParams();
    c.set(params.get());
    const std::string file = dir.File(std::string("rule-") + c.name);
    const std::vector<host::Pending> raised = SaveRaw(c.image, file, c.type, params.get());
    // Exactly one exception, which also makes raised[0] below valid to read.
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].kind, Kind::Application);
    EXPECT_EQ(raised[0].message, c.message);
    // The rules have to be checked before the file is created, or a refused save would leave an
    // empty file behind.
    EXPECT_FALSE(Exists(file));
  }
  // Accepted: NONE for BMP, PNG and TIFF; a quality for JPEG.
  for (int type : {kBMP, kPNG, kTIFF}) {
    std::unique_ptr<CImageSaveParams> params = NewParams();
    CSharp_ImageSaveParams_Compression_set(params.get(), 1);
    EXPECT_TRUE(SaveAs(gray.get(), dir.File(std::string("none.") + kTypeName[type]), type, params.get()));
  }
}

// Every source in every format that takes it, at 72 and 1200 pixels per
// inch: our reader, ImageMagick's identify and its decoded pixels agree
// with the source.
TEST_F(ImageSaveTest, ImagesSavedInEachFormatReadBackAsTheirSource) {
  for (double ppi : {72.0, 1200.0}) {
    // The placement is the same in both rounds; only the resolution set on the image objects below
    // differs, so the loop tests what the writers store and not what the page implies.
    std::vector<std::unique_ptr<CImage>> images = Load(Sources(), 72);
    // The resolution the image was made at, which the placement does not change.
    for (const auto& image : images) image->SetResolution(ppi, ppi);
    for (std::size_t i = 0; i < Sources().size(); ++i) {
      const Source& s = Sources()[i];
      CImage* image = images[i].get();
      ASSERT_NE(image, nullptr);
      for (int type : {kBMP, kGIF, kJPEG, kPNG, kTIFF}) {
        SCOPED_TRACE(std::string(s.name) + "." + kTypeName[type] + " at " + std::to_string(static_cast<int>(ppi)));
        const std::string file = dir.File(std::string(s.name) + "." + kTypeName[type]);
        // A format that cannot hold the source must raise once and create nothing. The refusal
        // comes without any parameters set, so it depends on the image alone.
        if (!Takes(type, s)) {
          EXPECT_EQ(SaveRaw(image, file, type).size(), 1u);
          EXPECT_FALSE(Exists(file));
          continue;
        }
        ASSERT_TRUE(SaveAs(image, file, type));
        EXPECT_EQ(Identify(file, "%w %h"), std::to_string(kW) + " " + std::to_string(kH));
        const Bytes expected = Expected(s);
        const std::string map = MapOf(s);
        const Bytes decoded = files::MagickSamples(file, map);
        // Our reader keeps some files' coded data: the engine decodes it.
        files::DecodedImage back = files::ReadImage(file);
        // Coded data cannot be compared as samples. Importing the file through the export and
        // taking its data gives decoded samples, and clearing the flag makes Expanded treat them
        // as such.
        if (back.encoded) {
          const host::Bstr again(kestrel::framework::UTF8ToUTF16(file));
          CSharp_new_Image__SWIG_0(again);
          std::unique_ptr<CImage> imported = Take<CImage>(FactoryClass::Image);
          ASSERT_NE(imported, nullptr);
          back.data = DataOf(imported.get());
          back.encoded = false;
        }
        Bytes ours = files::Expanded(back);
        // A CMYK JPEG holds its samples inverted, as its Adobe marker says;
        // the imported image's Decode array turns them back.
        if (type == kJPEG && map == "cmyk") kestrel::InvertBytes(ours);
        // Our reader gives RGB for gray; ImageMagick the map asked for.
        Bytes expectedOurs = expected;
        if (map == "gray") {
          expectedOurs.clear();
          // Each gray value is repeated three times, so 119 becomes 119, 119, 119.
          for (std::uint8_t g : expected) expectedOurs.insert(expectedOurs.end(), {g, g, g});
        }
        // GIF is exact for gray and indexed sources, since their colors number at most 256 and fit
        // its color table. Those cases go to the branch that allows no difference at all.
        if (type == kJPEG || (type == kGIF && map == "rgb" && s.palette.empty())) {
          // Lossy: JPEG by its coding, GIF by its fixed color table.
          // JPEG keeps a smooth ramp well; the noise of fewer bits less so.
          const double bound = type == kJPEG ? (s.bits == 8 && s.palette.empty() ? 30 : 10) : 20;
          // The bound is a signal-to-noise ratio, where higher is closer. Both decoders are held
          // to it, so an error in our reader cannot hide behind a file that ImageMagick reads
          // well.
          EXPECT_GT(files::Psnr(decoded, expected), bound);
          EXPECT_GT(files::Psnr(ours, expectedOurs), bound);
        } else {
          EXPECT_EQ(files::MaxDifference(decoded, expected), 0);
          EXPECT_EQ(files::MaxDifference(ours, expectedOurs), 0);
        }
        const Bytes bytes = files::ReadFileBytes(file);
        // BMP and PNG store pixels per metre, rounded down: 72 / 0.0254 is 2834.6 and 1200 /
        // 0.0254 is 47244.09.
        const std::uint32_t perMetre = ppi == 72 ? 2834 : 47244;
        if (type == kBMP) {
          // Offsets 38 and 42 are the horizontal and vertical resolution in the BMP info header.
          EXPECT_EQ(Little32(bytes, 38), perMetre);
          EXPECT_EQ(Little32(bytes, 42), perMetre);
        } else if (type == kPNG) {
          const Bytes phys = PngChunk(bytes, "pHYs");
          // Two 4-byte numbers and a unit byte make nine. The check is fatal because the reads
          // below need those bytes.
          ASSERT_EQ(phys.size(), 9u);
          EXPECT_EQ(Big32(phys, 0), perMetre);
          EXPECT_EQ(Big32(phys, 4), perMetre);
          const bool alpha = s.mask;
          // The color type is at byte 25: 8 for the signature, 8 for the chunk's length and type,
          // 8 for width and height, 1 for the bit depth.
          const int colorType = bytes[25];
          // 3 is a palette, 2 is RGB and 0 is gray, and an alpha channel adds 4. The masked RGB
          // source must therefore give 6 and the masked gray one 4.
          EXPECT_EQ(colorType, !s.palette.empty() ? 3 : (map == "rgb" ? 2 : 0) + (alpha ? 4 : 0));
        } else if (type == kJPEG && map != "cmyk") {
          // libjpeg writes its JFIF marker, and the density, for gray and RGB only.
          EXPECT_EQ(Identify(file, "%x %y"), ppi == 72 ? "72 72" : "1200 1200");
        } else if (type == kTIFF) {
          EXPECT_EQ(Identify(file, "%x %y %U"), ppi == 72 ? "72 72 PixelsPerInch" : "1200 1200 PixelsPerInch");
        }
        if (s.mask && type == kPNG) {
          const Bytes rgba = files::MagickSamples(file, "rgba");
          const Bytes alpha = MaskOf();
          // Four bytes a pixel with alpha last, also for the masked gray source, because the map
          // asks for all four channels.
          const std::size_t step = 4;
          ASSERT_EQ(rgba.size(), alpha.size() * step);
          for (std::size_t p = 0; p < alpha.size(); ++p) ASSERT_EQ(rgba[p * step + step - 1], alpha[p]) << p;
        }
        // Imported again, the image holds the same pixels.
        const host::Bstr path(kestrel::framework::UTF8ToUTF16(file));
        CSharp_new_Image__SWIG_0(path);
        std::unique_ptr<CImage> again = Take<CImage>(FactoryClass::Image);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(CSharp_Image_Width_get(again.get()), kW);
        EXPECT_EQ(CSharp_Image_Height_get(again.get()), kH);
      }
    }
    // Images first, then the content and the document they came from, so that the next round's
    // Load starts with nothing that refers to the old document.
    images.clear();
    content_.reset();
    doc_.reset();
  }
}

TEST_F(ImageSaveTest, BmpOfThreeByTwoGrayHasItsPaletteAndPaddedRows) {
  std::unique_ptr<CImage> image = Pending({1, 2, 3, 4, 5, 6}, 3, 2);
  const std::string file = dir.File("small.bmp");
  ASSERT_TRUE(SaveAs(image.get(), file, kBMP));
  const Bytes bytes = files::ReadFileBytes(file);
  // 14 bytes of file header, 40 of info header and 256 palette entries of 4 bytes make 1078, where
  // the pixels start. Two rows of 3 bytes, each padded to 4, add 8 and give 1086.
  ASSERT_EQ(bytes.size(), 1086u);
  EXPECT_EQ(Little32(bytes, 2), 1086u);
  EXPECT_EQ(Little32(bytes, 10), 1078u);
  // Offset 46 holds the number of palette entries in use; an 8-bit gray image gets the full 256.
  EXPECT_EQ(Little32(bytes, 46), 256u);
  // Bottom row first, each padded to four bytes.
  EXPECT_EQ(Bytes(bytes.begin() + 1078, bytes.end()), Bytes({4, 5, 6, 0, 1, 2, 3, 0}));
}

TEST_F(ImageSaveTest, GifOfRgbMapsPixelsOntoItsFixedTable) {
  // One nearly gray pixel, one pure red, and one between table colors. The table's steps are 51
  // apart in the last case: 200, 100, 50 goes to 204, 102, 51.
  std::unique_ptr<CImage> image = Pending({128, 130, 127, 255, 0, 0, 200, 100, 50}, 3, 1, 3);
  const std::string file = dir.File("fixed.gif");
  ASSERT_TRUE(SaveAs(image.get(), file, kGIF));
  // Reads the decoded colors rather than the stored indices, so the test depends on which color a
  // pixel ends up with and not on how the table is ordered.
  const std::string indices = Capture("convert '" + file + "' -format '%[pixel:p{0,0}] %[pixel:p{1,0}] %[pixel:p{2,0}]' info:");
  // gray index 16 is (128,128,128); 212 is (255,0,0); 189 is (204,102,51).
  EXPECT_EQ(indices, "srgb(128,128,128) srgb(255,0,0) srgb(204,102,51)");
}

TEST_F(ImageSaveTest, JpegQualityIsTheDefaultOrTheOneGiven) {
  std::unique_ptr<CImage> image = Pending(Ramp(32, 32, 1), 32, 32);
  const std::string file = dir.File("q.jpg");
  ASSERT_TRUE(SaveAs(image.get(), file, kJPEG));
  // Identify works the quality out from the file's quantization tables, so this shows what the
  // encoder really used when no parameters were given.
  EXPECT_EQ(Identify(file, "%Q"), "75");
  std::unique_ptr<CImageSaveParams> params = NewParams();
  CSharp_ImageSaveParams_JPEGQuality_set(params.get(), 40);
  ASSERT_TRUE(SaveAs(image.get(), file, kJPEG, params.get()));
  EXPECT_EQ(Identify(file, "%Q"), "40");
}

// A TIFF's tags as libtiff reads them.
struct TiffFacts {
  // Everything starts at zero, so a file that cannot be opened yields values that fail the
  // comparisons in the tests.
  std::uint16_t bits = 0, spp = 0, photometric = 0, compression = 0, extraCount = 0, extra = 0;
  Bytes resources;
  // The first strip of the first page, already decompressed, so tests compare samples and not
  // coded bytes.
  Bytes strip;
  int pages = 0;
};

TiffFacts ReadTiffFacts(const std::string& file) {
  TiffFacts facts;
  TIFF* tif = kestrel::tiff::TIFFOpen(file.c_str(), "r");
  if (tif == nullptr) return facts;
  // The Defaulted calls fill in TIFF's standard value when a tag is absent; a bilevel file may
  // leave out its bits per sample, which is then 1.
  kestrel::tiff::TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &facts.bits);
  kestrel::tiff::TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &facts.spp);
  kestrel::tiff::TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &facts.photometric);
  kestrel::tiff::TIFFGetField(tif, TIFFTAG_COMPRESSION, &facts.compression);
  std::uint16_t* extra = nullptr;
  // The list belongs to libtiff and lasts no longer than the open file, so its first entry is
  // copied out here.
  if (kestrel::tiff::TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &facts.extraCount, &extra) && facts.extraCount > 0) facts.extra = extra[0];
  std::uint32_t length = 0;
  void* data = nullptr;
  if (kestrel::tiff::TIFFGetField(tif, TIFFTAG_PHOTOSHOP, &length, &data)) {
    // Copied for the same reason: the pointer is into libtiff's own storage, which goes away when
    // the file is closed.
    facts.resources.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + length);
  }
  facts.strip.resize(static_cast<std::size_t>(kestrel::tiff::TIFFStripSize(tif)));
  kestrel::tiff::TIFFReadEncodedStrip(tif, 0, facts.strip.data(), static_cast<tmsize_t>(facts.strip.size()));
  // The first directory is current as soon as the file is open, so it is counted before moving on.
  // This has to stay last, because the calls above read from the current directory.
  do {
    ++facts.pages;
  } while (kestrel::tiff::TIFFReadDirectory(tif));
  kestrel::tiff::TIFFClose(tif);
  return facts;
}

TEST_F(ImageSaveTest, TiffBilevelPagesThresholdHalftoneAndKeepOneBitInput) {
  Bytes row(10);
  // The threshold is strict: pixel 4 is exactly 128 and still gives 0. The ten pixels become 00000
  // 11111, which packs to 07 C0.
  for (int x = 0; x < 10; ++x) row[x] = static_cast<std::uint8_t>(120 + x * 2);  // 120 .. 138
  std::unique_ptr<CImage> gray = Pending(row, 10, 1);
  struct Case {
    const char* name;
    int compression;
    bool halftone;
    bool blackIsOne;
    std::uint16_t tag;
    Bytes strip;
  };
  // Threshold 128: 120..128 give 0, 130..138 give 1.
  const Case cases[] = {
      {"g4", 5, false, false, COMPRESSION_CCITTFAX4, {0x07, 0xC0}},
      {"g3", 4, false, false, COMPRESSION_CCITTFAX3, {0x07, 0xC0}},
      {"g4 black is one", 5, false, true, COMPRESSION_CCITTFAX4, {0xF8, 0x00}},
      // Screen row 0: 7 54 193 239 231 185 77 30 | 7 54.
      {"halftone", 0, true, false, COMPRESSION_LZW, {0xC3, 0xC0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CImageSaveParams> params = NewParams();
    CSharp_ImageSaveParams_Compression_set(params.get(), c.compression);
    // With halftoning, each sample is compared with its own screen entry. Pixels 0 and 1 (120 and
    // 122) pass 7 and 54, pixels 2 to 5 fall short of 193 to 185, and the last four pass: 11000011
    // 11 is C3 C0.
    CSharp_ImageSaveParams_HalftoneGrayImages_set(params.get(), c.halftone);
    CSharp_ImageSaveParams_TIFFBlackIsOne_set(params.get(), c.blackIsOne);
    const std::string file = dir.File(std::string(c.name) + ".tif");
    ASSERT_TRUE(SaveAs(gray.get(), file, kTIFF, params.get()));
    const TiffFacts facts = ReadTiffFacts(file);
    EXPECT_EQ(facts.bits, 1);
    EXPECT_EQ(facts.compression, c.tag);
    // Black-is-one flips the stored bits and the photometric tag together, 07 C0 to F8 00, so the
    // picture looks the same.
    EXPECT_EQ(facts.photometric, c.blackIsOne ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
    ASSERT_EQ(facts.strip.size(), 2u);
    EXPECT_EQ(facts.strip[0], c.strip[0]);
    // Ten pixels use two bits of the second byte. The other six are padding whose content is not
    // checked.
    EXPECT_EQ(facts.strip[1] & 0xC0, c.strip[1]);
  }
  // A uniform 128 gives the screen's pattern: 1 where the threshold is at most 128.
  std::unique_ptr<CImage> flat = Pending(Bytes(64, 128), 8, 8);
  std::unique_ptr<CImageSaveParams> params = NewParams();
  CSharp_ImageSaveParams_HalftoneGrayImages_set(params.get(), 1);
  ASSERT_TRUE(SaveAs(flat.get(), dir.File("flat.tif"), kTIFF, params.get()));
  // One byte a row, eight rows in one strip. In row 0 the entries 7, 54, 77 and 30 are at most
  // 128, so the two outer pixels on each side are set: C3.
  EXPECT_EQ(ReadTiffFacts(dir.File("flat.tif")).strip, Bytes({0xC3, 0xC3, 0x3C, 0x3C, 0x3C, 0x3C, 0xC3, 0xC3}));
  // 1-bit input goes to G4 as it is.
  std::vector<std::unique_ptr<CImage>> images = Load({Sources()[0]}, 72);
  // The parameter object is reused, so halftoning has to be switched off again before G4 is tried
  // on its own.
  CSharp_ImageSaveParams_HalftoneGrayImages_set(params.get(), 0);
  CSharp_ImageSaveParams_Compression_set(params.get(), 5);
  ASSERT_TRUE(SaveAs(images[0].get(), dir.File("one.tif"), kTIFF, params.get()));
  const Bytes decoded = files::MagickSamples(dir.File("one.tif"), "gray");
  EXPECT_EQ(files::MaxDifference(decoded, Expected(Sources()[0])), 0);
}

TEST_F(ImageSaveTest, TiffCmykWithAlphaHasAnUnassociatedExtraSample) {
  std::vector<std::unique_ptr<CImage>> images = Load({{"cmykmask", "/DeviceCMYK", 8, 4, true, {}}}, 72);
  std::unique_ptr<CImageSaveParams> params = NewParams();
  CSharp_ImageSaveParams_TIFFCMYKAlpha_set(params.get(), 1);
  const std::string file = dir.File("cmyka.tif");
  ASSERT_TRUE(SaveAs(images[0].get(), file, kTIFF, params.get()));
  const TiffFacts facts = ReadTiffFacts(file);
  EXPECT_EQ(facts.spp, 5);
  EXPECT_EQ(facts.photometric, PHOTOMETRIC_SEPARATED);
  EXPECT_EQ(facts.extraCount, 1);
  EXPECT_EQ(facts.extra, EXTRASAMPLE_UNASSALPHA);
  // 16 * 6 * 5 = 480 bytes, so the whole page must be in the first strip.
  ASSERT_EQ(facts.strip.size(), static_cast<std::size_t>(kW * kH * 5));
  EXPECT_EQ(facts.strip[4], MaskOf()[0]);
  // Alpha is the fifth sample of each pixel; for pixel 7 that is byte 39, with the value 18. The
  // check of pixel 0 alone would prove little, as its alpha is 0.
  EXPECT_EQ(facts.strip[5 * 7 + 4], MaskOf()[7]);
  // Without a mask there is nothing to add.
  std::unique_ptr<CImage> plain = Pending(Bytes(8, 50), 2, 1, 4);
  // The alpha setting is still on here; an image without a mask must come out with its four
  // samples all the same.
  ASSERT_TRUE(SaveAs(plain.get(), dir.File("cmyk.tif"), kTIFF, params.get()));
  EXPECT_EQ(ReadTiffFacts(dir.File("cmyk.tif")).spp, 4);
}

TEST_F(ImageSaveTest, SeparatedImagesBecomeSeparatedTiffPagesWithTheirInkResources) {
  std::unique_ptr<CPage> page;
  const std::string blank = Blank("inks.pdf");
  Document doc = Open(blank);
  page = Page(doc.get(), 0);
  kestrel::ColorSpaceList spaces;
  for (const char* name : {"Cyan", "Magenta", "Yellow", "Black"}) {
    // The flag marks a process ink here and is false for the spot ink below. That difference
    // decides which channels are stored inverted.
    spaces.push_back(std::make_shared<kestrel::CSeparationColorSpace>(
        *page, kestrel::CInk(kestrel::framework::UTF8ToUTF16(name), true, 0, 0, 0, 0)));
  }
  kestrel::CInk spot(u"PANTONE Orange 021 C", false, 0, 0.53, 1, 0);
  spot.SetDensity(0.25);
  spaces.push_back(std::make_shared<kestrel::CSeparationColorSpace>(*page, spot));
  // Two pixels of five inks each, interleaved: 0 to 40 for the first pixel and 50 to 90 for the
  // second. The spot samples are therefore 40 and 90.
  Bytes samples(2 * 1 * 5);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(10 * i);
  CImage separated(Owned(samples), static_cast<std::uint32_t>(samples.size()), 2, 1, spaces);
  const std::string file = dir.File("sep.tif");
  ASSERT_TRUE(SaveAs(&separated, file, kTIFF));
  TiffFacts facts = ReadTiffFacts(file);
  EXPECT_EQ(facts.photometric, PHOTOMETRIC_SEPARATED);
  EXPECT_EQ(facts.spp, 5);
  // The spot ink's channel is stored inverted, the process inks' as they are.
  EXPECT_EQ(facts.strip, Bytes({0, 10, 20, 30, 255 - 40, 50, 60, 70, 80, 255 - 90}));
  // One display record and one name.
  const std::string name = "PANTONE Orange 021 C";
  Bytes block;
  // A Photoshop resource: the signature 8BIM, a 2-byte id, an empty name padded to two bytes, and
  // a 4-byte length, here 14. The display record that follows is 14 bytes long.
  block.insert(block.end(), {'8', 'B', 'I', 'M', 0x03, 0xEF, 0, 0, 0, 0, 0, 14, 0, 2, 0xFF, 0xFF});
  // Ink amounts are stored reversed over 16 bits, so no ink is FFFF and full ink is 0. Magenta
  // 0.53 gives 0.47 * 65535 = 30801, cut down to a whole number, or 78 51.
  const std::uint16_t magenta = static_cast<std::uint16_t>((1 - 0.53) * 65535);
  // The word 49151 comes from the ink's density: (1 - 0.25) * 65535, cut down to a whole number.
  block.insert(block.end(), {static_cast<std::uint8_t>(magenta >> 8), static_cast<std::uint8_t>(magenta), 0, 0, 0xFF,
                             0xFF, static_cast<std::uint8_t>(49151 >> 8), static_cast<std::uint8_t>(49151 & 0xFF), 2, 0});
  // The name is stored with its length in front, so the 20 characters take 21 bytes.
  block.insert(block.end(), {'8', 'B', 'I', 'M', 0x03, 0xEE, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(name.size() + 1),
                             static_cast<std::uint8_t>(name.size())});
  block.insert(block.end(), name.begin(), name.end());
  // Resources are padded to an even size, but the pad byte is not counted in the length: 21 is
  // recorded and 22 are written.
  if ((name.size() + 1) % 2 != 0) block.push_back(0);
  EXPECT_EQ(facts.resources, block);
  // Two colorants: a two-sample separated page.
  kestrel::ColorSpaceList two{spaces[0], spaces[4]};
  CImage pair(Owned({1, 2, 3, 4}), 4, 2, 1, two);
  ASSERT_TRUE(SaveAs(&pair, dir.File("two.tif"), kTIFF));
  facts = ReadTiffFacts(dir.File("two.tif"));
  EXPECT_EQ(facts.spp, 2);
  EXPECT_EQ(facts.photometric, PHOTOMETRIC_SEPARATED);
  // Inversion follows the ink and not its position: the spot ink is now the second channel, so 2
  // becomes 253 and 4 becomes 251 while cyan's 1 and 3 stay.
  EXPECT_EQ(facts.strip, Bytes({1, 253, 3, 251}));
  // Built, the colorants' image is a DeviceN image of their inks.
  const std::string pdf = dir.File("devicen.pdf");
  PlaceAndSave(pair, pdf);
  SavedImage saved = FirstImage(pdf);
  QPDFObjectHandle space = saved.stream.getDict().getKey("/ColorSpace");
  ASSERT_TRUE(space.isArray());
  EXPECT_EQ(space.getArrayItem(0).getName(), "/DeviceN");
  // Item 1 of a DeviceN array lists the colorant names and item 2 is the alternate space, so the
  // pair must give two names over CMYK.
  EXPECT_EQ(space.getArrayItem(1).getArrayNItems(), 2);
  EXPECT_EQ(space.getArrayItem(2).getName(), "/DeviceCMYK");
  EXPECT_TRUE(QpdfCheck(pdf));
}

TEST_F(ImageSaveTest, PngNamesItsProfileAndGivesIndexedImagesAPalette) {
  std::vector<std::unique_ptr<CImage>> images = Load({Sources()[7], Sources()[5]}, 72);
  const std::string icc = dir.File("icc.png");
  ASSERT_TRUE(SaveAs(images[0].get(), icc, kPNG));
  const Bytes iccp = PngChunk(files::ReadFileBytes(icc), "iCCP");
  ASSERT_FALSE(iccp.empty());
  // The chunk begins with the profile's name, ended by a zero byte, so building a string from the
  // pointer stops before the compressed profile. The check above makes sure there is data to read.
  const std::string name(reinterpret_cast<const char*>(iccp.data()));
  EXPECT_FALSE(name.empty());
  // PNG allows a profile name of 1 to 79 bytes.
  EXPECT_LE(name.size(), 79u);
  EXPECT_NE(name, "Embedded Profile Forwarded by QMX");
  EXPECT_NE(name.find("sRGB"), std::string::npos) << name;
  const std::string palette = dir.File("palette.png");
  ASSERT_TRUE(SaveAs(images[1].get(), palette, kPNG));
  const Bytes bytes = files::ReadFileBytes(palette);
  EXPECT_EQ(PngChunk(bytes, "PLTE"), kPalette);
  // The palette's colors are plain DeviceRGB, so there is no profile to embed.
  EXPECT_TRUE(PngChunk(bytes, "iCCP").empty());
  // The color table through the exports.
  EXPECT_EQ(CSharp_Image_internalGetColorSpaceHival(images[1].get()), 3);
  EXPECT_EQ(CSharp_Image_internalGetNumColorSpaceComps(images[1].get()), 3);
  std::unique_ptr<KestrelImageBytes> table(CSharp_Image_internalGetColorSpaceTable(images[1].get()));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Bytes(table->begin(), table->end()), kPalette);
  // Not indexed: the engine's error.
  CSharp_Image_internalGetColorSpaceHival(images[0].get());
  // The return value is ignored, since the error is reported only as a pending exception.
  EXPECT_EQ(host::TakePending().size(), 1u);
}

std::unique_ptr<CImageCollection> TakeCollection() { return Take<CImageCollection>(FactoryClass::ImageCollection); }

TEST_F(ImageSaveTest, CollectionsReadAndWriteMultiPageTiffs) {
  const std::string three = dir.File("three.tif");
  // The pages differ in width, so any mix-up of their order shows in the sizes. TrueColor keeps
  // the single-color pages as RGB instead of palette images.
  files::Shell("convert -size 5x3 xc:red -size 6x3 xc:lime -size 7x3 xc:blue -type TrueColor -depth 8 '" + three + "'");
  const host::Bstr threePath(kestrel::framework::UTF8ToUTF16(three));
  CSharp_new_ImageCollection__SWIG_1(threePath);
  std::unique_ptr<CImageCollection> loaded = TakeCollection();
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(CSharp_ImageCollection_Count_get(loaded.get()), 3);
  std::vector<std::unique_ptr<CImage>> pages;
  for (int i = 0; i < 3; ++i) {
    CSharp_ImageCollection_GetImage(loaded.get(), i);
    pages.push_back(Take<CImage>(FactoryClass::Image));
    ASSERT_NE(pages.back(), nullptr);
    EXPECT_EQ(CSharp_Image_Width_get(pages.back().get()), 5 + i);
  }
  // The nearest invalid index on each side of 0 to 2.
  for (int bad : {-1, 3}) {
    CSharp_ImageCollection_GetImage(loaded.get(), bad);
    host::ExpectPending(Kind::Application, "Index out of range");
  }
  // Saved again: three directories that reload to the same pixels.
  const std::string again = dir.File("again.tif");
  const host::Bstr againPath(kestrel::framework::UTF8ToUTF16(again));
  // The overload numbers run opposite to the image export: here 0 is the save without parameters
  // and 1 the one with them.
  CSharp_ImageCollection_Save__SWIG_0(loaded.get(), againPath, kTIFF);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(Identify(again, "%w"), "5\n6\n7");
  // The number in brackets selects one page, counted from 0. Each call writes over the same output
  // file, so its bytes are read back before the next call.
  const auto PageSamples = [&](const std::string& file, int page) {
    const std::string out = file + ".page.rgb";
    files::Shell("convert '" + file + "[" + std::to_string(page) + "]' -depth 8 rgb:'" + out + "'");
    return files::ReadFileBytes(out);
  };
  for (int i = 0; i < 3; ++i) {
    const Bytes source = PageSamples(three, i);
    // Three rows of three bytes a pixel: 45 bytes for the first page. Without this, two failed
    // conversions would compare equal as empty data.
    EXPECT_EQ(source.size(), static_cast<std::size_t>(3 * 3 * (5 + i)));
    EXPECT_EQ(PageSamples(again, i), source);
  }
  // A collection of more than one image is a TIFF only; of none, nothing.
  CSharp_ImageCollection_Save__SWIG_0(loaded.get(), againPath, kJPEG);
  host::ExpectPending(Kind::Application, "A multiple set of images can only be saved to an image type of TIFF.");
  CSharp_new_ImageCollection__SWIG_0();
  std::unique_ptr<CImageCollection> empty = TakeCollection();
  const std::string none = dir.File("none.tif");
  CSharp_ImageCollection_Save__SWIG_0(empty.get(), host::Bstr(kestrel::framework::UTF8ToUTF16(none)), kTIFF);
  host::ExpectPending(Kind::Application, "No images are in this collection, therefore no saving can be performed.");
  EXPECT_FALSE(Exists(none));
  // One image saved as PNG is an image save; an appended image is the same element.
  CSharp_ImageCollection_Append(empty.get(), pages[1].get());
  const std::string png = dir.File("one.png");
  CSharp_ImageCollection_Save__SWIG_0(empty.get(), host::Bstr(kestrel::framework::UTF8ToUTF16(png)), kPNG);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(Identify(png, "%w %h"), "6 3");
  CSharp_new_ImageCollection__SWIG_1(host::Bstr(kestrel::framework::UTF8ToUTF16(png)));
  std::unique_ptr<CImageCollection> fromPng = TakeCollection();
  ASSERT_NE(fromPng, nullptr);
  EXPECT_EQ(CSharp_ImageCollection_Count_get(fromPng.get()), 1);
  CSharp_new_ImageCollection__SWIG_1(host::Bstr(u"/no/such/dir/x.tif"));
  // Construction from a path that cannot be opened must raise exactly once.
  EXPECT_EQ(host::TakePending().size(), 1u);
  const std::string junk = dir.File("junk.bin");
  // Sixteen equal letters match no image format's signature, so the file opens but is not
  // recognised, which has its own message.
  files::WriteFile(junk, Bytes(16, 'x'));
  CSharp_new_ImageCollection__SWIG_1(host::Bstr(kestrel::framework::UTF8ToUTF16(junk)));
  host::ExpectPending(Kind::Application, "Invalid Image file");
  CSharp_ImageCollection_Save__SWIG_0(loaded.get(), host::Bstr(u"/no/such/dir/x.tif"), kTIFF);
  host::ExpectPending(Kind::Application, "Cannot write Image to a TIF file.");
  // Pages meet the TIFF rules: FLATE is refused before the file is touched.
  std::unique_ptr<CImageSaveParams> params = NewParams();
  CSharp_ImageSaveParams_Compression_set(params.get(), 2);
  CSharp_ImageCollection_Save__SWIG_1(loaded.get(), againPath, kTIFF, params.get());
  host::ExpectPending(Kind::Application, "Compression can only be set to FLATE when saving a PNG image.");
  CSharp_ImageCollection_Append(nullptr, pages[0].get());
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CImageCollection *");
  CSharp_ImageCollection_Append(empty.get(), nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CImage");
}

// A disk that fills up part-way: every writer raises, the file at the path
// keeps its bytes, and no engine file stays open.
TEST_F(ImageSaveTest, AWriteFailingPartWayLeavesTheTargetAsItWas) {
  std::unique_ptr<CImage> image = Pending(Ramp(64, 64, 3), 64, 64, 3);
  const Bytes before = {'o', 'l', 'd'};
  // The baseline for the leak checks. The variable hides the namespace alias of the same name, but
  // files:: still works, as a name before :: is looked up among namespaces and types only.
  const long files = kestrel::test::LiveFiles();
  for (int type : {kBMP, kGIF, kJPEG, kPNG, kTIFF}) {
    SCOPED_TRACE(kTypeName[type]);
    const std::string file = dir.File(std::string("full.") + kTypeName[type]);
    files::WriteFile(file, before);
    // Small enough to stop every format early: the image alone has 64 * 64 * 3 = 12288 bytes of
    // samples.
    kestrel::test::FailDiskWritesAfter(100);
    const std::vector<host::Pending> raised = SaveRaw(image.get(), file, type);
    // Writing is restored before anything is checked, because the next save and the next round's
    // WriteFile need a working disk.
    kestrel::test::FailDiskWritesAfter(-1);
    EXPECT_EQ(raised.size(), 1u);
    EXPECT_EQ(files::ReadFileBytes(file), before);
    EXPECT_EQ(kestrel::test::LiveFiles(), files);
    // The same save with the limit lifted must succeed and replace the old bytes, which shows that
    // the failure left nothing behind that blocks the path.
    ASSERT_TRUE(SaveAs(image.get(), file, type));
    EXPECT_NE(files::ReadFileBytes(file), before);
  }
  // A collection that fails on its second page.
  CSharp_new_ImageCollection__SWIG_3(image.get());
  std::unique_ptr<CImageCollection> collection = TakeCollection();
  std::unique_ptr<CImage> second = Pending(Ramp(300, 300, 3), 300, 300, 3);
  CSharp_ImageCollection_Append(collection.get(), second.get());
  const std::string file = dir.File("pages.tif");
  files::WriteFile(file, before);
  // 12288 bytes for the first page's samples plus 4096 give 16384, far below the 270000 bytes of
  // samples in the second page.
  kestrel::test::FailDiskWritesAfter(64 * 64 * 3 + 4096);
  CSharp_ImageCollection_Save__SWIG_0(collection.get(), host::Bstr(kestrel::framework::UTF8ToUTF16(file)), kTIFF);
  kestrel::test::FailDiskWritesAfter(-1);
  EXPECT_EQ(host::TakePending().size(), 1u);
  EXPECT_EQ(files::ReadFileBytes(file), before);
  EXPECT_EQ(kestrel::test::LiveFiles(), files);
  std::filesystem::directory_iterator entries(dir.File(""));
  // A failed save must also clear away its working files, so no entry in the test directory may
  // carry this marker in its path.
  for (const auto& entry : entries) EXPECT_EQ(entry.path().string().find(".kestrel-"), std::string::npos);
}

}  // namespace
