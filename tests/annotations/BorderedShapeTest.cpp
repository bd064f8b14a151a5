// Border styles, circles and squares through the exports: the border's
// entries as qpdf reads them after a save, the border read for drawing,
// the shapes' streams and their drawing by pdftoppm, and feature levels.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <sstream>
#include <set>

#include "model/content/GraphicState.h"
#include "model/content/Path.h"
#include "tests/annotations/AnnotationSupport.h"

namespace {

using namespace annottest;
using kestrel::CCircleAnnotation;
using kestrel::CForm;
using kestrel::CLineAnnotation;
using kestrel::CSquareAnnotation;

// Builds the PDF source of one annotation. The extra text goes in verbatim before the closing
// brackets, so it must be complete key and value pairs: Dict("Square", "[0 0 10 10]", "/IC [1 0
// 0]") ends in "/Rect [0 0 10 10] /IC [1 0 0] >>".
std::string Dict(const std::string& subtype, const std::string& rect, const std::string& extra = "") {
  return "<< /Type /Annot /Subtype /" + subtype + " /Rect " + rect + " " + extra + " >>";
}

// The getter's own result is not used: Take collects the object under the factory kind of a
// square, so the index must name a square and the two calls stay together.
std::unique_ptr<CSquareAnnotation> SquareAt(CPage* page, int index) {
  CSharp_Page_GetAnnotation(page, index);
  return Take<CSquareAnnotation>(FactoryClass::SquareAnnotation);
}

// Takes ownership of the vector the export returned and frees it after copying. Null becomes {-1},
// which matches no pattern expected here, so a missing result shows up as a failed comparison and
// not as a crash.
std::vector<double> Dash(std::vector<double>* pattern) {
  std::vector<double> values = pattern != nullptr ? *pattern : std::vector<double>{-1};
  delete pattern;
  return values;
}

// The decoded stream of an annotation's normal appearance.
std::string AppearanceText(QPDFAnnotationObjectHelper& annot) {
  QPDFObjectHandle n = annot.getObjectHandle().getKey("/AP").getKey("/N");
  if (!n.isStream()) return "<none>";
  // Generalized decoding undoes the general-purpose filters such as Flate, so the text compared is
  // the plain operators whatever compression the save chose.
  std::shared_ptr<Buffer> data = n.getStreamData(qpdf_dl_generalized);
  // The buffer is not a terminated string, so its size has to be passed along.
  return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

// Whether a line of the stream is the operator with these operands (within
// the 16.16 precision the numbers pass through); array brackets are
// dropped.
bool HasOp(const std::string& stream, const std::string& op, const std::vector<double>& operands) {
  std::istringstream lines(stream);
  std::string line;
  while (std::getline(lines, line)) {
    // Blanking the brackets lets an array be compared as plain numbers: "[2 1] 0 d" becomes the
    // words 2, 1, 0 and d, and matches the operands {2, 1, 0}.
    for (char& c : line) {
      if (c == '[' || c == ']') c = ' ';
    }
    std::istringstream tokens(line);
    std::vector<std::string> words{std::istream_iterator<std::string>(tokens), std::istream_iterator<std::string>()};
    // One operator per line is assumed. The exact word count keeps a shorter or longer operand
    // list from matching, and makes words[i] below stay in range. The operands must be numbers,
    // since std::stod throws on a name.
    if (words.empty() || words.back() != op || words.size() != operands.size() + 1) continue;
    bool same = true;
    for (std::size_t i = 0; i < operands.size() && same; ++i) {
      same = std::fabs(std::stod(words[i]) - operands[i]) < 1e-3;
    }
    if (same) return true;
  }
  return false;
}

// Generates the appearance of every annotation of the page and installs
// those that come; the number of forms made.
int InstallAppearances(CPage* page) {
  int made = 0;
  for (int i = 0; i < CSharp_Page_NumAnnotations_get(page); ++i) {
    std::unique_ptr<CAnnotation> annot = Annot(page, i);
    // The form comes back through the factory and not as the return value, so Take has to follow
    // before the next annotation is generated.
    CSharp_Annotation_GenerateAppearance(annot.get());
    std::unique_ptr<CForm> form = Take<CForm>(FactoryClass::Form);
    // An annotation whose border is not drawn yields no form. It is passed over without being
    // counted, which is how a caller can expect 7 from a page of 8.
    if (form == nullptr) continue;
    CSharp_Annotation_NormalAppearance_set(annot.get(), form.get());
    ++made;
  }
  return made;
}

TEST_F(AnnotationTest, BorderReadsItsDefaultsAndWritesOnlyTheKeySetIntoADirectBS) {
  const std::string file = dir.File("border.pdf");
  // Three starting points: no "BS", a "BS" that is a number and not a dictionary, and a complete
  // one. The first two must read alike, and writing to the second must replace the number by a
  // dictionary.
  MakeFile(file, {{Dict("Square", "[10 10 50 50]"), Dict("Square", "[10 10 50 50]", "/BS 5"),
                   Dict("Square", "[10 10 50 50]", "/BS << /W 2 /S /U /D [1 2 3] >>")}});
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> p = Page(doc.get(), 0);
    std::unique_ptr<CSquareAnnotation> plain = SquareAt(p.get(), 0), number = SquareAt(p.get(), 1),
                                       full = SquareAt(p.get(), 2);
    ASSERT_TRUE(plain && number && full);
    for (CSquareAnnotation* annot : {plain.get(), number.get()}) {
      // Reading these defaults must not store them: the key sets checked after the save would
      // otherwise hold more than the one key that was set.
      EXPECT_EQ(CSharp_SquareAnnotation_Width_get(annot), 1.0);
      EXPECT_EQ(Text(CSharp_SquareAnnotation_Style_get(annot)), u"S");
      EXPECT_EQ(Dash(CSharp_SquareAnnotation_DashPattern_get(annot)), std::vector<double>{3.0});
    }
    EXPECT_EQ(CSharp_SquareAnnotation_Width_get(full.get()), 2.0);
    EXPECT_EQ(Text(CSharp_SquareAnnotation_Style_get(full.get())), u"U");
    EXPECT_EQ(Dash(CSharp_SquareAnnotation_DashPattern_get(full.get())), (std::vector<double>{1, 2, 3}));

    CSharp_SquareAnnotation_Width_set(plain.get(), 0.1);
    // The width passes through single precision. 0.1f widened to double is about 0.1000000015, so
    // a comparison with the literal 0.1 would fail.
    EXPECT_EQ(CSharp_SquareAnnotation_Width_get(plain.get()), static_cast<double>(0.1f));
    CSharp_SquareAnnotation_Style_set(number.get(), host::Bstr(u"Beveled"));
    std::vector<double> pattern{4, 2};
    // The pattern is a local vector, so ownership stays here; on reading, by contrast, the
    // returned vector belongs to the caller and Dash deletes it.
    CSharp_SquareAnnotation_DashPattern_set(full.get(), &pattern);
    EXPECT_EQ(Dash(CSharp_SquareAnnotation_DashPattern_get(full.get())), (std::vector<double>{4, 2}));
    ASSERT_TRUE(host::NoPending());

    // Null arguments, each with its own message.
    CSharp_SquareAnnotation_Width_get(nullptr);
    host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CSquareAnnotation *");
    CSharp_CircleAnnotation_Style_set(nullptr, host::Bstr(u"S"));
    host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CCircleAnnotation *");
    // The object is valid here and the argument is null, so this reaches the check of the string
    // and not that of the object. The refused calls on this annotation must leave no "S" or "D"
    // behind.
    CSharp_SquareAnnotation_Style_set(plain.get(), nullptr);
    host::ExpectPending(Kind::ArgumentNull, "null string");
    CSharp_SquareAnnotation_DashPattern_set(plain.get(), nullptr);
    host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null std::vector<double >");
    Save(doc.get(), 0, file);  // an update
    ASSERT_TRUE(host::NoPending());
  }
  Read read = ReadBack(file, 0);
  QPDFObjectHandle first = read.annots.at(0).getObjectHandle().getKey("/BS");
  QPDFObjectHandle second = read.annots.at(1).getObjectHandle().getKey("/BS");
  QPDFObjectHandle third = read.annots.at(2).getObjectHandle().getKey("/BS");
  ASSERT_TRUE(first.isDictionary() && second.isDictionary() && third.isDictionary());
  EXPECT_FALSE(first.isIndirect());
  // Holds the single key that was set: neither the defaults read earlier nor the two refused
  // setters added an entry.
  EXPECT_EQ(first.getKeys(), std::set<std::string>{"/W"});
  EXPECT_TRUE(first.getKey("/W").isReal());
  // Compared in single precision because the decimal text in the file need not give the exact
  // double again.
  EXPECT_EQ(static_cast<float>(first.getKey("/W").getNumericValue()), 0.1f);
  EXPECT_EQ(second.getKeys(), std::set<std::string>{"/S"});
  EXPECT_EQ(second.getKey("/S").getName(), "/Beveled");
  EXPECT_EQ(Numbers(third.getKey("/D")), (std::vector<double>{4, 2}));
  // The style was not touched, so replacing the dash pattern must keep the neighbouring entries of
  // an existing dictionary.
  EXPECT_EQ(third.getKey("/S").getName(), "/U");
  EXPECT_TRUE(QpdfCheck(file));
}

TEST_F(AnnotationTest, TheBorderReadForDrawingGivesWidthDashOrNoBorder) {
  struct Case {
    std::string entries;
    bool drawn;
    // Compared when the border is drawn; otherwise the width preset in the state must survive.
    double width;
    // When not empty, the phase comes first and the lengths follow: "/D [2 1]" is expected as {0,
    // 2, 1}, and an empty "/D" as {0}.
    std::vector<double> dash;  // empty: the state's own pattern is kept
  };
  // The rows fix which entry decides. A "BS" hides "Border" even when it is a number: "/BS 7
  // /Border [0 0 5]" gives width 1, not 5. "D" counts under the dashed style, so "/S /S /D [2 1]"
  // keeps the state's pattern. Dash arrays of one or of twelve entries mean no border, while an
  // empty one is still drawn.
  const Case cases[] = {
      {"/BS << /W 3 /S /D /D [2 1] >>", true, 3, {0, 2, 1}},
      {"/BS << /S /S /D [2 1] >>", true, 1, {}},
      {"/BS << /S /D >>", true, 1, {}},
      {"/BS << /S /D /W 2 /D [] >>", true, 2, {0}},
      {"/Border [0 0 2]", true, 2, {}},
      {"/Border [0 0]", true, 0, {}},
      {"/Border [0 0 1 [3]]", false, 0, {}},
      {"/Border [0 0 4 [3 1]]", true, 4, {0, 3, 1}},
      {"/BS << /S /D /D [5] >>", false, 0, {}},
      {"", true, 1, {}},
      {"/BS << /S /D /D 4 >> /Border [0 0 1]", false, 0, {}},
      {"/BS << /S /D /D 4 >>", true, 1, {}},
      {"/BS 7 /Border [0 0 5]", true, 1, {}},
      {"/BS << /S /D /D [1 1 1 1 1 1 1 1 1 1 1 1] >>", false, 0, {}},
  };
  const std::string file = dir.File("apply.pdf");
  MadePage page;
  // The annotations are written in the order of the cases, so a case's index is also its
  // annotation's index on the page.
  for (const Case& c : cases) page.push_back(Dict("Square", "[0 0 10 10]", c.entries));
  MakeFile(file, {page});
  Document doc = Open(file);
  std::unique_ptr<CPage> p = Page(doc.get(), 0);
  // An untouched state supplies the default pattern, so the test does not have to spell out what
  // that default is.
  const kestrel::CGraphicState fresh;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    std::unique_ptr<CAnnotation> annot = Annot(p.get(), static_cast<int>(i));
    kestrel::CGraphicState state;
    // No case expects 7, so a width left alone can be told from one set to the default of 1.
    state.SetWidth(7);
    EXPECT_EQ(annot->ApplyBorderStyle(state), c.drawn) << c.entries;
    EXPECT_EQ(state.GetWidth(), c.drawn ? c.width : 7.0) << c.entries;
    // The cases without a border have an empty dash too, so this also checks that a refused border
    // leaves the pattern as it was.
    EXPECT_EQ(state.GetDashPattern(), c.dash.empty() ? fresh.GetDashPattern() : c.dash) << c.entries;
  }
}

