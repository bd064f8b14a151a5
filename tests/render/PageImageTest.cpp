// Page images through the exports: the parameters and their checks, the
// image size of a page area, pages made image elements (against pdftoppm),
// image separations and drawing into .NET bitmaps, with the engine's
// settings as they were afterwards.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>

#include <boost/make_shared.hpp>

#include "engine/testing/KestrelColorTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/color/Function.h"
#include "model/color/Ink.h"
#include "model/color/SeparationExports.h"
#include "model/color/SeparationSpaces.h"
#include "model/images/Image.h"
#include "model/images/ImageCollection.h"
#include "model/images/ImageSaveExports.h"
#include "model/objects/PDFDict.h"
#include "model/output/PageImageExports.h"
#include "model/output/PageSeparationExports.h"
#include "tests/render/RenderSupport.h"
#include "tests/support/LoadedLibrary.h"

namespace {

using namespace rendertest;
using kestrel::CImage;
using kestrel::CInk;
using kestrel::CPageImageParams;
using kestrel::CRect;
using kestrel::CSeparationColorSpace;
using Inks = std::vector<boost::shared_ptr<CSeparationColorSpace>>;

// Destroying the pointer goes through the exported delete function, so objects that came from the
// exported constructors are also released the way .NET releases them.
struct DeleteImageParams {
  void operator()(CPageImageParams* p) const { CSharp_delete_PageImageParams(p); }
};
using ImageParams = std::unique_ptr<CPageImageParams, DeleteImageParams>;

// A color space .NET made and owns.
std::unique_ptr<kestrel::CColorSpace> Space(int (*make)()) {
  // The factory's int result is not used; the space is taken from the proxy the host recorded
  // during the call. The cast on it is unchecked, so only pass factories that make a color space.
  make();
  return std::unique_ptr<kestrel::CColorSpace>(static_cast<kestrel::CColorSpace*>(host::TakeProxy().object));
}

std::unique_ptr<CImage> TakeImage() { return Take<CImage>(FactoryClass::Image); }

// The export returns a heap vector which the caller frees, hence the unique_ptr. A null result
// becomes an empty vector, so the size assertions in the tests fail before any sample is indexed.
std::vector<unsigned char> Samples(CImage* image) {
  std::unique_ptr<std::vector<unsigned char>> bytes(CSharp_Image_Data_get(image));
  return bytes != nullptr ? *bytes : std::vector<unsigned char>();
}

// GetColorSpace hands back an object that is deleted here after its name is read. An image with no
// space gives an empty string, which fails the comparison and does not crash.
std::string SpaceName(CImage* image) {
  std::unique_ptr<kestrel::CColorSpace> space(image->GetColorSpace());
  return space != nullptr ? kestrel::framework::UTF16ToUTF8(space->GetName()) : "";
}

// The engine-wide settings a page image changes while it draws.
struct Settings {
  // The tests fill these by position, so the order matters: Settings{1, 0, 1} is black point
  // compensation on, thin lines off and calibration on.
  int bpc, thin, calibrate;
  bool operator==(const Settings&) const = default;
};
// Reads from the engine binding and not from a parameter record, so it shows what the engine
// really has at that moment, even in the middle of a drawing.
Settings ReadSettings() {
  namespace e = kestrel::binding;
  return {e::PDModel::GetBlackPointCompensation(), e::KestrelLibrary::GetThinLineHeuristics(),
          e::QMExtras::GetCalibrateDeviceSpaces()};
}
// The values are narrowed to 16 unsigned bits, so only write settings of zero or more. The -1 that
// Watch starts with would become 65535 and not read back equal.
void WriteSettings(const Settings& s) {
  namespace e = kestrel::binding;
  e::PDModel::SetBlackPointCompensation(static_cast<kestrel::ASUns16>(s.bpc));
  e::KestrelLibrary::SetThinLineHeuristics(static_cast<kestrel::ASUns16>(s.thin));
  e::QMExtras::SetCalibrateDeviceSpaces(static_cast<kestrel::ASUns16>(s.calibrate));
}

// Counts the drawing's progress calls and reads the settings meanwhile.
struct Watch : kestrel::CRenderProgressProc {
  int calls = 0;
  // -1 in all three fields means no progress call has come yet. It matches none of the 0 and 1
  // settings the tests compare against.
  Settings during{-1, -1, -1};
  // Each call overwrites the settings seen, so `during` describes the last progress call, while
  // `calls` keeps adding up when one Watch serves several drawings.
  void Call(float, const std::u16string&, std::int32_t) override {
    ++calls;
    during = ReadSettings();
  }
};

// A page of the given box and rotation: a red block bottom left, a blue
// one top right and a black triangle, so a turned or mirrored drawing
// shows.
const char kShapes[] =
    "1 0 0 rg 36 36 144 72 re f 0 0 1 rg 400 650 150 100 re f 0 g 300 300 m 500 350 l 350 500 l f";

// Writes a one-page file and returns its path. The name has to differ between files of one test,
// since they share the directory and the same name would mean the same path.
std::string ShapesFile(const testpdf::TempDir& dir, const std::string& name, int rotate, int width = 612,
                       int height = 792) {
  const std::string content = kShapes;
  // The objects are numbered by their position from 1: catalog 1, page tree 2, page 3, content 4.
  // The references such as 2 0 R rely on this order, so a new object belongs at the end. The
  // stream length counts the content alone, without the line break before endstream.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) +
          "] /Rotate " + std::to_string(rotate) + " /Resources << >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  const std::string file = dir.File(name);
  testpdf::Store(file, testpdf::Assemble(objects));
  return file;
}

class PageImageTest : public kestrel::test::LibraryTest {
 protected:
  // GoogleTest builds a new fixture for each test, so file names need to be unique only within one
  // test.
  testpdf::TempDir dir;

  // Makes a record through the exported default constructor and moves it from the pointer Take
  // gives into one that deletes through the export. Each call yields an independent record, so a
  // test can change one without touching another.
  ImageParams Params() {
    CSharp_new_PageImageParams__SWIG_0();
    return ImageParams(Take<CPageImageParams>(FactoryClass::PageImageParams).release());
  }

