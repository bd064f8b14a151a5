// Annotations through the exports: the page's list, the factory, the
// common properties, feature levels, optional content, render warnings and
// the argument and lifetime errors, each read back after a save.
#include <gtest/gtest.h>

#include <functional>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelAnnotationTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineTables.h"
#include "model/objects/PDFObjectExports.h"
#include "model/optional_content/OptionalContent.h"
#include "model/optional_content/OptionalContentExports.h"
#include "tests/annotations/AnnotationSupport.h"

namespace {

using namespace annottest;

// Fourteen names, so their annotations take indexes 0 to 13 and the two entries the first test
// appends after them land at 14 and 15. Adding a name here moves the literals 14, 15 and 16 in
// that test.
const std::vector<std::string> kSubtypes = {"Line",   "FreeText",  "Square",    "Circle", "Link",
                                            "Polygon", "PolyLine", "Ink",       "Highlight", "Underline",
                                            "Redact", "Popup",     "Text",      "Widget"};

// The extra text is spliced in just before the closing brackets, so it must be key and value pairs
// in PDF syntax: Dict("Square", "/CA 0") ends in "/Rect [10 10 50 50] /CA 0 >>". Several tests
// rely on that fixed rectangle staying free of anything else.
std::string Dict(const std::string& subtype, const std::string& extra = "") {
  return "<< /Type /Annot /Subtype /" + subtype + " /Rect [10 10 50 50] " + extra + " >>";
}

TEST_F(AnnotationTest, EverySubtypeReachesItsCallbackAndEntriesThatAreNoDictionaryGiveNull) {
  const std::string file = dir.File("kinds.pdf");
  MadePage page;
  for (const std::string& subtype : kSubtypes) page.push_back(Dict(subtype));
  page.push_back("null");
  page.push_back("7");
  MakeFile(file, {page});
  Document doc = Open(file);
  std::unique_ptr<CPage> p = Page(doc.get(), 0);
  // The count is that of the array's entries and not of its annotations: fourteen dictionaries
  // plus null and 7 make 16. Indexes therefore stay in step with the file.
  ASSERT_EQ(CSharp_Page_NumAnnotations_get(p.get()), static_cast<int>(kSubtypes.size()) + 2);
  for (std::size_t i = 0; i < kSubtypes.size(); ++i) {
    std::unique_ptr<CAnnotation> annot = Annot(p.get(), static_cast<int>(i));
    ASSERT_NE(annot, nullptr) << kSubtypes[i];
    EXPECT_EQ(Text(CSharp_Annotation_Subtype_get(annot.get())), kestrel::framework::UTF8ToUTF16(kSubtypes[i]));
  }
  // A null result shows as an empty proxy list, since the factory callback was not called for the
  // entry. The entry still holds its index and is not skipped over.
  for (int i : {14, 15}) {
    CSharp_Page_GetAnnotation(p.get(), i);
    EXPECT_TRUE(host::Proxies().empty());
  }
  // With sixteen entries 15 is the last valid index, so 16 tests the bound exactly. Beyond the end
  // is an error, while a useless entry inside the list is only null.
  CSharp_Page_GetAnnotation(p.get(), 16);
  ExpectEngineError(kestrel::kErrAnnotIndex);
  EXPECT_TRUE(host::NoPending());
}

TEST_F(AnnotationTest, AddsCreatesAndRemovesGiveTheListQpdfReadsAfterASave) {
  const std::string file = dir.File("list.pdf"), out = dir.File("out.pdf"), other = dir.File("other.pdf");
  MakeFile(file, {{}});
  MakeFile(other, {{Dict("Text")}});
  {
    // The documents are declared before the pages and annotations, so at the end of the block they
    // are destroyed last. Keep that order when adding wrappers here.
    Document doc = Open(file), second = Open(other);
    std::unique_ptr<CPage> p = Page(doc.get(), 0), q = Page(second.get(), 0);
    CRect rect(10, 10, 60, 60);
    // -2 stands for the end of the list. Other positions name the index the new entry will have,
    // so 0 goes in front and a position equal to the count, 2 two calls later, appends as well.
    CSharp_Page_AddNewAnnotation(p.get(), -2, host::Bstr(u"Square"), &rect);  // [Square]
    // The returned pointer is dropped at once, which destroys the C++ wrapper. The page's entry
    // does not depend on it, as the later counts show.
    TakeAnnotation();
    CSharp_Page_AddNewAnnotation(p.get(), 0, host::Bstr(u"Circle"), &rect);  // [Circle Square]
    TakeAnnotation();
    CSharp_Page_AddNewAnnotation(p.get(), 2, host::Bstr(u"Text"), &rect);  // [Circle Square Text]
    TakeAnnotation();
    CSharp_Page_CreateAnnotation(p.get(), host::Bstr(u"Ink"), &rect);
    std::unique_ptr<CAnnotation> ink = TakeAnnotation();
    ASSERT_NE(ink, nullptr);
    // Creating, unlike adding, leaves the page's list alone: three annotations were added, and the
    // Ink one is not counted until it is placed at 1 below.
    EXPECT_EQ(CSharp_Page_NumAnnotations_get(p.get()), 3);
    CSharp_Page_AddAnnotation(p.get(), 1, ink.get());  // [Circle Ink Square Text]
    EXPECT_TRUE(host::NoPending());

    // Refusals change nothing.
    CSharp_Page_AddAnnotation(p.get(), 0, ink.get());
    // The Ink annotation already stands at index 1, and one annotation may not be placed on the
    // page twice.
    ExpectEngineError(kestrel::kErrAnnotOnPage);
    // The list has four entries now, so 4 would be the largest position to insert at and 5 is the
    // first one refused.
    CSharp_Page_AddNewAnnotation(p.get(), 5, host::Bstr(u"Square"), &rect);
    ExpectEngineError(kestrel::kErrAnnotIndex);
    // Negative positions are not all taken for the end: -2 appends, -1 is refused.
    CSharp_Page_AddNewAnnotation(p.get(), -1, host::Bstr(u"Square"), &rect);
    ExpectEngineError(kestrel::kErrAnnotIndex);
    // This annotation's dictionary belongs to the second document. A reference to it would mean
    // nothing in the first one, so it is refused and not copied over.
    std::unique_ptr<CAnnotation> foreign = Annot(q.get(), 0);
    CSharp_Page_AddAnnotation(p.get(), 0, foreign.get());
    ExpectEngineError(kestrel::kErrCosOtherDocument);
    // Removal has the tighter bound: 4 would be accepted for an insertion into four entries, but
    // there is no entry 4 to remove.
    CSharp_Page_RemoveAnnotation(p.get(), 4);
    ExpectEngineError(kestrel::kErrAnnotIndex);
    // Four before the refusals and four after them, so none added or removed an entry on its way
    // to the error.
    EXPECT_EQ(CSharp_Page_NumAnnotations_get(p.get()), 4);

    CSharp_Page_RemoveAnnotation(p.get(), 3);  // [Circle Ink Square]
    // The removed annotation keeps its dictionary.
    EXPECT_EQ(Text(CSharp_Annotation_Subtype_get(ink.get())), u"Ink");
    Save(doc.get(), 1, out);
    ASSERT_TRUE(host::NoPending());
  }
  Read read = ReadBack(out, 0);
  EXPECT_EQ(Subtypes(read), (std::vector<std::string>{"/Circle", "/Ink", "/Square"}));
  // The three that remain were made with the same rectangle, two by adding and one by creating, so
  // one set of expectations serves for both ways.
  for (auto annot : read.annots) {
    QPDFObjectHandle dict = annot.getObjectHandle();
    // Each entry is a reference to an object of its own, also for an annotation that was created
    // first and placed later.
    EXPECT_TRUE(dict.isIndirect());
    EXPECT_EQ(dict.getKey("/Type").getName(), "/Annot");
    EXPECT_EQ(Numbers(dict.getKey("/Rect")), (std::vector<double>{10, 10, 60, 60}));
    EXPECT_EQ(dict.getKeys().size(), 3u);  // no /P, /F or /M
  }
  EXPECT_TRUE(QpdfCheck(out));
}

// Both pages point at one indirect array. An insertion made in that array itself would show on the
// second page too, so the edited page has to get a list of its own before the change.
TEST_F(AnnotationTest, APageSharingItsListKeepsItsOwnAndAnUpdateKeepsTheEdit) {
  const std::string file = dir.File("shared.pdf");
  {
    // The file is built with qpdf directly, as the case needs one array object that two pages
    // refer to.
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle annots = pdf.makeIndirectObject(QPDFObjectHandle::parse("[]"));
    // Items appended through this handle go into the shared object, so the single Text annotation
    // is on both pages.
    annots.appendItem(pdf.makeIndirectObject(QPDFObjectHandle::parse(Dict("Text"))));
    for (int i = 0; i < 2; ++i) {
      QPDFObjectHandle page = pdf.makeIndirectObject(
          QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] /Resources << >> >>"));
      page.replaceKey("/Annots", annots);
      // The false argument puts the page after those already there, so the loop's order is the
      // page order.
      QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    }
    QPDFWriter writer(pdf, file.c_str());
    writer.write();
  }
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> p = Page(doc.get(), 0);
    CRect rect(0, 0, 20, 20);
    CSharp_Page_AddNewAnnotation(p.get(), -2, host::Bstr(u"Square"), &rect);
    TakeAnnotation();
    // The update goes to the path the document was opened from, so the edit has to be found on top
    // of the older content of the same file.
    Save(doc.get(), 0, file);  // an update
    ASSERT_TRUE(host::NoPending());
  }
  // The first page shows the old entry and the new one, and the second page just the old one: the
  // list was split and the Text annotation was kept in both.
  EXPECT_EQ(Subtypes(ReadBack(file, 0)), (std::vector<std::string>{"/Text", "/Square"}));
  EXPECT_EQ(Subtypes(ReadBack(file, 1)), (std::vector<std::string>{"/Text"}));
  EXPECT_TRUE(QpdfCheck(file));
}

