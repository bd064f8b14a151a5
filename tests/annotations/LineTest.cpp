// Line endings and line annotations: the ending shapes as paths, "L" and
// "LE" through the exports and as qpdf reads them after a save, and lines
// with every ending drawn by pdftoppm.
#include <gtest/gtest.h>

#include <cmath>

#include "model/annotations/LineEndings.h"
#include "model/binding/EngineCalls.h"
#include "model/content/Path.h"
#include "model/content/Segment.h"
#include "tests/annotations/AnnotationSupport.h"

namespace {

using namespace annottest;
using kestrel::CForm;
using kestrel::CLineAnnotation;
using kestrel::CPoint;

using Points = std::vector<std::pair<double, double>>;

// The points of a path's segments in order; a close path adds none.
Points PointsOf(const kestrel::CPath& path) {
  // A segment matches at most one of the three casts, so the points come out in path order: one
  // for a move or a line, three for a curve (two control points, then its end). A circle made of
  // one move and four curves gives 1 + 4 * 3 = 13 points.
  Points points;
  for (const auto& segment : path.GetSegments()) {
    if (auto* move = dynamic_cast<kestrel::CMoveTo*>(segment.get())) points.emplace_back(move->Point.H, move->Point.V);
    if (auto* line = dynamic_cast<kestrel::CLineTo*>(segment.get())) points.emplace_back(line->Point.H, line->Point.V);
    if (auto* curve = dynamic_cast<kestrel::CCurveTo*>(segment.get())) {
      for (const CPoint& p : {curve->Point1, curve->Point2, curve->Point3}) points.emplace_back(p.H, p.V);
    }
  }
  return points;
}

// The wanted points are given for size 1 and multiplied by the scale here, so one table serves
// both sizes. The tolerance of 1e-3 is absolute and applies after scaling. The count is compared
// first, because the loop indexes both lists by the length of one.
bool Near(const Points& got, const Points& want, double scale) {
  if (got.size() != want.size()) return false;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (std::fabs(got[i].first - scale * want[i].first) > 1e-3) return false;
    if (std::fabs(got[i].second - scale * want[i].second) > 1e-3) return false;
  }
  return true;
}