  // Builds separation spaces for inks that need not occur on the page, keeping the order given,
  // which decides the order of the plates. The inks differ in name and process flag only; the four
  // numbers are the same for all of them.
  Inks Make(kestrel::CPage& page, const std::vector<std::pair<std::u16string, bool>>& names) {
    Inks inks;
    for (const auto& [name, process] : names) {
      inks.push_back(boost::make_shared<CSeparationColorSpace>(page, CInk(name, process, 0, 0.5, 1, 0)));
    }
    return inks;
  }
};

TEST_F(PageImageTest, TheRecordItsDefaultsAndItsChecks) {
  // Done by hand and not with Params(), because the raw pointer is passed to many exports below
  // while the owner only has to free it at the end.
  CSharp_new_PageImageParams__SWIG_0();
  auto* params = static_cast<CPageImageParams*>(host::TakeProxy().object);
  ImageParams owned(params);
  EXPECT_EQ(CSharp_PageImageParams_HorizontalResolution_get(params), 300);
  EXPECT_EQ(CSharp_PageImageParams_VerticalResolution_get(params), 300);
  EXPECT_EQ(CSharp_PageImageParams_PixelWidth_get(params), 0);
  EXPECT_EQ(CSharp_PageImageParams_RenderIntent_get(params), 1);
  EXPECT_EQ(CSharp_PageImageParams_CalibrateDeviceSpacesWhenPrinting_get(params), 0u);
  // The getter reports its result as a new proxy and not as a return value. Expect checks that it
  // was registered under the named-space factory class, and NoPending that no error came with it.
  CSharp_PageImageParams_ImageColorSpace_get(params);
  auto* space = host::Expect<kestrel::CNamedColorSpace>(FactoryClass::NamedColorSpace);
  EXPECT_EQ(space->GetName(), u"DeviceRGB");
  EXPECT_TRUE(host::NoPending());

  // Setters: resolutions below zero refused (0 taken); the setter takes
  // DeviceN and ICCBased, not Separation, nor null.
  CSharp_PageImageParams_HorizontalResolution_set(params, -1);
  host::ExpectPending(host::Kind::Application, "Horizontal resolution should not be less than zero.");
  CSharp_PageImageParams_VerticalResolution_set(params, -0.5);
  host::ExpectPending(host::Kind::Application, "Vertical resolution should not be less than zero.");
  // Zero is accepted here and stays zero when read back. It is turned into a real resolution
  // later, when a page is drawn.
  CSharp_PageImageParams_HorizontalResolution_set(params, 0);
  EXPECT_TRUE(host::NoPending());
  EXPECT_EQ(CSharp_PageImageParams_HorizontalResolution_get(params), 0);
  // Still the default, so the refused -0.5 did not change the record.
  EXPECT_EQ(CSharp_PageImageParams_VerticalResolution_get(params), 300);
  const std::unique_ptr<kestrel::CColorSpace> cmyk(kestrel::CNamedColorSpace::MakeDeviceCMYK());
  // One input and four outputs with exponent 1, so the tint runs in a straight line: 0.5 gives 0,
  // 0.5, 0.5, 0 in CMYK.
  const kestrel::CExponentialFunction tint({0, 1}, 4, {0, 0, 0, 0}, {0, 1, 1, 0}, 1);
  const kestrel::CDeviceNColorSpace deviceN({u"Gold"}, *cmyk, tint);
  // The export takes a non-const pointer as the .NET side would pass it, which is the only reason
  // for the cast.
  CSharp_PageImageParams_ImageColorSpace_set(params, const_cast<kestrel::CDeviceNColorSpace*>(&deviceN));
  EXPECT_TRUE(host::NoPending());
  const CSeparationColorSpace gold(u"Gold", *cmyk, tint);
  CSharp_PageImageParams_ImageColorSpace_set(params, const_cast<CSeparationColorSpace*>(&gold));
  host::ExpectPending(host::Kind::Application, "Invalid Color Space for exporting a PDF page to an Image.");
  CSharp_PageImageParams_ImageColorSpace_set(params, nullptr);
  host::ExpectPending(host::Kind::Application, "Invalid Color Space for exporting a PDF page to an Image.");
  // Both refused spaces left the accepted one in place: the getter still gives the DeviceN space
  // with its single colorant.
  CSharp_PageImageParams_ImageColorSpace_get(params);
  EXPECT_EQ(host::Expect<kestrel::CDeviceNColorSpace>(FactoryClass::DeviceNColorSpace)->GetNumComponents(), 1);
  // With no record to work on, the export raises a .NET argument error naming the pointer type.
  CSharp_PageImageParams_RenderIntent_get(nullptr);
  host::ExpectPending(host::Kind::ArgumentNull, "Attempt to dereference null CPageImageParams *");

  // The constructor's checks, in their order.
  const auto gray = Space(&CSharp_NamedColorSpace_MakeDeviceGray);
  struct Case {
    kestrel::CColorSpace* space;
    int pixelWidth, pixelHeight;
    double h, v;
    const char* message;  // null: made
  };
  // Each refused row is built to trip one particular check. The row with -1, -1 passes the test
  // for one zero and one non-zero resolution and so reaches the negative check. The DeviceN row
  // shows that the constructor refuses a space the setter took above.
  const Case cases[] = {
      {gray.get(), 0, 0, 0, 0, nullptr},
      {gray.get(), 0, 0, 0, 150, "Horizontal and Vertical Resolution have to be either both zero or both non-zero."},
      {gray.get(), 0, 0, -1, -1, "Horizontal and Vertical Resolution should not be less than zero."},
      {gray.get(), 100, 0, 0, 0, "Image Pixel Width and Height have to be either both zero or both non-zero."},
      {const_cast<kestrel::CDeviceNColorSpace*>(&deviceN), 0, 0, 72, 72,
       "Invalid Color Space for exporting a PDF page to an Image."},
      {nullptr, 0, 0, 72, 72, "Invalid Color Space for exporting a PDF page to an Image."},
  };
  for (const Case& c : cases) {
    // 7 and 0x40 serve to be read back below, which shows that the arguments arrive in the right
    // fields.
    CSharp_new_PageImageParams__SWIG_1(c.space, 7, c.pixelWidth, c.pixelHeight, c.h, c.v, 0x40);
    if (c.message != nullptr) {
      host::ExpectPending(host::Kind::Application, c.message);
      // A refused construction must hand .NET no object at all, besides raising the error.
      EXPECT_TRUE(host::Proxies().empty());
      continue;
    }
    ImageParams made(Take<CPageImageParams>(FactoryClass::PageImageParams).release());
    ASSERT_NE(made, nullptr);
    // The accepted row passed zero for both resolutions, and the constructor replaced them with
    // 300. The setter, in contrast, keeps a zero.
    EXPECT_EQ(CSharp_PageImageParams_HorizontalResolution_get(made.get()), 300);
    EXPECT_EQ(CSharp_PageImageParams_VerticalResolution_get(made.get()), 300);
    EXPECT_EQ(CSharp_PageImageParams_Smoothing_get(made.get()), 7);
    EXPECT_EQ(CSharp_PageImageParams_PageDrawFlags_get(made.get()), 0x40);
    EXPECT_EQ(made->ImageColorSpace().GetName(), u"DeviceGray");
  }
}

// Sizes are points times resolution divided by 72, with the fraction cut off: 612 * 300 / 72 =
// 2550, 8000 * 300 / 72 = 33333.3 gives 33333 and 10 * 300 / 72 = 41.7 gives 41. One pixel side
// given alone sets the other by the area's proportion, so 1275 wide gives 1275 * 792 / 612 = 1650
// high. With both sides given, resolution and proportion play no part. A quarter turn swaps the
// sides.
TEST_F(PageImageTest, TheImageSizeOfAPageArea) {
  const std::string plain = ShapesFile(dir, "plain.pdf", 0);
  const std::string turned = ShapesFile(dir, "turned.pdf", 90);
  Document plainDoc = Open(plain), turnedDoc = Open(turned);
  std::unique_ptr<kestrel::CPage> page = Page(plainDoc.get(), 0), quarter = Page(turnedDoc.get(), 0);
  ImageParams params = Params();
  CRect letter(0, 0, 612, 792);
  struct Case {
    kestrel::CPage* page;
    CRect area;
    int pixelWidth, pixelHeight;
    double resolution;
    int width, height;
  };
  const Case cases[] = {
      {page.get(), letter, 0, 0, 300, 2550, 3300},
      {page.get(), letter, 1275, 0, 300, 1275, 1650},
      {page.get(), letter, 0, 396, 300, 306, 396},
      {page.get(), letter, 10, 20, 300, 10, 20},
      {quarter.get(), letter, 0, 0, 300, 3300, 2550},
      {page.get(), CRect(0, 0, 8000, 10), 0, 0, 300, 33333, 41},  // no limit here
      {page.get(), letter, 0, 0, 0, 0, 0},                        // resolutions as they are
      // Whole counts are not lost to the single-precision factors.
      {page.get(), CRect(0, 0, 100, 100), 0, 0, 72, 100, 100},
      {page.get(), CRect(0, 0, 100, 50), 0, 0, 150, 208, 104},
  };
  // One record serves all rows, so all four fields are set in every pass; a field left out would
  // keep the value of the row before.
  for (const Case& c : cases) {
    CSharp_PageImageParams_PixelWidth_set(params.get(), c.pixelWidth);
    CSharp_PageImageParams_PixelHeight_set(params.get(), c.pixelHeight);
    CSharp_PageImageParams_HorizontalResolution_set(params.get(), c.resolution);
    CSharp_PageImageParams_VerticalResolution_set(params.get(), c.resolution);
    // Starting from -1 shows that the export wrote the results. Without it, the row that expects 0
    // by 0 could pass with nothing written.
    int width = -1, height = -1;
    // The export wants a non-const pointer and the table is const, so the area is copied first.
    CRect area = c.area;
    CSharp_Page_CalculateBufferDimension(c.page, &width, &height, &area, params.get());
    EXPECT_TRUE(host::NoPending());
    EXPECT_EQ(width, c.width) << c.pixelWidth << " " << c.pixelHeight;
    EXPECT_EQ(height, c.height) << c.pixelWidth << " " << c.pixelHeight;
  }
  // Past 32760 pixels a side no image is made.
  CSharp_PageImageParams_PixelWidth_set(params.get(), 0);
  // The last row left 150 pixels per inch behind, so size and resolution are set again before the
  // limit is tested.
  CSharp_PageImageParams_PixelHeight_set(params.get(), 0);
  CSharp_PageImageParams_HorizontalResolution_set(params.get(), 300);
  CSharp_PageImageParams_VerticalResolution_set(params.get(), 300);
  // At 300 pixels per inch this area is 33333 pixels wide. The size calculation above returned
  // that number; making the image refuses it.
  CRect wide(0, 0, 8000, 10);
  CSharp_Page_GetImage__SWIG_0(page.get(), &wide, params.get());
  host::ExpectPending(host::Kind::Application, "The resulting image's width or height is larger than 32760 pixels.");
  // Negative pixel sizes and an empty area are refused before any size.
  int width = 7, height = 7;
  CSharp_PageImageParams_PixelWidth_set(params.get(), -5);
  CSharp_PageImageParams_PixelHeight_set(params.get(), -5);
  CSharp_Page_CalculateBufferDimension(page.get(), &width, &height, &letter, params.get());
  host::ExpectPending(host::Kind::Application, "Image Pixel Width and Height should not be less than zero.");
  // Making the image refuses the same sizes with the same message as calculating the dimension
  // does.
  CSharp_Page_GetImage__SWIG_0(page.get(), &letter, params.get());
  host::ExpectPending(host::Kind::Application, "Image Pixel Width and Height should not be less than zero.");
  CSharp_PageImageParams_PixelWidth_set(params.get(), 0);
  CSharp_PageImageParams_PixelHeight_set(params.get(), 0);
  // Left and right are both 100, so the area has no width although it is 200 high. One side of
  // zero is enough to be empty.
  CRect empty(100, 100, 100, 300);
  CSharp_Page_CalculateBufferDimension(page.get(), &width, &height, &empty, params.get());
  host::ExpectPending(host::Kind::Application, "The page area to export to an Image is empty.");
  // None of the refused calls wrote to the caller's width, which still holds its starting value.
  EXPECT_EQ(width, 7);
  // The argument messages.
  CSharp_Page_CalculateBufferDimension(page.get(), &width, &height, nullptr, params.get());
  host::ExpectPending(host::Kind::ArgumentNull, "CRect const & type is null");
  CSharp_Page_CalculateBufferDimension(page.get(), &width, &height, &letter, nullptr);
  host::ExpectPending(host::Kind::ArgumentNull, "CPageImageParams & type is null");
  // The wording for a null area or record differs between the two exports: the size calculation
  // names a reference type, making the image speaks of dereferencing. Both arrive as ArgumentNull,
  // and the texts are compared exactly, so they cannot be merged.
  CSharp_Page_GetImage__SWIG_1(page.get(), nullptr);
  host::ExpectPending(host::Kind::ArgumentNull, "Attempt to dereference null CRect");
  CSharp_Page_GetImage__SWIG_0(page.get(), &letter, nullptr);
  host::ExpectPending(host::Kind::ArgumentNull, "Attempt to dereference null CPageImageParams");
  CSharp_Page_GetImage__SWIG_2(page.get(), &letter, params.get(), nullptr);
  host::ExpectPending(host::Kind::ArgumentNull,
                      "std::vector<boost::shared_ptr<CSeparationColorSpace > > const & type is null");
}

// Default parameters: 300 pixels per inch in DeviceRGB, as pdftoppm -r 300
// draws the page, in every rotation, placed at the page's size.
// Before any test: cairo is loaded by the first drawing, not with the
// library (this program does not link it either).
const bool g_cairoAtStart = testsupport::Loaded("libcairo.so.2");

TEST_F(PageImageTest, ALetterPageInEveryRotationAgreesWithPdftoppm) {
  // The flag was taken during static initialization, before main and thus before any test could
  // draw. It therefore holds whatever order the tests run in.
  EXPECT_FALSE(g_cairoAtStart);
  for (const int rotate : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotate);
    // The rotation is part of the name so the four files do not replace each other.
    const std::string file = ShapesFile(dir, "letter" + std::to_string(rotate) + ".pdf", rotate);
    Document doc = Open(file);
    std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
    // The area is the same unrotated letter box for every rotation; only the resulting image has
    // its sides swapped for 90 and 270.
    CRect letter(0, 0, 612, 792);
    // This overload takes no parameter record, so the defaults are what is tested.
    CSharp_Page_GetImage__SWIG_1(page.get(), &letter);
    EXPECT_TRUE(host::NoPending());
    std::unique_ptr<CImage> image = TakeImage();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(testsupport::Loaded("libcairo.so.2"));
    const bool quarter = rotate == 90 || rotate == 270;
    // These are assertions and not expectations because the comparison further down needs both
    // drawings to have the size worked out here.
    ASSERT_EQ(CSharp_Image_Width_get(image.get()), quarter ? 3300 : 2550);
    ASSERT_EQ(CSharp_Image_Height_get(image.get()), quarter ? 2550 : 3300);
    EXPECT_EQ(SpaceName(image.get()), "DeviceRGB");
    const kestrel::CMatrix m = image->GetMatrix();
    // The matrix is in points and not pixels: 2550 pixels at 300 per inch are 2550 * 72 / 300 =
    // 612. The small tolerance allows for rounding in that conversion.
    EXPECT_NEAR(m.A, quarter ? 792 : 612, 1e-3);
    EXPECT_NEAR(m.D, quarter ? 612 : 792, 1e-3);
    EXPECT_EQ(m.B, 0);
    EXPECT_NEAR(image->ImageImpl()->GetHorizontalResolution(), 300, 1e-3);
    // The samples are taken as packed RGB, three bytes a pixel, the layout in which they are
    // compared with pdftoppm's output.
    Image drawn{CSharp_Image_Width_get(image.get()), CSharp_Image_Height_get(image.get()), 3, Samples(image.get())};
    const Agreement agreement = Compare(drawn, Pdftoppm(file, 300));
    EXPECT_TRUE(agreement.Holds()) << agreement;
  }
}

