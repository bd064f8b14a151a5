// Containers, groups and PostScript XObjects through the exports: tagged
// containers on layers written, reopened and drawn; containers without a
// tag; visibility through the containers around an element; groups over
// contents; PostScript streams filled from nozzles.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "engine/include/KestrelErrors.h"
#include "engine/include/KestrelStreamTypes.h"
#include "engine/testing/KestrelColorTestHooks.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/color/Color.h"
#include "model/color/ColorSpace.h"
#include "model/content/Container.h"
#include "model/content/Form.h"
#include "model/content/GraphicState.h"
#include "model/content/Path.h"
#include "model/content/Text.h"
#include "model/content/PostScript.h"
#include "model/interop/VectorExports.h"
#include "model/objects/PDFDict.h"
#include "model/objects/PDFScalars.h"
#include "model/objects/PDFStream.h"
#include "model/objects/PDFStreamExports.h"
#include "model/optional_content/OptionalContent.h"
#include "tests/content/ContentFiles.h"
#include "tests/content/ContentSupport.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"
#include "tests/support/TestStreams.h"

namespace {

using namespace contenttest;
using host::Kind;
using kestrel::CContainer;
using kestrel::CForm;
using kestrel::CGroup;
using kestrel::COptionalContentContext;
using kestrel::COptionalContentGroup;
using kestrel::COptionalContentMembershipDict;
using kestrel::CPath;
using kestrel::CPDFStream;
using kestrel::CPostScript;
using kestrel::test::Nozzle;

// Fixture for the tests below. It records how many content objects are alive when a test starts
// and expects the same number at the end, so each wrapper a test takes has to be released before
// the test body returns. Its static helpers wrap the pattern in which an export is called first
// and the object it made is then claimed with Take under the class expected.
class Containers : public kestrel::test::LibraryTest {
 protected:
  // The baseline is read last, once the library is up and the hooks are reset, so that objects
  // alive from then on are charged to the test.
  void SetUp() override {
    LibraryTest::SetUp();
    kestrel::test::ResetHooks();
    live = kestrel::test::LiveContentObjects();
  }
  // The count is compared after the base class has torn down, so what that teardown releases is
  // already gone. The hooks are reset first, which keeps a test's hook settings from reaching into
  // the teardown.
  void TearDown() override {
    kestrel::test::ResetHooks();
    LibraryTest::TearDown();
    EXPECT_EQ(kestrel::test::LiveContentObjects(), live);
  }

  // Writes a PDF of one page with an empty content stream. Tests add to it, and some also draw it
  // as the picture of a page on which nothing shows.
  std::string Blank(const std::string& name) {
    const std::string file = dir.File(name);
    WritePdf(file, {{{""}, nullptr}});
    return file;
  }

  // A null tag picks the constructor without a tag; any other string, even an empty one, goes
  // through the constructor that takes one. The exports return nothing here: the new object
  // arrives through the factory, and Take turns it into an owner.
  static std::unique_ptr<CContainer> NewContainer(const char16_t* tag) {
    if (tag == nullptr) {
      CSharp_new_Container__SWIG_0();
    } else {
      const host::Bstr bstr(tag);
      CSharp_new_Container__SWIG_1(bstr);
    }
    return Take<CContainer>(FactoryClass::Container);
  }
  // Each call makes another wrapper over the container's one engine content, so elements added
  // through the result land in the container itself.
  static std::unique_ptr<CContent> ContentOfContainer(CContainer* container) {
    CSharp_Container_Content_get(container);
    return Take<CContent>(FactoryClass::Content);
  }
  static std::u16string TagOf(CContainer* container) {
    return host::TakeBstr(CSharp_Container_MarkedContentTag_get(container)).value_or(u"<null>");
  }
  // The getter's object is claimed and dropped within the expression, so asking leaves no proxy
  // waiting that a later Take or a check of the proxy count would run into.
  static bool HasMembership(CContainer* container) {
    CSharp_Container_OptionalContentMembershipDict_get(container);
    return Take<COptionalContentMembershipDict>(FactoryClass::OptionalContentMembershipDict) != nullptr;
  }
  // A filled square at (x, y).
  static std::unique_ptr<CPath> Square(double x, double y, double size) {
    // The point is the rectangle's corner, and size serves as both width and height: Square(100,
    // 100, 200) reaches to (300, 300).
    CSharp_new_Path__SWIG_0();
    std::unique_ptr<CPath> path = Take<CPath>(FactoryClass::Path);
    kestrel::CPoint corner(x, y);
    CSharp_Path_AddRect(path.get(), &corner, size, size);
    CSharp_Path_PaintOp_set(path.get(), 2);
    return path;
  }
  // Returns the decoded content of the first page, with its streams joined in order and nothing
  // put between them. Reading through qpdf instead of the library makes the checks on written
  // operators independent of the library's own reader.
  static std::string PageStream(const std::string& file) {
    QPDF pdf;
    pdf.processFile(file.c_str());
    QPDFPageObjectHelper page = QPDFPageDocumentHelper(pdf).getAllPages().at(0);
    std::string text;
    for (QPDFObjectHandle& stream : page.getPageContents()) {
      auto data = stream.getStreamData(qpdf_dl_generalized);
      text.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    }
    return text;
  }