TEST_F(AnnotationTest, EndingsAreTheirShapesAtAScaledLinearlyWithTheSize) {
  // For A = (0, 0) and B = (10, 0) at size 1; every shape is twice as big at
  // size 2.
  const double k = 3.0 / 9 * 5;
  // k is the circle's control point offset, 5/9 of the radius 3, about 1.667. The arrow arms are 9
  // long at 30 degrees, yet the table needs 7.79 as it stands: 9 * cos 30 is 7.794, which is 0.004
  // away and would fail in Near.
  struct Case {
    int style;
    Points points;
    // In the table 3 goes with the closed shapes and 1 with the open ones.
    std::uint32_t paint;  // filled and stroked unless stroke-only
    bool closed;
  };
  const Case cases[] = {
      {0, {{0, 3}, {0, -3}, {6, -3}, {6, 3}}, 3, true},
      {1, {{0, 3}, {k, 3}, {3, k}, {3, 0}, {3, -k}, {k, -3}, {0, -3}, {-k, -3}, {-3, -k}, {-3, 0}, {-3, k},
           {-k, 3}, {0, 3}}, 3, true},
      {2, {{4.2426406872, 4.2426406872}, {0, 0}, {4.2426406872, -4.2426406872}, {8.4852813744, 0}}, 3, true},
      {3, {{7.79, 4.5}, {0, 0}, {7.79, -4.5}}, 1, false},
      {4, {{7.79, 4.5}, {0, 0}, {7.79, -4.5}}, 3, true},
      {5, {{0, 3}, {0, -3}}, 1, false},
      {6, {{-7.79, 4.5}, {0, 0}, {-7.79, -4.5}}, 1, false},
      {7, {{-7.79, 4.5}, {0, 0}, {-7.79, -4.5}}, 3, true},
      {8, {{1.5, 1.5 * 1.7320508076}, {-1.5, -1.5 * 1.7320508076}}, 1, false},
  };
  const CPoint a(0, 0), b(10, 0);
  for (const Case& c : cases) {
    for (double size : {1.0, 2.0}) {
      // The ending sits on the second point passed; the first gives the direction it faces. The
      // returned path belongs to the caller, so the unique_ptr deletes it.
      const std::unique_ptr<kestrel::CPath> path(CAnnotation::DrawLineEnding(c.style, b, a, size, false));
      EXPECT_TRUE(Near(PointsOf(*path), c.points, size)) << c.style << " at " << size;
      EXPECT_EQ(path->GetPaintOp(), c.paint) << c.style;
      // PointsOf passes over a close path, so the open and the closed arrow (styles 3 and 4) yield
      // the same three points. The class of the last segment has to be checked separately to tell
      // them apart.
      const bool closes = !path->GetSegments().empty() &&
                          dynamic_cast<kestrel::CClosePath*>(path->GetSegments().back().get()) != nullptr;
      EXPECT_EQ(closes, c.closed) << c.style;
    }
    // With the last argument true even the shapes that fill are stroked only: paint 3 becomes 1.
    const std::unique_ptr<kestrel::CPath> outline(CAnnotation::DrawLineEnding(c.style, b, a, 1, true));
    EXPECT_EQ(outline->GetPaintOp(), 1u) << c.style;
    // Both points in one place: the shapes stay finite, at A.
    const std::unique_ptr<kestrel::CPath> collapsed(CAnnotation::DrawLineEnding(c.style, a, a, 1, false));
    for (const auto& [x, y] : PointsOf(*collapsed)) {
      EXPECT_TRUE(std::isfinite(x) && std::isfinite(y)) << c.style;
      // Equal points leave no direction, and dividing by their zero distance would show up as NaN
      // or infinity. The circle needs no direction and keeps its radius, so it alone is exempt
      // from lying wholly on A.
      if (c.style != 1) {
        EXPECT_TRUE(x == 0 && y == 0) << c.style;
      }
    }
  }
  // 9 is None, while 10 and -1 lie just outside the table. A path object still comes back for
  // them, empty and with paint operator 0, so the result can be dereferenced.
  for (int style : {9, 10, -1}) {
    const std::unique_ptr<kestrel::CPath> none(CAnnotation::DrawLineEnding(style, b, a, 1, false));
    EXPECT_TRUE(none->GetSegments().empty()) << style;
    EXPECT_EQ(none->GetPaintOp(), 0u) << style;
  }
  // The names, both ways.
  const char* names[] = {"Square", "Circle", "Diamond", "OpenArrow", "ClosedArrow", "Butt",
                         "ReverseOpenArrow", "ReverseClosedArrow", "Slash", "None"};
  // The position in names is the style code, so the order of that list matters. Both directions
  // are compared for each code, which also shows that no two names share one.
  for (int code = 0; code < 10; ++code) {
    const kestrel::ASAtom atom = kestrel::binding::Core::AtomFromString(names[code]);
    EXPECT_EQ(kestrel::LineEndingStyleFromAtom(atom), code);
    EXPECT_EQ(kestrel::LineEndingStyleToAtom(code), atom);
  }
  EXPECT_EQ(kestrel::LineEndingStyleFromAtom(kestrel::binding::Core::AtomFromString("Link")), 9);
  EXPECT_EQ(kestrel::LineEndingStyleToAtom(10), kestrel::binding::Core::AtomFromString("None"));
}

// The one-point /Rect is a marker: a test can tell from it whether an operation recomputed the
// rectangle or left it alone.
std::string LineDict(const std::string& extra) {
  return "<< /Type /Annot /Subtype /Line /Rect [0 0 1 1] " + extra + " >>";
}

