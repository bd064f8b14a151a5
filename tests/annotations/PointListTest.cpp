// Polygon, polyline and ink annotations through the exports: vertices and
// scribbles as qpdf reads them after an update, their appearance streams,
// their drawing by pdftoppm with nothing cut at "Rect", and feature levels.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

#include "engine/EngineCalls.h"
#include "tests/annotations/AnnotationSupport.h"

namespace {

using namespace annottest;
using kestrel::CForm;
using kestrel::CInkAnnotation;
using kestrel::CPoint;
using kestrel::CPolygonAnnotation;
using kestrel::CPolyLineAnnotation;
using Points = std::vector<CPoint>;

constexpr char kBadVertices[] = "Error reading annotation vertices, possibly invalid.";
constexpr char kBadInkList[] = "Error reading annotation inklist, possibly invalid.";

std::string Dict(const std::string& subtype, const std::string& extra) {
  return "<< /Type /Annot /Subtype /" + subtype + " /Rect [0 0 1 1] " + extra + " >>";
}

double Fixed(double value) { return std::round(value * 65536) / 65536; }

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
  FactoryClass factory;
  int (*make)(CPage*, CRect*, Points*);
  int (*makeAt)(CPage*, CRect*, Points*, int);
  Points* (*get)(C*);
  void (*set)(C*, Points*);
  int (*generate)(C*);
};

template <class C>
kestrel::CAnnotation* Upcast(C* annot);
template <>
kestrel::CAnnotation* Upcast(CPolygonAnnotation* annot) { return CSharp_PolygonAnnotationUpcast(annot); }
template <>
kestrel::CAnnotation* Upcast(CPolyLineAnnotation* annot) { return CSharp_PolyLineAnnotationUpcast(annot); }

