// Graphic-state records of elements on pages, read and set through the
// engine, with graphic states of the model over them; the pages drawn by
// pdftoppm as the oracle.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/testing/KestrelColorTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/color/ColorExports.h"
#include "model/color/ColorSpaceKinds.h"
#include "model/content/GraphicStateExports.h"
#include "tests/content/ContentFiles.h"
#include "tests/content/ContentSupport.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"

namespace {

using namespace contenttest;
using kestrel::CColor;
using kestrel::CExtendedGraphicState;
using kestrel::CGraphicState;
using kestrel::GraphicStateRecord;
namespace binding = kestrel::binding;

// The size in bytes goes along with each record handed to the engine. Every get and set in these
// tests passes this value, apart from one set that passes four bytes less and must be refused.
constexpr kestrel::ASInt32 kSize = sizeof(GraphicStateRecord);

// Fixture with a leak check around each test: the count of live content objects is noted before
// the body and compared after it. A test that creates or retains such an object must therefore
// give it back, which is why the bodies hold elements, pages and states in scoped owners.
class ElementStates : public kestrel::test::LibraryTest {
 protected:
  // The count is taken after the base class has set up, so content objects its setup may leave
  // alive belong to the baseline and are not reported as leaks.
  void SetUp() override {
    LibraryTest::SetUp();
    live = kestrel::test::LiveContentObjects();
  }
  // The base class tears down before the comparison, so what it still holds can be let go first.
  // The locals of the test body are already destroyed by then, while dir still exists because it
  // is a member.
  void TearDown() override {
    LibraryTest::TearDown();
    EXPECT_EQ(kestrel::test::LiveContentObjects(), live);
  }

  // Writes a PDF of one page with the given content stream and the common resources, and returns
  // its path. The file lies in the fixture's temporary directory, so it can be reopened, copied or
  // overwritten during the test.
  std::string Made(const std::string& name, const std::string& stream) {
    const std::string file = dir.File(name);
    WritePdf(file, {MadePage{{stream}, CommonResources}});
    return file;
  }

  // The object pointers in the returned record are borrowed from the element and carry no
  // reference of their own. Keep the element alive while using them, or build a CGraphicState from
  // the record, which takes references. A failed read is reported but does not stop the test,
  // since an ASSERT cannot be used in a function that returns a value.
  static GraphicStateRecord Read(CElement* element) {
    GraphicStateRecord record;
    EXPECT_EQ(binding::PDFEditRead::ElementGetGState(element->GetPDEElement(), &record, kSize), 1);
    return record;
  }
  // The record is taken from the state and handed over while the state still lives; a temporary
  // state as argument is fine, because it lasts until the full call expression ends. A refusal
  // arrives as an exception, so there is no result to check.
  static void Set(CElement* element, const CGraphicState& state) {
    const GraphicStateRecord record = state.GetRecord();
    binding::PDFEditWrite::ElementSetGState(element->GetPDEElement(), &record, kSize);
  }
  static kestrel::CLibrary Library() { return kestrel::CLibrary::GetCurrentLibrary(); }

  // The gray level pdftoppm draws at a point of the page (PDF coordinates).
  int GrayAt(const std::string& pdf, double x, double y) {
    // Page 0 is drawn afresh on each call. A failed drawing gives -1, which lies outside the range
    // 0 to 255 of real gray levels.
    std::optional<Gray> gray = Draw(pdf, 0, dir.File("drawn"));
    if (!gray) return -1;
    // PDF counts y upwards from the bottom and the image stores its top row first, so the row is
    // flipped: in an image 800 rows high, y = 60 falls in row 739. Coordinates are used as pixel
    // indices directly, which presumes one pixel per PDF unit and a point inside the page.
    const int row = gray->height - 1 - static_cast<int>(y);
    // The cast keeps levels above 127 positive: a stored byte of 200 would read as -56 through a
    // signed char.
    return static_cast<unsigned char>(gray->pixels[static_cast<std::size_t>(row) * gray->width + static_cast<int>(x)]);
  }