TEST_F(AnnotationTest, CommonPropertiesReadBackAfterASave) {
  const std::string file = dir.File("props.pdf");
  MakeFile(file, {{Dict("Square"), Dict("Square"), Dict("Square")}});
  // Cyrillic, Greek and Chinese characters have no codes in PDFDocEncoding, so these strings
  // survive only when written as Unicode text strings.
  const std::u16string contents = u"Привет, 世界 — ½", title = u"Ελένη";
  struct ColorCase {
    int count;
    std::vector<double> values;
  };
  // One, three and four components stand for gray, RGB and CMYK, one annotation each. The same
  // table drives the setting, the raw check of /C and the check through the getter.
  const ColorCase colors[] = {{1, {0.5}}, {3, {1, 0, 0.25}}, {4, {0, 0.5, 1, 0}}};
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> p = Page(doc.get(), 0);
    for (int i = 0; i < 3; ++i) {
      std::unique_ptr<CAnnotation> annot = Annot(p.get(), i);
      // The corners are assigned field by field after construction, so the rectangle reaches the
      // setter with its corners swapped whatever the constructor does. For i = 1 it is (150, 120,
      // 31, 20) and has to be written as [31 20 150 120].
      CRect swapped(0, 0, 0, 0);
      swapped.LLx = 150;
      swapped.LLy = 120;
      swapped.URx = 30 + i;
      swapped.URy = 20;
      CSharp_Annotation_Rect_set(annot.get(), &swapped);
      const auto& v = colors[i].values;
      // The sizes are 1, 3 and 4, so exactly one of these conditions holds in each round and one
      // color is made for the Taken call that follows.
      if (v.size() == 1) CSharp_new_Color__SWIG_0(v[0]);
      if (v.size() == 3) CSharp_new_Color__SWIG_1(v[0], v[1], v[2]);
      if (v.size() == 4) CSharp_new_Color__SWIG_2(v[0], v[1], v[2], v[3]);
      std::unique_ptr<CColor> color = Taken<CColor>(FactoryClass::Color);
      CSharp_Annotation_Color_set(annot.get(), color.get());
      CSharp_Annotation_Contents_set(annot.get(), host::Bstr(contents));
      CSharp_Annotation_Title_set(annot.get(), host::Bstr(title));
      // The flags are 4, 5 and 0x80000004. The last has its top bit set and is negative as an int,
      // so it shows that the value passes through the signed parameter without losing that bit.
      CSharp_Annotation_Flags_set(annot.get(), i == 2 ? static_cast<int>(0x80000004u) : 4 + i);
    }
    Save(doc.get(), 1, file);
    ASSERT_TRUE(host::NoPending());
  }
  Read read = ReadBack(file, 0);
  for (int i = 0; i < 3; ++i) {
    QPDFObjectHandle dict = read.annots.at(i).getObjectHandle();
    // qpdf reads the array as it stands in the file, so this proves that the corners were put in
    // order when written and not merely when read.
    EXPECT_EQ(Numbers(dict.getKey("/Rect")), (std::vector<double>{30.0 + i, 20, 150, 120}));
    EXPECT_EQ(Numbers(dict.getKey("/C")), colors[i].values);
    EXPECT_EQ(dict.getKey("/Contents").getUTF8Value(), "Привет, 世界 — ½");
    EXPECT_EQ(dict.getKey("/T").getUTF8Value(), "Ελένη");
  }
  Document doc = Open(file);
  std::unique_ptr<CPage> p = Page(doc.get(), 0);
  for (int i = 0; i < 3; ++i) {
    std::unique_ptr<CAnnotation> annot = Annot(p.get(), i);
    CSharp_Annotation_Rect_get(annot.get());
    std::unique_ptr<CRect> rect = Taken<CRect>(FactoryClass::Rect);
    EXPECT_EQ(rect->LLx, 30 + i);
    EXPECT_EQ(rect->URy, 120);
    CSharp_Annotation_Color_get(annot.get());
    std::unique_ptr<CColor> color = Taken<CColor>(FactoryClass::Color);
    std::vector<double> value = color->GetValue();
    ASSERT_EQ(value.size(), colors[i].values.size());
    // The values pass through the engine's number format, so they are compared with a tolerance.
    // It is several times the 16.16 step of about 0.000015.
    for (std::size_t k = 0; k < value.size(); ++k) EXPECT_NEAR(value[k], colors[i].values[k], 1e-4);
    EXPECT_EQ(Text(CSharp_Annotation_Contents_get(annot.get())), contents);
    EXPECT_EQ(Text(CSharp_Annotation_Title_get(annot.get())), title);
    // Compared as unsigned, so that the third annotation's negative int matches 0x80000004.
    EXPECT_EQ(static_cast<unsigned>(CSharp_Annotation_Flags_get(annot.get())), i == 2 ? 0x80000004u : 4u + i);
  }
  // Without /C an annotation reads black.
  CRect rect(1, 1, 2, 2);
  CSharp_Page_AddNewAnnotation(p.get(), -2, host::Bstr(u"Text"), &rect);
  std::unique_ptr<CAnnotation> plain = TakeAnnotation();
  CSharp_Annotation_Color_get(plain.get());
  std::unique_ptr<CColor> black = Taken<CColor>(FactoryClass::Color);
  // Black comes back as one gray component of 0 and not as three zeros of RGB. A missing color is
  // no null here, unlike the interior color in the next test.
  EXPECT_EQ(black->GetValue(), std::vector<double>{0});
  EXPECT_EQ(Text(CSharp_Annotation_Contents_get(plain.get())), u"");
}

