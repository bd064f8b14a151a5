// Page content through the exports: the element list and its edits,
// writing it back into the page, what a save then holds, and the rules of
// elements and contents (positions, clone flags, boxes, default color
// spaces, permissions, references).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelColorTestHooks.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineTables.h"
#include "model/color/ColorExports.h"
#include "model/interop/GeometryExports.h"
#include "model/optional_content/OptionalContentExports.h"
#include "tests/content/ContentFiles.h"
#include "tests/content/ContentSupport.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"

namespace {

using namespace contenttest;
using host::Kind;
using kestrel::CMatrix;
using kestrel::CRect;

constexpr char kIndexMessage[] = "The index supplied for the element to be inserted is outside the range of the Content object.";
constexpr char kNameMessage[] = "Default color space name must be DefaultRGB or DefaultCMYK or DefaultGray";

// Three squares, red, green and blue, each a path element.
const char kSquares[] = "1 0 0 rg 10 10 100 100 re f 0 1 0 rg 200 10 100 100 re f 0 0 1 rg 400 10 100 100 re f";

class Content : public kestrel::test::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    kestrel::test::ResetHooks();
    live = kestrel::test::LiveContentObjects();
  }
  void TearDown() override {
    kestrel::test::ResetHooks();
    LibraryTest::TearDown();
    EXPECT_EQ(kestrel::test::LiveContentObjects(), live);
  }

  std::string Made(const std::string& name, const std::vector<MadePage>& pages, bool shared = false) {
    const std::string file = dir.File(name);
    WritePdf(file, pages, shared);
    return file;
  }

  static int Count(CContent* content) { return CSharp_Content_NumElements_get(content); }

  static std::string Text(CContent* content) {
    const auto text = host::TakeBstr(CSharp_Content_ToString(content));
    return text ? std::string(text->begin(), text->end()) : "<null>";
  }

  static std::unique_ptr<CRect> Box(CElement* element) {
    CSharp_Element_BoundingBox_get(element);
    return Take<CRect>(FactoryClass::Rect);
  }
  static std::unique_ptr<CRect> Box(CContent* content) {
    CSharp_Content_BoundingBox_get(content);
    return Take<CRect>(FactoryClass::Rect);
  }
  static std::unique_ptr<CMatrix> MatrixOf(CElement* element) {
    CSharp_Element_Matrix_get(element);
    return Take<CMatrix>(FactoryClass::Matrix);
  }

  static void ExpectEngineError(kestrel::ASErrorCode code) {
    const std::vector<host::Pending> pending = host::TakePending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].kind, Kind::Library) << pending[0].message;
    EXPECT_EQ(pending[0].code, code) << pending[0].message;
  }

  // The left edges of a content's element boxes, in order: which squares
  // it holds.
  static std::vector<double> Lefts(CContent* content) {
    std::vector<double> lefts;
    for (int i = 0; i < Count(content); ++i) lefts.push_back(Box(ElementAt(content, i).get())->LLx);
    return lefts;
  }

  testpdf::TempDir dir;
  long live = 0;
};

TEST_F(Content, ANewContentIsEmptyAndBoxedByTheSentinel) {
  CSharp_new_Content__SWIG_0();
  std::unique_ptr<CContent> content = Take<CContent>(FactoryClass::Content);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(Count(content.get()), 0);
  EXPECT_EQ(Text(content.get()), "[ 0 elements ]");
  std::unique_ptr<CRect> box = Box(content.get());
  EXPECT_EQ(box->LLx, 0x7FFFFFFE / 65536.0);
  EXPECT_EQ(box->LLy, 0x7FFFFFFE / 65536.0);
  EXPECT_EQ(box->URx, static_cast<int32_t>(0x80000001u) / 65536.0);
  EXPECT_EQ(box->URy, static_cast<int32_t>(0x80000001u) / 65536.0);
}

TEST_F(Content, APageReadsAsElementsOfItsKinds) {
  const std::string file = Made("kinds.pdf", {{{std::string(kSquares) +
                                                " BT /F1 12 Tf 72 700 Td (Hi) Tj ET q 20 0 0 20 300 300 cm /Im0 Do Q"
                                                " /Fm0 Do /P <</MCID 0>> BDC 0 0 10 10 re f EMC /Sh0 sh /Pt MP zz"},
                                               CommonResources}});
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  ASSERT_EQ(Count(content.get()), 10);
  EXPECT_EQ(Text(content.get()), "[ 10 elements ]");
  const kestrel::ASInt32 kinds[] = {kestrel::kElementPath,  kestrel::kElementPath,      kestrel::kElementPath,
                                    kestrel::kElementText,  kestrel::kElementImage,     kestrel::kElementForm,
                                    kestrel::kElementContainer, kestrel::kElementShading, kestrel::kElementPlace,
                                    kestrel::kElementVerbatim};
  for (int i = 0; i < 10; ++i) {
    // Paths, texts, images, forms, containers and shadings reach .NET as their
    // classes; the kinds without a class yet as Element.
    CSharp_Content_GetElement(content.get(), i);
    ASSERT_EQ(host::Proxies().size(), 1u);
    const FactoryClass expected = kinds[i] == kestrel::kElementPath        ? FactoryClass::Path
                                  : kinds[i] == kestrel::kElementForm      ? FactoryClass::Form
                                  : kinds[i] == kestrel::kElementImage     ? FactoryClass::Image
                                  : kinds[i] == kestrel::kElementText      ? FactoryClass::Text
                                  : kinds[i] == kestrel::kElementContainer ? FactoryClass::Container
                                  : kinds[i] == kestrel::kElementShading   ? FactoryClass::Shading
                                                                           : FactoryClass::Element;
    EXPECT_EQ(host::Proxies()[0].cls, expected);
    std::unique_ptr<CElement> element = TakeElement();
    kestrel::EngineExceptionFrame frame;
    EXPECT_EQ(kestrel::binding::PDFEditRead::ElementGetType(element->GetPDEElement()), kinds[i]) << i;
  }
  // Boxes in page space: the first square, the image through its matrix.
  std::unique_ptr<CRect> square = Box(ElementAt(content.get(), 0).get());
  EXPECT_EQ(square->LLx, 10);
  EXPECT_EQ(square->URy, 110);
  std::unique_ptr<CRect> image = Box(ElementAt(content.get(), 4).get());
  EXPECT_EQ(image->LLx, 300);
  EXPECT_EQ(image->URx, 320);
  std::unique_ptr<CRect> all = Box(content.get());
  EXPECT_EQ(all->LLx, 0);
  EXPECT_EQ(all->URx, 500);
}