TEST_F(AnnotationTest, LinePointsAndEndingStylesAreWrittenWhole) {
  const std::string file = dir.File("line.pdf");
  // One page with three odd lines: [0] has unusable names in /LE and no /L, [1] has half an /L,
  // [2] has a number for /LE, width 0 and no /L. The line made below joins them as [3].
  MakeFile(file, {{LineDict("/LE [/Link (x)]"), LineDict("/L [1 2]"), LineDict("/LE 3 /BS << /W 0 >>")}});
  const double x = 30.123;
  // Coordinates pass through 16.16 fixed point, so 30.123 comes back as 1974141 / 65536, about
  // 30.1230011. The other coordinates used, 10.5, 20.25 and 40, are exact in that form and need no
  // rounding.
  const double rounded = std::round(x * 65536) / 65536;
  {
    // Declared first in the block, the document is destroyed last, after the page and annotation
    // objects taken from it. The block ends before the file is read back.
    Document doc = Open(file);
    std::unique_ptr<CPage> p = Page(doc.get(), 0);
    CRect rect(10, 10, 60, 60);
    CPoint start(10.5, 20.25), end(x, 40);
    CSharp_new_LineAnnotation__SWIG_0(p.get(), &rect, &start, &end);
    std::unique_ptr<CLineAnnotation> line = Take<CLineAnnotation>(FactoryClass::LineAnnotation);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(static_cast<void*>(CSharp_LineAnnotationUpcast(line.get())), static_cast<void*>(line.get()));
    CSharp_LineAnnotation_EndPoint_get(line.get());
    std::unique_ptr<CPoint> back = Take<CPoint>(FactoryClass::Point);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->H, rounded);
    EXPECT_EQ(back->V, 40);
    EXPECT_EQ(CSharp_LineAnnotation_StartPointEndingStyle_get(line.get()), 9);
    EXPECT_EQ(CSharp_LineAnnotation_EndPointEndingStyle_get(line.get()), 9);
    CSharp_LineAnnotation_StartPointEndingStyle_set(line.get(), 1);

    // Read from the file: names outside the table and strings read None.
    CSharp_Page_GetAnnotation(p.get(), 0);
    std::unique_ptr<CLineAnnotation> odd = Take<CLineAnnotation>(FactoryClass::LineAnnotation);
    EXPECT_EQ(CSharp_LineAnnotation_StartPointEndingStyle_get(odd.get()), 9);
    EXPECT_EQ(CSharp_LineAnnotation_EndPointEndingStyle_get(odd.get()), 9);
    // This line has no /L at all, so even the start point cannot be read.
    CSharp_LineAnnotation_StartPoint_get(odd.get());
    host::ExpectPending(Kind::Application, "Error reading annotation endpoints, possibly invalid.");
    // 12 is outside the table and is written as None. The whole array is rewritten, so the
    // unusable start entry turns into /None too, as the read-back shows.
    CSharp_LineAnnotation_EndPointEndingStyle_set(odd.get(), 12);
    CSharp_Page_GetAnnotation(p.get(), 1);
    std::unique_ptr<CLineAnnotation> shortL = Take<CLineAnnotation>(FactoryClass::LineAnnotation);
    // /L [1 2] holds the start point but not the end. The start must still read without an error,
    // and the error may come only when the end is asked for.
    CSharp_LineAnnotation_StartPoint_get(shortL.get());
    Take<CPoint>(FactoryClass::Point);
    ASSERT_TRUE(host::NoPending());
    CSharp_LineAnnotation_EndPoint_get(shortL.get());
    host::ExpectPending(Kind::Application, "Error reading annotation endpoints, possibly invalid.");
    CSharp_LineAnnotation_GenerateAppearance(shortL.get());
    host::ExpectPending(Kind::Application, "Error reading annotation endpoints, possibly invalid.");
    // The failed appearance must not leave a half-made form waiting for the host.
    EXPECT_TRUE(host::Proxies().empty());
    CPoint far(5, 6);
    // Setting the end completes the short array: [1 2] becomes [1 2 5 6], with the start kept.
    CSharp_LineAnnotation_EndPoint_set(shortL.get(), &far);
    // Width 0 draws nothing, reads no "L" and leaves "Rect" as it was.
    CSharp_Page_GetAnnotation(p.get(), 2);
    std::unique_ptr<CLineAnnotation> thin = Take<CLineAnnotation>(FactoryClass::LineAnnotation);
    CSharp_LineAnnotation_GenerateAppearance(thin.get());
    std::unique_ptr<CForm> empty = Take<CForm>(FactoryClass::Form);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(thin->GetRect().URx, 1);
    CSharp_LineAnnotation_StartPointEndingStyle_set(thin.get(), 4);  // "LE" not an array: replaced

    CSharp_LineAnnotation_EndPointEndingStyle_set(line.get(), 4);
    CSharp_LineAnnotation_StartPoint_set(line.get(), nullptr);
    host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CPoint");
    CSharp_new_LineAnnotation__SWIG_1(p.get(), &rect, nullptr, &end, 0);
    host::ExpectPending(Kind::ArgumentNull, "CPoint const & type is null");
    CSharp_LineAnnotation_GenerateAppearance(nullptr);
    host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CLineAnnotation const *");
    Save(doc.get(), 0, file);  // an update
    ASSERT_TRUE(host::NoPending());
  }
  Read read = ReadBack(file, 0);
  ASSERT_EQ(read.annots.size(), 4u);
  // Anything that is not a name turns into "?", so a string or number left in /LE fails the
  // comparison instead of throwing.
  auto names = [](QPDFObjectHandle array) {
    std::vector<std::string> out;
    for (auto& item : array.aitems()) out.push_back(item.isName() ? item.getName() : "?");
    return out;
  };
  QPDFObjectHandle made = read.annots.at(3).getObjectHandle();
  const std::vector<double> numbers = Numbers(made.getKey("/L")), want{10.5, 20.25, rounded, 40};
  ASSERT_EQ(numbers.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(numbers[i], want[i], 1.0 / 65536) << i;
  EXPECT_EQ(names(made.getKey("/LE")), (std::vector<std::string>{"/Circle", "/ClosedArrow"}));
  EXPECT_EQ(names(read.annots.at(0).getObjectHandle().getKey("/LE")), (std::vector<std::string>{"/None", "/None"}));
  EXPECT_EQ(Numbers(read.annots.at(1).getObjectHandle().getKey("/L")), (std::vector<double>{1, 2, 5, 6}));
  EXPECT_EQ(names(read.annots.at(2).getObjectHandle().getKey("/LE")),
            (std::vector<std::string>{"/ClosedArrow", "/None"}));
  EXPECT_TRUE(QpdfCheck(file));
}