  testpdf::TempDir dir;
  // Baseline of live content objects, written by SetUp and compared by TearDown.
  long live = 0;
};

TEST_F(ElementStates, RecordsCarryWhatTheStreamSet) {
  // The operators before the rectangle each set one part of the state, and the path becomes
  // element 0. The empty marked content after it becomes element 1, a container.
  const std::string file =
      Made("set.pdf", "/GS0 gs 0.5 G [3 2] 1 d /Perceptual ri /CS0 cs 0.2 0.4 0.6 sc 10 10 100 100 re f /Tag BMC EMC");
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  std::unique_ptr<CElement> path = ElementAt(content.get(), 0);
  std::unique_ptr<CElement> container = ElementAt(content.get(), 1);
  // A container has no graphic state to report: the call answers 0 and does not throw, unlike a
  // set on a container, which does.
  GraphicStateRecord none;
  EXPECT_EQ(binding::PDFEditRead::ElementGetGState(container->GetPDEElement(), &none, kSize), 0);

  const GraphicStateRecord record = Read(path.get());
  // The flags combine to 0x41F and are compared for equality, so a flag for something the stream
  // never set fails the test just as a lacking one does.
  EXPECT_EQ(record.setFlags, 0x3u | 0xC | 0x10 | 0x400);
  // The objects are the element's until a holder takes its own reference.
  EXPECT_EQ(kestrel::test::ContentObjectReferences(record.fillColorSpec.space), 1);
  CGraphicState state(Library(), record);
  // Building the state retained the color space: one reference is the element's, the second the
  // state's.
  EXPECT_EQ(kestrel::test::ContentObjectReferences(record.fillColorSpec.space), 2);
  // The dash phase comes first and the lengths follow, so "[3 2] 1 d" reads as 1, 3, 2.
  EXPECT_EQ(state.GetDashPattern(), (std::vector<double>{1, 3, 2}));
  EXPECT_EQ(state.GetRenderIntent(), 0);
  // The stream has no w operator, so this is the default line width of PDF.
  EXPECT_EQ(state.GetWidth(), 1.0);
  std::unique_ptr<CColor> stroke(state.GetStrokeColor());
  EXPECT_EQ(stroke->ToString(), u"[ space = DeviceGray, Gray=0.5 ]");
  std::unique_ptr<CColor> fill(state.GetFillColor());
  const std::vector<double> values = fill->GetValue();
  ASSERT_EQ(values.size(), 3u);
  // A tolerance is needed because 0.4 has no exact 16.16 fixed-point form: the nearest is
  // 26214/65536, about 0.399994.
  EXPECT_NEAR(values[1], 0.4, 1e-4);
  std::unique_ptr<kestrel::CColorSpace> space(fill->GetSpace());
  EXPECT_EQ(space->GetName(), u"CalRGB");
  // The value record is refused for this CalRGB color, although its values and its space can be
  // read.
  EXPECT_THROW(fill->GetPDColorValueRec(), std::runtime_error);
  std::unique_ptr<CExtendedGraphicState> extended(state.GetExtendedGraphicState());
  ASSERT_NE(extended, nullptr);
  EXPECT_EQ(extended->GetOpacityForOtherThanStroking(), 0.5);
  // A second read of an unchanged element lends the same objects.
  EXPECT_EQ(Read(path.get()).fillColorSpec.space, record.fillColorSpec.space);
}

TEST_F(ElementStates, BadRecordsAreRefusedBeforeAnythingChanges) {
  Document doc = Open(Made("bad.pdf", "0 g 10 10 100 100 re f /Tag BMC EMC"));
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  std::unique_ptr<CElement> path = ElementAt(content.get(), 0);
  std::unique_ptr<CElement> container = ElementAt(content.get(), 1);
  // Starting from a record that was just read keeps the rest of it valid, so the refusals below
  // come from the fields altered here.
  GraphicStateRecord record = Read(path.get());
  // The flags mark dash and line width as set. The width of 4 is acceptable and the dash length of
  // 12 is not, so one record mixes a good change with a bad one.
  record.setFlags |= kestrel::kGStateDash | kestrel::kGStateLineWidth;
  record.lineWidth = binding::OrbiSupport::DoubleToFixed(4);
  record.dashLength = 12;
  EXPECT_THROW(binding::PDFEditWrite::ElementSetGState(path->GetPDEElement(), &record, kSize), std::runtime_error);
  EXPECT_THROW(binding::PDFEditWrite::ElementSetGState(path->GetPDEElement(), &record, kSize - 4), std::runtime_error);
  // With the dash made valid again and the full size passed, the container as target is what is
  // left to refuse.
  record.dashLength = 0;
  EXPECT_THROW(binding::PDFEditWrite::ElementSetGState(container->GetPDEElement(), &record, kSize), std::runtime_error);
  // The width is still the default 1, not 4: the good part of a refused record was not applied
  // either.
  EXPECT_EQ(binding::OrbiSupport::FixedToDouble(Read(path.get()).lineWidth), 1.0);
}

TEST_F(ElementStates, AFillSetThroughItsRecordIsDrawn) {
  // Three squares side by side: black, mid gray, and black under /GS0, whose fill opacity is one
  // half. The points sampled later, at x = 60, 250 and 450, are their centers.
  const std::string file = Made("fill.pdf",
                                "0 g 10 10 100 100 re f 0.5 g 200 10 100 100 re f /GS0 gs 0 g 400 10 100 100 re f");
  const std::string before = dir.File("before.pdf");
  // The save below writes to the same path, so a copy is kept to compare drawings and sizes with.
  std::filesystem::copy_file(file, before);
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::unique_ptr<CElement> first = ElementAt(content.get(), 0);
    std::unique_ptr<CElement> third = ElementAt(content.get(), 2);
    CGraphicState state(Library(), Read(first.get()));
    state.SetFillColor(CColor(1.0, 0.0, 0.0));
    // The new color lives in the state until it is set on the element, and reaches the page's
    // stream with the content update that follows.
    Set(first.get(), state);
    // The page's own state, edited in place: opaque from now on.
    CGraphicState thirdState(Library(), Read(third.get()));
    std::unique_ptr<CExtendedGraphicState> extended(thirdState.GetExtendedGraphicState());
    ASSERT_NE(extended, nullptr);
    // No Set follows for the third element. The extended state works on the dictionary in the
    // page's resources, so the edit itself is what the save has to pick up.
    extended->SetOpacityForOtherThanStroking(1.0);
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 0, file);  // an update of the file
    EXPECT_TRUE(host::NoPending());
  }
  EXPECT_TRUE(QpdfCheck(file));
  // An update appends the changed objects to the existing bytes, so the file must have grown.
  EXPECT_GT(std::filesystem::file_size(file), std::filesystem::file_size(before));
  // Red in gray, the untouched square as it was, the third opaque.
  EXPECT_NEAR(GrayAt(before, 60, 60), 0, 2);
  // Pure red turns into gray by its luma weight: 0.299 * 255 is about 76.
  EXPECT_NEAR(GrayAt(file, 60, 60), 76, 3);
  EXPECT_NEAR(GrayAt(file, 250, 60), GrayAt(before, 250, 60), 2);
  // Black at half opacity over white paper gives about 128, well above 100; once opaque it must be
  // black like the first square.
  EXPECT_GT(GrayAt(before, 450, 60), 100);
  EXPECT_NEAR(GrayAt(file, 450, 60), 0, 2);
}