TEST_F(AnnotationTest, InteriorColorAndOpacityCases) {
  const std::string file = dir.File("ic.pdf");
  // The tests below go by index: 0 to 2 hold valid colors in RGB, gray and CMYK, 3 an empty array,
  // 4 two components, 5 a number in place of an array, and 6 a Square with nothing extra. 7 and 9
  // are a Link and a Popup that carry /CA although they read 1, 8 is a Square with /CA 0, 10 a
  // Widget and 11 a 3D annotation. Append new cases at the end.
  MakeFile(file, {{Dict("Square", "/IC [0.25 0.5 1]"), Dict("Square", "/IC [0.5]"),
                    Dict("Square", "/IC [0 0 0 1]"), Dict("Square", "/IC []"), Dict("Square", "/IC [1 0]"),
                    Dict("Square", "/IC 5"), Dict("Square"), Dict("Link", "/CA 0.5"), Dict("Square", "/CA 0"),
                    Dict("Popup", "/CA 0.2"), Dict("Widget"), Dict("3D")}});
  Document doc = Open(file);
  std::unique_ptr<CPage> p = Page(doc.get(), 0);
  const std::vector<std::vector<double>> reads = {{0.25, 0.5, 1}, {0.5}, {0, 0, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    std::unique_ptr<CAnnotation> annot = Annot(p.get(), i);
    CSharp_Annotation_InteriorColor_get(annot.get());
    std::unique_ptr<CColor> color = Taken<CColor>(FactoryClass::Color);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->GetValue(), reads[i]);
  }
  for (int i : {3, 5, 6}) {  // [] (no color), not an array, absent
    std::unique_ptr<CAnnotation> annot = Annot(p.get(), i);
    CSharp_Annotation_InteriorColor_get(annot.get());
    EXPECT_TRUE(host::Proxies().empty()) << i;
  }
  std::unique_ptr<CAnnotation> two = Annot(p.get(), 4);
  // Two components fit no color space, so this is an error, whereas an empty array is a valid way
  // to say there is no color and gives null.
  CSharp_Annotation_InteriorColor_get(two.get());
  host::ExpectPending(Kind::Application, "Invalid color");

  // Only RGB is set; a refusal writes nothing; RGB over CMYK is exactly RGB.
  std::unique_ptr<CAnnotation> cmyk = Annot(p.get(), 2);
  CSharp_new_Color__SWIG_0(0.5);
  std::unique_ptr<CColor> gray = Taken<CColor>(FactoryClass::Color);
  CSharp_Annotation_InteriorColor_set(cmyk.get(), gray.get());
  host::ExpectPending(Kind::Application, "Invalid annotation color (only RGB colors are allowed)");
  // Reading after the refusal shows that the gray color was rejected before anything was written:
  // the four CMYK components are still there.
  CSharp_Annotation_InteriorColor_get(cmyk.get());
  EXPECT_EQ(Taken<CColor>(FactoryClass::Color)->GetValue(), (std::vector<double>{0, 0, 0, 1}));
  CSharp_new_Color__SWIG_1(1, 0, 0);
  std::unique_ptr<CColor> red = Taken<CColor>(FactoryClass::Color);
  CSharp_Annotation_InteriorColor_set(cmyk.get(), red.get());
  std::unique_ptr<CAnnotation> absent = Annot(p.get(), 6);
  CSharp_Annotation_InteriorColor_set(absent.get(), red.get());
  std::unique_ptr<CAnnotation> first = Annot(p.get(), 0);
  // A null color removes the entry; the check after the save finds no /IC on this annotation.
  CSharp_Annotation_InteriorColor_set(first.get(), nullptr);

  // Opacity: not markup reads 1; markup without CA reads 1; CA 0 reads 0.
  const std::pair<int, double> opacities[] = {{7, 1.0}, {9, 1.0}, {10, 1.0}, {6, 1.0}, {8, 0.0}};
  // Index 7 reads 1 in spite of its /CA 0.5 and index 9 in spite of 0.2, because the subtype
  // decides first. Index 8 reads 0, so a stored zero is not mistaken for a missing entry.
  for (auto [index, expected] : opacities) {
    std::unique_ptr<CAnnotation> annot = Annot(p.get(), index);
    EXPECT_EQ(CSharp_Annotation_Opacity_get(annot.get()), expected) << index;
  }
  std::unique_ptr<CAnnotation> link = Annot(p.get(), 7), square = Annot(p.get(), 6), threeD = Annot(p.get(), 11);
  // The value is checked before the type. A Link is wrong in either case, yet 1.5 gives the
  // message about the value and 0.5 the one about the type.
  CSharp_Annotation_Opacity_set(link.get(), 1.5);
  host::ExpectPending(Kind::Application, "Invalid opacity value.");
  CSharp_Annotation_Opacity_set(link.get(), 0.5);
  host::ExpectPending(Kind::Application, "Invalid annotation type.");
  CSharp_Annotation_Opacity_set(threeD.get(), 0.5);
  host::ExpectPending(Kind::Application, "Invalid annotation type.");
  CSharp_Annotation_Opacity_set(square.get(), -0.1);
  host::ExpectPending(Kind::Application, "Invalid opacity value.");
  // Both ends of the range belong to it: 0 and 1 are accepted, and just -0.1 and 1.5 are refused.
  CSharp_Annotation_Opacity_set(square.get(), 0.0);
  EXPECT_EQ(CSharp_Annotation_Opacity_get(square.get()), 0.0);
  CSharp_Annotation_Opacity_set(square.get(), 1.0);
  EXPECT_EQ(CSharp_Annotation_Opacity_get(square.get()), 1.0);
  Save(doc.get(), 1, file);
  ASSERT_TRUE(host::NoPending());

  Read read = ReadBack(file, 0);
  auto dict = [&](int i) { return read.annots.at(i).getObjectHandle(); };
  // Exactly three numbers, so the CMYK array was replaced as a whole and did not keep its fourth
  // component.
  EXPECT_EQ(Numbers(dict(2).getKey("/IC")), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(Numbers(dict(6).getKey("/IC")), (std::vector<double>{1, 0, 0}));
  EXPECT_FALSE(dict(0).hasKey("/IC"));
  EXPECT_EQ(dict(6).getKey("/CA").getNumericValue(), 1.0);
  // The refused calls left the Link's own entry as the file had it, though the getter does not
  // report it.
  EXPECT_EQ(dict(7).getKey("/CA").getNumericValue(), 0.5);
}

TEST_F(AnnotationTest, ToStringEqualityAndFeatureLevels) {
  const std::string file = dir.File("levels.pdf");
  // The seven annotations differ in the keys that decide the level. The third carries nearly every
  // optional key at once and is the one cut down later; its "1 0 R" values just have to be there.
  MakeFile(file, {{Dict("Text", "/T (Ann) /C [1 0 0] /F 4"), Dict("Text", "/T (Bob)"),
                    Dict("Text", "/OC << /Type /OCG /Name (G) >> /M (D:2020) /NM (x) /CA 0.5 /P 1 0 R "
                                   "/StructParent 3 /AP << >> /AS /Off /F 2 /C [0] /Popup 1 0 R"),
                    Dict("Text", "/CA 1"), Dict("Text", "/StructParent 1"), Dict("Text", "/AS /On"),
                    Dict("Text", "/C [0]")}});
  Document doc = Open(file);
  std::unique_ptr<CPage> p = Page(doc.get(), 0);
  std::unique_ptr<CAnnotation> flagged = Annot(p.get(), 0), plain = Annot(p.get(), 1);
  // Flags are printed only when the annotation has them, while the color is printed in any case,
  // as black for the second annotation, which has no /C.
  EXPECT_EQ(Text(CSharp_Annotation_ToString(flagged.get())),
            u"[ Title=Ann, Color=" + CColor(1.0, 0.0, 0.0).ToString() + u", Flags=[4] ]");
  EXPECT_EQ(Text(CSharp_Annotation_ToString(plain.get())), u"[ Title=Bob, Color=" + CColor(0.0).ToString() + u" ]");
  // The base draws nothing, and holds no rich text.
  EXPECT_EQ(CSharp_Annotation_GenerateAppearance(plain.get()), 0);
  EXPECT_TRUE(host::Proxies().empty());
  EXPECT_EQ(CSharp_Annotation_HasRichTextData(plain.get()), 0u);
  // This is a second wrapper over the first entry, so equality has to follow the dictionary
  // beneath and not the address of the wrapper.
  std::unique_ptr<CAnnotation> again = Annot(p.get(), 0);
  EXPECT_EQ(CSharp_Annotation_SameTypeEquals(flagged.get(), again.get()), 1u);
  EXPECT_EQ(CSharp_Annotation_SameTypeEquals(flagged.get(), plain.get()), 0u);

  // The level is the highest one that a key present asks for: /C and /F give 1.1, a title alone
  // 1.0, /AS 1.2, /StructParent 1.3, /CA 1.4, and the third annotation reaches 1.5 with its many
  // keys.
  const double levels[] = {1.1, 1.0, 1.5, 1.4, 1.3, 1.2, 1.1};
  for (int i = 0; i < 7; ++i) {
    std::unique_ptr<CAnnotation> annot = Annot(p.get(), i);
    EXPECT_EQ(CSharp_Annotation_AnnotationFeatureLevel_get(annot.get()), levels[i]) << i;
  }
  // Strict removals: at 1.5 nothing, at 1.3 the keys above it, at 1.25
  // those of 1.3 too, at 1.0 all twelve.
  struct Cut {
    // A level to set, the keys that must outlive it, and the keys that must disappear at this
    // step. Keys removed at earlier steps are not listed again.
    double level;
    std::vector<std::string> kept, gone;
  };
  // All the cuts are applied to one annotation and nothing puts a removed key back, so the rows
  // must run from the highest level to the lowest. A key goes only if its level is above the one
  // set: /P stays at 1.3 and goes at 1.25.
  const Cut cuts[] = {
      {1.5, {"/OC", "/NM", "/CA", "/P", "/StructParent", "/AP", "/AS", "/M", "/F", "/C"}, {}},
      {1.3, {"/P", "/StructParent", "/AP", "/AS", "/M", "/F", "/C"}, {"/OC", "/NM", "/CA"}},
      {1.25, {"/AP", "/AS", "/M", "/F", "/C"}, {"/P", "/StructParent"}},
      {1.0, {"/Popup", "/Rect", "/Subtype"}, {"/AP", "/AS", "/M", "/F", "/C"}},
  };
  std::unique_ptr<CAnnotation> full = Annot(p.get(), 2);
  for (const Cut& cut : cuts) {
    CSharp_Annotation_AnnotationFeatureLevel_set(full.get(), cut.level);
    Save(doc.get(), 1, file);
    ASSERT_TRUE(host::NoPending());
    Read read = ReadBack(file, 0);
    QPDFObjectHandle dict = read.annots.at(2).getObjectHandle();
    for (const std::string& key : cut.kept) EXPECT_TRUE(dict.hasKey(key)) << cut.level << key;
    for (const std::string& key : cut.gone) EXPECT_FALSE(dict.hasKey(key)) << cut.level << key;
    // The level read back may lie below the one set, as it comes from the keys left: after the cut
    // at 1.25 the highest is 1.2, from /AS.
    EXPECT_LE(CSharp_Annotation_AnnotationFeatureLevel_get(full.get()), std::max(cut.level, 1.0));
  }
  EXPECT_EQ(CSharp_Annotation_AnnotationFeatureLevel_get(full.get()), 1.0);
}

TEST_F(AnnotationTest, MembershipFollowsTheGroupStateAfterASave) {
  const std::string file = dir.File("oc.pdf");
  MakeFile(file, {{Dict("Square"), Dict("Square")}});
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> p = Page(doc.get(), 0);
    CSharp_new_OptionalContentGroup(doc.get(), host::Bstr(u"Layer"));
    auto group = Taken<kestrel::COptionalContentGroup>(FactoryClass::OptionalContentGroup);
    OCGVector groups{*group};
    CSharp_new_OptionalContentMembershipDict__SWIG_0(doc.get(), &groups, 1);
    // The membership dictionary belongs to the first document, which is what the refusal on the
    // foreign annotation below rests on.
    auto md = Taken<kestrel::COptionalContentMembershipDict>(FactoryClass::OptionalContentMembershipDict);
    std::unique_ptr<CAnnotation> annot = Annot(p.get(), 0);
    CSharp_Annotation_OptionalContentMembershipDict_set(annot.get(), md.get());
    // A membership dictionary of another document is refused.
    const std::string other = dir.File("other.pdf");
    MakeFile(other, {{Dict("Square")}});
    Document elsewhere = Open(other);
    std::unique_ptr<CPage> q = Page(elsewhere.get(), 0);
    std::unique_ptr<CAnnotation> foreign = Annot(q.get(), 0);
    CSharp_Annotation_OptionalContentMembershipDict_set(foreign.get(), md.get());
    ExpectEngineError(kestrel::kErrOCOtherDocument);
    // A group alone under /OC reads as a membership dictionary of it.
    std::unique_ptr<CAnnotation> second = Annot(p.get(), 1);
    CSharp_Annotation_PDFDict_get(second.get());
    std::unique_ptr<kestrel::CPDFDict> dict = Taken<kestrel::CPDFDict>(FactoryClass::PDFDict);
    // The next line calls the engine's table directly and not through an export, so it runs inside
    // an exception frame, as ObjDestroy does in a later test.
    kestrel::EngineExceptionFrame frame;
    // Putting the group itself under /OC goes around the setter, which takes a membership
    // dictionary, and makes the shorter form that other files may hold.
    kestrel::binding::Cos::DictPutByText(dict->GetCosObj(), "OC", group->GetCosObj());
    Save(doc.get(), 1, file);
    ASSERT_TRUE(host::NoPending());
  }
  Document doc = Open(file);
  std::unique_ptr<CPage> p = Page(doc.get(), 0);
  // The context is made on the reopened document, so the visibility below follows from what was
  // saved and not from objects of the first session.
  CSharp_new_OptionalContentContext(doc.get());
  auto context = Taken<kestrel::COptionalContentContext>(FactoryClass::OptionalContentContext);
  for (int i = 0; i < 2; ++i) {
    std::unique_ptr<CAnnotation> annot = Annot(p.get(), i);
    CSharp_Annotation_OptionalContentMembershipDict_get(annot.get());
    auto md = Taken<kestrel::COptionalContentMembershipDict>(FactoryClass::OptionalContentMembershipDict);
    ASSERT_NE(md, nullptr);
    std::vector<kestrel::COptionalContentGroup> groups = md->GetOptionalContentGroups();
    // The two annotations are stored differently, through a membership dictionary and through the
    // bare group, but both must answer with a dictionary of one group.
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(CSharp_Annotation_IsCurrentlyVisible(annot.get(), context.get()), 1u);
    CSharp_OptionalContentContext_SetStateOfOCG(context.get(), &groups[0], 0);
    EXPECT_EQ(CSharp_Annotation_IsCurrentlyVisible(annot.get(), context.get()), 0u);
    // The group is switched on again because both annotations belong to it and share this context.
    // Left off, it would make the second round's first visibility check fail.
    CSharp_OptionalContentContext_SetStateOfOCG(context.get(), &groups[0], 1);
    // Null takes the entry away, and the getter then makes no object at all rather than an empty
    // membership dictionary.
    CSharp_Annotation_OptionalContentMembershipDict_set(annot.get(), nullptr);
    CSharp_Annotation_OptionalContentMembershipDict_get(annot.get());
    EXPECT_TRUE(host::Proxies().empty());
  }
  EXPECT_TRUE(host::NoPending());
}

