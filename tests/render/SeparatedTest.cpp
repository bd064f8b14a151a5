// Drawing one buffer per ink, and the drawings' records of what could not
// be drawn.
#include <gtest/gtest.h>

#include "model/annotations/AnnotationExports.h"
#include "model/binding/EngineCalls.h"
#include "model/color/Ink.h"
#include "model/color/SeparationSpaces.h"
#include "tests/render/RenderSupport.h"
#include "win/DeviceContext.h"

namespace {

using namespace rendertest;
using kestrel::CInk;
using kestrel::CSeparationColorSpace;
using Inks = std::vector<boost::shared_ptr<CSeparationColorSpace>>;

// Test pages are built in a temporary directory, opened and drawn, and the resulting bytes are
// compared at chosen pixels. The separated tests pass a list of inks and an array of buffers of
// equal length, where buffer i receives the plate of ink i. The later tests use the same document
// helpers to check drawing into a device context, the warning bits of a page and the making of
// annotation appearances.
class SeparatedTest : public kestrel::test::LibraryTest {
 protected:
  testpdf::TempDir dir;

  // The order of names becomes the order of the inks, and so of the buffers the caller must
  // supply. The bool tells a process ink from a spot ink. Each ink gets the same four numbers, 0,
  // 0.5, 1, 0, which match /C1 of Spot1 in kSpotResources.
  Inks Make(kestrel::CPage& page, const std::vector<std::pair<std::u16string, bool>>& names) {
    Inks inks;
    for (const auto& [name, process] : names) {
      inks.push_back(boost::make_shared<CSeparationColorSpace>(page, CInk(name, process, 0, 0.5, 1, 0)));
    }
    return inks;
  }
};

// A spot square (Spot1 at full tint) left, a cyan one right, on a 40 x 20 page.
const char kSpotAndCyan[] = "/CS1 cs 1 scn 0 0 20 20 re f 1 0 0 0 k 20 0 20 20 re f";
// The Type 2 function maps tint 0 to no ink and tint 1 to CMYK 0, 0.5, 1, 0. A drawing that
// converted the spot colour instead of keeping it apart would therefore leave nothing in the cyan
// plate, so the tests look at the Spot1 plate itself.
const char kSpotResources[] =
    "<< /ColorSpace << /CS1 [/Separation /Spot1 /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.5 1 0] /N 1 >>] >> >>";

// The page is assembled by hand because it is 40 wide and 20 high. The stream length is sizeof
// minus 1, which leaves out the terminating zero of the literal.
TEST_F(SeparatedTest, ASpotInkIsOnlyInItsPlate) {
  const std::string file = dir.File("spot.pdf");
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 40 20] /Resources ") +
                                          kSpotResources + " /Contents 4 0 R >>",
                                      "<< /Length " + std::to_string(sizeof kSpotAndCyan - 1) + " >>\nstream\n" +
                                          kSpotAndCyan + "\nendstream"};
  testpdf::Store(file, testpdf::Assemble(objects));
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  const Inks inks = Make(*page, {{u"Spot1", false}, {u"Cyan", true}});
  CDrawParams params;
  // Page y runs upwards and buffer rows run downwards, so the matrix maps y to 20 - y. The page's
  // top edge lands on row 0.
  params.Matrix = kestrel::CMatrix(1, 0, 0, -1, 0, 20);
  params.DestRect = kestrel::CRect(0, 0, 40, 20);
  std::vector<unsigned char> spot(40 * 20), cyan(40 * 20);
  unsigned char* buffers[] = {spot.data(), cyan.data()};
  page->DrawContentsSeparated(params, inks, false, buffers);
  // Printed gray levels: 0 full ink, 255 none.
  EXPECT_EQ(spot[10 * 40 + 10], 0);
  // Index 10 * 40 + 30 is row 10, column 30, inside the cyan square that covers columns 20 to 39.
  // The spot plate must be blank there, just as the cyan plate must be blank at column 10.
  EXPECT_EQ(spot[10 * 40 + 30], 255);
  EXPECT_EQ(cyan[10 * 40 + 10], 255);
  EXPECT_EQ(cyan[10 * 40 + 30], 0);
}