TEST_F(ElementStates, AFreeStandingExtendedStateJoinsTheDocument) {
  const std::string file = Made("free.pdf", "0 g 10 10 100 100 re f");
  const std::string after = dir.File("after.pdf");
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::unique_ptr<CElement> first = ElementAt(content.get(), 0);
    CGraphicState state(Library(), Read(first.get()));
    // Made without a document, so there is no dictionary in the file behind it yet. Setting the
    // state on the element has to bring it into the document.
    CExtendedGraphicState extended;
    extended.SetOpacityForOtherThanStroking(0.5);
    state.SetExtendedGraphicState(&extended);
    // A space made by the library joins the document with the state.
    const kestrel::CLabColorSpace lab(std::vector<double>{0.9505, 1, 1.089});
    // The path is filled and not stroked, so this color cannot show in the drawing. It is checked
    // through the page's resources instead.
    state.SetStrokeColor(CColor(&lab, {100, 0, 0}));
    Set(first.get(), state);
    // The element reports an extended state directly after the set, before the content is written.
    EXPECT_EQ(Read(first.get()).extGState != nullptr, true);
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 1, after);
    EXPECT_TRUE(host::NoPending());
  }
  EXPECT_TRUE(QpdfCheck(after));
  // Black at opacity 0.5 over white leaves half of 255, about 128.
  EXPECT_NEAR(GrayAt(after, 60, 60), 128, 3);
  QPDF pdf;
  pdf.processFile(after.c_str());
  QPDFObjectHandle resources = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().getKey("/Resources");
  QPDFObjectHandle spaces = resources.getKey("/ColorSpace");
  ASSERT_TRUE(spaces.isDictionary());
  bool found = false;
  for (auto& [name, space] : spaces.ditems()) {
    // The resource name is chosen when the space joins the document, so the search goes by the
    // family name at the head of each array, not by key.
    found = found || (space.isArray() && space.getArrayItem(0).isNameAndEquals("/Lab"));
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(resources.getKey("/ExtGState").isDictionary());
}