TEST_F(AnnotationTest, SquareAndCircleStreamsHoldTheInsetShapeWithTheBordersPaint) {
  const std::string file = dir.File("streams.pdf");
  const std::string rect = "[0 0 100 50]";
  MakeFile(file, {{Dict("Square", rect), Dict("Circle", rect), Dict("Square", rect, "/IC [0 0 1]"),
                   Dict("Circle", rect, "/IC [0 0 1]"),
                   Dict("Square", rect, "/C [1 0 0] /BS << /W 3 /S /D /D [2 1] >>")}});
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> p = Page(doc.get(), 0);
    {
      CSharp_Page_GetAnnotation(p.get(), 1);
      std::unique_ptr<CCircleAnnotation> circle = Take<CCircleAnnotation>(FactoryClass::CircleAnnotation);
      ASSERT_NE(circle, nullptr);
      // Both pointers must have the same address, so the upcast changes the type and needs no
      // adjustment of the pointer.
      EXPECT_EQ(static_cast<void*>(CSharp_CircleAnnotationUpcast(circle.get())), static_cast<void*>(circle.get()));
      CSharp_CircleAnnotation_GenerateAppearance(circle.get());
      std::unique_ptr<CForm> form = Take<CForm>(FactoryClass::Form);
      ASSERT_NE(form, nullptr);
      // The form's content reads back as the ellipse drawn.
      CSharp_Form_Content_get(form.get());
      std::unique_ptr<CContent> content = Take<CContent>(FactoryClass::Content);
      ASSERT_NE(content, nullptr);
      ASSERT_EQ(CSharp_Content_NumElements_get(content.get()), 1);
      std::unique_ptr<CElement> element = ElementAt(content.get(), 0);
      auto* path = dynamic_cast<kestrel::CPath*>(element.get());
      ASSERT_NE(path, nullptr);
      // Six segments fit a starting point, four quarter curves and a close.
      EXPECT_EQ(path->GetSegments().size(), 6u);
      // The saved stream of this same annotation paints with "S" and not with "B", so 1 stands for
      // stroking without filling here.
      EXPECT_EQ(path->GetPaintOp(), 1u);
    }
    EXPECT_EQ(InstallAppearances(p.get()), 5);
    Save(doc.get(), 1, file);
    ASSERT_TRUE(host::NoPending());
  }
  Read read = ReadBack(file, 0);
  const std::string square = AppearanceText(read.annots.at(0)), circle = AppearanceText(read.annots.at(1));
  // The shape is inset by w/2 + 0.5. The default width 1 gives an inset of 1, so a Rect of 100 by
  // 50 leaves a rectangle at 1, 1 of 98 by 48.
  EXPECT_TRUE(HasOp(square, "re", {1, 1, 98, 48})) << square;
  EXPECT_TRUE(HasOp(square, "S", {})) << square;
  EXPECT_TRUE(HasOp(circle, "m", {50, 49})) << circle;
  // The ellipse has its centre at 50, 25 and radii 49 and 24, and starts at the top. Its control
  // points lie 0.552 of a radius along: 50 + 49 * 0.552 = 77.048 and 25 + 24 * 0.552 = 38.248.
  EXPECT_TRUE(HasOp(circle, "c", {77.048, 49, 99, 38.248, 99, 25})) << circle;
  EXPECT_TRUE(HasOp(circle, "S", {})) << circle;
  EXPECT_FALSE(HasOp(circle, "B", {})) << circle;
  for (int i : {2, 3}) {
    const std::string filled = AppearanceText(read.annots.at(i));
    EXPECT_TRUE(HasOp(filled, "B", {})) << filled;
    EXPECT_TRUE(HasOp(filled, "rg", {0, 0, 1})) << filled;
  }
  const std::string styled = AppearanceText(read.annots.at(4));
  EXPECT_TRUE(HasOp(styled, "RG", {1, 0, 0})) << styled;
  EXPECT_TRUE(HasOp(styled, "w", {3})) << styled;
  // In the stream the phase comes last, unlike in the state's pattern, where it leads. The
  // brackets have been dropped by HasOp.
  EXPECT_TRUE(HasOp(styled, "d", {2, 1, 0})) << styled;
  // Width 3 gives an inset of 3/2 + 0.5 = 2, hence 100 - 4 = 96 and 50 - 4 = 46.
  EXPECT_TRUE(HasOp(styled, "re", {2, 2, 96, 46})) << styled;
  EXPECT_TRUE(QpdfCheck(file));
}

