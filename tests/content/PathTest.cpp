// Paths, their segments and clips through the exports: segment values and
// their vectors, paths read from pages and built or edited in .NET and
// written back, clip objects, and the engine references they hold.
#include <gtest/gtest.h>

#include <cmath>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/BufferInputSource.hh>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelColorTestHooks.h"
#include "engine/testing/KestrelPathTestHooks.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineTables.h"
#include "model/content/GraphicStateExports.h"
#include "model/interop/GeometryExports.h"
#include "tests/content/ContentFiles.h"
#include "tests/content/ContentSupport.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"

namespace {

using namespace contenttest;
using host::Kind;
using kestrel::CClip;
using kestrel::CPath;
using kestrel::CPoint;
using kestrel::CSegment;
using Segments = SegmentPtrVectorNative;

// Setters and path members report a null point with this text. Constructors have another one,
// "CPoint const & type is null", so the two can't be swapped in the checks.
constexpr char kNoPoint[] = "Attempt to dereference null CPoint";
// Read from where the system's TeX documentation is installed. The test that uses it does not skip
// when the file is absent: qpdf throws on opening it.
constexpr char kPictures[] = "/usr/share/doc/texlive-doc/latex/tikzpeople/tikzpeople.pdf";

// Keeps one char per UTF-16 unit, so it suits ASCII text only. Null turns into "<null>" to stay
// apart from an empty string.
std::string Narrow(const std::optional<std::u16string>& text) {
  return text ? std::string(text->begin(), text->end()) : "<null>";
}

// Goes through the base class's export, so it also shows that printing follows the segment's
// actual kind. A null segment gives "<null>" and leaves a pending error behind.
std::string TextOf(CSegment* segment) { return Narrow(host::TakeBstr(CSharp_Segment_ToString(segment))); }

// Takes ownership of the waiting proxy's object and empties the host's list, or returns null if
// the export made nothing. Use it only for owned objects: a view, such as the result of a point
// getter, would be deleted while its parent still holds it.
std::unique_ptr<CSegment> TakeSegment() {
  if (host::Proxies().empty()) return nullptr;
  return std::unique_ptr<CSegment>(static_cast<CSegment*>(host::TakeProxy().object));
}

// Wrappers are held in unique_ptrs that die with the test body, so by TearDown the engine's count
// of live content objects must be back at its starting value. A wrapper or engine reference left
// over anywhere fails the test that caused it.
class Paths : public kestrel::test::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // The engine's test hooks are global state. They are cleared before and after each test, so
    // that raw path data planted by one can't answer for a path of another.
    kestrel::test::ResetHooks();
    live = kestrel::test::LiveContentObjects();
  }
  void TearDown() override {
    kestrel::test::ResetHooks();
    // The count is compared after the base TearDown, since objects may be released there too.
    LibraryTest::TearDown();
    EXPECT_EQ(kestrel::test::LiveContentObjects(), live);
  }

  // Writes a page with the given content stream into the test's temporary directory. Streams that
  // draw /Im0 do not define it, so the image has to come from CommonResources.
  std::string Made(const std::string& name, const std::string& stream) {
    const std::string file = dir.File(name);
    WritePdf(file, {{{stream}, CommonResources}});
    return file;
  }

  static std::unique_ptr<CPath> NewPath() {
    CSharp_new_Path__SWIG_0();
    return Take<CPath>(FactoryClass::Path);
  }
  // The index counts page elements of all kinds, not just paths, and the element found there must
  // be a Path.
  static std::unique_ptr<CPath> PathAt(CContent* content, int index) {
    CSharp_Content_GetElement(content, index);
    return Take<CPath>(FactoryClass::Path);
  }
  // The vector belongs to the caller. After editing it, pass it to CSharp_Path_Segments_set to
  // bring the change into the path. Null means that the path's data could not be read, and an
  // error is then pending.
  static std::unique_ptr<Segments> SegmentsOf(CPath* path) { return std::unique_ptr<Segments>(CSharp_Path_Segments_get(path)); }
  // The texts of a path's segments, one line each.
  static std::string Texts(CPath* path) {
    std::unique_ptr<Segments> segments = SegmentsOf(path);
    // Kept apart from "", which is the text of a path without segments.
    if (segments == nullptr) return "<null>";
    std::string all;
    for (const auto& segment : *segments) all += TextOf(segment.get()) + "\n";
    return all;
  }
  // Null when the element has no clip; the getter makes no proxy in that case.
  static std::unique_ptr<CClip> ClipOf(CElement* element) {
    CSharp_Element_Clip_get(element);
    return Take<CClip>(FactoryClass::Clip);
  }
  // Expects exactly one pending error, of the library kind and with this code, and takes it off
  // the list. The ASSERT leaves only this helper, so the calling test goes on after a failure.
  static void ExpectEngineError(kestrel::ASErrorCode code) {
    const std::vector<host::Pending> pending = host::TakePending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].kind, Kind::Library) << pending[0].message;
    EXPECT_EQ(pending[0].code, code) << pending[0].message;
  }
  // Draws both files' first pages and compares them.
  void ExpectDrawnAlike(const std::string& file, const std::string& expected) {
    // Each drawing gets its own output name. An empty result means that the page could not be
    // drawn, and the ASSERT stops before it is dereferenced.
    std::optional<Gray> x = Draw(file, 0, dir.File("x")), y = Draw(expected, 0, dir.File("y"));
    ASSERT_TRUE(x && y);
    EXPECT_LE(DifferingPixels(*x, *y), kMaxDifferingPixels);
  }

  testpdf::TempDir dir;
  long live = 0;
};

// ---- segments ----