TEST_F(AnnotationTest, RenderWarnings) {
  // A row gives the page's annotations, the catalog, whether an error is recorded on the document,
  // and the bits expected.
  struct Case {
    std::vector<std::string> annots;
    std::string catalog;
    bool engineError;
    int bits;
  };
  const std::string stream = "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] >>";
  // Each warning is raised alone, so its bit can be told: 1 for NeedAppearances true, 2 for an
  // annotation with /RC, 4 for the row with a Popup, 8 for the recorded error. NeedAppearances
  // false, or an empty form dictionary, gives 0, as a plain Square does. The null and the 3 in the
  // list must not stop the scan.
  const Case cases[] = {
      {{}, "", false, 0},
      {{}, "<< /AcroForm << /NeedAppearances true >> >>", false, 1},
      {{}, "<< /AcroForm << /NeedAppearances false >> >>", false, 0},
      {{}, "<< /AcroForm << >> >>", false, 0},
      {{Dict("Square", "/RC (<body/>)")}, "", false, 2},
      {{Dict("Popup"), "null", "3"}, "", false, 4},
      {{Dict("Square")}, "", false, 0},
      {{}, "", true, 8},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A file of its own for each row, so no row reads what another one wrote.
    const std::string file = dir.File("warn" + std::to_string(n++) + ".pdf");
    MakeFile(file, {c.annots}, c.catalog);
    Document doc = Open(file);
    std::unique_ptr<CPage> p = Page(doc.get(), 0);
    // The error is recorded after the page is opened and before the warnings are read, so the
    // getter has to ask for the document's present state.
    if (c.engineError) kestrel::test::RecordDocumentError(doc->GetPDDoc(), kestrel::kErrRenderWarning);
    EXPECT_EQ(CSharp_Page_RenderWarnings_get(p.get()), c.bits) << file;
    // Warnings are a return value only; reading them raises nothing, even for the row with a
    // recorded error.
    EXPECT_TRUE(host::NoPending());
  }
}

