// A page's inks, its PostScript plates (rendered back by gs), and the
// separated drawing's export.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/testing/KestrelTestHooks.h"
#include "model/color/Ink.h"
#include "model/color/SeparationExports.h"
#include "model/color/SeparationSpaces.h"
#include "model/documents/PageExports.h"
#include "model/interop/StreamFile.h"
#include "model/output/PageSeparationExports.h"
#include "tests/render/RenderSupport.h"

namespace {

using namespace rendertest;
using kestrel::CInk;
using kestrel::CSeparationColorSpace;
using kestrel::CSeparationParams;
using kestrel::CSeparationPlate;
using Inks = std::vector<boost::shared_ptr<CSeparationColorSpace>>;

// Stands in for a .NET stream behind a director: keeps what it is given.
struct Collector : kestrel::BaseOutputNozzle {
  // Grows with every write, so a plate may arrive in several pieces; still empty after a call, it
  // proves that nothing was written.
  std::string bytes;
  int closes = 0;
  void write(kestrel::ByteVector& data) override { bytes.append(data.begin(), data.end()); }
  void close() override { ++closes; }
};

// A 100 x 80 page: a CMYK square, a Gold square and a Gold stroke, and a
// form painting a DeviceN of Gold and Silver (with None); a shading in
// Copper; an annotation appearance in Violet.
const char kContent[] =
    "0.2 0.4 0 0 k 10 10 30 30 re f "
    "/Gold cs 1 scn 50 10 30 30 re f 0.5 scn /Gold CS 4 w 10 60 m 90 60 l S "
    "/Fm Do q 0 40 100 10 re W n /Sh sh Q";
// The type 2 function with /N 1 is linear: tint t gives t times C1. Tint 1 is CMYK 0 0.2 0.9 0.1,
// which the ink list test expects back, and the 0.5 stroke is 0 0.1 0.45 0.05.
const char kGold[] =
    "[/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 0.9 0.1] /N 1 >>]";

// The objects in the list are referred to by number, so their order matters: 5 is the form, 6 the
// shading, 7 the annotation, 8 its appearance and 9 the DeviceN's function. An object added
// anywhere but at the end shifts the references after it. The streams built from strings compute
// their /Length; the function's 28 is written by hand and must follow its text.
std::string InkFile(const testpdf::TempDir& dir) {
  // Gold 0.3, Silver 0.6, None 0. The function pops the last two and leaves CMYK 0 0.06 0 0, so
  // Silver has no effect on the alternate color but must still be listed as an ink.
  const std::string form = "/N2 cs 0.3 0.6 0 scn 85 45 10 10 re f";
  const std::string appearance = "/V cs 1 scn 0 0 10 10 re f";
  const std::string resources = std::string("<< /ColorSpace << /Gold ") + kGold +
                                " >> /XObject << /Fm 5 0 R >> /Shading << /Sh 6 0 R >> >>";
  return PageFile(
      dir, "inks.pdf", kContent, resources,
      {"<< /Type /XObject /Subtype /Form /BBox [0 0 100 80] /Resources << /ColorSpace << /N2 [/DeviceN [/Gold /Silver /None] "
       "/DeviceCMYK 9 0 R] >> >> /Length " +
           std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream",
       "<< /ShadingType 2 /ColorSpace [/Separation /Copper /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0.7 0.3 0.1] /N 1 >>] "
       "/Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>",
       "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /AP << /N 8 0 R >> >>",
       "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /ColorSpace << /V [/Separation /Violet /DeviceCMYK "
       "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0.5 1 0 0] /N 1 >>] >> >> /Length " +
           std::to_string(appearance.size()) + " >>\nstream\n" + appearance + "\nendstream",
       "<< /FunctionType 4 /Domain [0 1 0 1 0 1] /Range [0 1 0 1 0 1 0 1] /Length 28 >>\nstream\n"
       "{pop pop 0.2 mul 0 exch 0 0}\nendstream"},
      144, "/Annots [7 0 R]");
}

// Gives the tests two independent renderings of a plate: the PostScript from the export, drawn by
// gs, and the renderer's own separated drawing. Both are at a pixel a point and one channel, so
// they can be compared directly.
class InkSeparationTest : public kestrel::test::LibraryTest {
 protected:
  testpdf::TempDir dir;