TEST_F(Paths, SegmentsPrintTheirKindAndValues) {
  // The values cover whole numbers, a fraction and a negative coordinate, so the texts also pin
  // the number format: 1.5 keeps its decimal, 10 has none and -1/3 is cut to -0.333333.
  CPoint origin(0, 0), a(10, 20), b(30, 40), c(1.5, -2);
  struct Case {
    std::function<void()> make;
    FactoryClass cls;
    const char* text;
  } cases[] = {
      {[&] { CSharp_new_MoveTo__SWIG_0(&a); }, FactoryClass::MoveTo, "[ MoveTo ( 10,20 ) ]"},
      {[&] { CSharp_new_LineTo__SWIG_1(10, 20); }, FactoryClass::LineTo, "[ LineTo ( 10,20 ) ]"},
      {[&] { CSharp_new_CurveTo__SWIG_0(&a, &b, &c); }, FactoryClass::CurveTo,
       "[ CurveTo ( 10,20 ), ( 30,40 ), ( 1.5,-2 ) ]"},
      {[&] { CSharp_new_CurveToV__SWIG_1(10, 20, 30, 40); }, FactoryClass::CurveToV, "[ CurveToV ( 10,20 ), ( 30,40 ) ]"},
      {[&] { CSharp_new_CurveToY__SWIG_0(&b, &a); }, FactoryClass::CurveToY, "[ CurveToY ( 30,40 ), ( 10,20 ) ]"},
      {[&] { CSharp_new_RectSegment__SWIG_0(&origin, 100, 50); }, FactoryClass::RectSegment,
       "[ RectSegment lowerLeft=( 0,0 ), width=100, height=50 ]"},
      {[&] { CSharp_new_RectSegment__SWIG_1(5, 5, -20, -1.0 / 3); }, FactoryClass::RectSegment,
       "[ RectSegment lowerLeft=( 5,5 ), width=-20, height=-0.333333 ]"},
      {[&] { CSharp_new_ClosePath(); }, FactoryClass::ClosePath, "[ ClosePath ]"},
  };
  for (const Case& c : cases) {
    c.make();
    ASSERT_EQ(host::Proxies().size(), 1u) << c.text;
    EXPECT_EQ(host::Proxies()[0].cls, c.cls) << c.text;
    // Taking the proxy also clears the list, which the size check of the next case relies on.
    std::unique_ptr<CSegment> segment = TakeSegment();
    // The base export prints the actual kind.
    EXPECT_EQ(TextOf(segment.get()), c.text);
  }
  // The comma runs the export first and then collects the segment it made.
  std::unique_ptr<CSegment> line = (CSharp_new_LineTo__SWIG_1(1, 2), TakeSegment());
  EXPECT_EQ(Narrow(host::TakeBstr(CSharp_LineTo_ToString(static_cast<kestrel::CLineTo*>(line.get())))),
            "[ LineTo ( 1,2 ) ]");
}