TEST_F(PageImageTest, GrayRowsLoseTheirPaddingAndRgbaGetsASoftMask) {
  // The page is 101 points wide because 101 is not a multiple of four. Gray rows aligned to four
  // bytes would take 104 bytes, so leftover padding would show.
  const std::string file = PageFile(dir, "red.pdf", "1 0 0 rg 20 20 40 40 re f", "<< >>", {}, 101);
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  ImageParams params = Params();
  const auto gray = Space(&CSharp_NamedColorSpace_MakeDeviceGray);
  CSharp_PageImageParams_ImageColorSpace_set(params.get(), gray.get());
  // Only the width is set; the height follows from the square area and is also 101. One pixel is
  // then one point, so page coordinates can be used as pixel positions.
  CSharp_PageImageParams_PixelWidth_set(params.get(), 101);
  CRect area(0, 0, 101, 101);
  CSharp_Page_GetImage__SWIG_0(page.get(), &area, params.get());
  std::unique_ptr<CImage> image = TakeImage();
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(CSharp_Image_Width_get(image.get()), 101);
  ASSERT_EQ(CSharp_Image_Height_get(image.get()), 101);
  EXPECT_EQ(SpaceName(image.get()), "DeviceGray");
  const std::vector<unsigned char> samples = Samples(image.get());
  // Exactly 10201 bytes. Rows of 104 would give 10504, so padding already shows in the size.
  ASSERT_EQ(samples.size(), 101u * 101u);
  // Rows of 101 bytes: the square spans 20..60 on every row it covers
  // (a row left padded would shift the next ones by three bytes).
  for (const int row : {42, 50, 79}) {
    // Red as device gray is about 0.3 * 255 = 76. The square covers y 20 to 60 from the bottom,
    // which is rows 41 to 81 from the top, so all three rows cross it. Columns 21 and 58 lie just
    // inside its sides, 18 and 62 just outside.
    EXPECT_NEAR(samples[row * 101 + 21], 76, 1) << row;
    EXPECT_NEAR(samples[row * 101 + 58], 76, 1) << row;
    EXPECT_EQ(samples[row * 101 + 18], 255) << row;
    EXPECT_EQ(samples[row * 101 + 62], 255) << row;
  }

  // RGBA: an RGB image, its soft mask 0 (and the color white) where the
  // page draws nothing.
  const auto rgba = Space(&CSharp_NamedColorSpace_MakeDeviceRGBA);
  CSharp_PageImageParams_ImageColorSpace_set(params.get(), rgba.get());
  // The pixel width of 101 is still set in the record, so the same positions are valid for this
  // image.
  CSharp_Page_GetImage__SWIG_0(page.get(), &area, params.get());
  std::unique_ptr<CImage> color = TakeImage();
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(SpaceName(color.get()), "DeviceRGB");
  const std::vector<unsigned char> rgb = Samples(color.get());
  ASSERT_EQ(rgb.size(), 101u * 101u * 3);
  // Three bytes a pixel: row 50, column 40 starts at (50 * 101 + 40) * 3 = 15270, inside the
  // square.
  EXPECT_EQ(std::vector<int>(rgb.begin() + (50 * 101 + 40) * 3, rgb.begin() + (50 * 101 + 40) * 3 + 3),
            (std::vector<int>{255, 0, 0}));
  // Outside the square the color has to be white, even though the mask hides it there. A viewer
  // that ignores the mask then shows paper and not black.
  EXPECT_EQ(std::vector<int>(rgb.begin() + (5 * 101 + 5) * 3, rgb.begin() + (5 * 101 + 5) * 3 + 3),
            (std::vector<int>{255, 255, 255}));
  // The soft mask is a separate gray image of the same size with one byte a pixel, so its
  // positions are those of the color image without the factor of three.
  CSharp_Image_SoftMask_get(color.get());
  std::unique_ptr<CImage> mask = TakeImage();
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(SpaceName(mask.get()), "DeviceGray");
  const std::vector<unsigned char> alpha = Samples(mask.get());
  ASSERT_EQ(alpha.size(), 101u * 101u);
  EXPECT_EQ(alpha[50 * 101 + 40], 255);
  EXPECT_EQ(alpha[5 * 101 + 5], 0);
}