  testpdf::TempDir dir;
  // Number of content objects alive at the end of SetUp, compared again in TearDown.
  long live = 0;
};

// Makes one edit twice, saved once to a new file and once into the file it was opened from, and
// holds both results to the same checks. The new file then serves for drawing with the layer on
// and off, and for taking the membership away again.
TEST_F(Containers, TaggedContainerOnALayerIsWrittenReadBackAndHidden) {
  const std::string blank = Blank("blank.pdf");
  const std::string out = dir.File("out.pdf"), update = dir.File("update.pdf"), off = dir.File("off.pdf");
  const std::string removed = dir.File("removed.pdf");
  {
    // The block ends before the file is read again. Locals go in reverse order, so the membership,
    // the contents and the page are released before the document they belong to.
    Document doc = Open(blank);
    ASSERT_TRUE(doc);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> pageContent = ContentOf(page.get());
    std::unique_ptr<CContainer> container = NewContainer(u"Span");
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(TagOf(container.get()), u"Span");
    EXPECT_FALSE(HasMembership(container.get()));
    std::unique_ptr<CContent> inside = ContentOfContainer(container.get());
    std::unique_ptr<CPath> square = Square(100, 100, 200);
    // The square goes into the container's content, not the page's. The upcast export turns the
    // derived pointer into the element pointer that AddElement takes.
    CSharp_Content_AddElement__SWIG_0(inside.get(), CSharp_PathUpcast(square.get()));
    COptionalContentGroup group(*doc, u"Layer");
    COptionalContentMembershipDict md(*doc, {group}, 1);
    CSharp_Container_OptionalContentMembershipDict_set(container.get(), &md);
    EXPECT_TRUE(HasMembership(container.get()));
    CSharp_Content_AddElement__SWIG_0(pageContent.get(), CSharp_ContainerUpcast(container.get()));
    // Puts the edited elements back into the page. It has to come before the save, which writes
    // the document as it then stands.
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 1, out);
    ASSERT_TRUE(host::NoPending());
  }
  // The same edit as an update of the original file.
  std::filesystem::copy_file(blank, update);
  {
    Document doc = Open(update);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> pageContent = ContentOf(page.get());
    std::unique_ptr<CContainer> container = NewContainer(u"Span");
    std::unique_ptr<CContent> inside = ContentOfContainer(container.get());
    std::unique_ptr<CPath> square = Square(100, 100, 200);
    CSharp_Content_AddElement__SWIG_0(inside.get(), CSharp_PathUpcast(square.get()));
    COptionalContentGroup group(*doc, u"Layer");
    COptionalContentMembershipDict md(*doc, {group}, 1);
    CSharp_Container_OptionalContentMembershipDict_set(container.get(), &md);
    CSharp_Content_AddElement__SWIG_0(pageContent.get(), CSharp_ContainerUpcast(container.get()));
    CSharp_Page_UpdateContent(page.get());
    // This overload takes no path and writes to the file the document was opened from. That is why
    // the edit runs on a copy: the blank file has to stay empty for the drawing comparison further
    // down.
    CSharp_Document_Save__SWIG_2(doc.get(), 0);
    ASSERT_TRUE(host::NoPending());
  }
  for (const std::string& file : {out, update}) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(QpdfCheck(file));
    const std::string stream = PageStream(file);
    // A membership and a tag are written as two nested sequences, the /OC one outside. Both
    // positions are checked against npos before they are compared, because npos is the largest
    // value and would satisfy the order check if only the tag were absent.
    const std::size_t oc = stream.find("/OC "), span = stream.find("/Span BMC");
    EXPECT_NE(oc, std::string::npos);
    EXPECT_NE(span, std::string::npos);
    EXPECT_LT(oc, span);
    // Read back as one container with its tag and its membership.
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    // The two nested sequences in the stream come back as a single element: the outer one becomes
    // the container's membership and the inner one its tag.
    ASSERT_EQ(CSharp_Content_NumElements_get(content.get()), 1);
    std::unique_ptr<CElement> element = ElementAt(content.get(), 0);
    auto* container = dynamic_cast<CContainer*>(element.get());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(TagOf(container), u"Span");
    EXPECT_TRUE(HasMembership(container));
    std::unique_ptr<CContent> inside = ContentOfContainer(container);
    EXPECT_EQ(CSharp_Content_NumElements_get(inside.get()), 1);
    ASSERT_TRUE(host::NoPending());
  }
  {
    // Turned off in the default configuration, the group hides the square.
    QPDF pdf;
    pdf.processFile(out.c_str());
    QPDFObjectHandle properties = pdf.getRoot().getKey("/OCProperties");
    // The copied array holds references to the same groups, so each group listed in the document,
    // here just the one named Layer, is off by default. Copying keeps /OFF and /OCGs two separate
    // arrays.
    properties.getKey("/D").replaceKey("/OFF", properties.getKey("/OCGs").shallowCopy());
    QPDFWriter writer(pdf, off.c_str());
    writer.write();
  }
  std::optional<Gray> hidden = Draw(off, 0, dir.File("h")), shown = Draw(out, 0, dir.File("s")),
                      empty = Draw(blank, 0, dir.File("e"));
  // Draw gives an optional, so the three pictures are checked before they are dereferenced.
  ASSERT_TRUE(hidden && shown && empty);
  EXPECT_LE(DifferingPixels(*hidden, *empty), kMaxDifferingPixels);
  // Counterpart of the line before: with the layer on, the square must change more pixels than the
  // tolerance. Without this check the hidden picture could match the blank one just because the
  // square never drew at all.
  EXPECT_GT(DifferingPixels(*shown, *empty), kMaxDifferingPixels);

  // Null takes the membership away: no /OC sequence is written any more.
  {
    Document doc = Open(out);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::unique_ptr<CElement> element = ElementAt(content.get(), 0);
    auto* container = dynamic_cast<CContainer*>(element.get());
    ASSERT_NE(container, nullptr);
    CSharp_Container_OptionalContentMembershipDict_set(container, nullptr);
    EXPECT_FALSE(HasMembership(container));
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 1, removed);
    ASSERT_TRUE(host::NoPending());
  }
  const std::string stream = PageStream(removed);
  // The search has no space after /OC, unlike the one above, so any name in the stream that begins
  // with /OC fails it.
  EXPECT_EQ(stream.find("/OC"), std::string::npos);
  EXPECT_NE(stream.find("/Span BMC"), std::string::npos);
}

// A container without a tag is no sequence of its own: its elements are
// written in its place, within the /OC sequence of its membership.
TEST_F(Containers, ContainerWithoutATagWritesItsElementsInItsPlace) {
  const std::string blank = Blank("blank.pdf");
  // Both cases put the same two squares into an untagged container. Alone, the container vanishes
  // and the page reads back with two paths. On a layer, the /OC sequence remains and reads back as
  // one container, whose tag is OC because no inner tag replaces it.
  struct Case {
    const char* what;
    bool membership;
    int elements;  // at the top of the page read back
    const char16_t* tag;  // of the first, when it is a container
  } cases[] = {{"alone", false, 2, nullptr}, {"on a layer", true, 1, u"OC"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir.File(std::string(c.what) + ".pdf");
    {
      Document doc = Open(blank);
      std::unique_ptr<CPage> page = Page(doc.get(), 0);
      std::unique_ptr<CContent> pageContent = ContentOf(page.get());
      std::unique_ptr<CContainer> container = NewContainer(nullptr);
      ASSERT_NE(container, nullptr);
      EXPECT_EQ(TagOf(container.get()), u"");
      std::unique_ptr<CContent> inside = ContentOfContainer(container.get());
      std::unique_ptr<CPath> a = Square(100, 100, 50), b = Square(300, 300, 50);
      CSharp_Content_AddElement__SWIG_0(inside.get(), CSharp_PathUpcast(a.get()));
      CSharp_Content_AddElement__SWIG_0(inside.get(), CSharp_PathUpcast(b.get()));
      COptionalContentGroup group(*doc, u"Layer");
      COptionalContentMembershipDict md(*doc, {group}, 1);
      // The group and the membership are made in both cases and attached in one, so the cases
      // differ in nothing but the attachment.
      if (c.membership) CSharp_Container_OptionalContentMembershipDict_set(container.get(), &md);
      CSharp_Content_AddElement__SWIG_0(pageContent.get(), CSharp_ContainerUpcast(container.get()));
      CSharp_Page_UpdateContent(page.get());
      Save(doc.get(), 1, out);
      ASSERT_TRUE(host::NoPending());
    }
    EXPECT_TRUE(QpdfCheck(out));
    // BMC opens a sequence without properties, the form a bare tag is written in. The /OC sequence
    // has properties and opens with BDC, so the search must find nothing in either case.
    EXPECT_EQ(PageStream(out).find("BMC"), std::string::npos);
    Document doc = Open(out);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    ASSERT_EQ(CSharp_Content_NumElements_get(content.get()), c.elements);
    std::unique_ptr<CElement> first = ElementAt(content.get(), 0);
    auto* container = dynamic_cast<CContainer*>(first.get());
    // Without a membership the first element is the first square itself, so the cast to a
    // container has to fail.
    if (c.tag == nullptr) {
      EXPECT_EQ(container, nullptr);
    } else {
      ASSERT_NE(container, nullptr);
      EXPECT_EQ(TagOf(container), c.tag);
      EXPECT_TRUE(HasMembership(container));
    }
    ASSERT_TRUE(host::NoPending());
  }
}

// Tags go through the ANSI code page: its characters survive a save and a
// reading, escaped in the stream where a name needs it; others read as '?'.
TEST_F(Containers, TagsSurviveASaveInTheAnsiCodePage) {
  const std::string blank = Blank("blank.pdf"), out = dir.File("tags.pdf");
  // Each pair is the tag given and the tag expected back. Space, # and parentheses cannot stand as
  // they are in a PDF name and have to be escaped there; the last tag has no place in the code
  // page and turns into a question mark.
  const std::pair<std::u16string, std::u16string> tags[] = {
      {u"Span", u"Span"}, {u"caf\u00e9 #1", u"caf\u00e9 #1"}, {u"\u20ac(x)", u"\u20ac(x)"}, {u"\u4e2d", u"?"}};
  {
    Document doc = Open(blank);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    for (const auto& [tag, read] : tags) {
      std::unique_ptr<CContainer> container = NewContainer(tag.c_str());
      ASSERT_NE(container, nullptr);
      // The tag is compared before anything is saved, so the replacement by a question mark is
      // already visible on the new container and does not wait for the file to be written.
      EXPECT_EQ(TagOf(container.get()), read);
      CSharp_Content_AddElement__SWIG_0(content.get(), CSharp_ContainerUpcast(container.get()));
    }
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 1, out);
    ASSERT_TRUE(host::NoPending());
  }
  EXPECT_TRUE(QpdfCheck(out));
  Document doc = Open(out);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  // Containers are read back in the order they were added, so index i matches row i of the table.
  // The count here and the loop bound below have to change with the number of rows.
  ASSERT_EQ(CSharp_Content_NumElements_get(content.get()), 4);
  for (int i = 0; i < 4; ++i) {
    std::unique_ptr<CElement> element = ElementAt(content.get(), i);
    auto* container = dynamic_cast<CContainer*>(element.get());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(TagOf(container), tags[i].second) << i;
  }
  ASSERT_TRUE(host::NoPending());
}