TEST_F(AnnotationTest, ShapesDrawInsideRectFilledOnlyWithAnInteriorColor) {
  const std::string file = dir.File("drawn.pdf");
  // The two parts can be joined without a blank, because ">>" ends the first and "/" starts the
  // second.
  const std::string red = "/C [1 0 0] /BS << /W 3 >>", blue = "/IC [0 0 1]";
  MakeFile(file, {{Dict("Square", "[20 20 90 60]", red + blue), Dict("Square", "[110 20 180 60]", red),
                   Dict("Circle", "[20 120 90 180]", red + blue), Dict("Circle", "[110 120 180 180]", red),
                   Dict("Square", "[20 70 60 110]", "/C [1 0 0] /BS << /W 0 >>" + blue),
                   Dict("Circle", "[110 70 150 110]", "/C [1 0 0] /BS << /W 0 >>"),
                   Dict("Square", "[65 70 100 110]", "/C [] /BS << /W 3 >>" + blue),
                   Dict("Circle", "[155 70 195 110]", "/C [1 0 0] /BS << /S /D /D [5] >>" + blue)}});
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> p = Page(doc.get(), 0);
    // A border not drawn gives no form and no callback.
    std::unique_ptr<CAnnotation> dashed = Annot(p.get(), 7);
    EXPECT_EQ(CSharp_Annotation_GenerateAppearance(dashed.get()), 0);
    // This has to come before InstallAppearances, which makes forms for the other annotations and
    // would hide a form handed out here.
    EXPECT_TRUE(host::Proxies().empty());
    EXPECT_EQ(InstallAppearances(p.get()), 7);
    Save(doc.get(), 1, file);
    ASSERT_TRUE(host::NoPending());
  }
  EXPECT_TRUE(QpdfCheck(file));
  const Raster page = Render144(file, 0, dir.File("drawn"));
  ASSERT_FALSE(page.pixels.empty());
  struct Probe {
    double x, y;
    const char* expect;  // "red", "blue" or "white"
  };
  // With width 3 the path runs 2 inside Rect and the stroke reaches 1.5 to either side. For a left
  // edge at 20 that covers 20.5 to 23.5, so 22 is red and 20.1 white. With width 0 the inset is
  // 0.5, so 21 is filled and 20.2 is not. The probe at 67.6 lies where a stroke would run if "C"
  // had a color.
  const Probe probes[] = {
      // Filled square: outline at the inset w/2 + 0.5, nothing outside Rect.
      {22, 40, "red"}, {55, 40, "blue"}, {20.1, 40, "white"}, {55, 20.1, "white"}, {89.9, 40, "white"},
      // Stroked only.
      {112, 40, "red"}, {145, 40, "white"}, {178, 40, "red"},
      // Circles: top of the ellipse, its centre, a corner of Rect outside it.
      {55, 178, "red"}, {55, 150, "blue"}, {22, 122, "white"}, {55, 179.9, "white"},
      {145, 178, "red"}, {145, 150, "white"},
      // Width 0: filled without a border; nothing without "IC".
      {40, 90, "blue"}, {21, 90, "blue"}, {20.2, 90, "white"}, {130, 90, "white"}, {111, 90, "white"},
      // No color in "C": filled, not stroked.
      {82, 90, "blue"}, {67.6, 90, "blue"},
  };
  for (const Probe& probe : probes) {
    const Color c = page.At(probe.x, probe.y);
    const std::string want = probe.expect;
    const bool ok = want == "red" ? c.Red() : want == "blue" ? c.Blue() : c.White();
    EXPECT_TRUE(ok) << probe.x << ", " << probe.y << " wants " << want << " has " << c;
  }
}