  // Form 0 calls the overload without an argument, and other values are passed on to the second
  // one. The returned vector is owned here and copied out; a null result becomes an empty list, so
  // a failed call shows up as a wrong count.
  static std::vector<CInk> List(kestrel::CPage* page, int form) {
    std::unique_ptr<std::vector<CInk>> inks(form == 0 ? CSharp_Page_ListInks__SWIG_0(page)
                                                      : CSharp_Page_ListInks__SWIG_1(page, form));
    return inks != nullptr ? *inks : std::vector<CInk>();
  }

  // The nozzle is passed as a raw pointer and written to during the separation, so the caller's
  // collector must outlive that call. The values set here are all valid, which lets a test spoil
  // exactly one of them.
  static CSeparationPlate PlateOf(const std::u16string& name, Collector* nozzle, double frequency = 133) {
    // The process flag is false and the CMYK values are zero even for Cyan and Magenta. The
    // Magenta plate must still match the one OwnPlates draws with the flag true.
    CInk ink(name, false, 0, 0, 0, 0);
    ink.SetFrequency(frequency);
    ink.SetAngle(45);
    ink.SetDensity(1);
    CSeparationPlate plate(ink);
    plate.SetFrequency(frequency);
    plate.AssignNozzleInternal(nozzle);
    return plate;
  }

  // The plate's PostScript rendered by gs at 72 dpi, gray.
  Image Ghostscript(const std::string& postscript, const std::string& name) {
    const std::string ps = dir.File(name + ".ps"), pgm = dir.File(name + ".pgm");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before gs opens it.
    std::ofstream(ps, std::ios::binary) << postscript;
    contenttest::Run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r72 -dGraphicsAlphaBits=4 -dTextAlphaBits=4 -sOutputFile='" +
        pgm + "' '" + ps + "'");
    // gs writes a comment into the header: the header is read without it.
    std::ifstream in(pgm, std::ios::binary);
    std::string header, line;
    // Collects three lines that are not comments: the magic, the size and the maximum, such as P5,
    // 144 144 and 255. The count is tested before getline, so reading stops right after the third
    // newline and no sample is taken for a header line.
    while (std::count(header.begin(), header.end(), '\n') < 3 && std::getline(in, line)) {
      if (!line.empty() && line[0] != '#') header += line + "\n";
    }
    // The stream buffer iterator skips no white space, so samples with values such as 10 or 32 are
    // kept.
    const std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string clean = pgm + ".clean";
    std::ofstream(clean, std::ios::binary) << header << rest;
    return ReadPnm(clean);
  }

  // The renderer's own plates of inks at 72 dpi, as printed (a spot ink
  // among them stays on its own plate).
  static std::vector<Image> OwnPlates(kestrel::CPage& page, const std::vector<std::pair<std::u16string, bool>>& names,
                                      int w, int h) {
    Inks inks;
    for (const auto& [name, process] : names) {
      inks.push_back(boost::make_shared<CSeparationColorSpace>(page, CInk(name, process, 0, 0, 0, 0)));
    }
    CDrawParams params;
    // Turns the page's upward y into downward rows: y becomes h - y. With h 144, the point (65,
    // 25) lands in row 119, as it does in the image gs makes.
    params.Matrix = kestrel::CMatrix(1, 0, 0, -1, 0, h);
    params.DestRect = kestrel::CRect(0, 0, w, h);
    params.SmoothFlags = 7;
    std::vector<Image> images(names.size(), Image{w, h, 1, std::vector<unsigned char>(static_cast<std::size_t>(w) * h)});
    std::vector<unsigned char*> buffers;
    // These pointers go into the images' own storage, in the order of the names, so the images
    // must not be resized before the drawing is done.
    for (Image& image : images) buffers.push_back(image.data.data());
    page.DrawContentsSeparated(params, inks, false, buffers.data());
    return images;
  }
};