// A state written directly into a dictionary that another object holds:
// an update writes that holder, wherever in the resources it sits.
TEST_F(ElementStates, AnEditedStateInsideAnotherObjectReachesAnUpdate) {
  // Each layout rearranges the page before the file is written, so that /GS0 is a direct
  // dictionary without an object number. The object to be rewritten is then the one around it: the
  // indirect /ExtGState dictionary in the first case, the page tree's root in the second.
  const std::function<void(QPDF&, QPDFObjectHandle)> layouts[] = {
      // The page's resources name an /ExtGState dictionary of its own.
      [](QPDF& pdf, QPDFObjectHandle page) {
        page.getKey("/Resources")
            .replaceKey("/ExtGState",
                        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /GS0 << /Type /ExtGState /ca 0.5 >> >>")));
      },
      // The page inherits its resources, direct in the page tree's root.
      [](QPDF& pdf, QPDFObjectHandle page) {
        QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /ExtGState << /GS0 << /ca 0.5 >> >> >>");
        pdf.getRoot().getKey("/Pages").replaceKey("/Resources", resources);
        // The page's own entry would hide the inherited one, so it has to go.
        page.removeKey("/Resources");
      },
  };
  for (const auto& layout : layouts) {
    const std::string file = dir.File("held.pdf");
    WritePdf(file, {MadePage{{"/GS0 gs 0 g 10 10 100 100 re f"}, CommonResources}}, false,
             [&](QPDF& pdf) { layout(pdf, QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle()); });
    {
      // The document is closed at the end of this block, before qpdf reads the file and before the
      // next layout writes to the same path.
      Document doc = Open(file);
      std::unique_ptr<CPage> page = Page(doc.get(), 0);
      std::unique_ptr<CContent> content = ContentOf(page.get());
      std::unique_ptr<CElement> path = ElementAt(content.get(), 0);
      CGraphicState state(Library(), Read(path.get()));
      std::unique_ptr<CExtendedGraphicState> extended(state.GetExtendedGraphicState());
      ASSERT_NE(extended, nullptr);
      extended->SetOpacityForOtherThanStroking(1.0);
      // Opacity replaces a value already in the dictionary, while smoothness adds a key that was
      // not there. Neither a Set nor a content update follows, so the save alone must notice the
      // change.
      extended->SetSmoothnessTolerance(0.25);
      Save(doc.get(), 0, file);  // an update of the file
      EXPECT_TRUE(host::NoPending());
    }
    QPDF pdf;
    pdf.processFile(file.c_str());
    QPDFObjectHandle resources =
        QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().getKeyIfDict("/Resources");
    // In the second layout the page has no resources of its own, so they are looked up at the root
    // of the page tree.
    if (resources.isNull()) resources = pdf.getRoot().getKey("/Pages").getKey("/Resources");
    QPDFObjectHandle gs = resources.getKey("/ExtGState").getKey("/GS0");
    EXPECT_EQ(gs.getKey("/ca").getNumericValue(), 1.0);
    EXPECT_NEAR(gs.getKey("/SM").getNumericValue(), 0.25, 1e-6);
  }
}

TEST_F(ElementStates, ARecordSetBackChangesNothing) {
  // A dash longer than the record holds, numbers fixed point cannot hold
  // exactly, a color space the resources lack.
  const std::string stream =
      "[1 2 1 2 1 2 1 2 1 2 1 2 1 2] 0.3 d 0.123456 w /Missing cs 10 10 100 100 re S 0.3 0.3 0.3 rg 200 10 50 50 re f";
  const std::string file = Made("same.pdf", stream);
  const std::string after = dir.File("after.pdf");
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    for (int i = 0; i < 2; ++i) {
      std::unique_ptr<CElement> element = ElementAt(content.get(), i);
      CGraphicState state(Library(), Read(element.get()));
      // What was read is set without an edit, so the engine has to recognize the values as
      // unchanged and keep its own exact ones.
      Set(element.get(), state);
    }
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 1, after);
    EXPECT_TRUE(host::NoPending());
  }
  QPDF pdf;
  pdf.processFile(after.c_str());
  auto data = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().getKey("/Contents").getStreamData(
      qpdf_dl_generalized);
  const std::string written(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  // The blank before the closing bracket is not in the input: the operator was written anew, yet
  // with all fourteen lengths and the phase intact.
  EXPECT_NE(written.find("[1 2 1 2 1 2 1 2 1 2 1 2 1 2 ] 0.3 d"), std::string::npos) << written;
  EXPECT_NE(written.find("0.123456 w"), std::string::npos) << written;
  EXPECT_NE(written.find("/Missing cs"), std::string::npos) << written;
  EXPECT_NE(written.find("0.3 0.3 0.3 rg"), std::string::npos) << written;
}