// Where an ending's ink and inside lie: A where it sits, u towards the
// other end, n = u turned counter-clockwise, size s.
struct Spot {
  double along, side;
};
struct Ending {
  std::vector<Spot> ink;
  // These spots keep clear of the line itself, which runs along side 0 from A forwards: they lie
  // off that axis or, for the circle's (-3, 0), behind A.
  std::vector<Spot> inside;  // filled with "IC", white without
};
Ending EndingAt(int style) {
  const double r3 = 1.7320508076;
  switch (style) {
    case 0: return {{{12, 6}, {12, -6}, {0, 6}}, {{6, 3}}};
    case 1: return {{{0, 6}, {6, 0}, {-6, 0}}, {{-3, 0}, {2, -3}}};
    case 2: return {{{8.485, 8.485}, {16.97, 0}, {8.485, -8.485}}, {{8.485, 3}}};
    case 3: return {{{15, 8.66}, {15, -8.66}}, {}};
    case 4: return {{{15.58, 9}, {15.58, -9}, {15.58, 0}}, {{11, 3}}};
    case 5: return {{{0, 5}, {0, -5}}, {}};
    case 6: return {{{-15, 8.66}, {-15, -8.66}}, {}};
    case 7: return {{{-15.58, 9}, {-15.58, -9}, {-15.58, 0}}, {{-11, 3}}};
    case 8: return {{{2.5, 2.5 * r3}, {-2.5, -2.5 * r3}}, {}};
    default: return {};
  }
}