TEST_F(SeparatedTest, ThreeInksFiveWideAreCompactedThenRepadded) {
  const std::string file = PageFile(dir, "five.pdf", kSpotAndCyan, kSpotResources, {}, 40);
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  const Inks inks = Make(*page, {{u"Spot1", false}, {u"Spot2", false}, {u"Spot3", false}});
  CDrawParams params;
  params.Matrix = kestrel::CMatrix(1, 0, 0, -1, 0, 3);  // the page's bottom-left corner
  params.DestRect = kestrel::CRect(0, 0, 5, 3);
  // With the third argument of the draw call true, a row takes a multiple of four bytes: 5 pixels
  // round up to 8, so each plane has 8 * 3 = 24 bytes. The fill value 7 is neither full ink nor no
  // ink, so a pixel that was never written fails the checks.
  std::vector<std::vector<unsigned char>> planes(3, std::vector<unsigned char>(8 * 3, 7));
  unsigned char* buffers[] = {planes[0].data(), planes[1].data(), planes[2].data()};
  page->DrawContentsSeparated(params, inks, true, buffers);
  for (int row = 0; row < 3; ++row) {
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(planes[0][row * 8 + x], 0) << row << " " << x;  // Spot1 fills the corner
      // Spot2 is asked for but not used by the page, so its plate must still be written, and as
      // blank paper. The index steps by 8 and not by 5; columns 5 to 7 are padding and are not
      // checked.
      EXPECT_EQ(planes[1][row * 8 + x], 255);
    }
  }
}

TEST_F(SeparatedTest, ProcessInksGetTheirOwnPlatesInAnyOrderAndAnyNumber) {
  // The black square covers x 0 to 10 and the cyan one x 10 to 20, both over y 0 to 10. After the
  // flip they fill rows 10 to 19, so row 15 is sampled at column 5 for black and column 15 for
  // cyan.
  const std::string file = PageFile(dir, "process.pdf", "0 0 0 1 k 0 0 10 10 re f 1 0 0 0 k 10 0 10 10 re f", "<< >>", {}, 20);
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  CDrawParams params;
  params.Matrix = kestrel::CMatrix(1, 0, 0, -1, 0, 20);
  params.DestRect = kestrel::CRect(0, 0, 20, 20);
  // Only two of the four: drawn as CMYK, the plates asked for kept.
  const Inks two = Make(*page, {{u"Black", true}, {u"Cyan", true}});
  std::vector<unsigned char> black(400), cyan(400);
  unsigned char* buffers[] = {black.data(), cyan.data()};
  page->DrawContentsSeparated(params, two, false, buffers);
  EXPECT_EQ(black[15 * 20 + 5], 0);
  EXPECT_EQ(black[15 * 20 + 15], 255);
  EXPECT_EQ(cyan[15 * 20 + 15], 0);
  EXPECT_EQ(cyan[15 * 20 + 5], 255);
  // The order differs from cyan, magenta, yellow, black on purpose of the check: a plate written
  // by its CMYK position rather than by its ink's name would land in the wrong buffer, for
  // instance black in planes[3] instead of planes[1].
  const Inks four = Make(*page, {{u"Yellow", true}, {u"Black", true}, {u"Magenta", true}, {u"Cyan", true}});
  std::vector<std::vector<unsigned char>> planes(4, std::vector<unsigned char>(400));
  unsigned char* all[] = {planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data()};
  page->DrawContentsSeparated(params, four, false, all);
  EXPECT_EQ(planes[0][15 * 20 + 5], 255);  // no yellow
  EXPECT_EQ(planes[1][15 * 20 + 5], 0);
  EXPECT_EQ(planes[3][15 * 20 + 15], 0);
}

TEST_F(SeparatedTest, MoreThan255InksAreRefused) {
  const std::string file = PageFile(dir, "many.pdf", kSpotAndCyan, kSpotResources);
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  std::vector<std::pair<std::u16string, bool>> names;
  // Gives Spot0 to Spot255, which is 256 distinct names and one more than is accepted.
  for (int i = 0; i < 256; ++i) names.emplace_back(u"Spot" + kestrel::framework::UTF8ToUTF16(std::to_string(i)), false);
  const Inks inks = Make(*page, names);
  CDrawParams params;
  kestrel::EngineMemoryDrawRecord record;
  kestrel::MallocBlockList blocks;
  EXPECT_THROW(params.MakeSeparatedDrawRecord(record, blocks, inks), std::runtime_error);
  // Dropping Spot255 leaves exactly 255 inks, the largest count that must pass. The same record
  // and block list are used again, so the refused call must not leave them unusable.
  names.pop_back();
  const Inks fewer = Make(*page, names);
  params.MakeSeparatedDrawRecord(record, blocks, fewer);
  EXPECT_EQ(record.inkCount, 255);
}

