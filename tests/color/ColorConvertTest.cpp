// Color conversion of images and of page content, played as .NET plays
// it: Image.ColorConvert, Page.ColorConvertContent and
// Document.ColorConvertPages, checked in the written files with qpdf,
// against LittleCMS converting the same samples, and as pdftoppm draws
// the pages.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>

#include "engine/testing/KestrelColorTestHooks.h"
#include "model/color/ColorConversion.h"
#include "model/color/PageColorConversionExports.h"
#include "model/documents/DocumentExports.h"
#include "tests/images/ImageSupport.h"

namespace {

using namespace imagetest;
using kestrel::CColorConvertActions;
using kestrel::CColorConvertParams;

// The getter hands over a new byte block, which the unique_ptr frees after the copy. A null block
// gives an empty vector, so comparisons fail on size instead of crashing.
std::vector<std::uint8_t> DataOf(CImage* image) {
  std::unique_ptr<KestrelImageBytes> bytes(CSharp_Image_Data_get(image));
  if (bytes == nullptr) return {};
  return {bytes->begin(), bytes->end()};
}

constexpr int kCMYK = 17;  // a device-profile number of the engine's CMYK profile
constexpr int kGray = 9;   // gray, gamma 2.2
// The same number as LittleCMS's INTENT_RELATIVE_COLORIMETRIC, so the engine and the direct
// conversions in Direct and Drawn use one intent.
constexpr int kRelative = 1;

// Found from the path of the running program, so the tests do not depend on the working directory.
std::string ProfileDir() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  // readlink writes no terminator. One byte of the buffer was held back for it, and a failed call
  // (-1) gives an empty string, not an index of -1.
  self[n > 0 ? n : 0] = '\0';
  return (std::filesystem::path(self).parent_path() / "Resources/Color/Profiles").string();
}
std::string CMYKProfile() { return ProfileDir() + "/" + kestrel::kCMYKProfileFile; }

// 8-bit colors converted by LittleCMS directly, relative colorimetric.
std::vector<std::uint8_t> Direct(cmsHPROFILE from, cmsUInt32Number in, cmsHPROFILE to, cmsUInt32Number out,
                                 const std::vector<std::uint8_t>& samples, std::size_t pixels, std::size_t k) {
  // Direct takes over both profiles and closes them below, so a caller must open new ones for
  // every call. The formats in and out must fit the samples, and k is the number of bytes per
  // output pixel: 64 pixels to CMYK give 256 bytes.
  cmsHTRANSFORM t = cmsCreateTransform(from, in, to, out, INTENT_RELATIVE_COLORIMETRIC, 0);
  std::vector<std::uint8_t> result(pixels * k);
  cmsDoTransform(t, samples.data(), result.data(), static_cast<cmsUInt32Number>(pixels));
  cmsDeleteTransform(t);
  cmsCloseProfile(from);
  cmsCloseProfile(to);
  return result;
}

// The page's decoded content as written.
std::string ContentText(const std::string& file, int page = 0) {
  QPDF pdf;
  pdf.processFile(file.c_str());
  QPDFPageObjectHelper helper = QPDFPageDocumentHelper(pdf).getAllPages().at(page);
  std::string text;
  for (QPDFObjectHandle& stream : helper.getPageContents()) {
    auto data = stream.getStreamData(qpdf_dl_all);
    text.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    // Content streams are split between tokens, so a newline keeps the last operator of one from
    // joining the first operand of the next.
    text += '\n';
  }
  return text;
}

// The image XObject the page draws.
QPDFObjectHandle DrawnImage(QPDF& pdf, const std::string& file, int page = 0) {
  // The caller owns the QPDF, because the handle returned here refers to objects in it and is of
  // use only while it lives.
  pdf.processFile(file.c_str());
  const std::string text = [&] {
    std::string all;
    for (QPDFObjectHandle& stream : QPDFPageDocumentHelper(pdf).getAllPages().at(page).getPageContents()) {
      auto data = stream.getStreamData(qpdf_dl_all);
      all.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    }
    return all;
  }();
  // The match points into text, which is therefore a named string that lives until the name has
  // been read from it.
  std::smatch match;
  // Takes the first name followed by Do. The conversion may give the new image another name, so
  // the name is read from the content and not assumed to be /Im0. A page that draws nothing this
  // way gives a null object.
  if (!std::regex_search(text, match, std::regex(R"(/(\S+)\s+Do\b)"))) return QPDFObjectHandle::newNull();
  return QPDFPageDocumentHelper(pdf).getAllPages().at(page).getObjectHandle().getKey("/Resources").getKey("/XObject").getKey(
      "/" + match[1].str());
}

// The names of page 1's resources that its content does not name.
std::vector<std::string> Unnamed(const std::string& file) {
  const std::string text = ContentText(file);
  QPDF pdf;
  pdf.processFile(file.c_str());
  QPDFObjectHandle resources = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().getKey("/Resources");
  std::vector<std::string> unnamed;
  for (const char* category : {"/Font", "/XObject", "/ExtGState", "/ColorSpace", "/Pattern", "/Shading"}) {
    QPDFObjectHandle dict = resources.getKey(category);
    // A category the page lacks comes back as a null object and is passed over.
    if (!dict.isDictionary()) continue;
    for (const std::string& name : dict.getKeys()) {
      // The name must end where it is matched: the lookahead refuses a further regular character,
      // so /Im0 is not taken as named by a content that only has /Im01.
      if (!std::regex_search(text, std::regex(name + R"((?![^\s/\[\]<>()]))"))) unnamed.push_back(std::string(category) + " " + name);
    }
  }
  return unnamed;
}

// Counts matches that do not overlap. The patterns are case-sensitive, which the tests rely on to
// tell fill operators (k, rg, g) from stroke operators (K, RG, G).
int Count(const std::string& text, const std::string& pattern) {
  const std::regex re(pattern);
  return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

// An action that converts to the given profile. It sets no condition, so it applies to fills,
// lines, texts and images alike; tests narrow it with the SetMustMatch calls.
CColorConvertActions Convert(int profile = kCMYK) {
  CColorConvertActions action;
  action.SetAction(kestrel::kColorActionConvert);
  action.SetConvertProfile(profile);
  action.SetConvertIntent(kRelative);
  return action;
}

// A test page: an RGB fill, RGB text of 10 and 24 points, an RGB image and
// a gray line.
const char kPage[] =
    "q 0.8 0.4 0.3 rg 0 700 100 92 re f Q\n"
    "BT /F1 10 Tf 0.2 0.5 0.7 rg 20 600 Td (Small) Tj ET\n"
    "BT /F1 24 Tf 0.3 0.6 0.3 rg 20 500 Td (Large) Tj ET\n"
    "q 100 0 0 100 200 600 cm /Im0 Do Q\n"
    "q 0.5 G 4 w 300 300 m 500 300 l S Q\n";

QPDFObjectHandle PageResources(QPDF& pdf, const std::vector<std::uint8_t>& samples) {
  QPDFObjectHandle image = pdf.newStream(std::string(samples.begin(), samples.end()));
  image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  for (const auto& [key, value] : std::map<std::string, int>{{"/Width", 8}, {"/Height", 8}, {"/BitsPerComponent", 8}}) {
    image.getDict().replaceKey(key, QPDFObjectHandle::newInteger(value));
  }
  image.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
  QPDFObjectHandle resources = QPDFObjectHandle::parse(
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
      "/ColorSpace << /Gold [/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
      "/C1 [0 0.2 0.9 0.1] /N 1 >>] >> >>");
  // The image is a stream and so an indirect object; the dictionary holds a reference to it, which
  // lets several draws share it.
  resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary({{"/Im0", image}}));
  return resources;
}

// An 8 × 8 RGB image of one in-gamut color.
std::vector<std::uint8_t> Flat() {
  std::vector<std::uint8_t> samples;
  // 64 pixels of three bytes give the 192 bytes PageResources needs. One flat color keeps the
  // comparison of drawn points free of interpolation between pixels.
  for (int i = 0; i < 64; ++i) samples.insert(samples.end(), {150, 110, 90});
  return samples;
}