// Runs one container through its whole interface without a document: setting the tag, sharing and
// replacing the content, cloning, and disposal. Later steps build on the state left by earlier
// ones, so their order matters.
TEST_F(Containers, TagsContentsClonesAndErrors) {
  std::unique_ptr<CContainer> container = NewContainer(u"Span");
  const host::Bstr figure(u"Figure");
  CSharp_Container_MarkedContentTag_set(container.get(), figure);
  EXPECT_EQ(TagOf(container.get()), u"Figure");
  // The refused null must leave the tag as it was: the clone made further down is still expected
  // to carry Figure.
  CSharp_Container_MarkedContentTag_set(container.get(), nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  CSharp_new_Container__SWIG_1(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");

  // Two contents over the one engine content; each outlives the container.
  std::unique_ptr<CContent> first = ContentOfContainer(container.get()), second = ContentOfContainer(container.get());
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  // Two different wrappers, one engine content. What is added through the first therefore shows in
  // the second, and dropping the first must not take the content away from the second.
  EXPECT_EQ(first->GetPDEContent(), second->GetPDEContent());
  std::unique_ptr<CPath> square = Square(0, 0, 10);
  CSharp_Content_AddElement__SWIG_0(first.get(), CSharp_PathUpcast(square.get()));
  first.reset();
  EXPECT_EQ(CSharp_Content_NumElements_get(second.get()), 1);

  // A new content replaces the container's; a content holding the
  // container cannot become its content.
  CSharp_new_Content__SWIG_0();
  std::unique_ptr<CContent> fresh = Take<CContent>(FactoryClass::Content);
  CSharp_Container_Content_set(container.get(), fresh.get());
  std::unique_ptr<CContent> now = ContentOfContainer(container.get());
  EXPECT_EQ(now->GetPDEContent(), fresh->GetPDEContent());
  // The new content holds the container, so making it the container's content would close a
  // circle: container, content, the same container again. The setter has to refuse it and leave
  // the content set before in place.
  CSharp_new_Content__SWIG_1(CSharp_ContainerUpcast(container.get()));
  std::unique_ptr<CContent> holding = Take<CContent>(FactoryClass::Content);
  CSharp_Container_Content_set(container.get(), holding.get());
  // The errors are taken by hand because just their number and kind are checked, not the message.
  std::vector<host::Pending> pending = host::TakePending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].kind, Kind::Library);
  CSharp_Container_Content_set(container.get(), nullptr);
  host::ExpectPending(Kind::Application, "Attempt to set null Content");

  // Clones keep the tag and copy the content.
  CSharp_Container_Clone__SWIG_0(container.get());
  std::unique_ptr<CContainer> clone = Take<CContainer>(FactoryClass::Container);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(TagOf(clone.get()), u"Figure");
  std::unique_ptr<CContent> cloned = ContentOfContainer(clone.get());
  // The clone has an engine content of its own, so later edits to it do not reach the original.
  EXPECT_NE(cloned->GetPDEContent(), now->GetPDEContent());
  // The value 3 sets two clone flags at once, the two the expected message says exclude each
  // other.
  CSharp_Container_Clone__SWIG_1(container.get(), 3);
  host::ExpectPending(Kind::Application, "NoGraphicState and CopyClipping may not be specified together");

  // The element factory hands the container out as its class; disposing it
  // leaves a content taken from it usable.
  CSharp_Content_GetElement(holding.get(), 0);
  // The proxy is inspected while it still waits; TakeElement below claims it. The count of one
  // also requires that the objects handed out earlier have been claimed by now.
  ASSERT_EQ(host::Proxies().size(), 1u);
  EXPECT_EQ(host::Proxies()[0].cls, FactoryClass::Container);
  std::unique_ptr<CElement> read = TakeElement();
  auto* readContainer = dynamic_cast<CContainer*>(read.get());
  ASSERT_NE(readContainer, nullptr);
  std::unique_ptr<CContent> kept = ContentOfContainer(readContainer);
  CSharp_Container_DisposeChildren(readContainer);
  // Zero is the right count for a usable content here: the container's content was replaced by the
  // empty one above. The point is that the call answers after the container has been disposed.
  EXPECT_EQ(CSharp_Content_NumElements_get(kept.get()), 0);
  CSharp_Container_MarkedContentTag_get(readContainer);
  EXPECT_EQ(host::TakePending().size(), 1u);  // disposed
  CSharp_Container_Clone__SWIG_0(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CContainer *");
  ASSERT_TRUE(host::NoPending());
}

// A form two containers deep: the Span container on group A, the P
// container inside it on an /OCMD whose /VE asks for B and not C; a third
// container on a /VE no states satisfy.
TEST_F(Containers, VisibilityFollowsEveryContainerAround) {
  const std::string file = dir.File("layers.pdf");
  // The page opens six sequences, which pair up into three containers: MC0 with Span, MC1 with P
  // inside it, and MC2 with Q after them. The form drawn is Fm0 of the common resources.
  WritePdf(file,
           {{{"/OC /MC0 BDC /Span BMC /OC /MC1 BDC /P BMC /Fm0 Do EMC EMC EMC EMC /OC /MC2 BDC /Q BMC EMC EMC"},
             CommonResources}},
           false, [](QPDF& pdf) {
             auto parse = [&](const std::string& text) { return QPDFObjectHandle::parse(&pdf, text); };
             // The groups are indirect objects, so the group list, the /VE expressions and the
             // page's properties all refer to the same three groups and not to copies that would
             // have states of their own.
             QPDFObjectHandle a = pdf.makeIndirectObject(parse("<< /Type /OCG /Name (A) >>"));
             QPDFObjectHandle b = pdf.makeIndirectObject(parse("<< /Type /OCG /Name (B) >>"));
             QPDFObjectHandle c = pdf.makeIndirectObject(parse("<< /Type /OCG /Name (C) >>"));
             pdf.getRoot().replaceKey("/OCProperties", QPDFObjectHandle::newDictionary(
                                                           {{"/OCGs", QPDFObjectHandle::newArray({a, b, c})},
                                                            {"/D", parse("<< /BaseState /ON >>")}}));
             // Wraps an expression into a membership dictionary that consists of nothing but its
             // type and /VE, so visibility depends on the expression alone.
             auto ve = [&](QPDFObjectHandle expression) {
               return pdf.makeIndirectObject(
                   QPDFObjectHandle::newDictionary({{"/Type", parse("/OCMD")}, {"/VE", expression}}));
             };
             QPDFObjectHandle satisfiable =
                 ve(QPDFObjectHandle::newArray({parse("/And"), b, QPDFObjectHandle::newArray({parse("/Not"), c})}));
             // A and not A: no setting of the states makes this true, which is what MakeVisible
             // has to discover.
             QPDFObjectHandle contradictory =
                 ve(QPDFObjectHandle::newArray({parse("/And"), a, QPDFObjectHandle::newArray({parse("/Not"), a})}));
             QPDFObjectHandle resources =
                 QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().getKey("/Resources");
             // BDC names its properties through this dictionary of the page's resources. MC0 is a
             // plain group, the other two are membership dictionaries.
             resources.replaceKey("/Properties", QPDFObjectHandle::newDictionary(
                                                     {{"/MC0", a}, {"/MC1", satisfiable}, {"/MC2", contradictory}}));
           });
  Document doc = Open(file);
  ASSERT_TRUE(doc);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  // Two elements at the top of the page: the Span container, with the P container nested in it,
  // and the Q container beside it.
  ASSERT_EQ(CSharp_Content_NumElements_get(content.get()), 2);
  std::unique_ptr<CElement> outerElement = ElementAt(content.get(), 0), never = ElementAt(content.get(), 1);
  auto* outer = dynamic_cast<CContainer*>(outerElement.get());
  auto* contradicted = dynamic_cast<CContainer*>(never.get());
  ASSERT_TRUE(outer && contradicted);
  EXPECT_EQ(TagOf(outer), u"Span");
  EXPECT_EQ(TagOf(contradicted), u"Q");
  std::unique_ptr<CContent> outerContent = ContentOfContainer(outer);
  std::unique_ptr<CElement> innerElement = ElementAt(outerContent.get(), 0);
  auto* inner = dynamic_cast<CContainer*>(innerElement.get());
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(TagOf(inner), u"P");
  std::unique_ptr<CContent> innerContent = ContentOfContainer(inner);
  std::unique_ptr<CElement> formElement = ElementAt(innerContent.get(), 0);
  auto* form = dynamic_cast<CForm*>(formElement.get());
  ASSERT_NE(form, nullptr);

  COptionalContentContext context(*doc);
  const std::vector<COptionalContentGroup> groups = doc->GetOptionalContentGroups();
  ASSERT_EQ(groups.size(), 3u);
  // Goes through the eight combinations of the three states, one bit for each group. With bits =
  // 3, A and B are on and C is off, so the form shows. With bits = 2 just B is on: the inner
  // container shows when judged on its own, but not when the page's content is given, because the
  // container around it is on A.
  for (int bits = 0; bits < 8; ++bits) {
    const bool a = bits & 1, b = bits & 2, c = bits & 4;
    context.SetOCGStates(groups, {a, b, c});
    const bool innerOwn = b && !c;
    EXPECT_EQ(CSharp_Form_IsCurrentlyVisible__SWIG_1(form, &context, content.get()), a && innerOwn ? 1u : 0u) << bits;
    // Without a content to search, the containers around the form are not known, and the form has
    // no membership itself, so it counts as visible in each combination.
    EXPECT_EQ(CSharp_Form_IsCurrentlyVisible__SWIG_1(form, &context, nullptr), 1u) << bits;
    EXPECT_EQ(CSharp_Container_IsCurrentlyVisible__SWIG_1(inner, &context, content.get()), a && innerOwn ? 1u : 0u)
        << bits;
    // Passing null leaves the container's own expression, B and not C. The overload without a
    // content must agree with it, as the next check shows.
    EXPECT_EQ(CSharp_Container_IsCurrentlyVisible__SWIG_1(inner, &context, nullptr), innerOwn ? 1u : 0u) << bits;
    EXPECT_EQ(CSharp_Container_IsCurrentlyVisible__SWIG_0(inner, &context), innerOwn ? 1u : 0u) << bits;
    EXPECT_EQ(CSharp_Container_IsCurrentlyVisible__SWIG_0(outer, &context), a ? 1u : 0u) << bits;
  }
  // Satisfiable: every state needed is set.
  context.SetOCGStates(groups, {false, false, true});
  // From A off, B off, C on, showing the form takes a change to each of the three: A for the outer
  // container, B on and C off for the inner one.
  EXPECT_EQ(CSharp_Form_MakeVisible(form, &context, content.get()), 1u);
  EXPECT_EQ(context.GetOCGStates(groups), (std::vector<bool>{true, true, false}));
  // Contradictory: false, and the states stay as they were.
  context.SetOCGStates(groups, {true, false, false});
  EXPECT_EQ(CSharp_Container_MakeVisible(contradicted, &context, content.get()), 0u);
  EXPECT_EQ(context.GetOCGStates(groups), (std::vector<bool>{true, false, false}));
  // Null limits the request to the inner container's own expression. From A alone it needs just B
  // turned on; A stays on because it was on before, not because the outer container was
  // considered.
  EXPECT_EQ(CSharp_Container_MakeVisible(inner, &context, nullptr), 1u);
  EXPECT_EQ(context.GetOCGStates(groups), (std::vector<bool>{true, true, false}));
  ASSERT_TRUE(host::NoPending());
  CSharp_Container_IsCurrentlyVisible__SWIG_0(inner, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "COptionalContentContext const & type is null");
  CSharp_Container_MakeVisible(inner, nullptr, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null COptionalContentContext");
  CSharp_Container_IsCurrentlyVisible__SWIG_0(nullptr, &context);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CContainer const *");
}

// Draws the same square twice, once straight on the page and once inside a group, and expects the
// same picture. Before that it checks that a group made without a content still has one, empty but
// not null.
TEST_F(Containers, GroupsHoldTheirContentAndDrawIt) {
  const std::string blank = Blank("blank.pdf");
  const std::string direct = dir.File("direct.pdf"), grouped = dir.File("grouped.pdf");
  // Empty groups, with no content and with null.
  CSharp_new_Group__SWIG_0();
  std::unique_ptr<CGroup> empty = Take<CGroup>(FactoryClass::Group);
  CSharp_new_Group__SWIG_1(nullptr);
  std::unique_ptr<CGroup> fromNull = Take<CGroup>(FactoryClass::Group);
  ASSERT_TRUE(empty && fromNull);
  for (CGroup* group : {empty.get(), fromNull.get()}) {
    CSharp_Group_Content_get(group);
    std::unique_ptr<CContent> content = Take<CContent>(FactoryClass::Content);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(CSharp_Content_NumElements_get(content.get()), 0);
  }
  CSharp_Group_Content_set(empty.get(), nullptr);
  host::ExpectPending(Kind::Application, "Attempt to set null Content");

  for (bool inGroup : {false, true}) {
    Document doc = Open(blank);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> pageContent = ContentOf(page.get());
    std::unique_ptr<CPath> square = Square(100, 100, 200);
    if (inGroup) {
      // This constructor makes a content that already holds the square; the group is then built
      // over it.
      CSharp_new_Content__SWIG_1(CSharp_PathUpcast(square.get()));
      std::unique_ptr<CContent> content = Take<CContent>(FactoryClass::Content);
      CSharp_new_Group__SWIG_1(content.get());
      std::unique_ptr<CGroup> group = Take<CGroup>(FactoryClass::Group);
      ASSERT_NE(group, nullptr);
      // Over that same content, not a copy of it.
      CSharp_Group_Content_get(group.get());
      std::unique_ptr<CContent> own = Take<CContent>(FactoryClass::Content);
      EXPECT_EQ(own->GetPDEContent(), content->GetPDEContent());
      CSharp_Content_AddElement__SWIG_0(pageContent.get(), CSharp_GroupUpcast(group.get()));
      CSharp_Content_GetElement(pageContent.get(), 0);
      ASSERT_EQ(host::Proxies().size(), 1u);
      EXPECT_EQ(host::Proxies()[0].cls, FactoryClass::Group);
      // The element is claimed and dropped at once. That clears the waiting proxy before the clone
      // below hands out the next one.
      TakeElement();
      // Just the making of the clone is checked; it is not added to the page, where it would draw
      // the square a second time.
      CSharp_Group_Clone__SWIG_0(group.get());
      std::unique_ptr<CGroup> clone = Take<CGroup>(FactoryClass::Group);
      ASSERT_NE(clone, nullptr);
    } else {
      CSharp_Content_AddElement__SWIG_0(pageContent.get(), CSharp_PathUpcast(square.get()));
    }
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 1, inGroup ? grouped : direct);
    ASSERT_TRUE(host::NoPending());
  }
  EXPECT_TRUE(QpdfCheck(grouped));
  std::optional<Gray> x = Draw(grouped, 0, dir.File("g")), y = Draw(direct, 0, dir.File("d"));
  ASSERT_TRUE(x && y);
  EXPECT_LE(DifferingPixels(*x, *y), kMaxDifferingPixels);
  CSharp_Group_Clone__SWIG_0(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CGroup *");
}

// A pattern no compressor shrinks to nothing and that shows any byte out of place.
std::string Pattern(std::size_t size) {
  std::string data(size, '\0');
  // A fixed start makes the bytes the same in each run. The multiplication wraps at 32 bits, which
  // is well defined for an unsigned type.
  std::uint32_t x = 12345;
  for (char& byte : data) {
    // The top byte is used because the low byte of such a generator repeats after 256 steps. The
    // first step turns 12345 into 3554416254, whose top byte is 211.
    x = x * 1103515245u + 12345u;
    byte = static_cast<char>(x >> 24);
  }
  return data;
}

std::string DecodedData(CPDFStream* stream) {
  CSharp_PDFStream_GetOutputNozzle(stream, kestrel::kStreamDecoded);
  std::unique_ptr<kestrel::OutputNozzle> nozzle = Take<kestrel::OutputNozzle>(FactoryClass::OutputNozzle);
  if (nozzle == nullptr) return "<none>";
  std::string all;
  for (;;) {
    // The end is an empty piece, while null means the read failed. Each piece belongs to the
    // caller, the empty one included, so whether it is empty is noted before it is deleted.
    KestrelByteVector* piece = CSharp_OutputNozzle_read(nozzle.get(), 65536);
    if (piece == nullptr) return all + "<failed>";
    const bool last = piece->empty();
    all.append(piece->begin(), piece->end());
    CSharp_delete_ByteVector(piece);
    if (last) return all;
  }
}

TEST_F(Containers, PostScriptStreamHoldsExactlyTheNozzlesBytes) {
  // That is 204803 bytes. Read back 65536 at a time, the data needs more than three full pieces,
  // so the end does not fall on a piece boundary.
  const std::string data = Pattern(200 * 1024 + 3);
  // The ways a source may answer a request: with the size asked for, with less, or with more.
  // Pieces of 999 bytes do not divide the data evenly either: 205 of them leave 8 bytes over.
  struct Case {
    const char* what;
    std::size_t piece;  // 0: as asked
  } cases[] = {{"as asked", 0}, {"fewer than asked", 999}, {"more than asked, all at once", data.size()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto nozzle = std::make_unique<Nozzle>(Nozzle::Serving(data, c.piece));
    CSharp_new_PostScript(nozzle->nozzle);
    std::unique_ptr<CPostScript> ps = Take<CPostScript>(FactoryClass::PostScript);
    ASSERT_NE(ps, nullptr);
    nozzle.reset();  // read in the constructor only
    CSharp_PostScript_Stream_get(ps.get());
    std::unique_ptr<CPDFStream> stream = Take<CPDFStream>(FactoryClass::PDFStream);
    ASSERT_NE(stream, nullptr);
    // Compared inside EXPECT_TRUE, so a mismatch is reported without printing two strings of about
    // 200 KB.
    EXPECT_TRUE(DecodedData(stream.get()) == data);
    // GetDict and Get return plain pointers that the caller owns, hence the owners around them
    // here and in the loop.
    std::unique_ptr<kestrel::CPDFDict> dict(stream->GetDict());
    const std::pair<const char16_t*, const char16_t*> entries[] = {
        {u"Type", u"XObject"}, {u"Subtype", u"PS"}, {u"Filter", u"FlateDecode"}};
    for (const auto& [key, name] : entries) {
      std::unique_ptr<kestrel::CPDFObject> value(dict->Get(key));
      auto* asName = dynamic_cast<kestrel::CPDFName*>(value.get());
      ASSERT_NE(asName, nullptr);
      EXPECT_EQ(asName->GetValue(), name);
    }
    // The length is that of the compressed data. Pseudo-random bytes hardly compress and may even
    // grow a little, so the bound is the data size plus 1024 bytes, 205827 in all.
    EXPECT_LT(CSharp_PDFStream_Length_get(stream.get()), static_cast<int>(data.size()) + 1024);
    ASSERT_TRUE(host::NoPending());
  }
  CSharp_new_PostScript(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null BaseInputNozzle");
}

// Follows a PostScript element through a page, a save and a reading, and compares its decoded
// stream with the code put in. The second half checks whose disposal ends the life of an element
// made by the factory.
TEST_F(Containers, PostScriptPlacedOnAPageReadsBackUnderTheLibrary) {
  const std::string blank = Blank("blank.pdf");
  const std::string out = dir.File("ps.pdf");
  const std::string code = "%!PS\n/Helvetica findfont 12 scalefont setfont 72 72 moveto (PS) show\n";
  {
    Document doc = Open(blank);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    Nozzle nozzle(Nozzle::Serving(code));
    CSharp_new_PostScript(nozzle.nozzle);
    std::unique_ptr<CPostScript> ps = Take<CPostScript>(FactoryClass::PostScript);
    ASSERT_NE(ps, nullptr);
    CSharp_Content_AddElement__SWIG_0(content.get(), CSharp_PostScriptUpcast(ps.get()));
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 1, out);
    ASSERT_TRUE(host::NoPending());
  }
  EXPECT_TRUE(QpdfCheck(out));
  Document doc = Open(out);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  CSharp_Content_GetElement(content.get(), 0);
  ASSERT_EQ(host::Proxies().size(), 1u);
  // The class is checked on the waiting proxy, before the element is claimed: reading a page must
  // recognise the PostScript XObject and not hand it out as some other element.
  EXPECT_EQ(host::Proxies()[0].cls, FactoryClass::PostScript);
  std::unique_ptr<CElement> element = TakeElement();
  auto* ps = dynamic_cast<CPostScript*>(element.get());
  ASSERT_NE(ps, nullptr);
  std::unique_ptr<CPDFStream> stream(ps->GetStream());
  EXPECT_EQ(DecodedData(stream.get()), code);

  // The factory puts PostScript elements under the library whatever parent
  // it is given; a path made the same way goes with that parent.
  std::unique_ptr<CContainer> parent = NewContainer(u"Parent");
  kestrel::EngineExceptionFrame frame;
  std::unique_ptr<CElement> made(CElement::MakeFromPDEObject(*parent, ps->GetPDEElement()));
  std::unique_ptr<CPath> square = Square(0, 0, 1);
  std::unique_ptr<CElement> path(CElement::MakeFromPDEObject(*parent, square->GetPDEElement()));
  // One disposal, two outcomes: the PostScript element still answers, while the path was among the
  // parent's children and now throws.
  parent->GetDisposable().Get()->DisposeChildren();
  EXPECT_NO_THROW(made->GetMatrix());
  EXPECT_THROW(path->GetMatrix(), std::runtime_error);
}

}  // namespace

namespace {

// The color conversion of forms, containers and groups: a copy whose
// colors, those of its text among them, are in the profile's family.
TEST_F(Containers, ColorConvertGivesACopyInTheProfilesFamily) {
  const std::string file = dir.File("colors.pdf");
  WritePdf(file, {{{"1 0 0 rg 100 100 200 200 re f BT /F1 24 Tf 0 0 1 rg 150 250 Td (Form) Tj ET "
                    "0 1 0 0 k 400 400 50 50 re f"},
                   CommonResources}});
  Document doc = Open(file);
  ASSERT_TRUE(doc);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  // The form is built from the page's own content, so it holds the red square, the blue text and
  // the CMYK square.
  CSharp_new_Form__SWIG_1(content.get(), doc.get());
  std::unique_ptr<CForm> form = Take<CForm>(FactoryClass::Form);
  ASSERT_NE(form, nullptr);
  // Gives the form's content stream as text. GetStream returns a plain pointer that the caller
  // owns, so it is wrapped before it is read.
  auto streamText = [](CForm* of) {
    std::unique_ptr<CPDFStream> stream(of->GetStream());
    return DecodedData(stream.get());
  };
  const std::string before = streamText(form.get());

  // Source colors are in RGB and CMYK, so each profile has at least one color to change. The
  // patterns include the space before the operator and the line end after it; that keeps them
  // apart, since \" g\\n\" does not occur in \" rg\\n\", where an r stands before the g.
  struct Case {
    int profile;
    const char* present;  // the fill operator of the family
    std::vector<const char*> absent;
  } cases[] = {{8, " g\n", {" rg\n", " k\n"}}, {4, " rg\n", {" g\n", " k\n"}}, {17, " k\n", {" g\n", " rg\n"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    CSharp_Form_ColorConvert(form.get(), doc.get(), c.profile, 1, 0);
    std::unique_ptr<CForm> converted = Take<CForm>(FactoryClass::Form);
    ASSERT_NE(converted, nullptr);
    const std::string after = streamText(converted.get());
    EXPECT_NE(after.find(c.present), std::string::npos) << after;
    for (const char* op : c.absent) EXPECT_EQ(after.find(op), std::string::npos) << op << after;
    // The text has to remain text and not be dropped or turned into paths.
    EXPECT_NE(after.find("Tj"), std::string::npos);
    ASSERT_TRUE(host::NoPending());
  }
  EXPECT_EQ(streamText(form.get()), before);  // the form converted keeps its colors

  // A container and a group of the page's elements, converted to gray.
  std::unique_ptr<CContainer> container = NewContainer(u"Span");
  // The container and the group are set over the same content the page uses. The conversions work
  // on copies, so both start from the unconverted colors.
  CSharp_Container_Content_set(container.get(), content.get());
  CSharp_new_Group__SWIG_1(content.get());
  std::unique_ptr<CGroup> group = Take<CGroup>(FactoryClass::Group);
  CSharp_Container_ColorConvert(container.get(), doc.get(), 8, 1, 0);
  std::unique_ptr<CContainer> grayContainer = Take<CContainer>(FactoryClass::Container);
  CSharp_Group_ColorConvert(group.get(), doc.get(), 8, 1, 0);
  std::unique_ptr<CGroup> grayGroup = Take<CGroup>(FactoryClass::Group);
  ASSERT_TRUE(grayContainer && grayGroup);
  // The converted container is a new object and has to keep the tag of the one it was made from.
  EXPECT_EQ(TagOf(grayContainer.get()), u"Span");
  const std::string out = dir.File("gray.pdf");
  {
    // The converted elements are placed in a different document from the one passed to the
    // conversion, so they must be usable outside it. Both land on one page, and a single search of
    // its stream covers them together.
    Document target = Open(Blank("blank.pdf"));
    std::unique_ptr<CPage> targetPage = Page(target.get(), 0);
    std::unique_ptr<CContent> targetContent = ContentOf(targetPage.get());
    CSharp_Content_AddElement__SWIG_0(targetContent.get(), CSharp_ContainerUpcast(grayContainer.get()));
    CSharp_Content_AddElement__SWIG_0(targetContent.get(), CSharp_GroupUpcast(grayGroup.get()));
    CSharp_Page_UpdateContent(targetPage.get());
    Save(target.get(), 1, out);
    ASSERT_TRUE(host::NoPending());
  }
  EXPECT_TRUE(QpdfCheck(out));
  const std::string written = PageStream(out);
  EXPECT_EQ(written.find(" rg\n"), std::string::npos) << written;
  EXPECT_EQ(written.find(" k\n"), std::string::npos) << written;
  // Guards the two checks before it, which an empty stream would also satisfy.
  EXPECT_NE(written.find(" g\n"), std::string::npos) << written;

  // A path read from the page, as its own class.
  std::unique_ptr<CElement> square = ElementAt(content.get(), 0);
  auto* path = dynamic_cast<CPath*>(square.get());
  ASSERT_NE(path, nullptr);
  CSharp_Path_ColorConvert(path, doc.get(), 17, 1, 0);
  std::unique_ptr<CPath> cmyk = Take<CPath>(FactoryClass::Path);
  ASSERT_NE(cmyk, nullptr);
  std::unique_ptr<kestrel::CGraphicState> state(cmyk->GetGraphicState());
  ASSERT_NE(state, nullptr);
  std::unique_ptr<kestrel::CColor> fill(state->GetFillColor());
  std::unique_ptr<kestrel::CColorSpace> space(fill->GetSpace());
  EXPECT_EQ(space->GetName(), u"DeviceCMYK");

  // Zero names no profile that can be used, so the call has to end in this error.
  CSharp_Form_ColorConvert(form.get(), doc.get(), 0, 1, 0);
  host::ExpectPending(Kind::Application, "Unable to create the device profile from the selected color profile\n");
  CSharp_Form_ColorConvert(form.get(), nullptr, 4, 1, 0);
  host::ExpectPending(Kind::ArgumentNull, "CDocument & type is null");
  CSharp_Group_ColorConvert(nullptr, doc.get(), 4, 1, 0);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CGroup *");
}

// A form that draws itself is refused, not followed without end.
TEST_F(Containers, ColorConvertRefusesAFormThatDrawsItself) {
  const std::string file = dir.File("loop.pdf");
  WritePdf(file, {{{"/Fm0 Do"}, CommonResources}}, false, [](QPDF& pdf) {
    QPDFObjectHandle resources = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().getKey("/Resources");
    QPDFObjectHandle form = resources.getKey("/XObject").getKey("/Fm0");
    // The form draws Me, which the resources set below bind to the form itself. The null filter
    // and parameters mark the new data as uncompressed.
    form.replaceStreamData("1 0 0 rg 0 0 10 10 re f /Me Do", QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    form.getDict().replaceKey("/Resources", QPDFObjectHandle::parse("<< >>"));
    // The form is a stream and so an indirect object. The entry is a reference back to it, which
    // closes the loop without copying anything.
    form.getDict().getKey("/Resources").replaceKey("/XObject", QPDFObjectHandle::newDictionary({{"/Me", form}}));
  });
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  std::unique_ptr<CElement> element = ElementAt(content.get(), 0);
  auto* form = dynamic_cast<CForm*>(element.get());
  ASSERT_NE(form, nullptr);
  CSharp_Form_ColorConvert(form, doc.get(), 4, 1, 0);
  const std::vector<host::Pending> pending = host::TakePending();
  // Exactly one error, with the code for a content that holds itself. The last check makes sure
  // that no half-converted form was handed out along with it.
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].kind, Kind::Library);
  EXPECT_EQ(pending[0].code, static_cast<std::int32_t>(kestrel::kErrContentHoldsItself));
  EXPECT_TRUE(host::Proxies().empty());
}

}  // namespace

namespace {

// Marked content that opens inside a text object and closes after it, or
// the other way round (as TeX engines write /ActualText spans), holds
// exactly the glyphs it covers, and is written back nested as it was read.
class CrossingMarks : public Containers {
 protected:
  // What a content holds: T(its runs' texts) for a text, C{...} for a
  // container, P for a path; and each run's origin, in that order.
  void Shape(CContent* content, std::string& shape, std::vector<std::pair<double, double>>& origins, int depth = 0) {
    // Bounds the recursion should a container ever lead back to itself. The fatal checks need a
    // function that returns void, which is why the results go out through the references; a
    // failure ends just this call, not the callers above it.
    ASSERT_LT(depth, 8);
    const int count = CSharp_Content_NumElements_get(content);
    for (int i = 0; i < count; ++i) {
      if (i > 0) shape += ' ';
      std::unique_ptr<kestrel::CElement> element = ElementAt(content, i);
      ASSERT_NE(element, nullptr);
      // Runs are separated by a bar and elements by a space: T(A|B) is one text with two runs,
      // T(A) T(B) two texts.
      if (auto* text = dynamic_cast<kestrel::CText*>(element.get())) {
        shape += "T(";
        const int runs = CSharp_Text_NumberOfRuns_get(text);
        for (int r = 0; r < runs; ++r) {
          CSharp_Text_GetRun(text, r);
          std::unique_ptr<kestrel::CTextRun> run = Take<kestrel::CTextRun>(FactoryClass::TextRun);
          ASSERT_NE(run, nullptr);
          std::optional<std::u16string> chars = host::TakeBstr(CSharp_TextRun_Text_get(run.get()));
          ASSERT_TRUE(chars.has_value());
          if (r > 0) shape += '|';
          // Narrows each UTF-16 unit to a char, which is enough for the ASCII texts of these
          // cases.
          shape += std::string(chars->begin(), chars->end());
          // The run's matrix carries its position in H and V. Origins are gathered across nesting
          // levels into one list, so they can be compared with a page that has no containers.
          CSharp_Element_Matrix_get(run.get());
          std::unique_ptr<kestrel::CMatrix> m = Take<kestrel::CMatrix>(FactoryClass::Matrix);
          ASSERT_NE(m, nullptr);
          origins.emplace_back(m->H, m->V);
        }
        shape += ')';
      } else if (auto* container = dynamic_cast<CContainer*>(element.get())) {
        CSharp_Container_Content_get(container);
        std::unique_ptr<CContent> inner = Take<CContent>(FactoryClass::Content);
        ASSERT_NE(inner, nullptr);
        shape += "C{";
        Shape(inner.get(), shape, origins, depth + 1);
        shape += '}';
      } else {
        // Other elements, such as the marked points in the removal cases, appear as a question
        // mark.
        shape += dynamic_cast<CPath*>(element.get()) != nullptr ? "P" : "?";
      }
    }
  }

  // The text and marked-content operators of page 1's content, in order.
  static std::string Nesting(const std::string& file) {
    // Splits the page's content at white space and keeps just the operators that open or close a
    // text or a sequence. One of these words inside a string would be counted too if spaces stood
    // around it, so test texts must avoid that. Each word is followed by a space, which is why the
    // expected strings in the table end in one.
    QPDF pdf;
    pdf.processFile(file.c_str());
    Pl_Buffer buffer("contents");
    QPDFPageDocumentHelper(pdf).getAllPages()[0].pipeContents(&buffer);
    std::unique_ptr<Buffer> data(buffer.getBuffer());
    std::istringstream words(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()));
    std::string nesting;
    for (std::string word; words >> word;) {
      if (word == "BT" || word == "ET" || word == "BMC" || word == "BDC" || word == "EMC") nesting += word + " ";
    }
    return nesting;
  }
};

TEST_F(CrossingMarks, ASequenceHoldsTheGlyphsItCoversAndIsWrittenAsRead) {
  // A stretch of a text object without operators is no segment: a
  // sequence that opens at BT opens before it, one that closes at ET closes
  // after it (nesting, where it is not as read).
  const struct {
    const char* data;
    const char* shape;
    // Null means the saved page must have the same nesting as the file it was read from.
    const char* nesting = nullptr;
    bool samePlaces = true;  // the runs stand where the page without marked content has them
  } cases[] = {
      {"BT /F1 24 Tf 72 700 Td (One ) Tj /Span <</ActualText (Two)>> BDC (2) Tj ET 0 0 1 rg 300 300 5 5 re f EMC "
       "BT /F1 24 Tf 72 650 Td (Three) Tj ET",
       "T(One ) C{T(2) P} T(Three)"},
      {"/Span <</ActualText (Two)>> BDC BT /F1 24 Tf 72 700 Td (2) Tj EMC ( Three) Tj ET", "C{T(2)} T( Three)"},
      {"BT /F1 24 Tf 72 700 Td (A) Tj /Span BMC (B) Tj ET BT /F1 24 Tf 72 650 Td (C) Tj EMC (D) Tj ET",
       "T(A) C{T(B) T(C)} T(D)"},
      {"BT /F1 24 Tf 72 700 Td (A) Tj /P BMC (B) Tj /Span BMC 1 0 0 rg (C) Tj ET EMC EMC 0 0 5 5 re f",
       "T(A) C{T(B) C{T(C)}} P"},
      {"/P BMC /Span BMC BT /F1 24 Tf 72 700 Td (A) Tj EMC (B) Tj EMC (C) Tj ET", "C{C{T(A)} T(B)} T(C)"},
      {"BT /Span BMC /F1 24 Tf 72 700 Td (A) Tj ET EMC", "C{T(A)}", "BMC BT ET EMC "},
      {"/Span BMC BT /F1 24 Tf 72 700 Td (A) Tj EMC ET", "C{T(A)}", "BMC BT ET EMC "},
      {"BT /F1 24 Tf 72 700 Td (A) Tj /Span BMC ET EMC", "T(A) C{}", "BT ET BMC EMC "},
      {"BT /F1 24 Tf 72 700 Td /Span BMC (A) Tj EMC (B) Tj ET", "T(A|B)"},
      // A text that clips sets its clip for what follows the sequence too:
      // it is not cut, and the sequence closes at its ET, as readers close it.
      {"BT /F1 24 Tf 72 700 Td (A) Tj /Span BMC 7 Tr (B) Tj ET 0 0 612 792 re f EMC 1 0 0 rg 0 0 10 10 re f",
       "T(A|B) P P", "BT BMC EMC ET ", false},
  };
  // Each case is read, compared with its expected shape, and written back without any edit. In the
  // first one Span opens after One and closes behind the rectangle, so the text is cut there and
  // the container takes the rest of it and the path: C{T(2) P}. A sequence that opens and closes
  // within one text object cuts nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    // The same page without its marked content places every glyph where
    // the sequences' segments must.
    const std::string plain =
        std::regex_replace(c.data, std::regex(R"((/\w+ (<<[^>]*>> )?BDC|/\w+ BMC|EMC) ?)"), std::string());
    const std::string file = dir.File("crossing.pdf"), reference = dir.File("plain.pdf");
    WritePdf(file, {{{c.data}, CommonResources}});
    // For the second case the reference page is BT, the font, the position, (2) Tj ( Three) Tj ET:
    // the same operators with the sequence's start and end taken out.
    WritePdf(reference, {{{plain}, CommonResources}});
    std::string shape, unused;
    std::vector<std::pair<double, double>> origins, expected;
    {
      Document doc = Open(reference);
      std::unique_ptr<CPage> page = Page(doc.get(), 0);
      std::unique_ptr<CContent> content = ContentOf(page.get());
      // Just the origins are used from this page. Its shape differs by design, since nothing cuts
      // its texts or wraps them in containers.
      Shape(content.get(), unused, expected);
    }
    const std::string saved = dir.File("crossing-saved.pdf");
    {
      Document doc = Open(file);
      std::unique_ptr<CPage> page = Page(doc.get(), 0);
      std::unique_ptr<CContent> content = ContentOf(page.get());
      Shape(content.get(), shape, origins);
      // Nothing was changed, but the update still writes the content anew from its elements, and
      // that writing is what the checks below look at.
      CSharp_Page_UpdateContent(page.get());
      Save(doc.get(), 1, saved);
      ASSERT_TRUE(host::NoPending());
    }
    EXPECT_EQ(shape, c.shape);
    if (c.samePlaces) {
      // Equal sizes are required before the loop indexes both lists with one counter. The run
      // after a cut has to start where the glyphs before it ended, though those now belong to
      // another text.
      ASSERT_EQ(origins.size(), expected.size());
    }
    for (std::size_t i = 0; c.samePlaces && i < origins.size(); ++i) {
      EXPECT_NEAR(origins[i].first, expected[i].first, 1e-6) << "run " << i;
      EXPECT_NEAR(origins[i].second, expected[i].second, 1e-6) << "run " << i;
    }
    // Example of a nesting that differs from the source: a file with BT BMC ET EMC, where nothing
    // is shown before the mark, is written as BMC BT ET EMC.
    EXPECT_EQ(Nesting(saved), c.nesting != nullptr ? c.nesting : Nesting(file));
    EXPECT_TRUE(QpdfCheck(saved));
    // Shape and nesting concern structure; the extracted text and the drawing, compared next,
    // check that a reader sees the same page before and after.
    EXPECT_EQ(contenttest::Text(file, 0, 0, dir.File("a.txt")), contenttest::Text(saved, 0, 0, dir.File("b.txt")));
    const auto before = Draw(file, 0, dir.File("before")), after = Draw(saved, 0, dir.File("after"));
    ASSERT_TRUE(before && after);
    EXPECT_LE(DifferingPixels(*before, *after), kMaxDifferingPixels);
  }
}

// A segment removed leaves the text object it went on in closed where a
// reader would otherwise read the marks after it as part of the text.
TEST_F(CrossingMarks, WhatFollowsARemovedSegmentReadsBackAsItsOwnElement) {
  const struct {
    const char* data;
    // The path {1, 0} means element 0 inside the container at index 1, and {1} the element at
    // index 1 of the page. In the last case that removes T(B) from its container, which stays
    // behind empty.
    std::vector<int> path;  // where the removed element is: container indices, then its own
    const char* shape;      // after the removal, as written and read back
  } cases[] = {
      {"/P BMC BT /F1 24 Tf 72 700 Td (A) Tj EMC (B) Tj ET /Tag MP /Tag <</A 1>> DP", {1}, "C{T(A)} ? ?"},
      {"/P BMC BT /F1 24 Tf 72 700 Td (A) Tj EMC (B) Tj ET /Q BMC EMC", {1}, "C{T(A)} C{}"},
      {"BT /F1 24 Tf 72 700 Td (A) Tj /Span BMC (B) Tj ET EMC", {1, 0}, "T(A) C{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    const std::string file = dir.File("removed.pdf"), saved = dir.File("removed-saved.pdf");
    WritePdf(file, {{{c.data}, CommonResources}});
    {
      Document doc = Open(file);
      std::unique_ptr<CPage> page = Page(doc.get(), 0);
      std::unique_ptr<CContent> content = ContentOf(page.get());
      // Keeps the contents on the way down alive while at points to the innermost. The vector may
      // move its owners as it grows, but the contents they point to stay where they are.
      std::vector<std::unique_ptr<CContent>> inner;
      CContent* at = content.get();
      // Stops before the last index, which names the element to remove and not a container to
      // enter. For a path of one index the loop does not run, and at stays the page's content.
      for (std::size_t i = 0; i + 1 < c.path.size(); ++i) {
        std::unique_ptr<kestrel::CElement> element = ElementAt(at, c.path[i]);
        auto* container = dynamic_cast<CContainer*>(element.get());
        ASSERT_NE(container, nullptr);
        CSharp_Container_Content_get(container);
        inner.push_back(Take<CContent>(FactoryClass::Content));
        ASSERT_NE(inner.back(), nullptr);
        at = inner.back().get();
      }
      // The index refers to the content reached above. The update of the page follows, since that
      // is the step that writes the text object that is now without its later segment.
      CSharp_Content_RemoveElement(at, c.path.back());
      CSharp_Page_UpdateContent(page.get());
      Save(doc.get(), 1, saved);
      ASSERT_TRUE(host::NoPending());
    }
    EXPECT_TRUE(QpdfCheck(saved));
    Document doc = Open(saved);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::string shape;
    std::vector<std::pair<double, double>> origins;
    Shape(content.get(), shape, origins);
    // The file is read afresh, so this shows what a reader makes of the written marks. A mismatch
    // prints the page's stream along with the two shapes.
    EXPECT_EQ(shape, c.shape) << PageStream(saved);
  }
}

}  // namespace