TEST_F(Content, InsertPositionsAreCheckedAndTheRestPassToTheEngine) {
  Document doc = Open(Made("squares.pdf", {{{kSquares}, nullptr}}));
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> source = ContentOf(page.get());
  std::unique_ptr<CElement> red = ElementAt(source.get(), 0), green = ElementAt(source.get(), 1),
                            blue = ElementAt(source.get(), 2);

  CSharp_new_Content__SWIG_1(green.get());  // a content of one element
  std::unique_ptr<CContent> content = Take<CContent>(FactoryClass::Content);
  EXPECT_EQ(Lefts(content.get()), (std::vector<double>{200}));
  CSharp_Content_AddElement__SWIG_1(content.get(), red.get(), -1);  // in front
  CSharp_Content_AddElement__SWIG_0(content.get(), blue.get());     // at the end
  CSharp_Content_AddElement__SWIG_1(content.get(), blue.get(), 3);  // the count itself
  CSharp_Content_AddElement__SWIG_1(content.get(), green.get(), 1);
  EXPECT_TRUE(host::NoPending());
  EXPECT_EQ(Lefts(content.get()), (std::vector<double>{10, 200, 200, 400, 400}));
  for (int refused : {-2, 6, 1000}) {
    CSharp_Content_AddElement__SWIG_1(content.get(), red.get(), refused);
    host::ExpectPending(Kind::Application, kIndexMessage);
  }
  EXPECT_EQ(Count(content.get()), 5);
  // Indexes the model passes on unchecked are the engine's to refuse.
  CSharp_Content_RemoveElement(content.get(), 5);
  ExpectEngineError(kestrel::kErrCosRange);
  CSharp_Content_GetElement(content.get(), -1);
  ExpectEngineError(kestrel::kErrCosRange);
  CSharp_Content_RemoveElement(content.get(), 0);
  EXPECT_EQ(Lefts(content.get()), (std::vector<double>{200, 200, 400, 400}));

  // Two reads of one index: two objects over one engine element, each
  // with its own reference.
  std::unique_ptr<CElement> first = ElementAt(source.get(), 0), second = ElementAt(source.get(), 0);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(first->GetPDEElement(), second->GetPDEElement());
  const int held = kestrel::test::ContentObjectReferences(first->GetPDEElement());
  second.reset();
  EXPECT_EQ(kestrel::test::ContentObjectReferences(first->GetPDEElement()), held - 1);

  CSharp_Content_AddElement__SWIG_0(content.get(), nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CElement");
  CSharp_Content_NumElements_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CContent *");
  CSharp_Content_ToString(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CContent const *");
}

TEST_F(Content, ClonesFollowTheFlagsAndMatricesComposeInFront) {
  Document doc = Open(Made("clone.pdf", {{{"q 2 0 0 2 0 0 cm 5 5 10 10 re W n 1 0 0 rg 0 0 50 50 re f Q"}, nullptr}}));
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  std::unique_ptr<CElement> square = ElementAt(content.get(), 0);
  struct Case {
    int flags;
    bool refused;
  } cases[] = {{0, false}, {1, false}, {2, false}, {4, false}, {3, true}, {7, true}};
  for (const Case& c : cases) {
    CSharp_Element_Clone__SWIG_1(square.get(), c.flags);
    if (c.refused) {
      host::ExpectPending(Kind::Application, "NoGraphicState and CopyClipping may not be specified together");
      EXPECT_TRUE(host::Proxies().empty());
      continue;
    }
    std::unique_ptr<CElement> copy = TakeElement();
    ASSERT_NE(copy, nullptr) << c.flags;
    EXPECT_NE(copy->GetPDEElement(), square->GetPDEElement());
    EXPECT_EQ(MatrixOf(copy.get())->A, 2) << c.flags;
  }
  CSharp_Element_Clone__SWIG_0(square.get());
  EXPECT_NE(TakeElement(), nullptr);

  // Translate composes in front: by (10, 0) through a scale of 2 is 20.
  CSharp_Element_Translate(square.get(), 10, 0);
  std::unique_ptr<CMatrix> moved = MatrixOf(square.get());
  EXPECT_EQ(moved->H, 20);
  EXPECT_EQ(moved->A, 2);
  EXPECT_EQ(Box(square.get())->LLx, 20);
  CSharp_Element_Scale(square.get(), 0.5, 0.5);
  EXPECT_EQ(MatrixOf(square.get())->A, 1);
  CSharp_Element_Matrix_set(square.get(), nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CMatrix");
}

TEST_F(Content, DefaultColorSpacesByTheirThreeNames) {
  Document doc = Open(Made("defaults.pdf", {{{kSquares}, nullptr}}));
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  const host::Bstr rgb(u"DefaultRGB"), lower(u"defaultrgb"), cmyk(u"DefaultCMYK");
  CSharp_Content_GetDefaultColorSpace(content.get(), rgb);
  EXPECT_TRUE(host::NoPending());
  EXPECT_TRUE(host::Proxies().empty());  // none: null
  CSharp_Content_GetDefaultColorSpace(content.get(), lower);
  host::ExpectPending(Kind::Application, kNameMessage);
  CSharp_Content_GetDefaultColorSpace(content.get(), nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");

  const host::Bstr gray(u"DeviceGray"), lab(u"Lab");
  CSharp_new_NamedColorSpace__SWIG_0(gray);
  std::unique_ptr<kestrel::CNamedColorSpace> space = Take<kestrel::CNamedColorSpace>(FactoryClass::NamedColorSpace);
  CSharp_new_NamedColorSpace__SWIG_0(lab);
  std::unique_ptr<kestrel::CNamedColorSpace> labSpace = Take<kestrel::CNamedColorSpace>(FactoryClass::NamedColorSpace);
  ASSERT_TRUE(space && labSpace);
  CSharp_Content_SetDefaultColorSpace(content.get(), lower, labSpace.get());  // the name is checked first
  host::ExpectPending(Kind::Application, kNameMessage);
  CSharp_Content_SetDefaultColorSpace(content.get(), rgb, labSpace.get());
  host::ExpectPending(Kind::Application, "Color space may not be a Lab, Indexed or Pattern color space");
  CSharp_Content_SetDefaultColorSpace(content.get(), rgb, space.get());
  EXPECT_TRUE(host::NoPending());
  CSharp_Content_GetDefaultColorSpace(content.get(), rgb);
  ASSERT_EQ(host::Proxies().size(), 1u);
  std::unique_ptr<kestrel::CColorSpace> read(static_cast<kestrel::CColorSpace*>(host::TakeProxy().object));
  const auto name = host::TakeBstr(CSharp_ColorSpace_Name_get(read.get()));
  EXPECT_EQ(*name, u"DeviceGray");
  read.reset();

  // Written into the page's own resources, and read back after a save.
  CSharp_Page_UpdateContent(page.get());
  const std::string saved = dir.File("defaults-saved.pdf");
  Save(doc.get(), 1, saved);
  EXPECT_TRUE(host::NoPending());
  QPDF q;
  q.processFile(saved.c_str());
  QPDFObjectHandle pageDict = QPDFPageDocumentHelper(q).getAllPages()[0].getObjectHandle();
  EXPECT_EQ(pageDict.getKey("/Resources").getKey("/ColorSpace").getKey("/DefaultRGB").getName(), "/DeviceGray");

  CSharp_Content_SetDefaultColorSpace(content.get(), rgb, nullptr);  // removes it
  CSharp_Content_GetDefaultColorSpace(content.get(), rgb);
  EXPECT_TRUE(host::NoPending());
  EXPECT_TRUE(host::Proxies().empty());
  (void)cmyk;
}

// A text that only clips (render mode 7, nothing drawn) is the clip of what
// follows it, as a path ended by W n is; what the writer writes to set such
// a clip again reads back as that clip, not as one more element.
TEST_F(Content, TextsThatOnlyClipReadBackAsTheClipsTheyAre) {
  const struct {
    const char* label;
    std::string stream;
    int read;     // elements as read
    int removed;  // the element removed before writing, or -1
    int written;  // elements read back
  } cases[] = {
      {"clipping text before a path", "BT /F1 40 Tf 7 Tr 10 10 Td (CLIP) Tj ET 0 0 1 rg 0 0 300 300 re f", 1, -1, 1},
      {"two, the first clipping the second", "7 Tr BT ET BT ET", 1, -1, 1},
      {"a text inside a text, left open", "/F1 12 Tf 7 Tr BT (x) Tj BT (y) Tj", 1, -1, 1},
      {"a text that draws and clips, removed", "BT /F1 40 Tf 4 Tr 10 10 Td (CLIP) Tj ET 0 0 300 300 re f", 2, 0, 1},
      {"before an unknown operator, removed", "BT /F1 40 Tf 7 Tr (x) Tj ET foo 0 0 300 300 re f", 3, 1, 2},
      {"undone by Q", "q BT /F1 40 Tf 7 Tr (x) Tj ET Q 0 0 300 300 re f", 2, -1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string file = Made("clips.pdf", {{{c.stream}, CommonResources}});
    {
      Document doc = Open(file);
      std::unique_ptr<CPage> page = Page(doc.get(), 0);
      std::unique_ptr<CContent> content = ContentOf(page.get());
      ASSERT_EQ(Count(content.get()), c.read);
      if (c.removed >= 0) CSharp_Content_RemoveElement(content.get(), c.removed);
      // Moved, so that its clip is written again in another matrix.
      CSharp_Element_Translate(ElementAt(content.get(), Count(content.get()) - 1).get(), 3, -2);
      CSharp_Page_UpdateContent(page.get());
      Save(doc.get(), 1, file);
      ASSERT_TRUE(host::NoPending());
    }
    Document reopened = Open(file);
    std::unique_ptr<CPage> page = Page(reopened.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    EXPECT_EQ(Count(content.get()), c.written);
    EXPECT_TRUE(host::NoPending());
  }

  // The clip shows through the element's clip, and draws as read.
  const std::string stream = "BT /F1 60 Tf 7 Tr 20 100 Td (CLIP) Tj ET 0 0 1 rg 0 0 300 300 re f";
  const std::string file = Made("clip.pdf", {{{stream}, CommonResources}});
  const std::string copy = dir.File("clip-copy.pdf");
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::unique_ptr<CElement> path = ElementAt(content.get(), 0);
    CSharp_Element_Clip_get(path.get());
    std::unique_ptr<kestrel::CClip> clip = Take<kestrel::CClip>(FactoryClass::Clip);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(CSharp_Clip_NumElements(clip.get()), 1);
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 1, copy);
    ASSERT_TRUE(host::NoPending());
  }
  std::optional<Gray> x = Draw(file, 0, dir.File("x")), y = Draw(copy, 0, dir.File("y"));
  ASSERT_TRUE(x && y);
  EXPECT_LE(DifferingPixels(*x, *y), kMaxDifferingPixels);
}

// A copy of a text that clips clips nothing the model does not say it does
// (here the text it was copied from, which nothing follows).
TEST_F(Content, ACopyOfAClippingTextKeepsItsClipToItself) {
  const std::string stream = "BT /F1 60 Tf 4 Tr 20 100 Td (AB) Tj ET";
  const std::string file = Made("copy.pdf", {{{stream}, CommonResources}});
  const std::string expected = Made("copy-expected.pdf", {{{"q BT /F1 60 Tf 4 Tr 20 200 Td (AB) Tj ET Q " + stream}, CommonResources}});
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    CSharp_Element_Clone__SWIG_0(ElementAt(content.get(), 0).get());
    std::unique_ptr<CElement> copy = TakeElement();
    ASSERT_NE(copy, nullptr);
    CSharp_Element_Translate(copy.get(), 0, 100);
    CSharp_Content_AddElement__SWIG_1(content.get(), copy.get(), -1);  // in front
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 1, file);
    ASSERT_TRUE(host::NoPending());
  }
  std::optional<Gray> x = Draw(file, 0, dir.File("x")), y = Draw(expected, 0, dir.File("y"));
  ASSERT_TRUE(x && y);
  EXPECT_LE(DifferingPixels(*x, *y), kMaxDifferingPixels);
}

TEST_F(Content, RemovingAnElementIsWrittenOnlyByUpdateContent) {
  const std::string file = Made("remove.pdf", {{{kSquares}, nullptr}});
  const std::string expected = Made("expected.pdf", {{{"0 1 0 rg 200 10 100 100 re f 0 0 1 rg 400 10 100 100 re f"}, nullptr}});
  const std::string before = Slurp(file);
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    CSharp_Content_RemoveElement(content.get(), 0);
    EXPECT_EQ(Count(content.get()), 2);
    // Without UpdateContent the page keeps its bytes: an update has
    // nothing to write.
    Save(doc.get(), 0, file);
    EXPECT_TRUE(host::NoPending());
    EXPECT_EQ(Slurp(file), before);
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 0, file);  // an update
    EXPECT_TRUE(host::NoPending());
  }
  EXPECT_TRUE(QpdfCheck(file));
  Document reopened = Open(file);
  std::unique_ptr<CPage> page = Page(reopened.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  EXPECT_EQ(Count(content.get()), 2);
  std::optional<Gray> x = Draw(file, 0, dir.File("x")), y = Draw(expected, 0, dir.File("y"));
  ASSERT_TRUE(x && y);
  EXPECT_LE(DifferingPixels(*x, *y), kMaxDifferingPixels);
}

TEST_F(Content, AnUpdateWritesOnlyTheUpdatedPageAndLeavesItsSharedStreamAlone) {
  const std::string file =
      Made("shared.pdf", {{{kSquares}, CommonResources}, {{}, nullptr}}, /*shared=*/true);
  std::optional<Gray> secondBefore = Draw(file, 1, dir.File("before"));
  const std::size_t size = Slurp(file).size();
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    CSharp_Content_RemoveElement(content.get(), 1);
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 0, file);
    EXPECT_TRUE(host::NoPending());
  }
  // The appended section holds the page and its new stream (and the
  // stream's length), nothing else.
  const std::string bytes = Slurp(file);
  const std::string appended = bytes.substr(size);
  int objects = 0;
  for (std::size_t at = appended.find(" obj"); at != std::string::npos; at = appended.find(" obj", at + 1)) ++objects;
  EXPECT_GE(objects, 2);
  EXPECT_LE(objects, 3);
  EXPECT_NE(appended.find("/FlateDecode"), std::string::npos);
  EXPECT_TRUE(QpdfCheck(file));
  std::optional<Gray> secondAfter = Draw(file, 1, dir.File("after"));
  ASSERT_TRUE(secondBefore && secondAfter);
  EXPECT_EQ(DifferingPixels(*secondBefore, *secondAfter), 0);
  QPDF q;
  q.processFile(file.c_str());
  auto pages = QPDFPageDocumentHelper(q).getAllPages();
  EXPECT_NE(pages[0].getObjectHandle().getKey("/Contents").getObjGen(),
            pages[1].getObjectHandle().getKey("/Contents").getObjGen());
  EXPECT_EQ(pages[0].getObjectHandle().getKey("/Resources").getObjGen(),
            pages[1].getObjectHandle().getKey("/Resources").getObjGen());
}