// Adds to ImageTest the steps the page tests share: write a file from contents, convert its first
// page and save the result.
class ColorConvertTest : public ImageTest {
 protected:
  // The new document arrives through the factory hook, not as the return value. release passes
  // ownership on, so the caller has to put it in a smart pointer.
  static CDocument* TakeNewDocument() {
    CSharp_new_Document__SWIG_0();
    return Take<CDocument>(FactoryClass::Document).release();
  }
  // A file of pages, each drawing content over the test resources.
  std::string Made(const std::string& name, const std::vector<std::string>& contents) {
    const std::string file = dir.File(name);
    std::vector<MadePage> pages;
    // PageResources runs once per page, so each page gets its own image and resources. A test can
    // then change or break one page without touching the others.
    for (const std::string& content : contents) pages.push_back({{content}, [](QPDF& pdf) { return PageResources(pdf, Flat()); }});
    WritePdf(file, pages);
    return file;
  }
  // Converts page 0 of file by the actions and saves it; the message
  // pending afterwards (empty: none).
  std::string Converted(const std::string& file, const std::vector<CColorConvertActions>& actions,
                        const std::string& out, const std::function<void(CColorConvertParams&)>& more = {}) {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    CColorConvertParams params(actions);
    // Lets a test set defaults on the parameters after the actions are in and before the
    // conversion reads them.
    if (more) more(params);
    const unsigned result = CSharp_Page_ColorConvertContent(page.get(), &params);
    std::vector<host::Pending> pending = host::TakePending();
    // A failure returns here, so nothing is saved and the file out does not appear. Tests that
    // expect success compare the result with an empty string.
    if (!pending.empty()) return pending[0].message;
    // Without a pending message the call must also report 1, so a conversion that quietly did
    // nothing is noticed.
    EXPECT_EQ(result, 1u);
    Save(doc.get(), 1, out);
    return {};
  }
};

// ---- Image.ColorConvert ----

