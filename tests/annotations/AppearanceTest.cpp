// Normal appearances through the exports: forms set, copied from other
// documents, drawn by pdftoppm, removed, and read back from files qpdf made.
#include <gtest/gtest.h>

#include <fstream>

#include "model/binding/EngineTables.h"
#include "model/content/Form.h"
#include "model/content/GraphicState.h"
#include "model/content/GraphicStateExports.h"
#include "model/content/Path.h"
#include "tests/annotations/AnnotationSupport.h"
#include "tests/content/ContentFiles.h"

namespace {

using namespace annottest;
using kestrel::CForm;

// The rectangle is 100 by 60 points with its corner at (50, 60). The drawing test paints exactly
// this area and picks its sample points around it, so the numbers have to change together.
std::string Dict(const std::string& subtype, const std::string& extra = "") {
  return "<< /Type /Annot /Subtype /" + subtype + " /Rect [50 60 150 120] " + extra + " >>";
}

// A page's pixel at (x, y) in PDF points, drawn at 72 dpi in RGB.
struct Rgb {
  // Components run from 0 to 255; -1 in all three means that the page could not be drawn or the
  // image not read. A check for a low value alone would accept that, so pair it with one for a
  // high value.
  int r, g, b;
};
Rgb PixelAt(const std::string& pdf, const std::string& stem, int x, int y) {
  // With -singlefile the tool adds no page number to the name, so the image is at the stem plus
  // ".ppm".
  if (Run("pdftoppm -r 72 -singlefile '" + pdf + "' '" + stem + "'") != 0) return {-1, -1, -1};
  const std::string data = Slurp(stem + ".ppm");
  std::istringstream header(data);
  std::string magic;
  int width = 0, height = 0, max = 0;
  header >> magic >> width >> height >> max;
  // The header's last number is followed by a single whitespace byte, and the pixels start right
  // after it.
  const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
  // Image rows run from the top and PDF points from the bottom. On an image 200 pixels high and
  // wide, the point (100, 90) is in row 109, at (109 * 200 + 100) * 3 = 65700 bytes past the
  // start.
  const std::size_t at = start + (static_cast<std::size_t>(height - 1 - y) * width + x) * 3;
  if (magic != "P6" || at + 2 >= data.size()) return {-1, -1, -1};
  // The casts keep a byte such as 255 from turning into -1 where char is signed, which would look
  // like the failure value.
  return {static_cast<unsigned char>(data[at]), static_cast<unsigned char>(data[at + 1]),
          static_cast<unsigned char>(data[at + 2])};
}

// A content holding a red rectangle over the rectangle given.
std::unique_ptr<CContent> RedRectangle(double x, double y, double w, double h) {
  CSharp_new_Content__SWIG_0();
  std::unique_ptr<CContent> content = Take<CContent>(FactoryClass::Content);
  CSharp_new_Path__SWIG_0();
  std::unique_ptr<kestrel::CPath> path = Take<kestrel::CPath>(FactoryClass::Path);
  kestrel::CPoint corner(x, y);
  CSharp_Path_AddRect(path.get(), &corner, w, h);
  CSharp_Path_PaintOp_set(path.get(), 2);
  CSharp_new_GraphicState();
  std::unique_ptr<kestrel::CGraphicState> state = Take<kestrel::CGraphicState>(FactoryClass::GraphicState);
  kestrel::CColor red(1.0, 0.0, 0.0);
  CSharp_GraphicState_FillColor_set(state.get(), &red);
  CSharp_Path_GraphicState_set(path.get(), state.get());
  // The call takes an element, so the path pointer is converted by its upcast export first. The
  // path and state wrappers are destroyed when this function returns, while the content goes on
  // being used.
  CSharp_Content_AddElement__SWIG_0(content.get(), CSharp_PathUpcast(path.get()));
  return content;
}

// The result is null when the getter made no form, which is how the tests see a missing or
// unusable appearance.
std::unique_ptr<CForm> NormalAppearance(CAnnotation* annot) {
  CSharp_Annotation_NormalAppearance_get(annot);
  return Take<CForm>(FactoryClass::Form);
}

TEST_F(AnnotationTest, AFormSetAsTheAppearanceDrawsInsideRectOnly) {
  const std::string file = dir.File("ap.pdf"), other = dir.File("other.pdf");
  // The second annotation has a dictionary of states under /N and the state name /On in /AS, so
  // setting a form there must replace one kind of appearance with another.
  MakeFile(file, {{Dict("Text"), Dict("Text", "/AP << /N << /On 1 0 R >> /D << >> >> /AS /On")}});
  MakeFile(other, {{}});
  {
    Document doc = Open(file), second = Open(other);
    std::unique_ptr<CPage> p = Page(doc.get(), 0);
    std::unique_ptr<CAnnotation> annot = Annot(p.get(), 0), states = Annot(p.get(), 1);
    std::unique_ptr<CContent> content = RedRectangle(50, 60, 100, 60);
    // Made in the other document: the stream comes over with its resources.
    CSharp_new_Form__SWIG_1(content.get(), second.get());
    std::unique_ptr<CForm> form = Take<CForm>(FactoryClass::Form);
    ASSERT_NE(form, nullptr);
    CSharp_Annotation_NormalAppearance_set(annot.get(), form.get());
    // The annotation had no key that raises its level before, so 1.2 comes from the new /AP entry.
    EXPECT_EQ(CSharp_Annotation_AnnotationFeatureLevel_get(annot.get()), 1.2);
    // Replacing a dictionary of states takes its state name away.
    EXPECT_EQ(NormalAppearance(states.get()), nullptr);
    CSharp_Annotation_NormalAppearance_set(states.get(), form.get());
    Save(doc.get(), 1, file);
    ASSERT_TRUE(host::NoPending());
  }
  Read read = ReadBack(file, 0);
  for (int i = 0; i < 2; ++i) {
    QPDFObjectHandle dict = read.annots.at(i).getObjectHandle();
    QPDFObjectHandle n = dict.getKey("/AP").getKey("/N");
    ASSERT_TRUE(n.isStream());
    // The box follows from the content: corner (50, 60) plus 100 by 60 gives [50 60 150 120]. It
    // equals the annotation's /Rect, so the drawing is neither moved nor scaled.
    EXPECT_EQ(Numbers(n.getDict().getKey("/BBox")), (std::vector<double>{50, 60, 150, 120}));
    EXPECT_FALSE(n.getDict().getKey("/BBox").isIndirect());
    EXPECT_TRUE(n.getDict().getKey("/Resources").isDictionary() || !n.getDict().hasKey("/Resources"));
  }
  EXPECT_FALSE(read.annots.at(1).getObjectHandle().hasKey("/AS"));
  // Only /N was replaced; the other appearances in the same dictionary stay.
  EXPECT_TRUE(read.annots.at(1).getObjectHandle().getKey("/AP").hasKey("/D"));
  EXPECT_TRUE(QpdfCheck(file));
  // The points are the middle of the rectangle, a far corner of the page, and one 10 points beyond
  // the right edge at the same height, which would catch a form drawn too wide. Each has its own
  // stem, so no image is written over another.
  const Rgb inside = PixelAt(file, dir.File("in"), 100, 90), outside = PixelAt(file, dir.File("out"), 20, 20),
            right = PixelAt(file, dir.File("r"), 160, 90);
  // Red has a high red and a low green value, and the white page a high green one. The wide limits
  // leave room for small differences in rendering.
  EXPECT_GT(inside.r, 200);
  EXPECT_LT(inside.g, 60);
  EXPECT_GT(outside.g, 200);
  EXPECT_GT(right.g, 200);

  Document doc = Open(file);
  std::unique_ptr<CPage> p = Page(doc.get(), 0);
  std::unique_ptr<CAnnotation> annot = Annot(p.get(), 0);
  std::unique_ptr<CForm> form = NormalAppearance(annot.get());
  ASSERT_NE(form, nullptr);
  CSharp_Annotation_NormalAppearance_set(annot.get(), nullptr);
  EXPECT_EQ(NormalAppearance(annot.get()), nullptr);
  CSharp_Annotation_NormalAppearance_set(annot.get(), nullptr);  // nothing to remove
  EXPECT_TRUE(host::NoPending());
}

TEST_F(AnnotationTest, AppearancesQpdfMadeReadBackAsForms) {
  const std::string file = dir.File("made.pdf");
  {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 200 200] /Resources << /ProcSet [/PDF] >> >>"));
    QPDFObjectHandle annots = QPDFObjectHandle::newArray();
    // Forms 0 to 3 take one matrix each: a valid one, one with three numbers, one that is no
    // array, and none. The fifth form gets neither a matrix nor resources, and the condition i < 4
    // also keeps the index inside this array.
    const char* matrices[] = {"/Matrix [2 0 0 2 5 5]", "/Matrix [1 0 0]", "/Matrix 7", ""};
    for (int i = 0; i < 5; ++i) {
      QPDFObjectHandle form = QPDFObjectHandle::newStream(&pdf, "1 0 0 rg 0 0 10 10 re f 0 0 m 10 10 l S");
      std::string dict = "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] ";
      if (i < 4) dict += std::string(matrices[i]) + " /Resources << >>";
      form.replaceDict(QPDFObjectHandle::parse(dict + " >>"));
      QPDFObjectHandle annot = QPDFObjectHandle::parse(Dict("Square"));
      annot.replaceKey("/AP", QPDFObjectHandle::parse("<< >>"));
      // The stream is put in through the handle, because a stream cannot be written out inside a
      // parsed dictionary.
      annot.getKey("/AP").replaceKey("/N", form);
      annots.appendItem(pdf.makeIndirectObject(annot));
    }
    page.replaceKey("/Annots", annots);
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    // A page without resources: a form without its own has none to use.
    QPDFObjectHandle bare = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] >>"));
    // This page lists the same annotation object as the first page's fifth entry, so one form is
    // reached from two pages.
    bare.replaceKey("/Annots", QPDFObjectHandle::newArray({annots.getArrayItem(4)}));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(bare), false);
    QPDFWriter writer(pdf, file.c_str());
    writer.write();
  }
  Document doc = Open(file);
  std::unique_ptr<CPage> p = Page(doc.get(), 0);
  {
    // Read first: the page's resources are not the other page's.
    std::unique_ptr<CPage> bare = Page(doc.get(), 1);
    // The same form gives null here and a form when the first page reads it below, so the outcome
    // must depend on the page it is reached through.
    std::unique_ptr<CAnnotation> annot = Annot(bare.get(), 0);
    EXPECT_EQ(NormalAppearance(annot.get()), nullptr);
  }
  const std::vector<double> identity{1, 0, 0, 1, 0, 0};
  // Only the first matrix is usable. The short array, the number and the missing entries fall back
  // to identity and do not raise an error or lose the form.
  const std::vector<double> matrices[] = {{2, 0, 0, 2, 5, 5}, identity, identity, identity, identity};
  for (int i = 0; i < 5; ++i) {
    std::unique_ptr<CAnnotation> annot = Annot(p.get(), i);
    std::unique_ptr<CForm> form = NormalAppearance(annot.get());
    ASSERT_NE(form, nullptr) << i;  // the last takes the page's resources
    CSharp_Element_Matrix_get(CSharp_FormUpcast(form.get()));
    std::unique_ptr<kestrel::CMatrix> matrix = Take<kestrel::CMatrix>(FactoryClass::Matrix);
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ((std::vector<double>{matrix->A, matrix->B, matrix->C, matrix->D, matrix->H, matrix->V}), matrices[i]) << i;
    CSharp_Form_Content_get(form.get());
    std::unique_ptr<CContent> content = Take<CContent>(FactoryClass::Content);
    ASSERT_NE(content, nullptr);
    // The stream fills a rectangle and strokes a line, which makes two elements. Their count shows
    // that the content was really parsed, also for the form that borrows the page's resources.
    ASSERT_EQ(CSharp_Content_NumElements_get(content.get()), 2);
    std::unique_ptr<kestrel::CElement> first = ElementAt(content.get(), 0);
    EXPECT_NE(dynamic_cast<kestrel::CPath*>(first.get()), nullptr);
  }
  EXPECT_TRUE(host::NoPending());
}