TEST_F(Content, ElementsAndPagesOfAnotherDocumentDrawInTheTargetFromItsOwnCopies) {
  const std::string sourceFile =
      Made("source.pdf", {{{"q 200 0 0 200 50 50 cm /Im0 Do Q q 1 0 0 1 300 300 cm /Fm0 Do Q"}, CommonResources}});
  const std::string targetFile = Made("target.pdf", {{{"0 g 500 700 50 50 re f"}, nullptr}});
  const std::string result = dir.File("result.pdf");
  {
    Document source = Open(sourceFile);
    Document target = Open(targetFile);
    std::unique_ptr<CPage> from = Page(source.get(), 0), to = Page(target.get(), 0);
    std::unique_ptr<CContent> fromContent = ContentOf(from.get()), toContent = ContentOf(to.get());
    std::unique_ptr<CElement> image = ElementAt(fromContent.get(), 0), form = ElementAt(fromContent.get(), 1);
    CSharp_Content_AddElement__SWIG_0(toContent.get(), image.get());
    CSharp_Content_AddElement__SWIG_0(toContent.get(), form.get());
    // The whole source page too, moved off to the side, once without
    // names and once with an empty list.
    CMatrix aside;
    aside.A = aside.D = 0.25;
    aside.H = 400;
    CSharp_Content_AddPage(toContent.get(), 0x7FFFFFFE, source.get(), from.get(), &aside, nullptr, 0, nullptr);
    std::vector<std::u16string> none;
    CSharp_Content_AddPage(toContent.get(), -1, source.get(), from.get(), &aside, &none, 0, nullptr);
    EXPECT_TRUE(host::NoPending());
    EXPECT_EQ(Count(toContent.get()), 5);
    CSharp_Content_AddPage(toContent.get(), 0, nullptr, from.get(), nullptr, nullptr, 0, nullptr);
    host::ExpectPending(Kind::ArgumentNull, "CDocument & type is null");
    CSharp_Content_AddPage(toContent.get(), 0, source.get(), nullptr, nullptr, nullptr, 0, nullptr);
    host::ExpectPending(Kind::ArgumentNull, "CPage & type is null");
    CSharp_Page_UpdateContent(to.get());
    CSharp_Page_UpdateContent(to.get());  // a second write copies nothing again
    Save(target.get(), 1, result);
    EXPECT_TRUE(host::NoPending());
  }
  EXPECT_TRUE(QpdfCheck(result));
  QPDF q;
  q.processFile(result.c_str());
  int images = 0;
  for (QPDFObjectHandle& object : q.getAllObjects()) {
    if (object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals("/Image")) ++images;
  }
  EXPECT_EQ(images, 1);  // copied once, shared by the element and the placed page
  std::optional<Gray> drawn = Draw(result, 0, dir.File("r")), original = Draw(sourceFile, 0, dir.File("s"));
  ASSERT_TRUE(drawn && original);
  // The image's corner is where it was in the source.
  const auto at = [](const Gray& g, int x, int y) { return static_cast<unsigned char>(g.pixels[y * g.width + x]); };
  EXPECT_EQ(at(*drawn, 60, 792 - 240), at(*original, 60, 792 - 240));
  EXPECT_EQ(at(*drawn, 60, 792 - 240), 0);  // the image's black pixel
}