TEST_F(ColorConvertTest, ImagesConvertAsLittleCmsConvertsTheirSamples) {
  const std::vector<std::uint8_t> rgb = Ramp(16, 4, 3);
  // The expected bytes come from a function, so the profiles are opened when the case is reached
  // and closed again by Direct. A tolerance of 0 demands the same bytes as LittleCMS; the color
  // table is allowed a difference of 2.
  struct Case {
    const char* name;
    std::string dict;
    std::vector<std::uint8_t> data;
    int profile;
    std::function<std::vector<std::uint8_t>()> expected;
    int tolerance;
  };
  const std::vector<std::uint8_t> indexes{0, 1, 2, 1};
  std::vector<Case> cases = {
      {"rgb to cmyk", "<< /Width 16 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>", rgb, kCMYK,
       [&] {
         // 64 is the number of pixels, 16 × 4, and 4 the bytes of a CMYK pixel.
         return Direct(cmsCreate_sRGBProfile(), TYPE_RGB_8, cmsOpenProfileFromFile(CMYKProfile().c_str(), "r"),
                       TYPE_CMYK_8, rgb, 64, 4);
       },
       0},
      {"rgb to gray", "<< /Width 16 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>", rgb, kGray,
       [&] {
         cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
         cmsHPROFILE gray = cmsCreateGrayProfile(cmsD50_xyY(), curve);
         // The gray profile keeps its own copy of the curve, so the curve can be freed before the
         // profile is used.
         cmsFreeToneCurve(curve);
         return Direct(cmsCreate_sRGBProfile(), TYPE_RGB_8, gray, TYPE_GRAY_8, rgb, 64, 1);
       },
       0},
      // Indexed samples go through the table: the colors of its entries.
      {"indexed to cmyk", "<< /Width 4 /Height 1 /ColorSpace [/Indexed /DeviceRGB 2 <ff000000ff00204080>] /BitsPerComponent 8 >>",
       indexes, kCMYK,
       [&] {
         // The indexes 0, 1, 2, 1 looked up in the table: red, green, 204080 and green again, as
         // plain RGB pixels.
         const std::vector<std::uint8_t> looked{255, 0, 0, 0, 255, 0, 0x20, 0x40, 0x80, 0, 255, 0};
         return Direct(cmsCreate_sRGBProfile(), TYPE_RGB_8, cmsOpenProfileFromFile(CMYKProfile().c_str(), "r"),
                       TYPE_CMYK_8, looked, 4, 4);
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.File("image.pdf");
    WriteImagePdf(file, c.dict, std::string(c.data.begin(), c.data.end()));
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::unique_ptr<CImage> image = ImageAt(content.get(), 0);
    CSharp_Image_ColorConvert(image.get(), doc.get(), c.profile, kRelative, 0);
    // The binding hands the new image over through the factory hook, from which Take picks it up.
    std::unique_ptr<CImage> converted = Take<CImage>(FactoryClass::Image);
    ASSERT_TRUE(host::NoPending());
    ASSERT_NE(converted, nullptr);
    const std::vector<std::uint8_t> expected = c.expected();
    std::vector<std::uint8_t> got = DataOf(converted.get());
    // rfind from position 0 only finds a match at the start, so this tests for a prefix.
    if (std::string(c.name).rfind("indexed", 0) == 0) {
      // The samples stay indices; the table holds the converted colors.
      EXPECT_EQ(got, c.data);
      // The samples of the new image are indexes and say nothing of its colors, so it is placed in
      // a file and the table is read from there.
      const std::string out = dir.File("indexed-out.pdf");
      PlaceAndSave(*converted, out);
      SavedImage saved = FirstImage(out);
      QPDFObjectHandle space = saved.stream.getDict().getKey("/ColorSpace");
      ASSERT_TRUE(space.isArray() && space.getArrayItem(1).isNameAndEquals("/DeviceCMYK"));
      // An Indexed space is an array of the name, the base space, the highest index and the table,
      // so the table is item 3.
      const std::string table = space.getArrayItem(3).getStringValue();
      got.clear();
      for (unsigned char index : c.data) {
        // A CMYK entry takes four bytes: index 2 is read from bytes 8 to 11. The result has the
        // layout Direct produced from the looked-up colors.
        for (int k = 0; k < 4; ++k) got.push_back(static_cast<unsigned char>(table.at(index * 4 + k)));
      }
    } else {
      EXPECT_EQ(CSharp_Image_NumberComponents_get(converted.get()), c.profile == kGray ? 1 : 4);
    }
    // Checked first, because the loop below reads both vectors by the same index.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], c.tolerance) << "byte " << i;
    // The original keeps its samples.
    EXPECT_EQ(DataOf(image.get()), c.data);
  }
}

TEST_F(ColorConvertTest, DctImagesStayDctAndImageMasksStayAsTheyAre) {
  const std::vector<std::uint8_t> rgb = Ramp(64, 32, 3);
  const std::string file = dir.File("dct.pdf");
  WriteImagePdf(file, "<< /Width 64 /Height 32 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>",
                std::string(rgb.begin(), rgb.end()));
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  std::unique_ptr<CImage> image = ImageAt(content.get(), 0);
  CSharp_Image_Compression_set(image.get(), 6);
  ASSERT_TRUE(host::NoPending());
  // Read after the compression is set, so these samples already hold its losses. The expected gray
  // is then computed from the pixels the conversion itself starts from.
  const std::vector<std::uint8_t> decoded = DataOf(image.get());
  CSharp_Image_ColorConvert(image.get(), doc.get(), kGray, kRelative, 0);
  std::unique_ptr<CImage> gray = Take<CImage>(FactoryClass::Image);
  ASSERT_TRUE(host::NoPending());
  ASSERT_NE(gray, nullptr);
  EXPECT_EQ(CSharp_Image_Compression_get(gray.get()), 6);
  EXPECT_EQ(CSharp_Image_NumberComponents_get(gray.get()), 1);
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
  cmsHPROFILE grayProfile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  cmsFreeToneCurve(curve);
  const std::vector<std::uint8_t> expected =
      Direct(cmsCreate_sRGBProfile(), TYPE_RGB_8, grayProfile, TYPE_GRAY_8, decoded, 64 * 32, 1);
  // The gray image is compressed with loss again, so its samples can't equal the direct
  // conversion. A signal-to-noise ratio above 35 dB is asked for instead.
  EXPECT_GT(Psnr(DataOf(gray.get()), expected), 35.0);

  // An image mask has no colors of its own: the copy keeps its samples.
  const std::string maskFile = dir.File("mask.pdf");
  WriteImagePdf(maskFile, "<< /Width 8 /Height 1 /ImageMask true >>", std::string("\x5a", 1));
  Document maskDoc = Open(maskFile);
  std::unique_ptr<CPage> maskPage = Page(maskDoc.get(), 0);
  std::unique_ptr<CContent> maskContent = ContentOf(maskPage.get());
  std::unique_ptr<CImage> mask = ImageAt(maskContent.get(), 0);
  CSharp_Image_ColorConvert(mask.get(), maskDoc.get(), kCMYK, kRelative, 0);
  std::unique_ptr<CImage> copy = Take<CImage>(FactoryClass::Image);
  ASSERT_TRUE(host::NoPending());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(DataOf(copy.get()), DataOf(mask.get()));
}

// ---- page conversion ----

// The color pdftoppm draws at (x, y) in points of a letter page, in CIE
// Lab (through sRGB), the CMYK profile given for device CMYK.
std::vector<cmsCIELab> Drawn(const std::string& pdf, const std::vector<std::pair<int, int>>& points) {
  // Draws at 72 dpi, where one pixel is one point, so page coordinates can be used as pixel
  // positions. Converted and original files go through the same steps, which makes their colors
  // comparable.
  const std::string stem = testpdf::ScratchStem();
  const std::string command = "pdftoppm -r 72 -singlefile -defaultcmykprofile '" + CMYKProfile() + "' '" + pdf +
                              "' '" + stem + "' >/dev/null 2>&1";
  std::vector<cmsCIELab> result;
  // A failed or missing pdftoppm gives an empty result. Callers must compare its size with that of
  // the points before they index it.
  if (std::system(command.c_str()) != 0) return result;
  std::ifstream in(stem + ".ppm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, max = 0;
  in >> magic >> width >> height >> max;
  // One white-space character separates the header from the pixel data. It is read by hand,
  // because skipping more could swallow pixel bytes that look like white space.
  in.get();
  std::vector<unsigned char> data(static_cast<std::size_t>(width) * height * 3);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  std::filesystem::remove(stem + ".ppm");
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  for (const auto& [x, y] : points) {
    // The rows of the picture run from the top, the y of a page from the bottom. On a page 612 ×
    // 792 the point (50, 746) lies in row 792 - 1 - 746 = 45, so its pixel starts at byte (45 ×
    // 612 + 50) × 3 = 82770.
    const unsigned char* p = &data[(static_cast<std::size_t>(height - 1 - y) * width + x) * 3];
    cmsCIELab value{};
    cmsDoTransform(t, p, &value, 1);
    result.push_back(value);
  }
  cmsDeleteTransform(t);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
  return result;
}

TEST_F(ColorConvertTest, APageConvertedToCmykKeepsItsLookAndPassesQpdf) {
  const std::string file = Made("page.pdf", {kPage});
  // Inside the fill, the image and the line.
  const std::vector<std::pair<int, int>> points{{50, 746}, {250, 650}, {400, 300}};
  const std::vector<cmsCIELab> before = Drawn(file, points);
  // Makes sure the original was drawn at all; otherwise there would be nothing to compare the
  // converted page with.
  ASSERT_EQ(before.size(), points.size());
  // The same action writes either device CMYK or an ICC-based space, depending on whether the
  // profile is embedded. The operators to expect differ, the look does not.
  for (bool embed : {false, true}) {
    SCOPED_TRACE(embed ? "embedded" : "device");
    CColorConvertActions action = Convert();
    action.SetEmbedColorProfile(embed);
    const std::string out = dir.File(embed ? "icc.pdf" : "cmyk.pdf");
    ASSERT_EQ(Converted(file, {action}, out), "");
    EXPECT_TRUE(QpdfCheck(out));
    const std::string text = ContentText(out);
    QPDF pdf;
    // The QPDF is declared outside the call, since the image and its color space are read from it
    // below.
    QPDFObjectHandle image = DrawnImage(pdf, out);
    ASSERT_TRUE(image.isStream());
    QPDFObjectHandle space = image.getDict().getKey("/ColorSpace");
    if (embed) {
      EXPECT_TRUE(space.isArray() && space.getArrayItem(0).isNameAndEquals("/ICCBased"));
      // The fill and the line in the profile's space; colors inside texts
      // stand alone, in its device family.
      EXPECT_GE(Count(text, R"(\b(scn|SCN)\b)"), 2);
      EXPECT_EQ(Count(text, R"(\brg\b)"), 0) << text;
    } else {
      EXPECT_TRUE(space.isNameAndEquals("/DeviceCMYK"));
      EXPECT_GE(Count(text, R"(\bk\b)"), 3);  // the fill and both texts
      EXPECT_EQ(Count(text, R"(\bK\b)"), 1);  // the line
      EXPECT_EQ(Count(text, R"(\b(rg|G)\b)"), 0) << text;
    }
    const std::vector<cmsCIELab> after = Drawn(out, points);
    ASSERT_EQ(after.size(), points.size());
    // cmsDeltaE is the distance of two colors in Lab. A limit of 3 leaves room for rounding to 8
    // bits on the way, but not for a color converted through a wrong profile or left out.
    for (std::size_t i = 0; i < points.size(); ++i) EXPECT_LT(cmsDeltaE(&before[i], &after[i]), 3.0) << "point " << i;
    // The originals the copy no longer draws (the RGB image) and what it
    // never drew (the ink) leave its resources.
    EXPECT_EQ(Unnamed(out), std::vector<std::string>{});
  }
  // An update of the conversion reopens with it.
  const std::string updated = dir.File("updated.pdf");
  // The update is written back onto the file it was opened from, so it works on a copy and leaves
  // the original for the size comparison.
  std::filesystem::copy_file(file, updated);
  {
    // The block closes the document before qpdf reads the file.
    Document doc = Open(updated);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    CColorConvertParams params({Convert()});
    EXPECT_EQ(CSharp_Page_ColorConvertContent(page.get(), &params), 1u);
    ASSERT_TRUE(host::NoPending());
    Save(doc.get(), 0, updated);  // an update
    ASSERT_TRUE(host::NoPending());
  }
  // An update appends its objects to the file, so the result must be larger than the original.
  EXPECT_GT(std::filesystem::file_size(updated), std::filesystem::file_size(file));
  EXPECT_TRUE(QpdfCheck(updated));
  EXPECT_GE(Count(ContentText(updated), R"(\bk\b)"), 3);
}

TEST_F(ColorConvertTest, ActionsChangeOnlyWhatTheyMatch) {
  const std::string file = Made("match.pdf", {kPage});
  struct Case {
    const char* name;
    std::function<void(CColorConvertActions&)> set;
    int fills;        // k operators written
    int strokes;      // K operators written
    bool image;       // the image converted
  };
  // Each case narrows a Convert action by one condition and counts what was rewritten in the same
  // page. Unmatched objects keep their rg and G operators and so add nothing to the counts.
  const std::vector<Case> cases = {
            // The image's own state is an image's too: its fill goes with it.
      {"images only", [](CColorConvertActions& a) { a.SetMustMatchAnyAttrs(kestrel::kColorObjImage); }, 1, 0, true},
      {"text below 12 points",
       [](CColorConvertActions& a) {
         a.SetMustMatchAllAttrs(kestrel::kColorObjText);
         // The page has text of 10 and 24 points; a limit of 12 leaves just the smaller one.
         a.SetMaxFontSizeMatch(12);
       },
       1, 0, false},
      {"small text bit", [](CColorConvertActions& a) { a.SetMustMatchAnyAttrs(kestrel::kColorObjSmallText); }, 1, 0, false},
      {"gray spaces", [](CColorConvertActions& a) { a.SetMustMatchAnyCSAttrs(kestrel::kColorSpaceGray); }, 0, 1, false},
            // The line's fill is the initial black, converted too.
      {"line art", [](CColorConvertActions& a) { a.SetMustMatchAllAttrs(kestrel::kColorObjLineArt); }, 2, 1, false},
      {"perceptual only", [](CColorConvertActions& a) { a.SetIntentToMatch(kestrel::kColorIntentPerceptual); }, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CColorConvertActions action = Convert();
    c.set(action);
    const std::string out = dir.File("matched.pdf");
    ASSERT_EQ(Converted(file, {action}, out), "");
    const std::string text = ContentText(out);
    EXPECT_EQ(Count(text, R"(\bk\b)"), c.fills);
    EXPECT_EQ(Count(text, R"(\bK\b)"), c.strokes);
    QPDF pdf;
    // The image space shows whether the image itself was converted; its operators in the content
    // can't tell, as Do looks the same either way.
    EXPECT_EQ(DrawnImage(pdf, out).getDict().getKey("/ColorSpace").isNameAndEquals("/DeviceCMYK"), c.image);
  }
  // The first action that matches decides: a keep before a convert keeps.
  CColorConvertActions keep;
  keep.SetConvertProfile(kCMYK);  // every action names a profile
  keep.SetMustMatchAnyAttrs(kestrel::kColorObjText);
  const std::string out = dir.File("first.pdf");
  // The order of the list matters here: Convert also matches text, and would rewrite both texts if
  // it were asked first.
  ASSERT_EQ(Converted(file, {keep, Convert()}, out), "");
  const std::string text = ContentText(out);
  EXPECT_EQ(Count(text, R"(\brg\b)"), 2);  // both texts kept
  EXPECT_EQ(Count(text, R"(\bk\b)"), 3);   // the fill converted, and the initial fills of the image and line
}

TEST_F(ColorConvertTest, BlackIsKeptGrayBecomesKAndInksBecomeProcessOrAreRenamed) {
  // The three literals have no commas between them, so they form one content on one page: a black,
  // a gray and an ink square.
  const std::string file = Made("inks.pdf", {"q 0 0 0 1 k 0 0 10 10 re f Q\n"
                                             "q 0.3 g 20 0 10 10 re f Q\n"
                                             "q /Gold cs 1 scn 40 0 10 10 re f Q\n"});
  CColorConvertActions action = Convert();
  action.SetPreserveBlack(true);
  // Gray turns into the black ink alone: 0.3 g becomes K = 1 - 0.3 = 0.7, written as 0 0 0 0.7 k.
  // Without this the gray would go through the profile like other colors.
  action.SetPromoteGrayToCMYK(true);
  // An ink action is tied to a colorant by name. This one replaces Gold by process colors, so its
  // square is written with k as well.
  CColorConvertActions process;
  process.SetIsInkAction(true);
  process.SetColorantName("Gold");
  process.SetAction(kestrel::kColorActionInkToProcess);
  process.SetConvertProfile(kCMYK);
  process.SetConvertIntent(kRelative);
  const std::string out = dir.File("process.pdf");
  ASSERT_EQ(Converted(file, {action, process}, out), "");
  std::string text = ContentText(out);
  EXPECT_NE(text.find("0 0 0 1 k"), std::string::npos) << text;
  EXPECT_NE(text.find("0 0 0 0.7 k"), std::string::npos) << text;
  // One k each for the black, the promoted gray and the ink.
  EXPECT_EQ(Count(text, R"(\bk\b)"), 3) << text;
  EXPECT_EQ(Count(text, R"(\bscn\b)"), 0) << text;

  // Here the ink stays an ink and gets another name. No general action is given, so the other two
  // squares have nothing that matches them.
  CColorConvertActions alias;
  alias.SetIsInkAction(true);
  alias.SetColorantName("Gold");
  alias.SetAction(kestrel::kColorActionInkAlias);
  alias.SetInkAlias("Orange");
  alias.SetConvertProfile(kCMYK);
  const std::string renamed = dir.File("alias.pdf");
  ASSERT_EQ(Converted(file, {alias}, renamed), "");
  EXPECT_TRUE(QpdfCheck(renamed));
  QPDF pdf;
  pdf.processFile(renamed.c_str());
  QPDFObjectHandle spaces =
      QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().getKey("/Resources").getKey("/ColorSpace");
  bool orange = false;
  for (const auto& key : spaces.getKeys()) {
    QPDFObjectHandle space = spaces.getKey(key);
    // In a Separation space the colorant's name is item 1 of the array. The resource name of the
    // space is not checked, as the conversion is free to choose it.
    if (space.isArray() && space.getArrayItem(1).isNameAndEquals("/Orange")) orange = true;
  }
  EXPECT_TRUE(orange);
  text = ContentText(renamed);
  EXPECT_NE(text.find("0 0 0 1 k"), std::string::npos);  // only the ink changed
}

TEST_F(ColorConvertTest, FailuresGiveTheirMessagesAndReleaseEveryProfile) {
  const std::string file = Made("fail.pdf", {kPage});
  // Taken before the first conversion; after every failure below the count must be back at this
  // value.
  const long profiles = kestrel::test::LiveColorProfiles();
  CColorConvertActions byPath;
  byPath.SetAction(kestrel::kColorActionConvert);
  byPath.SetConvertProfilePath(dir.File("missing.icc"));
  CColorConvertActions bad = Convert(2);  // an XYZ profile: no family content can be written in
  struct Case {
    const char* name;
    std::vector<CColorConvertActions> actions;
    std::function<void(CColorConvertParams&)> more;
    // Just the start is compared, so a message may go on with further detail.
    std::string message;  // its start
  };
  // Two of the cases pair a usable profile with a bad one: a default RGB beside action profile 0,
  // and a good action before a missing path. The live count then shows whether the usable profile
  // is let go as well.
  const std::vector<Case> cases = {
      {"no actions", {}, {}, "No color conversion action or ink action was specified.\n"},
      {"bad default", {Convert()}, [](CColorConvertParams& p) { p.SetDefaultRGB(27); },
       "Unable to create the device profile from device profile code\n"},
      {"bad action profile", {Convert(), Convert(0)}, [](CColorConvertParams& p) { p.SetDefaultRGB(4); },
       "Unable to create the device profile from device profile code\n"},
      {"missing path", {Convert(), byPath}, {}, "The profile could not be loaded from the specified path."},
      {"engine error", {bad}, {}, "An error was encountered while processing page 0 The parameter block is ill-formed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = Converted(file, c.actions, dir.File("failed.pdf"), c.more);
    // A message shorter than expected fails too, because substr then returns less than the
    // expected text.
    EXPECT_EQ(message.substr(0, c.message.size()), c.message);
    EXPECT_EQ(kestrel::test::LiveColorProfiles(), profiles);
  }
  // The defaults are valid this time: profiles must be released after a success as well as after a
  // failure.
  ASSERT_EQ(Converted(file, {Convert()}, dir.File("ok.pdf"), [](CColorConvertParams& p) {
              p.SetDefaultRGB(4);
              p.SetDefaultGray(9);
            }),
            "");
  EXPECT_EQ(kestrel::test::LiveColorProfiles(), profiles);
}

TEST_F(ColorConvertTest, DocumentsConvertEachPageAndStopAtAnError) {
  CColorConvertParams params({Convert()});
  {
    // A new document has no pages, so there is nothing to convert: the result is 0, and no
    // exception is pending.
    std::unique_ptr<CDocument> empty(TakeNewDocument());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(CSharp_Document_ColorConvertPages(empty.get(), &params), 0u);
    EXPECT_TRUE(host::NoPending());
  }
  const std::string file = Made("three.pdf", {kPage, kPage, kPage});
  Document doc = Open(file);
  EXPECT_EQ(CSharp_Document_ColorConvertPages(doc.get(), &params), 1u);
  ASSERT_TRUE(host::NoPending());
  const std::string out = dir.File("three-out.pdf");
  Save(doc.get(), 1, out);
  for (int i = 0; i < 3; ++i) EXPECT_GE(Count(ContentText(out, i), R"(\bk\b)"), 3) << "page " << i;

  // A second page whose image is no image: the first stays converted.
  const std::string broken = dir.File("broken.pdf");
  // Both pages have the same content but their own resources. The bad image depth on the second
  // therefore can't affect the first.
  WritePdf(broken, {{{kPage}, [](QPDF& pdf) { return PageResources(pdf, Flat()); }},
                    {{kPage}, [](QPDF& pdf) {
                       QPDFObjectHandle resources = PageResources(pdf, Flat());
                       resources.getKey("/XObject").getKey("/Im0").getDict().replaceKey(
                           "/BitsPerComponent", QPDFObjectHandle::newInteger(3));
                       return resources;
                     }}});
  Document second = Open(broken);
  // The return value is not used; the error shows in the pending exception.
  CSharp_Document_ColorConvertPages(second.get(), &params);
  std::vector<host::Pending> pending = host::TakePending();
  ASSERT_EQ(pending.size(), 1u);
  // The message counts pages from 0, so page 1 is the second one.
  EXPECT_EQ(pending[0].message.rfind("An error was encountered while processing page 1 ", 0), 0u) << pending[0].message;
  const std::string partial = dir.File("partial.pdf");
  // The document can still be saved after the error. The first page must hold its new colors and
  // the second none, not a half-converted content.
  Save(second.get(), 1, partial);
  EXPECT_GE(Count(ContentText(partial, 0), R"(\bk\b)"), 3);
  EXPECT_EQ(Count(ContentText(partial, 1), R"(\bk\b)"), 0);
}

// An image drawn twice is converted once: both draws name one new image.
TEST_F(ColorConvertTest, AnImageDrawnTwiceIsConvertedOnce) {
  // Without a comma the two literals form one content, so a single page draws the image at two
  // places.
  const std::string file = Made("twice.pdf", {"q 100 0 0 100 0 0 cm /Im0 Do Q\n"
                                              "q 100 0 0 100 200 200 cm /Im0 Do Q\n"});
  const std::string out = dir.File("twice-out.pdf");
  ASSERT_EQ(Converted(file, {Convert()}, out), "");
  EXPECT_TRUE(QpdfCheck(out));
  QPDF pdf;
  pdf.processFile(out.c_str());
  int converted = 0;
  // Looks at the objects of the whole file, not at the page's resources: a second converted copy
  // would show up here whatever name it was given.
  for (QPDFObjectHandle& object : pdf.getAllObjects()) {
    if (object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals("/Image") &&
        object.getDict().getKey("/ColorSpace").isNameAndEquals("/DeviceCMYK")) {
      ++converted;
    }
  }
  EXPECT_EQ(converted, 1);
  // Both draws must survive; sharing the image must not drop one of them.
  EXPECT_EQ(Count(ContentText(out), R"(\bDo\b)"), 2);
}

TEST_F(ColorConvertTest, AnnotationAppearancesAreConvertedInCopiesOfTheirOwn) {
  const std::string file = dir.File("annot.pdf");
  // The page gets no resources of its own. The last argument edits the file once the page exists,
  // here to hang an annotation with a blue appearance on it.
  WritePdf(file, {{{"q 1 0 0 rg 0 0 10 10 re f Q"}, nullptr}}, false, [](QPDF& pdf) {
    QPDFObjectHandle appearance = pdf.newStream("0 0 1 rg 0 0 20 20 re f");
    appearance.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    appearance.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    appearance.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 20 20]"));
    QPDFObjectHandle annot = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Square /Rect [100 100 120 120] >>"));
    annot.replaceKey("/AP", QPDFObjectHandle::newDictionary({{"/N", appearance}}));
    QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().replaceKey(
        "/Annots", QPDFObjectHandle::newArray({annot}));
  });
  // Reads the normal appearance of the first annotation, which the conversion may have replaced by
  // a new stream. It opens the file anew and returns a copy of the bytes, so no handle outlives
  // the QPDF.
  auto appearanceText = [](const std::string& pdfFile) {
    QPDF pdf;
    pdf.processFile(pdfFile.c_str());
    QPDFObjectHandle stream = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().getKey("/Annots")
                                  .getArrayItem(0).getKey("/AP").getKey("/N");
    auto data = stream.getStreamData(qpdf_dl_all);
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  };
  // Only what lies in annotations: the page's own fill stays.
  CColorConvertActions action = Convert();
  // The page's red fill lies outside annotations and does not match, which the last check relies
  // on.
  action.SetMustMatchAllAttrs(kestrel::kColorObjInAnnotation);
  const std::string out = dir.File("annot-out.pdf");
  ASSERT_EQ(Converted(file, {action}, out), "");
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_EQ(Count(appearanceText(out), R"(\bk\b)"), 1) << appearanceText(out);
  EXPECT_EQ(Count(appearanceText(out), R"(\brg\b)"), 0);
  EXPECT_EQ(Count(ContentText(out), R"(\brg\b)"), 1);
}

// One appearance stream named by several annotations and states, and one
// dictionary of appearances shared by two annotations: each converted once,
// into one copy that every place names; an update writes no other copies.
TEST_F(ColorConvertTest, SharedAppearancesAreConvertedOnce) {
  const std::string file = dir.File("shared-ap.pdf");
  WritePdf(file, {{{"q 1 0 0 rg 0 0 10 10 re f Q"}, nullptr}}, false, [](QPDF& pdf) {
    // Makes a form with its own stream object on each call, so sharing comes only from using the
    // same handle twice.
    auto form = [&](const char* data) {
      QPDFObjectHandle stream = pdf.newStream(data);
      stream.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
      stream.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
      stream.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 20 20]"));
      return stream;
    };
    QPDFObjectHandle shared = form("0 0 1 rg 0 0 20 20 re f");
    QPDFObjectHandle sharedAp =
        pdf.makeIndirectObject(QPDFObjectHandle::newDictionary({{"/N", form("0 1 0 rg 0 0 20 20 re f")}}));
    QPDFObjectHandle annots = QPDFObjectHandle::newArray();
    for (int i = 0; i < 4; ++i) {
      QPDFObjectHandle annot = pdf.makeIndirectObject(
          QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Square /Rect [100 100 120 120] >>"));
      // Annotation 0 names the first form for two states and annotation 1 names it again.
      // Annotations 2 and 3 point to the same appearance dictionary. Together they cover sharing
      // at the stream and at the dictionary.
      annot.replaceKey("/AP", i == 0   ? QPDFObjectHandle::newDictionary({{"/N", shared}, {"/D", shared}})
                              : i == 1 ? QPDFObjectHandle::newDictionary({{"/N", shared}})
                                       : sharedAp);
      annots.appendItem(annot);
    }
    QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().replaceKey("/Annots", annots);
  });
  const std::string updated = dir.File("shared-ap-updated.pdf");
  std::filesystem::copy_file(file, updated);
  {
    Document doc = Open(updated);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    CColorConvertParams params({Convert()});
    EXPECT_EQ(CSharp_Page_ColorConvertContent(page.get(), &params), 1u);
    ASSERT_TRUE(host::NoPending());
    // Saved as an update, which keeps the objects of the first revision. The number of forms below
    // therefore tells how many copies the conversion wrote.
    Save(doc.get(), 0, updated);
    ASSERT_TRUE(host::NoPending());
  }
  EXPECT_TRUE(QpdfCheck(updated));
  QPDF pdf;
  pdf.processFile(updated.c_str());
  int forms = 0;
  for (QPDFObjectHandle& object : pdf.getAllObjects()) {
    if (object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals("/Form")) ++forms;
  }
  EXPECT_EQ(forms, 4);  // the two streams of the first revision and their two copies
  QPDFObjectHandle annots = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().getKey("/Annots");
  auto appearance = [&](int annot, const char* which) { return annots.getArrayItem(annot).getKey("/AP").getKey(which); };
  // Equal object numbers mean one and the same stream, not two streams with equal bytes.
  EXPECT_EQ(appearance(0, "/N").getObjGen(), appearance(0, "/D").getObjGen());
  EXPECT_EQ(appearance(0, "/N").getObjGen(), appearance(1, "/N").getObjGen());
  EXPECT_EQ(appearance(2, "/N").getObjGen(), appearance(3, "/N").getObjGen());
  for (QPDFObjectHandle stream : {appearance(0, "/N"), appearance(2, "/N")}) {
    auto data = stream.getStreamData(qpdf_dl_all);
    const std::string text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    // A form visited once per annotation could be converted twice; one k shows a single fill in
    // the shared copy.
    EXPECT_EQ(Count(text, R"(\bk\b)"), 1) << text;
  }
}

TEST_F(ColorConvertTest, ShadingsGetASampledFunctionInTheNewSpace) {
  const std::string file = dir.File("shading.pdf");
  WritePdf(file, {{{"q 0 0 612 792 re W n /Sh0 sh Q"}, [](QPDF&) {
                     return QPDFObjectHandle::parse(
                         "<< /Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 612 0] "
                         "/Extend [true true] /Function << /FunctionType 2 /Domain [0 1] /C0 [0.8 0.3 0.2] "
                         "/C1 [0.2 0.5 0.7] /N 1 >> >> >> >>");
                   }}});
  // The shading runs along x from 0 to 612, so these points lie at about 16, 50 and 82 percent of
  // it. The middle one would show a ramp that is right just at its ends.
  const std::vector<std::pair<int, int>> points{{100, 400}, {306, 400}, {500, 400}};
  const std::vector<cmsCIELab> before = Drawn(file, points);
  const std::string out = dir.File("shading-out.pdf");
  ASSERT_EQ(Converted(file, {Convert()}, out), "");
  EXPECT_TRUE(QpdfCheck(out));
  QPDF pdf;
  pdf.processFile(out.c_str());
  QPDFObjectHandle shadings =
      QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().getKey("/Resources").getKey("/Shading");
  std::smatch match;
  const std::string text = ContentText(out);
  // The shading is looked up by the name the converted content uses, since the old entry need not
  // be the one drawn.
  ASSERT_TRUE(std::regex_search(text, match, std::regex(R"(/(\S+)\s+sh\b)")));
  QPDFObjectHandle shading = shadings.getKey("/" + match[1].str());
  EXPECT_TRUE(shading.getKey("/ColorSpace").isNameAndEquals("/DeviceCMYK"));
  // The source has an exponential function (type 2) between two RGB colors. A straight blend of
  // the converted end colors in CMYK would not follow that ramp, so a sampled function, type 0, is
  // expected.
  EXPECT_EQ(shading.getKey("/Function").getDict().getKey("/FunctionType").getIntValue(), 0);
  const std::vector<cmsCIELab> after = Drawn(out, points);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < points.size(); ++i) EXPECT_LT(cmsDeltaE(&before[i], &after[i]), 3.0) << "point " << i;
}

// Forms whose content paints only what a content's box does not count (a
// shading over a clip, here on a page and in a push button's appearance)
// are converted in copies that keep their source's /BBox and /Matrix, so
// that they draw where they did.
TEST_F(ColorConvertTest, FormsThatPaintOnlyAShadingKeepTheirBoxAndMatrix) {
  // Used by the page's form and by the button. Its axis runs from 0 to 100 in the space of
  // whichever form draws it.
  const char* const kShading =
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Extend [true true] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [0.8 0.3 0.2] /C1 [0.2 0.5 0.7] /N 1 >> >>";
  const std::string file = dir.File("forms.pdf");
  WritePdf(file, {{{"q /Fm0 Do Q"}, [&](QPDF& pdf) {
                     QPDFObjectHandle form = pdf.newStream("q 0 0 100 100 re W n /Sh0 sh Q");
                     form.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
                     form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
                     form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 100 100]"));
                     // Doubles the size and moves the form to (50, 300), so its 100 × 100 box
                     // covers x 50 to 250 and y 300 to 500 on the page. A lost matrix or box would
                     // move or clip the drawing away from the points tested below.
                     form.getDict().replaceKey("/Matrix", QPDFObjectHandle::parse("[2 0 0 2 50 300]"));
                     form.getDict().replaceKey(
                         "/Resources", QPDFObjectHandle::parse(std::string("<< /Shading << /Sh0 ") + kShading + " >> >>"));
                     QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
                     resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary({{"/Fm0", form}}));
                     return resources;
                   }}},
           false, [&](QPDF& pdf) {
             // This appearance does not clip: just its /BBox limits the shading, which makes the
             // box essential for drawing it right.
             QPDFObjectHandle button = pdf.newStream("/Sh0 sh");
             button.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
             button.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
             button.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 40 20]"));
             button.getDict().replaceKey(
                 "/Resources", QPDFObjectHandle::parse(std::string("<< /Shading << /Sh0 ") + kShading + " >> >>"));
             QPDFObjectHandle widget = pdf.makeIndirectObject(QPDFObjectHandle::parse(
                 "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (Go) /Rect [300 100 380 140] >>"));
             widget.replaceKey("/AP", QPDFObjectHandle::newDictionary({{"/N", button}}));
             QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().replaceKey(
                 "/Annots", QPDFObjectHandle::newArray({widget}));
           });
  // Inside the page's form, near each end of its shading, and inside the button.
  const std::vector<std::pair<int, int>> points{{100, 480}, {240, 320}, {320, 120}};
  const std::vector<cmsCIELab> before = Drawn(file, points);
  const std::string out = dir.File("forms-out.pdf");
  ASSERT_EQ(Converted(file, {Convert()}, out), "");
  EXPECT_TRUE(QpdfCheck(out));
  QPDF pdf;
  pdf.processFile(out.c_str());
  QPDFObjectHandle page = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle();
  std::smatch match;
  const std::string text = ContentText(out);
  ASSERT_TRUE(std::regex_search(text, match, std::regex(R"(/(\S+)\s+Do\b)")));
  QPDFObjectHandle form = page.getKey("/Resources").getKey("/XObject").getKey("/" + match[1].str());
  ASSERT_TRUE(form.isStream());
  // Compared as text in qpdf's spelling, so the numbers must come back unchanged, with no rounding
  // or reordering.
  EXPECT_EQ(form.getDict().getKey("/BBox").unparse(), "[ 0 0 100 100 ]");
  EXPECT_EQ(form.getDict().getKey("/Matrix").unparse(), "[ 2 0 0 2 50 300 ]");
  QPDFObjectHandle button = page.getKey("/Annots").getArrayItem(0).getKey("/AP").getKey("/N");
  ASSERT_TRUE(button.isStream());
  EXPECT_EQ(button.getDict().getKey("/BBox").unparse(), "[ 0 0 40 20 ]");
  const std::vector<cmsCIELab> after = Drawn(out, points);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < points.size(); ++i) EXPECT_LT(cmsDeltaE(&before[i], &after[i]), 3.0) << "point " << i;
}