TEST_F(ElementStates, AColorInASpaceReadersCannotUseIsSetBackAsItWas) {
  const std::string file = dir.File("unusable.pdf");
  // The first path uses the unknown space for filling and the second for stroking, so both colors
  // of the state are covered.
  WritePdf(file, {MadePage{{"/CSX cs 0.1 0.2 0.3 0.4 sc 10 10 100 100 re f /CSX CS 0.1 0.2 0.3 0.4 SC 0 0 m 9 9 l S"},
                           [](QPDF& pdf) {
                             QPDFObjectHandle resources = CommonResources(pdf);
                             resources.getKey("/ColorSpace").replaceKey("/CSX", QPDFObjectHandle::parse("[/Bogus 4]"));
                             return resources;
                           }}});
  const std::string after = dir.File("after.pdf");
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    for (int i = 0; i < 2; ++i) {
      std::unique_ptr<CElement> element = ElementAt(content.get(), i);
      // The temporary state holds its references until Set returns.
      Set(element.get(), CGraphicState(Library(), Read(element.get())));
    }
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 1, after);
    EXPECT_TRUE(host::NoPending());
  }
  QPDF pdf;
  pdf.processFile(after.c_str());
  auto data = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().getKey("/Contents").getStreamData(
      qpdf_dl_generalized);
  const std::string written(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  // The input says sc and SC and the output scn and SCN, the general forms of the same operators.
  // Space name and operands must be unchanged.
  for (const char* kept : {"/CSX cs", "/CSX CS", "0.1 0.2 0.3 0.4 scn", "0.1 0.2 0.3 0.4 SCN"}) {
    EXPECT_NE(written.find(kept), std::string::npos) << kept << " in " << written;
  }
}