TEST_F(Paths, NullPointsAreRefusedAndNothingIsMade) {
  CPoint a(1, 2);
  CSharp_new_MoveTo__SWIG_0(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CPoint const & type is null");
  // Only the last point is null: every argument is checked, and two good points don't let a
  // half-made curve out.
  CSharp_new_CurveTo__SWIG_0(&a, &a, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CPoint const & type is null");
  EXPECT_TRUE(host::Proxies().empty());
  // The setters refuse a null point and leave the segment as it was.
  CSharp_new_RectSegment__SWIG_1(1, 2, 3, 4);
  std::unique_ptr<CSegment> rect = TakeSegment();
  CSharp_RectSegment_Point_set(static_cast<kestrel::CRectSegment*>(rect.get()), nullptr);
  host::ExpectPending(Kind::ArgumentNull, kNoPoint);
  EXPECT_EQ(TextOf(rect.get()), "[ RectSegment lowerLeft=( 1,2 ), width=3, height=4 ]");
  // A null object is reported with the class's own name, as opposed to a null argument.
  CSharp_MoveTo_Point_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CMoveTo *");
  // The result is a null string, not an empty one, and the error is pending besides.
  EXPECT_EQ(host::TakeBstr(CSharp_Segment_ToString(nullptr)), std::nullopt);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CSegment *");
}

TEST_F(Paths, APointGetterIsAViewWhileVectorsHoldCopies) {
  CSharp_new_CurveToV__SWIG_1(1, 2, 3, 4);
  std::unique_ptr<CSegment> curve = TakeSegment();
  auto* v = static_cast<kestrel::CCurveToV*>(curve.get());
  // The proxy points at the curve's own Point3 member, so it must neither be freed nor be used
  // after the curve is gone.
  CSharp_CurveToV_Point3_get(v);
  ASSERT_EQ(host::Proxies().size(), 1u);
  EXPECT_EQ(host::Proxies()[0].owned, 0);  // a view: .NET frees nothing
  // Taken directly and not with TakeSegment, which would delete a point that lies inside the
  // curve.
  auto* point = static_cast<CPoint*>(host::TakeProxy().object);
  // Writing through the view changes the curve itself, from ( 3,4 ) to ( 30,4 ).
  CSharp_Point_H_set(point, 30);
  EXPECT_EQ(TextOf(curve.get()), "[ CurveToV ( 1,2 ), ( 30,4 ) ]");
  CPoint moved(7, 8);
  CSharp_CurveToV_Point2_set(v, &moved);
  EXPECT_EQ(TextOf(curve.get()), "[ CurveToV ( 7,8 ), ( 30,4 ) ]");

  std::unique_ptr<Segments> vector(CSharp_new_SegmentPtrVector__SWIG_0());
  // Add clones the segment, so the unique_ptr still owns the original and both are freed
  // separately.
  CSharp_SegmentPtrVector_Add(vector.get(), curve.get());
  CPoint zero(0, 0);
  CSharp_CurveToV_Point2_set(v, &zero);  // the vector's element is a copy
  CSharp_SegmentPtrVector_getitem(vector.get(), 0);
  ASSERT_EQ(host::Proxies().size(), 1u);
  // The copy keeps its actual class and is not reduced to a plain segment.
  EXPECT_EQ(host::Proxies()[0].cls, FactoryClass::CurveToV);
  std::unique_ptr<CSegment> read = TakeSegment();
  EXPECT_EQ(TextOf(read.get()), "[ CurveToV ( 7,8 ), ( 30,4 ) ]");
  // getitem copies as well: changing what it returned leaves the vector's element at ( 7,8 ), as
  // the second read shows.
  CSharp_CurveToV_Point2_set(static_cast<kestrel::CCurveToV*>(read.get()), &zero);
  CSharp_SegmentPtrVector_getitem(vector.get(), 0);
  EXPECT_EQ(TextOf(TakeSegment().get()), "[ CurveToV ( 7,8 ), ( 30,4 ) ]");
  // A null entry is refused with one error, and the size stays 1.
  CSharp_SegmentPtrVector_Add(vector.get(), nullptr);
  EXPECT_EQ(host::TakePending().size(), 1u);
  EXPECT_EQ(CSharp_SegmentPtrVector_size(vector.get()), 1u);
}

// ---- paths built and read ----

TEST_F(Paths, EveryAddMemberReadsBackAsItsKind) {
  std::unique_ptr<CPath> path = NewPath();
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(Texts(path.get()), "");  // a new path has no geometry
  EXPECT_EQ(CSharp_Path_PaintOp_get(path.get()), 0);
  CPoint p1(10, 20), p2(30, 40), p3(50.5, 60.25), corner(0, 0);
  CSharp_Path_MoveTo(path.get(), &p1);
  CSharp_Path_AddLine(path.get(), &p2);
  CSharp_Path_AddCurve(path.get(), &p1, &p2, &p3);
  CSharp_Path_AddCurveV(path.get(), &p2, &p3);
  CSharp_Path_AddCurveY(path.get(), &p1, &p3);
  // The negative width is kept as it is; the rectangle is not turned round to a positive size.
  CSharp_Path_AddRect(path.get(), &corner, -100, 50);
  CSharp_Path_ClosePath(path.get());
  EXPECT_EQ(Texts(path.get()),
            "[ MoveTo ( 10,20 ) ]\n[ LineTo ( 30,40 ) ]\n[ CurveTo ( 10,20 ), ( 30,40 ), ( 50.5,60.25 ) ]\n"
            "[ CurveToV ( 30,40 ), ( 50.5,60.25 ) ]\n[ CurveToY ( 10,20 ), ( 50.5,60.25 ) ]\n"
            "[ RectSegment lowerLeft=( 0,0 ), width=-100, height=50 ]\n[ ClosePath ]\n");
  std::unique_ptr<Segments> segments = SegmentsOf(path.get());
  const FactoryClass kinds[] = {FactoryClass::MoveTo,   FactoryClass::LineTo,      FactoryClass::CurveTo,
                                FactoryClass::CurveToV, FactoryClass::CurveToY,    FactoryClass::RectSegment,
                                FactoryClass::ClosePath};
  // The getter of an element reports the derived class, which is what lets .NET wrap it in the
  // right type.
  for (std::size_t i = 0; i < 7; ++i) {
    CSharp_SegmentPtrVector_getitem(segments.get(), static_cast<int>(i));
    ASSERT_EQ(host::Proxies().size(), 1u);
    EXPECT_EQ(host::Proxies()[0].cls, kinds[i]) << i;
    // The result is dropped on purpose. This deletes the copy at once and empties the proxy list
    // for the next round.
    TakeSegment();
  }
  // A null point touches nothing.
  CSharp_Path_AddCurve(path.get(), &p1, nullptr, &p3);
  host::ExpectPending(Kind::ArgumentNull, kNoPoint);
  EXPECT_EQ(SegmentsOf(path.get())->size(), 7u);
  // Paint words: the known bits and any others pass through.
  for (int word : {3, 1, 2, 6, 0, 0x13}) {
    CSharp_Path_PaintOp_set(path.get(), word);
    EXPECT_EQ(CSharp_Path_PaintOp_get(path.get()), word);
  }
}

TEST_F(Paths, ReplacingSegmentsChecksTheListAndTheData) {
  std::unique_ptr<CPath> path = NewPath();
  std::unique_ptr<Segments> empty(CSharp_new_SegmentPtrVector__SWIG_0());
  CSharp_Path_Segments_set(path.get(), empty.get());
  host::ExpectPending(Kind::Application, "A path must contain at least one segment.");
  CSharp_Path_Segments_set(path.get(), nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null std::vector<boost::shared_ptr<CSegment > >");
  // An empty entry is refused before the engine sees anything.
  std::unique_ptr<Segments> holed(CSharp_new_SegmentPtrVector__SWIG_0());
  // A valid entry comes before the hole. The path staying empty proves that the list is checked as
  // a whole before any of it is written.
  holed->push_back(boost::shared_ptr<CSegment>(new kestrel::CMoveTo(1, 2)));
  holed->push_back(nullptr);
  CSharp_Path_Segments_set(path.get(), holed.get());
  EXPECT_EQ(host::TakePending().size(), 1u);
  EXPECT_EQ(Texts(path.get()), "");
  // A close path alone is a list the model takes.
  std::unique_ptr<Segments> close(CSharp_new_SegmentPtrVector__SWIG_0());
  // No MoveTo is demanded in front; the model does not check that the operators make a sensible
  // sequence.
  close->push_back(boost::shared_ptr<CSegment>(new kestrel::CClosePath()));
  CSharp_Path_Segments_set(path.get(), close.get());
  EXPECT_EQ(Texts(path.get()), "[ ClosePath ]\n");
  // Values keep 16.16 precision.
  std::unique_ptr<Segments> fine(CSharp_new_SegmentPtrVector__SWIG_0());
  // 1/3 times 65536 is 21845.33 and is stored as 21845, which reads back as 0.333328. -7.5 is
  // exact in this format, so it is compared without a tolerance.
  fine->push_back(boost::shared_ptr<CSegment>(new kestrel::CLineTo(1.0 / 3, -7.5)));
  CSharp_Path_Segments_set(path.get(), fine.get());
  std::unique_ptr<Segments> read = SegmentsOf(path.get());
  // A cast to a reference throws if the segment is of another kind, so there is no null to check.
  // The reference points into the vector, which must stay alive while it is used.
  const auto& line = dynamic_cast<const kestrel::CLineTo&>(*read->at(0));
  EXPECT_NEAR(line.Point.H, 1.0 / 3, 1.0 / 65536);
  EXPECT_EQ(line.Point.V, -7.5);

  // Data no path holds, through the engine's test hook.
  struct Case {
    // A path is a row of words: an operator code, then its values. The first case is a complete
    // MoveTo followed by code 9, the second starts with a negative code, the third gives a CurveTo
    // five of its six values and the last gives a rectangle three of its four.
    std::vector<kestrel::ASInt32> words;
    const char* message;
  } cases[] = {
      {{0, 0, 0, 9}, "Unknown path operator"},
      {{-1}, "Unknown path operator"},
      {{0, 0, 0, 2, 1, 2, 3, 4, 5}, "Insufficient path data"},
      {{5, 1, 2, 3}, "Insufficient path data"},
  };
  for (const Case& c : cases) {
    // The hook plants the words as the engine's answer for this element, because the engine would
    // not accept them through its normal call.
    kestrel::test::SetRawPathData(path->GetPDEElement(), c.words);
    EXPECT_EQ(CSharp_Path_Segments_get(path.get()), nullptr);
    host::ExpectPending(Kind::Application, c.message);
  }
  // The engine refuses such data itself; setting the data again ends the
  // hook's answer.
  const kestrel::ASInt32 bad[] = {2, 1, 2, 3, 4, 5};
  {
    // The engine is called directly here, without an export around it, so the test opens the
    // exception frame itself. The block closes it again before the next export runs.
    kestrel::EngineExceptionFrame frame;
    // The data is a CurveTo with one value missing. Its size is given in bytes, not in words.
    EXPECT_THROW(kestrel::binding::PDFEditWrite::PathSetData(path->GetPDEElement(), bad, sizeof bad),
                 kestrel::framework::KestrelLibraryError);
  }
  CSharp_Path_Segments_set(path.get(), fine.get());
  EXPECT_EQ(Texts(path.get()), "[ LineTo ( 0.333328,-7.5 ) ]\n");
}

// ---- paths of pages ----

// Each path of a content stream as codes and values, with its paint word;
// clip-only paths (W n) make no path element.
struct StreamPath {
  std::vector<kestrel::ASInt32> codes;
  // The operands of all codes in one run. A MoveTo and a rectangle give the codes 0 and 5 and six
  // values, so comparing values makes sense only once the codes agree.
  std::vector<double> values;
  int paint = 0;
};

// A second, independent reading of the content stream with qpdf's tokenizer, so that the engine's
// result is not compared with itself. Numbers pile up as operands until an operator uses them;
// path operators extend the current path, and a painting operator finishes it.
std::vector<StreamPath> PathsOfStream(const std::string& data) {
  // The codes are those of the engine's path data, so both lists can be compared directly.
  static const std::map<std::string, int> kCodes = {{"m", 0}, {"l", 1}, {"c", 2}, {"v", 3}, {"y", 4}, {"re", 5}, {"h", 6}};
  // Paint words are bits: 1 strokes, 2 fills and 4 selects the even-odd rule. So B* is 1 + 2 + 4 =
  // 7, while n paints nothing and is 0.
  static const std::map<std::string, int> kPaints = {{"S", 1}, {"s", 1}, {"f", 2}, {"F", 2}, {"f*", 6}, {"B", 3},
                                                     {"B*", 7}, {"b", 3}, {"b*", 7}, {"n", 0}};
  auto input = std::make_shared<BufferInputSource>("content", data);
  QPDFTokenizer tokenizer;
  // Makes the end of the data arrive as a token that ends the loop, not as an error.
  tokenizer.allowEOF();
  std::vector<StreamPath> paths;
  StreamPath current;
  std::vector<double> operands;
  bool clip = false;
  for (;;) {
    // The last argument lets bad tokens come back as tokens where the tokenizer would otherwise
    // throw. Whitespace is not reported by default; if it were, it would clear the operands
    // between two numbers.
    QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
    if (token.getType() == QPDFTokenizer::tt_eof) break;
    if (token.getType() == QPDFTokenizer::tt_integer || token.getType() == QPDFTokenizer::tt_real) {
      operands.push_back(std::stod(token.getValue()));
      continue;
    }
    if (token.getType() == QPDFTokenizer::tt_word) {
      const std::string& op = token.getValue();
      if (auto code = kCodes.find(op); code != kCodes.end()) {
        current.codes.push_back(code->second);
        current.values.insert(current.values.end(), operands.begin(), operands.end());
      } else if (op == "W" || op == "W*") {
        // Remembered until the next painting operator, because W itself does not end the path.
        clip = true;
      } else if (auto paint = kPaints.find(op); paint != kPaints.end()) {
        // These three operators close the path before painting, and the engine reports that as a
        // ClosePath segment of its own.
        if (op == "s" || op == "b" || op == "b*") current.codes.push_back(6);
        current.paint = paint->second;
        // A painting operator without a path paints nothing.
        if (!(op == "n" && clip) && !current.codes.empty()) paths.push_back(current);
        // Codes, values and paint word all start afresh, also after a path that was dropped.
        current = StreamPath{};
        clip = false;
      }
      // The bytes after ID are image data. Unless the tokenizer is told to read them as one token,
      // chance letters in them would count as operators.
      if (op == "ID") tokenizer.expectInlineImage(input);
    }
    // Reached by every token that is not a number, so the operands of other operators, like the
    // three of rg, don't run into the next path operator.
    operands.clear();
  }
  return paths;
}

TEST_F(Paths, EachPathOfAPictureReadsAsItsOperators) {
  QPDF pdf;
  pdf.processFile(kPictures);
  // Page indexes start at 0 in qpdf as in the Page call below, so both read the fifth page.
  QPDFPageObjectHelper page = QPDFPageDocumentHelper(pdf).getAllPages().at(4);
  Pl_Buffer buffer("content");
  // Joins the page's content streams into one, because a path may not be looked for in a single
  // stream when a page has several.
  page.pipeContents(&buffer);
  std::unique_ptr<Buffer> bytes(buffer.getBuffer());
  const std::vector<StreamPath> expected =
      PathsOfStream(std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize()));
  // Guards against a hollow success: with a page without paths, the comparison below would have
  // nothing to check.
  ASSERT_GT(expected.size(), 200u);

  Document doc = Open(kPictures);
  std::unique_ptr<CPage> pdPage = Page(doc.get(), 4);
  std::unique_ptr<CContent> content = ContentOf(pdPage.get());
  std::size_t next = 0;
  for (int i = 0; i < CSharp_Content_NumElements_get(content.get()); ++i) {
    CSharp_Content_GetElement(content.get(), i);
    if (host::Proxies().at(0).cls != FactoryClass::Path) {
      // The element is not needed, but its proxy has to be taken, or the next one would not be
      // first in the list.
      TakeElement();
      continue;
    }
    std::unique_ptr<CPath> path = Take<CPath>(FactoryClass::Path);
    // Checked before the index is used, in case the engine finds more paths than the tokenizer
    // did.
    ASSERT_LT(next, expected.size());
    // The index moves on here, so the path numbers in the messages below count from 1.
    const StreamPath& want = expected[next++];
    std::vector<kestrel::ASInt32> words;
    std::unique_ptr<Segments> segments = SegmentsOf(path.get());
    for (const auto& segment : *segments) segment->AppendPathData(words);
    std::vector<kestrel::ASInt32> codes;
    std::vector<double> values;
    // Steps from operator to operator: one word for the code plus its number of values, for
    // example 3 words for a LineTo and 1 for a ClosePath.
    for (std::size_t at = 0; at < words.size(); at += 1 + kestrel::kPathValues[words[at]]) {
      codes.push_back(words[at]);
      // Values are 16.16 fixed point, so 65536 stands for 1.0.
      for (int k = 1; k <= kestrel::kPathValues[words[at]]; ++k) values.push_back(words[at + k] / 65536.0);
    }
    ASSERT_EQ(codes, want.codes) << "path " << next;
    ASSERT_EQ(values.size(), want.values.size());
    // One fixed-point step of tolerance, since the stream's decimals can't all be held exactly.
    for (std::size_t k = 0; k < values.size(); ++k) ASSERT_NEAR(values[k], want.values[k], 1.0 / 65536) << next;
    EXPECT_EQ(CSharp_Path_PaintOp_get(path.get()), want.paint) << "path " << next;
  }
  // Catches paths at the end that the engine left out, which the loop alone would not notice.
  EXPECT_EQ(next, expected.size());
}

TEST_F(Paths, APathBuiltInDotNetIsWrittenWithItsOperatorsAndDrawnInPlace) {
  // Starts with an empty content stream, so everything drawn comes from the three added paths.
  const std::string file = Made("built.pdf", "");
  const std::string expected =
      Made("expected.pdf", "100 100 m 300 100 l 300 300 200 350 100 300 c h f 350 400 100 50 re S "
                           "400 500 m 450 600 500 500 v 550 600 600 500 y S");
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    CPoint a(100, 100), b(300, 100), c1(300, 300), c2(200, 350), c3(100, 300), corner(350, 400);
    std::unique_ptr<CPath> shape = NewPath();
    CSharp_Path_MoveTo(shape.get(), &a);
    CSharp_Path_AddLine(shape.get(), &b);
    CSharp_Path_AddCurve(shape.get(), &c1, &c2, &c3);
    CSharp_Path_ClosePath(shape.get());
    CSharp_Path_PaintOp_set(shape.get(), 2);
    std::unique_ptr<CPath> box = NewPath();
    CSharp_Path_AddRect(box.get(), &corner, 100, 50);
    CSharp_Path_PaintOp_set(box.get(), 1);
    std::unique_ptr<CPath> curves = NewPath();
    std::unique_ptr<Segments> segments(CSharp_new_SegmentPtrVector__SWIG_0());
    // This path is filled through a segment vector and not with the Add members, so that both ways
    // of building one reach the file.
    segments->push_back(boost::shared_ptr<CSegment>(new kestrel::CMoveTo(400, 500)));
    segments->push_back(boost::shared_ptr<CSegment>(new kestrel::CCurveToV(450, 600, 500, 500)));
    segments->push_back(boost::shared_ptr<CSegment>(new kestrel::CCurveToY(550, 600, 600, 500)));
    CSharp_Path_Segments_set(curves.get(), segments.get());
    CSharp_Path_PaintOp_set(curves.get(), 1);
    // Elements are added in painting order. The export takes the base class pointer, hence the
    // upcast; the unique_ptrs keep their wrappers and free them at the end of the block.
    for (CPath* path : {shape.get(), box.get(), curves.get()}) {
      CSharp_Content_AddElement__SWIG_0(content.get(), CSharp_PathUpcast(path));
    }
    // Brings the changed element list into the page's content stream. It has to come before Save,
    // which would otherwise write the page as it was.
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 0, file);  // an update
    ASSERT_TRUE(host::NoPending());
  }
  // The block above has ended, so the document is closed before other readers open the same file.
  EXPECT_TRUE(QpdfCheck(file));
  QPDF pdf;
  pdf.processFile(file.c_str());
  Pl_Buffer buffer("content");
  QPDFPageDocumentHelper(pdf).getAllPages().at(0).pipeContents(&buffer);
  std::unique_ptr<Buffer> bytes(buffer.getBuffer());
  const std::string written(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
  // Looks for each path's operators as one unbroken piece of text, with its paint operator last.
  // What is written between the paths is left open.
  for (const char* ops : {"100 100 m\n300 100 l\n300 300 200 350 100 300 c\nh\nf\n", "350 400 100 50 re\nS\n",
                          "400 500 m\n450 600 500 500 v\n550 600 600 500 y\nS\n"}) {
    EXPECT_NE(written.find(ops), std::string::npos) << ops << "\nin\n" << written;
  }
  ExpectDrawnAlike(file, expected);
  // The update reopens with the paths.
  Document reopened = Open(file);
  std::unique_ptr<CPage> page = Page(reopened.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  ASSERT_EQ(CSharp_Content_NumElements_get(content.get()), 3);
  EXPECT_EQ(Texts(PathAt(content.get(), 1).get()), "[ RectSegment lowerLeft=( 350,400 ), width=100, height=50 ]\n");
}

TEST_F(Paths, EditingOneSegmentChangesOnlyThatPath) {
  const char squares[] = "1 0 0 rg 10 10 100 100 re f 0 1 0 rg 200 10 m 300 10 l 300 110 l 200 110 l s "
                         "0 0 1 rg 400 10 100 100 re f";
  const std::string file = Made("edit.pdf", squares);
  // The same page with one corner at y = 60 where it was 110. The closing s is spelled h S, which
  // draws the same.
  const std::string expected = Made("expected.pdf",
                                    "1 0 0 rg 10 10 100 100 re f 0 1 0 rg 200 10 m 300 10 l 300 60 l 200 110 l h S "
                                    "0 0 1 rg 400 10 100 100 re f");
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    // Color operators such as rg make no element, so the three shapes are elements 0, 1 and 2.
    std::unique_ptr<CPath> middle = PathAt(content.get(), 1);
    // s reads as its close path and a stroke.
    EXPECT_EQ(Texts(middle.get()),
              "[ MoveTo ( 200,10 ) ]\n[ LineTo ( 300,10 ) ]\n[ LineTo ( 300,110 ) ]\n[ LineTo ( 200,110 ) ]\n"
              "[ ClosePath ]\n");
    EXPECT_EQ(CSharp_Path_PaintOp_get(middle.get()), 1);
    std::unique_ptr<Segments> segments = SegmentsOf(middle.get());
    // This changes the vector's segment, not the path. The next line writes the whole list back,
    // and without it the page would stay as it was.
    dynamic_cast<kestrel::CLineTo&>(*segments->at(2)).Point.V = 60;
    CSharp_Path_Segments_set(middle.get(), segments.get());
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 1, file);
    ASSERT_TRUE(host::NoPending());
  }
  ExpectDrawnAlike(file, expected);
  Document reopened = Open(file);
  std::unique_ptr<CPage> page = Page(reopened.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  // The neighbours are read from the saved file, to show that rewriting the page left their
  // geometry alone.
  EXPECT_EQ(Texts(PathAt(content.get(), 0).get()), "[ RectSegment lowerLeft=( 10,10 ), width=100, height=100 ]\n");
  EXPECT_EQ(Texts(PathAt(content.get(), 2).get()), "[ RectSegment lowerLeft=( 400,10 ), width=100, height=100 ]\n");
}

TEST_F(Paths, TheFactoryAndClonesMakePaths) {
  std::unique_ptr<CPath> path = NewPath();
  CPoint corner(1, 2);
  CSharp_Path_AddRect(path.get(), &corner, 3, 4);
  // 3 combines two flags that exclude each other. The clone is refused, so no proxy is left for
  // the next Take.
  CSharp_Path_Clone__SWIG_1(path.get(), 3);
  host::ExpectPending(Kind::Application, "NoGraphicState and CopyClipping may not be specified together");
  CSharp_Path_Clone__SWIG_0(path.get());
  std::unique_ptr<CPath> copy = Take<CPath>(FactoryClass::Path);
  ASSERT_NE(copy, nullptr);
  // The clone has an engine element of its own. Closing the copy therefore leaves the source with
  // its single rectangle.
  EXPECT_NE(copy->GetPDEElement(), path->GetPDEElement());
  CSharp_Path_ClosePath(copy.get());
  EXPECT_EQ(SegmentsOf(path.get())->size(), 1u);
  // Through the element's own clone it is a Path as well.
  CSharp_Element_Clone__SWIG_0(CSharp_PathUpcast(path.get()));
  EXPECT_NE(Take<CPath>(FactoryClass::Path), nullptr);
  // After disposal every member fails in the guard.
  CSharp_Path_DisposeChildren(path.get());
  CSharp_Path_ClosePath(path.get());
  EXPECT_EQ(host::TakePending().size(), 1u);
}

TEST_F(Paths, APathCarriesTheGraphicStateItIsGiven) {
  std::unique_ptr<CPath> plain = NewPath();
  CSharp_Path_GraphicState_get(plain.get());
  std::unique_ptr<kestrel::CGraphicState> state = Take<kestrel::CGraphicState>(FactoryClass::GraphicState);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(CSharp_GraphicState_Width_get(state.get()), 1);  // the default state
  CSharp_Path_GraphicState_set(plain.get(), nullptr);
  host::ExpectPending(Kind::Application, "Attempt to set null GraphicState");
  CSharp_new_Path__SWIG_1(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CGraphicState const & type is null");

  const std::string file = Made("state.pdf", "");
  const std::string expected = Made("expected.pdf", "12 w 100 100 m 500 100 l S");
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    // The state read from the first path serves as a template for the second one. Its width goes
    // from the default 1 to 12.
    CSharp_GraphicState_Width_set(state.get(), 12);
    CSharp_new_Path__SWIG_1(state.get());
    std::unique_ptr<CPath> line = Take<CPath>(FactoryClass::Path);
    ASSERT_NE(line, nullptr);
    // The state is changed after the path was made from it. If the path shared the state, it would
    // read 40 below and draw a wider line than the expected file.
    CSharp_GraphicState_Width_set(state.get(), 40);  // the path keeps no link to the state
    CPoint from(100, 100), to(500, 100);
    CSharp_Path_MoveTo(line.get(), &from);
    CSharp_Path_AddLine(line.get(), &to);
    CSharp_Path_PaintOp_set(line.get(), 1);
    CSharp_Content_AddElement__SWIG_0(content.get(), CSharp_PathUpcast(line.get()));
    CSharp_Path_GraphicState_get(line.get());
    std::unique_ptr<kestrel::CGraphicState> read = Take<kestrel::CGraphicState>(FactoryClass::GraphicState);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(CSharp_GraphicState_Width_get(read.get()), 12);
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 1, file);
    ASSERT_TRUE(host::NoPending());
  }
  ExpectDrawnAlike(file, expected);
}

