// Pages drawn through the exports, checked pixel by pixel and against
// pdftoppm's and mutool's drawings of the same files.
#include <algorithm>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <thread>

#include "engine/include/KestrelErrors.h"
#include "model/binding/EngineCalls.h"
#include "model/documents/PageExports.h"
#include "model/interop/LibraryExports.h"
#include "model/optional_content/OptionalContentExports.h"
#include "tests/render/RenderSupport.h"

namespace {

using namespace rendertest;

class RenderTest : public kestrel::test::LibraryTest {
 protected:
  // Holds the PDFs that the tests write with PageFile. As a fixture member it is made anew for
  // each test, so two tests may use the same file name, as the ones that write many.pdf do.
  testpdf::TempDir dir;
};

// A red square (20..60 of a 100-point page, drawn at 72 dpi).
const char kRedSquare[] = "1 0 0 rg 20 20 40 40 re f";

// The square covers points 20 to 60 counted from the bottom of the page, so in the image, whose
// rows count from the top, it covers rows 40 to 79. Pixel (40, 40) is therefore in its top row and
// (5, 5) is on bare page.
TEST_F(RenderTest, ARedSquareInEveryOutputSpace) {
  const std::string file = PageFile(dir, "red.pdf", kRedSquare, "<< >>", {}, 100);
  Document doc = Open(file);
  struct Case {
    // The export that makes the output space, or null to leave the space unset, in which case
    // three channels of RGB are expected.
    int (*space)();
    int channels;
    // With 0x1000000 the three bytes of a pixel come as blue, green, red: the same red square
    // reads 0 0 255 instead of 255 0 0.
    int flags;
    // Bare page depends on the space: 255 in gray and RGB, no ink (0 0 0 0) in CMYK, and in RGBA a
    // clear pixel whose color bytes are 0 too. Red in gray is about 0.3 of 255, or 76.
    std::vector<int> inside, outside;
  };
  const Case cases[] = {
      {nullptr, 3, 0, {255, 0, 0}, {255, 255, 255}},
      {nullptr, 3, 0x1000000, {0, 0, 255}, {255, 255, 255}},
      {&CSharp_NamedColorSpace_MakeDeviceGray, 1, 0, {76}, {255}},
      {&CSharp_NamedColorSpace_MakeDeviceRGBA, 4, 0, {255, 0, 0, 255}, {0, 0, 0, 0}},
      {&CSharp_NamedColorSpace_MakeDeviceCMYK, 4, 0, {0, 255, 255, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Image image = Draw(doc.get(), 72, c.space, c.channels, c.flags);
    // An assertion, not an expectation: the pixel reads below rely on an image of this size, so
    // the test ends here if the drawing failed.
    ASSERT_EQ(image.width, 100);
    for (int i = 0; i < c.channels; ++i) {
      // The square may be off by 1, which leaves room for rounding in the conversion (0.3 times
      // 255 is 76.5). The bare page must be exact, as nothing is converted there.
      EXPECT_NEAR(image.At(40, 40)[i], c.inside[i], 1) << "channels " << c.channels << " flags " << c.flags;
      EXPECT_EQ(image.At(5, 5)[i], c.outside[i]) << "channels " << c.channels;
    }
  }
}

// The width of 101 is chosen so that a gray row, at one byte a pixel, does not end on a multiple
// of four: 101 bytes are padded to 104. A width of 100 would leave no padding to check.
TEST_F(RenderTest, RowsArePaddedToFourBytesAndTheSizeIsAskedFirst) {
  const std::string file = PageFile(dir, "gray.pdf", kRedSquare, "<< >>", {}, 101);
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  Params params = NewParams();
  // The numbers are the left, bottom, right and top of the part of the page to draw, in points,
  // then the resolution. At 72 dpi a point is a pixel, so this gives 101 by 101.
  Fit(params.get(), 0, 0, 101, 101, 72);
  SetSpace(params.get(), &CSharp_NamedColorSpace_MakeDeviceGray);
  const std::vector<unsigned char> bytes = DrawBytes(page.get(), params.get());
  EXPECT_EQ(bytes.size(), 104u * 101u);
  // In row 50, byte 100 belongs to the last pixel, which is bare page and so white, while bytes
  // 101 to 103 are padding. The differing values, 255 and 0, show where the row's pixels end.
  EXPECT_EQ(bytes[104 * 50 + 100], 255);  // the last pixel of a row
  EXPECT_EQ(bytes[104 * 50 + 101], 0);    // then its padding
}

// RGB rows are converted many pixels at a step: every width's last step, in
// both orders, against the RGBA output's pixel-by-pixel conversion, with the
// padding left clear.
TEST_F(RenderTest, RgbRowsOfEveryWidthMatchTheirPixels) {
  // Forty columns one point wide. The factors are odd, so x * 29 % 256 differs for each column,
  // and a pixel converted from its neighbour's place gives a wrong value instead of passing by
  // chance.
  std::string stripes;
  // Blank pixels would spoil the comparison below: RGB output makes them white, RGBA output makes
  // them clear with color bytes of 0, so the two would differ without any fault in the conversion.
  for (int x = 0; x < 40; ++x) {
    // A column of one colour, its foot of another: no pixel left blank.
    stripes += std::to_string((x * 29 % 256) / 255.0) + " 0.5 " + std::to_string((x * 71 % 256) / 255.0) + " rg " +
               std::to_string(x) + " 0 1 40 re f ";
    // Painted after the column and so over it. The foot is 1, 2 or 3 points high by turns, and the
    // drawings take the lowest 4 points of the page, so the rows differ from one another but the
    // top one shows the column's own color.
    stripes += std::to_string((x * 37 % 256) / 255.0) + " " + std::to_string((x * 91 % 256) / 255.0) + " " +
               std::to_string((x * 53 % 256) / 255.0) + " rg " + std::to_string(x) + " 0 1 " +
               std::to_string(1 + x % 3) + " re f ";
  }
  const std::string file = PageFile(dir, "stripes.pdf", stripes, "<< >>", {}, 40);
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  // One page is drawn at forty widths, so rows of 3 to 120 bytes are converted. Whatever number of
  // pixels a step takes up to 40, some widths end just on it and others leave a rest.
  for (int w = 1; w <= 40; ++w) {
    // New parameters are made for each drawing, so neither the color space nor the flags of one
    // reach the next.
    const auto draw = [&](int (*space)(), int flags) {
      Params params = NewParams();
      Fit(params.get(), 0, 0, w, 4, 72);
      CSharp_DrawParams_Flags_set(params.get(), flags);
      if (space != nullptr) SetSpace(params.get(), space);
      return DrawBytes(page.get(), params.get());
    };
    const std::vector<unsigned char> rgb = draw(nullptr, 0), bgr = draw(nullptr, 0x1000000);
    const std::vector<unsigned char> rgba = draw(&CSharp_NamedColorSpace_MakeDeviceRGBA, 0);
    // Rounds three bytes a pixel up to a multiple of four: a width of 3 gives 9 bytes and a stride
    // of 12, a width of 4 gives 12 and no padding, a width of 5 gives 15 and a stride of 16.
    const std::size_t stride = (3 * static_cast<std::size_t>(w) + 3) / 4 * 4;
    ASSERT_EQ(rgb.size(), stride * 4) << w;
    ASSERT_EQ(bgr.size(), stride * 4) << w;
    // Four bytes a pixel end on a multiple of four at any width, so RGBA rows follow one another
    // without padding and the index below needs no stride.
    ASSERT_EQ(rgba.size(), 4u * w * 4) << w;
    for (std::size_t y = 0; y < 4; ++y) {
      for (std::size_t x = 0; x < static_cast<std::size_t>(w); ++x) {
        const unsigned char* p = &rgba[(y * w + x) * 4];
        for (std::size_t c = 0; c < 3; ++c) {
          ASSERT_EQ(rgb[y * stride + 3 * x + c], p[c]) << w << " " << x << " " << y;
          // The BGR row holds the same three values backwards: for c = 0 the byte is compared with
          // p[2], the blue one.
          ASSERT_EQ(bgr[y * stride + 3 * x + c], p[2 - c]) << w << " " << x << " " << y;
        }
      }
      // Runs from the end of the pixels to the end of the row, one to three bytes, and not at all
      // where the width is a multiple of four.
      for (std::size_t k = 3 * w; k < stride; ++k) {
        EXPECT_EQ(rgb[y * stride + k], 0) << w;
        EXPECT_EQ(bgr[y * stride + k], 0) << w;
      }
    }
  }
}

// Two squares, one filled in DeviceRGB and one in DeviceCMYK, are drawn into three output
// profiles. Red covers points 20 to 60 and the CMYK one 60 to 100 of a 120-point page, hence
// pixels (40, 80) and (80, 40).
TEST_F(RenderTest, ICCBasedOutputGoesThroughTheProfile) {
  const std::string file = PageFile(dir, "icc.pdf", "1 0 0 rg 20 20 40 40 re f 0 1 1 0 k 60 60 40 40 re f", "<< >>", {}, 120);
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  struct Case {
    kestrel::ASUns32 code;
    int channels;
    std::vector<int> red, cmyk, white;
    // How far the two squares may be from the values given, which depend on the profile's
    // conversion. White is held to 2 in each case, as bare page should come out as the profile's
    // lightest value.
    int slack;
  };
  const Case cases[] = {
      {kestrel::kProfileGray22, 1, {124}, {124}, {255}, 20},
      {kestrel::kProfileCMYK, 4, {0, 230, 230, 0}, {0, 255, 255, 0}, {0, 0, 0, 0}, 26},
      {kestrel::kProfileSRGB, 3, {255, 0, 0}, {237, 28, 36}, {255, 255, 255}, 30},
  };
  for (const Case& c : cases) {
    CDrawParams params;
    // Page y grows upwards and image rows grow downwards, so the matrix turns y over: y = 0 goes
    // to row 120 and y = 120 to row 0.
    params.Matrix = kestrel::CMatrix(1, 0, 0, -1, 0, 120);
    params.DestRect = kestrel::CRect(0, 0, 120, 120);
    kestrel::EngineMemoryDrawRecord record;
    params.MakeMemoryDrawRecord(record);
    // The space and the profile are put into the record after MakeMemoryDrawRecord has filled it
    // from the parameters. Set before, they would be at risk of being written over.
    record.colorSpace = kestrel::binding::Core::AtomFromString("ICCBased");
    record.profile = kestrel::binding::OrbiColorHFT::ProfileDefault(c.code);
    std::vector<unsigned char> bytes;
    page->DrawToBuffer(record, params, bytes);
    // The test owns the profile it asked for and gives it back here. That must come after the
    // drawing, which uses it, and before the first assertion, whose early return would otherwise
    // skip it. The record is not used again.
    kestrel::binding::OrbiColorHFT::ProfileRelease(record.profile);
    const Image image = Unpad(bytes, 120, 120, c.channels);
    ASSERT_EQ(image.width, 120) << c.channels;
    for (int i = 0; i < c.channels; ++i) {
      EXPECT_NEAR(image.At(40, 80)[i], c.red[i], c.slack) << c.channels << " " << i;
      EXPECT_NEAR(image.At(80, 40)[i], c.cmyk[i], c.slack) << c.channels << " " << i;
      EXPECT_NEAR(image.At(5, 5)[i], c.white[i], 2) << c.channels << " " << i;
    }
  }
}

// The page itself uses just DeviceRGB. The Lab space sits in its resources so that a color space
// object can be made from it and asked for as the output space.
TEST_F(RenderTest, OtherOutputSpacesAreAnEngineError) {
  const std::string file = PageFile(dir, "lab.pdf", kRedSquare, "<< /ColorSpace << /L [/Lab << /WhitePoint [0.95 1 1.09] >>] >> >>");
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  Params params = NewParams();
  Fit(params.get(), 0, 0, 144, 144, 72);
  const kestrel::CosObj root = kestrel::binding::Cos::DocGetRoot(kestrel::binding::PDModel::GetCosDoc(doc->GetPDDoc()));
  // Goes from the catalog to the first entry of the page tree's Kids, which in these one-page
  // files is the page itself. The order is that of the file's structure: Pages, Kids, page,
  // Resources, ColorSpace, L.
  const kestrel::CosObj pageDict =
      kestrel::binding::Cos::ArrayGet(kestrel::binding::Cos::DictGetByText(kestrel::binding::Cos::DictGetByText(root, "Pages"), "Kids"), 0);
  const kestrel::CosObj lab = kestrel::binding::Cos::DictGetByText(
      kestrel::binding::Cos::DictGetByText(kestrel::binding::Cos::DictGetByText(pageDict, "Resources"), "ColorSpace"), "L");
  std::unique_ptr<kestrel::CColorSpace> space(kestrel::CColorSpace::MakeFromCosObj(lab));
  // Without this, a space that could not be made would be passed on as null, which asks for the
  // default output, and the drawing would succeed.
  ASSERT_NE(space, nullptr);
  CSharp_DrawParams_ColorSpace_set(params.get(), space.get());
  // The refusal must show twice: no bytes come back, and one exception is left pending with the
  // engine's own code. TakePending is called afterwards, as it collects what the drawing left.
  EXPECT_TRUE(DrawBytes(page.get(), params.get()).empty());
  const std::vector<host::Pending> pending = host::TakePending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].kind, host::Kind::Library);
  EXPECT_EQ(pending[0].code, kestrel::kErrRenderSpace);
}

// Generated pages, a feature each, drawn as pdftoppm draws them.
struct Feature {
  // Also names the PDF and the drawings kept on a disagreement, and tells a failure's feature.
  const char* name;
  std::string content;
  // The page's resource dictionary as PDF text. Its references start at 5 0 R, the first object in
  // extra.
  std::string resources;
  // Further objects of the file, numbered from 5 in the order given: the first is 5 0 R, the
  // second 6 0 R. Putting one in between shifts the numbers of those after it, and the references
  // must follow.
  std::vector<std::string> extra;
  // The side of the square page in points: 144 gives 144 pixels at 72 dpi and 300 at 150 dpi.
  int size = 144;
  // pdftoppm draws a tiling pattern's cells a pixel below where their
  // content falls, and knockout groups as if they were none; mutool is the
  // reader such pages are compared with.
  bool mutool = false;
};

// The first entry must stay a page that needs no resources or further objects:
// GrayOutputMatchesPdftoppm and ThreadsDrawAtOnce take the content of Features()[0] alone. Stream
// data that contain zero bytes are built as strings with a given length, since a plain literal
// would end at the first zero.
std::vector<Feature> Features() {
  // Eight rows of eight RGB pixels, 192 bytes: red grows to the right, green with each row, and
  // blue stays at 128, so a picture that is turned, mirrored or has its channels swapped looks
  // different.
  const std::string image = [] {
    std::string samples;
    for (int y = 0; y < 8; ++y) {
      // The casts are needed: an int does not go into a list of characters without one, and x * 32
      // reaches 224.
      for (int x = 0; x < 8; ++x) samples += {static_cast<char>(x * 32), static_cast<char>(y * 32), static_cast<char>(128)};
    }
    return samples;
  }();
  // One bit a pixel: a byte for each of the eight rows of the image mask.
  const std::string mask = std::string("\xF0\x0F\xF0\x0F\xF0\x0F\xF0\x0F", 8);
  // 64 samples, from 0 to 252 in steps of 4, for two features. The "images" page inverts them with
  // Decode [1 0]. The "run length image" page wraps them in a single run: a length byte of 63
  // (0x3F) copies the 64 bytes after it and 128 (0x80) ends the data, 66 bytes in all.
  const std::string gray = [] {
    std::string s;
    for (int i = 0; i < 64; ++i) s += static_cast<char>(i * 4);
    return s;
  }();
  return {
      {"paths", "0 0 1 rg 10 10 60 40 re f 1 0 0 RG 6 w 1 J 1 j 20 80 m 120 100 l 60 130 l S "
                "0 g 2 w [6 3] 0 d 10 60 m 130 60 l S [] 0 d "
                "0 0.5 0 rg 80 10 m 140 10 l 110 60 l h 90 30 m 130 30 l 110 50 l h f* "
                "0.5 g 4 w 0 J 2 j 80 80 m 100 120 l 120 80 l S",
       "<< >>", {}},
      {"clip", "q 20 20 m 120 20 l 70 120 l h W n 1 0 0 rg 0 0 144 144 re f Q 0 0 1 rg 0 0 30 30 re f", "<< >>", {}},
      {"text", "BT /F1 24 Tf 10 100 Td (Hello, page) Tj /F1 12 Tf 0 -40 Td 1 0 0 rg (Smaller red text) Tj "
               "2 Tr 0 0 1 RG 0 -40 Td /F1 30 Tf (Out) Tj ET",
       "<< /Font << /F1 5 0 R >> >>", {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}},
      // Samples of 12 and 25 pixels at 72 and 150 dpi: where two readers
      // choose the sample of a pixel alike.
      {"images", "q 96 0 0 96 24 24 cm /Im1 Do Q q 96 0 0 96 168 168 cm /Im2 Do Q 1 0 0 rg q 96 0 0 96 24 168 cm /Im3 Do Q",
       "<< /XObject << /Im1 5 0 R /Im2 6 0 R /Im3 7 0 R >> >>",
       {"<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length " +
            std::to_string(image.size()) + " >>\nstream\n" + image + "\nendstream",
        "<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0] /Length " +
            std::to_string(gray.size()) + " >>\nstream\n" + gray + "\nendstream",
        "<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true /Length 8 >>\nstream\n" + mask + "\nendstream"},
       288},
      {"shading", "q 10 10 124 60 re W n /Sh1 sh Q q 52 90 40 40 re W n /Sh2 sh Q",
       "<< /Shading << /Sh1 5 0 R /Sh2 6 0 R >> >>",
       {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 0 134 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] >>",
        "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [72 110 0 72 110 30] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 0] /N 1 >> /Extend [true true] >>"}},
      {"transparency", "1 0 0 rg 10 10 80 80 re f /G1 gs 0 0 1 rg 50 50 80 80 re f /G2 gs 0 1 0 rg 30 70 60 60 re f",
       "<< /ExtGState << /G1 5 0 R /G2 6 0 R >> >>",
       {"<< /Type /ExtGState /ca 0.5 >>", "<< /Type /ExtGState /ca 1 /BM /Multiply >>"}},
      {"text clip", "BT /F1 60 Tf 7 Tr 10 40 Td (Clip) Tj ET 0 0 1 rg 0 0 144 144 re f", "<< /Font << /F1 5 0 R >> >>",
       {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>"}},
      {"type 3", "0 0.5 0 rg BT /T3 40 Tf 10 60 Td (abab) Tj ET", "<< /Font << /T3 5 0 R >> >>",
       {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/CharProcs << /square 6 0 R /tri 7 0 R >> /Encoding << /Differences [97 /square /tri] >> "
        "/FirstChar 97 /LastChar 98 /Widths [1000 1000] /Resources << >> >>",
        "<< /Length 35 >>\nstream\n1000 0 0 0 1000 1000 d1 0 0 800 800 re f\nendstream",
        "<< /Length 45 >>\nstream\n1000 0 0 0 1000 1000 d1 0 0 m 800 0 l 400 800 l f\nendstream"}},
      {"soft mask", "1 0 0 rg /GS1 gs 0 0 144 144 re f", "<< /ExtGState << /GS1 5 0 R >> >>",
       {"<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 6 0 R >> >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 144 144] /Group << /S /Transparency /CS /DeviceGray >> "
        "/Resources << >> /Length 54 >>\nstream\n1 g 20 20 100 100 re f 0.5 g 40 40 60 60 re f 0 g 60 60 20 20 re f\nendstream"}},
      {"group", "0 0 1 rg 0 0 72 144 re f /GS1 gs /Fm1 Do", "<< /ExtGState << /GS1 5 0 R >> /XObject << /Fm1 6 0 R >> >>",
       {"<< /Type /ExtGState /ca 0.5 >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 144 144] /Group << /S /Transparency >> /Resources << >> "
        "/Length 52 >>\nstream\n1 0 0 rg 20 20 80 80 re f 0 1 0 rg 50 50 80 80 re f\nendstream"}},
      {"knockout", "0 0 1 rg 0 0 72 144 re f /Fm1 Do", "<< /XObject << /Fm1 5 0 R >> >>",
       {"<< /Type /XObject /Subtype /Form /BBox [0 0 144 144] /Group << /S /Transparency /K true >> "
        "/Resources << /ExtGState << /G 6 0 R >> >> /Length 57 >>\nstream\n/G gs 1 0 0 rg 20 20 80 80 re f 0 1 0 rg 50 50 80 80 re f\nendstream",
        "<< /Type /ExtGState /ca 0.5 >>"},
       144, true},
      {"tiling", "/Pattern cs /P1 scn 24 24 96 96 re f", "<< /Pattern << /P1 5 0 R >> >>",
       {"<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 24 24] /XStep 24 /YStep 24 /Resources << >> "
        "/Length 44 >>\nstream\n1 0 0 rg 1 1 10 10 re f 0 0 1 rg 13 13 10 10 re f\nendstream"},
       144, true},
      {"mesh", "/Sh1 sh", "<< /Shading << /Sh1 5 0 R >> >>",
       {"<< /ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
        "/Decode [0 144 0 144 0 1 0 1 0 1] /Length 21 >>\nstream\n" +
        std::string("\x00\x10\x10\xff\x00\x00\x00\x80\xf0\x00\xff\x00\x00\xf0\x20\x00\x00\xff", 18) +
        "\n\n\nendstream"}},
      {"patch mesh", "/Sh1 sh", "<< /Shading << /Sh1 5 0 R >> >>",
       {"<< /ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
        "/Decode [0 144 0 144 0 1 0 1 0 1] /Length 37 >>\nstream\n" +
        std::string("\x00\x10\x10\x10\x50\x10\x90\x10\xe0\x50\xe0\x90\xe0\xe0\xe0\xe0\x90\xe0\x50\xe0\x10"
                    "\x90\x10\x50\x10\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00", 37) +
        "\nendstream"}},
      {"function shading", "q 20 20 104 104 re W n /Sh1 sh Q", "<< /Shading << /Sh1 5 0 R >> >>",
       {"<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [144 0 0 144 0 0] "
        "/Function 6 0 R >>",
        "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Length 17 >>\nstream\n{ 2 copy mul }\nendstream"}},
      // Run-length data, as ImageMagick writes them.
      {"run length image", "q 96 0 0 96 24 24 cm /Im1 Do Q", "<< /XObject << /Im1 5 0 R >> >>",
       {"<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 "
        "/Filter /RunLengthDecode /Length 66 >>\nstream\n" + std::string(1, '\x3F') + gray + std::string(1, '\x80') +
        "\nendstream"},
       144},
      {"forms", "q 1 0 0 1 20 20 cm /Fm1 Do Q q 0.5 0 0 0.5 80 80 cm /Fm1 Do Q", "<< /XObject << /Fm1 5 0 R >> >>",
       {"<< /Type /XObject /Subtype /Form /BBox [0 0 60 60] /Resources << >> /Length 45 >>\nstream\n0 0.6 0 rg 0 0 60 60 re f 1 g 10 10 40 40 re f\nendstream"}},
  };
}

// Two resolutions are drawn because they meet the pixel grid differently: at 72 dpi whole points
// fall on pixel edges, at 150 dpi a point is 2.08 pixels and most edges cut through pixels.
TEST_F(RenderTest, GeneratedPagesMatchPdftoppmAt72And150Dpi) {
  for (const Feature& feature : Features()) {
    const std::string file =
        PageFile(dir, std::string(feature.name) + ".pdf", feature.content, feature.resources, feature.extra, feature.size);
    Document doc = Open(file);
    // Ends the whole test, not just this feature, as the drawings below need a document.
    ASSERT_NE(doc, nullptr) << feature.name;
    for (int dpi : {72, 150}) {
      const Image ours = Draw(doc.get(), dpi);
      const Image theirs = feature.mutool ? MutoolRgb(file, dpi) : Pdftoppm(file, dpi);
      const Agreement agreement = Compare(ours, theirs);
      // An expectation, so that one feature's disagreement does not keep the remaining ones from
      // being drawn and reported.
      EXPECT_TRUE(agreement.Holds()) << feature.name << " at " << dpi << ": " << agreement;
      // KESTREL_KEEP_DRAWINGS names the directory for the pairs of drawings. By itself it keeps
      // those that disagree; with KESTREL_KEEP_ALL set as well, the others too. KESTREL_KEEP_ALL
      // alone writes nothing.
      if ((!agreement.Holds() || std::getenv("KESTREL_KEEP_ALL") != nullptr) && std::getenv("KESTREL_KEEP_DRAWINGS") != nullptr) {
        WritePnm(ours, std::string(std::getenv("KESTREL_KEEP_DRAWINGS")) + "/" + feature.name + "-ours.ppm");
        WritePnm(theirs, std::string(std::getenv("KESTREL_KEEP_DRAWINGS")) + "/" + feature.name + "-theirs.ppm");
      }
    }
    // A drawing can look right and still leave an exception behind. Checked within the loop, so
    // that the message names the feature that left it.
    EXPECT_TRUE(host::NoPending()) << feature.name;
  }
}

// A soft mask's group is clipped by its box, as a form is: outside the box
// the mask is what the backdrop makes it (nothing on black, the default;
// all on white), and an alpha mask is nothing there. The group's content
// spills over its box; the red fill under the mask covers the page.
TEST_F(RenderTest, ASoftMaskIsBoundedByItsGroupsBox) {
  // The box runs from 30 to 110 while the white fill covers the whole 144-point page, so the fill
  // would let red through everywhere if the box did not clip it. The black square from 60 to 80
  // makes a hole in the luminosity masks.
  const std::string group =
      "<< /Type /XObject /Subtype /Form /BBox [30 30 110 110] /Group << /S /Transparency /CS /DeviceGray >> "
      "/Resources << >> /Length 41 >>\nstream\n1 g 0 0 144 144 re f 0 g 60 60 20 20 re f\nendstream";
  struct Case {
    const char* name;
    // The entries of the mask's dictionary that differ between the cases. The group's space is
    // DeviceGray, so the backdrop color /BC has one component: [1] is white.
    const char* mask;
    // Whether the mask lets the red fill through outside the group's box. If not, the white page
    // shows there.
    bool redOutside;
  };
  const Case cases[] = {
      {"luminosity", "/S /Luminosity", false},
      {"luminosity on white", "/S /Luminosity /BC [1]", true},
      {"alpha", "/S /Alpha", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = PageFile(dir, std::string("mask-") + c.name + ".pdf", "1 0 0 rg /GS1 gs 0 0 144 144 re f",
                                      "<< /ExtGState << /GS1 5 0 R >> >>",
                                      {"<< /Type /ExtGState /SMask << /Type /Mask " + std::string(c.mask) + " /G 6 0 R >> >>", group});
    Document doc = Open(file);
    for (const int dpi : {72, 150}) {
      const Image ours = Draw(doc.get(), dpi);
      // pdftoppm paints one pixel more at a box's far edges where they
      // fall on pixel edges; mutool draws the box as its pixels cover it.
      const Image theirs = Pdftoppm(file, dpi), mutool = MutoolRgb(file, dpi);
      ASSERT_EQ(ours.width, theirs.width);
      // Takes a place in points from the page's bottom left and finds its pixel. At 150 dpi the
      // point (40, 40) becomes column 40 * 150 / 72 = 83 and row 104 * 150 / 72 = 216, both cut to
      // whole numbers.
      const auto px = [&](const Image& image, double x, double y) {
        const unsigned char* p = image.At(static_cast<int>(x * dpi / 72), static_cast<int>((144 - y) * dpi / 72));
        return std::array<int, 3>{p[0], p[1], p[2]};
      };
      const std::array<int, 3> red{255, 0, 0}, white{255, 255, 255};
      // Inside the box, on the mask's white: red.
      EXPECT_EQ(px(ours, 40, 40), red) << dpi;
      // Outside the box, where the group's content spills.
      EXPECT_EQ(px(ours, 15, 15), c.redOutside ? red : white) << dpi;
      // A second place outside, to the right of the box at the height of its middle, where the
      // box's right edge alone does the clipping; (15, 15) lies beyond both the left and the
      // bottom edge.
      EXPECT_EQ(px(ours, 125, 70), c.redOutside ? red : white) << dpi;
      // pdftoppm is asked about one pixel well away from the box's edges, where its extra pixel
      // cannot matter. The whole image is compared with mutool's instead.
      EXPECT_EQ(px(theirs, 15, 15), px(ours, 15, 15)) << dpi;
      const Agreement agreement = Compare(ours, mutool);
      EXPECT_TRUE(agreement.Holds()) << dpi << ": " << agreement;
    }
  }
}

// A form without resources of its own names those of where it is drawn,
// as old files expect: here a form the page's resources hold.
TEST_F(RenderTest, FormsWithoutResourcesUseThoseOfWhereTheyAreDrawn) {
  // Writes a form whose dictionary has no /Resources entry at all, which is what the test is
  // about; an empty one would be resources of its own. The length is taken from the data, so the
  // content can be changed freely.
  auto stream = [](const std::string& data) {
    return "<< /Type /XObject /Subtype /Form /BBox [0 0 144 144] /Length " + std::to_string(data.size()) +
           " >>\nstream\n" + data + "\nendstream";
  };
  // The page draws Fm, object 5, whose content draws Fi. That name is in the page's resources and
  // nowhere else, so the red fill of object 6 appears only if the lookup inside Fm falls back to
  // them.
  const std::string file = PageFile(dir, "form-without-resources.pdf", "/Fm Do",
                                    "<< /XObject << /Fm 5 0 R /Fi 6 0 R >> >>",
                                    {stream("/Fi Do"), stream("1 0 0 rg 0 0 144 144 re f")});
  Document doc = Open(file);
  const Image ours = Draw(doc.get(), 72);
  ASSERT_EQ(ours.width, 144);
  const unsigned char* middle = ours.At(72, 72);
  EXPECT_EQ(int(middle[0]), 255);
  // Green tells red from white: a page left blank would have 255 in the red channel as well and
  // pass the check above.
  EXPECT_EQ(int(middle[1]), 0);
  const Agreement agreement = Compare(ours, Pdftoppm(file, 72));
  EXPECT_TRUE(agreement.Holds()) << agreement;
}

// A function shading's samples are kept for the thread, those of a
// shading written directly in its pattern too (known by its text): the
// second pattern of a page, the page drawn again and the file opened again
// draw what the first drawing did, and a change to the function the
// shading refers to is drawn, not the samples kept from before it.
TEST_F(RenderTest, KeptShadingSamplesDrawAsFreshOnes) {
  // The shading is written out inside the pattern, so it has no object number to be known by, but
  // its function is the separate object 7. Used for two patterns, the text is the same in both.
  const std::string shading =
      "<< /PatternType 2 /Shading << /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] "
      "/Matrix [144 0 0 144 0 0] /Function 7 0 R >> >>";
  // P1 fills the left half and P2 the right. The matrix spreads the domain 0 to 1 over the whole
  // page for both, so together they make one picture. The function leaves x, y and x times y on
  // its stack: red, green and blue.
  const std::string file = PageFile(
      dir, "kept-shading.pdf", "/Pattern cs /P1 scn 0 0 72 144 re f /P2 scn 72 0 72 144 re f",
      "<< /Pattern << /P1 5 0 R /P2 6 0 R >> >>",
      {shading, shading,
       "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Length 17 >>\nstream\n{ 2 copy mul }\nendstream"});
  Document doc = Open(file);
  const Image first = Draw(doc.get(), 72);
  const Agreement agreement = Compare(first, Pdftoppm(file, 72));
  EXPECT_TRUE(agreement.Holds()) << agreement;
  // Byte for byte, not within a tolerance: kept samples are the same numbers, so nothing may
  // differ.
  EXPECT_EQ(Draw(doc.get(), 72).data, first.data);
  {
    // A second document made from the same file, closed again at the end of this block, before the
    // change below is made to the first one.
    Document again = Open(file);
    EXPECT_EQ(Draw(again.get(), 72).data, first.data);
  }
  // Blue (x times y) capped at 0 by the function's range: the top right
  // corner, blue there, loses it.
  namespace e = kestrel::binding;
  const kestrel::CosObj root = e::Cos::DocGetRoot(e::PDModel::GetCosDoc(doc->GetPDDoc()));
  const kestrel::CosObj pageDict = e::Cos::ArrayGet(e::Cos::DictGetByText(e::Cos::DictGetByText(root, "Pages"), "Kids"), 0);
  const kestrel::CosObj pattern =
      e::Cos::DictGetByText(e::Cos::DictGetByText(e::Cos::DictGetByText(pageDict, "Resources"), "Pattern"), "P2");
  // Reached through P2, but both patterns refer to this one object, so the change must show in the
  // left half of the page as well.
  const kestrel::CosObj function = e::Cos::DictGetByText(e::Cos::DictGetByText(pattern, "Shading"), "Function");
  const kestrel::CosObj range = e::Cos::DictGetByText(function, "Range");
  // Range holds a lower and an upper limit for each output, so item 5 is the upper limit of the
  // third: [0 1 0 1 0 1] becomes [0 1 0 1 0 0]. The change is in memory; the file on disk keeps
  // its old function.
  e::Cos::ArrayPut(range, 5, e::Cos::NewInteger(e::PDModel::GetCosDoc(doc->GetPDDoc()), 0, 0));
  // Near the top right corner x and y are both about 0.98, so blue is about 0.95 of 255, or 243.
  // This shows that there was blue to lose; without it the check below could pass on a wrong first
  // drawing.
  EXPECT_GT(first.At(140, 3)[2], 200);
  const Image changed = Draw(doc.get(), 72);
  EXPECT_LT(changed.At(140, 3)[2], 10);
  EXPECT_LT(changed.At(3, 3)[2], 10);
  // Red comes from x and its range is untouched, so it must stay. This tells a redrawn shading
  // from one that failed and left the corner empty.
  EXPECT_EQ(changed.At(140, 3)[0], first.At(140, 3)[0]);
}

// A function shading's functions are each read once for all its samples;
// one that cannot be read still fails each sample where it comes: the
// components before it keep their values, those after it are 0, as a
// function giving the first and then zeros draws them.
TEST_F(RenderTest, AnUnreadableFunctionOfAShadingFailsWhereItComes) {
  // Left open on purpose: draw adds the /Function entry and closes the dictionary.
  const std::string shading = "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [144 0 0 144 0 0] ";
  // Takes x and y and leaves x + 0.5 * y, a single output, clipped to 1 by its range.
  const std::string first = "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1] /Length 15 >>\nstream\n{ 0.5 mul add }\nendstream";
  // Object 5 is the shading, 6 the function above and 7 the one passed as more. The image is still
  // used after the document has been closed at the end of the call.
  const auto draw = [&](const std::string& name, const std::string& functions, const std::string& more) {
    const std::string file = PageFile(dir, name, "/Sh sh", "<< /Shading << /Sh 5 0 R >> >>",
                                      {shading + "/Function " + functions + " >>", first, more});
    Document doc = Open(file);
    return Draw(doc.get(), 72);
  };
  // One function for each component. The second has no closing brace, so green fails, and blue
  // must be 0 although object 6, which stands third, was read without trouble for red.
  const Image broken = draw("broken.pdf", "[6 0 R 7 0 R 6 0 R]",
                            "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1] /Length 9 >>\nstream\n{ 0.5 mul\nendstream");
  // One function with three outputs, the same sum and then two zeros. Object 6 is in the file but
  // not referred to.
  const Image zeros = draw("zeros.pdf", "7 0 R",
                           "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Length 19 >>\nstream\n"
                           "{ 0.5 mul add 0 0 }\nendstream");
  // Just the two drawings are compared here, and two blank ones would agree, so the next check
  // asks for red: at the bottom right x is about 0.98 and y about 0.02, which gives a value near
  // 252.
  EXPECT_EQ(broken.data, zeros.data);
  EXPECT_GT(zeros.At(140, 140)[0], 150);  // the first component is there
}

// Glyphs of the page's own content are laid onto the pixels directly, in
// a clip of whole pixels or inside the rectangles of the content's clip;
// inside a form, whose box clips as well, through cairo. Both clipped to a
// box a fraction of a pixel inside the page, the two must agree byte for
// byte: otherwise unclipped, clipped through the glyphs at a fraction of a
// pixel, clipped by a turned rectangle, and in a translucent color.
TEST_F(RenderTest, GlyphsLaidDirectlyMatchGlyphsDrawnThroughCairo) {
  // Two sizes of text, 20 and 9 points, so that each case lays out both larger and smaller glyphs.
  const std::string text = "BT /F1 20 Tf 6 100 Td (Glyphs, clipped) Tj 0 -30 Td /F1 9 Tf (and small ones too) Tj ET";
  const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>";
  // The turned clip uses a pure rotation: 0.96 squared plus 0.28 squared is 1, so the glyphs keep
  // their size. The fractional clip starts at x = 10.3 and y = 60.45 and cuts through the text.
  const std::pair<const char*, std::string> cases[] = {
      {"plain", "0 0 0.5 rg " + text},
      {"fractional clip", "q 10.3 60.45 97.2 50.1 re W n 0 g " + text + " Q"},
      {"turned clip", "q 0.96 0.28 -0.28 0.96 30 10 cm 0 40 120 40 re W n 0.2 0.6 0.1 rg " + text + " Q"},
      {"translucent", "/G1 gs 1 0 0 rg " + text},
  };
  for (const auto& [name, content] : cases) {
    // The same resources serve the page in one file and the form in the other. G1 is there in all
    // four cases, though one of them uses it.
    const std::string resources = "<< /Font << /F1 5 0 R >> /ExtGState << /G1 << /ca 0.6 >> >> >>";
    // The outer clip must be the same box as the form's /BBox below: 0.3 plus 143.4 is 143.7. If
    // one is changed and the other is not, the edges differ and the byte comparison fails for a
    // reason of its own.
    const std::string direct = PageFile(dir, std::string("direct-") + name + ".pdf",
                                        "q 0.3 0.3 143.4 143.4 re W n " + content + " Q", resources, {font});
    const std::string form =
        "<< /Type /XObject /Subtype /Form /BBox [0.3 0.3 143.7 143.7] /Resources " + resources + " /Length " +
        std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    // The font is object 5 in both files, so the shared resources hold for both. The form comes
    // after it as object 6.
    const std::string inForm = PageFile(dir, std::string("form-") + name + ".pdf", "/Fm Do",
                                        "<< /XObject << /Fm 6 0 R >> >>", {font, form});
    Document a = Open(direct), b = Open(inForm);
    for (int dpi : {72, 150}) {
      const Image ours = Draw(a.get(), dpi), throughCairo = Draw(b.get(), dpi);
      // Equal bytes are asked for, since both drawings are our own and no other reader's rounding
      // comes in.
      EXPECT_EQ(ours.data, throughCairo.data) << name << " at " << dpi;
      // Something was drawn.
      EXPECT_NE(std::count(ours.data.begin(), ours.data.end(), 255), static_cast<long>(ours.data.size())) << name;
    }
  }
}

// Content is read straight from its bytes where its tokens are plain, by
// the tokenizer elsewhere: tokens in other spellings (escapes, hex strings,
// '#' in names, comments, numbers without a leading digit or with leading
// zeros, no spaces between tokens, kerning shifts between strings) must
// draw as their plain forms do, byte for byte.
TEST_F(RenderTest, TokensInEverySpellingDrawAsTheirPlainForms) {
  // The line break in (a\nb) is a real one here, inside the PDF string. In the escaped case it is
  // a backslash and an n, and in another it is a carriage return with a line feed, which a PDF
  // string reads as one line feed.
  const std::string plain =
      "BT /F1 20 Tf 10 100 Td (Hello) Tj 0 -30 Td [(AB) -500 (C) 250 (D)] TJ 0 -30 Td (a\nb) Tj ET "
      "0.5 0 0 rg 10 10 50 20 re f";
  // Some of the spellings: \110 is octal for H, a backslash at the end of a line joins the two
  // lines, <4 3> is C because blanks in hex strings are skipped, F#31 is F1, a backslash before D
  // drops out, and 010 and 050 are 10 and 50, not octal.
  const std::pair<const char*, std::string> cases[] = {
      {"plain", plain},
      {"escapes and hex strings",
       "BT /F1 20 Tf 10 100 Td (\\110el\\\nlo) Tj 0 -30 Td [<4142> -500 <4 3> 250 (\\D)] TJ 0 -30 Td (a\\nb) Tj ET "
       "0.5 0 0 rg 10 10 50 20 re f"},
      {"names, comments, spacing",
       "BT/F#31 20 Tf%a comment\n10 100 Td(Hello)Tj 0 -30 Td[(AB)-500(C)250(D)]TJ 0 -30 Td(a\r\nb)Tj ET\r"
       ".5 0 0 rg 10 10 50 20 re f"},
      {"numbers", "BT /F1 20.000 Tf 010 +100. Td (Hello) Tj 0 -30.0 Td [(AB) -500.0 (C) +250 (D)] TJ 0.0 -30 Td "
                  "(a\nb) Tj ET 0.50000000000000000000001 -0 0 rg 10 10 050 20 re f"},
  };
  const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  // Stays empty until the first case fills it, so the plain spelling must remain first in the
  // list: the others are measured against it.
  Image expected;
  for (const auto& [name, content] : cases) {
    const std::string file =
        PageFile(dir, std::string("spelling-") + name + ".pdf", content, "<< /Font << /F1 5 0 R >> >>", {font});
    Document doc = Open(file);
    const Image drawn = Draw(doc.get(), 150);
    if (expected.data.empty()) {
      expected = drawn;
      // Asked once, of the plain drawing: the other cases must equal it, so they cannot be blank
      // either.
      EXPECT_NE(std::count(drawn.data.begin(), drawn.data.end(), 255), static_cast<long>(drawn.data.size()));
      continue;
    }
    EXPECT_EQ(drawn.data, expected.data) << name;
  }
}

// A page's own content is read for drawing alone (a text's arrays as
// plain strings and shifts); a form's is read as the content classes read
// it. The same operators on the page and in a form that fills it must draw
// alike, byte for byte: arrays with items of other kinds, arrays that are
// operands of other operators or of a TJ with more than one operand,
// marked content that cuts a text in two, and broken arrays.
TEST_F(RenderTest, ArraysOfATextDrawAsTheContentClassesReadThem) {
  const std::string start = "BT /F1 30 Tf 10 100 Td ";
  // Two cases depend on what stands around the arrays. The dash array belongs to the d operator
  // and changes the stroke of the outlined text. The unclosed case shows (AB) before its broken
  // array, so there is ink to compare in any event.
  const std::pair<const char*, std::string> cases[] = {
      {"kerned", start + "[(AB) -500 (C) 250.5 (D) -0.25 ()] TJ ET"},
      {"other items", start + "[(AB) /N -500 (C) true null [(x) 9] (D) << /K 1 >> (E)] TJ ET"},
      {"a dash", start + "1 Tr 2 w [4 2.5] 0 d (AB) Tj [] 0 d 0 -40 Td (AB) Tj ET"},
      {"two arrays", start + "[(AB)] [(C)] TJ (D) Tj [(E) 100] TJ ET"},
      {"marked content", "/Span << /A 1 >> BDC " + start + "[(AB) -500 (C)] TJ EMC [(D) 300 (E)] TJ ET "
                         "BT /F1 30 Tf 10 50 Td [(F) -200 (G)] TJ /Span BDC [(H) 900 (I)] TJ ET EMC"},
      {"braces and operators", start + "[(AB) { (C) } 100 (D)] TJ [(E) Tj (F)] TJ (G) Tj ET"},
      {"unclosed", start + "(AB) Tj [(C) -300 (D)"},
  };
  const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  const std::string resources = "<< /Font << /F1 5 0 R >> /XObject << /Fm 6 0 R >> >>";
  for (const auto& [name, text] : cases) {
    // The form has no resources and finds the font in the page's. Its box is the whole page, so
    // its clip takes nothing away that the page's own content would show.
    const std::string form = "<< /Type /XObject /Subtype /Form /BBox [0 0 144 144] /Length " +
                             std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream";
    // Both files hold the same objects and the same resources. They differ in the page's content
    // alone: the operators themselves in one, a call of the form in the other.
    Document page = Open(PageFile(dir, std::string("own-") + name + ".pdf", text, resources, {font, form}));
    Document inForm = Open(PageFile(dir, std::string("form-") + name + ".pdf", "/Fm Do", resources, {font, form}));
    const Image drawn = Draw(page.get(), 150), expected = Draw(inForm.get(), 150);
    // This asks that two ways of reading agree, not that either is right. A change that alters
    // both alike passes here, and the comparisons with other readers have to find it.
    EXPECT_EQ(drawn.data, expected.data) << name;
    EXPECT_NE(std::count(drawn.data.begin(), drawn.data.end(), 255), static_cast<long>(drawn.data.size())) << name;
  }
}

// The strings of a TJ array draw as if shown one by one: where they
// overlap, glyphs too large for masks are filled (and stroked) a string at
// a time, not as one outline whose overlapping edges would blend otherwise.
TEST_F(RenderTest, TheStringsOfAnArrayDrawAsShownOneByOne) {
  // At 100 points and 150 dpi an em is about 208 pixels, which is what makes these glyphs too
  // large for masks.
  const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  // Text rendering mode 0 fills and 2 fills and strokes. In mode 2 the blue outline of the second
  // string must lie over the black fill of the first, which shows the order of painting.
  for (const char* mode : {"0", "2"}) {
    // AV is 1.334 em wide; 900 moves the second string back 0.9 em.
    const std::string start = std::string("BT /F1 100 Tf ") + mode + " Tr 5 w 0 0 1 RG 10 40 Td ";
    const std::string array = start + "[(AV) 900 (AV)] TJ ET";
    // Td counts from the start of the line, not from the end of the text shown. The second string
    // starts at 1.334 - 0.9 = 0.434 em, which is 43.4 points at this size, and overlaps the first,
    // which is 133.4 points wide. Another font, size or shift needs a new number here.
    const std::string oneByOne = start + "(AV) Tj 43.4 0 Td (AV) Tj ET";
    const std::string resources = "<< /Font << /F1 5 0 R >> >>";
    // The page is 300 points wide because the text reaches about 187, past the edge of the usual
    // 144.
    Document a = Open(PageFile(dir, std::string("array-") + mode + ".pdf", array, resources, {font}, 300));
    Document b = Open(PageFile(dir, std::string("shown-") + mode + ".pdf", oneByOne, resources, {font}, 300));
    const Image drawn = Draw(a.get(), 150), expected = Draw(b.get(), 150);
    EXPECT_EQ(drawn.data, expected.data) << "mode " << mode;
    EXPECT_NE(std::count(drawn.data.begin(), drawn.data.end(), 255), static_cast<long>(drawn.data.size()));
  }
}

TEST_F(RenderTest, GrayOutputMatchesPdftoppm) {
  const Feature feature = Features()[0];
  const std::string file = PageFile(dir, "graypaths.pdf", feature.content);
  Document doc = Open(file);
  // Both sides are one channel: the DeviceGray output here and pdftoppm's gray drawing, asked for
  // by the last argument. A comparison with its RGB drawing would have three values to a pixel.
  const Agreement agreement = Compare(Draw(doc.get(), 72, &CSharp_NamedColorSpace_MakeDeviceGray, 1), Pdftoppm(file, 72, true));
  EXPECT_TRUE(agreement.Holds()) << agreement;
}

TEST_F(RenderTest, RealPagesMatchPdftoppm) {
  // Small documents of TeX Live (free licences), installed with the test packages.
  const std::string files[] = {
      "/usr/share/doc/texlive-doc/latex/base/lppl.pdf",
      "/usr/share/doc/texlive-doc/latex/base/ltnews01.pdf",
      // LuaLaTeX's and XeLaTeX's CID-keyed CFF fonts (texlive-fonts-extra-doc).
      "/usr/share/doc/texlive-doc/fonts/libertinus/libertinus-doc.pdf",
      "/usr/share/doc/texlive-doc/fonts/heros-otf/heros-otf-doc.pdf",
      "/usr/share/doc/texlive-doc/fonts/kpfonts-otf/unimath-kpfonts.pdf",
  };
  int drawn = 0;
  for (const std::string& file : files) {
    // A document that is not installed is passed over, so the test also runs where just some of
    // the packages are present.
    if (!std::filesystem::exists(file)) continue;
    Document doc = Open(file);
    ASSERT_NE(doc, nullptr) << file;
    for (int dpi : {72, 150}) {
      const Image ours = Draw(doc.get(), dpi), theirs = Pdftoppm(file, dpi);
      const Agreement agreement = Compare(ours, theirs);
      EXPECT_TRUE(agreement.Holds()) << file << " at " << dpi << ": " << agreement;
      if (!agreement.Holds() && std::getenv("KESTREL_KEEP_DRAWINGS") != nullptr) {
        // The resolution is part of the name, so the drawings at 72 and 150 dpi are both kept:
        // lppl72-ours.ppm and lppl150-ours.ppm.
        const std::string stem = std::string(std::getenv("KESTREL_KEEP_DRAWINGS")) + "/" +
                                 std::filesystem::path(file).stem().string() + std::to_string(dpi);
        WritePnm(ours, stem + "-ours.ppm");
        WritePnm(theirs, stem + "-theirs.ppm");
      }
    }
    ++drawn;
  }
  // If none of the documents is there the test fails, where it would otherwise pass without having
  // drawn a page.
  EXPECT_GT(drawn, 0);
}

// A page whose crop box starts away from 0 0 is drawn whole at the
// record's defaults; an update area given cuts the drawing to it.
TEST_F(RenderTest, ACroppedPageIsDrawnWholeAndAnUpdateAreaCutsIt) {
  // The crop box is 100 by 88 points and starts at (20, 50). A point x lands in column x - 20 and
  // a point y in row 138 - y, so both squares, 40 to 60 across, cover columns 20 to 39.
  const std::string file = PageFile(dir, "cropped.pdf", "1 0 0 rg 40 120 20 10 re f 0 0 1 rg 40 60 20 10 re f", "<< >>",
                                    {}, 144, "/CropBox [20 50 120 138]");
  Document doc = Open(file);
  const Image whole = Draw(doc.get(), 72);
  ASSERT_EQ(whole.width, 100);
  ASSERT_EQ(whole.height, 88);
  const Agreement agreement = Compare(whole, Pdftoppm(file, 72, false, "-cropbox"));
  EXPECT_TRUE(agreement.Holds()) << agreement;
  // Red at rows 138 - 130 .. 138 - 120, blue at rows 68 .. 78.
  EXPECT_EQ(whole.At(30, 12)[0], 255);
  // Blue is what tells this red from white paper, as the red channel is 255 in both.
  EXPECT_EQ(whole.At(30, 12)[2], 0);
  EXPECT_EQ(whole.At(30, 72)[2], 255);

  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  Params params = NewParams();
  // The box passed is the crop box, so the buffer has the same size and pixels as the whole
  // drawing above and the same places can be asked again.
  Fit(params.get(), 20, 50, 120, 138, 72);
  CSharp_DrawParams_SmoothFlags_set(params.get(), 7);
  // In the page's own coordinates, not those of the crop box: it ends at y = 100, below the red
  // square (120 to 130) and above the blue one (60 to 70).
  kestrel::CRect update(0, 0, 144, 100);
  CSharp_DrawParams_UpdateRect_set(params.get(), &update);
  const Image cut = Unpad(DrawBytes(page.get(), params.get()), 100, 88, 3);
  ASSERT_EQ(cut.width, 100);
  // White has 255 in blue and the red square has 0 there, so 255 means that it was not drawn.
  EXPECT_EQ(cut.At(30, 12)[2], 255) << "the red above the update area is left out";
  EXPECT_EQ(cut.At(30, 72)[0], 0) << "the blue inside it is drawn";
}

// Three fills take different ways to the plates: plain red, a cyan with black that overlaps it
// from 60 to 70, and a spot color. A tint of 0.8 goes through the function to 0 0.4 0.8 0.
TEST_F(RenderTest, CmykAndSpotContentMatchesMutool) {
  const std::string file = PageFile(
      dir, "cmyk.pdf",
      "0 1 1 0 k 10 10 60 60 re f 1 0 0 0.2 k 60 60 70 70 re f /CS1 cs 0.8 scn 20 90 40 40 re f",
      "<< /ColorSpace << /CS1 [/Separation /Spot1 /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.5 1 0] /N 1 >>] >> >>");
  Document doc = Open(file);
  const Image ours = Draw(doc.get(), 72, &CSharp_NamedColorSpace_MakeDeviceCMYK, 4);
  const Image theirs = MutoolCmyk(file, 72);
  // Checked before the comparison, which has a meaning only between images of four channels each.
  ASSERT_EQ(theirs.channels, 4);
  const Agreement agreement = Compare(ours, theirs);
  EXPECT_TRUE(agreement.Holds()) << agreement;
  // Row 100 is 43 to 44 points above the bottom, inside the red square. Its 0 1 1 0 must reach the
  // plates unchanged, as a way through RGB and back could alter it.
  EXPECT_EQ(ours.At(30, 100)[0], 0);  // CMYK red's plates
  EXPECT_EQ(ours.At(30, 100)[1], 255);
}

// The same two colors are drawn as an image of two pixels along the bottom and as two fills along
// the top, so each pixel of the image has a fill above it to be compared with.
TEST_F(RenderTest, CmykImagesAndFillsConvertAlike) {
  // The length is given because the first byte is zero, where a plain literal would end. Each
  // pixel is four bytes: the second one's 0x20 is 32 of 255, or 0.1255, beside 0.125 in the fill.
  const std::string samples("\x00\xff\xff\x00\x20\x40\x60\x10", 8);
  const std::string file = PageFile(
      dir, "cmykimage.pdf", "q 20 0 0 10 0 0 cm /Im Do Q 0 1 1 0 k 0 20 10 10 re f 0.125 0.25 0.375 0.0625 k 10 20 10 10 re f",
      "<< /XObject << /Im 5 0 R >> >>",
      {"<< /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 8 /Length 8 >>\nstream\n" +
       samples + "\nendstream"},
      30);
  Document doc = Open(file);
  const Image image = Draw(doc.get(), 72);
  for (int i = 0; i < 3; ++i) {
    // Rows count from the top, so row 25 is in the image and row 5 in the fills of this 30-point
    // page. The slack of 3 covers colors that do not fall on a whole 255th.
    EXPECT_NEAR(image.At(5, 25)[i], image.At(5, 5)[i], 3) << i;
    EXPECT_NEAR(image.At(15, 25)[i], image.At(15, 5)[i], 3) << i;
  }
  // Agreement alone would also hold between two blank or two wrong colors, so the first one must
  // look red.
  EXPECT_GT(image.At(5, 25)[0], 200);  // red-ish
  EXPECT_LT(image.At(5, 25)[1], 80);
}

// The contents after the first paint nothing that can be seen: setting a graphics state or drawing
// an empty form is enough for the page to count as transparent. A state that spells out the
// defaults, /ca 1 and /BM /Normal, is not.
TEST_F(RenderTest, HasTransparencyOverATable) {
  struct Case {
    const char* content;
    std::string resources;
    std::vector<std::string> extra;
    bool transparent;
  };
  const Case cases[] = {
      {"0 g 0 0 10 10 re f", "<< >>", {}, false},
      {"/G gs", "<< /ExtGState << /G 5 0 R >> >>", {"<< /ca 0.5 >>"}, true},
      {"/G gs", "<< /ExtGState << /G 5 0 R >> >>", {"<< /ca 1 /BM /Normal >>"}, false},
      {"/G gs", "<< /ExtGState << /G 5 0 R >> >>", {"<< /BM /Multiply >>"}, true},
      {"/G gs", "<< /ExtGState << /G 5 0 R >> >>", {"<< /SMask << /S /Luminosity /G 6 0 R >> >>",
                                                    "<< /Subtype /Form /BBox [0 0 1 1] /Length 0 >>\nstream\n\nendstream"}, true},
      {"/Fm Do", "<< /XObject << /Fm 5 0 R >> >>",
       {"<< /Subtype /Form /BBox [0 0 1 1] /Group << /S /Transparency >> /Length 0 >>\nstream\n\nendstream"}, true},
      {"/Im Do", "<< /XObject << /Im 5 0 R >> >>",
       {"<< /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /SMask 6 0 R /Length 1 >>\nstream\n\x01\nendstream",
        "<< /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Length 1 >>\nstream\n\x01\nendstream"}, true},
  };
  // Numbers the files, so that each case is opened from one of its own.
  int i = 0;
  for (const Case& c : cases) {
    const std::string file = PageFile(dir, "t" + std::to_string(i++) + ".pdf", c.content, c.resources, c.extra);
    Document doc = Open(file);
    std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
    EXPECT_EQ(CSharp_Page_HasTransparency(page.get(), 0), c.transparent ? 1u : 0u) << c.content << " " << c.extra.size();
  }
  // An annotation's appearance counts only when asked for.
  const std::string file = PageFile(
      dir, "annot.pdf", "", "<< >>",
      {"<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /CA 0.5 >>"}, 144, "/Annots [5 0 R]");
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  // The annotation has an opacity of 0.5 and no appearance stream. The same page must give both
  // answers, so the second call may not repeat what the first one found.
  EXPECT_EQ(CSharp_Page_HasTransparency(page.get(), 0), 0u);
  EXPECT_EQ(CSharp_Page_HasTransparency(page.get(), 1), 1u);
}

// The appearance's box of 10 by 10 is fitted to the annotation's rectangle, 20 to 60, and so drawn
// four times as large. Pixel (40, 40) is in the topmost row of that rectangle.
TEST_F(RenderTest, AnnotationAppearancesAreDrawnWhenAsked) {
  const std::string file = PageFile(
      dir, "appearance.pdf", "", "<< >>",
      {"<< /Type /Annot /Subtype /Square /Rect [20 20 60 60] /AP << /N 6 0 R >> >>",
       "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 22 >>\nstream\n0 0 1 rg 0 0 10 10 re f\nendstream"},
      100, "/Annots [5 0 R]");
  Document doc = Open(file);
  // Blue is 255 on white and on the annotation alike, so it is the red channel that tells the two
  // apart: 255 without the annotation and 0 with it.
  EXPECT_EQ(Draw(doc.get(), 72).At(40, 40)[2], 255);
  EXPECT_EQ(Draw(doc.get(), 72).At(40, 40)[0], 255);  // no annotations: white
  // The flag 0x1 is what asks for annotations; the drawings above leave it out.
  const Image with = Draw(doc.get(), 72, nullptr, 3, 0x1);
  EXPECT_EQ(with.At(40, 40)[0], 0);
  EXPECT_EQ(with.At(40, 40)[2], 255);
}

// The green channel is read throughout: 255 is white paper, so the red square is absent, and 0
// means that it was drawn.
TEST_F(RenderTest, OptionalContentFollowsTheContext) {
  const std::string file = PageFile(
      dir, "layers.pdf", "/OC /L1 BDC 1 0 0 rg 20 20 60 60 re f EMC", "<< /Properties << /L1 5 0 R >> >>",
      {"<< /Type /OCG /Name (Layer) >>"}, 100, "", "/OCProperties << /OCGs [5 0 R] /D << /OFF [5 0 R] >> >>");
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  Params params = NewParams();
  Fit(params.get(), 0, 0, 100, 100, 72);
  // Off in the document's default: absent.
  EXPECT_EQ(Unpad(DrawBytes(page.get(), params.get()), 100, 100, 3).At(50, 50)[1], 255);
  // The export hands its new object over through the host's proxy. The test takes it from there
  // into a unique_ptr and owns it from then on.
  CSharp_new_OptionalContentContext(doc.get());
  std::unique_ptr<kestrel::COptionalContentContext> context(
      static_cast<kestrel::COptionalContentContext*>(host::TakeProxy().object));
  CSharp_DrawParams_OptionalContentContext_set(params.get(), context.get());
  EXPECT_EQ(Unpad(DrawBytes(page.get(), params.get()), 100, 100, 3).At(50, 50)[1], 255);
  // Turned on in the caller's context between two drawings: the record sees it.
  const kestrel::CosObj root = kestrel::binding::Cos::DocGetRoot(kestrel::binding::PDModel::GetCosDoc(doc->GetPDDoc()));
  const kestrel::CosObj ocgs = kestrel::binding::Cos::DictGetByText(kestrel::binding::Cos::DictGetByText(root, "OCProperties"), "OCGs");
  const kestrel::PDOCG group = kestrel::binding::PDModel::OCGFromCosObj(kestrel::binding::Cos::ArrayGet(ocgs, 0));
  // Changes the state of the group in the context that the parameters already refer to, without
  // setting it again. The next drawing must use the state of that moment.
  kestrel::binding::PDModel::OCGSetCurrentState(group, context->GetEngineContext(), 1);
  EXPECT_EQ(Unpad(DrawBytes(page.get(), params.get()), 100, 100, 3).At(50, 50)[1], 0);
  // The context was declared after the parameters and so is destroyed before them. Taking it off
  // first keeps the parameters from holding a context that is gone.
  CSharp_DrawParams_OptionalContentContext_set(params.get(), nullptr);
}

// Optional content that opens and closes inside one text object hides its
// glyphs there too, as the word finder leaves them out.
TEST_F(RenderTest, OptionalContentInsideATextHidesItsGlyphs) {
  const std::string file = PageFile(
      dir, "textlayer.pdf", "BT /F1 90 Tf 0 0 1 rg 10 15 Td /OC /L1 BDC (M) Tj EMC ET",
      "<< /Properties << /L1 5 0 R >> /Font << /F1 6 0 R >> >>",
      {"<< /Type /OCG /Name (Layer) >>", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}, 100, "",
      "/OCProperties << /OCGs [5 0 R] /D << /OFF [5 0 R] >> >>");
  Document doc = Open(file);
  const Image off = Draw(doc.get(), 72);
  // Counts the pixels dark in the red channel. The text is blue, with 0 there, and the paper has
  // 255, so in the first drawing a single glyph pixel would show.
  int ink = 0;
  for (int y = 0; y < off.height; ++y)
    for (int x = 0; x < off.width; ++x) ink += off.At(x, y)[0] < 128 ? 1 : 0;
  EXPECT_EQ(ink, 0);
  // On, the same text draws, also inside a sequence whose tag is no name.
  const std::string shown = PageFile(
      dir, "textlayer-on.pdf", "BT /F1 90 Tf 0 0 1 rg 10 15 Td 1 /L1 BDC /OC /L1 BDC (M) Tj EMC EMC ET",
      "<< /Properties << /L1 5 0 R >> /Font << /F1 6 0 R >> >>",
      {"<< /Type /OCG /Name (Layer) >>", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}, 100, "",
      "/OCProperties << /OCGs [5 0 R] /D << /ON [5 0 R] >> >>");
  // The inner sequence is nested in one whose tag is the number 1, so both EMC operators must find
  // their own BDC. An outer one that was not counted would let the first EMC end the wrong
  // sequence.
  Document on = Open(shown);
  const Image drawn = Draw(on.get(), 72);
  ink = 0;
  for (int y = 0; y < drawn.height; ++y)
    for (int x = 0; x < drawn.width; ++x) ink += drawn.At(x, y)[0] < 128 ? 1 : 0;
  // The M is 90 points high, so it covers far more than 100 pixels; the limit tells the glyph from
  // stray dark pixels.
  EXPECT_GT(ink, 100);
}

// Asks to stop at the first call. The count shows whether the drawing went on asking after it had
// been told to stop.
struct CancelAfter : kestrel::CCancelProc {
  int calls = 0;
  bool Call() override { return ++calls >= 1; }
};

struct ThrowingCancel : kestrel::CCancelProc {
  int calls = 0;
  bool Call() override {
    // Counted before the throw, so that a call which fails is seen too.
    ++calls;
    throw std::runtime_error("the cancel procedure failed");
  }
};

// A page of many small paths, long enough to ask the cancel procedure.
std::string ManyPaths() {
  std::string content;
  // The squares go over the same hundred places again and again and stay within the page, the
  // rightmost ending at 101 of 144 points. It is their number that makes the drawing long.
  for (int i = 0; i < 20000; ++i) content += "0 0 1 rg " + std::to_string(i % 100) + " 10 2 2 re f\n";
  return content;
}

// A stopped drawing gives back no bytes at all, not the part already drawn, and leaves exactly one
// error with the code for a cancel. The procedure must not be asked again after it has answered
// true.
TEST_F(RenderTest, ACancelStopsTheDrawingWithTheCancelError) {
  const std::string file = PageFile(dir, "many.pdf", ManyPaths());
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  Params params = NewParams();
  Fit(params.get(), 0, 0, 144, 144, 150);
  CancelAfter cancel;
  CSharp_DrawParams_CancelProc_set(params.get(), &cancel);
  EXPECT_TRUE(DrawBytes(page.get(), params.get()).empty());
  const std::vector<host::Pending> pending = host::TakePending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].code, kestrel::kErrRenderCancelled);
  EXPECT_EQ(cancel.calls, 1);
}

TEST_F(RenderTest, ACallbacksExceptionReachesTheCallerOnce) {
  const std::string file = PageFile(dir, "many.pdf", ManyPaths());
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  Params params = NewParams();
  Fit(params.get(), 0, 0, 144, 144, 150);
  ThrowingCancel cancel;
  CSharp_DrawParams_CancelProc_set(params.get(), &cancel);
  EXPECT_TRUE(DrawBytes(page.get(), params.get()).empty());
  // The text of the C++ exception arrives unchanged as an application exception, not as the
  // engine's cancel error. A single call shows that the drawing ended at the throw.
  host::ExpectPending(host::Kind::Application, "the cancel procedure failed");
  EXPECT_EQ(cancel.calls, 1);
}

// A procedure that calls an export which fails, leaving a .NET exception
// pending, and returns as if nothing happened: that counts as a throw.
struct HeldExceptionCancel : kestrel::CCancelProc {
  int calls = 0;
  bool Call() override {
    ++calls;
    // A null page makes this export fail and leave an argument exception pending. The procedure
    // then answers false, which by itself would mean to go on.
    CSharp_Page_Rotation_get(nullptr);
    return false;
  }
};

TEST_F(RenderTest, AHeldDotNetExceptionStopsTheDrawingAndIsTheOneReported) {
  const std::string file = PageFile(dir, "many.pdf", ManyPaths());
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  Params params = NewParams();
  Fit(params.get(), 0, 0, 144, 144, 150);
  HeldExceptionCancel cancel;
  CSharp_DrawParams_CancelProc_set(params.get(), &cancel);
  EXPECT_TRUE(DrawBytes(page.get(), params.get()).empty());
  // The exception the procedure left behind is the one to be reported. It must not be replaced by
  // a cancel error or by one about the drawing.
  host::ExpectPending(host::Kind::ArgumentNull, "Attempt to dereference null CPage *");
  EXPECT_EQ(cancel.calls, 1);
}

// The page is still held while its document goes away, both during the rest of the drawing and at
// the end of the test, where the page is destroyed after the document.
TEST_F(RenderTest, ACallbackMayCloseTheDocumentBeingDrawn) {
  const std::string file = PageFile(dir, "many.pdf", ManyPaths());
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  Params params = NewParams();
  Fit(params.get(), 0, 0, 144, 144, 150);
  struct Closing : kestrel::CCancelProc {
    // Points to the test's own owner of the document, so that the reset closes it and leaves the
    // owner empty.
    Document* doc = nullptr;
    bool Call() override {
      doc->reset();
      return false;
    }
  } cancel;
  cancel.doc = &doc;
  CSharp_DrawParams_CancelProc_set(params.get(), &cancel);
  // The bytes are not looked at: the drawing may end with an error or without one, and the test
  // accepts both.
  DrawBytes(page.get(), params.get());
  // One clean error at most, and nothing touched of what the callback freed.
  EXPECT_LE(host::TakePending().size(), 1u);
  // Shows that the callback was called; without it the test would pass on a drawing that did not
  // ask.
  EXPECT_EQ(doc, nullptr);
}

// The first report must be 0 at stage 0 and the last 1 at stage 9. At least three are asked for,
// so one or more must come from between the two, while the page is being drawn.
TEST_F(RenderTest, ProgressIsReportedFromTheDrawing) {
  const std::string file = PageFile(dir, "many.pdf", ManyPaths());
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  Params params = NewParams();
  Fit(params.get(), 0, 0, 144, 144, 72);
  struct Recording : kestrel::CRenderProgressProc {
    std::vector<std::pair<float, int>> seen;
    // Keeps the reports in their order and leaves the text aside.
    void Call(float fraction, const std::u16string&, std::int32_t stage) override { seen.emplace_back(fraction, stage); }
  } progress;
  CSharp_DrawParams_ProgressProc_set(params.get(), &progress);
  EXPECT_FALSE(DrawBytes(page.get(), params.get()).empty());
  ASSERT_GE(progress.seen.size(), 3u);
  EXPECT_EQ(progress.seen.front(), (std::pair<float, int>{0, 0}));
  EXPECT_EQ(progress.seen.back(), (std::pair<float, int>{1, 9}));
  for (const auto& [fraction, stage] : progress.seen) EXPECT_TRUE(fraction >= 0 && fraction <= 1);
}

TEST_F(RenderTest, BitmapsGetTheirLayoutAndTheirChecks) {
  const std::string file = PageFile(dir, "bitmap.pdf", kRedSquare, "<< >>", {}, 100);
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  // Turns y over for a page of 100 points. The exports take pointers that are not const, hence the
  // casts in the calls below.
  const kestrel::CMatrix matrix(1, 0, 0, -1, 0, 100);
  const kestrel::CRect update(0, 0, 100, 100);
  // A stride that is not width times 3 rounded up to 4: refused before drawing.
  std::vector<unsigned char> pixels(304 * 100, 7);
  // The fields are width, height, stride, pixel format and pixels. Three bytes for each of 100
  // pixels make 300, already a multiple of four, so 304 disagrees.
  kestrel::CallerBitmap bad{100, 100, 304, 137224, pixels.data()};
  CSharp_Page_DrawContentsInternal__SWIG_2(page.get(), &bad, const_cast<kestrel::CMatrix*>(&matrix),
                                           const_cast<kestrel::CRect*>(&update));
  host::ExpectPending(host::Kind::Application, "bitmap buffer size disagreement");
  // The buffer was filled with 7, so an untouched first byte shows that the check came before
  // anything was cleared or drawn.
  EXPECT_EQ(pixels[0], 7);
  // The same buffer with the right stride: the earlier refusal must leave nothing behind that
  // hinders this drawing.
  kestrel::CallerBitmap good{100, 100, 300, 137224, pixels.data()};
  CSharp_Page_DrawContentsInternal__SWIG_2(page.get(), &good, const_cast<kestrel::CMatrix*>(&matrix),
                                           const_cast<kestrel::CRect*>(&update));
  EXPECT_TRUE(host::NoPending());
  // Row 40 and column 40, within the red square, with blue in the first byte and red in the third.
  EXPECT_EQ(pixels[300 * 40 + 3 * 40], 0);  // blue, green, red
  EXPECT_EQ(pixels[300 * 40 + 3 * 40 + 2], 255);
  // This format is refused when a matrix and a rectangle are given, and accepted below when the
  // drawing comes with parameters.
  kestrel::CallerBitmap wide{100, 100, 400, 2498570, pixels.data()};
  CSharp_Page_DrawContentsInternal__SWIG_2(page.get(), &wide, const_cast<kestrel::CMatrix*>(&matrix),
                                           const_cast<kestrel::CRect*>(&update));
  host::ExpectPending(host::Kind::Application, "Unsupported bitmap pixel format");
  // 32-bit with a record: transparent white around, then blue, green, red, alpha.
  std::vector<unsigned char> rgba(400 * 100, 7);
  kestrel::CallerBitmap alpha{100, 100, 400, 2498570, rgba.data()};
  Params params = NewParams();
  Fit(params.get(), 0, 0, 100, 100, 72);
  CSharp_Page_DrawContentsInternal__SWIG_3(page.get(), &alpha, params.get());
  EXPECT_TRUE(host::NoPending());
  const unsigned char* outside = &rgba[400 * 5 + 4 * 5];
  // Bare page is white with an alpha of 0 here, while the RGBA output of DrawBytes has zeros in
  // the color bytes as well. A caller who ignores alpha sees white paper.
  EXPECT_EQ(std::vector<int>(outside, outside + 4), (std::vector<int>{255, 255, 255, 0}));
  const unsigned char* inside = &rgba[400 * 40 + 4 * 40];
  EXPECT_EQ(std::vector<int>(inside, inside + 4), (std::vector<int>{0, 0, 255, 255}));
  // No bitmap at all: refused as a null argument, in both forms.
  CSharp_Page_DrawContentsInternal__SWIG_2(page.get(), nullptr, const_cast<kestrel::CMatrix*>(&matrix),
                                           const_cast<kestrel::CRect*>(&update));
  host::ExpectPending(host::Kind::ArgumentNull, "Attempt to dereference null BitmapData");
  CSharp_Page_DrawContentsInternal__SWIG_3(page.get(), nullptr, params.get());
  host::ExpectPending(host::Kind::ArgumentNull, "Attempt to dereference null BitmapData");
}

// Both settings belong to the library and not to the drawing, so one that fails must put them back
// just as one that succeeds does.
TEST_F(RenderTest, SettingsAreRestoredAfterAThrow) {
  const std::string file = PageFile(dir, "settings.pdf", kRedSquare, "<< >>", {}, 100);
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  // Sets known values first, the opposite of what the parameters ask for, so that a setting left
  // behind can be seen.
  kestrel::binding::PDModel::SetBlackPointCompensation(0);
  kestrel::binding::KestrelLibrary::SetThinLineHeuristics(0);
  Params params = NewParams();
  Fit(params.get(), 0, 0, 100, 100, 72);
  CSharp_DrawParams_EnableBlackPointCompensation_set(params.get(), 1);
  CSharp_DrawParams_EnableThinLineHeuristics_set(params.get(), 1);
  std::vector<unsigned char> pixels(400 * 100);
  // A stride of 404 where 400 is right makes the drawing fail after the parameters have been
  // handed over.
  kestrel::CallerBitmap bad{100, 100, 404, 2498570, pixels.data()};
  CSharp_Page_DrawContentsInternal__SWIG_3(page.get(), &bad, params.get());
  host::ExpectPending(host::Kind::Application, "bitmap buffer size disagreement");
  EXPECT_EQ(kestrel::binding::PDModel::GetBlackPointCompensation(), 0);
  EXPECT_EQ(kestrel::binding::KestrelLibrary::GetThinLineHeuristics(), 0);
}

// pdftoppm draws the page once, before the threads start, and they just read its image. Each
// thread has a library and a document of its own; the file is what they share.
TEST_F(RenderTest, ThreadsDrawAtOnce) {
  const std::string file = PageFile(dir, "threads.pdf", Features()[0].content);
  const Image expected = Pdftoppm(file, 72);
  std::vector<std::thread> threads;
  // Agreement is counted and checked after the threads have ended, so a thread without a document
  // or with a wrong drawing shows as a count below four.
  std::atomic<int> agreed{0};
  for (int t = 0; t < 4; ++t) {
    // The lambda refers to the test's local variables, which is allowed because the threads are
    // joined before those go out of scope.
    threads.emplace_back([&] {
      host::Install();
      CSharp_new_Library__SWIG_0();
      std::unique_ptr<kestrel::CLibrary> library(static_cast<kestrel::CLibrary*>(host::TakeProxy().object));
      {
        // Declared in a block of its own so that the document is closed before the library it was
        // opened with is deleted.
        Document doc = Open(file);
        if (doc != nullptr && Compare(Draw(doc.get(), 72), expected).Holds()) ++agreed;
      }
      host::ReleaseProxies();
      // Ownership passes to the export, which deletes the library. With get in place of release
      // the unique_ptr would delete it a second time.
      CSharp_delete_Library(library.release());
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(agreed.load(), 4);
}

}  // namespace
