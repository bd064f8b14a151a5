// Redaction marks through the exports: the constructors' defaults, every
// setting written and read back after a save, the keys qpdf reads, what
// is refused, two objects over one mark, and the mark as pdftoppm draws it.
#include <gtest/gtest.h>

#include "engine/testing/KestrelTestHooks.h"
#include "model/annotations/Redaction.h"
#include "tests/annotations/AnnotationSupport.h"

namespace {

using namespace annottest;
using kestrel::CPoint;
using kestrel::CQuad;
using kestrel::CRedaction;

// A quad of the rectangle from (x0, y0) to (x1, y1).
CQuad Box(double x0, double y0, double x1, double y1) {
  // CQuad takes its corners as top left, top right, bottom left, bottom right, the order in which
  // "QuadPoints" is written. Box(20, 30, 80, 50) therefore gives 20 50 80 50 20 30 80 30, which
  // the first test reads back.
  return CQuad(CPoint(x0, y1), CPoint(x1, y1), CPoint(x0, y0), CPoint(x1, y0));
}

// Owns a native quad vector for the length of a scope. The exports are handed the bare pointer, so
// the object must stay alive across the call that uses it.
struct Quads {
  QuadVectorNative* vector = CSharp_new_QuadVector__SWIG_0();
  explicit Quads(std::initializer_list<CQuad> quads) {
    // The elements of an initializer list are const while the export takes a plain pointer, hence
    // the cast.
    for (const CQuad& quad : quads) CSharp_QuadVector_Add(vector, const_cast<CQuad*>(&quad));
  }
  ~Quads() { CSharp_delete_QuadVector(vector); }
};

// The exports hand a new object over as a proxy, not as their return value. The front proxy's
// class is looked at before it is taken, since the cast from its object pointer checks nothing;
// with no proxy or another class first, the result is null and the queue stays as it was. The
// caller owns the result.
std::unique_ptr<CRedaction> TakeRedaction() {
  if (host::Proxies().empty() || host::Proxies().front().cls != FactoryClass::Redaction) return nullptr;
  return std::unique_ptr<CRedaction>(static_cast<CRedaction*>(host::TakeProxy().object));
}

std::unique_ptr<CColor> TakeColor() { return Taken<CColor>(FactoryClass::Color); }

// A missing color gives an empty list, so a comparison with expected numbers fails instead of
// crashing.
std::vector<double> Values(CColor* color) {
  std::vector<double> values;
  if (color != nullptr) values = color->GetValue();
  return values;
}

// The getter's return value is of no use here: the color arrives as a proxy, which is taken at
// once so that it cannot be mistaken for the result of a later call.
std::vector<double> ColorOf(int (*get)(CRedaction*), CRedaction* mark) {
  get(mark);
  // The temporary that owns the color lives until the end of this statement, long enough for its
  // numbers to be copied out.
  return Values(TakeColor().get());
}

class RedactionTest : public AnnotationTest {
 protected:
  std::string MakeTwoPages() {
    const std::string file = dir.File("pages.pdf");
    // Each inner list holds one page's annotations, so this makes two pages without any.
    MakeFile(file, {{}, {}});
    return file;
  }
};

TEST_F(RedactionTest, PageAndQuadsTakeTheDefaultsAndLeaveOneMarkOnThePage) {
  // Counted before the document is opened and again after the block below has closed it, so a
  // block kept by the document, the page, the mark or a color shows as a difference.
  const long blocks = kestrel::test::LiveMemoryBlocks();
  const std::string file = MakeTwoPages();
  {
    Document doc = Open(file);
    // The second page is used so that the page number read below, 1, cannot be a mere zero
    // default.
    std::unique_ptr<CPage> page = Page(doc.get(), 1);
    Quads quads{Box(20, 30, 80, 50)};
    // This overload takes the page and the quads alone; the values checked below are the
    // constructor's own defaults.
    CSharp_new_Redaction__SWIG_13(page.get(), quads.vector);
    std::unique_ptr<CRedaction> mark = TakeRedaction();
    ASSERT_NE(mark, nullptr);
    ASSERT_TRUE(host::NoPending());
    // A color of one number is a gray: 0 is black and 1 is white. Interior and border start black,
    // fill and text white.
    EXPECT_EQ(ColorOf(&CSharp_Redaction_InternalColor_get, mark.get()), std::vector<double>{0.0});
    EXPECT_EQ(ColorOf(&CSharp_Redaction_BorderColor_get, mark.get()), std::vector<double>{0.0});
    EXPECT_EQ(ColorOf(&CSharp_Redaction_FillColor_get, mark.get()), std::vector<double>{1.0});
    EXPECT_EQ(ColorOf(&CSharp_Redaction_TextColor_get, mark.get()), std::vector<double>{1.0});
    EXPECT_EQ(CSharp_Redaction_FillRedacted_get(mark.get()), 1u);
    EXPECT_EQ(CSharp_Redaction_DrawBorder_get(mark.get()), 1u);
    EXPECT_EQ(CSharp_Redaction_FillNormal_get(mark.get()), 0u);
    EXPECT_EQ(CSharp_Redaction_Repeat_get(mark.get()), 0u);
    EXPECT_EQ(CSharp_Redaction_ScaleToFit_get(mark.get()), 0u);
    EXPECT_EQ(CSharp_Redaction_FillOpacity_get(mark.get()), 0.0);
    EXPECT_EQ(CSharp_Redaction_FontSize_get(mark.get()), 12.0);
    EXPECT_EQ(Text(CSharp_Redaction_OverlayText_get(mark.get())), u"");
    EXPECT_EQ(Text(CSharp_Redaction_FontFace_get(mark.get())), u"Helvetica");
    EXPECT_EQ(Text(CSharp_Redaction_Title_get(mark.get())), u"");
    EXPECT_EQ(CSharp_Redaction_Align_get(mark.get()), 0);
    EXPECT_EQ(CSharp_Redaction_PageNo_get(mark.get()), 1);
    EXPECT_EQ(CSharp_Page_NumAnnotations_get(page.get()), 1);
    EXPECT_NEAR(mark->GetAnnotationFeatureLevel(), 1.7, 1e-9);
    // The mark goes before its page, and both before the save, so the file must be complete
    // without help from a live object.
    mark.reset();
    page.reset();
    Save(doc.get(), 1, dir.File("default.pdf"));
  }
  EXPECT_EQ(kestrel::test::LiveMemoryBlocks(), blocks);
  Read read = ReadBack(dir.File("default.pdf"), 1);
  ASSERT_EQ(Subtypes(read), std::vector<std::string>{"/Redact"});
  QPDFObjectHandle dict = read.annots[0].getObjectHandle();
  EXPECT_EQ(Numbers(dict.getKey("/QuadPoints")), (std::vector<double>{20, 50, 80, 50, 20, 30, 80, 30}));
  EXPECT_EQ(Numbers(dict.getKey("/Rect")), (std::vector<double>{20, 30, 80, 50}));
  EXPECT_EQ(Numbers(dict.getKey("/IC")), std::vector<double>{0});
  EXPECT_EQ(Numbers(dict.getKey("/C")), std::vector<double>{0});
  // The default appearance joins three settings: the face, the size 12 and the text color. The
  // one-number color 1 is written with the gray operator "g".
  EXPECT_EQ(dict.getKey("/DA").getStringValue(), "/Helvetica 12 Tf 1 g");
  // No fill color and no overlay text were sent.
  EXPECT_FALSE(dict.getKey("/RedactMark").hasKey("/Fill"));
  EXPECT_FALSE(dict.hasKey("/OverlayText"));
  EXPECT_TRUE(dict.getKey("/P").isDictionary());
  // The test never asks for an appearance, so the mark must have been given one by its
  // construction or by the save.
  EXPECT_TRUE(dict.getKey("/AP").getKey("/N").isStream());
}

TEST_F(RedactionTest, EverySettingIsWrittenAndReadsBackWithItsPresence) {
  const std::string file = MakeTwoPages();
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    Quads quads{Box(10, 10, 60, 30), Box(10, 40, 90, 55)};
    // Colors of three, four and one numbers, so that a change in the count of components shows as
    // well as a change of value.
    CColor interior(1.0, 0.0, 0.0), border(0.0, 0.0, 1.0), fill(0.0, 1.0, 0.0, 0.0), text(0.25);
    const host::Bstr overlay(u"Withheld"), face(u"Times-Roman");
    // All flags are passed as 1. For FillNormal, Repeat and ScaleToFit this is the opposite of the
    // default 0 seen in the test above, so a flag dropped on the way would be noticed.
    CSharp_new_Redaction__SWIG_0(page.get(), quads.vector, &interior, 1, 1, &border, 1, &fill, 0.5, overlay, &text,
                                 face, 9.5, 1, 1);
    std::unique_ptr<CRedaction> mark = TakeRedaction();
    ASSERT_NE(mark, nullptr);
    // Alignment, title and note are not among the constructor's arguments and go through their
    // setters. 2 is the highest alignment taken; 3 is refused in a later test.
    CSharp_Redaction_Align_set(mark.get(), 2);
    CSharp_Redaction_Title_set(mark.get(), host::Bstr(u"Legal"));
    CSharp_Redaction_Note_set(mark.get(), host::Bstr(u"Names of the parties"));
    ASSERT_TRUE(host::NoPending());
    mark.reset();
    page.reset();
    // An update: the mark reopens with the document.
    Save(doc.get(), 0, file);
  }
  // A newly opened document, so the values below can come from nowhere but the file.
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CAnnotation> annotation = Annot(page.get(), 0);
  // The page hands out the base type; the cast succeeds only if the subtype in the file led to the
  // redaction class.
  auto* mark = dynamic_cast<CRedaction*>(annotation.get());
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(ColorOf(&CSharp_Redaction_InternalColor_get, mark), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(ColorOf(&CSharp_Redaction_BorderColor_get, mark), (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(ColorOf(&CSharp_Redaction_FillColor_get, mark), (std::vector<double>{0, 1, 0, 0}));
  EXPECT_EQ(ColorOf(&CSharp_Redaction_TextColor_get, mark), std::vector<double>{0.25});
  EXPECT_EQ(CSharp_Redaction_FillRedacted_get(mark), 1u);
  EXPECT_EQ(CSharp_Redaction_DrawBorder_get(mark), 1u);
  EXPECT_EQ(CSharp_Redaction_FillNormal_get(mark), 1u);
  EXPECT_EQ(CSharp_Redaction_Repeat_get(mark), 1u);
  EXPECT_EQ(CSharp_Redaction_ScaleToFit_get(mark), 1u);
  EXPECT_NEAR(CSharp_Redaction_FillOpacity_get(mark), 0.5, 1e-4);
  EXPECT_NEAR(CSharp_Redaction_FontSize_get(mark), 9.5, 1e-4);
  EXPECT_EQ(Text(CSharp_Redaction_OverlayText_get(mark)), u"Withheld");
  EXPECT_EQ(Text(CSharp_Redaction_FontFace_get(mark)), u"Times-Roman");
  EXPECT_EQ(Text(CSharp_Redaction_Title_get(mark)), u"Legal");
  EXPECT_EQ(Text(CSharp_Redaction_Note_get(mark)), u"Names of the parties");
  EXPECT_EQ(CSharp_Redaction_Align_get(mark), 2);
  EXPECT_EQ(CSharp_Redaction_PageNo_get(mark), 0);
  // The getter returns a vector that the caller has to delete.
  QuadVectorNative* back = CSharp_Redaction_Quads_get(mark);
  ASSERT_EQ(CSharp_QuadVector_size(back), 2);
  CSharp_delete_QuadVector(back);

  // Fields turned off read back absent: no interior, border or fill color.
  CSharp_Redaction_FillRedacted_set(mark, 0);
  CSharp_Redaction_DrawBorder_set(mark, 0);
  CSharp_Redaction_FillNormal_set(mark, 0);
  CSharp_Redaction_OverlayText_set(mark, host::Bstr(u""));
  ASSERT_TRUE(host::NoPending());
  // Asks for a second object over the same mark. It has to read the dictionary, so it shows what
  // the setters wrote there and not what the first object remembers.
  CSharp_Page_GetAnnotation(page.get(), 0);
  std::unique_ptr<CRedaction> again = TakeRedaction();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(CSharp_Redaction_FillRedacted_get(again.get()), 0u);
  EXPECT_EQ(CSharp_Redaction_DrawBorder_get(again.get()), 0u);
  EXPECT_EQ(CSharp_Redaction_FillNormal_get(again.get()), 0u);
  EXPECT_EQ(Text(CSharp_Redaction_OverlayText_get(again.get())), u"");
  // The colors an object keeps while they are off come back when turned on.
  CSharp_Redaction_DrawBorder_set(mark, 1);
  CSharp_Page_GetAnnotation(page.get(), 0);
  again = TakeRedaction();
  // The dictionary had no border color while the border was off, so this blue was supplied by the
  // first object when its border was turned on again.
  EXPECT_EQ(ColorOf(&CSharp_Redaction_BorderColor_get, again.get()), (std::vector<double>{0, 0, 1}));
}

// Objects over one mark must not write back settings they read earlier. If a setter stored the
// whole object, the second object's font size would bring back the overlay text from before the
// first one's change.
TEST_F(RedactionTest, TwoObjectsOverOneMarkLoseNoChangeOfTheOther) {
  const std::string file = MakeTwoPages();
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  Quads quads{Box(10, 10, 60, 30)};
  CSharp_new_Redaction__SWIG_13(page.get(), quads.vector);
  std::unique_ptr<CRedaction> first = TakeRedaction();
  // The second object is made before either change, which is what could leave it with old values.
  CSharp_Page_GetAnnotation(page.get(), 0);
  std::unique_ptr<CRedaction> second = TakeRedaction();
  ASSERT_NE(second, nullptr);
  CSharp_Redaction_OverlayText_set(first.get(), host::Bstr(u"Secret"));
  CSharp_Redaction_FontSize_set(second.get(), 20);
  ASSERT_TRUE(host::NoPending());
  // The getter of the second object sees the other's text too, so it does not answer from what it
  // read when it was made.
  EXPECT_EQ(Text(CSharp_Redaction_OverlayText_get(second.get())), u"Secret");
  CSharp_Page_GetAnnotation(page.get(), 0);
  std::unique_ptr<CRedaction> third = TakeRedaction();
  EXPECT_EQ(Text(CSharp_Redaction_OverlayText_get(third.get())), u"Secret");
  EXPECT_EQ(CSharp_Redaction_FontSize_get(third.get()), 20.0);
}

TEST_F(RedactionTest, WrappingTakesTheDictionaryAsItIs) {
  const std::string file = dir.File("made.pdf");
  // Nine numbers make one quad of eight with one left over. Markup annotations differ: there a
  // short last quad is filled up with zeros. In the second dictionary the operand before "Tf" is a
  // string where a size belongs.
  MakeFile(file, {{"<< /Type /Annot /Subtype /Redact /Rect [0 0 10 10] /QuadPoints [0 10 10 10 0 0 10 0 5] "
                   "/IC [0.5] /DA (/Cour 7 Tf 0 0 1 rg) /Q 1 >>",
                   "<< /Type /Annot /Subtype /Redact /Rect [0 0 10 10] /DA (/F1 (x) Tf) /QuadPoints [(a) 1] >>"}});
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CAnnotation> first = Annot(page.get(), 0);
  auto* mark = dynamic_cast<CRedaction*>(first.get());
  ASSERT_NE(mark, nullptr);
  // An interior color without a border color draws no border.
  EXPECT_EQ(CSharp_Redaction_FillRedacted_get(mark), 1u);
  EXPECT_EQ(CSharp_Redaction_DrawBorder_get(mark), 0u);
  // With no border color in the file, the getter still hands out a color, a white of three
  // numbers.
  EXPECT_EQ(ColorOf(&CSharp_Redaction_BorderColor_get, mark), (std::vector<double>{1, 1, 1}));
  EXPECT_EQ(ColorOf(&CSharp_Redaction_TextColor_get, mark), (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(Text(CSharp_Redaction_FontFace_get(mark)), u"Cour");
  EXPECT_EQ(CSharp_Redaction_FontSize_get(mark), 7.0);
  EXPECT_EQ(CSharp_Redaction_Align_get(mark), 1);
  QuadVectorNative* quads = CSharp_Redaction_Quads_get(mark);
  EXPECT_EQ(CSharp_QuadVector_size(quads), 1);  // the odd number left over is no quad
  CSharp_delete_QuadVector(quads);
  // A damaged DA and quads that are no numbers read as nothing.
  std::unique_ptr<CAnnotation> second = Annot(page.get(), 1);
  auto* damaged = dynamic_cast<CRedaction*>(second.get());
  ASSERT_NE(damaged, nullptr);
  ASSERT_TRUE(host::NoPending());
  // Size and color fall back separately from the constructor's defaults: 12 as there, but black of
  // three numbers where a new mark has a white of one.
  EXPECT_EQ(CSharp_Redaction_FontSize_get(damaged), 12.0);
  EXPECT_EQ(ColorOf(&CSharp_Redaction_TextColor_get, damaged), (std::vector<double>{0, 0, 0}));
  quads = CSharp_Redaction_Quads_get(damaged);
  EXPECT_EQ(CSharp_QuadVector_size(quads), 0);
  CSharp_delete_QuadVector(quads);
}

TEST_F(RedactionTest, BadSettingsAreRefusedAndChangeNothing) {
  const std::string file = MakeTwoPages();
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  Quads quads{Box(10, 10, 60, 30)};
  // The arguments are checked in their order.
  CSharp_new_Redaction__SWIG_13(nullptr, quads.vector);
  host::ExpectPending(Kind::ArgumentNull, "CPage & type is null");
  CSharp_new_Redaction__SWIG_13(page.get(), nullptr);
  host::ExpectPending(Kind::ArgumentNull, "std::vector<CQuad > const & type is null");
  // Page and quads are valid here, so the check gets as far as the color.
  CSharp_new_Redaction__SWIG_12(page.get(), quads.vector, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CColor const & type is null");
  // The refused constructors must not have left a half-made mark on the page.
  EXPECT_EQ(CSharp_Page_NumAnnotations_get(page.get()), 0);

  CSharp_new_Redaction__SWIG_13(page.get(), quads.vector);
  std::unique_ptr<CRedaction> mark = TakeRedaction();
  ASSERT_NE(mark, nullptr);
  // The setter words its complaint about a null color differently from the constructor.
  CSharp_Redaction_SetFillColor(mark.get(), nullptr, 0.5);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CColor");
  // Red differs from the white fill color the mark has. If an opacity were refused only after the
  // color had been stored, the check in the loop would find red.
  CColor red(1.0, 0.0, 0.0);
  struct Case {
    const char* name;
    void (*apply)(CRedaction*, CColor*);
  };
  // Values just outside what is taken: opacity runs from 0 to 1, the size must be above 0, a file
  // of two pages has the page numbers 0 and 1, and alignment ends at 2.
  const Case cases[] = {
      {"opacity above 1", [](CRedaction* m, CColor* c) { CSharp_Redaction_SetFillColor(m, c, 1.5); }},
      {"negative opacity", [](CRedaction* m, CColor* c) { CSharp_Redaction_SetFillColor(m, c, -0.1); }},
      {"font size 0", [](CRedaction* m, CColor*) { CSharp_Redaction_FontSize_set(m, 0); }},
      {"page past the end", [](CRedaction* m, CColor*) { CSharp_Redaction_PageNo_set(m, 2); }},
      {"alignment 3", [](CRedaction* m, CColor*) { CSharp_Redaction_Align_set(m, 3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.apply(mark.get(), &red);
    // Taking the pending exceptions empties the list, so the next case again starts from none and
    // can insist on exactly one.
    const std::vector<host::Pending> pending = host::TakePending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].kind, Kind::Application);
    EXPECT_EQ(ColorOf(&CSharp_Redaction_FillColor_get, mark.get()), std::vector<double>{1.0});
    EXPECT_EQ(CSharp_Redaction_FontSize_get(mark.get()), 12.0);
    EXPECT_EQ(CSharp_Redaction_PageNo_get(mark.get()), 0);
  }
  // Levels: 1.7 is taken, lower refused.
  CSharp_Annotation_AnnotationFeatureLevel_set(mark.get(), 1.7);
  EXPECT_TRUE(host::NoPending());
  CSharp_Annotation_AnnotationFeatureLevel_set(mark.get(), 1.6);
  host::ExpectPending(Kind::Application, "Redaction annotations cannot be set to a version below 1.7");
}

TEST_F(RedactionTest, TheMarkIsDrawnWithItsFillAtItsOpacityAndItsBorder) {
  const std::string file = MakeTwoPages();
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    Quads quads{Box(40, 40, 160, 120)};
    CColor black(0.0), blue(0.0, 0.0, 1.0), red(1.0, 0.0, 0.0);
    CSharp_new_Redaction__SWIG_7(page.get(), quads.vector, &black, 1, 1, &blue, 1, &red);
    std::unique_ptr<CRedaction> mark = TakeRedaction();
    ASSERT_NE(mark, nullptr);
    // The fill color is given again together with an opacity, which the overload used above does
    // not take.
    CSharp_Redaction_SetFillColor(mark.get(), &red, 0.5);
    ASSERT_TRUE(host::NoPending());
    mark.reset();
    page.reset();
    Save(doc.get(), 1, dir.File("drawn.pdf"));
  }
  const Raster raster = Render144(dir.File("drawn.pdf"), 0, dir.File("drawn"));
  ASSERT_GT(raster.width, 0);
  // The middle of the quad. Red at half opacity over white keeps red at 255 and leaves green and
  // blue at 0.5 * 255, about 128. The black interior color must not show in a mark that is not yet
  // applied.
  const Color inside = raster.At(100, 80);
  EXPECT_GT(inside.r, 240) << inside;
  EXPECT_NEAR(inside.g, 128, 12) << inside;
  EXPECT_NEAR(inside.b, 128, 12) << inside;
  // A point on the quad's left edge, where the border runs; the next one lies outside the quad.
  EXPECT_TRUE(raster.At(40, 80).Blue()) << raster.At(40, 80);
  EXPECT_TRUE(raster.At(20, 20).White()) << raster.At(20, 20);
}

}  // namespace