// ---- clips ----

TEST_F(Paths, ClipsListTheirElementsAtTheirPositions) {
  CSharp_new_Clip();
  std::unique_ptr<CClip> clip = Take<CClip>(FactoryClass::Clip);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(CSharp_Clip_NumElements(clip.get()), 0);
  EXPECT_EQ(Narrow(host::TakeBstr(CSharp_Clip_ToString(clip.get()))), "");
  std::vector<std::unique_ptr<CPath>> paths;
  for (int i = 0; i < 5; ++i) {
    paths.push_back(NewPath());
    // Each rectangle's left edge is its index, which lets order() below spell out the clip's
    // contents as digits.
    CPoint corner(i, 0);
    CSharp_Path_AddRect(paths.back().get(), &corner, 1, 1);
  }
  auto add = [&](int i) { return CSharp_PathUpcast(paths[i].get()); };
  // Step by step the contents are 0, then 10, then 210, then 2103 and at last 21403. An insertion
  // pushes the element at its position, and those behind it, back by one.
  CSharp_Clip_AddElement__SWIG_1(clip.get(), add(0));     // first
  CSharp_Clip_AddElement__SWIG_1(clip.get(), add(1));     // first again
  CSharp_Clip_AddElement__SWIG_0(clip.get(), add(2), 0);  // the same position
  CSharp_Clip_AddElement__SWIG_0(clip.get(), add(3), 3);  // at index 3
  CSharp_Clip_AddElement__SWIG_0(clip.get(), add(4), 2);  // at index 2
  ASSERT_TRUE(host::NoPending());
  auto order = [&] {
    std::string lefts;
    for (int i = 0; i < CSharp_Clip_NumElements(clip.get()); ++i) {
      // The clip hands out a new wrapper on each call. Take frees it at the end of the round, so
      // these reads leave no references that would upset the counts below.
      CSharp_Clip_GetElement(clip.get(), i);
      std::unique_ptr<CPath> path = Take<CPath>(FactoryClass::Path);
      // SegmentsOf returns a temporary vector, which lives until the end of this statement, long
      // enough for the reference into it. A path that doesn't have exactly one segment adds -1 and
      // spoils the expected text.
      lefts += std::to_string(static_cast<int>(SegmentsOf(path.get())->size() == 1
                                                   ? dynamic_cast<kestrel::CRectSegment&>(*SegmentsOf(path.get())->at(0)).Point.H
                                                   : -1));
    }
    return lefts;
  };
  EXPECT_EQ(order(), "21403");
  // Index 1 is the digit 1 of 21403, which leaves 2403.
  CSharp_Clip_RemoveElements__SWIG_0(clip.get(), 1);
  EXPECT_EQ(order(), "2403");
  CSharp_Clip_RemoveElements__SWIG_1(clip.get(), 1, 2);
  EXPECT_EQ(order(), "23");
  // The clip has two elements left, so this range goes past its end and the engine refuses it.
  CSharp_Clip_RemoveElements__SWIG_1(clip.get(), 1, 5);
  ExpectEngineError(kestrel::kErrCosRange);
  CSharp_Clip_AddElement__SWIG_0(clip.get(), add(0), 9);
  ExpectEngineError(kestrel::kErrCosRange);
  CSharp_Clip_AddElement__SWIG_1(clip.get(), nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CElement const & type is null");
  // The clip holds a reference on each element it holds.
  EXPECT_EQ(kestrel::test::ContentObjectReferences(paths[2]->GetPDEElement()), 2);
  EXPECT_EQ(kestrel::test::ContentObjectReferences(paths[0]->GetPDEElement()), 1);

  // A clone holds copies; it lives on when its source is disposed.
  CSharp_Clip_Clone(clip.get());
  std::unique_ptr<CClip> clone = Take<CClip>(FactoryClass::Clip);
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone->GetPDEClip(), clip->GetPDEClip());
  CSharp_Clip_DisposeChildren(clip.get());
  // The call returns 0 because it failed, not because the clip is empty; the pending error tells
  // the two apart.
  EXPECT_EQ(CSharp_Clip_NumElements(clip.get()), 0);
  EXPECT_EQ(host::TakePending().size(), 1u);  // the guard's error reaches .NET
  EXPECT_EQ(CSharp_Clip_NumElements(clone.get()), 2);
  // Disposing the clip gave its reference back. The clone adds none here, since it holds copies of
  // the elements and not the elements themselves.
  EXPECT_EQ(kestrel::test::ContentObjectReferences(paths[2]->GetPDEElement()), 1);
}

