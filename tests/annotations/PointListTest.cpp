// Polygon, polyline and ink annotations through the exports: vertices and
// scribbles as qpdf reads them after an update, their appearance streams,
// their drawing by pdftoppm with nothing cut at "Rect", and feature levels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <set>
#include <sstream>

#include "model/binding/EngineCalls.h"
#include "tests/annotations/AnnotationSupport.h"

namespace {

using namespace annottest;
using kestrel::CForm;
using kestrel::CInkAnnotation;
using kestrel::CPoint;
using kestrel::CPolygonAnnotation;
using kestrel::CPolyLineAnnotation;
using Points = std::vector<CPoint>;

// The exports' exact wording, as the getter and GenerateAppearance both leave it pending; a
// changed message must be changed here too.
constexpr char kBadVertices[] = "Error reading annotation vertices, possibly invalid.";
constexpr char kBadInkList[] = "Error reading annotation inklist, possibly invalid.";

// The entries in extra are pasted in as raw PDF syntax. "Rect" is fixed at the unit square, so
// later checks for a right edge of 1, or for [0 0 1 1], show that generating an appearance left it
// alone.
std::string Dict(const std::string& subtype, const std::string& extra) {
  return "<< /Type /Annot /Subtype /" + subtype + " /Rect [0 0 1 1] " + extra + " >>";
}

// Rounds to the nearest 1/65536, the step in which coordinates come back. 0.1 * 65536 is 6553.6,
// so it becomes 6554 / 65536, about 0.100006; whole numbers come through unchanged.
double Fixed(double value) { return std::round(value * 65536) / 65536; }

// Null and an empty vector both give an empty list here, so a getter that wrongly returns null
// fails the comparison instead of crashing. Where the two must be told apart, the tests look at
// the pointer itself.
std::vector<std::pair<double, double>> Pairs(const Points* points) {
  std::vector<std::pair<double, double>> pairs;
  if (points == nullptr) return pairs;
  for (const CPoint& p : *points) pairs.emplace_back(p.H, p.V);
  return pairs;
}

// Takes a returned vector; null stays null.
std::unique_ptr<Points> Own(Points* points) { return std::unique_ptr<Points>(points); }

// The exports the twins share, for one of them.
template <class C>
struct VertexExports {
  const char* subtype;
  const char* cls;
  // The kind under which a made or read annotation is handed to the host. The tests fetch it with
  // Take right after the call and ignore what the call returns.
  FactoryClass factory;
  int (*make)(CPage*, CRect*, Points*);
  // The last argument is the position among the page's annotations; 0 puts the new one first and
  // moves the others up by one.
  int (*makeAt)(CPage*, CRect*, Points*, int);
  // Returns a vector that the caller must delete, hence the Own around the calls that succeed, or
  // null with an error pending.
  Points* (*get)(C*);
  void (*set)(C*, Points*);
  // Returns 0 when it fails with an error pending; on success the form is fetched from the host.
  int (*generate)(C*);
};

// The primary template has no body, so a class without a specialization below compiles but does
// not link. The specializations have to stand before CheckVertices is instantiated with their
// class.
template <class C>
kestrel::CAnnotation* Upcast(C* annot);
template <>
kestrel::CAnnotation* Upcast(CPolygonAnnotation* annot) { return CSharp_PolygonAnnotationUpcast(annot); }
template <>
kestrel::CAnnotation* Upcast(CPolyLineAnnotation* annot) { return CSharp_PolyLineAnnotationUpcast(annot); }

// Runs one twin through its refusals, a fresh annotation, three read from a file and an update,
// then reads the result back with qpdf. Everything that differs between the twins comes in through
// x, so a check added here holds for both.
template <class C>
void CheckVertices(const VertexExports<C>& x, const std::string& file) {
  const std::string name = x.subtype;
  // Three inputs: an array with an odd count, a number in place of the array, and that same number
  // with a border width of 0. Of the five numbers in the first, 20 has no partner and is dropped.
  MakeFile(file, {{Dict(name, "/Vertices [0 0 10 10 20]"), Dict(name, "/Vertices 5"),
                   Dict(name, "/Vertices 5 /BS << /W 0 >>")}});
  {
    // The block closes the document before the file is read back. The page and annotations are
    // declared after doc and so are destroyed before it; keep that order when adding objects.
    Document doc = Open(file);
    std::unique_ptr<CPage> p = Page(doc.get(), 0);
    CRect rect(10, 10, 60, 60);
    Points one{{1, 2}};
    // The checks run page, rect, vector, then the count.
    x.make(nullptr, nullptr, nullptr);
    host::ExpectPending(Kind::ArgumentNull, "CPage & type is null");
    // The vector is null as well, so the message shows which argument is looked at first.
    x.make(p.get(), nullptr, nullptr);
    host::ExpectPending(Kind::ArgumentNull, "CRect const & type is null");
    x.makeAt(p.get(), &rect, nullptr, 0);
    host::ExpectPending(Kind::ArgumentNull, "std::vector<CPoint > const & type is null");
    // One point gets past the null checks and reaches the count, which must be at least 2. The
    // variant with a position has to refuse it in the same way.
    x.make(p.get(), &rect, &one);
    host::ExpectPending(Kind::Application, "Cannot create a " + name + "Annotation with less than 2 vertices.");
    x.makeAt(p.get(), &rect, &one, 0);
    host::ExpectPending(Kind::Application, "Cannot create a " + name + "Annotation with less than 2 vertices.");
    // The refused calls must not have left a half-made annotation on the page; it still has the
    // three from the file.
    EXPECT_EQ(CSharp_Page_NumAnnotations_get(p.get()), 3);

    Points made{{0.1, 0.2}, {30, 40}};
    // Inserted at 0, so the file's annotations are at 1, 2 and 3 from here on, both in the calls
    // below and in the read back.
    x.makeAt(p.get(), &rect, &made, 0);
    std::unique_ptr<C> fresh = Take<C>(x.factory);
    ASSERT_NE(fresh, nullptr);
    // The upcast must give the same address, since the comparison is made on untyped pointers.
    EXPECT_EQ(static_cast<void*>(Upcast(fresh.get())), static_cast<void*>(fresh.get()));
    EXPECT_EQ(Pairs(Own(x.get(fresh.get())).get()),
              (std::vector<std::pair<double, double>>{{Fixed(0.1), Fixed(0.2)}, {30, 40}}));
    // Guards the check above: were 0.1 a multiple of 1/65536, that check could not tell a rounded
    // value from an unrounded one.
    EXPECT_NE(Fixed(0.1), 0.1);

    // Read from the file: by pairs, or an error when no array.
    CSharp_Page_GetAnnotation(p.get(), 1);
    std::unique_ptr<C> odd = Take<C>(x.factory);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(Pairs(Own(x.get(odd.get())).get()), (std::vector<std::pair<double, double>>{{0, 0}, {10, 10}}));
    Points three{{1, 1}, {2, 2}, {3, 3}};
    Points five{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
    // A longer list goes in first, so that setting three points shows the old ones are replaced:
    // with points four and five left behind, the size would be 5.
    x.set(odd.get(), &five);
    x.set(odd.get(), &three);
    EXPECT_EQ(Own(x.get(odd.get()))->size(), 3u);
    CSharp_Page_GetAnnotation(p.get(), 2);
    std::unique_ptr<C> broken = Take<C>(x.factory);
    EXPECT_EQ(x.get(broken.get()), nullptr);
    host::ExpectPending(Kind::Application, kBadVertices);
    EXPECT_EQ(x.generate(broken.get()), 0);
    host::ExpectPending(Kind::Application, kBadVertices);
    // The failed call must not have handed the host a form.
    EXPECT_TRUE(host::Proxies().empty());
    CSharp_Page_GetAnnotation(p.get(), 3);
    std::unique_ptr<C> thin = Take<C>(x.factory);
    // Width 0 reads no vertices and draws nothing; "Rect" stays.
    x.generate(thin.get());
    std::unique_ptr<CForm> empty = Take<CForm>(FactoryClass::Form);
    ASSERT_NE(empty, nullptr);
    CSharp_Form_Content_get(empty.get());
    // Take's result is a temporary that lives to the end of this statement, long enough for the
    // count to be read.
    EXPECT_EQ(CSharp_Content_NumElements_get(Take<CContent>(FactoryClass::Content).get()), 0);
    EXPECT_EQ(thin->GetRect().URx, 1);
    ASSERT_TRUE(host::NoPending());
    Points none;
    // The setter takes an empty vector although the constructors ask for two points. The null
    // after it is refused and changes nothing, so the number 5 ends up as an empty array in the
    // saved file.
    x.set(thin.get(), &none);
    x.set(thin.get(), nullptr);
    host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null std::vector<CPoint >");
    x.generate(nullptr);
    host::ExpectPending(Kind::ArgumentNull, std::string("Attempt to dereference null ") + x.cls + " const *");
    x.get(nullptr);
    host::ExpectPending(Kind::ArgumentNull, std::string("Attempt to dereference null ") + x.cls + " *");
    Save(doc.get(), 0, file);  // an update
    ASSERT_TRUE(host::NoPending());
  }
  Read read = ReadBack(file, 0);
  ASSERT_EQ(read.annots.size(), 4u);
  QPDFObjectHandle made = read.annots.at(0).getObjectHandle();
  EXPECT_EQ(made.getKey("/Subtype").getName(), "/" + name);
  // Two points make one flat array of four numbers, x before y, so the last is the 40 of {30, 40}.
  const std::vector<double> numbers = Numbers(made.getKey("/Vertices"));
  ASSERT_EQ(numbers.size(), 4u);
  EXPECT_NEAR(numbers[0], 0.1, 1.0 / 65536);
  EXPECT_EQ(numbers[3], 40);
  // Only the subtype, "Rect" and "Vertices": no color, border or endings.
  EXPECT_EQ(made.getKeys(), (std::set<std::string>{"/Type", "/Subtype", "/Rect", "/Vertices"}));
  EXPECT_EQ(Numbers(read.annots.at(1).getObjectHandle().getKey("/Vertices")), (std::vector<double>{1, 1, 2, 2, 3, 3}));
  QPDFObjectHandle emptied = read.annots.at(3).getObjectHandle().getKey("/Vertices");
  EXPECT_TRUE(emptied.isArray() && emptied.getArrayNItems() == 0);
  EXPECT_TRUE(QpdfCheck(file));
}

TEST_F(AnnotationTest, PolygonAndPolyLineVerticesAreWrittenWholeAndReadByPairs) {
  CheckVertices<CPolygonAnnotation>(
      {"Polygon", "CPolygonAnnotation", FactoryClass::PolygonAnnotation, &CSharp_new_PolygonAnnotation__SWIG_0,
       &CSharp_new_PolygonAnnotation__SWIG_1, &CSharp_PolygonAnnotation_Vertices_get,
       &CSharp_PolygonAnnotation_Vertices_set, &CSharp_PolygonAnnotation_GenerateAppearance},
      dir.File("polygon.pdf"));
  // The second run writes to a file of its own, and only the names and exports differ.
  CheckVertices<CPolyLineAnnotation>(
      {"PolyLine", "CPolyLineAnnotation", FactoryClass::PolyLineAnnotation, &CSharp_new_PolyLineAnnotation__SWIG_0,
       &CSharp_new_PolyLineAnnotation__SWIG_1, &CSharp_PolyLineAnnotation_Vertices_get,
       &CSharp_PolyLineAnnotation_Vertices_set, &CSharp_PolyLineAnnotation_GenerateAppearance},
      dir.File("polyline.pdf"));
}

TEST_F(AnnotationTest, PolyLineEndingStylesAreWrittenWhole) {
  const std::string file = dir.File("endings.pdf");
  // The first has no "LE" at all, the second a number where an array belongs. Both read as style
  // 9, without an error.
  MakeFile(file, {{Dict("PolyLine", "/Vertices [0 0 10 10]"), Dict("PolyLine", "/Vertices [0 0 10 10] /LE 4")}});
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> p = Page(doc.get(), 0);
    CSharp_Page_GetAnnotation(p.get(), 0);
    std::unique_ptr<CPolyLineAnnotation> plain = Take<CPolyLineAnnotation>(FactoryClass::PolyLineAnnotation);
    CSharp_Page_GetAnnotation(p.get(), 1);
    std::unique_ptr<CPolyLineAnnotation> odd = Take<CPolyLineAnnotation>(FactoryClass::PolyLineAnnotation);
    ASSERT_TRUE(plain && odd);
    EXPECT_EQ(CSharp_PolyLineAnnotation_StartPointEndingStyle_get(plain.get()), 9);
    EXPECT_EQ(CSharp_PolyLineAnnotation_EndPointEndingStyle_get(odd.get()), 9);
    // Only the end is set, yet "LE" holds a pair: the start that was never set is written as
    // "None", giving [/None /OpenArrow].
    CSharp_PolyLineAnnotation_EndPointEndingStyle_set(plain.get(), 3);
    EXPECT_EQ(CSharp_PolyLineAnnotation_EndPointEndingStyle_get(plain.get()), 3);
    // Style 12 is accepted without an error and written as "None", while 7 beside it is written as
    // "ReverseClosedArrow". The old number in "LE" gives way to a whole array.
    CSharp_PolyLineAnnotation_StartPointEndingStyle_set(odd.get(), 12);
    CSharp_PolyLineAnnotation_EndPointEndingStyle_set(odd.get(), 7);
    CSharp_PolyLineAnnotation_StartPointEndingStyle_get(nullptr);
    host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CPolyLineAnnotation *");
    Save(doc.get(), 0, file);
    ASSERT_TRUE(host::NoPending());
  }
  Read read = ReadBack(file, 0);
  // An item that is no name becomes "?", so a wrong type shows up in the comparison below.
  auto names = [](QPDFObjectHandle array) {
    std::vector<std::string> out;
    for (auto& item : array.aitems()) out.push_back(item.isName() ? item.getName() : "?");
    return out;
  };
  EXPECT_EQ(names(read.annots.at(0).getObjectHandle().getKey("/LE")),
            (std::vector<std::string>{"/None", "/OpenArrow"}));
  EXPECT_EQ(names(read.annots.at(1).getObjectHandle().getKey("/LE")),
            (std::vector<std::string>{"/None", "/ReverseClosedArrow"}));
}

TEST_F(AnnotationTest, InkScribblesAreAddedReadCountedAndRemoved) {
  const std::string file = dir.File("ink.pdf");
  // The first list mixes an odd count, a bare number and a single number; the other two have no
  // list, with and without a border width to draw.
  MakeFile(file, {{Dict("Ink", "/InkList [[1 2 3 4 5] 7 [8]]"), Dict("Ink", "/InkList 5"),
                   Dict("Ink", "/InkList 5 /BS << /W 0 >>")}});
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> p = Page(doc.get(), 0);
    CRect rect(10, 10, 60, 60);
    CSharp_new_InkAnnotation__SWIG_0(nullptr, &rect);
    host::ExpectPending(Kind::ArgumentNull, "CPage & type is null");
    CSharp_new_InkAnnotation__SWIG_1(p.get(), nullptr, 0);
    host::ExpectPending(Kind::ArgumentNull, "CRect const & type is null");
    CSharp_new_InkAnnotation__SWIG_0(p.get(), &rect);
    std::unique_ptr<CInkAnnotation> ink = Take<CInkAnnotation>(FactoryClass::InkAnnotation);
    ASSERT_NE(ink, nullptr);
    EXPECT_EQ(static_cast<void*>(CSharp_InkAnnotationUpcast(ink.get())), static_cast<void*>(ink.get()));
    // A new annotation has no scribbles, and asking for one gives null with no error pending.
    EXPECT_EQ(CSharp_InkAnnotation_NumScribbles_get(ink.get()), 0);
    EXPECT_EQ(CSharp_InkAnnotation_GetScribble(ink.get(), 0), nullptr);
    Points stroke{{10, 20}, {30, 40.3}}, none;
    CSharp_InkAnnotation_AddScribble(ink.get(), &stroke);
    // An empty scribble is still an entry: it counts, reads back as an empty vector instead of
    // null, and is saved as an empty array.
    CSharp_InkAnnotation_AddScribble(ink.get(), &none);
    EXPECT_EQ(CSharp_InkAnnotation_NumScribbles_get(ink.get()), 2);
    EXPECT_EQ(Pairs(Own(CSharp_InkAnnotation_GetScribble(ink.get(), 0)).get()),
              (std::vector<std::pair<double, double>>{{10, 20}, {30, Fixed(40.3)}}));
    EXPECT_TRUE(Own(CSharp_InkAnnotation_GetScribble(ink.get(), 1))->empty());
    // With two scribbles the valid positions are 0 and 1. One past the end and a negative one are
    // ignored without an error, by the getter as well as by the removal.
    for (int outside : {2, -1}) {
      EXPECT_EQ(CSharp_InkAnnotation_GetScribble(ink.get(), outside), nullptr) << outside;
      CSharp_InkAnnotation_RemoveScribble(ink.get(), outside);
    }
    EXPECT_EQ(CSharp_InkAnnotation_NumScribbles_get(ink.get()), 2);
    ASSERT_TRUE(host::NoPending());

    // Read from the file: pairs up to the odd number; a scribble that is
    // no array holds nothing.
    CSharp_Page_GetAnnotation(p.get(), 0);
    std::unique_ptr<CInkAnnotation> read = Take<CInkAnnotation>(FactoryClass::InkAnnotation);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Pairs(Own(CSharp_InkAnnotation_GetScribble(read.get(), 0)).get()),
              (std::vector<std::pair<double, double>>{{1, 2}, {3, 4}}));
    EXPECT_TRUE(Own(CSharp_InkAnnotation_GetScribble(read.get(), 1))->empty());
    // Takes out the bare 7, so removal goes by position and does not need the entry to be an
    // array. The three entries become [[1 2 3 4 5] [8]], and the saved file must hold the same
    // two.
    CSharp_InkAnnotation_RemoveScribble(read.get(), 1);
    EXPECT_EQ(CSharp_InkAnnotation_NumScribbles_get(read.get()), 2);