// The calls go through the exported C functions, which leave an error pending for the host instead
// of throwing it. Each call is therefore followed by a look at the pending errors.
TEST_F(SeparatedTest, ADeviceContextIsDrawnIntoOverWhatItHolds) {
  const std::string file = PageFile(dir, "device.pdf", "1 0 0 rg 20 20 40 40 re f", "<< >>", {}, 100);
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  const std::int32_t dc = win::CreateMemoryDC(100, 100);
  ASSERT_NE(dc, 0);
  kestrel::CMatrix matrix(1, 0, 0, -1, 0, 100);
  kestrel::CRect update(0, 0, 100, 100);
  CSharp_Page_DrawContentsInternal__SWIG_0(page.get(), dc, &matrix, &update);
  EXPECT_TRUE(host::NoPending());
  std::int32_t w = 0, h = 0;
  const std::uint8_t* pixels = win::MemoryDCPixels(dc, &w, &h);
  // A pixel takes 4 bytes and a row 100 pixels. The square spans page y 20 to 60, which is rows 40
  // to 79 after the flip, so row 40, column 40 lies in its top row. Red reads as 0, 0, 255, 255
  // because blue comes first.
  const std::uint8_t* inside = pixels + (40 * 100 + 40) * 4;
  EXPECT_EQ(std::vector<int>(inside, inside + 4), (std::vector<int>{0, 0, 255, 255}));
  const std::uint8_t* outside = pixels + (5 * 100 + 5) * 4;
  EXPECT_EQ(std::vector<int>(outside, outside + 4), (std::vector<int>{255, 255, 255, 255}));
  // With a record: the same, and a dead device context is an engine error.
  Params params = NewParams();
  CSharp_DrawParams_Matrix_set(params.get(), &matrix);
  CSharp_Page_DrawContentsInternal__SWIG_1(page.get(), dc, params.get());
  EXPECT_TRUE(host::NoPending());
  // The handle's number is kept and used once more after deletion. The export must report exactly
  // one pending error for it, and the pixel pointer is not read again after this line.
  win::DeleteMemoryDC(dc);
  CSharp_Page_DrawContentsInternal__SWIG_1(page.get(), dc, params.get());
  EXPECT_EQ(host::TakePending().size(), 1u);
}

TEST_F(SeparatedTest, WhatCannotBeDrawnIsRecordedOnceAPage) {
  // /Missing names a colour space that the page's resources lack, so the first square cannot be
  // painted as asked. The red square after it shows whether drawing goes on past the failure.
  const std::string file = PageFile(dir, "warn.pdf", "/Missing cs 1 scn 0 0 10 10 re f 1 0 0 rg 20 20 40 40 re f");
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  EXPECT_EQ(CSharp_Page_RenderWarnings_get(page.get()) & 8, 0);
  const Image once = Draw(doc.get(), 72);
  EXPECT_EQ(once.At(40, 144 - 40)[1], 0);  // what could be drawn is
  Draw(doc.get(), 72);
  // Bit 8 was clear before drawing and is now seen through a page object obtained earlier. Two
  // drawings have met the same problem, yet the document's error count below must be 1.
  EXPECT_EQ(CSharp_Page_RenderWarnings_get(page.get()) & 8, 8);
  const kestrel::PDDoc engineDoc = doc->GetPDDoc();
  EXPECT_EQ(kestrel::binding::PDModel::DocGetRecordedErrorCount(engineDoc), 1);
}

TEST_F(SeparatedTest, MissingAppearancesAreMadeOnlyWithFlag0x40) {
  // The annotation is the one extra object, numbered 5, and the page refers to it by that number.
  // It has a colour and a border width but no /AP entry, so there is no appearance to draw until
  // one is made.
  const std::string file = PageFile(
      dir, "missing.pdf", "", "<< >>",
      {"<< /Type /Annot /Subtype /Square /Rect [20 20 60 60] /C [0 0 1] /BS << /W 4 >> >>"}, 100, "/Annots [5 0 R]");
  Document doc = Open(file);
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  // Fetches the annotation anew at each check, so the answer reflects the document after the
  // latest drawing and not a wrapper made before it. The caller owns the returned pointer.
  auto annotation = [&] {
    return std::unique_ptr<kestrel::CAnnotation>(page->GetAnnotation(0));
  };
  // This drawing must come first: 0x41 adds bit 0x40 to the same 0x1, and the appearance it makes
  // stays with the annotation, after which the check for a missing one could no longer hold.
  Draw(doc.get(), 72, nullptr, 3, 0x1);
  EXPECT_FALSE(annotation()->HasNormalAppearanceStream());
  const Image drawn = Draw(doc.get(), 72, nullptr, 3, 0x41);
  EXPECT_TRUE(annotation()->HasNormalAppearanceStream());
  EXPECT_LT(drawn.At(22, 100 - 40)[0], 128);  // the blue border
}

}  // namespace