// The order follows the painting: Gold from the page's content, Silver from the form, Copper from
// the shading, then Violet from the annotation. Gold's second use, in the form's DeviceN, adds no
// entry, and None is not listed.
TEST_F(InkSeparationTest, TheProcessInksThenEachSpotInkOnceInOrderOfUse) {
  Document doc = Open(InkFile(dir));
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  const std::vector<CInk> inks = List(page.get(), 0);
  EXPECT_TRUE(host::NoPending());
  std::vector<std::u16string> names;
  for (const CInk& ink : inks) names.push_back(ink.GetColorantName());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Cyan", u"Magenta", u"Yellow", u"Black", u"Gold", u"Silver", u"Copper",
                                                u"Violet"}));
  for (std::size_t i = 0; i < inks.size(); ++i) EXPECT_EQ(inks[i].GetIsProcessColor(), i < 4) << i;
  EXPECT_EQ(inks[0].GetCyan(), 1);
  EXPECT_EQ(inks[0].GetRed(), 0);
  // Gold's values come from its alternate at full tint.
  const CInk& gold = inks[4];
  EXPECT_NEAR(gold.GetMagenta(), 0.2, 1e-6);
  EXPECT_NEAR(gold.GetYellow(), 0.9, 1e-6);
  EXPECT_NEAR(gold.GetBlack(), 0.1, 1e-6);
  // Red and blue are on a 0 to 255 scale, unlike the CMYK values, and only loosely bounded so that
  // the exact conversion is not fixed here.
  EXPECT_GT(gold.GetRed(), 150);
  EXPECT_LT(gold.GetBlue(), 100);
  EXPECT_TRUE(gold.GetAlias().empty());
  // Copper's RGB alternate gives it converted CMYK.
  EXPECT_GT(inks[6].GetCyan() + inks[6].GetMagenta() + inks[6].GetYellow(), 0.5);

  const std::vector<CInk> again = List(page.get(), 1);
  ASSERT_EQ(again.size(), inks.size());
  for (std::size_t i = 0; i < inks.size(); ++i) EXPECT_EQ(again[i].GetColorantName(), inks[i].GetColorantName());
}

TEST_F(InkSeparationTest, AnEmptyPageHasTheProcessInks) {
  Document doc = Open(PageFile(dir, "empty.pdf", ""));
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  EXPECT_EQ(List(page.get(), 0).size(), 4u);
}

TEST_F(InkSeparationTest, EachPlateIsAPostScriptDocumentThatRendersAsTheInkPrints) {
  Document doc = Open(InkFile(dir));
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  Collector gold, magenta;
  // The two frequencies differ so that the screens checked below show each plate using its own.
  std::vector<CSeparationPlate> plates = {PlateOf(u"Gold", &gold), PlateOf(u"Magenta", &magenta, 85)};
  CSeparationParams params(plates);
  // Counted after the plates and parameters are built, so that a difference after the call can
  // only come from the call itself.
  const long blocks = kestrel::test::LiveMemoryBlocks(), streams = kestrel::test::LiveStreams();
  CSharp_Page_MakeSeparations(page.get(), &params);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(kestrel::test::LiveMemoryBlocks(), blocks);
  EXPECT_EQ(kestrel::test::LiveStreams(), streams);
  for (Collector* plate : {&gold, &magenta}) {
    // rfind with position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(plate->bytes.rfind("%!PS-Adobe-3.0", 0), 0u);
    EXPECT_NE(plate->bytes.find("%%LanguageLevel: 2"), std::string::npos);
    EXPECT_NE(plate->bytes.find("%%EOF"), std::string::npos);
    EXPECT_EQ(plate->closes, 0);  // the caller closes its own streams
  }
  EXPECT_NE(gold.bytes.find("%%PlateColor: Gold"), std::string::npos);
  // After the frequency and angle comes the spot function, 1 - (x² + y²): 1 at the cell's center
  // and 0 at (1, 0), which makes round dots.
  EXPECT_NE(gold.bytes.find("133 45 {dup mul exch dup mul add 1 exch sub} setscreen"), std::string::npos);
  EXPECT_NE(magenta.bytes.find("85 45 {"), std::string::npos);

  const std::vector<Image> own = OwnPlates(*page, {{u"Gold", false}, {u"Magenta", true}}, 144, 144);
  const Collector* nozzles[] = {&gold, &magenta};
  for (std::size_t i = 0; i < 2; ++i) {
    const Agreement agreement = Compare(Ghostscript(nozzles[i]->bytes, "plate" + std::to_string(i)), own[i]);
    EXPECT_TRUE(agreement.Holds()) << agreement << " plate " << i;
  }
  // Gold: full where its square is, none on the CMYK square.
  const Image drawn = Ghostscript(gold.bytes, "gold2");
  ASSERT_EQ(drawn.width, 144);
  // (65, 25) is the middle of the Gold square, which spans 50 to 80 by 10 to 40; (25, 25) is the
  // middle of the CMYK one. Full ink is dark and no ink is light.
  EXPECT_LT(drawn.At(65, 144 - 25)[0], 20);
  EXPECT_GT(drawn.At(25, 144 - 25)[0], 235);
}