// Whether anything reachable from a page is in one of the device
// families: its name in any object, or one of its operators (the regex
// ops) in any content stream (the page's, forms', tiling patterns' and
// Type 3 glyphs').
std::string ReachesDevice(const std::string& file, int page, const std::set<std::string>& names, const std::string& ops) {
  // Walks the objects below the page with a stack instead of recursion. The result describes the
  // first find and where it lies, and is empty if there is none, so a failing test prints the
  // place.
  QPDF pdf;
  pdf.processFile(file.c_str());
  std::set<QPDFObjGen> seen;
  // Each object, and whether it is content when a stream.
  std::vector<std::tuple<QPDFObjectHandle, bool, std::string>> todo{
      {QPDFPageDocumentHelper(pdf).getAllPages().at(page).getObjectHandle(), false, "page"}};
  // The operator has to stand between white space or at an end of the stream. A resource named /G
  // or /k is not taken for an operator, because a slash comes before its letter. Group 2 is the
  // operator alone.
  const std::regex op("(^|\\s)(" + ops + ")(\\s|$)");
  while (!todo.empty()) {
    // A copy, not a reference: the entry is removed in the next step while its parts are still
    // needed.
    auto [object, content, where] = todo.back();
    todo.pop_back();
    // Objects refer to each other in circles, so indirect ones are visited once. Direct objects
    // have no number and are looked at wherever they occur.
    if (object.isIndirect() && !seen.insert(object.getObjGen()).second) continue;
    if (object.isName() && names.count(object.getName()) != 0) return object.getName() + " at " + where;
    if (object.isArray()) {
      // Items inherit the content mark, since a page's /Contents may be an array of streams.
      for (auto& item : object.aitems()) todo.emplace_back(item, content, where + "[]");
      continue;
    }
    if (!object.isDictionary() && !object.isStream()) continue;
    QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
    for (auto& [key, value] : dict.ditems()) {
      // Not up the page tree, to other pages, into metadata or into fonts' programs and maps.
      static const std::set<std::string> kSkipped{"/Parent", "/P", "/Dest", "/A", "/FontFile", "/FontFile2",
                                                  "/FontFile3", "/ToUnicode", "/CIDToGIDMap", "/Metadata"};
      if (kSkipped.count(key) != 0) continue;
      // In an annotation /Contents is a text string, not drawing operators, so it is not marked as
      // content.
      todo.emplace_back(value, key == "/Contents" && !dict.getKey("/Type").isNameAndEquals("/Annot"), where + key);
      if (key == "/CharProcs" && value.isDictionary()) {
        // Glyph procedures carry no key that shows they are content, so they are marked here. They
        // are pushed after their dictionary and thus popped before it, and so are read as content
        // before the dictionary offers them again unmarked.
        for (auto& [name, proc] : value.ditems()) todo.emplace_back(proc, true, where + key + name);
      }
    }
    if (!object.isStream()) continue;
    const bool form = dict.getKey("/Subtype").isNameAndEquals("/Form");
    const bool tiling = dict.getKey("/PatternType").isInteger() && dict.getKey("/PatternType").getIntValue() == 1;
    // Forms and tiling patterns are known by their own dictionaries, whatever led to them. Other
    // streams, such as images, hold data in which letters would match by chance.
    if (!content && !form && !tiling) continue;
    auto data = object.getStreamData(qpdf_dl_generalized);
    const std::string text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    std::smatch found;
    if (std::regex_search(text, found, op)) {
      // Gives the operator, its stream and 80 characters of text beginning up to 60 before the
      // match; max keeps the start from going below 0.
      return found[2].str() + " in " + object.unparse() + ": " + text.substr(std::max<long>(0, found.position(0) - 60), 80);
    }
  }
  return {};
}