// A page image holds the pixels DrawContents draws, rows unpadded (it
// keeps them as drawn; an image of samples is built when first needed, as
// the image tests show); at 1200 dpi both buffers are large enough to be
// asked for huge pages, and every byte is still the drawing's.
TEST_F(PageImageTest, AnImageHoldsThePixelsDrawContentsDraws) {
  const std::string file = PageFile(dir, "mixed.pdf",
                                    "0.2 0.4 0.8 rg 10 10 50 30 re f BT /F1 18 Tf 12 60 Td (Kept) Tj ET",
                                    "<< /Font << /F1 5 0 R >> >>",
                                    {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  // The two-inch area gives 300 pixels a side at 150 and 2400 at 1200. The larger one takes 2400 *
  // 2400 * 3 = 17,280,000 bytes.
  for (const int dpi : {150, 1200}) {
    SCOPED_TRACE(dpi);
    ImageParams params = Params();
    CSharp_PageImageParams_HorizontalResolution_set(params.get(), dpi);
    CSharp_PageImageParams_VerticalResolution_set(params.get(), dpi);
    CSharp_PageImageParams_Smoothing_set(params.get(), 7);
    CRect area(0, 0, 144, 144);  // 2 inches both ways
    CSharp_Page_GetImage__SWIG_0(page.get(), &area, params.get());
    std::unique_ptr<CImage> image = TakeImage();
    ASSERT_NE(image, nullptr);
    const int w = CSharp_Image_Width_get(image.get()), h = CSharp_Image_Height_get(image.get());
    // Draws the same page by the other route, through DrawContents, to compare with.
    const Image drawn = Draw(doc.get(), dpi);
    ASSERT_EQ(w, drawn.width);
    ASSERT_EQ(h, drawn.height);
    ASSERT_EQ(w, dpi * 2);
    const std::vector<unsigned char> samples = Samples(image.get());
    // An exact comparison with no tolerance, so any change to smoothing or flags on one route
    // alone breaks it.
    EXPECT_EQ(samples, drawn.data);
    // The paper's white and the rectangle's blue where they fall.
    const auto at = [&](double x, double y) {
      // Page coordinates run upward from the bottom and rows downward from the top, so y is
      // flipped. At 150 per inch the point (30, 20) falls in row 299 - 41.7, cut to 257, and
      // column 62.5, cut to 62, so its bytes start at (257 * 300 + 62) * 3 = 231486.
      const std::size_t p = (static_cast<std::size_t>(h - 1 - y * dpi / 72) * w + static_cast<std::size_t>(x * dpi / 72)) * 3;
      return std::array<int, 3>{samples[p], samples[p + 1], samples[p + 2]};
    };
    EXPECT_EQ(at(100, 130), (std::array<int, 3>{255, 255, 255}));
    // The fill color 0.2 0.4 0.8 times 255. This also shows that the two equal buffers are not
    // merely both blank.
    EXPECT_EQ(at(30, 20), (std::array<int, 3>{51, 102, 204}));
  }
}

// An ICC-based space draws through its profile: sRGB red taken to a gray
// profile's level, white staying white.
TEST_F(PageImageTest, AnIccBasedSpaceDrawsThroughItsProfile) {
  std::ifstream in("/usr/share/color/icc/Gray.icc", std::ios::binary);
  const std::string profile((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An ICC profile starts with a header of 128 bytes, so a usable one is longer. If the file
  // cannot be read, the string is empty and the test stops here.
  ASSERT_GT(profile.size(), 128u);
  // The profile becomes object 5, the first one after those PageFile writes itself, which is why
  // the resources refer to 5 0 R. The page does not draw with CS0; it only carries the space so it
  // can be fetched below.
  const std::string file =
      PageFile(dir, "icc.pdf", "1 0 0 rg 20 20 40 40 re f", "<< /ColorSpace << /CS0 [/ICCBased 5 0 R] >> >>",
               {"<< /N 1 /Length " + std::to_string(profile.size()) + " >>\nstream\n" + profile + "\nendstream"}, 144);
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  const std::unique_ptr<kestrel::CPDFDict> dict(page->GetPDFDict());
  namespace e = kestrel::binding;
  // Walks from the page dictionary through Resources and ColorSpace to CS0, so the space under
  // test comes from a document and not from a factory.
  const kestrel::CosObj spaces = e::Cos::DictGetByText(e::Cos::DictGetByText(dict->GetCosObj(), "Resources"), "ColorSpace");
  const std::unique_ptr<kestrel::CColorSpace> icc(kestrel::CColorSpace::MakeFromCosObj(e::Cos::DictGetByText(spaces, "CS0")));
  ASSERT_EQ(icc->GetNumComponents(), 1);
  ImageParams params = Params();
  CSharp_PageImageParams_ImageColorSpace_set(params.get(), icc.get());
  CSharp_PageImageParams_HorizontalResolution_set(params.get(), 72);
  CSharp_PageImageParams_VerticalResolution_set(params.get(), 72);
  CRect area(0, 0, 144, 144);
  // Counted after the space was made and set, so the equal count after the drawing means that the
  // drawing released every profile it opened.
  const long profiles = kestrel::test::LiveColorProfiles();
  CSharp_Page_GetImage__SWIG_0(page.get(), &area, params.get());
  EXPECT_TRUE(host::NoPending());
  EXPECT_EQ(kestrel::test::LiveColorProfiles(), profiles);
  std::unique_ptr<CImage> image = TakeImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(SpaceName(image.get()), "ICCBased");
  EXPECT_EQ(CSharp_Image_NumberComponents_get(image.get()), 1);
  const std::vector<unsigned char> samples = Samples(image.get());
  ASSERT_EQ(samples.size(), 144u * 144u);
  // The same red through a transform to that profile.
  kestrel::ICCProfile srgb = nullptr, gray = nullptr;
  ASSERT_EQ(e::OrbiColorHFT::ProfileOpenDevice(&srgb, kestrel::kProfileSRGB), kestrel::kColorOK);
  // Opens the very bytes that were embedded, so the expected value comes from the same profile as
  // the image.
  ASSERT_EQ(e::OrbiColorHFT::ProfileOpenMemory(&gray, profile.data(), static_cast<kestrel::ASInt32>(profile.size())),
            kestrel::kColorOK);
  kestrel::ICCTransform transform = nullptr;
  ASSERT_EQ(e::OrbiColorHFT::TransformCreate(&transform, srgb, gray, 1), kestrel::kColorOK);
  const unsigned char red[3] = {255, 0, 0};
  unsigned char expected = 0;
  // Converts a single pixel from three bytes of RGB to one byte of gray.
  e::OrbiColorHFT::TransformApply(transform, red, &expected, 1, kestrel::kColorKindRGB, kestrel::kColorKindGray);
  // Released before the comparisons, with the transform going before the two profiles it was made
  // from.
  e::OrbiColorHFT::TransformRelease(transform);
  e::OrbiColorHFT::ProfileRelease(srgb);
  e::OrbiColorHFT::ProfileRelease(gray);
  // At 72 per inch one pixel is one point. Row 100 from the top is about 44 from the bottom,
  // inside the square from 20 to 60.
  EXPECT_NEAR(samples[100 * 144 + 40], expected, 2);
  // Keeps the test meaningful: if the profile gave the same level as plain device gray, the check
  // above could not tell whether it had been used.
  EXPECT_NE(expected, 76);  // not the device gray of red
  EXPECT_EQ(samples[5 * 144 + 5], 255);
}

// A page of CMYK content and a spot ink Gold: cyan, magenta, yellow and
// black squares across the top, Gold at half tint below.
const char kInkContent[] =
    "1 0 0 0 k 0 20 10 20 re f 0 1 0 0 k 10 20 10 20 re f 0 0 1 0 k 20 20 10 20 re f "
    "0 0 0 1 k 30 20 10 20 re f /Gold cs 0.5 scn 0 0 40 20 re f";
const char kGoldResources[] =
    "<< /ColorSpace << /Gold [/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
    "/C1 [0 0.2 0.9 0.1] /N 1 >>] >> >>";

TEST_F(PageImageTest, ImageSeparationsGiveOneGrayImagePerInkAsPrinted) {
  const std::string file = PageFile(dir, "inks.pdf", kInkContent, kGoldResources, {}, 40);
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  // The page's inks, as .NET lists them, made separation spaces.
  const std::unique_ptr<std::vector<CInk>> listed(CSharp_Page_ListInks__SWIG_0(page.get()));
  ASSERT_NE(listed, nullptr);
  std::vector<std::u16string> names;
  Inks inks;
  // Names and spaces are collected in the same order, so a position in the names is also the
  // number of that ink's plate.
  for (const CInk& ink : *listed) {
    names.push_back(ink.GetColorantName());
    inks.push_back(boost::make_shared<CSeparationColorSpace>(*page, ink));
  }
  // This order is relied on below: plates 0 to 3 match the four squares from left to right, and
  // plate 4 is Gold.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Cyan", u"Magenta", u"Yellow", u"Black", u"Gold"}));
  ImageParams params = Params();
  // Zero for both means 72 when drawing, so the 40-point page becomes 40 by 40 pixels and a point
  // equals a pixel.
  CSharp_PageImageParams_HorizontalResolution_set(params.get(), 0);
  CSharp_PageImageParams_VerticalResolution_set(params.get(), 0);
  CRect area(0, 0, 40, 40);
  Inks vector = inks;
  CSharp_Page_GetImageSeparations__SWIG_0(page.get(), &area, params.get(), &vector);
  EXPECT_TRUE(host::NoPending());
  std::unique_ptr<kestrel::CImageCollection> plates = Take<kestrel::CImageCollection>(FactoryClass::ImageCollection);
  ASSERT_NE(plates, nullptr);
  ASSERT_EQ(plates->GetCount(), 5);
  // Printed gray levels, 0 full ink: sampled in each square (y down).
  const int xs[] = {5, 15, 25, 35};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // The collection returns an image by value, so the plate is a local object and its address can
    // be given to SpaceName.
    CImage plate = plates->GetImage(i);
    EXPECT_EQ(SpaceName(&plate), "DeviceGray");
    ASSERT_EQ(plate.GetWidth(), 40);
    ASSERT_EQ(plate.GetHeight(), 40);
    // Drawn at 72 for 0, and saying so.
    EXPECT_EQ(plate.ImageImpl()->GetHorizontalResolution(), 72);
    EXPECT_EQ(plate.ImageImpl()->GetVerticalResolution(), 72);
    const std::vector<unsigned char> samples = plate.GetData();
    ASSERT_EQ(samples.size(), 1600u);
    // Row 10 from the top crosses the four squares at their middle columns. Only the plate of a
    // square's own ink is 0 there; the other plates, Gold included, stay at 255, unprinted.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(samples[10 * 40 + xs[k]], i == k ? 0 : 255, 1) << k;
    // Row 30 lies in the Gold field. Half tint is about 127 of ink, which as a printed gray level
    // is 255 - 127 = 128.
    EXPECT_NEAR(samples[30 * 40 + 20], i == 4 ? 128 : 255, 2);
  }

  // GetImage with the inks keeps the amounts as drawn: 255 full ink.
  CSharp_Page_GetImage__SWIG_2(page.get(), &area, params.get(), &vector);
  std::unique_ptr<CImage> amounts = TakeImage();
  ASSERT_NE(amounts, nullptr);
  // All inks come as one image with five samples a pixel, in the order of the vector, where the
  // call above gave five images.
  EXPECT_EQ(CSharp_Image_NumberComponents_get(amounts.get()), 5);
  const std::vector<unsigned char> samples = Samples(amounts.get());
  ASSERT_EQ(samples.size(), 1600u * 5);
  // The pixel in the cyan square starts at (10 * 40 + 5) * 5 = 2025. Full cyan is 255 here where
  // the cyan plate had 0, since these values are not inverted.
  EXPECT_EQ(std::vector<int>(samples.begin() + (10 * 40 + 5) * 5, samples.begin() + (10 * 40 + 5) * 5 + 5),
            (std::vector<int>{255, 0, 0, 0, 0}));
  // Offset 4 is Gold, and half tint is 0.5 * 255 = 127.5.
  EXPECT_NEAR(samples[(30 * 40 + 20) * 5 + 4], 127, 2);

  // Process inks other than exactly the four: drawn as CMYK, the plates
  // asked for kept, in their order.
  Inks two = Make(*page, {{u"Black", true}, {u"Cyan", true}});
  CSharp_Page_GetImageSeparations__SWIG_0(page.get(), &area, params.get(), &two);
  EXPECT_TRUE(host::NoPending());
  plates = Take<kestrel::CImageCollection>(FactoryClass::ImageCollection);
  ASSERT_NE(plates, nullptr);
  ASSERT_EQ(plates->GetCount(), 2);
  // Black was asked for first, so plate 0 is dark in the black square at column 35 and empty in
  // the cyan one at column 5. Plate 1 is cyan. In the usual CMYK order the two would be swapped.
  EXPECT_NEAR(plates->GetImage(0).GetData()[10 * 40 + 35], 0, 1);
  EXPECT_NEAR(plates->GetImage(0).GetData()[10 * 40 + 5], 255, 1);
  EXPECT_NEAR(plates->GetImage(1).GetData()[10 * 40 + 5], 0, 1);
}

TEST_F(PageImageTest, ImageSeparationsRefuseBeforeDrawing) {
  const std::string file = PageFile(dir, "refuse.pdf", kInkContent, kGoldResources, {}, 40);
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  ImageParams params = Params();
  CRect area(0, 0, 40, 40);
  // Shared by all the refused calls, so its count shows whether any of them got as far as drawing.
  Watch watch;
  std::vector<std::pair<std::u16string, bool>> names;
  // 33 distinct names, one more than the limit. The spaces themselves can be made in any number;
  // the export does the refusing.
  for (int i = 0; i < 33; ++i) names.emplace_back(u"Spot" + kestrel::framework::UTF8ToUTF16(std::to_string(i)), false);
  Inks many = Make(*page, names);
  CSharp_Page_GetImageSeparations__SWIG_1(page.get(), &area, params.get(), &many, &watch);
  host::ExpectPending(host::Kind::Application,
                      "The number of specified inks (33) is higher than the implementation limit of (32).");
  Inks none;
  CSharp_Page_GetImageSeparations__SWIG_1(page.get(), &area, params.get(), &none, &watch);
  host::ExpectPending(host::Kind::Application, "Image separations need at least one ink.");
  Inks gold = Make(*page, {{u"Gold", false}});
  // The two intents are refused with different texts: 4 is known but not usable here, 5 is not
  // known.
  for (const auto& [intent, message] : {std::pair{4, "UseProfileIntent not permitted for graphic state."},
                                        std::pair{5, "Unknown rendering intent."}}) {
    CSharp_PageImageParams_RenderIntent_set(params.get(), intent);
    CSharp_Page_GetImageSeparations__SWIG_1(page.get(), &area, params.get(), &gold, &watch);
    host::ExpectPending(host::Kind::Application, message);
  }
  // None of the four refused calls made progress, and the next check shows that none left an
  // object behind for .NET.
  EXPECT_EQ(watch.calls, 0);
  EXPECT_TRUE(host::Proxies().empty());
  // GetImage checks the intent once drawn.
  CSharp_Page_GetImage__SWIG_0(page.get(), &area, params.get());
  host::ExpectPending(host::Kind::Application, "Unknown rendering intent.");
  // Back to a valid intent, because the loop left 5 in the record.
  CSharp_PageImageParams_RenderIntent_set(params.get(), 1);
  CSharp_Page_GetImageSeparations__SWIG_1(page.get(), &area, params.get(), &gold, &watch);
  EXPECT_TRUE(host::NoPending());
  // The counterpart to the zero count above: with the same Watch, a drawing that goes ahead does
  // report progress.
  EXPECT_GT(watch.calls, 0);
  EXPECT_NE(Take<kestrel::CImageCollection>(FactoryClass::ImageCollection), nullptr);
}

TEST_F(PageImageTest, EngineSettingsAreSetWhileDrawingAndRestoredOnEveryExit) {
  const std::string file = PageFile(dir, "settings.pdf", kInkContent, kGoldResources, {}, 40);
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  ImageParams params = Params();
  CSharp_PageImageParams_BlackPointCompensation_set(params.get(), 1);
  CSharp_PageImageParams_ThinLineHeuristics_set(params.get(), 1);
  CSharp_PageImageParams_CalibrateDeviceSpacesWhenPrinting_set(params.get(), 1);
  // With this bit the drawing applies the record's calibration setting. The last part of the test
  // clears it to show the difference.
  CSharp_PageImageParams_PageDrawFlags_set(params.get(), 0x80);
  CRect area(0, 0, 40, 40);
  // All zeros, while the record asks for all ones, so both the change during the drawing and the
  // return afterwards can be seen.
  const Settings before{0, 0, 0};
  // The settings belong to the engine and not to a page or document, so the starting point is
  // written here and not assumed.
  WriteSettings(before);
  Inks gold = Make(*page, {{u"Gold", false}});
  Watch watch;
  CSharp_Page_GetImageSeparations__SWIG_1(page.get(), &area, params.get(), &gold, &watch);
  EXPECT_TRUE(host::NoPending());
  // Read from inside a progress call, because once the export returns the old values are back.
  EXPECT_TRUE((watch.during == Settings{1, 1, 1}));
  EXPECT_TRUE(ReadSettings() == before);
  EXPECT_NE(Take<kestrel::CImageCollection>(FactoryClass::ImageCollection), nullptr);
  // Failures: after the drawing (the intent of GetImage), in the geometry,
  // and in the engine (a DeviceN space with no inks to draw).
  CSharp_PageImageParams_RenderIntent_set(params.get(), 9);
  CSharp_Page_GetImage__SWIG_0(page.get(), &area, params.get());
  host::ExpectPending(host::Kind::Application, "Unknown rendering intent.");
  EXPECT_TRUE(ReadSettings() == before);
  CSharp_PageImageParams_RenderIntent_set(params.get(), 1);
  // 40000 is over the limit of 32760 pixels. The height is set along with it so that the size is
  // taken as given and no proportion comes into it.
  CSharp_PageImageParams_PixelWidth_set(params.get(), 40000);
  CSharp_PageImageParams_PixelHeight_set(params.get(), 10);
  CSharp_Page_GetImage__SWIG_0(page.get(), &area, params.get());
  host::ExpectPending(host::Kind::Application, "The resulting image's width or height is larger than 32760 pixels.");
  EXPECT_TRUE(ReadSettings() == before);
  // Cleared so that the next call gets past the size check and fails in the engine instead.
  CSharp_PageImageParams_PixelWidth_set(params.get(), 0);
  CSharp_PageImageParams_PixelHeight_set(params.get(), 0);
  const std::unique_ptr<kestrel::CColorSpace> cmyk(kestrel::CNamedColorSpace::MakeDeviceCMYK());
  const kestrel::CExponentialFunction tint({0, 1}, 4, {0, 0, 0, 0}, {0, 1, 1, 0}, 1);
  const kestrel::CDeviceNColorSpace deviceN({u"Gold"}, *cmyk, tint);
  CSharp_PageImageParams_ImageColorSpace_set(params.get(), const_cast<kestrel::CDeviceNColorSpace*>(&deviceN));
  CSharp_Page_GetImage__SWIG_0(page.get(), &area, params.get());
  // Only the number of errors is checked and not the text. Taking them also empties the list, so
  // the later NoPending check can hold.
  EXPECT_EQ(host::TakePending().size(), 1u);
  EXPECT_TRUE(ReadSettings() == before);
  // Without 0x80 the calibrate-device-spaces setting is left alone.
  WriteSettings({1, 0, 1});
  CSharp_PageImageParams_PageDrawFlags_set(params.get(), 0);
  // The record now says 0 while the engine holds 1, so a calibration setting applied by mistake
  // would be visible during the drawing.
  CSharp_PageImageParams_CalibrateDeviceSpacesWhenPrinting_set(params.get(), 0);
  const auto rgb = Space(&CSharp_NamedColorSpace_MakeDeviceRGB);
  // Replaces the DeviceN space, with which the call before failed.
  CSharp_PageImageParams_ImageColorSpace_set(params.get(), rgb.get());
  CSharp_Page_GetImageSeparations__SWIG_1(page.get(), &area, params.get(), &gold, &watch);
  EXPECT_TRUE(host::NoPending());
  // The thin line setting went from 0 to the record's 1, while calibration kept the engine's 1 and
  // did not take the record's 0.
  EXPECT_TRUE((watch.during == Settings{1, 1, 1}));
  // What comes back is the state found before the drawing, with thin lines at 0, and not a set of
  // fixed defaults.
  EXPECT_TRUE((ReadSettings() == Settings{1, 0, 1}));
  EXPECT_NE(Take<kestrel::CImageCollection>(FactoryClass::ImageCollection), nullptr);
  // Left at zero for whichever test runs next in this process.
  WriteSettings(before);
}

TEST_F(PageImageTest, DrawingIntoADotNetBitmap) {
  const std::string file = PageFile(dir, "bitmap.pdf", "1 0 0 rg 20 20 40 40 re f", "<< >>", {}, 144);
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  ImageParams params = Params();
  // Zero for both is taken as 72, so the 144-point page needs a bitmap of 144 by 144 pixels.
  CSharp_PageImageParams_HorizontalResolution_set(params.get(), 0);
  CSharp_PageImageParams_VerticalResolution_set(params.get(), 0);
  CRect area(0, 0, 144, 144);
  // 144 pixels of three bytes make rows of 432 bytes. The filler 7 shows whether a refused call
  // has touched the buffer.
  std::vector<unsigned char> pixels(432 * 144, 7);
  // The wrong width: refused before anything is drawn; the resolutions
  // written back stay.
  kestrel::CallerBitmap narrow{143, 144, 432, 137224, pixels.data()};
  CSharp_Page_DrawContentsToCSharpBitmap__SWIG_0(page.get(), &narrow, &area, params.get());
  host::ExpectPending(host::Kind::Application, "Bitmap width disagreement");
  // The record itself was changed from 0 to 72, and the refusal that followed did not undo it.
  EXPECT_EQ(CSharp_PageImageParams_HorizontalResolution_get(params.get()), 72);
  EXPECT_EQ(CSharp_PageImageParams_VerticalResolution_get(params.get()), 72);
  EXPECT_EQ(pixels[0], 7);
  kestrel::CallerBitmap tall{144, 145, 432, 137224, pixels.data()};
  CSharp_Page_DrawContentsToCSharpBitmap__SWIG_0(page.get(), &tall, &area, params.get());
  host::ExpectPending(host::Kind::Application, "Bitmap height disagreement");
  // Width and height are right, but each row is four bytes longer than 144 * 3 = 432. Such rows
  // are refused and not skipped over.
  kestrel::CallerBitmap strided{144, 144, 436, 137224, pixels.data()};
  CSharp_Page_DrawContentsToCSharpBitmap__SWIG_0(page.get(), &strided, &area, params.get());
  host::ExpectPending(host::Kind::Application,
                      "Bitmap buffer size disagreement! Check the calculation for the bitmap height in the "
                      "PageImageParams.");
  EXPECT_EQ(pixels[0], 7);
  kestrel::CallerBitmap rowless{144, 144, 432, 137224, nullptr};
  CSharp_Page_DrawContentsToCSharpBitmap__SWIG_0(page.get(), &rowless, &area, params.get());
  host::ExpectPending(host::Kind::Application, "Data buffer can't be NULL");
  // The bitmap is still the narrow one, so the null argument is reported ahead of the width
  // disagreement.
  CSharp_Page_DrawContentsToCSharpBitmap__SWIG_0(page.get(), &narrow, &area, nullptr);
  host::ExpectPending(host::Kind::ArgumentNull, "CPageImageParams & type is null");
  CSharp_Page_DrawContentsToCSharpBitmap__SWIG_0(page.get(), &narrow, nullptr, params.get());
  host::ExpectPending(host::Kind::ArgumentNull, "CRect const & type is null");
  const auto cmyk = Space(&CSharp_NamedColorSpace_MakeDeviceCMYK);
  // A record of its own, so that the RGB one stays as it is for the drawing below.
  ImageParams cmykParams = Params();
  CSharp_PageImageParams_ImageColorSpace_set(cmykParams.get(), cmyk.get());
  // The narrow bitmap has the wrong width too, so this message shows that the color space is
  // checked before the size.
  CSharp_Page_DrawContentsToCSharpBitmap__SWIG_0(page.get(), &narrow, &area, cmykParams.get());
  host::ExpectPending(host::Kind::Application, "Unsupported bitmap pixel format");

  // Drawn as DrawContents draws the same matrix, blue first.
  kestrel::CallerBitmap bitmap{144, 144, 432, 137224, pixels.data()};
  Watch watch;
  CSharp_Page_DrawContentsToCSharpBitmap__SWIG_1(page.get(), &bitmap, &area, params.get(), &watch);
  EXPECT_TRUE(host::NoPending());
  EXPECT_GT(watch.calls, 0);
  // The fixture has a member function called Params, which hides the type of that name, so the
  // namespace has to be written out.
  rendertest::Params draw = NewParams();
  // Sets up the same 144 by 144 drawing at 72 for DrawContents, so that the bytes of both routes
  // can be compared one by one.
  Fit(draw.get(), 0, 0, 144, 144, 72);
  CSharp_DrawParams_Flags_set(draw.get(), 0x1000001);
  EXPECT_EQ(pixels, DrawBytes(page.get(), draw.get()));
  // Row 100, column 40 lies in the red square. Red is the last of the three bytes, and none of the
  // filler is left there.
  EXPECT_EQ(std::vector<int>(pixels.begin() + (100 * 144 + 40) * 3, pixels.begin() + (100 * 144 + 40) * 3 + 3),
            (std::vector<int>{0, 0, 255}));
}

// The rendered-page constructor: RGBA samples become an RGB image with a
// gray soft mask; the matrix and resolution are the caller's.
TEST_F(PageImageTest, AnImageOfRenderedSamples) {
  CPageImageParams params;
  const std::unique_ptr<kestrel::CColorSpace> rgba(kestrel::CNamedColorSpace::MakeDeviceRGBA());
  params.SetImageColorSpace(rgba.get());
  params.SetHorizontalResolution(150);
  params.SetVerticalResolution(75);
  // For 4 by 2 pixels the buffer holds all the colors first, 4 * 2 * 3 = 24 bytes, then the 8 mask
  // bytes, and not four bytes pixel by pixel. The test does not free it after passing it to the
  // image.
  auto* data = new std::uint8_t[32];
  for (int i = 0; i < 24; ++i) data[i] = static_cast<std::uint8_t>(i);
  // Runs from 224 to 231, apart from the colors 0 to 23, so a byte that ends up on the wrong side
  // of the split can be recognized.
  for (int i = 24; i < 32; ++i) data[i] = static_cast<std::uint8_t>(200 + i);
  CImage image(data, 32, 4, 2, kestrel::CMatrix(12.7, 0, 0, 8.9, 1, 2), params);
  const auto impl = image.ImageImpl();
  EXPECT_EQ(impl->numComponents, 4);
  // The 32 bytes are split into 24 of color and 8 of mask, while the component count above still
  // says four.
  EXPECT_EQ(impl->dataLength, 24u);
  EXPECT_EQ(impl->maskLength, 8u);
  // The natural size comes from the matrix and not from the pixels, with the fraction cut off:
  // 12.7 gives 12 and 8.9 gives 8.
  EXPECT_EQ(impl->naturalWidth, 12);
  EXPECT_EQ(impl->naturalHeight, 8);
  // The two differ in the record, so swapped directions would show. Neither is worked out from the
  // matrix and the pixel count.
  EXPECT_EQ(impl->GetHorizontalResolution(), 150);
  EXPECT_EQ(impl->GetVerticalResolution(), 75);
  // The matrix itself keeps its fraction; only the natural size is cut.
  EXPECT_EQ(image.GetMatrix().A, 12.7);
  // Asks for the engine's image first, so the checks below look at the image built from the
  // samples, whose space is RGB and whose mask stands apart.
  image.GetPDEImage();
  EXPECT_EQ(SpaceName(&image), "DeviceRGB");
  std::vector<std::uint8_t> colors(24);
  for (int i = 0; i < 24; ++i) colors[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(image.GetData(), colors);
  const std::unique_ptr<CImage> mask(image.GetSoftMask());
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->GetWidth(), 4);
  EXPECT_EQ(mask->GetData(), (std::vector<std::uint8_t>{224, 225, 226, 227, 228, 229, 230, 231}));
  // Gray samples: no mask, the space of the parameters.
  CPageImageParams grayParams;
  const std::unique_ptr<kestrel::CColorSpace> gray(kestrel::CNamedColorSpace::MakeDeviceGray());
  grayParams.SetImageColorSpace(gray.get());
  // Three by two pixels at one byte each, so the whole buffer is color and nothing is left over
  // for a mask.
  CImage plain(new std::uint8_t[6]{1, 2, 3, 4, 5, 6}, 6, 3, 2, kestrel::CMatrix(3, 0, 0, 2, 0, 0), grayParams);
  EXPECT_EQ(plain.ImageImpl()->maskData, nullptr);
  EXPECT_EQ(plain.GetData(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(SpaceName(&plain), "DeviceGray");
}

}  // namespace