TEST_F(AnnotationTest, AFormOfAnotherDocumentComesOverWithItsResources) {
  const std::string source = dir.File("source.pdf"), target = dir.File("target.pdf");
  // The content uses a font and a graphics state by name, so the names F1 and GS0 must still lead
  // to their objects in the target file.
  contenttest::WritePdf(source, {{{"BT /F1 24 Tf 60 70 Td (Hi) Tj ET /GS0 gs 0 0 1 rg 50 60 20 20 re f"},
                                  contenttest::CommonResources}});
  MakeFile(target, {{Dict("Square")}});
  {
    Document src = Open(source), dst = Open(target);
    std::unique_ptr<CPage> from = Page(src.get(), 0), to = Page(dst.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(from.get());
    // The form is made in the source document, so it is the setter that has to carry the stream
    // and what it refers to across.
    CSharp_new_Form__SWIG_1(content.get(), src.get());
    std::unique_ptr<CForm> form = Take<CForm>(FactoryClass::Form);
    std::unique_ptr<CAnnotation> annot = Annot(to.get(), 0);
    CSharp_Annotation_NormalAppearance_set(annot.get(), form.get());
    CSharp_Annotation_NormalAppearance_set(annot.get(), form.get());  // the last stream stays
    Save(dst.get(), 1, target);
    ASSERT_TRUE(host::NoPending());
  }
  Read read = ReadBack(target, 0);
  QPDFObjectHandle n = read.annots.at(0).getObjectHandle().getKey("/AP").getKey("/N");
  ASSERT_TRUE(n.isStream());
  QPDFObjectHandle resources = n.getDict().getKey("/Resources");
  // The font and the opacity are followed down to their values in the target, so a name left
  // without its object would fail here.
  EXPECT_EQ(resources.getKey("/Font").getKey("/F1").getKey("/BaseFont").getName(), "/Helvetica");
  EXPECT_EQ(resources.getKey("/ExtGState").getKey("/GS0").getKey("/CA").getNumericValue(), 0.5);
  EXPECT_TRUE(QpdfCheck(target));
}

// The object model makes annotations over their pages only.
TEST_F(AnnotationTest, AnAnnotationOverAParentThatIsNoPageIsRefused) {
  const std::string file = dir.File("parent.pdf");
  MakeFile(file, {{Dict("Square")}});
  Document doc = Open(file);
  std::unique_ptr<CPage> p = Page(doc.get(), 0);
  std::unique_ptr<CAnnotation> annot = Annot(p.get(), 0);
  kestrel::EngineExceptionFrame frame;
  // The parent passed is the document and not a page. The constructor throws a C++ exception here,
  // as no export stands between to turn it into a pending one.
  EXPECT_THROW(CAnnotation(*doc, annot->GetCosObj()), std::runtime_error);
  // An empty object with a valid page is a different case: the factory answers null and does not
  // throw.
  EXPECT_EQ(std::unique_ptr<CAnnotation>(kestrel::CreateAnnotationBySubtype(*p, kestrel::CosObj{})), nullptr);
}

}  // namespace