// Looks at the first page only.
bool ReachesDeviceRgb(const std::string& file) { return !ReachesDevice(file, 0, {"/DeviceRGB"}, "rg|RG").empty(); }

// Pattern colors convert too: a shading pattern's shading and a colored
// tiling pattern's cell (each in a copy of the pattern), so that nothing
// the converted page reaches is RGB, and it draws as before.
TEST_F(ColorConvertTest, PatternsAreConvertedWithWhatTheyPaint) {
  const std::string file = dir.File("patterns.pdf");
  // P0 is a shading pattern that fills a rectangle and a text; P1 is a tiling pattern and fills
  // the second rectangle.
  WritePdf(file, {{{"/Pattern cs /P0 scn 0 400 300 300 re f /P1 scn 300 400 300 300 re f "
                    "BT /F1 48 Tf /Pattern cs /P0 scn 50 100 Td (Shade) Tj ET"},
                   [](QPDF& pdf) {
                     QPDFObjectHandle resources = QPDFObjectHandle::parse(
                         "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
                         "/Pattern << /P0 << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB "
                         "/Coords [0 0 600 0] /Extend [true true] /Function << /FunctionType 2 /Domain [0 1] "
                         "/C0 [0.8 0.3 0.2] /C1 [0.2 0.5 0.7] /N 1 >> >> >> >> >>");
                     // The cell sets two RGB colors of its own and has empty resources, so its
                     // colors can be changed only by rewriting this stream.
                     QPDFObjectHandle cell = pdf.newStream("0.3 0.6 0.3 rg 0 0 10 10 re f 0.7 0.6 0.2 rg 10 10 10 10 re f");
                     QPDFObjectHandle d = cell.getDict();
                     d.replaceKey("/PatternType", QPDFObjectHandle::newInteger(1));
                     d.replaceKey("/PaintType", QPDFObjectHandle::newInteger(1));
                     d.replaceKey("/TilingType", QPDFObjectHandle::newInteger(1));
                     d.replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 20 20]"));
                     d.replaceKey("/XStep", QPDFObjectHandle::newInteger(20));
                     d.replaceKey("/YStep", QPDFObjectHandle::newInteger(20));
                     d.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
                     resources.getKey("/Pattern").replaceKey("/P1", cell);
                     return resources;
                   }}});
  // Shows that the search finds the RGB of the source. Without it, the opposite check after the
  // conversion could pass by finding nothing at all.
  ASSERT_TRUE(ReachesDeviceRgb(file));
  // In the shading and in a letter of the text. pdftoppm draws the CMYK of
  // a pattern's cell without the profile it is given, so the cell's colors
  // are compared with the same colors converted on a page of their own.
  const std::vector<std::pair<int, int>> points{{150, 550}, {62, 115}};
  const std::vector<cmsCIELab> before = Drawn(file, points);
  const std::string out = dir.File("patterns-out.pdf");
  ASSERT_EQ(Converted(file, {Convert()}, out), "");
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_FALSE(ReachesDeviceRgb(out));
  const std::vector<cmsCIELab> after = Drawn(out, points);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < points.size(); ++i) EXPECT_LT(cmsDeltaE(&before[i], &after[i]), 3.0) << "point " << i;

  const std::string plain = Made("cell.pdf", {"0.3 0.6 0.3 rg 0 0 10 10 re f 0.7 0.6 0.2 rg 10 10 10 10 re f"});
  const std::string plainOut = dir.File("cell-out.pdf");
  ASSERT_EQ(Converted(plain, {Convert()}, plainOut), "");
  // Collects the four operands of every k, with runs of white space reduced to one space. Contents
  // that differ just in line breaks then compare equal.
  auto fills = [](const std::string& text) {
    std::vector<std::string> found;
    const std::regex fill(R"(((?:[-\d.]+\s+){4})k\b)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), fill); it != std::sregex_iterator(); ++it) {
      found.push_back(std::regex_replace((*it)[1].str(), std::regex(R"(\s+)"), " "));
    }
    return found;
  };
  QPDF pdf;
  pdf.processFile(out.c_str());
  std::string cellText;
  for (auto& [name, pattern] : QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().getKey("/Resources")
                                   .getKey("/Pattern").ditems()) {
    // A shading pattern is a plain dictionary; the one that is a stream is the tiling cell.
    if (!pattern.isStream()) continue;
    auto data = pattern.getStreamData(qpdf_dl_all);
    cellText.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  }
  EXPECT_EQ(fills(cellText), fills(ContentText(plainOut)));
  // Guards the comparison above, which would also hold if both contents had no CMYK fill.
  EXPECT_EQ(fills(cellText).size(), 2u);
}