TEST_F(AnnotationTest, FeatureLevelsOfTheKindsAndTheirRefusalBelowTheBound) {
  struct Case {
    std::string subtype, entries;
    double level;
  };
  const std::string line = "/L [0 0 10 10] ";
  // The level is the highest one that a present key asks for: "RD" gives 1.5 and "IC" 1.4, so both
  // together give 1.5. Presence counts, not effect: "/LE [/None /None]" still raises a line from
  // 1.3 to 1.4.
  const Case cases[] = {
      {"Square", "", 1.3},
      {"Circle", "/BE << /S /C >>", 1.5},
      {"Square", "/RD [1 1 1 1] /IC [1 0 0]", 1.5},
      {"Circle", "/IC [1 0 0]", 1.4},
      {"Square", "/OC << /Type /OCG /Name (G) >>", 1.5},
      {"Line", line, 1.3},
      {"Line", line + "/Measure << >>", 1.7},
      {"Line", line + "/LL 5 /IC [0 0 1]", 1.6},
      {"Line", line + "/IC [0 0 1]", 1.4},
      {"Line", line + "/LE [/None /None]", 1.4},
  };
  const std::string file = dir.File("levels.pdf");
  MadePage page;
  for (const Case& c : cases) page.push_back(Dict(c.subtype, "[0 0 10 10]", c.entries));
  const std::string lineKeys = "/LLO 1 /CP /Top /Measure << >> /CO [0 0] /LL 2 /LLE 3 /Cap true /IT /LineDimension";
  page.push_back(Dict("Circle", "[0 0 10 10]", "/BE << >> /RD [0 0 0 0] /IC [0 1 0]"));
  page.push_back(Dict("Line", "[0 0 10 10]", line + lineKeys + " /LE [/Butt /None] /IC [0 1 0]"));
  MakeFile(file, {page});
  // These indexes rely on the two annotations having been pushed after the cases, the circle
  // first: with ten cases they are 10 and 11.
  const int circle = static_cast<int>(std::size(cases)), lineAt = circle + 1;
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> p = Page(doc.get(), 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      std::unique_ptr<CAnnotation> annot = Annot(p.get(), static_cast<int>(i));
      EXPECT_EQ(CSharp_Annotation_AnnotationFeatureLevel_get(annot.get()), cases[i].level)
          << cases[i].subtype << " " << cases[i].entries;
    }
    std::unique_ptr<CAnnotation> shape = Annot(p.get(), circle), segment = Annot(p.get(), lineAt);
    // Refused below 1.3, with nothing removed.
    for (CAnnotation* annot : {shape.get(), segment.get()}) {
      CSharp_Annotation_AnnotationFeatureLevel_set(annot, 1.2);
      host::ExpectPending(Kind::Application,
                          "Specialized annotations (e.g., circle, square, line, etc.) cannot be set to a version "
                          "below 1.3");
    }
    // The levels come out as before the refused calls, and the keys are looked up again in the
    // saved file below.
    EXPECT_EQ(CSharp_Annotation_AnnotationFeatureLevel_get(shape.get()), 1.5);
    EXPECT_EQ(CSharp_Annotation_AnnotationFeatureLevel_get(segment.get()), 1.7);
    Save(doc.get(), 1, file);
    ASSERT_TRUE(host::NoPending());
  }
  {
    Read read = ReadBack(file, 0);
    QPDFObjectHandle dict = read.annots.at(lineAt).getObjectHandle();
    for (const char* key : {"/LLO", "/CP", "/Measure", "/CO", "/LL", "/LLE", "/Cap", "/IT", "/LE", "/IC"}) {
      EXPECT_TRUE(dict.hasKey(key)) << key;
    }
    EXPECT_TRUE(read.annots.at(circle).getObjectHandle().hasKey("/BE"));
  }
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> p = Page(doc.get(), 0);
    std::unique_ptr<CAnnotation> shape = Annot(p.get(), circle), segment = Annot(p.get(), lineAt);
    CSharp_Annotation_AnnotationFeatureLevel_set(shape.get(), 1.4);
    CSharp_Annotation_AnnotationFeatureLevel_set(segment.get(), 1.5);
    EXPECT_EQ(CSharp_Annotation_AnnotationFeatureLevel_get(shape.get()), 1.4);
    // Asked for 1.5 but reads 1.4: the level is worked out from the keys left. Lowering removed
    // those above 1.5, and "LE" and "IC", which remain, need no more than 1.4.
    EXPECT_EQ(CSharp_Annotation_AnnotationFeatureLevel_get(segment.get()), 1.4);
    Save(doc.get(), 0, file);  // an update
    ASSERT_TRUE(host::NoPending());
  }
  Read read = ReadBack(file, 0);
  QPDFObjectHandle shape = read.annots.at(circle).getObjectHandle(), dict = read.annots.at(lineAt).getObjectHandle();
  EXPECT_FALSE(shape.hasKey("/BE"));
  EXPECT_FALSE(shape.hasKey("/RD"));
  EXPECT_TRUE(shape.hasKey("/IC"));
  for (const char* key : {"/LLO", "/CP", "/Measure", "/CO", "/LL", "/LLE", "/Cap", "/IT"}) {
    EXPECT_FALSE(dict.hasKey(key)) << key;
  }
  EXPECT_TRUE(dict.hasKey("/LE"));
  EXPECT_TRUE(dict.hasKey("/IC"));
}

}  // namespace