TEST_F(AnnotationTest, NullArgumentsAndDisposedPages) {
  const std::string file = dir.File("args.pdf");
  MakeFile(file, {{Dict("Square")}});
  Document doc = Open(file);
  std::unique_ptr<CPage> p = Page(doc.get(), 0);
  std::unique_ptr<CAnnotation> annot = Annot(p.get(), 0);
  CRect rect(0, 0, 1, 1);
  // The calls are stored and run later in the loop, and they capture by reference, so the page,
  // the annotation and the rectangle must outlive the table. The wording depends on the parameter:
  // a null reference is "type is null", a null object pointer "Attempt to dereference null", and a
  // null text "null string".
  const std::pair<std::function<void()>, std::string> nulls[] = {
      {[&] { CSharp_new_Annotation__SWIG_0(nullptr, host::Bstr(u"Text"), &rect); }, "CPage & type is null"},
      {[&] { CSharp_new_Annotation__SWIG_1(p.get(), nullptr, &rect, 0); }, "null string"},
      {[&] { CSharp_new_Annotation__SWIG_0(p.get(), host::Bstr(u"Text"), nullptr); }, "CRect const & type is null"},
      {[&] { CSharp_Annotation_Rect_get(nullptr); }, "Attempt to dereference null CAnnotation *"},
      {[&] { CSharp_Annotation_ToString(nullptr); }, "Attempt to dereference null CAnnotation const *"},
      {[&] { CSharp_Annotation_Rect_set(annot.get(), nullptr); }, "Attempt to dereference null CRect"},
      {[&] { CSharp_Annotation_Color_set(annot.get(), nullptr); }, "Attempt to dereference null CColor"},
      {[&] { CSharp_Annotation_Contents_set(annot.get(), nullptr); }, "null string"},
      {[&] { CSharp_Annotation_IsCurrentlyVisible(annot.get(), nullptr); },
       "COptionalContentContext const & type is null"},
      {[&] { CSharp_Annotation_SameTypeEquals(annot.get(), nullptr); }, "CAnnotation const & type is null"},
      {[&] { CSharp_Page_GetAnnotation(nullptr, 0); }, "Attempt to dereference null CPage const *"},
      {[&] { CSharp_Page_AddAnnotation(p.get(), 0, nullptr); }, "CAnnotation & type is null"},
      {[&] { CSharp_Page_AddNewAnnotation(p.get(), 0, nullptr, &rect); }, "null string"},
      {[&] { CSharp_Page_CreateAnnotation(p.get(), host::Bstr(u"Text"), nullptr); }, "CRect const & type is null"},
  };
  // Each call is checked before the next is made, so a message cannot be credited to the wrong
  // row.
  for (const auto& [call, message] : nulls) {
    call();
    host::ExpectPending(Kind::ArgumentNull, message);
  }
  // Several of the refused calls would have added an annotation; the count of one shows that the
  // arguments are checked before the list is touched.
  EXPECT_EQ(CSharp_Page_NumAnnotations_get(p.get()), 1);

  // A new annotation at -2 through the constructor; then the page goes.
  CSharp_new_Annotation__SWIG_0(p.get(), host::Bstr(u"Circle"), &rect);
  std::unique_ptr<CAnnotation> made = TakeAnnotation();
  EXPECT_EQ(CSharp_Page_NumAnnotations_get(p.get()), 2);
  // The dictionary is handed out by the annotation and not by the page, so refusing it at the end
  // needs the disposal to reach down two levels.
  CSharp_Annotation_PDFDict_get(annot.get());
  std::unique_ptr<kestrel::CPDFDict> dict = Taken<kestrel::CPDFDict>(FactoryClass::PDFDict);
  CSharp_Page_DisposeChildren(p.get());
  const std::string gone = "Object is no longer valid (perhaps a parent object was already destroyed)";
  // One annotation was fetched from the file and the other made by the constructor; disposing of
  // the page's children has to invalidate both.
  for (CAnnotation* a : {annot.get(), made.get()}) {
    CSharp_Annotation_Rect_get(a);
    host::ExpectPending(Kind::Application, gone);
    CSharp_Annotation_Subtype_get(a);
    host::ExpectPending(Kind::Application, gone);
    // With a null form the setter may have nothing to do, but the validity check still comes
    // first.
    CSharp_Annotation_NormalAppearance_set(a, nullptr);
    host::ExpectPending(Kind::Application, gone);
  }
  Text(CSharp_PDFDict_ToString(dict.get()));
  host::ExpectPending(Kind::Application, gone);
}

