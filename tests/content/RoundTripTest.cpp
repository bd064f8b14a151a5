// Content read and written back unedited draws the same: pdftoppm draws
// old and new alike, pdftotext reads the same text and qpdf finds nothing
// wrong, for small made files that use each part of the syntax and for a
// fixed sample of real PDFs.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/testing/KestrelColorTestHooks.h"
#include "tests/content/ContentFiles.h"
#include "tests/content/ContentSupport.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"

namespace {

using namespace contenttest;

class RoundTrip : public kestrel::test::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    live = kestrel::test::LiveContentObjects();
  }
  void TearDown() override {
    LibraryTest::TearDown();
    EXPECT_EQ(kestrel::test::LiveContentObjects(), live);
  }

  // The original and its round trip draw alike on each page, read the
  // same text, and the copy passes qpdf's check.
  void ExpectSame(const std::string& original, int pages, const std::string& label) {
    const std::string copy = dir.File("copy.pdf");
    ASSERT_TRUE(contenttest::RoundTrip(original, copy, pages)) << label;
    EXPECT_TRUE(QpdfCheck(copy)) << label;
    for (int page = 0; page < pages; ++page) {
      std::optional<Gray> before = Draw(original, page, dir.File("a"));
      if (!before) break;
      std::optional<Gray> after = Draw(copy, page, dir.File("b"));
      ASSERT_TRUE(after.has_value()) << label;
      EXPECT_LE(DifferingPixels(*before, *after), kMaxDifferingPixels) << label << " page " << page + 1;
    }
    EXPECT_EQ(Text(original, 0, pages - 1, dir.File("a.txt")), Text(copy, 0, pages - 1, dir.File("b.txt"))) << label;
  }

  testpdf::TempDir dir;
  long live = 0;
};

// The comparison itself tells a line moved by one pixel.
TEST_F(RoundTrip, TheComparisonSeesALineMovedByOnePixel) {
  const std::string a = dir.File("line-a.pdf"), b = dir.File("line-b.pdf");
  WritePdf(a, {{{"2 w 100 100 m 100 600 l S"}, nullptr}});
  WritePdf(b, {{{"2 w 101 100 m 101 600 l S"}, nullptr}});
  std::optional<Gray> x = Draw(a, 0, dir.File("x")), y = Draw(b, 0, dir.File("y"));
  ASSERT_TRUE(x && y);
  EXPECT_EQ(DifferingPixels(*x, *x), 0);
  EXPECT_GT(DifferingPixels(*x, *y), kMaxDifferingPixels);
}