TEST_F(ElementStates, PatternAndDeviceNColorsFromContent) {
  const std::string file = dir.File("special.pdf");
  // Three fills: a shading pattern, a DeviceN color with three tints, and an uncolored pattern
  // carrying eight tints. They become elements 0, 1 and 2.
  WritePdf(file, {MadePage{{"/Pattern cs /P0 scn 10 10 100 100 re f /CSN cs 0.1 0.2 0.3 scn 200 10 100 100 re f "
                            "/CSP cs 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 /P0 scn 400 10 100 100 re f"},
                           [](QPDF& pdf) {
                             QPDFObjectHandle resources = CommonResources(pdf);
                             // Parsing with the document as context ties the parsed objects to the
                             // PDF they are put into.
                             auto parse = [&](const std::string& text) { return QPDFObjectHandle::parse(&pdf, text); };
                             resources.replaceKey(
                                 "/Pattern", parse("<< /P0 << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace "
                                                   "/DeviceRGB /Coords [0 0 100 0] /Function << /FunctionType 2 "
                                                   "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >> >>"));
                             resources.getKey("/ColorSpace")
                                 .replaceKey("/CSN", parse("[/DeviceN [/A /B /C] /DeviceCMYK << /FunctionType 2 "
                                                           "/Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>]"));
                             // An uncolored pattern over eight colorants: more than a record holds.
                             resources.getKey("/ColorSpace")
                                 .replaceKey("/CSP", parse("[/Pattern [/DeviceN [/A /B /C /D /E /F /G /H] /DeviceCMYK "
                                                           "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
                                                           "/C1 [1 0 0 0] /N 1 >>]]"));
                             return resources;
                           }}});
  const std::string after = dir.File("after.pdf");
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::unique_ptr<CElement> patterned = ElementAt(content.get(), 0);
    std::unique_ptr<CElement> tinted = ElementAt(content.get(), 1);
    const GraphicStateRecord pattern = Read(patterned.get());
    ASSERT_NE(pattern.fillColorSpec.pattern, nullptr);
    kestrel::CosObj dict;
    // The pattern in the record leads back to its dictionary, here the one with /PatternType 2
    // from the resources.
    binding::PDFEditRead::PatternGetCosObj(pattern.fillColorSpec.pattern, &dict);
    EXPECT_EQ(binding::Cos::IntegerValue(binding::Cos::DictGetByText(dict, "PatternType")), 2);
    const GraphicStateRecord tints = Read(tinted.get());
    // The tints of a DeviceN color sit in an object of their own with a count, to which the record
    // points.
    ASSERT_NE(tints.fillColorSpec.deviceNColors, nullptr);
    EXPECT_EQ(binding::PDFEditRead::DeviceNColorsGetCount(tints.fillColorSpec.deviceNColors), 3);
    CGraphicState state(Library(), tints);
    std::unique_ptr<CColor> fill(state.GetFillColor());
    const std::vector<double> values = fill->GetValue();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NEAR(values[2], 0.3, 1e-4);
    // A DeviceN color of another count than the space's colorants is refused.
    for (const std::vector<kestrel::ASFixed>& fixed :
         {std::vector<kestrel::ASFixed>{0x8000}, std::vector<kestrel::ASFixed>(4, 0x8000)}) {
      // A copy of the record, so replacing its pointer leaves the one in tints, borrowed from the
      // element, as it was.
      GraphicStateRecord wrong = tints;
      wrong.fillColorSpec.deviceNColors =
          binding::PDFEditWrite::DeviceNColorsCreate(fixed.data(), static_cast<kestrel::ASInt32>(fixed.size()));
      EXPECT_THROW(binding::PDFEditWrite::ElementSetGState(tinted->GetPDEElement(), &wrong, kSize), std::runtime_error);
      // The test created this object and the refused set did not take it over, so it is released
      // here; otherwise the count in TearDown would be off.
      binding::PDFEditRead::ReleaseObject(wrong.fillColorSpec.deviceNColors);
    }
    // Both set back as read: the stream keeps its names and values.
    Set(patterned.get(), CGraphicState(Library(), pattern));
    Set(tinted.get(), state);
    std::unique_ptr<CElement> wide = ElementAt(content.get(), 2);
    GraphicStateRecord wideRecord = Read(wide.get());
    // Set back unaltered, the record is accepted even though it cannot hold all eight tints. The
    // altered one below must throw, and the values already in the element stay as they were.
    Set(wide.get(), CGraphicState(Library(), wideRecord));
    // Its values cannot change through the record.
    wideRecord.fillColorSpec.value[0] = 0;
    EXPECT_THROW(binding::PDFEditWrite::ElementSetGState(wide->GetPDEElement(), &wideRecord, kSize), std::runtime_error);
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 1, after);
    EXPECT_TRUE(host::NoPending());
  }
  QPDF pdf;
  pdf.processFile(after.c_str());
  auto data = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().getKey("/Contents").getStreamData(
      qpdf_dl_generalized);
  const std::string written(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  EXPECT_NE(written.find("/P0 scn"), std::string::npos) << written;
  // This cannot match the eight-tint color by accident, since there 0.3 is followed by 0.4 and not
  // by the operator.
  EXPECT_NE(written.find("0.1 0.2 0.3 scn"), std::string::npos) << written;
  EXPECT_NE(written.find("0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 /P0 scn"), std::string::npos) << written;
}