template <class C>
void CheckVertices(const VertexExports<C>& x, const std::string& file) {
  const std::string name = x.subtype;
  MakeFile(file, {{Dict(name, "/Vertices [0 0 10 10 20]"), Dict(name, "/Vertices 5"),
                   Dict(name, "/Vertices 5 /BS << /W 0 >>")}});
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> p = Page(doc.get(), 0);
    CRect rect(10, 10, 60, 60);
    Points one{{1, 2}};
    // The checks run page, rect, vector, then the count.
    x.make(nullptr, nullptr, nullptr);
    host::ExpectPending(Kind::ArgumentNull, "CPage & type is null");
    x.make(p.get(), nullptr, nullptr);
    host::ExpectPending(Kind::ArgumentNull, "CRect const & type is null");
    x.makeAt(p.get(), &rect, nullptr, 0);
    host::ExpectPending(Kind::ArgumentNull, "std::vector<CPoint > const & type is null");
    x.make(p.get(), &rect, &one);
    host::ExpectPending(Kind::Application, "Cannot create a " + name + "Annotation with less than 2 vertices.");
    x.makeAt(p.get(), &rect, &one, 0);
    host::ExpectPending(Kind::Application, "Cannot create a " + name + "Annotation with less than 2 vertices.");
    EXPECT_EQ(CSharp_Page_NumAnnotations_get(p.get()), 3);

    Points made{{0.1, 0.2}, {30, 40}};
    x.makeAt(p.get(), &rect, &made, 0);
    std::unique_ptr<C> fresh = Take<C>(x.factory);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(static_cast<void*>(Upcast(fresh.get())), static_cast<void*>(fresh.get()));
    EXPECT_EQ(Pairs(Own(x.get(fresh.get())).get()),
              (std::vector<std::pair<double, double>>{{Fixed(0.1), Fixed(0.2)}, {30, 40}}));
    EXPECT_NE(Fixed(0.1), 0.1);

    // Read from the file: by pairs, or an error when no array.
    CSharp_Page_GetAnnotation(p.get(), 1);
    std::unique_ptr<C> odd = Take<C>(x.factory);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(Pairs(Own(x.get(odd.get())).get()), (std::vector<std::pair<double, double>>{{0, 0}, {10, 10}}));
    Points three{{1, 1}, {2, 2}, {3, 3}};
    Points five{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
    x.set(odd.get(), &five);
    x.set(odd.get(), &three);
    EXPECT_EQ(Own(x.get(odd.get()))->size(), 3u);
    CSharp_Page_GetAnnotation(p.get(), 2);
    std::unique_ptr<C> broken = Take<C>(x.factory);
    EXPECT_EQ(x.get(broken.get()), nullptr);
    host::ExpectPending(Kind::Application, kBadVertices);
    EXPECT_EQ(x.generate(broken.get()), 0);
    host::ExpectPending(Kind::Application, kBadVertices);
    EXPECT_TRUE(host::Proxies().empty());
    CSharp_Page_GetAnnotation(p.get(), 3);
    std::unique_ptr<C> thin = Take<C>(x.factory);
    // Width 0 reads no vertices and draws nothing; "Rect" stays.
    x.generate(thin.get());
    std::unique_ptr<CForm> empty = Take<CForm>(FactoryClass::Form);
    ASSERT_NE(empty, nullptr);
    CSharp_Form_Content_get(empty.get());
    EXPECT_EQ(CSharp_Content_NumElements_get(Take<CContent>(FactoryClass::Content).get()), 0);
    EXPECT_EQ(thin->GetRect().URx, 1);
    ASSERT_TRUE(host::NoPending());
    Points none;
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
  const std::vector<double> numbers = Numbers(made.getKey("/Vertices"));
  ASSERT_EQ(numbers.size(), 4u);
  EXPECT_NEAR(numbers[0], 0.1, 1.0 / 65536);
  EXPECT_EQ(numbers[3], 40);
  // Only the subtype, "Rect" and "Vertices": no colour, border or endings.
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
  CheckVertices<CPolyLineAnnotation>(
      {"PolyLine", "CPolyLineAnnotation", FactoryClass::PolyLineAnnotation, &CSharp_new_PolyLineAnnotation__SWIG_0,
       &CSharp_new_PolyLineAnnotation__SWIG_1, &CSharp_PolyLineAnnotation_Vertices_get,
       &CSharp_PolyLineAnnotation_Vertices_set, &CSharp_PolyLineAnnotation_GenerateAppearance},
      dir.File("polyline.pdf"));
}

TEST_F(AnnotationTest, PolyLineEndingStylesAreWrittenWhole) {
  const std::string file = dir.File("endings.pdf");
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
    CSharp_PolyLineAnnotation_EndPointEndingStyle_set(plain.get(), 3);
    EXPECT_EQ(CSharp_PolyLineAnnotation_EndPointEndingStyle_get(plain.get()), 3);
    CSharp_PolyLineAnnotation_StartPointEndingStyle_set(odd.get(), 12);
    CSharp_PolyLineAnnotation_EndPointEndingStyle_set(odd.get(), 7);
    CSharp_PolyLineAnnotation_StartPointEndingStyle_get(nullptr);
    host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CPolyLineAnnotation *");
    Save(doc.get(), 0, file);
    ASSERT_TRUE(host::NoPending());
  }
  Read read = ReadBack(file, 0);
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
    EXPECT_EQ(CSharp_InkAnnotation_NumScribbles_get(ink.get()), 0);
    EXPECT_EQ(CSharp_InkAnnotation_GetScribble(ink.get(), 0), nullptr);
    Points stroke{{10, 20}, {30, 40.3}}, none;
    CSharp_InkAnnotation_AddScribble(ink.get(), &stroke);
    CSharp_InkAnnotation_AddScribble(ink.get(), &none);
    EXPECT_EQ(CSharp_InkAnnotation_NumScribbles_get(ink.get()), 2);
    EXPECT_EQ(Pairs(Own(CSharp_InkAnnotation_GetScribble(ink.get(), 0)).get()),
              (std::vector<std::pair<double, double>>{{10, 20}, {30, Fixed(40.3)}}));
    EXPECT_TRUE(Own(CSharp_InkAnnotation_GetScribble(ink.get(), 1))->empty());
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
    CSharp_InkAnnotation_RemoveScribble(read.get(), 1);
    EXPECT_EQ(CSharp_InkAnnotation_NumScribbles_get(read.get()), 2);

    // "InkList" no array: no scribbles, an error only where a width draws.
    CSharp_Page_GetAnnotation(p.get(), 1);
    std::unique_ptr<CInkAnnotation> broken = Take<CInkAnnotation>(FactoryClass::InkAnnotation);
    EXPECT_EQ(CSharp_InkAnnotation_NumScribbles_get(broken.get()), 0);
    EXPECT_EQ(CSharp_InkAnnotation_GetScribble(broken.get(), 0), nullptr);
    CSharp_InkAnnotation_RemoveScribble(broken.get(), 0);
    EXPECT_EQ(CSharp_InkAnnotation_GenerateAppearance(broken.get()), 0);
    host::ExpectPending(Kind::Application, kBadInkList);
    EXPECT_TRUE(host::Proxies().empty());
    CSharp_Page_GetAnnotation(p.get(), 2);
    std::unique_ptr<CInkAnnotation> thin = Take<CInkAnnotation>(FactoryClass::InkAnnotation);
    CSharp_InkAnnotation_GenerateAppearance(thin.get());
    EXPECT_NE(Take<CForm>(FactoryClass::Form), nullptr);
    EXPECT_EQ(thin->GetRect().URx, 1);
    ASSERT_TRUE(host::NoPending());
    // A scribble added to it makes a new list.
    CSharp_InkAnnotation_AddScribble(thin.get(), &stroke);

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
  QPDFObjectHandle list = read.annots.at(3).getObjectHandle().getKey("/InkList");
  ASSERT_TRUE(list.isArray());
  ASSERT_EQ(list.getArrayNItems(), 2);
  const std::vector<double> first = Numbers(list.getArrayItem(0));
  ASSERT_EQ(first.size(), 4u);
  EXPECT_NEAR(first[3], 40.3, 1.0 / 65536);
  EXPECT_TRUE(list.getArrayItem(1).isArray() && list.getArrayItem(1).getArrayNItems() == 0);
  EXPECT_EQ(read.annots.at(0).getObjectHandle().getKey("/InkList").getArrayNItems(), 2);
  QPDFObjectHandle remade = read.annots.at(2).getObjectHandle().getKey("/InkList");
  ASSERT_TRUE(remade.isArray() && remade.getArrayNItems() == 1);
  EXPECT_EQ(Numbers(remade.getArrayItem(0)).size(), 4u);
  EXPECT_TRUE(QpdfCheck(file));
}

}  // namespace