TEST_F(RoundTrip, MadeFilesDrawTheSame) {
  const std::string inlineImage = std::string("q 100 0 0 100 50 50 cm BI /W 2 /H 2 /CS /G /BPC 8 ID ") +
                                  std::string("\x00\xff\xff\x00", 4) + " EI Q";
  struct Case {
    const char* label;
    std::vector<std::string> streams;
  } cases[] = {
      {"nested q/Q", {"q 1 0 0 rg q 2 0 0 2 10 10 cm 0 0 50 50 re f Q 100 100 50 50 re f Q 0 0 1 RG 5 w 200 200 m 300 300 l S"}},
      {"clip", {"q 50 50 200 200 re W n 1 0 0 rg 0 0 612 792 re f Q 0 g 300 300 100 100 re f"}},
      {"clip that paints", {"q 0 1 0 rg 100 100 100 100 re W f 1 0 0 rg 0 0 300 300 re f Q 20 20 30 30 re f"}},
      {"clip in a matrix", {"q 0.5 0 0 0.5 100 100 cm 0 0 300 300 re W* n 1 0 0 1 20 20 cm 1 0 0 rg 0 0 612 792 re f Q"}},
      {"inline image", {inlineImage}},
      {"marked content", {"/P <</MCID 0>> BDC 1 0 0 rg 10 10 100 100 re f EMC /Span BMC 0 0 1 rg 200 200 50 50 re f EMC /Pt MP"}},
      {"text", {"BT /F1 24 Tf 72 700 Td (Hello) Tj ET 0 0 1 rg BT /F1 12 Tf 1 0 0 1 72 600 Tm [(Wor) -250 (ld)] TJ ET"}},
      {"state set in a text", {"BT /F1 24 Tf 1 0 0 rg 72 700 Td (Red) Tj ET 100 100 50 50 re f"}},
      {"text state outside the text", {"/F1 18 Tf 2 Tc 150 Tz BT 72 700 Td (Spread) Tj ET BT 72 650 Td (Again) Tj ET"}},
      {"text that clips", {"BT /F1 72 Tf 7 Tr 72 500 Td (CLIP) Tj ET 0 0 1 rg 0 0 612 792 re f"}},
      {"forms and images", {"q 200 0 0 200 50 50 cm /Im0 Do Q q 1 0 0 1 300 300 cm /Fm0 Do Q"}},
      {"extended state", {"/GS0 gs 1 0 0 rg 0 0 300 300 re f 0 0 1 rg 150 150 300 300 re f"}},
      {"extended state undone by Q", {"q /GS0 gs 1 0 0 rg 0 0 300 300 re f Q 0 0 1 rg 150 150 300 300 re f"}},
      {"dash, caps and joins", {"[6 3] 0 d 2 J 1 j 4 w 100 100 m 400 400 l 400 100 l S [] 0 d 100 500 m 500 500 l S"}},
      {"shading", {"q 0 0 300 300 re W n /Sh0 sh Q"}},
      {"color spaces", {"/CS0 cs 0.2 0.7 0.3 scn 10 10 100 100 re f /DeviceGray CS 0.5 SC 10 w 200 200 m 400 400 l S"}},
      {"operators across two streams", {"q 1 0 0 rg", "0 0 100 100 re f Q 200 200 50 50 re f"}},
      {"state changed while a path is built", {"5 w 10 10 m 1 0 0 RG 300 300 l 0 0 1 RG S"}},
      {"clip set before its path", {"q W 50 50 200 200 re n 1 0 0 rg 0 0 612 792 re f Q"}},
      {"cm inside a path", {"q 10 w 100 100 m -1 0 0 1 0 0 cm -150 100 l S Q "
                            "q 50 500 100 100 re 0.5 0 0 0.5 0 0 cm 600 1000 m 800 1000 l 800 1200 l f Q"}},
      {"operators the engine does not know", {"1 0 0 rg 10 10 50 50 re f BX /Foo 3 zz EX 0 0 1 rg 100 100 50 50 re f"}},
  };
  for (const Case& c : cases) {
    const std::string file = dir.File("made.pdf");
    WritePdf(file, {{c.streams, CommonResources}});
    ExpectSame(file, 1, c.label);
  }
}

// A sample of the PDFs of the TeX Live documentation: pictures, plots,
// type, images and forms, from several producers.
TEST_F(RoundTrip, RealFilesDrawTheSame) {
  const char* const kFiles[] = {
      "latex/pgfplots/pgfplotsexample.pdf",
      "latex/euflag/euflag.pdf",
      "latex/tikz-kalender/tikz-kalender-example1.pdf",
      "latex/blochsphere/example.pdf",
      "latex/carlisle/ltxtable.pdf",
      "latex/combinedgraphics/test/xfig325.pdf",
      "latex/hvfloat/capPos.pdf",
      "latex/beamerswitch/beamerswitch-example-trans.pdf",
      "latex/tufte-latex/graphics/be-title.pdf",
      "lualatex/luamesh/fond.pdf",
      "fonts/amsfonts/euscript.pdf",
  };
  const std::filesystem::path root = "/usr/share/doc/texlive-doc";
  int tried = 0;
  for (const char* name : kFiles) {
    const std::filesystem::path file = root / name;
    if (!std::filesystem::exists(file)) continue;
    ++tried;
    ExpectSame(file.string(), 2, name);
  }
  if (tried == 0) GTEST_SKIP() << "the TeX Live documentation is not installed (scripts/setup installs it)";
}

// qpdf reads a stream back in pieces of 10,240 bytes with 64 KiB of
// output at a time and warns where a piece ends just as the output fills;
// page 46 of this manual, written back, made such a stream at zlib's
// default level. Every stream written checks clean.
TEST_F(RoundTrip, WrittenStreamsCheckCleanAsQpdfReadsThemInPieces) {
  const std::string file = "/usr/share/doc/texlive-doc/metapost/featpost/doc/metapostpropaganda.pdf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "texlive-metapost-doc is not installed (scripts/setup installs it)";
  const std::string copy = dir.File("propaganda.pdf");
  ASSERT_TRUE(contenttest::RoundTrip(file, copy, 46));
  EXPECT_TRUE(QpdfCheck(copy));
}

}  // namespace