TEST_F(Paths, AClippedImageCarriesItsClipAndShowsWholeWithoutIt) {
  const std::string stream = "q 0 0 100 100 re W n 200 0 0 200 0 0 cm /Im0 Do Q";
  const std::string file = Made("clipped.pdf", stream);
  const std::string whole = Made("whole.pdf", "q 200 0 0 200 0 0 cm /Im0 Do Q");
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    // The clipping rectangle makes no element of its own; it is reachable only through the image's
    // clip.
    ASSERT_EQ(CSharp_Content_NumElements_get(content.get()), 1);
    std::unique_ptr<CElement> image = ElementAt(content.get(), 0);
    std::unique_ptr<CClip> clip = ClipOf(image.get());
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(CSharp_Clip_NumElements(clip.get()), 1);
    CSharp_Clip_GetElement(clip.get(), 0);
    std::unique_ptr<CPath> path = Take<CPath>(FactoryClass::Path);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(Texts(path.get()), "[ RectSegment lowerLeft=( 0,0 ), width=100, height=100 ]\n");
    // Nothing is painted by a clip path. Its paint word carries the winding rule instead, and 0
    // stands for W.
    EXPECT_EQ(CSharp_Path_PaintOp_get(path.get()), 0);  // nonzero winding
    // Null removes the clip, after which the getter makes no proxy and raises no error.
    CSharp_Element_Clip_set(image.get(), nullptr);
    EXPECT_EQ(ClipOf(image.get()), nullptr);
    EXPECT_TRUE(host::Proxies().empty());
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 0, file);
    ASSERT_TRUE(host::NoPending());
  }
  ExpectDrawnAlike(file, whole);
}