// A page drawn by pdftoppm at 72 dpi in RGB (with the CMYK profile for
// device CMYK): its width, height and pixels.
struct Rgb {
  int width = 0, height = 0;
  // Three bytes per pixel in RGB order, rows from the top of the page down.
  std::vector<unsigned char> pixels;
};
// Drawn into stem.ppm (in the test's own folder: never beside a file that
// is not the test's, where other runs would draw too).
std::optional<Rgb> DrawnPage(const std::string& pdf, int page, const std::string& stem) {
  // pdftoppm counts pages from 1, the tests from 0. The same number as first and last page draws
  // just that one.
  const std::string n = std::to_string(page + 1);
  const std::string command = "pdftoppm -r 72 -singlefile -f " + n + " -l " + n + " -defaultcmykprofile '" +
                              CMYKProfile() + "' '" + pdf + "' '" + stem + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  std::ifstream in(stem + ".ppm", std::ios::binary);
  Rgb rgb;
  std::string magic;
  int max = 0;
  in >> magic >> rgb.width >> rgb.height >> max;
  // Takes the one separator after the header; the next byte is already a pixel.
  in.get();
  // Anything but a binary color picture with one byte per sample is refused, since the size
  // computed below would be wrong for it.
  if (magic != "P6" || max != 255) return std::nullopt;
  rgb.pixels.resize(static_cast<std::size_t>(rgb.width) * rgb.height * 3);
  in.read(reinterpret_cast<char*>(rgb.pixels.data()), static_cast<std::streamsize>(rgb.pixels.size()));
  std::filesystem::remove(stem + ".ppm");
  return rgb;
}