    // "InkList" no array: no scribbles, an error only where a width draws.
    CSharp_Page_GetAnnotation(p.get(), 1);
    std::unique_ptr<CInkAnnotation> broken = Take<CInkAnnotation>(FactoryClass::InkAnnotation);
    EXPECT_EQ(CSharp_InkAnnotation_NumScribbles_get(broken.get()), 0);
    EXPECT_EQ(CSharp_InkAnnotation_GetScribble(broken.get(), 0), nullptr);
    // Does nothing and leaves no error; a pending one would get in the way of the message expected
    // from the next call.
    CSharp_InkAnnotation_RemoveScribble(broken.get(), 0);
    EXPECT_EQ(CSharp_InkAnnotation_GenerateAppearance(broken.get()), 0);
    host::ExpectPending(Kind::Application, kBadInkList);
    EXPECT_TRUE(host::Proxies().empty());
    CSharp_Page_GetAnnotation(p.get(), 2);
    std::unique_ptr<CInkAnnotation> thin = Take<CInkAnnotation>(FactoryClass::InkAnnotation);
    // With width 0 the unusable "InkList" raises no error and a form is still handed out.
    CSharp_InkAnnotation_GenerateAppearance(thin.get());
    EXPECT_NE(Take<CForm>(FactoryClass::Form), nullptr);
    EXPECT_EQ(thin->GetRect().URx, 1);
    ASSERT_TRUE(host::NoPending());
    // A scribble added to it makes a new list.
    CSharp_InkAnnotation_AddScribble(thin.get(), &stroke);