TEST_F(Content, APagePlacedOnAnotherPageOfItsDocumentReachesAnUpdate) {
  const std::string file = Made("placed.pdf", {{{kSquares}, nullptr}, {{"0 g 500 700 50 50 re f"}, nullptr}});
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> first = Page(doc.get(), 0), second = Page(doc.get(), 1);
    std::unique_ptr<CContent> content = ContentOf(second.get());
    CSharp_Content_AddPage(content.get(), -1, doc.get(), first.get(), nullptr, nullptr, 0, nullptr);
    CSharp_Page_UpdateContent(second.get());
    Save(doc.get(), 0, file);  // an update
    EXPECT_TRUE(host::NoPending());
  }
  EXPECT_TRUE(QpdfCheck(file));
  std::optional<Gray> placed = Draw(file, 1, dir.File("p")), original = Draw(file, 0, dir.File("o"));
  ASSERT_TRUE(placed && original);
  // The squares of the first page now draw on the second too.
  const auto at = [](const Gray& g, int x, int y) { return static_cast<unsigned char>(g.pixels[y * g.width + x]); };
  EXPECT_EQ(at(*placed, 50, 792 - 50), at(*original, 50, 792 - 50));
  EXPECT_LT(at(*placed, 50, 792 - 50), 200);
}