// The forms reachable from a page whose /BBox has no area.
int EmptyBoxedForms(const std::string& file, int page) {
  QPDF pdf;
  pdf.processFile(file.c_str());
  std::set<QPDFObjGen> seen;
  // The same kind of walk as in ReachesDevice, with a stack and a set of visited object numbers,
  // but it goes through fonts and metadata as well.
  std::vector<QPDFObjectHandle> todo{QPDFPageDocumentHelper(pdf).getAllPages().at(page).getObjectHandle()};
  int empty = 0;
  while (!todo.empty()) {
    QPDFObjectHandle object = todo.back();
    todo.pop_back();
    if (object.isIndirect() && !seen.insert(object.getObjGen()).second) continue;
    if (object.isArray()) {
      for (auto& item : object.aitems()) todo.push_back(item);
    } else if (object.isDictionary() || object.isStream()) {
      QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
      if (object.isStream() && dict.getKey("/Subtype").isNameAndEquals("/Form")) {
        QPDFObjectHandle box = dict.getKey("/BBox");
        if (box.isRectangle()) {
          const auto r = box.getArrayAsRectangle();
          // Width times height, so either being 0 counts: a box [0 0 100 0] gives 100 × 0 = 0. A
          // form without a proper rectangle is not counted.
          if (!((r.urx - r.llx) * (r.ury - r.lly) != 0)) ++empty;
        }
      }
      for (auto& [key, value] : dict.ditems()) {
        // These keys lead up the page tree or to other pages, whose forms do not belong to this
        // count.
        if (key != "/Parent" && key != "/P" && key != "/Dest" && key != "/A") todo.push_back(value);
      }
    }
  }
  return empty;
}

