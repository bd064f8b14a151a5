// Form XObjects through the exports: forms made from contents and placed
// in other documents, a form's content read and set back, clones, forms
// read from pages, and the errors of the members.
#include <gtest/gtest.h>

#include <filesystem>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "engine/testing/KestrelColorTestHooks.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineTables.h"
#include "model/binding/Library.h"
#include "model/content/Form.h"
#include "model/objects/PDFStream.h"
#include "model/optional_content/OptionalContent.h"
#include <qpdf/QPDFWriter.hh>
#include "model/content/GraphicStateExports.h"
#include "tests/content/ContentFiles.h"
#include "tests/content/ContentSupport.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"

namespace {

using namespace contenttest;
using host::Kind;
using kestrel::CForm;

// A stroked square with a word inside it, so that its box holds all it draws.
constexpr char kDrawing[] = "0 0 1 RG 4 w 100 100 300 300 re S BT /F1 24 Tf 150 250 Td (Form) Tj ET";

// Makes forms from page content, places them in documents, and checks them in the live objects, in
// saved files read by QPDF and in rendered pages. The usual path is: open a PDF written for the
// test, take the page's content, make a form of it with NewForm, add that to a page's content,
// call UpdateContent and save; FirstForm then finds the form in the file. The fixture also counts
// live content objects around each test, so a wrapper that fails to give back its engine reference
// fails the test even when its own checks pass.
class Forms : public kestrel::test::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    kestrel::test::ResetHooks();
    // Counted after the base set-up and the hook reset, so objects the library itself holds by
    // then belong to the baseline.
    live = kestrel::test::LiveContentObjects();
  }
  void TearDown() override {
    kestrel::test::ResetHooks();
    LibraryTest::TearDown();
    // The wrappers in a test body are destroyed before TearDown runs, so by now the count must be
    // back at its starting value. A higher one means a leaked reference, a lower one a reference
    // released twice.
    EXPECT_EQ(kestrel::test::LiveContentObjects(), live);
  }

  // Writes a one-page PDF into the test's directory and gives its path. Streams that name /F1 or
  // /Fm0 need the common resources; the blank pages are made without them.
  std::string Made(const std::string& name, const std::string& stream, bool resources = true) {
    const std::string file = dir.File(name);
    if (resources) {
      WritePdf(file, {{{stream}, CommonResources}});
    } else {
      WritePdf(file, {{{stream}, nullptr}});
    }
    return file;
  }
  // Without inDocument the doc argument is ignored and the one-argument constructor is used. With
  // it, doc goes to the constructor as it is, and may be null. The form comes back through the
  // proxy, and the caller owns it.
  static std::unique_ptr<CForm> NewForm(CContent* content, CDocument* doc = nullptr, bool inDocument = false) {
    if (inDocument) {
      CSharp_new_Form__SWIG_1(content, doc);
    } else {
      CSharp_new_Form__SWIG_0(content);
    }
    return Take<CForm>(FactoryClass::Form);
  }
  // Each call gives a new content wrapper owned by the caller. Edits to it stay there until it is
  // passed to the form's Content setter.
  static std::unique_ptr<CContent> ContentOfForm(CForm* form) {
    CSharp_Form_Content_get(form);
    return Take<CContent>(FactoryClass::Content);
  }

  // The first XObject of a saved file's first page.
  struct Placed {
    // The handle below refers into this QPDF, so the document has to live as long as the result
    // does.
    std::shared_ptr<QPDF> pdf;
    QPDFObjectHandle form;
    // The stream's data after decoding, so that tests can look for operators such as Tj in plain
    // text.
    std::string data;
  };
  static Placed FirstForm(const std::string& file) {
    Placed placed;
    placed.pdf = std::make_shared<QPDF>();
    placed.pdf->processFile(file.c_str());
    QPDFObjectHandle page = QPDFPageDocumentHelper(*placed.pdf).getAllPages().at(0).getObjectHandle();
    QPDFObjectHandle xobjects = page.getKey("/Resources").getKey("/XObject");
    // A page without XObjects gives a result whose form is not a stream and whose data is empty;
    // callers that need a form check for it.
    if (!xobjects.isDictionary() || xobjects.getKeys().empty()) return placed;
    // QPDF returns the keys as a sorted set, so "first" means first by name, not by drawing order.
    placed.form = xobjects.getKey(*xobjects.getKeys().begin());
    if (placed.form.isStream()) {
      // The generalized level undoes filters such as FlateDecode, which the saved forms use.
      auto buffer = placed.form.getStreamData(qpdf_dl_generalized);
      placed.data.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    }
    return placed;
  }
  static std::vector<double> Numbers(QPDFObjectHandle array) {
    std::vector<double> numbers;
    // Something that is not an array gives an empty vector, so a missing BBox or Matrix shows up
    // as a failed comparison.
    if (!array.isArray()) return numbers;
    for (auto& item : array.aitems()) numbers.push_back(item.getNumericValue());
    return numbers;
  }

  testpdf::TempDir dir;
  long live = 0;
};

