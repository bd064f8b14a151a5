// The engine's budgets, each reached with a small file by lowering it for
// the test: what is just inside works as before, what is one past gets its
// error or stops where the budget says. The image budgets are fixed and
// are met at their own sizes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/include/KestrelErrors.h"
#include "model/binding/EngineCalls.h"
#include "tests/render/RenderSupport.h"
#include "tests/support/LoweredBudget.h"

namespace {

using namespace rendertest;
using kestrel::test::LoweredBudget;

// Writes small PDFs into a temporary directory, opens and draws them, then judges the result by
// dark pixels and by the error code left pending. Where a budget is lowered, a LoweredBudget
// naming it is constructed before the document is opened and stays in scope while the page is read
// or drawn. The tests separate two outcomes of going over: nesting budgets cut the drawing short
// and leave no error, while operator, time and image budgets give an error code. The page is 100
// points wide, so at 72 dpi a point is a pixel and sample positions can be read from the content
// streams.
class Budgets : public kestrel::test::LibraryTest {
 protected:
  // A member, so it outlives the documents that the tests open as locals from files inside it.
  testpdf::TempDir dir;
};

// The one error an export left, or 0.
kestrel::ASErrorCode PendingCode() {
  // More than one pending error fails the test, yet the first one's code is still returned for the
  // caller's own comparison.
  const auto pending = host::TakePending();
  EXPECT_LE(pending.size(), 1u);
  return pending.empty() ? 0 : pending[0].code;
}

// An empty image counts as not dark, so a drawing that failed shows up as missing squares and not
// as a bad read. Only the first channel is looked at, which is enough for black on white.
bool Dark(const Image& image, int x, int y) { return !image.data.empty() && image.At(x, y)[0] < 128; }

// Squares that forms draw inside each other: square i (of 1 to 4) at
// x = 20 i - 10, from the top row 50 to 60 of a 100-point page.
std::vector<std::string> NestedForms() {
  std::vector<std::string> forms;
  for (int i = 1; i <= 4; ++i) {
    // PDF measures y from the bottom, so a square from y 40 to 50 lands in rows 50 to 60. The last
    // form names no further one, which ends the chain.
    const std::string content = "0 g " + std::to_string(20 * i - 10) + " 40 10 10 re f" +
                                (i < 4 ? " /F" + std::to_string(i + 1) + " Do" : "");
    forms.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources 5 0 R /Length " +
                    std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  // The shared resources go in front because the extra objects are numbered from 5: the dictionary
  // becomes object 5 and forms F1 to F4 objects 6 to 9, as the references expect.
  forms.insert(forms.begin(), "<< /XObject << /F1 6 0 R /F2 7 0 R /F3 8 0 R /F4 9 0 R >> >>");
  return forms;
}

int SquaresDrawn(const Image& image) {
  int drawn = 0;
  // Samples the middle of each square: square 1 covers x 10 to 20 and rows 50 to 60, and is read
  // at (15, 55).
  for (int i = 1; i <= 4; ++i) drawn += Dark(image, 20 * i - 5, 55) ? 1 : 0;
  return drawn;
}

// The limit is inclusive: 50 rectangles with their fills are exactly 100 operators and pass, and
// one added "n" makes 101 and fails. Reading the elements and drawing the page are checked
// separately, since both have to report the same code.
TEST_F(Budgets, OperatorsOfOneContentStream) {
  std::string content;
  for (int i = 0; i < 50; ++i) content += "0 0 1 1 re f ";  // 100 operators
  const LoweredBudget budget("ContentOperators", 100);
  struct Case {
    std::string content;
    kestrel::ASErrorCode code;
  };
  for (const Case& c : {Case{content, 0}, Case{content + "n", kestrel::kErrContentTooLong}}) {
    Document doc = Open(PageFile(dir, "ops.pdf", c.content, "<< >>", {}, 100));
    std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
    std::unique_ptr<kestrel::CContent> read = ContentOf(page.get());
    ASSERT_NE(read, nullptr);
    const int elements = CSharp_Content_NumElements_get(read.get());  // read on first use
    EXPECT_EQ(PendingCode(), c.code);
    if (c.code == 0) {
      EXPECT_EQ(elements, 50);
    }
    // The first error has been taken by now, so the code checked below comes from this drawing.
    const Image image = Draw(doc.get(), 72);
    EXPECT_EQ(image.data.empty(), c.code != 0);
    EXPECT_EQ(PendingCode(), c.code);
  }
}

// The form that the page itself draws counts as the first level, so a nesting of 3 shows F1 to F3
// and leaves out F4 without an error.
TEST_F(Budgets, FormsNestedInsideEachOther) {
  const std::string file = PageFile(dir, "forms.pdf", "/F1 Do", "5 0 R", NestedForms(), 100);
  for (int nesting : {3, 4}) {
    const LoweredBudget budget("FormNesting", static_cast<std::uint64_t>(nesting));
    Document doc = Open(file);
    EXPECT_EQ(SquaresDrawn(Draw(doc.get(), 72)), nesting);
    EXPECT_EQ(PendingCode(), 0);
  }
}

TEST_F(Budgets, AFormOrPatternThatDrawsItselfIsDrawnOnce) {
  const std::string form = "0 g 10 10 20 20 re f /Me Do";
  const std::string cell = "0 g 0 0 5 5 re f /Pattern cs /P scn 0 0 10 10 re f";
  // Form and pattern both use object 5 as their resources, and that dictionary names them both,
  // which is what lets each refer to itself.
  const std::string file = PageFile(
      dir, "self.pdf", "/Me Do /Pattern cs /P scn 50 50 40 40 re f", "5 0 R",
      {"<< /XObject << /Me 6 0 R >> /Pattern << /P 7 0 R >> >>",
       "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources 5 0 R /Length " +
           std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream",
       "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources 5 0 R /Length " +
           std::to_string(cell.size()) + " >>\nstream\n" + cell + "\nendstream"},
      100);
  Document doc = Open(file);
  const Image image = Draw(doc.get(), 72);
  EXPECT_EQ(PendingCode(), 0);
  // The square spans y 10 to 30, thus rows 70 to 90, and (20, 80) is its middle. The pattern fills
  // rows 10 to 50 from x 50 on, with a 5-point square in each 10-point cell, so (51, 48) falls in
  // the lowest left one.
  EXPECT_TRUE(Dark(image, 20, 80));   // the form's square
  EXPECT_TRUE(Dark(image, 51, 48));   // a pattern cell's square
  EXPECT_FALSE(Dark(image, 40, 40));  // neither
}

TEST_F(Budgets, AnAnnotationsAppearanceNestsWithinItsOwnDepth) {
  // The appearance is form F1 of the chain, placed over the whole page.
  const std::string file = PageFile(dir, "appearance.pdf", "", "5 0 R", NestedForms(), 100,
                                    "/Annots [<< /Type /Annot /Subtype /Square /Rect [0 0 100 100] /AP << /N 6 0 R >> >>]");
  // The annotation's rectangle equals the form's box, so nothing is scaled and the sample points
  // of SquaresDrawn still hold. A depth of 2 shows F1 and F2.
  for (int depth : {2, 3}) {
    const LoweredBudget budget("AppearanceDepth", static_cast<std::uint64_t>(depth));
    Document doc = Open(file);
    EXPECT_EQ(SquaresDrawn(Draw(doc.get(), 72, nullptr, 3, kestrel::kDrawAnnotations)), depth);
    EXPECT_EQ(SquaresDrawn(Draw(doc.get(), 72)), 0);  // without annotations
    EXPECT_EQ(PendingCode(), 0);
  }
}

TEST_F(Budgets, APageThatDrawsForTooLongStopsAsACancelledOneDoes) {
  // Each form draws the next twice: 2^20 squares in all.
  std::vector<std::string> forms{"<< /XObject << /G0 6 0 R >> >>"};
  constexpr int kLevels = 20;
  // Form Gi is object 6 + i and names the next one, object i + 7. Each level draws it at half size
  // in the lower left and upper right quarters; G20 fills its box instead and ends the doubling.
  for (int i = 0; i <= kLevels; ++i) {
    const std::string next = "/G" + std::to_string(i + 1) + " Do";
    const std::string content = i < kLevels ? "q 0.5 0 0 0.5 0 0 cm " + next + " Q q 0.5 0 0 0.5 50 50 cm " + next + " Q"
                                            : std::string("0 g 0 0 100 100 re f");
    forms.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /G" +
                    std::to_string(i + 1) + " " + std::to_string(i + 7) + " 0 R >> >> /Length " +
                    std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  const std::string file = PageFile(dir, "long.pdf", "/G0 Do", "5 0 R", forms, 100);
  const LoweredBudget budget("RenderMilliseconds", 100);
  Document doc = Open(file);
  const auto start = std::chrono::steady_clock::now();
  const Image image = Draw(doc.get(), 72);
  // What was drawn before the stop is not handed out: the caller gets no image, only the error.
  EXPECT_TRUE(image.data.empty());
  EXPECT_EQ(PendingCode(), kestrel::kErrRenderCancelled);
  // Far above the 100 ms budget to allow for slow machines, but still a bound that shows the
  // drawing was cut off.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// 16384 by 16384 is exactly 2^28 pixels, and one more column is too many. CMYK at 8 bits takes 4
// bytes a pixel, exactly 2^30 bytes; at 16 bits it takes 2^31 and is refused although the pixel
// count is allowed.
TEST_F(Budgets, ImagePixelsAndDecodedBytesAtTheirLimits) {
  struct Case {
    const char* entries;
    bool allowed;
  };
  // 2^28 pixels at most, and 2^30 bytes of decoded samples.
  const Case cases[] = {
      {"/Width 16384 /Height 16384 /ColorSpace /DeviceGray /BitsPerComponent 1", true},
      {"/Width 16385 /Height 16384 /ColorSpace /DeviceGray /BitsPerComponent 1", false},
      {"/Width 16384 /Height 16384 /ColorSpace /DeviceCMYK /BitsPerComponent 8", true},
      {"/Width 16384 /Height 16384 /ColorSpace /DeviceCMYK /BitsPerComponent 16", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    // The stream holds a single byte, so the sizes under test exist only in the dictionary and the
    // file stays tiny.
    const std::string image = std::string("<< /Type /XObject /Subtype /Image ") + c.entries + " /Length 1 >>\nstream\n0\nendstream";
    Document doc = Open(PageFile(dir, "image.pdf", "/Im0 Do", "<< /XObject << /Im0 5 0 R >> >>", {image}, 100));
    std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
    std::unique_ptr<kestrel::CContent> content = ContentOf(page.get());
    ASSERT_NE(content, nullptr);
    std::unique_ptr<kestrel::CElement> element = ElementAt(content.get(), 0);
    ASSERT_NE(element, nullptr);
    kestrel::EngineExceptionFrame frame;
    try {
      // Called through the binding and not an export, so a refusal arrives as a C++ exception.
      // Either way one expectation runs: here if the call returns, in the handler if it throws.
      const kestrel::ASUns64 length = kestrel::binding::PDFEditWrite::ImageGetDataLen(element->GetPDEElement());
      EXPECT_TRUE(c.allowed) << length;
    } catch (const kestrel::framework::KestrelLibraryError& e) {
      EXPECT_FALSE(c.allowed);
      EXPECT_EQ(e.errorCode, static_cast<std::int32_t>(kestrel::kErrImageTooLarge));
    }
  }
}

}  // namespace