    // Refused before the list is touched: the saved annotation still has its two scribbles.
    CSharp_InkAnnotation_AddScribble(ink.get(), nullptr);
    host::ExpectPending(Kind::ArgumentNull, "std::vector<CPoint > const & type is null");
    CSharp_InkAnnotation_GetScribble(nullptr, 0);
    host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CInkAnnotation const *");
    CSharp_InkAnnotation_RemoveScribble(nullptr, 0);
    host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CInkAnnotation *");
    CSharp_InkAnnotation_Width_set(ink.get(), 3);
    EXPECT_EQ(CSharp_InkAnnotation_Width_get(ink.get()), 3);
    Save(doc.get(), 0, file);  // an update
    ASSERT_TRUE(host::NoPending());
  }
  Read read = ReadBack(file, 0);
  ASSERT_EQ(read.annots.size(), 4u);
  // The new ink annotation was made without a position and went to the end, so it is the fourth
  // here and the file's own are 0 to 2.
  QPDFObjectHandle list = read.annots.at(3).getObjectHandle().getKey("/InkList");
  ASSERT_TRUE(list.isArray());
  ASSERT_EQ(list.getArrayNItems(), 2);
  const std::vector<double> first = Numbers(list.getArrayItem(0));
  ASSERT_EQ(first.size(), 4u);
  EXPECT_NEAR(first[3], 40.3, 1.0 / 65536);
  EXPECT_TRUE(list.getArrayItem(1).isArray() && list.getArrayItem(1).getArrayNItems() == 0);
  EXPECT_EQ(read.annots.at(0).getObjectHandle().getKey("/InkList").getArrayNItems(), 2);
  // The annotation whose "InkList" was 5: adding one scribble replaced the number with an array of
  // one.
  QPDFObjectHandle remade = read.annots.at(2).getObjectHandle().getKey("/InkList");
  ASSERT_TRUE(remade.isArray() && remade.getArrayNItems() == 1);
  EXPECT_EQ(Numbers(remade.getArrayItem(0)).size(), 4u);
  EXPECT_TRUE(QpdfCheck(file));
}

}  // namespace