TEST_F(Forms, FormFromContentIsPlacedInAnotherDocumentAndDrawsAsTheContent) {
  const std::string source = Made("source.pdf", kDrawing);
  const std::string target = Made("target.pdf", "", false);
  const std::string out = dir.File("out.pdf");
  {
    // Two documents are open at once: the content comes from one, and the form made of it goes to
    // the other.
    Document src = Open(source), dst = Open(target);
    ASSERT_TRUE(src && dst);
    std::unique_ptr<CPage> srcPage = Page(src.get(), 0), dstPage = Page(dst.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(srcPage.get());
    std::unique_ptr<CForm> form = NewForm(content.get());  // the scratch document's
    ASSERT_NE(form, nullptr);
    // The box of the source content is the reference that the form's BBox is compared with below.
    const kestrel::CRect box = content->GetBoundingBox();
    std::unique_ptr<CContent> page = ContentOf(dstPage.get());
    CSharp_Content_AddElement__SWIG_0(page.get(), CSharp_FormUpcast(form.get()));
    CSharp_Page_UpdateContent(dstPage.get());
    Save(dst.get(), 1, out);
    ASSERT_TRUE(host::NoPending());

    Placed placed = FirstForm(out);
    ASSERT_TRUE(placed.form.isStream());
    QPDFObjectHandle dict = placed.form.getDict();
    EXPECT_EQ(dict.getKey("/Subtype").getName(), "/Form");
    EXPECT_EQ(dict.getKey("/Filter").getName(), "/FlateDecode");
    // With the identity matrix, form space and page space coincide: the drawing keeps its place
    // without any cm operator.
    EXPECT_EQ(Numbers(dict.getKey("/Matrix")), (std::vector<double>{1, 0, 0, 1, 0, 0}));
    const std::vector<double> bbox = Numbers(dict.getKey("/BBox"));
    ASSERT_EQ(bbox.size(), 4u);
    EXPECT_NEAR(bbox[0], box.GetLeft(), 0.01);
    EXPECT_NEAR(bbox[1], box.GetBottom(), 0.01);
    EXPECT_NEAR(bbox[2], box.GetRight(), 0.01);
    EXPECT_NEAR(bbox[3], box.GetTop(), 0.01);
    // The target page was made without resources, so the font must have travelled with the form.
    EXPECT_TRUE(dict.getKey("/Resources").getKey("/Font").isDictionary());
  }
  EXPECT_TRUE(QpdfCheck(out));
  // The rendered pages must agree whether the drawing sits in a form or directly on the page. A
  // small number of pixels may differ.
  std::optional<Gray> placed = Draw(out, 0, dir.File("x")), direct = Draw(source, 0, dir.File("y"));
  ASSERT_TRUE(placed && direct);
  EXPECT_LE(DifferingPixels(*placed, *direct), kMaxDifferingPixels);
  // Text extraction looks into the form as well: the word drawn by Tj is found on the target page.
  EXPECT_NE(Text(out, 0, 0, dir.File("t.txt")).find("Form"), std::string::npos);
}

TEST_F(Forms, ContentReachesTheStreamOnlyWhenSetBack) {
  const std::string source = Made("source.pdf", kDrawing);
  const std::string unset = dir.File("unset.pdf"), set = dir.File("set.pdf"), update = dir.File("update.pdf");
  Document doc = Open(source);
  ASSERT_TRUE(doc);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  // The form is made in the document it will be placed in, and before the page is emptied, since
  // it takes its drawing from this content.
  std::unique_ptr<CForm> form = NewForm(content.get(), doc.get(), true);
  ASSERT_NE(form, nullptr);
  // Index 0 is removed twice because the remaining element moves down: first the square goes, then
  // the text.
  CSharp_Content_RemoveElement(content.get(), 0);
  CSharp_Content_RemoveElement(content.get(), 0);
  CSharp_Content_AddElement__SWIG_0(content.get(), CSharp_FormUpcast(form.get()));
  CSharp_Page_UpdateContent(page.get());

  std::unique_ptr<CContent> own = ContentOfForm(form.get());
  ASSERT_NE(own, nullptr);
  // The form still has both elements, so emptying the page's content did not reach into it.
  EXPECT_EQ(CSharp_Content_NumElements_get(own.get()), 2);
  CSharp_Content_RemoveElement(own.get(), 1);  // the text
  // Saved between the edit and the set: this file must still contain the text, the next one must
  // not.
  Save(doc.get(), 1, unset);
  CSharp_Form_Content_set(form.get(), own.get());
  Save(doc.get(), 1, set);
  ASSERT_TRUE(host::NoPending());
  EXPECT_NE(FirstForm(unset).data.find("Tj"), std::string::npos);
  // The square spans 100 to 400 and its line is 4 wide, so the stroke adds 2 on each side and the
  // box runs from 98 to 402.
  Placed after = FirstForm(set);
  EXPECT_EQ(after.data.find("Tj"), std::string::npos);
  EXPECT_NE(after.data.find("re"), std::string::npos);
  // The box follows the content: the square alone, its stroke included.
  EXPECT_EQ(Numbers(after.form.getDict().getKey("/BBox")), (std::vector<double>{98, 98, 402, 402}));

  // An update of the file written last carries the edit too.
  std::unique_ptr<CContent> again = ContentOfForm(form.get());
  EXPECT_EQ(CSharp_Content_NumElements_get(again.get()), 1);
  CSharp_Content_RemoveElement(again.get(), 0);
  CSharp_Form_Content_set(form.get(), again.get());
  // The copy is of the file saved before the last set, so it still holds the square. What the
  // update must carry is the edit made below in the reopened document.
  std::filesystem::copy_file(set, update);
  Document reopened = Open(update);
  ASSERT_TRUE(reopened);
  {
    std::unique_ptr<CPage> page2 = Page(reopened.get(), 0);
    std::unique_ptr<CContent> content2 = ContentOf(page2.get());
    std::unique_ptr<CElement> placed = ElementAt(content2.get(), 0);
    // The element from the page is really a CForm. The pointer is borrowed from placed, which has
    // to outlive it.
    auto* form2 = dynamic_cast<CForm*>(placed.get());
    ASSERT_NE(form2, nullptr);
    std::unique_ptr<CContent> own2 = ContentOfForm(form2);
    CSharp_Content_RemoveElement(own2.get(), 0);
    CSharp_Form_Content_set(form2, own2.get());
    CSharp_Document_Save__SWIG_2(reopened.get(), 0);
    ASSERT_TRUE(host::NoPending());
  }
  // The wrappers are gone with the block above; the document is closed after them and before QPDF
  // reads the file.
  reopened.reset();
  Placed updated = FirstForm(update);
  EXPECT_EQ(updated.data.find("re"), std::string::npos);
  // With the last element removed the box collapses to zeros, and no rectangle operator is left in
  // the stream.
  EXPECT_EQ(Numbers(updated.form.getDict().getKey("/BBox")), (std::vector<double>{0, 0, 0, 0}));
  EXPECT_TRUE(QpdfCheck(update));
}

TEST_F(Forms, CloneHasItsOwnStream) {
  const std::string source = Made("source.pdf", kDrawing);
  Document doc = Open(source);
  ASSERT_TRUE(doc);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  std::unique_ptr<CForm> form = NewForm(content.get(), doc.get(), true);
  ASSERT_NE(form, nullptr);
  CSharp_Form_Clone(form.get());
  std::unique_ptr<CForm> clone = Take<CForm>(FactoryClass::Form);
  ASSERT_NE(clone, nullptr);
  // Only the clone reports an extra reference. Its wrapper has one more to give back than the
  // original's, which the live count in TearDown would show if it were missed.
  EXPECT_TRUE(clone->Impl()->HasExtraReference());
  EXPECT_FALSE(form->Impl()->HasExtraReference());

  std::unique_ptr<CContent> cloned = ContentOfForm(clone.get());
  // Only the clone is edited and set back; a shared stream would make the original lose its square
  // too.
  CSharp_Content_RemoveElement(cloned.get(), 0);
  CSharp_Form_Content_set(clone.get(), cloned.get());
  std::unique_ptr<kestrel::CPDFStream> a(form->GetStream()), b(clone->GetStream());
  // An engine object is identified by its two parts together, so the streams are different as soon
  // as either part differs.
  EXPECT_FALSE(a->GetCosObj().a == b->GetCosObj().a && a->GetCosObj().b == b->GetCosObj().b);
  std::unique_ptr<CContent> original = ContentOfForm(form.get());
  // The original's content is read again from the form, after the clone was changed, and still has
  // both elements.
  EXPECT_EQ(CSharp_Content_NumElements_get(original.get()), 2);
  EXPECT_EQ(CSharp_Content_NumElements_get(cloned.get()), 1);
  ASSERT_TRUE(host::NoPending());
  // Disposal of both gives back every engine reference (checked at the end).
}

TEST_F(Forms, FormReadFromAPageIsAFormOverItsStream) {
  const std::string source = Made("source.pdf", "q 2 0 0 2 10 10 cm /Fm0 Do Q");
  Document doc = Open(source);
  ASSERT_TRUE(doc);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  CSharp_Content_GetElement(content.get(), 0);
  ASSERT_EQ(host::Proxies().size(), 1u);
  // The proxy must carry the form's own class and not that of a general element, because the host
  // builds its wrapper from it.
  EXPECT_EQ(host::Proxies()[0].cls, FactoryClass::Form);
  std::unique_ptr<CForm> form = Take<CForm>(FactoryClass::Form);
  std::unique_ptr<CContent> own = ContentOfForm(form.get());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(CSharp_Content_NumElements_get(own.get()), 1);
  // Its own content is in the form's space, not the page's.
  const kestrel::CRect box = own->GetBoundingBox();
  // The page scales the form by 2 and shifts it by 10, so a right edge of 50 in form space lies at
  // 2 * 50 + 10 = 110 on the page. Reading 50 shows that the matrix was not applied.
  EXPECT_NEAR(box.GetRight(), 50, 0.01);
  CSharp_Form_Stream_get(form.get());
  std::unique_ptr<kestrel::CPDFStream> stream = Take<kestrel::CPDFStream>(FactoryClass::PDFStream);
  ASSERT_NE(stream, nullptr);
  // No graphic state of its own: nothing is handed over.
  CSharp_Form_GraphicState_get(form.get());
  ASSERT_TRUE(host::NoPending());
}

TEST_F(Forms, EmptyContentGivesAnEmptyBoxAtTheOrigin) {
  const std::string target = Made("target.pdf", "", false);
  const std::string out = dir.File("out.pdf");
  Document dst = Open(target);
  std::unique_ptr<CPage> page = Page(dst.get(), 0);
  std::unique_ptr<CContent> pageContent = ContentOf(page.get());
  CSharp_new_Content__SWIG_0();
  std::unique_ptr<CContent> empty = Take<CContent>(FactoryClass::Content);
  std::unique_ptr<CForm> form = NewForm(empty.get(), nullptr, true);  // null document: the scratch one
  ASSERT_NE(form, nullptr);
  CSharp_Content_AddElement__SWIG_0(pageContent.get(), CSharp_FormUpcast(form.get()));
  CSharp_Page_UpdateContent(page.get());
  Save(dst.get(), 1, out);
  ASSERT_TRUE(host::NoPending());
  // An empty content has no bounds to take over, yet the form still gets a BBox, of four zeros,
  // and the saved file passes QPDF's check.
  EXPECT_EQ(Numbers(FirstForm(out).form.getDict().getKey("/BBox")), (std::vector<double>{0, 0, 0, 0}));
  EXPECT_TRUE(QpdfCheck(out));
}

TEST_F(Forms, MembershipDictionaryHidesTheFormWhenItsGroupIsOff) {
  const std::string source = Made("source.pdf", kDrawing);
  // The blank page is what a page with a hidden form should look like.
  const std::string out = dir.File("out.pdf"), off = dir.File("off.pdf"), blank = Made("blank.pdf", "", false);
  {
    Document doc = Open(source);
    ASSERT_TRUE(doc);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::unique_ptr<CForm> form = NewForm(content.get(), doc.get(), true);
    ASSERT_NE(form, nullptr);
    CSharp_Form_OptionalContentMembershipDict_get(form.get());
    EXPECT_TRUE(host::Proxies().empty());  // none yet
    kestrel::COptionalContentGroup group(*doc, u"Layer");
    kestrel::COptionalContentMembershipDict md(*doc, {group}, 1);
    CSharp_Form_OptionalContentMembershipDict_set(form.get(), &md);
    CSharp_Form_OptionalContentMembershipDict_get(form.get());
    // Reading back after the set must hand over a dictionary, where the first read gave nothing.
    EXPECT_NE(Take<kestrel::COptionalContentMembershipDict>(FactoryClass::OptionalContentMembershipDict), nullptr);
    // The page's own square and text have to go. Left in place, they would still be drawn when the
    // group hides the form.
    CSharp_Content_RemoveElement(content.get(), 0);
    CSharp_Content_RemoveElement(content.get(), 0);
    CSharp_Content_AddElement__SWIG_0(content.get(), CSharp_FormUpcast(form.get()));
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 1, out);
    ASSERT_TRUE(host::NoPending());
  }
  {
    Placed placed = FirstForm(out);
    QPDFObjectHandle oc = placed.form.getDict().getKey("/OC");
    ASSERT_TRUE(oc.isDictionary());
    EXPECT_EQ(oc.getKey("/Type").getName(), "/OCMD");
    // The group turned off in the default configuration hides the form.
    QPDFObjectHandle d = placed.pdf->getRoot().getKey("/OCProperties").getKey("/D");
    // An OCMD may name its group directly or in an array, so both are handled. The group goes into
    // the /OFF list of the default configuration, which viewers start from.
    d.replaceKey("/OFF", QPDFObjectHandle::newArray({oc.getKey("/OCGs").isArray() ? oc.getKey("/OCGs").getArrayItem(0)
                                                                                  : oc.getKey("/OCGs")}));
    QPDFWriter writer(*placed.pdf, off.c_str());
    writer.write();
  }
  // The same form is drawn with its group off and on, next to the blank page. The second
  // comparison keeps the first from passing just because nothing is ever drawn.
  std::optional<Gray> hidden = Draw(off, 0, dir.File("h")), shown = Draw(out, 0, dir.File("s")),
                      empty = Draw(blank, 0, dir.File("e"));
  ASSERT_TRUE(hidden && shown && empty);
  EXPECT_LE(DifferingPixels(*hidden, *empty), kMaxDifferingPixels);
  EXPECT_GT(DifferingPixels(*shown, *empty), kMaxDifferingPixels);

  // Read back from the saved file, and removed by null.
  Document reopened = Open(out);
  std::unique_ptr<CPage> page = Page(reopened.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  std::unique_ptr<CElement> element = ElementAt(content.get(), 0);
  // This time the form comes from the saved file, so the membership dictionary is read from the
  // stored /OC entry and not from anything set in this session.
  auto* form = dynamic_cast<CForm*>(element.get());
  ASSERT_NE(form, nullptr);
  CSharp_Form_OptionalContentMembershipDict_get(form);
  EXPECT_NE(Take<kestrel::COptionalContentMembershipDict>(FactoryClass::OptionalContentMembershipDict), nullptr);
  CSharp_Form_OptionalContentMembershipDict_set(form, nullptr);
  CSharp_Form_OptionalContentMembershipDict_get(form);
  EXPECT_TRUE(host::Proxies().empty());
  ASSERT_TRUE(host::NoPending());
}

// A form two sequences deep, each on its own group, and itself on a third
// through an /OCMD with /VE.
TEST_F(Forms, VisibilityFollowsTheFormAndTheSequencesAroundIt) {
  const std::string file = dir.File("layers.pdf");
  WritePdf(file, {{{"/OC /MC0 BDC /OC /MC1 BDC /Fm0 Do EMC EMC"}, CommonResources}}, false, [](QPDF& pdf) {
    auto parse = [&](const std::string& text) { return QPDFObjectHandle::parse(&pdf, text); };
    // The groups are indirect objects because the configuration, the page's properties and the
    // form's expression must all refer to the same ones.
    QPDFObjectHandle a = pdf.makeIndirectObject(parse("<< /Type /OCG /Name (A) >>"));
    QPDFObjectHandle b = pdf.makeIndirectObject(parse("<< /Type /OCG /Name (B) >>"));
    QPDFObjectHandle c = pdf.makeIndirectObject(parse("<< /Type /OCG /Name (C) >>"));
    pdf.getRoot().replaceKey("/OCProperties", QPDFObjectHandle::newDictionary(
                                                  {{"/OCGs", QPDFObjectHandle::newArray({a, b, c})},
                                                   {"/D", parse("<< /BaseState /ON >>")}}));
    QPDFObjectHandle resources = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().getKey("/Resources");
    // MC0 and MC1 are the names the BDC operators use: the outer sequence depends on A, the inner
    // one on B.
    resources.replaceKey("/Properties", QPDFObjectHandle::newDictionary({{"/MC0", a}, {"/MC1", b}}));
    // The form shows when C is on and A is off: contradicts the sequence on A.
    QPDFObjectHandle md = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary(
        {{"/Type", parse("/OCMD")},
         {"/VE", QPDFObjectHandle::newArray({parse("/And"), c, QPDFObjectHandle::newArray({parse("/Not"), a})})}}));
    resources.getKey("/XObject").getKey("/Fm0").getDict().replaceKey("/OC", md);
  });
  Document doc = Open(file);
  ASSERT_TRUE(doc);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  kestrel::EngineExceptionFrame frame;
  namespace binding = kestrel::binding;
  // The form is reached step by step: the outer sequence is the page's first element, the inner
  // one is the first inside it, and the form is the first inside that.
  const kestrel::PDEObject outer = binding::PDFEditRead::ContentGetElement(content->GetPDEContent(), 0);
  const kestrel::PDEObject inner =
      binding::PDFEditRead::ContentGetElement(binding::PDFEditRead::ElementGetContent(outer), 0);
  const kestrel::PDEObject placed =
      binding::PDFEditRead::ContentGetElement(binding::PDFEditRead::ElementGetContent(inner), 0);
  CForm form(kestrel::CLibrary::GetCurrentLibrary(), placed, false);
  kestrel::COptionalContentContext context(*doc);
  // The states below are given by position, so they rely on the groups coming in the order A, B,
  // C.
  const std::vector<kestrel::COptionalContentGroup> groups = doc->GetOptionalContentGroups();
  ASSERT_EQ(groups.size(), 3u);
  // Runs through all eight on/off combinations: bit 0 is A, bit 1 is B, bit 2 is C. The form's own
  // expression holds for 4 (C alone) and 6 (B and C), but not for 5, where A is on too.
  for (int bits = 0; bits < 8; ++bits) {
    const bool a = bits & 1, b = bits & 2, c = bits & 4;
    context.SetOCGStates(groups, {a, b, c});
    const bool own = c && !a;
    // Without a content only the form's own membership counts, so B has no influence; a null
    // content gives the same answer as the shorter overload.
    EXPECT_EQ(CSharp_Form_IsCurrentlyVisible__SWIG_0(&form, &context), own ? 1u : 0u) << bits;
    EXPECT_EQ(CSharp_Form_IsCurrentlyVisible__SWIG_1(&form, &context, nullptr), own ? 1u : 0u) << bits;
    // With the page's content the sequences count as well. The outer one needs A on while the form
    // needs it off, so no combination shows it.
    EXPECT_EQ(CSharp_Form_IsCurrentlyVisible__SWIG_1(&form, &context, content.get()), 0u) << bits;  // never all
  }
  // Without the sequences the form can be shown; with them it cannot, and
  // the states stay as they were.
  context.SetOCGStates(groups, {true, false, false});
  EXPECT_EQ(CSharp_Form_MakeVisible(&form, &context, content.get()), 0u);
  EXPECT_EQ(context.GetOCGStates(groups), (std::vector<bool>{true, false, false}));
  // Without the content to consider, A can be turned off and C on, and the form then counts as
  // visible.
  EXPECT_EQ(CSharp_Form_MakeVisible(&form, &context, nullptr), 1u);
  EXPECT_EQ(CSharp_Form_IsCurrentlyVisible__SWIG_0(&form, &context), 1u);
  EXPECT_TRUE(host::NoPending());
  CSharp_Form_IsCurrentlyVisible__SWIG_0(&form, nullptr);
  // The two exports report a null context in different words, so each text is checked by itself.
  host::ExpectPending(Kind::ArgumentNull, "COptionalContentContext const & type is null");
  CSharp_Form_MakeVisible(&form, nullptr, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null COptionalContentContext");
}

TEST_F(Forms, MembersRefuseNullAndBadObjects) {
  CSharp_new_Content__SWIG_0();
  std::unique_ptr<CContent> empty = Take<CContent>(FactoryClass::Content);
  std::unique_ptr<CForm> form = NewForm(empty.get());
  ASSERT_NE(form, nullptr);
  // Null for a value to be set is an Application error, while null for the form itself or for the
  // constructor's content is ArgumentNull.
  CSharp_Form_Content_set(form.get(), nullptr);
  host::ExpectPending(Kind::Application, "Attempt to set null Content");
  CSharp_Form_GraphicState_set(form.get(), nullptr);
  host::ExpectPending(Kind::Application, "Attempt to set null GraphicState");
  CSharp_new_Form__SWIG_0(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CContent");
  CSharp_Form_Clone(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CForm *");
  try {
    // The constructor is called directly and not through an export, so the error arrives as a C++
    // exception and not as a pending one.
    CForm made(kestrel::CosObj{}, kestrel::CosObj{}, kestrel::CMatrix());
    ADD_FAILURE() << "made a form of the null object";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Invalid form object");
  }
  // A content that holds the form cannot become its content.
  CSharp_new_Content__SWIG_1(CSharp_FormUpcast(form.get()));
  std::unique_ptr<CContent> holding = Take<CContent>(FactoryClass::Content);
  // The new content has this very form as its element; accepting it would make the form draw
  // itself.
  CSharp_Form_Content_set(form.get(), holding.get());
  // The error comes from the library, so its kind is checked but not its text, and there must be
  // exactly one.
  const std::vector<host::Pending> pending = host::TakePending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].kind, Kind::Library);
}

}  // namespace