TEST_F(Paths, AClipBuiltInDotNetIsWrittenAroundWhatItClips) {
  const std::string file = Made("clip.pdf", "0 0 1 rg 100 100 200 200 re f 1 0 0 rg 400 100 100 100 re f");
  const std::string expected = Made("expected.pdf",
                                    "q 150 150 50 50 re 170 150 m 300 300 l 150 300 l h W* n 0 0 1 rg 100 100 200 200 re f Q "
                                    "1 0 0 rg 400 100 100 100 re f");
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::unique_ptr<CPath> square = PathAt(content.get(), 0);
    EXPECT_EQ(ClipOf(square.get()), nullptr);
    CSharp_new_Clip();
    std::unique_ptr<CClip> clip = Take<CClip>(FactoryClass::Clip);
    std::unique_ptr<CPath> shape = NewPath();
    std::unique_ptr<Segments> segments(CSharp_new_SegmentPtrVector__SWIG_0());
    // A square and a triangle that overlap and run in the same direction. In the overlap the
    // winding number is 2, so the even-odd rule cuts it out while the nonzero rule would keep it.
    // A lost rule would therefore show in the drawing.
    segments->push_back(boost::shared_ptr<CSegment>(new kestrel::CRectSegment(150, 150, 50, 50)));
    segments->push_back(boost::shared_ptr<CSegment>(new kestrel::CMoveTo(170, 150)));
    segments->push_back(boost::shared_ptr<CSegment>(new kestrel::CLineTo(300, 300)));
    segments->push_back(boost::shared_ptr<CSegment>(new kestrel::CLineTo(150, 300)));
    segments->push_back(boost::shared_ptr<CSegment>(new kestrel::CClosePath()));
    CSharp_Path_Segments_set(shape.get(), segments.get());
    CSharp_Path_PaintOp_set(shape.get(), kestrel::kPaintEvenOdd);  // clips by the even-odd rule
    CSharp_Clip_AddElement__SWIG_1(clip.get(), CSharp_PathUpcast(shape.get()));
    // The clip is attached to the blue square only, so the red one must come out whole.
    CSharp_Element_Clip_set(CSharp_PathUpcast(square.get()), clip.get());
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 0, file);
    ASSERT_TRUE(host::NoPending());
    // The element's clip reads back as the path it was given, with its rule.
    std::unique_ptr<CClip> read = ClipOf(square.get());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(CSharp_Clip_NumElements(read.get()), 1);
    CSharp_Clip_GetElement(read.get(), 0);
    std::unique_ptr<CPath> rule = Take<CPath>(FactoryClass::Path);
    // Read from the element still in memory, so this checks the engine's clip and not the saved
    // file.
    EXPECT_EQ(CSharp_Path_PaintOp_get(rule.get()), kestrel::kPaintEvenOdd);
    EXPECT_EQ(SegmentsOf(rule.get())->size(), 5u);
    // A clip of an element that clips that element by itself holds no
    // engine object for ever (the fixture counts them).
    CSharp_Clip_AddElement__SWIG_1(read.get(), CSharp_PathUpcast(square.get()));
    CSharp_Element_Clip_set(CSharp_PathUpcast(square.get()), read.get());
    EXPECT_NE(ClipOf(square.get()), nullptr);
  }
  ExpectDrawnAlike(file, expected);
}

TEST_F(Paths, OnlyPathsAndTextsClip) {
  const std::string file = Made("kinds.pdf", "q 200 0 0 200 0 0 cm /Im0 Do Q");
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  std::unique_ptr<CElement> image = ElementAt(content.get(), 0);
  CSharp_new_Clip();
  std::unique_ptr<CClip> clip = Take<CClip>(FactoryClass::Clip);
  // An image can be an element of a page but not of a clip. The engine refuses it, and the clip
  // stays empty.
  CSharp_Clip_AddElement__SWIG_1(clip.get(), image.get());
  ExpectEngineError(kestrel::kErrNotContent);
  EXPECT_EQ(CSharp_Clip_NumElements(clip.get()), 0);
}

}  // namespace