// One ink is separated twice, and the plain plate, inverted and mirrored here, is the expected
// picture of the other. The plain run also covers level 3, the other the absence of a screen.
TEST_F(InkSeparationTest, PlatesAreInvertedAndMirroredWhenAsked) {
  Document doc = Open(InkFile(dir));
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  Collector plain, turned;
  CSeparationParams params({PlateOf(u"Gold", &plain)});
  params.SetPostScriptLevel(3);
  CSharp_Page_MakeSeparations(page.get(), &params);
  CSeparationParams negative({PlateOf(u"Gold", &turned)});
  negative.SetInvertPlates(true);
  negative.SetMirrorPrint(2);
  negative.SetEmitHalftones(false);
  CSharp_Page_MakeSeparations(page.get(), &negative);
  ASSERT_TRUE(host::NoPending());
  EXPECT_NE(plain.bytes.find("%%LanguageLevel: 3"), std::string::npos);
  EXPECT_EQ(turned.bytes.find("setscreen"), std::string::npos);
  const Image a = Ghostscript(plain.bytes, "plain"), b = Ghostscript(turned.bytes, "turned");
  ASSERT_EQ(a.width, b.width);
  Image expected = a;
  for (int y = 0; y < a.height; ++y) {
    // Mirrors left to right and inverts: in a 144 wide image, column 0 takes column 143, and a
    // sample of 20 becomes 235.
    for (int x = 0; x < a.width; ++x) expected.data[y * a.width + x] = static_cast<unsigned char>(255 - a.At(a.width - 1 - x, y)[0]);
  }
  const Agreement agreement = Compare(b, expected);
  EXPECT_TRUE(agreement.Holds()) << agreement;
}

// The spoiled plate is the second one, after a valid Cyan. An empty first collector therefore
// shows that all the plates are checked before the first is written.
TEST_F(InkSeparationTest, BadPlatesAreRefusedBeforeAnythingIsWritten) {
  Document doc = Open(InkFile(dir));
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  struct Case {
    const char* message;
    // A plain function pointer is enough because the cases' lambdas capture nothing. Each changes
    // either the parameters or the local plates.
    void (*spoil)(CSeparationParams&, std::vector<CSeparationPlate>&);
  };
  const Case cases[] = {
      {"The frequency for ink Gold cannot be less than or equal to 0.",
       [](CSeparationParams&, std::vector<CSeparationPlate>& p) { p[1].SetFrequency(0); }},
      {"The angle for ink Gold cannot be less than 0.",
       [](CSeparationParams&, std::vector<CSeparationPlate>& p) { p[1].SetAngle(-0.5); }},
      {"The density for ink Gold cannot be less than or equal to 0.",
       [](CSeparationParams&, std::vector<CSeparationPlate>& p) { p[1].SetDensity(0); }},
      {"The plate for ink Gold has no output nozzle.",
       [](CSeparationParams&, std::vector<CSeparationPlate>& p) { p[1].AssignNozzleInternal(nullptr); }},
      {"The destination profile name must be shorter than 256 bytes.",
       [](CSeparationParams& params, std::vector<CSeparationPlate>&) {
         params.SetDestinationProfileString(std::u16string(256, u'x'));
       }},
  };
  for (const Case& c : cases) {
    Collector first, second;
    std::vector<CSeparationPlate> plates = {PlateOf(u"Cyan", &first), PlateOf(u"Gold", &second)};
    CSeparationParams params(plates);
    c.spoil(params, plates);
    // The cases edit the local vector, so it has to be handed over again after spoiling; otherwise
    // the call would get the plates as they were.
    params.SetPlates(plates);
    const long blocks = kestrel::test::LiveMemoryBlocks(), streams = kestrel::test::LiveStreams();
    CSharp_Page_MakeSeparations(page.get(), &params);
    host::ExpectPending(host::Kind::Application, c.message);
    EXPECT_TRUE(first.bytes.empty()) << c.message;
    EXPECT_TRUE(second.bytes.empty()) << c.message;
    EXPECT_EQ(kestrel::test::LiveMemoryBlocks(), blocks) << c.message;
    EXPECT_EQ(kestrel::test::LiveStreams(), streams) << c.message;
  }
  // A profile name of 255 bytes still fits.
  Collector nozzle;
  CSeparationParams params({PlateOf(u"Gold", &nozzle)});
  params.SetDestinationProfileString(std::u16string(255, u'x'));
  CSharp_Page_MakeSeparations(page.get(), &params);
  EXPECT_TRUE(host::NoPending());
  EXPECT_FALSE(nozzle.bytes.empty());
  CSharp_Page_MakeSeparations(page.get(), nullptr);
  host::ExpectPending(host::Kind::ArgumentNull, "Attempt to dereference null CSeparationParams");
}

