/*
 * Drives the exported page and document calls the way the managed host does and checks the page
 * order, attributes, errors and reference counts that result. Small PDFs are written with qpdf
 * into a temporary directory, opened through the exports, edited, and read back through the same
 * exports or by a second qpdf pass over the saved file. Pages are told apart by a marker in their
 * content stream, so an expected order can be written as a plain string. Exports hand back objects
 * as proxies and report failures as pending errors, so a test has to collect both before its next
 * check. The fixture ties this together: it sets up the host and library first and compares the
 * number of live pages at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelCosTestHooks.h"
#include "engine/testing/KestrelPageTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/documents/DocumentExports.h"
#include "model/documents/PageExports.h"
#include "model/framework/Strings.h"
#include "model/interop/LibraryExports.h"
#include "model/objects/PDFArray.h"
#include "model/objects/PDFContainerExports.h"
#include "model/objects/PDFObjectExports.h"
#include "model/objects/PDFScalarExports.h"
#include "model/objects/PDFScalars.h"
#include "model/objects/PDFString.h"
#include "model/objects/PDFStringExports.h"
#include "tests/host/Host.h"
#include "tests/support/TestPdfs.h"

namespace {

using host::Kind;
using kestrel::CDocument;
using kestrel::CPage;
using kestrel::CPDFDict;
using kestrel::CRect;
using kestrel::interop::FactoryClass;

// Expected from a page and from a dictionary alike once their document has been closed.
constexpr char kNoLongerValid[] = "Object is no longer valid (perhaps a parent object was already destroyed)";

// A test document: one page per marker, each page's content "%<marker>".
struct Marked {
  // One entry per page, in page order. A marker must not contain a newline, because reading it
  // back stops at the first one.
  std::vector<std::string> markers;
  // The media box, resources (one font) and rotation on the page tree's
  // root instead of the pages.
  bool inherited = false;
  // The first page has a text annotation.
  bool annotation = false;
};

// Builds the file with qpdf directly, so the input does not depend on the exports under test.
// Attributes go either on the pages or on the tree's root, which lets a test tell an inherited
// value from an own one.
void WriteMarked(const std::string& file, const Marked& layout) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFPageDocumentHelper pages(pdf);
  for (std::size_t i = 0; i < layout.markers.size(); ++i) {
    auto page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page >>"));
    // The leading percent sign makes the marker a comment in the content stream, so the page stays
    // valid and draws nothing. Marker A1 is stored as %A1 and a newline.
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "%" + layout.markers[i] + "\n"));
    if (!layout.inherited) page.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 612 792]"));
    if (layout.annotation && i == 0) {
      auto annotation = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] >>"));
      // The annotation points back at its page. The copy tests rely on this to see whether a
      // copied annotation names the copy or still the original.
      annotation.replaceKey("/P", page);
      page.replaceKey("/Annots", QPDFObjectHandle::newArray({annotation}));
    }
    // The false argument appends at the end, so page order is marker order.
    pages.addPage(page, false);
  }
  // Done after the pages are added: qpdf can push inheritable attributes down to the pages when it
  // inserts one, and then they would no longer be inherited.
  if (layout.inherited) {
    auto root = pdf.getRoot().getKey("/Pages");
    auto font = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    // Differs from the 612 by 792 box of the other layout, so a test that reads 300 by 400 knows
    // the value came from the root.
    root.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 300 400]"));
    root.replaceKey("/Rotate", QPDFObjectHandle::newInteger(90));
    root.replaceKey("/Resources", QPDFObjectHandle::parse("<< /Font << >> >>"));
    // The font is an indirect object, so copies that share it can be recognised by an equal object
    // number.
    root.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
  }
  QPDFWriter writer(pdf, file.c_str());
  // A fixed file ID keeps the written bytes the same from run to run.
  writer.setStaticID(true);
  writer.setCompressStreams(false);  // markers readable as they are
  writer.write();
}

double Fixed(double value) { return std::round(value * 65536) / 65536; }

// The helpers split proxies in two: documents are collected with host::Expect and used as raw
// pointers, while pages, boxes and dictionaries are taken into a unique_ptr and die within the
// test. That is what lets TearDown demand that no page is left over.
class Pages : public ::testing::Test {
 protected:
  // The library has to exist before a document is opened. The live page count is read last, as the
  // baseline for TearDown.
  void SetUp() override {
    host::Install();
    kestrel::test::ResetHooks();
    CSharp_new_Library__SWIG_0();
    host::Expect<kestrel::CLibrary>(FactoryClass::Library);
    pagesBefore = kestrel::test::LivePages();
  }
  // The proxies are released before the count is compared, because a document still open could
  // keep pages alive. An error nobody collected fails the test here, even if the test body forgot
  // to look.
  void TearDown() override {
    kestrel::test::ResetHooks();
    EXPECT_TRUE(host::NoPending());
    host::ReleaseProxies();
    EXPECT_EQ(kestrel::test::LivePages(), pagesBefore);
  }

  // The path goes through UTF-16, the form in which the host passes strings.
  CDocument* Open(const std::string& path) {
    const host::Bstr bstr(kestrel::framework::UTF8ToUTF16(path));
    CSharp_new_Document__SWIG_1(bstr);
    return host::Expect<CDocument>(FactoryClass::Document);
  }
  // The file is named after the first argument, so a test can find it again as dir.File of that
  // name plus .pdf, for example after an update has been appended to it.
  CDocument* OpenMarked(const std::string& name, const Marked& layout) {
    const std::string file = dir.File(name + ".pdf");
    WriteMarked(file, layout);
    return Open(file);
  }
  static CDocument* NewDocument() {
    CSharp_new_Document__SWIG_0();
    return host::Expect<CDocument>(FactoryClass::Document);
  }
  // A proxy the test deletes itself.
  template <class T>
  static std::unique_ptr<T> Take(FactoryClass cls) {
    // No proxy means the export returned nothing. This is how an absent box reaches a test: as a
    // null pointer, without a pending error.
    if (host::Proxies().empty()) return nullptr;
    const host::Proxy proxy = host::TakeProxy();
    EXPECT_EQ(proxy.cls, cls);
    // The proxy must be marked as owned, since the unique_ptr returned below deletes the object.
    EXPECT_EQ(proxy.owned, 1);
    return std::unique_ptr<T>(static_cast<T*>(proxy.object));
  }
  // The caller owns the handle, and a failed call gives null while its error stays pending for the
  // caller to collect.
  static std::unique_ptr<CPage> GetPage(CDocument* doc, int index) {
    CSharp_Document_GetPage(doc, index);
    return Take<CPage>(FactoryClass::Page);
  }
  // Takes the getter as a parameter so that the media, crop, art and bounding boxes go through one
  // path. A null result means the getter produced no box.
  static std::unique_ptr<CRect> Box(int (*get)(CPage*), CPage* page) {
    get(page);
    return Take<CRect>(FactoryClass::Rect);
  }
  static std::unique_ptr<CPDFDict> Dict(CPage* page) {
    CSharp_Page_PDFDict_get(page);
    return Take<CPDFDict>(FactoryClass::PDFDict);
  }
  // The marker of a page's content; "-" for a page without content.
  static std::string Marker(CPage* page) {
    std::unique_ptr<CPDFDict> dict = Dict(page);
    // Set up before the direct engine calls below, which bypass the exports and their own error
    // handling.
    kestrel::EngineExceptionFrame frame;
    const kestrel::CosObj contents = kestrel::binding::Cos::DictGetByText(dict->GetCosObj(), "Contents");
    if (kestrel::binding::Cos::ObjGetType(contents) != kestrel::kCosStream) return "-";
    // Decoded: a full save compresses what was stored plain.
    std::string data;
    const kestrel::ASStm stm = kestrel::binding::Cos::StreamOpen(contents, 1);
    char chunk[256];
    // Reads up to 256 bytes at a time until a read returns zero or less, so the content may be
    // longer than the buffer.
    for (kestrel::ASInt32 n; (n = kestrel::binding::OrbiSupport::ReadStreamRead(chunk, 1, sizeof chunk, stm)) > 0;) {
      data.append(chunk, static_cast<std::size_t>(n));
    }
    kestrel::binding::OrbiSupport::ReadStreamClose(stm);
    // Drops the percent sign and stops before the newline. In %A1 plus newline the newline is at
    // 3, so two characters from position 1 give A1.
    return data.substr(1, data.find('\n') - 1);
  }
  // Joins the markers with spaces, as in "A1 B1 -". Every page is fetched by index, so this also
  // exercises the page lookup, and each handle is gone before the next page is fetched, leaving no
  // references behind.
  static std::string Order(CDocument* doc) {
    std::string order;
    const int n = CSharp_Document_NumPages_get(doc);
    for (int i = 0; i < n; ++i) {
      if (i > 0) order += " ";
      order += Marker(GetPage(doc, i).get());
    }
    return order;
  }
  // Follows a path of dictionary keys separated by slashes. Resources/Font/F1 looks up Resources,
  // then Font in the result, then F1; without a slash the whole rest is the last key.
  static kestrel::CosObj Key(kestrel::CosObj dict, const char* path) {
    kestrel::EngineExceptionFrame frame;
    std::string rest = path;
    while (!rest.empty()) {
      const auto slash = rest.find('/');
      dict = kestrel::binding::Cos::DictGetByText(dict, rest.substr(0, slash).c_str());
      rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
    }
    return dict;
  }
  // Demands exactly one pending error of the library kind, so a call that reports twice fails as
  // well. The text is matched as a part of the message, the code exactly.
  static void ExpectEngineError(kestrel::ASErrorCode code, const std::string& text) {
    const std::vector<host::Pending> pending = host::TakePending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].kind, Kind::Library);
    EXPECT_EQ(pending[0].code, code) << pending[0].message;
    EXPECT_NE(pending[0].message.find(text), std::string::npos) << pending[0].message;
  }
  // Compares exactly, without a tolerance. Values that are not multiples of 1/65536 therefore have
  // to be passed through Fixed first.
  static void ExpectRect(const CRect* rect, double llx, double lly, double urx, double ury) {
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->LLx, llx);
    EXPECT_EQ(rect->LLy, lly);
    EXPECT_EQ(rect->URx, urx);
    EXPECT_EQ(rect->URy, ury);
  }

  testpdf::TempDir dir;
  long pagesBefore = 0;
};

TEST_F(Pages, BoxesReadSetAndNormalise) {
  CDocument* doc = OpenMarked("boxes", {{"A"}});
  std::unique_ptr<CPage> page = GetPage(doc, 0);
  ExpectRect(Box(CSharp_Page_MediaBox_get, page.get()).get(), 0, 0, 612, 792);
  // The page has no crop box, and the getter says so instead of falling back to the media box.
  EXPECT_EQ(Box(CSharp_Page_CropBox_get, page.get()), nullptr);
  EXPECT_TRUE(host::NoPending());

  // Setting null is refused as an application error, and the read afterwards shows that no box was
  // created by the attempt.
  CSharp_Page_ArtBox_set(page.get(), nullptr);
  host::ExpectPending(Kind::Application, "Not currently possible to remove a box from a page");
  EXPECT_EQ(Box(CSharp_Page_ArtBox_get, page.get()), nullptr);

  // The corners are given the wrong way round, with the right edge at 10.1 left of the left edge
  // at 500.3. Reading back must give them sorted on both axes.
  CRect swapped;
  swapped.LLx = 500.3;
  swapped.LLy = 700.7;
  swapped.URx = 10.1;
  swapped.URy = -20.2;
  CSharp_Page_ArtBox_set(page.get(), &swapped);
  EXPECT_TRUE(host::NoPending());
  ExpectRect(Box(CSharp_Page_ArtBox_get, page.get()).get(), Fixed(10.1), Fixed(-20.2), Fixed(500.3), Fixed(700.7));

  // The bounding box is the crop box clipped to the media box.
  CRect crop(-10, -10, 300, 900);
  // The crop box keeps its own values even where it leaves the page. Clipped to 0 0 612 792, the
  // lower corner rises from -10 to 0, the top falls from 900 to 792, and the right edge stays at
  // 300.
  CSharp_Page_CropBox_set(page.get(), &crop);
  ExpectRect(Box(CSharp_Page_CropBox_get, page.get()).get(), -10, -10, 300, 900);
  ExpectRect(Box(CSharp_Page_BBox_get, page.get()).get(), 0, 0, 300, 792);
  EXPECT_TRUE(host::NoPending());
}

// The media box and rotation stand on the tree's root here, yet read as if they were the page's
// own. The crop box is set nowhere, so it stays absent.
TEST_F(Pages, InheritedAttributesAreThePages) {
  CDocument* doc = OpenMarked("inherited", {{"A"}, true});
  std::unique_ptr<CPage> page = GetPage(doc, 0);
  ExpectRect(Box(CSharp_Page_MediaBox_get, page.get()).get(), 0, 0, 300, 400);
  EXPECT_EQ(Box(CSharp_Page_CropBox_get, page.get()), nullptr);
  EXPECT_EQ(CSharp_Page_Rotation_get(page.get()), 90);
  EXPECT_TRUE(host::NoPending());
}

TEST_F(Pages, CreatingPlacesThePageAfterTheIndexAndMinusTwoAppends) {
  CDocument* doc = NewDocument();
  // A new document starts without pages, which is why the first case has to append.
  EXPECT_EQ(CSharp_Document_NumPages_get(doc), 0);
  // (index, width of the new page, its expected number)
  const struct {
    int index;
    // The width doubles as the page's identity, since created pages have no content to carry a
    // marker.
    double width;
    int number;
  } cases[] = {{-2, 100, 0}, {-2, 200, 1}, {0, 300, 1}, {-1, 400, 0}, {-2, 500, 4}};
  // The widths develop as 100; 100 200; 100 300 200 after inserting behind page 0; 400 100 300 200
  // after inserting at the front with -1; and 500 goes last as number 4.
  for (const auto& c : cases) {
    CRect box(0, 0, c.width, 50);
    CSharp_Document_CreatePage(doc, c.index, &box);
    std::unique_ptr<CPage> page = Take<CPage>(FactoryClass::Page);
    ASSERT_NE(page, nullptr) << c.index;
    EXPECT_EQ(CSharp_Page_PageNumber_get(page.get()), c.number) << c.width;
  }
  std::vector<double> widths;
  for (int i = 0; i < CSharp_Document_NumPages_get(doc); ++i) {
    widths.push_back(Box(CSharp_Page_MediaBox_get, GetPage(doc, i).get())->URx);
  }
  EXPECT_EQ(widths, (std::vector<double>{400, 100, 300, 200, 500}));

  // The constructor export makes the same pages.
  CRect box(0, 0, 10, 10);
  CSharp_new_Page__SWIG_1(doc, -2, &box);
  EXPECT_EQ(CSharp_Page_PageNumber_get(Take<CPage>(FactoryClass::Page).get()), 5);
  // This overload takes no box: it opens the existing page 5, the one just appended, and does not
  // create another. The width of 10 confirms it.
  CSharp_new_Page__SWIG_0(doc, 5);
  EXPECT_EQ(Box(CSharp_Page_MediaBox_get, Take<CPage>(FactoryClass::Page).get())->URx, 10);
  EXPECT_TRUE(host::NoPending());
}

TEST_F(Pages, RotationRoundTripsInQuarterTurns) {
  CDocument* doc = OpenMarked("rotate", {{"A"}});
  std::unique_ptr<CPage> page = GetPage(doc, 0);
  EXPECT_EQ(CSharp_Page_Rotation_get(page.get()), 0);
  // Values are brought into 0 to 270: -90 reads as 270 and 450 as 90. The list ends with 180 so
  // that the refused value below has a known state to leave alone.
  for (auto [set, get] : {std::pair{90, 90}, {-90, 270}, {450, 90}, {180, 180}}) {
    CSharp_Page_Rotation_set(page.get(), set);
    EXPECT_EQ(CSharp_Page_Rotation_get(page.get()), get) << set;
  }
  // 45 is no quarter turn, so the setter fails and the rotation stays at the 180 set last.
  CSharp_Page_Rotation_set(page.get(), 45);
  ExpectEngineError(kestrel::kErrBadRotation, "multiple of 90");
  EXPECT_EQ(CSharp_Page_Rotation_get(page.get()), 180);
  EXPECT_TRUE(host::NoPending());
}

TEST_F(Pages, InsertDeleteAndMoveKeepTheOrderThroughAWrite) {
  CDocument* a = OpenMarked("a", {{"A1", "A2", "A3"}});
  CDocument* b = OpenMarked("b", {{"B1", "B2"}, true});

  // Inserts behind page 0 of a, starting at page 0 of b and taking two pages. The source document
  // must come out unchanged.
  CSharp_Document_InsertPages(a, 0, b, 0, 2, 0);
  EXPECT_EQ(Order(a), "A1 B1 B2 A2 A3");
  EXPECT_EQ(Order(b), "B1 B2");
  CSharp_Document_DeletePages(a, 3, 3);
  EXPECT_EQ(Order(a), "A1 B1 B2 A3");
  // For a move the first index is the page to go behind, the second the page that moves, both
  // counted before the move. With -1, page 3 goes to the front.
  CSharp_Document_MovePage(a, -1, 3);
  EXPECT_EQ(Order(a), "A3 A1 B1 B2");
  // Page 0 goes behind page 1, so A3 and A1 change places.
  CSharp_Document_MovePage(a, 1, 0);
  EXPECT_EQ(Order(a), "A1 A3 B1 B2");
  // Page 2 goes behind page 3, which leaves the two copies from b reversed at positions 2 and 3,
  // where the check below expects them.
  CSharp_Document_MovePage(a, 3, 2);
  EXPECT_EQ(Order(a), "A1 A3 B2 B1");
  EXPECT_TRUE(host::NoPending());

  // Runs on the edited document, the full save and the update alike, so an attribute lost only in
  // writing is noticed too.
  auto check = [&](CDocument* doc) {
    // The copies carry what they inherited, and share the one copied font.
    std::unique_ptr<CPage> first = GetPage(doc, 2);
    std::unique_ptr<CPage> second = GetPage(doc, 3);
    ExpectRect(Box(CSharp_Page_MediaBox_get, first.get()).get(), 0, 0, 300, 400);
    EXPECT_EQ(CSharp_Page_Rotation_get(second.get()), 90);
    const kestrel::CosObj f1 = Key(Dict(first.get())->GetCosObj(), "Resources/Font/F1");
    const kestrel::CosObj f2 = Key(Dict(second.get())->GetCosObj(), "Resources/Font/F1");
    kestrel::EngineExceptionFrame frame;
    EXPECT_EQ(kestrel::binding::Cos::ObjGetType(f1), kestrel::kCosDict);
    // Equal object numbers show that inserting two pages in one call copied their common font
    // once, not once per page.
    EXPECT_EQ(kestrel::binding::Cos::ObjGetNumber(f1), kestrel::binding::Cos::ObjGetNumber(f2));
  };
  check(a);

  // Saved whole, and as an update appended to the document's own file.
  const std::string file = dir.File("written.pdf");
  const host::Bstr path(kestrel::framework::UTF8ToUTF16(file));
  CSharp_Document_Save__SWIG_0(a, 3, path);
  ASSERT_TRUE(host::NoPending());
  CDocument* reopened = Open(file);
  EXPECT_EQ(Order(reopened), "A1 A3 B2 B1");
  check(reopened);
  // The copy saved above left the document's own file as it was; the
  // stored file name now names the copy, so the update is read from the
  // file the document was opened from.
  CSharp_Document_Save__SWIG_2(a, 0);
  ASSERT_TRUE(host::NoPending());
  CDocument* updated = Open(dir.File("a.pdf"));
  EXPECT_EQ(Order(updated), "A1 A3 B2 B1");
  check(updated);
  EXPECT_TRUE(host::NoPending());
}

// A saved page tree as a reader checks it: every node's /Count is the pages
// below it and every kid's /Parent its node. Returns the pages below.
int CheckedTreeCount(QPDFObjectHandle node, int depth = 0) {
  EXPECT_LT(depth, 16);
  QPDFObjectHandle kids = node.getKey("/Kids");
  if (!kids.isArray()) return 1;
  int count = 0;
  for (auto& kid : kids.aitems()) {
    EXPECT_EQ(kid.getKey("/Parent").getObjGen(), node.getObjGen());
    count += CheckedTreeCount(kid, depth + 1);
  }
  EXPECT_EQ(node.getKey("/Count").getIntValueAsInt(), count);
  return count;
}

// Walks the raw tree before asking qpdf for its page list, because building that list can repair
// the tree and hide a mistake.
void ExpectSoundTree(const std::string& file, int pages) {
  QPDF pdf;
  pdf.processFile(file.c_str());
  EXPECT_EQ(CheckedTreeCount(pdf.getRoot().getKey("/Pages")), pages);
  EXPECT_EQ(static_cast<int>(pdf.getAllPages().size()), pages);
}

TEST_F(Pages, ManySingleEditsKeepOrderNumbersAndInheritanceThroughWrites) {
  // Pages inheriting from the tree's root, and enough edits at random
  // places to grow the tree several levels and shrink it again.
  std::vector<std::string> markers;
  for (int i = 0; i < 40; ++i) markers.push_back("P" + std::to_string(i));
  CDocument* doc = OpenMarked("many", {markers, true});
  CDocument* source = OpenMarked("source", {{"S0", "S1", "S2", "S3"}});

  // The model: each page's object number (kept by every edit) and marker.
  struct Entry {
    int number;
    std::string marker;
  };
  auto numberOf = [&](CPage* page) {
    kestrel::EngineExceptionFrame frame;
    return kestrel::binding::Cos::ObjGetNumber(Dict(page)->GetCosObj());
  };
  std::vector<Entry> model;
  for (int i = 0; i < 40; ++i) model.push_back({numberOf(GetPage(doc, i).get()), markers[static_cast<std::size_t>(i)]});
  // Compares the count, then for each position the object number and the number the page reports
  // for itself, so lookup by index and lookup by page are held against each other.
  auto expectModel = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(CSharp_Document_NumPages_get(doc), static_cast<int>(model.size()));
    for (std::size_t i = 0; i < model.size(); ++i) {
      std::unique_ptr<CPage> page = GetPage(doc, static_cast<int>(i));
      ASSERT_EQ(numberOf(page.get()), model[i].number) << i;
      ASSERT_EQ(CSharp_Page_PageNumber_get(page.get()), static_cast<int>(i));
    }
  };
  auto markerOrder = [&] {
    std::string order;
    for (const Entry& e : model) order += (order.empty() ? "" : " ") + e.marker;
    return order;
  };
  std::unique_ptr<CPage> held = GetPage(doc, 7);  // a handle kept through every edit
  const int heldNumber = numberOf(held.get());

  // A fixed seed makes the sequence of edits the same on every run, so a failing step can be
  // reached again.
  unsigned seed = 7;
  // Gives a number from 0 to n - 1; n must be above zero. The unsigned arithmetic wraps around by
  // definition, and the low eight bits are dropped because they repeat quickly in a generator of
  // this kind.
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
  };
  // Makes one random edit in the document and the same one in the model. With a growth of 8, nine
  // of twelve draws insert; with 0 it is one of four, and a deletion then removes more pages on
  // average than an insertion adds, so the tree shrinks.
  auto edit = [&](int growth) {
    const int n = static_cast<int>(model.size());
    const int op = next(4 + growth);
    if (op >= 4 || (op == 0 && n > 0)) {  // insert copies, or a new page
      // Ranges from -1, the front, to n - 1, behind the last page. The new pages then start at
      // after + 1.
      const int after = next(n + 1) - 1;
      if (next(2) == 0) {
        const int first = next(4);
        // Keeps first + count within the four source pages: with first at 3 the count can only be
        // 1, with first at 1 it is 1 to 3.
        const int count = 1 + next(4 - first);
        CSharp_Document_InsertPages(doc, after, source, first, count, 0);
        for (int k = 0; k < count; ++k) {
          const int at = after + 1 + k;
          // The copies get new object numbers, which can only be learned from the document. Their
          // place in the model is still checked independently by the page numbers and by the
          // marker order after saving.
          model.insert(model.begin() + at, {numberOf(GetPage(doc, at).get()), "S" + std::to_string(first + k)});
        }
      } else {
        CRect box(0, 0, 100, 100);
        CSharp_Document_CreatePage(doc, after, &box);
        std::unique_ptr<CPage> page = Take<CPage>(FactoryClass::Page);
        // A created page has no content, which Marker reports as a dash.
        model.insert(model.begin() + after + 1, {numberOf(page.get()), "-"});
      }
    } else if (op == 1 && n > 1) {  // delete one to three pages, never the held one
      const int first = next(n);
      const int last = std::min(n - 1, first + next(3));
      bool holds = false;
      for (int i = first; i <= last; ++i) holds |= model[static_cast<std::size_t>(i)].number == heldNumber;
      // Leaves both sides untouched. Since the held page survives, the document cannot become
      // empty either.
      if (holds) return;
      CSharp_Document_DeletePages(doc, first, last);
      // The export takes an inclusive last page, erase an exclusive end, hence the + 1.
      model.erase(model.begin() + first, model.begin() + last + 1);
    } else if (n > 0) {  // move
      const int page = next(n);
      const int after = next(n + 1) - 1;
      CSharp_Document_MovePage(doc, after, page);
      // Copied out before the erase, which would otherwise shift another entry into its place.
      const Entry moving = model[static_cast<std::size_t>(page)];
      // Behind itself or behind its predecessor the page already stands where it should, so the
      // model stays as it is.
      if (after != page && after != page - 1) {
        model.erase(model.begin() + page);
        // Erasing shifts later entries down by one. Moving page 1 behind page 3 inserts at 3,
        // moving page 3 behind page 0 inserts at 1.
        model.insert(model.begin() + (after < page ? after + 1 : after), moving);
      }
    }
  };
  auto numberOfHeld = [&] {
    for (std::size_t i = 0; i < model.size(); ++i) {
      if (model[i].number == heldNumber) return static_cast<int>(i);
    }
    return -1;
  };

  for (int step = 0; step < 1500; ++step) {
    edit(8);  // mostly insertions
    ASSERT_TRUE(host::NoPending()) << step;
    // The held page's own number is checked at each step, the whole model only at every 250th,
    // because that reads all pages.
    ASSERT_EQ(CSharp_Page_PageNumber_get(held.get()), numberOfHeld()) << step;
    if (step % 250 == 0) expectModel("growing");
  }
  // Makes sure the run really grew the document, so the checks that follow are made on a large
  // tree.
  ASSERT_GT(model.size(), 1200u);
  expectModel("grown");

  const std::string whole = dir.File("many-whole.pdf");
  // Linearized, so qpdf walks the tree for its own page order too.
  CSharp_Document_Save__SWIG_0(doc, 3 | kestrel::kSaveLinearize, host::Bstr(kestrel::framework::UTF8ToUTF16(whole)));
  ASSERT_TRUE(host::NoPending());
  ExpectSoundTree(whole, static_cast<int>(model.size()));
  CDocument* reopened = Open(whole);
  EXPECT_EQ(Order(reopened), markerOrder());
  CSharp_Document_Close(reopened);

  // Ends because deletions outweigh insertions at this setting. Moves are half of the draws, so
  // the model may keep the same size for several rounds.
  while (model.size() > 3) {
    edit(0);
    ASSERT_TRUE(host::NoPending());
    if (model.size() % 200 == 0) expectModel("shrinking");
  }
  expectModel("shrunk");
  ASSERT_EQ(CSharp_Page_PageNumber_get(held.get()), numberOfHeld());
  // As an update appended to the file the document was opened from (the
  // copy saved above did not change it).
  CSharp_Document_Save__SWIG_2(doc, 0);
  ASSERT_TRUE(host::NoPending());
  const std::string updatedFile = dir.File("many.pdf");
  ExpectSoundTree(updatedFile, static_cast<int>(model.size()));
  CDocument* updated = Open(updatedFile);
  EXPECT_EQ(Order(updated), markerOrder());
  // What the original pages inherited from the root is theirs now.
  std::unique_ptr<CPage> original = GetPage(updated, numberOfHeld());
  ExpectRect(Box(CSharp_Page_MediaBox_get, original.get()).get(), 0, 0, 300, 400);
  EXPECT_EQ(CSharp_Page_Rotation_get(original.get()), 90);
  EXPECT_TRUE(host::NoPending());
}

TEST_F(Pages, InsertingFromItselfGivesTheCopyItsOwnAnnotation) {
  CDocument* doc = OpenMarked("self", {{"A1", "A2"}, false, true});
  // Source and target are the same document: page 0 is copied behind page 1.
  CSharp_Document_InsertPages(doc, 1, doc, 0, 1, 0);
  EXPECT_EQ(Order(doc), "A1 A2 A1");
  const kestrel::CosObj original = Dict(GetPage(doc, 0).get())->GetCosObj();
  const kestrel::CosObj copy = Dict(GetPage(doc, 2).get())->GetCosObj();
  kestrel::EngineExceptionFrame frame;
  namespace Cos = kestrel::binding::Cos;
  const kestrel::CosObj ours = Cos::ArrayGet(Cos::DictGetByText(original, "Annots"), 0);
  const kestrel::CosObj theirs = Cos::ArrayGet(Cos::DictGetByText(copy, "Annots"), 0);
  // Two annotation objects, each pointing at its own page. A shared annotation could name just one
  // of the pages in /P, and changing it on one page would change the other.
  EXPECT_NE(Cos::ObjGetNumber(ours), Cos::ObjGetNumber(theirs));
  EXPECT_EQ(Cos::ObjGetNumber(Cos::DictGetByText(theirs, "P")), Cos::ObjGetNumber(copy));
  EXPECT_EQ(Cos::ObjGetNumber(Cos::DictGetByText(ours, "P")), Cos::ObjGetNumber(original));
  // The copy shares the original's content stream.
  EXPECT_EQ(Cos::ObjGetNumber(Cos::DictGetByText(copy, "Contents")),
            Cos::ObjGetNumber(Cos::DictGetByText(original, "Contents")));
}

// The hex flag of a string goes with its copies, direct or indirect, in
// every deep copy: pages inserted or replaced, within a document or from
// another, and objects cloned into another document.
TEST_F(Pages, CopiesKeepTheHexFlagOfTheirStrings) {
  CDocument* a = OpenMarked("a", {{"A1", "A2"}});
  CDocument* b = OpenMarked("b", {{"B1"}});
  {
    std::unique_ptr<CPDFDict> page = Dict(GetPage(a, 0).get());
    const host::Bstr text(u"abc");
    // The last two arguments choose an indirect object and the hex form. The three strings are hex
    // and direct, hex and indirect, and plain and direct.
    CSharp_new_PDFString__SWIG_4(text, a, 0, 1);
    auto* direct = host::Expect<kestrel::CPDFString>(FactoryClass::PDFString);
    CSharp_new_PDFString__SWIG_4(text, a, 1, 1);
    auto* indirect = host::Expect<kestrel::CPDFString>(FactoryClass::PDFString);
    CSharp_new_PDFString__SWIG_4(text, a, 0, 0);
    auto* plain = host::Expect<kestrel::CPDFString>(FactoryClass::PDFString);
    // In the resources, which a replacement takes too.
    CSharp_new_PDFDict__SWIG_0(a, 0);
    auto* resources = host::Expect<CPDFDict>(FactoryClass::PDFDict);
    CSharp_PDFDict_Put__SWIG_1(resources, host::Bstr(u"H"), direct);
    CSharp_PDFDict_Put__SWIG_1(resources, host::Bstr(u"I"), indirect);
    CSharp_PDFDict_Put__SWIG_1(resources, host::Bstr(u"P"), plain);
    CSharp_PDFDict_Put__SWIG_1(page.get(), host::Bstr(u"Resources"), resources);
    ASSERT_TRUE(host::NoPending());
  }
  // The flags of the strings of a page's resources as the exports read
  // them, "HIP".
  auto flags = [&](CPage* page) {
    std::unique_ptr<CPDFDict> dict = Dict(page);
    CSharp_PDFDict_Get__SWIG_1(dict.get(), host::Bstr(u"Resources"));
    auto resources = Take<CPDFDict>(FactoryClass::PDFDict);
    if (resources == nullptr) return std::string("no resources");
    std::string out;
    for (const char16_t* key : {u"H", u"I", u"P"}) {
      CSharp_PDFDict_Get__SWIG_1(resources.get(), host::Bstr(key));
      auto string = Take<kestrel::CPDFString>(FactoryClass::PDFString);
      out += string == nullptr ? '-' : CSharp_PDFString_StoredAsHex_get(string.get()) != 0 ? '1' : '0';
    }
    return out;
  };
  // Three routes of copying in a row. The replacement takes its page from b, where it was itself
  // inserted from a, so its strings have been copied twice.
  CSharp_Document_InsertPages(b, -1, a, 0, 1, 0);
  CSharp_Document_InsertPages(a, 1, a, 0, 1, 0);
  CSharp_Document_ReplacePages(a, 1, b, 0, 1, 0);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(flags(GetPage(a, 0).get()), "110");
  EXPECT_EQ(flags(GetPage(b, 0).get()), "110");  // from another document
  EXPECT_EQ(flags(GetPage(a, 2).get()), "110");  // within the document
  EXPECT_EQ(flags(GetPage(a, 1).get()), "110");  // a replacement
  // Written as the flags say.
  std::unique_ptr<CPDFDict> copied = Dict(GetPage(b, 0).get());
  // 61, 62 and 63 are the hex codes of a, b and c, so both forms hold the same text and differ
  // just in how they are written.
  EXPECT_EQ(kestrel::test::ObjectText(Key(copied->GetCosObj(), "Resources/H")), "<616263>");
  EXPECT_EQ(kestrel::test::ObjectText(Key(copied->GetCosObj(), "Resources/I")), "<616263>");
  EXPECT_EQ(kestrel::test::ObjectText(Key(copied->GetCosObj(), "Resources/P")), "(abc)");
  // An update appended to the file writes them so too, and they read back.
  const std::size_t before = testpdf::Read(dir.File("b.pdf")).size();
  CSharp_Document_Save__SWIG_2(b, 0);
  ASSERT_TRUE(host::NoPending());
  const std::string saved = testpdf::Read(dir.File("b.pdf"));
  ASSERT_GT(saved.size(), before);
  const std::string update = saved.substr(before);
  EXPECT_NE(update.find("/H <616263>"), std::string::npos) << update;
  EXPECT_NE(update.find("/P (abc)"), std::string::npos) << update;
  // The indirect string is written as an object of its own, so it follows the obj line directly
  // and not a key.
  EXPECT_NE(update.find("obj\n<616263>"), std::string::npos) << update;
  EXPECT_EQ(Order(Open(dir.File("b.pdf"))), "A1 B1");

  // A dictionary cloned into another document: the string it refers to too.
  CSharp_PDFDict_Get__SWIG_1(Dict(GetPage(a, 0).get()).get(), host::Bstr(u"Resources"));
  auto resources = Take<CPDFDict>(FactoryClass::PDFDict);
  ASSERT_NE(resources, nullptr);
  // Clones a single dictionary and not a page, which makes the clone carry its strings into b
  // without the page copying around it.
  CSharp_PDFObject_Clone__SWIG_1(resources.get(), b);
  auto clone = Take<CPDFDict>(FactoryClass::PDFDict);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(kestrel::test::ObjectText(Key(clone->GetCosObj(), "I")), "<616263>");
  EXPECT_EQ(kestrel::test::ObjectText(Key(clone->GetCosObj(), "H")), "<616263>");
}

TEST_F(Pages, ReplacingKeepsThePageObjectsAndMergesAnnotationsWhenAsked) {
  CDocument* a = OpenMarked("a", {{"A1", "A2", "A3"}});
  CDocument* b = OpenMarked("b", {{"B1", "B2"}, false, true});
  std::unique_ptr<CPage> second = GetPage(a, 1);
  const kestrel::CosObj before = Dict(second.get())->GetCosObj();

  // Replaces pages 1 and 2 of a with both pages of b. The page objects stay and take new contents,
  // so the handle fetched earlier now shows B1 and still reports number 1.
  CSharp_Document_ReplacePages(a, 1, b, 0, 2, 0);
  EXPECT_EQ(Order(a), "A1 B1 B2");
  EXPECT_EQ(CSharp_Page_PageNumber_get(second.get()), 1);
  EXPECT_EQ(Marker(second.get()), "B1");
  kestrel::EngineExceptionFrame frame;
  namespace Cos = kestrel::binding::Cos;
  EXPECT_EQ(Cos::ObjGetNumber(Dict(second.get())->GetCosObj()), Cos::ObjGetNumber(before));
  // The first page of b has an annotation, but with 0 as the last argument it is not brought
  // along.
  EXPECT_FALSE(Cos::DictHasKeyByText(before, "Annots"));

  // The same replacement with 7 as the last argument does bring the annotation, and its /P must
  // name the page in a, not its source in b.
  CSharp_Document_ReplacePages(a, 1, b, 0, 1, 7);
  const kestrel::CosObj annotation = Cos::ArrayGet(Cos::DictGetByText(before, "Annots"), 0);
  EXPECT_EQ(Cos::ObjGetNumber(Cos::DictGetByText(annotation, "P")), Cos::ObjGetNumber(before));
  EXPECT_EQ(Order(b), "B1 B2");
  EXPECT_TRUE(host::NoPending());
}

TEST_F(Pages, IndexAndRangeErrorsLeaveBothDocumentsUnchanged) {
  CDocument* a = OpenMarked("a", {{"A1", "A2", "A3"}});
  CDocument* b = OpenMarked("b", {{"B1", "B2"}});
  const std::string number = "The page number is out of range.";
  const std::string range = "The range of pages is not valid.";
  CRect box(0, 0, 10, 10);
  // An index that names no page gives the page number error. A start that exists with an extent
  // that does not fit gives the range error: two pages from page 1 of a two-page source, a count
  // of zero, or a last page before the first.
  const struct {
    const char* what;
    std::function<void()> call;
    kestrel::ASErrorCode code;
  } cases[] = {
      {"get -1", [&] { CSharp_Document_GetPage(a, -1); }, kestrel::kErrPageNumber},
      {"get past the end", [&] { CSharp_Document_GetPage(a, 3); }, kestrel::kErrPageNumber},
      {"new page -1", [&] { CSharp_new_Page__SWIG_0(a, -1); }, kestrel::kErrPageNumber},
      {"create after the end", [&] { CSharp_Document_CreatePage(a, 3, &box); }, kestrel::kErrPageNumber},
      {"create at -3", [&] { CSharp_Document_CreatePage(a, -3, &box); }, kestrel::kErrPageNumber},
      {"insert after the end", [&] { CSharp_Document_InsertPages(a, 3, b, 0, 1, 0); }, kestrel::kErrPageNumber},
      {"insert from past the source", [&] { CSharp_Document_InsertPages(a, 0, b, 2, 1, 0); }, kestrel::kErrPageNumber},
      {"insert beyond the source", [&] { CSharp_Document_InsertPages(a, 0, b, 1, 2, 0); }, kestrel::kErrPageRange},
      {"insert nothing", [&] { CSharp_Document_InsertPages(a, 0, b, 0, 0, 0); }, kestrel::kErrPageRange},
      {"replace past the end", [&] { CSharp_Document_ReplacePages(a, 3, b, 0, 1, 0); }, kestrel::kErrPageNumber},
      {"replace beyond the end", [&] { CSharp_Document_ReplacePages(a, 2, b, 0, 2, 0); }, kestrel::kErrPageRange},
      {"replace beyond the source", [&] { CSharp_Document_ReplacePages(a, 0, b, 1, 2, 1); }, kestrel::kErrPageRange},
      {"delete backwards", [&] { CSharp_Document_DeletePages(a, 2, 1); }, kestrel::kErrPageRange},
      {"delete past the end", [&] { CSharp_Document_DeletePages(a, 1, 3); }, kestrel::kErrPageNumber},
      {"delete -1", [&] { CSharp_Document_DeletePages(a, -1, 0); }, kestrel::kErrPageNumber},
      {"move past the end", [&] { CSharp_Document_MovePage(a, 0, 3); }, kestrel::kErrPageNumber},
      {"move after -2", [&] { CSharp_Document_MovePage(a, -2, 1); }, kestrel::kErrPageNumber},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.call();
    ExpectEngineError(c.code, c.code == kestrel::kErrPageNumber ? number : range);
    // A refused call must not hand out an object either, or the host would hold a page that does
    // not exist.
    EXPECT_TRUE(host::Proxies().empty());
    // Both documents are compared after each case, so a call that changes something before it
    // fails is pinned to its own entry.
    EXPECT_EQ(Order(a), "A1 A2 A3");
    EXPECT_EQ(Order(b), "B1 B2");
  }
}

TEST_F(Pages, NullArgumentsAreRefusedBeforeTheEngine) {
  CDocument* a = OpenMarked("a", {{"A1"}});
  CRect box(0, 0, 10, 10);
  // The wording depends on the role of the null: an argument passed by reference is reported as a
  // null type, the object a method is called on as a null dereference. The document given to a
  // page constructor counts as an argument.
  const struct {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { CSharp_Document_InsertPages(a, 0, nullptr, 0, 1, 0); }, "CDocument const & type is null"},
      {[&] { CSharp_Document_ReplacePages(a, 0, nullptr, 0, 1, 0); }, "CDocument const & type is null"},
      {[&] { CSharp_Document_CreatePage(a, -2, nullptr); }, "CRect const & type is null"},
      {[&] { CSharp_new_Page__SWIG_0(nullptr, 0); }, "CDocument const & type is null"},
      {[&] { CSharp_new_Page__SWIG_1(a, 0, nullptr); }, "CRect const & type is null"},
      {[&] { CSharp_Document_NumPages_get(nullptr); }, "Attempt to dereference null CDocument *"},
      {[&] { CSharp_Document_MovePage(nullptr, 0, 0); }, "Attempt to dereference null CDocument *"},
      {[&] { CSharp_Page_Rotation_get(nullptr); }, "Attempt to dereference null CPage *"},
      {[&] { CSharp_Page_MediaBox_set(nullptr, &box); }, "Attempt to dereference null CPage *"},
      {[&] { CSharp_delete_Page(nullptr); }, "Attempt to dereference null CPage *"},
  };
  for (const auto& c : cases) {
    c.call();
    host::ExpectPending(Kind::ArgumentNull, c.message);
    EXPECT_TRUE(host::Proxies().empty());
  }
  EXPECT_EQ(Order(a), "A1");
}

TEST_F(Pages, PagesShareOneEngineReferenceEachAndGoWithTheirDocument) {
  CDocument* doc = OpenMarked("refs", {{"A1", "A2"}});
  std::unique_ptr<CPage> first = GetPage(doc, 0);
  std::unique_ptr<CPage> again = GetPage(doc, 0);
  const kestrel::PDPage engine = first->GetPDPage();
  // Two lookups of one page give separate handles on the same engine page, and each handle counts
  // as one reference.
  EXPECT_EQ(again->GetPDPage(), engine);
  EXPECT_EQ(kestrel::test::PageReferences(engine), 2);
  {
    CPage copy(*first);  // shares the implementation and its reference
    EXPECT_EQ(kestrel::test::PageReferences(engine), 2);
  }
  // release hands the pointer over, so that the export's deletion is the only one and the
  // unique_ptr does not delete it again.
  CSharp_delete_Page(again.release());
  EXPECT_EQ(kestrel::test::PageReferences(engine), 1);

  // The dictionary belongs to the document: it outlives the page.
  std::unique_ptr<CPDFDict> dict = Dict(first.get());
  CSharp_delete_Page(first.release());
  EXPECT_EQ(kestrel::test::PageReferences(engine), 0);
  const host::Bstr type(u"Type");
  EXPECT_EQ(CSharp_PDFDict_Contains__SWIG_1(dict.get(), type), 1u);

  // Still held when the document closes. Its engine reference must be gone at that point, and the
  // handle itself is destroyed later, at the end of the test, when there is no open document
  // behind it.
  std::unique_ptr<CPage> second = GetPage(doc, 1);
  const kestrel::PDPage secondEngine = second->GetPDPage();
  CSharp_Document_Close(doc);
  EXPECT_TRUE(host::NoPending());
  EXPECT_EQ(kestrel::test::PageReferences(secondEngine), 0);
  // After closing, the handles still exist but answer with an error. This holds for the page and
  // for the dictionary, although the latter had outlived its own page before.
  CSharp_Page_Rotation_get(second.get());
  host::ExpectPending(Kind::Application, kNoLongerValid);
  CSharp_PDFDict_Contains__SWIG_1(dict.get(), type);
  host::ExpectPending(Kind::Application, kNoLongerValid);
}

TEST_F(Pages, ARefusedPermissionChangesNothing) {
  CDocument* a = OpenMarked("a", {{"A1", "A2"}});
  std::unique_ptr<CPage> page = GetPage(a, 0);
  // From here on the engine treats permissions as denied. The page handle was fetched beforehand,
  // so the setters have a valid page to refuse.
  kestrel::test::ForcePermStatus(kestrel::kPermDenied);
  CRect box(0, 0, 10, 10);
  for (const std::function<void()>& call : std::initializer_list<std::function<void()>>{
           [&] { CSharp_Document_CreatePage(a, -2, &box); },
           [&] { CSharp_Document_DeletePages(a, 0, 0); },
           [&] { CSharp_Document_MovePage(a, -1, 1); },
           [&] { CSharp_Document_InsertPages(a, 0, a, 0, 1, 0); },
           [&] { CSharp_Page_Rotation_set(page.get(), 90); },
           [&] { CSharp_Page_CropBox_set(page.get(), &box); },
       }) {
    call();
    ExpectEngineError(kestrel::kErrNoPermission, "not permitted");
  }
  // The forced denial is lifted before reading back, so the checks show the state of the document
  // and not another refusal.
  kestrel::test::ResetHooks();
  EXPECT_EQ(Order(a), "A1 A2");
  EXPECT_EQ(CSharp_Page_Rotation_get(page.get()), 0);
  EXPECT_EQ(Box(CSharp_Page_CropBox_get, page.get()), nullptr);
}

// A page tree nested deeper than any real one: refused, not walked.
// The page list answers from the tree as the object layer left it: an
// edit of a node's /Kids or /Count through the dictionary and array
// exports is seen by the next page-list call, before and after the engine
// edited the list itself.
TEST_F(Pages, EditsOfThePageTreeThroughTheObjectsReachThePageList) {
  CDocument* a = OpenMarked("a", {{"A1", "A2", "A3"}});
  CDocument* b = OpenMarked("b", {{"B1"}});
  // Reaches the root as the /Parent of the first page, which works because these small trees have
  // their pages directly under it.
  auto root = [&](CDocument* doc) {
    CSharp_PDFDict_Get__SWIG_1(Dict(GetPage(doc, 0).get()).get(), host::Bstr(u"Parent"));
    return Take<CPDFDict>(FactoryClass::PDFDict);
  };
  auto kids = [&](CPDFDict* node) {
    CSharp_PDFDict_Get__SWIG_1(node, host::Bstr(u"Kids"));
    return Take<kestrel::CPDFArray>(FactoryClass::PDFArray);
  };
  // Changing /Kids through the array leaves /Count as it was, so the tests set it themselves to
  // keep the tree consistent.
  auto setCount = [&](CDocument* doc, CPDFDict* node, int count) {
    CSharp_new_PDFInteger__SWIG_0(count, doc, 0);
    auto value = Take<kestrel::CPDFInteger>(FactoryClass::PDFInteger);
    CSharp_PDFDict_Put__SWIG_1(node, host::Bstr(u"Count"), value.get());
  };
  std::unique_ptr<CPage> third = GetPage(a, 2);
  EXPECT_EQ(CSharp_Page_PageNumber_get(third.get()), 2);

  // Before any page-list edit: qpdf's list is made again.
  {
    std::unique_ptr<CPDFDict> node = root(a);
    // Takes A1 out of the tree. The handle on A3 was fetched before and has to report 1 instead of
    // 2 afterwards.
    CSharp_PDFArray_RemoveAt(kids(node.get()).get(), 0);
    setCount(a, node.get(), 2);
  }
  EXPECT_EQ(CSharp_Document_NumPages_get(a), 2);
  EXPECT_EQ(Order(a), "A2 A3");
  EXPECT_EQ(CSharp_Page_PageNumber_get(third.get()), 1);

  // After one: the engine's own tree gives way too.
  CSharp_Document_InsertPages(a, 1, b, 0, 1, 0);
  EXPECT_EQ(Order(a), "A2 A3 B1");
  {
    std::unique_ptr<CPDFDict> node = root(a);
    std::unique_ptr<kestrel::CPDFArray> list = kids(node.get());
    CSharp_PDFArray_Get(list.get(), 0);
    // Kept before the entry is removed, so the same page object can be put back at the end. The
    // order goes from A2 A3 B1 to A3 B1 A2.
    auto first = Take<CPDFDict>(FactoryClass::PDFDict);
    CSharp_PDFArray_RemoveAt(list.get(), 0);
    CSharp_PDFArray_Add(list.get(), first.get());  // A2 goes last
    setCount(a, node.get(), 3);
  }
  EXPECT_EQ(Order(a), "A3 B1 A2");
  EXPECT_EQ(CSharp_Page_PageNumber_get(third.get()), 0);
  // The engine edits the list as it now stands, and saves it so.
  CSharp_Document_DeletePages(a, 1, 1);
  EXPECT_EQ(Order(a), "A3 A2");
  ASSERT_TRUE(host::NoPending());
  const std::string file = dir.File("edited.pdf");
  CSharp_Document_Save__SWIG_0(a, 1, host::Bstr(kestrel::framework::UTF8ToUTF16(file)));
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(Order(Open(file)), "A3 A2");
  ExpectSoundTree(file, 2);

  // A tree made too deep through the objects is refused, not walked.
  std::unique_ptr<CPDFDict> node = root(b);
  CSharp_Document_NumPages_get(b);
  std::unique_ptr<CPDFDict> chain;
  // Builds the chain from the inside out: the first node has empty /Kids and each further one
  // takes the previous node as its single kid. Attached last, the 300 levels reach the document's
  // tree in one step.
  for (int i = 0; i < 300; ++i) {
    CSharp_new_PDFDict__SWIG_0(b, 1);
    auto next = Take<CPDFDict>(FactoryClass::PDFDict);
    CSharp_new_PDFArray__SWIG_0(b, 0);
    auto list = Take<kestrel::CPDFArray>(FactoryClass::PDFArray);
    if (chain != nullptr) CSharp_PDFArray_Add(list.get(), chain.get());
    CSharp_PDFDict_Put__SWIG_1(next.get(), host::Bstr(u"Kids"), list.get());
    chain = std::move(next);
  }
  CSharp_PDFArray_Add(kids(node.get()).get(), chain.get());
  ASSERT_TRUE(host::NoPending());
  CSharp_Document_NumPages_get(b);
  ExpectEngineError(kestrel::kErrBadPageTree, "page tree is damaged");
  // Page 0 stands ahead of the chain among the root's kids, yet it is refused too: a damaged tree
  // is rejected as a whole.
  CSharp_Document_GetPage(b, 0);
  ExpectEngineError(kestrel::kErrBadPageTree, "page tree is damaged");
}

// Here the depth is in the file from the start, so the refusal has to come from the first reading
// of the tree and not from a later edit.
TEST_F(Pages, ADeepPageTreeIsRefused) {
  const int depth = 400;
  std::string body = "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n";
  // Objects 2 to 401 each have the next one as their only kid and, except for the first, the
  // previous one as parent. Object 402 is the single page at the bottom.
  for (int i = 0; i < depth; ++i) {
    const int self = i + 2;
    body += std::to_string(self) + " 0 obj << /Type /Pages /Count 1 /Kids [" + std::to_string(self + 1) + " 0 R]" +
            (i > 0 ? " /Parent " + std::to_string(self - 1) + " 0 R" : "") + " >> endobj\n";
  }
  body += std::to_string(depth + 2) + " 0 obj << /Type /Page /Parent " + std::to_string(depth + 1) +
          " 0 R /MediaBox [0 0 10 10] >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
  const std::string file = dir.File("deep.pdf");
  // The text has no cross-reference table, so the objects must be found by scanning the file when
  // it is opened.
  testpdf::Store(file, body);
  CDocument* doc = Open(file);
  CSharp_Document_NumPages_get(doc);
  ExpectEngineError(kestrel::kErrBadPageTree, "page tree is damaged");
  CSharp_Document_GetPage(doc, 0);
  ExpectEngineError(kestrel::kErrBadPageTree, "page tree is damaged");
}

}  // namespace