namespace {

// The operators of an appearance stream, in order.
std::string Operators(QPDFAnnotationObjectHelper& annot) {
  QPDFObjectHandle n = annot.getObjectHandle().getKey("/AP").getKey("/N");
  if (!n.isStream()) return "<none>";
  std::shared_ptr<Buffer> data = n.getStreamData(qpdf_dl_generalized);
  std::istringstream tokens(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()));
  std::string token, ops;
  while (tokens >> token) {
    if (std::isalpha(static_cast<unsigned char>(token[0])) != 0) ops += (ops.empty() ? "" : " ") + token;
  }
  return ops;
}

TEST_F(AnnotationTest, PointListAppearancesDrawWhereThePointsAreAndRectHoldsAllOfIt) {
  const std::string file = dir.File("drawn.pdf");
  // A rectangle from (100, 100) to (300, 250) whose last side, the left one, is not among the
  // vertices. That side shows whether a shape is closed: the polygon draws it, the polyline does
  // not.
  const std::string box = "/Vertices [100 100 300 100 300 250 100 250] /C [1 0 0] /BS << /W 2 >>";
  const std::string blue = " /IC [0 0 1]", green = " /IC [0 1 0]", ends = " /LE [/OpenArrow /ClosedArrow]";
  // A spike of 30 degrees: its miter reaches 7.7 past the tip at width 4.
  const std::string spike = "/Vertices [60 150 60 190 134.64 170] /C [1 0 0] /BS << /W 4 >>";
  // The straight line from the end of the first scribble, (150, 50), to the start of the second,
  // (50, 80), runs through (100, 65). The white probe there shows that the scribbles are not
  // joined.
  const std::string ink = "/InkList [[50 50 150 50] [50 80 150 120 250 80]] /C [1 0 0] /BS << /W 2 >>";
  MakeFile(file,
           {{Dict("Polygon", box)}, {Dict("Polygon", box + blue)}, {Dict("PolyLine", box + ends)},
            {Dict("PolyLine", box + ends + green)}, {Dict("Ink", ink + blue)}, {Dict("Polygon", spike)},
            {Dict("Polygon", "/Vertices [100 100 300 100 300 250 100 250] /BS << /W 0 >>" + blue),
             Dict("Polygon", "/Vertices [] /C [1 0 0]"), Dict("PolyLine", "/Vertices [5 5] /LE [/Circle /Circle]")}},
           "", "[0 0 400 300]");
  {
    Document doc = Open(file);
    // Pages 0 to 5 hold one annotation each and page 6 holds three, which is why the inner loop
    // asks for the count.
    for (int i = 0; i < 7; ++i) {
      std::unique_ptr<CPage> p = Page(doc.get(), i);
      for (int a = 0; a < CSharp_Page_NumAnnotations_get(p.get()); ++a) {
        std::unique_ptr<CAnnotation> annot = Annot(p.get(), a);
        ASSERT_NE(annot, nullptr);
        // Called through the base class export, so each subtype has to reach its own drawing.
        CSharp_Annotation_GenerateAppearance(annot.get());
        std::unique_ptr<CForm> form = Take<CForm>(FactoryClass::Form);
        ASSERT_NE(form, nullptr) << i;
        // Operators reads this form back as the "N" entry of "AP", and pdftoppm draws it.
        CSharp_Annotation_NormalAppearance_set(annot.get(), form.get());
      }
    }
    Save(doc.get(), 1, file);
    ASSERT_TRUE(host::NoPending());
  }
  EXPECT_TRUE(QpdfCheck(file));
  {
    // One graphic state, the paths in their order: the polyline's line,
    // then its start and end endings; the ink's scribbles as one path.
    const char* streams[] = {"m l l l h S", "m l l l h B", "m l l l S m l l S m l l h S",
                             "m l l l S m l l S m l l h B", "m l m l l S", "m l l h S"};
    // Only the end of each stream is compared, so the operators that set color and width before
    // the paths are left open. On page 2, "m l l l S" is the line, "m l l S" the open arrow and "m
    // l l h S" the closed one; with "IC" on page 3 only the closed arrow changes, to "h B".
    for (int i = 0; i < 6; ++i) {
      Read read = ReadBack(file, i);
      const std::string ops = Operators(read.annots.at(0));
      // The length is checked first, because the unsigned subtraction would wrap around for a
      // shorter stream.
      EXPECT_TRUE(ops.size() >= std::strlen(streams[i]) &&
                  ops.compare(ops.size() - std::strlen(streams[i]), std::string::npos, streams[i]) == 0)
          << i << ": " << ops;
      // "rg" sets the fill color, "RG" the stroke color. The ink on page 4 has "IC" too, but must
      // not set a fill.
      EXPECT_EQ(ops.find("rg") != std::string::npos, i == 1 || i == 3) << i << ": " << ops;
    }
    Read read = ReadBack(file, 0);
    // Half the width of 2 is added on each side of the vertices: 100 - 1 = 99, 300 + 1 = 301 and
    // 250 + 1 = 251.
    EXPECT_EQ(Numbers(read.annots.at(0).getObjectHandle().getKey("/Rect")), (std::vector<double>{99, 99, 301, 251}));
    Read spiked = ReadBack(file, 5);
    // The right edge. Half the width over the sine of half the angle is 2 / sin 15 = 7.73, and
    // 134.64 + 7.73 = 142.37. Adding only half the width would give 136.64 and cut the tip.
    EXPECT_GT(Numbers(spiked.annots.at(0).getObjectHandle().getKey("/Rect")).at(2), 142.3);
    // Filled without a border; nothing drawn leaves "Rect" as it was.
    Read rest = ReadBack(file, 6);
    EXPECT_EQ(Operators(rest.annots.at(0)).substr(Operators(rest.annots.at(0)).size() - 1), "f");
    // A polygon without vertices and a polyline with a single one. The second has endings, but
    // they are not drawn either; both get a stream without operators.
    for (int a : {1, 2}) {
      EXPECT_EQ(Numbers(rest.annots.at(a).getObjectHandle().getKey("/Rect")), (std::vector<double>{0, 0, 1, 1}));
      EXPECT_EQ(Operators(rest.annots.at(a)), "");
    }
  }
  struct Probe {
    int page;
    // In the page's own coordinates, the same as the vertices above.
    double x, y;
    const char* expect;  // "red", "blue", "green" or "white"
  };
  // At width 2 an arrow's arms are 18 long and stand 30 degrees off the line, so from (100, 100)
  // they end at (115.59, 100 +/- 9), with their middles at (107.79, 104.5) and (107.79, 95.5). The
  // closed arrow at (100, 250) has its back edge at x = 115.59. The probe at (111, 253) lies
  // inside it and clear of the line, which covers y 249 to 251.
  const Probe probes[] = {
      // The polygon's outline, white inside and outside; blue with "IC".
      {0, 200, 100, "red"}, {0, 300, 175, "red"}, {0, 200, 250, "red"}, {0, 100, 175, "red"},
      {0, 200, 175, "white"}, {0, 200, 97, "white"}, {1, 100, 175, "red"}, {1, 200, 175, "blue"},
      // The polyline stays open; an open arrow at its start, a closed one
      // at its end, filled with "IC" only.
      {2, 200, 100, "red"}, {2, 300, 175, "red"}, {2, 200, 250, "red"}, {2, 100, 175, "white"},
      {2, 107.79, 104.5, "red"}, {2, 107.79, 95.5, "red"}, {2, 115.58, 255, "red"}, {2, 111, 253, "white"},
      {3, 100, 175, "white"}, {3, 111, 253, "green"}, {3, 111, 103, "white"}, {3, 107.79, 104.5, "red"},
      // The ink where its points are, stroked only.
      {4, 100, 50, "red"}, {4, 100, 100, "red"}, {4, 200, 100, "red"}, {4, 100, 65, "white"}, {4, 150, 100, "white"},
      // The spike's miter past its tip, inside "Rect".
      {5, 140, 170, "red"}, {5, 145, 170, "white"}, {5, 60, 170, "red"},
      // Width 0 with "IC": filled, not stroked.
      {6, 200, 175, "blue"}, {6, 200, 101, "blue"}, {6, 200, 98.5, "white"},
  };
  for (int page = 0; page < 7; ++page) {
    const Raster raster = Render144(file, page, dir.File("drawn" + std::to_string(page)));
    ASSERT_FALSE(raster.pixels.empty());
    for (const Probe& probe : probes) {
      if (probe.page != page) continue;
      const Color c = raster.At(probe.x, probe.y);
      const std::string want = probe.expect;
      // Any word other than the three colors is checked as white, so a misspelled color would not
      // be noticed as such.
      const bool ok = want == "red"    ? c.Red()
                      : want == "blue" ? c.Blue()
                      : want == "green" ? c.Green()
                                        : c.White();
      EXPECT_TRUE(ok) << "page " << page << " at " << probe.x << ", " << probe.y << " wants " << want << " has " << c;
    }
  }
}