// The state an element reports is the one it was given: edited after a
// write, the next write carries the edit.
TEST_F(ElementStates, AFreeStandingStateEditedAfterAWriteIsWrittenAgain) {
  const std::string file = Made("free2.pdf", "0 g 10 10 100 100 re f");
  const std::string after = dir.File("after2.pdf");
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    std::unique_ptr<CElement> first = ElementAt(content.get(), 0);
    CGraphicState state(Library(), Read(first.get()));
    CExtendedGraphicState extended;
    extended.SetOpacityForOtherThanStroking(0.5);
    state.SetExtendedGraphicState(&extended);
    Set(first.get(), state);
    // The first write gives the free-standing state its place in the document. The edit below goes
    // through a state read back from the element, not through the object made above.
    CSharp_Page_UpdateContent(page.get());
    CGraphicState again(Library(), Read(first.get()));
    std::unique_ptr<CExtendedGraphicState> read(again.GetExtendedGraphicState());
    read->SetOpacityForOtherThanStroking(1.0);
    // No Set precedes this second write; the change must be found through the element's own state.
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 1, after);
    EXPECT_TRUE(host::NoPending());
  }
  EXPECT_TRUE(QpdfCheck(after));
  // Opaque black gives 0. Had the first write's opacity of 0.5 remained, the level would be about
  // 128.
  EXPECT_NEAR(GrayAt(after, 60, 60), 0, 3);
}

// A text that clips (render mode 7) beside an operator no text needs, whose
// state is set back through its record and which is turned, is written from
// its runs, so it then only clips: written inside a q of its own, it does
// not become the clip of the text after it when read back.
TEST_F(ElementStates, AnEditedTextThatOnlyClipsStaysAnElementOfItsOwn) {
  const std::string file =
      Made("clips.pdf", "BT /F1 12 Tf 7 Tr h 5 5 Td (x) Tj ET BT /F1 12 Tf 3 Tr 50 50 Td (z) Tj 7 Tr (w) Tj ET");
  const std::string saved = dir.File("clips-saved.pdf");
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CContent> content = ContentOf(page.get());
    // Each BT ... ET pair counts as one element, although the second one changes its render mode
    // halfway.
    ASSERT_EQ(CSharp_Content_NumElements_get(content.get()), 2);
    std::unique_ptr<CElement> first = ElementAt(content.get(), 0);
    ASSERT_NE(first, nullptr);
    const GraphicStateRecord record = Read(first.get());
    // The record goes back untouched, straight from the read. Together with the rotation it makes
    // the text an edited one that has to be written out again.
    binding::PDFEditWrite::ElementSetGState(first->GetPDEElement(), &record, kSize);
    CSharp_Element_Rotate(first.get(), 30);
    CSharp_Page_UpdateContent(page.get());
    Save(doc.get(), 1, saved);
    ASSERT_TRUE(host::NoPending());
  }
  Document again = Open(saved);
  std::unique_ptr<CPage> page = Page(again.get(), 0);
  std::unique_ptr<CContent> content = ContentOf(page.get());
  // Reading the saved file with the library shows whether the two texts are still separate; a clip
  // leaking from the first into the second would alter the count.
  EXPECT_EQ(CSharp_Content_NumElements_get(content.get()), 2);
  EXPECT_TRUE(QpdfCheck(saved));
}

}  // namespace