TEST_F(Content, ReadingNeedsOnlyAnOpenDocumentAndWritingTheModifyPermission) {
  const std::string file = dir.File("locked.pdf");
  testpdf::Layout layout;
  layout.security = testpdf::Security::kAES_128;
  layout.user = "user";
  layout.owner = "owner";
  layout.allowModify = false;
  layout.content = true;
  testpdf::Write(file, layout);
  const host::Bstr path(kestrel::framework::UTF8ToUTF16(file)), password(u"user");
  CSharp_new_Document__SWIG_2(path, password, 1, 0);
  Document doc(static_cast<CDocument*>(host::TakeProxy().object));
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  ASSERT_NE(content, nullptr);
  EXPECT_GE(Count(content.get()), 0);
  CSharp_Page_UpdateContent(page.get());
  ExpectEngineError(kestrel::kErrNoPermission);

  // A document that refuses reading refuses the content, acquiring none.
  kestrel::test::ForcePermStatus(-1);
  const long before = kestrel::test::LiveContentObjects();
  CSharp_Page_Content_get(page.get());
  ExpectEngineError(kestrel::kErrNoPermission);
  EXPECT_TRUE(host::Proxies().empty());
  EXPECT_EQ(kestrel::test::LiveContentObjects(), before);
}

TEST_F(Content, APageContentIsReleasedOnceWhateverDisposesIt) {
  Document doc = Open(Made("release.pdf", {{{kSquares}, nullptr}}));
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> a = ContentOf(page.get()), b = ContentOf(page.get());
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a->GetPDEContent(), b->GetPDEContent());  // the page's one live content
  EXPECT_EQ(Count(a.get()), 3);
  CSharp_Content_RemoveElement(a.get(), 0);
  EXPECT_EQ(Count(b.get()), 2);  // one content, seen through both
  CSharp_Content_DisposeChildren(a.get());
  a.reset();  // disposed, then destroyed: released once
  EXPECT_TRUE(host::NoPending());
  EXPECT_EQ(Count(b.get()), 2);
  b.reset();
  // The last release ended the live content: the page reads afresh.
  std::unique_ptr<CContent> c = ContentOf(page.get());
  EXPECT_EQ(Count(c.get()), 3);
  // Disposing the page disposes its content, which is released then.
  CSharp_Page_DisposeChildren(page.get());
  CSharp_Content_NumElements_get(c.get());
  EXPECT_EQ(host::TakePending().size(), 1u);
}

// A page of data whose resources name two groups, /Hidden (off) and /Shown.
void WriteOptionalPage(const std::string& file, const std::string& data) {
  WritePdf(file, {{{data}, nullptr}}, false, [](QPDF& pdf) {
    QPDFObjectHandle hidden = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /OCG /Name (Hidden) >>"));
    QPDFObjectHandle shown = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /OCG /Name (Shown) >>"));
    QPDFObjectHandle properties = QPDFObjectHandle::newDictionary({{"/Hidden", hidden}, {"/Shown", shown}});
    QPDFObjectHandle page = QPDFPageDocumentHelper(pdf).getAllPages()[0].getObjectHandle();
    page.replaceKey("/Resources", QPDFObjectHandle::newDictionary({{"/Properties", properties}}));
    QPDFObjectHandle config = QPDFObjectHandle::newDictionary(
        {{"/OFF", QPDFObjectHandle::newArray({hidden})}, {"/Order", QPDFObjectHandle::newArray({hidden, shown})}});
    pdf.getRoot().replaceKey("/OCProperties", QPDFObjectHandle::newDictionary(
                                                  {{"/OCGs", QPDFObjectHandle::newArray({hidden, shown})},
                                                   {"/D", config}}));
  });
}