TEST_F(AnnotationTest, LinesDrawTheirEndingsWhereTheGeometrySaysAndRectEnclosesThem) {
  const std::string file = dir.File("lines.pdf");
  const char* names[] = {"Square", "Circle", "Diamond", "OpenArrow", "ClosedArrow", "Butt",
                         "ReverseOpenArrow", "ReverseClosedArrow", "Slash"};
  std::vector<MadePage> pages;
  // Two pages for each style, without and then with /IC, so page i shows style i / 2 and has an
  // interior color when i is odd. The loops below rely on this order.
  for (int style = 0; style < 9; ++style) {
    for (bool interior : {false, true}) {
      const std::string le = std::string("/LE [/") + names[style] + " /" + names[style] + "]";
      pages.push_back({LineDict("/L [100 100 300 200] /C [1 0 0] /BS << /W 2 >> " + le +
                                (interior ? " /IC [0 1 0]" : ""))});
    }
  }
  MakeFile(file, pages, "", "[0 0 400 300]");
  // The unit vector from (100, 100) to (300, 200): (200, 100) divided by its length 223.6.
  const double ux = 2 / std::sqrt(5.0), uy = 1 / std::sqrt(5.0);
  {
    Document doc = Open(file);
    for (int i = 0; i < 18; ++i) {
      std::unique_ptr<CPage> p = Page(doc.get(), i);
      std::unique_ptr<CAnnotation> line = Annot(p.get(), 0);
      CSharp_Annotation_GenerateAppearance(line.get());
      std::unique_ptr<CForm> form = Take<CForm>(FactoryClass::Form);
      ASSERT_NE(form, nullptr);
      // The segment and two endings, read back from the form's content.
      CSharp_Form_Content_get(form.get());
      std::unique_ptr<CContent> content = Take<CContent>(FactoryClass::Content);
      EXPECT_EQ(CSharp_Content_NumElements_get(content.get()), 3) << i;
      CSharp_Annotation_NormalAppearance_set(line.get(), form.get());
      // "Rect" holds each ending's farthest ink, the stroke around it included.
      const CRect rect = line->GetRect();
      for (int end = 0; end < 2; ++end) {
        // The second end looks back along the line, so the sign turns both along and side by 180
        // degrees. For the square's spot (12, 6) at the first end, x = 100 + 12 * 0.894 - 6 *
        // 0.447 = 108.05 and y = 100 + 12 * 0.447 + 6 * 0.894 = 110.73.
        const double ax = end == 0 ? 100 : 300, ay = end == 0 ? 100 : 200, sign = end == 0 ? 1 : -1;
        for (const Spot& spot : EndingAt(i / 2).ink) {
          const double x = ax + sign * (spot.along * ux - spot.side * uy), y = ay + sign * (spot.along * uy + spot.side * ux);
          // The 1 is half the line width of 2. The file gave /Rect as [0 0 1 1], so these bounds
          // can hold only if it was recomputed.
          EXPECT_TRUE(x - 1 >= rect.LLx && x + 1 <= rect.URx && y - 1 >= rect.LLy && y + 1 <= rect.URy)
              << names[i / 2] << " " << x << ", " << y;
        }
      }
    }
    Save(doc.get(), 1, file);
    ASSERT_TRUE(host::NoPending());
  }
  EXPECT_TRUE(QpdfCheck(file));
  for (int i = 0; i < 18; ++i) {
    const int style = i / 2;
    const bool interior = i % 2 == 1;
    const Raster page = Render144(file, i, dir.File("line" + std::to_string(i)));
    ASSERT_FALSE(page.pixels.empty());
    // (200, 150) is the middle of the segment. The point 5 above it is about 4.5 from the line
    // measured squarely, well past the stroke's half width of 1, so it must be white.
    EXPECT_TRUE(page.At(200, 150).Red()) << names[style] << " segment " << page.At(200, 150);
    EXPECT_TRUE(page.At(200, 155).White()) << names[style];
    for (int end = 0; end < 2; ++end) {
      const double ax = end == 0 ? 100 : 300, ay = end == 0 ? 100 : 200, sign = end == 0 ? 1 : -1;
      auto at = [&](const Spot& spot) {
        return page.At(ax + sign * (spot.along * ux - spot.side * uy), ay + sign * (spot.along * uy + spot.side * ux));
      };
      const Ending ending = EndingAt(style);
      for (const Spot& spot : ending.ink) {
        EXPECT_TRUE(at(spot).Red()) << names[style] << " end " << end << " ink " << spot.along << ", " << spot.side
                                    << " " << at(spot);
      }
      for (const Spot& spot : ending.inside) {
        const Color c = at(spot);
        EXPECT_TRUE(interior ? c.Green() : c.White())
            << names[style] << " end " << end << " inside " << spot.along << ", " << spot.side << " " << c;
      }
    }
  }
}

}  // namespace