TEST_F(AnnotationTest, PointListFeatureLevelsAndTheirRefusalBelowTheBound) {
  struct Case {
    std::string subtype, entries;
    // The level read must equal this exactly, and the highest demand among the entries wins:
    // "PolygonCloud" alone gives 1.6, with "Measure" beside it 1.7. "NM" and "C" do not lift a
    // polyline above its own 1.5.
    double level;
  };
  const Case cases[] = {
      {"Polygon", "", 1.5},
      {"Polygon", "/IT /PolygonCloud", 1.6},
      {"Polygon", "/IT /PolygonCloud /Measure << >>", 1.7},
      {"PolyLine", "/Measure << >>", 1.7},
      {"PolyLine", "/NM (n) /C [0 0 1]", 1.5},
      {"Ink", "", 1.3},
      {"Ink", "/CA 0.5", 1.4},
      {"Ink", "/OC << /Type /OCG /Name (G) >>", 1.5},
  };
  const std::string file = dir.File("levels.pdf");
  MadePage page;
  // All cases go on one page in order, so a case's index is its annotation's index. The positions
  // 2, 3 and 6 used further down rely on that; add new cases at the end.
  for (const Case& c : cases) page.push_back(Dict(c.subtype, c.entries));
  MakeFile(file, {page});
  Document doc = Open(file);
  std::unique_ptr<CPage> p = Page(doc.get(), 0);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::unique_ptr<CAnnotation> annot = Annot(p.get(), static_cast<int>(i));
    EXPECT_EQ(CSharp_Annotation_AnnotationFeatureLevel_get(annot.get()), cases[i].level)
        << cases[i].subtype << " " << cases[i].entries;
  }
  // Looks in the annotation's dictionary directly, so that removed entries are seen without going
  // through the exports under test.
  auto has = [](const CAnnotation& annot, const char* key) {
    return kestrel::binding::Cos::DictHasKeyByText(annot.GetCosObj(), key) != 0;
  };
  // Refused below 1.5 with nothing removed; 1.6 takes "Measure" only.
  std::unique_ptr<CAnnotation> polygon = Annot(p.get(), 2), polyline = Annot(p.get(), 3), ink = Annot(p.get(), 6);
  CSharp_Annotation_AnnotationFeatureLevel_set(polygon.get(), 1.4);
  host::ExpectPending(Kind::Application, "Polygon annotations cannot be set to a version below 1.5");
  EXPECT_TRUE(has(*polygon, "Measure") && has(*polygon, "IT"));
  CSharp_Annotation_AnnotationFeatureLevel_set(polyline.get(), 1.4);
  host::ExpectPending(Kind::Application, "PolyLine annotations cannot be set to a version below 1.5");
  EXPECT_TRUE(has(*polyline, "Measure"));
  CSharp_Annotation_AnnotationFeatureLevel_set(polygon.get(), 1.6);
  EXPECT_FALSE(has(*polygon, "Measure"));
  EXPECT_TRUE(has(*polygon, "IT"));
  EXPECT_EQ(CSharp_Annotation_AnnotationFeatureLevel_get(polygon.get()), 1.6);
  // One step further down takes "IT" as well, since "PolygonCloud" needs 1.6. What is left is a
  // plain polygon at its lowest level.
  CSharp_Annotation_AnnotationFeatureLevel_set(polygon.get(), 1.5);
  EXPECT_FALSE(has(*polygon, "IT"));
  // Ink has a lower bound of its own, 1.3. A refused level must leave "CA" in place, while the
  // bound itself is accepted below and removes "CA", which needs 1.4.
  CSharp_Annotation_AnnotationFeatureLevel_set(ink.get(), 1.2);
  host::ExpectPending(Kind::Application,
                      "Specialized annotations (e.g., circle, square, line, etc.) cannot be set to a version below 1.3");
  EXPECT_TRUE(has(*ink, "CA"));
  CSharp_Annotation_AnnotationFeatureLevel_set(ink.get(), 1.3);
  EXPECT_FALSE(has(*ink, "CA"));
  EXPECT_EQ(CSharp_Annotation_AnnotationFeatureLevel_get(ink.get()), 1.3);
  ASSERT_TRUE(host::NoPending());
}

}  // namespace