TEST_F(Content, FlatteningRemovesWhatTheContextHides) {
  const std::string file = dir.File("ocg.pdf");
  WriteOptionalPage(file,
                    "/OC /Hidden BDC 1 0 0 rg 0 0 100 100 re f EMC /OC /Shown BDC 0 1 0 rg 200 0 100 100 re f EMC "
                    "0 0 1 rg 400 0 100 100 re f");
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  CSharp_Document_OptionalContentContext_get(doc.get());
  std::unique_ptr<kestrel::COptionalContentContext> context =
      Take<kestrel::COptionalContentContext>(FactoryClass::OptionalContentContext);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(CSharp_Content_FlattenOptionalContent(content.get(), context.get()), 1u);
  EXPECT_EQ(Lefts(content.get()), (std::vector<double>{200, 400}));
  EXPECT_EQ(CSharp_Content_FlattenOptionalContent(content.get(), context.get()), 0u);  // nothing more hidden
  CSharp_Content_FlattenOptionalContent(content.get(), nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null COptionalContentContext");
}

// Many hidden elements among many shown ones: flattening takes time in
// proportion to them (it took seconds when each was looked for in a list).
// Ten times the elements must take well under a hundred times as long (a
// linear walk takes ten to fifteen, caches and allocation add to the larger
// run); a ratio holds in slow builds and on a loaded machine, where a fixed
// limit does not.
TEST_F(Content, FlatteningManyElementsTakesLinearTime) {
  auto flatten = [&](int pairs) {
    const std::string file = dir.File("many-ocg-" + std::to_string(pairs) + ".pdf");
    std::string data;
    for (int i = 0; i < pairs; ++i) data += "/OC /Hidden BDC 0 0 1 1 re f EMC /OC /Shown BDC 2 0 1 1 re f EMC\n";
    WriteOptionalPage(file, data);
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    EXPECT_EQ(Count(content.get()), 2 * pairs);
    CSharp_Document_OptionalContentContext_get(doc.get());
    std::unique_ptr<kestrel::COptionalContentContext> context =
        Take<kestrel::COptionalContentContext>(FactoryClass::OptionalContentContext);
    EXPECT_NE(context, nullptr);
    if (context == nullptr) return 0.0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CSharp_Content_FlattenOptionalContent(content.get(), context.get()), 1u);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(Count(content.get()), pairs);
    return seconds;
  };
  const double small = flatten(10000);
  const double large = flatten(100000);
  EXPECT_LT(large, 40.0 * std::max(small, 1e-3)) << small << " s for 10,000 pairs, " << large << " s for 100,000";
}

// Bad content gives repaired elements, each repair recorded, or a clear
// engine error; never a crash or a hang.
TEST_F(Content, BadContentIsRepairedOrRefused) {
  struct Case {
    const char* label;
    std::string data;
    int elements;  // -1: refused with kErrContentTooDeep
    bool repaired = true;
  } cases[] = {
      {"extra Q, ET and EMC", "Q Q ET EMC 0 0 10 10 re f", 1},
      {"open q, text and marked content", "q /P BMC BT /F1 12 Tf (x) Tj", 1},
      {"bad operands", "1 0 rg /X w (a) 1 2 3 4 5 cm 0 0 10 10 re f 0 0 m", 1},
      {"integer operands no int holds", "288888888888888888 Tr 99999999999 J -99999999999999.5 j 0 0 10 10 re f", 1},
      {"unknown operators", "foo bar 1 2 baz 0 0 10 10 re f", 4, false},
      {"inline image without EI", "0 0 10 10 re f BI /W 2 /H 2 /CS /G /BPC 8 ID \x01\x02\x03", 1},
      // Written back, the first image's end was guessed past the second.
      {"inline images without a width or height", "BI ID \x80 EI BI /H 1 ID \x80 EI BI /W 1 /H 1 /CS /G /BPC 8 ID a EI", 1},
      {"unterminated string and array", "0 0 10 10 re f [(abc", 1},
      {"deep q", [] {
         std::string s;
         for (int i = 0; i < 5000; ++i) s += "q ";
         return s;
       }(), -1},
      {"deep marked content", [] {
         std::string s;
         for (int i = 0; i < 5000; ++i) s += "/P BMC ";
         return s;
       }(), -1},
      {"deep arrays", std::string(5000, '[') + " 1 d", -1},
  };
  for (const Case& c : cases) {
    const std::string file = Made("bad.pdf", {{{c.data}, CommonResources}});
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    const int count = Count(content.get());
    if (c.elements < 0) {
      SCOPED_TRACE(c.label);
      ExpectEngineError(kestrel::kErrContentTooDeep);
      continue;
    }
    EXPECT_TRUE(host::NoPending()) << c.label;
    EXPECT_EQ(count, c.elements) << c.label;
    if (c.repaired) {
      kestrel::EngineExceptionFrame frame;
      EXPECT_GT(kestrel::binding::PDModel::DocGetRecordedErrorCount(doc->GetPDDoc()), 0) << c.label;
      kestrel::ASErrorCode code = 0;
      char text[512];
      EXPECT_EQ(kestrel::binding::PDModel::DocGetRecordedError(doc->GetPDDoc(), 0, &code, text, sizeof text), 1);
      EXPECT_EQ(code, kestrel::kErrContentRepaired);
      EXPECT_NE(std::string(text).find("repaired"), std::string::npos);
    }
    // What was kept writes back and saves.
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 1, dir.File("bad-saved.pdf"));
    EXPECT_TRUE(host::NoPending()) << c.label;
    EXPECT_TRUE(QpdfCheck(dir.File("bad-saved.pdf"))) << c.label;
  }
}