// Real talks made with beamer (shadings in headline bars and balls,
// forms, transparency) converted to CMYK and to gray: every form keeps its
// box, nothing of another device family is reached, and each page draws
// as the original drawn and then taken through the same profile.
TEST_F(ColorConvertTest, RealTalksConvertToCmykAndGrayAndDrawAsBefore) {
  const char* const kFiles[] = {
      "latex/beamerswitch/beamerswitch-example.pdf",
      "latex/tikz-relay/BeamerAnimation.pdf",
  };
  const std::filesystem::path root = "/usr/share/doc/texlive-doc";
  constexpr int kPages = 3;
  // One of the files is enough to run the test; it is skipped only if none is installed.
  int tried = 0;
  for (const char* name : kFiles) {
    const std::string file = (root / name).string();
    if (!std::filesystem::exists(file)) continue;
    ++tried;
    for (const bool cmyk : {true, false}) {
      SCOPED_TRACE(std::string(name) + (cmyk ? " to CMYK" : " to gray"));
      const std::string out = dir.File(cmyk ? "talk-cmyk.pdf" : "talk-gray.pdf");
      {
        // The document is closed at the end of this block, before qpdf and pdftoppm read the saved
        // file.
        Document doc = Open(file);
        ASSERT_NE(doc, nullptr);
        CColorConvertParams params({Convert(cmyk ? kCMYK : kGray)});
        EXPECT_EQ(CSharp_Document_ColorConvertPages(doc.get(), &params), 1u);
        ASSERT_TRUE(host::NoPending());
        Save(doc.get(), 1, out);
        ASSERT_TRUE(host::NoPending());
      }
      EXPECT_TRUE(QpdfCheck(out));
      // Through the profile as the conversion goes, and back to sRGB.
      cmsHPROFILE srgb = cmsCreate_sRGBProfile();
      cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
      cmsHPROFILE target = cmyk ? cmsOpenProfileFromFile(CMYKProfile().c_str(), "r") : cmsCreateGrayProfile(cmsD50_xyY(), gamma);
      ASSERT_NE(target, nullptr);
      const cmsUInt32Number middle = cmyk ? TYPE_CMYK_8 : TYPE_GRAY_8;
      // The original's pixels go into the target space and back to sRGB. That yields what a
      // correct conversion should look like when drawn, including the colors the target can't show
      // and, for gray, the loss of hue.
      cmsHTRANSFORM there = cmsCreateTransform(srgb, TYPE_RGB_8, target, middle, INTENT_RELATIVE_COLORIMETRIC, 0);
      cmsHTRANSFORM back = cmsCreateTransform(target, middle, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
      ASSERT_TRUE(there != nullptr && back != nullptr);
      for (int page = 0; page < kPages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        // Compared with the source and not with 0, as a talk may contain forms with empty boxes of
        // its own.
        EXPECT_EQ(EmptyBoxedForms(out, page), EmptyBoxedForms(file, page));
        if (cmyk) {
          // Gray is converted as well when the target is CMYK, so neither gray nor RGB operators
          // may remain.
          EXPECT_EQ(ReachesDevice(out, page, {"/DeviceRGB", "/DeviceGray"}, "rg|RG|g|G"), "");
        } else {
          EXPECT_EQ(ReachesDevice(out, page, {"/DeviceRGB", "/DeviceCMYK"}, "rg|RG|k|K"), "");
        }
        std::optional<Rgb> before = DrawnPage(file, page, dir.File("before")), after = DrawnPage(out, page, dir.File("after"));
        ASSERT_TRUE(before && after);
        // The loops and transforms below use the pixel count of the original for both pictures, so
        // they must be of one size.
        ASSERT_EQ(before->pixels.size(), after->pixels.size());
        const auto pixels = static_cast<cmsUInt32Number>(before->width * before->height);
        std::vector<unsigned char> converted(static_cast<std::size_t>(pixels) * (cmyk ? 4 : 1)), expected(before->pixels.size());
        cmsDoTransform(there, before->pixels.data(), converted.data(), pixels);
        cmsDoTransform(back, converted.data(), expected.data(), pixels);
        // Anti-aliased edges and sampled shadings may move a little; a lost
        // bar or ball changes thousands of pixels.
        int differing = 0;
        for (std::size_t i = 0; i < expected.size(); i += 3) {
          int d = 0;
          // The pixel's difference is that of its worst channel, so a shift in one color is not
          // averaged away by the other two.
          for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(expected[i + c]) - int(after->pixels[i + c])));
          // A difference of up to 48 out of 255 is put down to edges and sampling; beyond that the
          // pixel counts as different.
          if (d > 48) ++differing;
        }
        // At most one pixel in 200 may differ: on a drawing of 400 × 300 pixels that is 600 of
        // 120000.
        EXPECT_LE(differing, before->width * before->height / 200);
      }
      cmsDeleteTransform(there);
      cmsDeleteTransform(back);
      cmsCloseProfile(target);
      // The curve is built for both targets but used just for gray, so it is freed here in either
      // case.
      cmsFreeToneCurve(gamma);
      cmsCloseProfile(srgb);
    }
  }
  if (tried == 0) GTEST_SKIP() << "the TeX Live documentation is not installed (scripts/setup installs it)";
}

}  // namespace