// A nozzle that fails: its failure is what the caller gets, and the
// records and streams are released all the same.
struct FailingNozzle : kestrel::BaseOutputNozzle {
  // Must reach the caller as an application exception with this text, not escape through the
  // export.
  void write(kestrel::ByteVector&) override { throw std::runtime_error("the disk is full"); }
};

// A .NET nozzle whose write left a .NET exception pending (it called an
// export that failed) and returned.
struct HeldExceptionNozzle : kestrel::BaseOutputNozzle {
  // The export records its error and returns normally, so nothing is thrown here. Only a look at
  // the pending exception after the write can tell that the nozzle failed.
  void write(kestrel::ByteVector&) override { CSharp_Page_Rotation_get(nullptr); }
};

TEST_F(InkSeparationTest, ANozzleThatFailsEndsTheSeparationWithItsError) {
  Document doc = Open(InkFile(dir));
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  FailingNozzle failing;
  HeldExceptionNozzle held;
  const struct {
    kestrel::BaseOutputNozzle* nozzle;
    host::Kind kind;
    const char* message;
  } cases[] = {{&failing, host::Kind::Application, "the disk is full"},
               {&held, host::Kind::ArgumentNull, "Attempt to dereference null CPage *"}};
  for (const auto& c : cases) {
    Collector after;
    // PlateOf takes only a Collector, so the plate is made without a nozzle and gets the failing
    // one in the next statement.
    CSeparationPlate first = PlateOf(u"Gold", nullptr);
    first.AssignNozzleInternal(c.nozzle);
    CSeparationParams params({first, PlateOf(u"Cyan", &after)});
    const long blocks = kestrel::test::LiveMemoryBlocks(), streams = kestrel::test::LiveStreams();
    CSharp_Page_MakeSeparations(page.get(), &params);
    host::ExpectPending(c.kind, c.message);
    // The Cyan plate comes after the failing one and must stay untouched: the separation stops at
    // the first error.
    EXPECT_TRUE(after.bytes.empty()) << c.message;
    EXPECT_EQ(kestrel::test::LiveMemoryBlocks(), blocks) << c.message;
    EXPECT_EQ(kestrel::test::LiveStreams(), streams) << c.message;
  }
}

TEST_F(InkSeparationTest, TheSeparatedDrawingExport) {
  Document doc = Open(InkFile(dir));
  std::unique_ptr<kestrel::CPage> page = Page(doc.get(), 0);
  // Made by the export, so it is released by the matching delete export at the end, after the
  // refused calls that also use it.
  auto* inks = CSharp_new_SeparationColorSpacePtrVector__SWIG_0();
  inks->push_back(boost::make_shared<CSeparationColorSpace>(*page, CInk(u"Gold", false, 0, 0.2, 0.9, 0.1)));
  Params params = NewParams();
  Fit(params.get(), 0, 0, 144, 144, 72);
  // Filled with 7, a value that neither check below expects, so 0 and 255 prove that the drawing
  // wrote both pixels.
  std::vector<unsigned char> plate(144 * 144, 7);
  unsigned char* buffers[] = {plate.data()};
  CSharp_Page_DrawContentsSeparated(page.get(), params.get(), inks, 1, buffers);
  EXPECT_TRUE(host::NoPending());
  // Row 144 - 25 = 119, column 65, so index 119 * 144 + 65 = 17201.
  EXPECT_EQ(plate[(144 - 25) * 144 + 65], 0);   // the Gold square: full ink
  EXPECT_EQ(plate[(144 - 25) * 144 + 25], 255);  // the CMYK one: none
  // A null vector or null parameters must be refused with an argument error that names the missing
  // type, before being dereferenced.
  CSharp_Page_DrawContentsSeparated(page.get(), params.get(), nullptr, 1, buffers);
  host::ExpectPending(host::Kind::ArgumentNull,
                      "std::vector<boost::shared_ptr<CSeparationColorSpace > > const & type is null");
  CSharp_Page_DrawContentsSeparated(page.get(), nullptr, inks, 1, buffers);
  host::ExpectPending(host::Kind::ArgumentNull, "CDrawParams const & type is null");
  CSharp_delete_SeparationColorSpacePtrVector(inks);
}

}  // namespace