// An unfiltered image ends where its size says, whatever its bytes or
// the operators after it (an EI followed by what is no operator of the
// standard looks like image data to a search); written after an edit, it
// reads back the same.
TEST_F(Content, UnfilteredInlineImagesEndWhereTheirSizeSays) {
  const struct {
    const char* label;
    std::string data;
    int elements;
    int removed;  // elements taken out after the first, before writing
  } cases[] = {
      {"before an unknown operator and another image",
       "BI /W 2 /H 1 /CS /G /BPC 8 ID \x01\x02 EI a.b 0 0 1 1 re f BI /W 2 /H 1 /CS /G /BPC 8 ID \x03\x04 EI", 4, 0},
      {"written before an unknown operator",
       "BI /W 2 /H 1 /CS /G /BPC 8 ID \x01\x02 EI 0 0 1 1 re f 2 0 1 1 re f 4 0 1 1 re f a.b 0 0 1 1 re f "
       "BI /W 2 /H 1 /CS /G /BPC 8 ID \x03\x04 EI", 7, 3},
      {"EI among its bytes", "BI /W 2 /H 2 /CS /G /BPC 8 ID EI Q EI 0 0 10 10 re f", 2, 0},
      {"indexed, one bit a pixel", "BI /W 9 /H 2 /CS [/I /RGB 1 <000000FFFFFF>] /BPC 1 ID EIEI EI 0 0 10 10 re f", 2, 0},
      {"an image mask", "BI /W 16 /H 1 /IM true ID EI EI 0 0 10 10 re f", 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string file = Made("sized.pdf", {{{c.data}, CommonResources}});
    for (int pass = 0; pass < 2; ++pass) {
      Document doc = Open(file);
      std::unique_ptr<CPage> page = Page(doc.get(), 0);
      std::unique_ptr<CContent> content = ContentOf(page.get());
      EXPECT_EQ(Count(content.get()), pass == 0 ? c.elements : c.elements - c.removed) << "pass " << pass;
      {
        kestrel::EngineExceptionFrame frame;
        EXPECT_EQ(kestrel::binding::PDModel::DocGetRecordedErrorCount(doc->GetPDDoc()), 0) << "pass " << pass;
      }
      if (pass == 1) break;
      for (int i = 0; i < c.removed; ++i) CSharp_Content_RemoveElement(content.get(), 1);
      CSharp_Page_UpdateContent(page.get());
      file = dir.File("sized-saved.pdf");
      Save(doc.get(), 1, file);
      EXPECT_TRUE(host::NoPending());
    }
  }
}

// An inline image whose end is found by a search for EI, written twice in
// a row, reads back as it was written: one without a size is dropped (the
// search would take the second image for data); a filtered one, which its
// entries cannot size, is written with its length and reads back as two
// images, no repair noted, drawn as before.
TEST_F(Content, InlineImagesWrittenTwiceInARowReadBackAsWritten) {
  const struct {
    const char* label;
    const char* data;
    int at;        // where the copy of the first element goes
    int readBack;  // elements of the saved page
  } cases[] = {
      {"without a size", "q BI ID \x80 EI Q q 20 0 0 20 5 5 cm BI /W 1 /H 1 /CS /G /BPC 8 ID a EI Q", 0, 2},
      {"filtered", "q 20 0 0 20 5 5 cm BI /W 2 /H 1 /CS /G /BPC 8 /F /AHx ID 20E0> EI Q", 1, 2},
      // The last key has no value: written with its length after it, the
      // key would take the length's name for its value.
      {"a key without a value", "q 1 0 0 1 10 10 cm BI /W 2 /H 2 /BPAHx ID !0ff00ff00ff00ff00ff00ffW 3 /H\xe9\xce\xdf\xd0" "BPC              1 /IM t(ue ID \x80 EI Q", 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string file = Made("twice.pdf", {{{c.data}, CommonResources}});
    const std::string saved = dir.File("twice-saved.pdf");
    {
      Document doc = Open(file);
      std::unique_ptr<CPage> page = Page(doc.get(), 0);
      std::unique_ptr<CContent> content = ContentOf(page.get());
      ASSERT_EQ(Count(content.get()), 1);
      std::unique_ptr<CElement> image = ElementAt(content.get(), 0);
      CSharp_Element_Clone__SWIG_1(image.get(), 0);
      std::unique_ptr<CElement> copy = TakeElement();
      CSharp_Content_AddElement__SWIG_1(content.get(), copy.get(), c.at);
      ASSERT_EQ(Count(content.get()), c.readBack);
      CSharp_Page_UpdateContent(page.get());
      Save(doc.get(), 1, saved);
      EXPECT_TRUE(host::NoPending());
    }
    EXPECT_TRUE(QpdfCheck(saved));
    Document doc = Open(saved);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    EXPECT_EQ(Count(content.get()), c.readBack);
    {
      kestrel::EngineExceptionFrame frame;
      EXPECT_EQ(kestrel::binding::PDModel::DocGetRecordedErrorCount(doc->GetPDDoc()), 0);
    }
    const auto x = Draw(file, 0, dir.File("x")), y = Draw(saved, 0, dir.File("y"));
    ASSERT_TRUE(x && y);
    EXPECT_LE(DifferingPixels(*x, *y), kMaxDifferingPixels);
  }
}

TEST_F(Content, StreamsThatCannotBeDecodedKeepWhatCameBefore) {
  const std::string file = dir.File("undecodable.pdf");
  WritePdf(file, {{{"0 0 10 10 re f", "ignored", "20 20 10 10 re f"}, nullptr}}, false, [](QPDF& pdf) {
    auto streams = QPDFPageDocumentHelper(pdf).getAllPages()[0].getObjectHandle().getKey("/Contents");
    // The second stream claims a filter nobody knows, the third a Flate
    // stream cut short.
    streams.getArrayItem(1).replaceStreamData("garbage", QPDFObjectHandle::newName("/NoSuchFilter"),
                                              QPDFObjectHandle::newNull());
    streams.getArrayItem(2).replaceStreamData(std::string("\x78\x9c\x2b\x49", 4), QPDFObjectHandle::newName("/FlateDecode"),
                                              QPDFObjectHandle::newNull());
  });
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  EXPECT_EQ(Count(content.get()), 1);
  EXPECT_TRUE(host::NoPending());
}

// A container or group cannot come to hold the content it is in.
TEST_F(Content, AContentThatWouldHoldItselfIsRefused) {
  kestrel::EngineExceptionFrame frame;
  using namespace kestrel::binding;
  const kestrel::PDEObject content = PDFEditWrite::ContentCreate();
  const kestrel::PDEObject group = PDFEditWrite::GroupCreate(nullptr);
  PDFEditWrite::ContentAddElement(content, kestrel::kInsertAfterLast, group);
  const kestrel::PDEObject inner = PDFEditRead::ElementGetContent(group);
  PDFEditWrite::ContentAddElement(inner, kestrel::kInsertAfterLast, PDFEditWrite::GroupCreate(nullptr));
  kestrel::ASErrorCode code = 0;
  try {
    PDFEditWrite::ContentAddElement(inner, 0, group);  // the group into itself
  } catch (const kestrel::framework::KestrelLibraryError& e) {
    code = e.errorCode;
  }
  EXPECT_EQ(code, kestrel::kErrContentHoldsItself);
  EXPECT_EQ(PDFEditRead::ContentGetNumElements(inner), 1);
  // The second group's maker reference, then the first's, then the content.
  PDFEditRead::ReleaseObject(PDFEditRead::ContentGetElement(inner, 0));
  PDFEditRead::ReleaseObject(group);
  PDFEditRead::ReleaseObject(content);

}

}  // namespace

namespace {

using namespace contenttest;

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  out.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Content that changes the matrix or narrows the clip for every element,
// without q, writes back to what reads again: the writer's own q levels
// stay few however many such changes the page makes.
TEST_F(Content, ManyMatrixAndClipChangesWriteBackWithinTheNestingReadersAccept) {
  const struct {
    const char* label;
    std::string data;
  } cases[] = {
      {"a cm before each path", Repeat("1 0 0 1 0.5 0 cm 0 0 10 10 re f\n", 400)},
      {"a clip before each path", Repeat("0 0 500 500 re W n 0 0 10 10 re f\n", 400)},
      {"paths that clip as they paint", Repeat("0 0 500 500 re W f\n", 400)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string file = Made("many.pdf", {{{c.data}, CommonResources}});
    const std::string saved = dir.File("many-saved.pdf");
    {
      Document doc = Open(file);
      std::unique_ptr<CPage> page = Page(doc.get(), 0);
      std::unique_ptr<CContent> content = ContentOf(page.get());
      ASSERT_EQ(Count(content.get()), 400);
      CSharp_Page_UpdateContent(page.get());
      Save(doc.get(), 1, saved);
      ASSERT_TRUE(host::NoPending());
    }
    Document doc = Open(saved);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    EXPECT_EQ(Count(content.get()), 400);
    EXPECT_TRUE(host::NoPending());
    const auto before = Draw(file, 0, dir.File("many-before"));
    const auto after = Draw(saved, 0, dir.File("many-after"));
    ASSERT_TRUE(before && after);
    EXPECT_LE(DifferingPixels(*before, *after), kMaxDifferingPixels);
  }
}

// A long run of matrix or clip changes makes a long chain of states; it
// goes with its content without exhausting the stack.
TEST_F(Content, LongChainsOfMatricesAndClipsAreReadAndReleased) {
  const struct {
    const char* label;
    std::string data;
  } cases[] = {
      {"matrices", Repeat("1 0 0 1 0 0 cm\n", 300000) + "0 0 10 10 re f"},
      {"clipping paths", Repeat("0 0 500 500 re W n\n", 300000) + "0 0 10 10 re f"},
      {"clipping texts", Repeat("BT 7 Tr ET\n", 300000) + "0 0 10 10 re f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string file = Made("chain.pdf", {{{c.data}, CommonResources}});
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    EXPECT_GE(Count(content.get()), 1);
    EXPECT_TRUE(host::NoPending());
  }
}

}  // namespace

namespace {

// The streams of a page's content decode, together, to no more than one
// stream may: a stream named again and again does not multiply it.
TEST_F(Content, AStreamNamedManyTimesInTheContentsStaysWithinTheDecodedLimit) {
  const std::string file = dir.File("repeated.pdf");
  WritePdf(file, {{{"0 0 10 10 re f"}, nullptr}}, false, [](QPDF& pdf) {
    // 64 MiB of spaces, compressed to little in the file, named 17 times.
    QPDFObjectHandle big = pdf.newStream(std::string(std::size_t{64} << 20, ' '));
    QPDFObjectHandle contents = QPDFObjectHandle::newArray();
    for (int i = 0; i < 17; ++i) contents.appendItem(big);
    QPDFPageDocumentHelper(pdf).getAllPages()[0].getObjectHandle().replaceKey("/Contents", contents);
  });
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  Count(content.get());
  ExpectEngineError(kestrel::kErrStreamTooLarge);
}

}  // namespace

namespace {

// The q and Q the writer writes inside a marked-content sequence balance
// there: a state left before the sequence is left before it opens.
TEST_F(Content, QAndQBalanceInsideEveryMarkedContentSequenceWritten) {
  const char* const cases[] = {
      "q 0 0 100 100 re W n 0 0 5 5 re f Q /P BMC 0 0 10 10 re f EMC",
      "q 1 0 0 1 50 50 cm 0 0 5 5 re f Q /P <</MCID 0>> BDC 0 0 10 10 re f EMC 20 20 5 5 re f",
      "0 0 300 300 re W n q 0 0 100 100 re W n 0 0 5 5 re f Q /P BMC /Q BMC 0 0 10 10 re f EMC EMC",
  };
  for (const char* data : cases) {
    SCOPED_TRACE(data);
    const std::string file = Made("marked.pdf", {{{data}, CommonResources}});
    const std::string saved = dir.File("marked-saved.pdf");
    {
      Document doc = Open(file);
      std::unique_ptr<CPage> page = Page(doc.get(), 0);
      std::unique_ptr<CContent> content = ContentOf(page.get());
      CSharp_Page_UpdateContent(page.get());
      Save(doc.get(), 1, saved);
      ASSERT_TRUE(host::NoPending());
    }
    QPDF pdf;
    pdf.processFile(saved.c_str());
    QPDFObjectHandle contents = QPDFPageDocumentHelper(pdf).getAllPages()[0].getObjectHandle().getKey("/Contents");
    std::istringstream words(contents.getStreamData()->getSize() ? std::string(reinterpret_cast<const char*>(
                                                                                   contents.getStreamData()->getBuffer()),
                                                                               contents.getStreamData()->getSize())
                                                                 : std::string());
    // The q depth at each open sequence; a Q below it, or an EMC at
    // another depth, is a sequence out of balance.
    std::vector<int> opened;
    int depth = 0;
    bool balanced = true;
    for (std::string word; words >> word;) {
      if (word == "q") ++depth;
      if (word == "Q") {
        --depth;
        if (!opened.empty() && depth < opened.back()) balanced = false;
      }
      if (word == "BMC" || word == "BDC") opened.push_back(depth);
      if (word == "EMC") {
        if (opened.empty() || opened.back() != depth) balanced = false;
        if (!opened.empty()) opened.pop_back();
      }
    }
    EXPECT_TRUE(balanced);
    EXPECT_EQ(depth, 0);
    const auto before = Draw(file, 0, dir.File("marked-before"));
    const auto after = Draw(saved, 0, dir.File("marked-after"));
    ASSERT_TRUE(before && after);
    EXPECT_LE(DifferingPixels(*before, *after), kMaxDifferingPixels);
  }
}

}  // namespace