// Every read of an annotation whose dictionary is gone refuses it as the
// guard of any call does: the first read disposes the object (and what it
// handed out), and later ones refuse it still; other annotations read on.
TEST_F(AnnotationTest, EveryReadOfADestroyedAnnotationDisposesItsObject) {
  const std::string gone = "Object is no longer valid (perhaps a parent object was already destroyed)";
  using Read = std::function<void(CAnnotation*)>;
  // Each getter is listed on its own, because the first one to touch the dead dictionary does the
  // disposing and any of them may be that one.
  const std::vector<std::pair<const char*, Read>> reads = {
      {"Rect", [](CAnnotation* a) { CSharp_Annotation_Rect_get(a); }},
      {"Color", [](CAnnotation* a) { CSharp_Annotation_Color_get(a); }},
      {"Subtype", [](CAnnotation* a) { CSharp_Annotation_Subtype_get(a); }},
      {"Flags", [](CAnnotation* a) { CSharp_Annotation_Flags_get(a); }},
      {"Contents", [](CAnnotation* a) { CSharp_Annotation_Contents_get(a); }},
      {"Title", [](CAnnotation* a) { CSharp_Annotation_Title_get(a); }},
  };
  const std::string file = dir.File("destroyed.pdf");
  MakeFile(file, {{Dict("Square", "/C [1 0 0] /Contents (c) /T (t) /F 4"), Dict("Circle")}});
  // The file is opened anew for each getter. In a shared document the first getter would already
  // have disposed the object, and the others would meet just the later refusal.
  for (const auto& [name, read] : reads) {
    SCOPED_TRACE(name);
    Document doc = Open(file);
    std::unique_ptr<CPage> p = Page(doc.get(), 0);
    std::unique_ptr<CAnnotation> doomed = Annot(p.get(), 0), other = Annot(p.get(), 1);
    // The dictionary wrapper is taken while the annotation is still alive, so there is something
    // handed out that the disposal has to reach.
    CSharp_Annotation_PDFDict_get(doomed.get());
    std::unique_ptr<kestrel::CPDFDict> dict = Taken<kestrel::CPDFDict>(FactoryClass::PDFDict);
    {
      kestrel::EngineExceptionFrame frame;
      // This destroys the object in the engine without telling the wrapper, so the next read is
      // the first to find out. The inner block ends the exception frame before that read.
      kestrel::binding::Cos::ObjDestroy(doomed->GetCosObj());
    }
    read(doomed.get());
    host::ExpectPending(Kind::Application, gone);
    EXPECT_TRUE(host::Proxies().empty());
    // The dictionary was not read since the destruction; it is refused because the failed read of
    // its annotation disposed it as well.
    Text(CSharp_PDFDict_ToString(dict.get()));
    host::ExpectPending(Kind::Application, gone);
    read(doomed.get());
    host::ExpectPending(Kind::Application, gone);
    // The neighbour on the same page still answers, so the disposal was limited to the one
    // annotation and did not take in the page.
    EXPECT_EQ(Text(CSharp_Annotation_Subtype_get(other.get())), u"Circle");
  }
}