namespace {

// Vertices drawn twice in a row (a double click ends many polylines) make
// no direction; the endings still point along the line.
TEST_F(AnnotationTest, PolyLineEndingsAimPastRepeatedVertices) {
  const std::string file = dir.File("repeated.pdf");
  MakeFile(file,
           {{Dict("PolyLine", "/Vertices [100 100 100 100 200 100 200 100] /C [1 0 0] /IC [0 1 0] /BS << /W 2 >> "
                              "/LE [/ClosedArrow /ClosedArrow]"),
             // All in one place: no direction anywhere, still drawn.
             Dict("PolyLine", "/Vertices [250 150 250 150 250 150] /C [1 0 0] /BS << /W 2 >> "
                              "/LE [/OpenArrow /Square]")}},
           "", "[0 0 300 200]");
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> p = Page(doc.get(), 0);
    // Both must yield a form, even the second, whose vertices all coincide and give its endings
    // nothing to aim along.
    for (int a = 0; a < 2; ++a) {
      std::unique_ptr<CAnnotation> annot = Annot(p.get(), a);
      CSharp_Annotation_GenerateAppearance(annot.get());
      std::unique_ptr<CForm> form = Take<CForm>(FactoryClass::Form);
      ASSERT_NE(form, nullptr) << a;
      CSharp_Annotation_NormalAppearance_set(annot.get(), form.get());
    }
    Save(doc.get(), 1, file);
    ASSERT_TRUE(host::NoPending());
  }
  // The barbs reach 9 to either side of the line, inside "Rect".
  const std::vector<double> rect = Numbers(ReadBack(file, 0).annots.at(0).getObjectHandle().getKey("/Rect"));
  ASSERT_EQ(rect.size(), 4u);
  // 100 - 9 = 91 and 100 + 9 = 109, from arms of 18 at 30 degrees.
  EXPECT_LE(rect[1], 91);
  EXPECT_GE(rect[3], 109);
  const Raster raster = Render144(file, 0, dir.File("repeated"));
  ASSERT_FALSE(raster.pixels.empty());
  // Inside each arrow, filled; the arrows point out of the line's ends.
  for (double x : {110.0, 190.0}) {
    // 10 in from the tip the arrow is 5.8 high on either side of the line. A probe 3 away is
    // therefore inside the fill, clear of the red line, which covers 99 to 101, and of the red
    // edge.
    EXPECT_TRUE(raster.At(x, 103).Green()) << x << " has " << raster.At(x, 103);
    EXPECT_TRUE(raster.At(x, 97).Green()) << x << " has " << raster.At(x, 97);
  }
  // 5 beyond each end of the line. An arrow turned the wrong way would have its body here.
  EXPECT_TRUE(raster.At(95, 100).White()) << raster.At(95, 100);
  EXPECT_TRUE(raster.At(205, 100).White()) << raster.At(205, 100);
}

}  // namespace