// Numbers in every form PDF writes them read back as their value: a sign,
// no digits before or after the point, integers; beyond the 16.16 range
// they saturate, below its step they round.
TEST_F(AnnotationTest, RectanglesAndColorsReadNumbersInEveryForm) {
  const std::string file = dir.File("numbers.pdf");
  // The first rectangle has its left and right swapped, 1.5 and -0.25, and has to come back as
  // left -0.25 and right 1.5.
  MakeFile(file, {{"<< /Type /Annot /Subtype /Square /Rect [+1.5 .5 -.25 5.] /C [0.25 +1 .5] >>",
                   "<< /Type /Annot /Subtype /Square /Rect [100000.5 -99999 0.000001 -40000.25] /C [-0 1.0 3] >>"}});
  Document doc = Open(file);
  std::unique_ptr<CPage> p = Page(doc.get(), 0);
  // The methods are called on the object itself below and not through the exports, so the test
  // supplies the exception frame.
  kestrel::EngineExceptionFrame frame;
  // The largest and smallest 16.16 values, as the engine widens them.
  const double kMax = kestrel::binding::OrbiSupport::FixedToDouble(kestrel::kFixedMax);
  const double kMin = kestrel::binding::OrbiSupport::FixedToDouble(kestrel::kFixedMin);
  struct Case {
    std::vector<double> rect;  // left, bottom, right, top
    std::vector<double> color;
  };
  // In the second row 100000.5 saturates at the top and 0.000001 rounds to 0, less than half the
  // step of 1/65536, so after ordering left is 0 and right the maximum. Both vertical values lie
  // below the minimum and end up equal. The color component 3 is kept and not cut to 1, and -0
  // compares equal to 0.
  const std::vector<Case> cases = {{{-0.25, 0.5, 1.5, 5.0}, {0.25, 1.0, 0.5}},
                                   {{0.0, kMin, kMax, kMin}, {0.0, 1.0, 3.0}}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    std::unique_ptr<CAnnotation> annot = Annot(p.get(), static_cast<int>(i));
    const CRect rect = annot->GetRect();
    // Exact comparison works because the limits come from the engine's own conversion and the
    // other values are exact in binary.
    EXPECT_EQ((std::vector<double>{rect.GetLeft(), rect.GetBottom(), rect.GetRight(), rect.GetTop()}), cases[i].rect);
    EXPECT_EQ(annot->GetColor().GetValue(), cases[i].color);
  }
}

}  // namespace
