// Link annotations through the exports: actions, destinations and
// highlight modes as qpdf reads them after a save, feature levels, the
// border appearance (also as pdftoppm draws it), and copies of links to
// other pages and documents with their targets intact.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <sstream>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelAnnotationTestHooks.h"
#include "model/annotations/LinkAnnotation.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineTables.h"
#include "model/content/Form.h"
#include "model/documents/DocumentPropertiesExports.h"
#include "model/documents/PageExports.h"
#include "model/navigation/Navigation.h"
#include "model/navigation/NavigationExports.h"
#include "tests/annotations/AnnotationSupport.h"

namespace {

using namespace annottest;
using kestrel::CAction;
using kestrel::CForm;
using kestrel::CLinkAnnotation;
using kestrel::CPoint;
using kestrel::CURIAction;
using kestrel::CViewDestination;

// The doubled spaces in this message and the next belong to the expected text; tidying them
// changes what the tests ask for.
constexpr char kCopyMessage[] =
    "Cannot copy this annotation.  Check the permissions on the source document and make sure annotation copying "
    "is allowed.";
constexpr char kPasteMessage[] =
    "Cannot paste this annotation into the specified page.  The destination may be invalid, or annotation pasting "
    "may not be  allowed.";

// Three pages; page 0 holds five links: [0] to page 2 explicitly (with
// the entries that tie it to its page), [1] to page 2 by a name of the
// /Names tree, [2] a GoTo by that name whose /Next chain loops back, [3]
// a Named action with /H /P, [4] to page 1 explicitly.
std::string SourceFile() {
  // A string's place in the list is its object number, counted from 1: the catalog is 1, the page
  // tree 2, the pages 3 to 5, the links 6 to 9 and 12, and the chained actions 10 and 11. A string
  // put in the middle shifts the numbers that the references use.
  return testpdf::Assemble({
      "<< /Type /Catalog /Pages 2 0 R /Names << /Dests << /Names [(chapter) [5 0 R /Fit]] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> "
      "/Annots [6 0 R 7 0 R 8 0 R 9 0 R 12 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [10 10 60 30] /Dest [5 0 R /XYZ 0 200 0] /P 3 0 R "
      "/QuadPoints [10 30 60 30 10 10 60 10] /StructParent 4 /Popup 9 0 R >>",
      "<< /Type /Annot /Subtype /Link /Rect [10 40 60 60] /Dest (chapter) >>",
      "<< /Type /Annot /Subtype /Link /Rect [10 70 60 90] /A 10 0 R >>",
      "<< /Type /Annot /Subtype /Link /Rect [10 100 60 120] /A << /S /Named /N /NextPage >> /H /P >>",
      "<< /S /GoTo /D (chapter) /Next 11 0 R >>",
      "<< /S /URI /URI (https://example.org/) /Next 10 0 R >>",
      "<< /Type /Annot /Subtype /Link /Rect [10 130 60 150] /Dest [4 0 R /Fit] >>",
  });
}

// The caller owns the wrapper returned, and separate calls for one index give separate wrappers.
std::unique_ptr<CLinkAnnotation> LinkAt(CPage* page, int index) {
  CSharp_Page_GetAnnotation(page, index);
  return Take<CLinkAnnotation>(FactoryClass::LinkAnnotation);
}

// The export gets the address of a local copy, so callers can pass a const or temporary rectangle.
std::unique_ptr<CLinkAnnotation> NewLink(CPage* page, const CRect& rect) {
  CRect copy = rect;
  CSharp_new_LinkAnnotation__SWIG_0(page, &copy);
  return Take<CLinkAnnotation>(FactoryClass::LinkAnnotation);
}

// Null when the link has no destination, which is how the tests tell that an action has displaced
// it.
std::unique_ptr<CViewDestination> DestinationOf(CLinkAnnotation* link) {
  CSharp_LinkAnnotation_Destination_get(link);
  return Take<CViewDestination>(FactoryClass::ViewDestination);
}

// The class the action reached .NET as, or none.
std::optional<FactoryClass> ActionClass(CLinkAnnotation* link) {
  // The class is read from the waiting proxy without taking the object. KeepNext then has to
  // consume that proxy, or the next Take or emptiness check would meet it. No proxy at all means
  // the link has no action.
  CSharp_LinkAnnotation_Action_get(link);
  if (host::Proxies().empty()) return std::nullopt;
  const FactoryClass cls = host::Proxies().front().cls;
  host::KeepNext();
  return cls;
}

// Without a point the copy keeps the source's rectangle; with one, its lower left corner goes
// there. A refused copy returns null and leaves the exception pending, so the caller must check it
// before the next call that expects none.
std::unique_ptr<CLinkAnnotation> CopyOf(CLinkAnnotation* link, CPage* target, const CPoint* point = nullptr) {
  if (point == nullptr) {
    CSharp_LinkAnnotation_CopyTo__SWIG_0(link, target);
  } else {
    CPoint at = *point;
    CSharp_LinkAnnotation_CopyTo__SWIG_1(link, target, &at);
  }
  return Take<CLinkAnnotation>(FactoryClass::LinkAnnotation);
}

double Level(CLinkAnnotation* link) { return CSharp_Annotation_AnnotationFeatureLevel_get(link); }

// Compares identity, not content: two equal objects with different numbers are not the same, and a
// direct object is the same as nothing, itself included.
bool Same(QPDFObjectHandle x, QPDFObjectHandle y) {
  return x.isIndirect() && y.isIndirect() && x.getObjGen() == y.getObjGen();
}

// The handles returned belong to the QPDF object inside the Read, which must outlive them.
std::vector<QPDFPageObjectHelper> PagesOf(const Read& read) { return QPDFPageDocumentHelper(*read.pdf).getAllPages(); }

// The decoded normal appearance of an annotation.
std::string AppearanceText(QPDFObjectHandle annot) {
  QPDFObjectHandle ap = annot.getKey("/AP");
  QPDFObjectHandle n = ap.isDictionary() ? ap.getKey("/N") : QPDFObjectHandle::newNull();
  // A missing appearance gives a text that no decoded stream here produces, so it can be told from
  // an empty form, which gives an empty string.
  if (!n.isStream()) return "<none>";
  std::shared_ptr<Buffer> data = n.getStreamData(qpdf_dl_generalized);
  return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

// The operators of a content stream, each with its operands.
std::vector<std::vector<std::string>> Operations(const std::string& stream) {
  std::istringstream tokens(stream);
  // The last group is the one being filled, and a word that starts with a letter closes it. "1 1
  // 98 18 re S" gives {1, 1, 98, 18, re} and {S}, plus an empty group that is popped at the end.
  // An empty stream therefore yields no operations.
  std::vector<std::vector<std::string>> ops(1);
  for (std::string word; tokens >> word;) {
    ops.back().push_back(word);
    if (std::isalpha(static_cast<unsigned char>(word[0])) != 0) ops.emplace_back();
  }
  ops.pop_back();
  return ops;
}

// The initializers read the counters when the object is created, so the place where a test
// declares it sets its baseline. Copies made earlier do not count.
struct CopyDataCounts {
  long live = kestrel::test::LiveAnnotCopyData();
  long releases = kestrel::test::AnnotCopyDataReleaseCalls();
};
// Every copy data made since was released, by exactly `releases` calls.
void ExpectReleased(const CopyDataCounts& before, long releases) {
  EXPECT_EQ(kestrel::test::LiveAnnotCopyData(), before.live);
  EXPECT_EQ(kestrel::test::AnnotCopyDataReleaseCalls() - before.releases, releases);
}

class LinkTest : public AnnotationTest {
 protected:
  std::string Source() {
    const std::string file = dir.File("source.pdf");
    testpdf::Store(file, SourceFile());
    return file;
  }
};

TEST_F(LinkTest, ReadsActionsDestinationsAndHighlightModesOfAFile) {
  Document doc = Open(Source());
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  // Page numbers count from 0, so 2 is the third page. The codes for /H are 0 for N, 1 for I, 2
  // for O and 3 for P.
  const struct {
    int index;
    std::optional<FactoryClass> action;
    int destinationPage;  // -1: none
    int highlight;
  } cases[] = {
      {0, std::nullopt, 2, 1},  // an absent /H reads Invert
      {1, std::nullopt, 2, 1},  // found in the /Names tree
      {2, FactoryClass::GoToAction, -1, 1},
      {3, FactoryClass::Action, -1, 3},  // a subtype without a class of its own
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    std::unique_ptr<CLinkAnnotation> link = LinkAt(page.get(), c.index);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(ActionClass(link.get()), c.action);
    std::unique_ptr<CViewDestination> dest = DestinationOf(link.get());
    // The second link stores only the name "chapter", yet it must report page 2 like the first:
    // the name is resolved when the destination is read.
    EXPECT_EQ(dest != nullptr ? CSharp_ViewDestination_PageNumber_get(dest.get()) : -1, c.destinationPage);
    EXPECT_EQ(CSharp_LinkAnnotation_Highlight_get(link.get()), c.highlight);
  }
  // A new link has neither.
  std::unique_ptr<CLinkAnnotation> bare = NewLink(page.get(), CRect(0, 0, 10, 10));
  EXPECT_EQ(ActionClass(bare.get()), std::nullopt);
  EXPECT_EQ(DestinationOf(bare.get()), nullptr);
  EXPECT_TRUE(host::NoPending());
}

TEST_F(LinkTest, ActionsAndDestinationsAreStoredAsCopiesAndReplaceEachOther) {
  const std::string file = dir.File("links.pdf"), out = dir.File("original.pdf");
  MakeFile(file, {{}, {}, {}});
  // The bytes are set aside before any edit, because the save below writes over the same file and
  // is then compared with them.
  testpdf::Store(out, testpdf::Read(file));
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    std::unique_ptr<CLinkAnnotation> web = NewLink(page.get(), CRect(10, 10, 110, 30));
    std::unique_ptr<CLinkAnnotation> jump = NewLink(page.get(), CRect(10, 40, 110, 60));

    CSharp_new_URIAction("https://example.org/a", 0);
    std::unique_ptr<CURIAction> uri = Take<CURIAction>(FactoryClass::URIAction);
    CSharp_LinkAnnotation_Action_set(web.get(), uri.get());
    // The action is changed after it was set. The link must still give the first address, which
    // shows that it holds its own copy.
    CSharp_URIAction_URI_set(uri.get(), "https://changed.example/");
    CSharp_LinkAnnotation_Action_get(web.get());
    CURIAction* stored = host::Expect<CURIAction>(FactoryClass::URIAction);
    EXPECT_EQ(host::StringResult(CSharp_URIAction_URI_get(stored)), "https://example.org/a");

    // A destination takes the action's place, and an action the
    // destination's.
    CRect at(0, 0, 20, 150);
    CSharp_new_ViewDestination(doc.get(), 2, host::Bstr(u"XYZ"), &at, 2);
    std::unique_ptr<CViewDestination> third = Take<CViewDestination>(FactoryClass::ViewDestination);
    // Both orders are tried: jump gets an action and then a destination, web the reverse. Each
    // time the later call has to remove the other key, since a link carries /A or /Dest but not
    // both.
    CSharp_LinkAnnotation_Action_set(jump.get(), uri.get());
    CSharp_LinkAnnotation_Destination_set(jump.get(), third.get());
    EXPECT_EQ(ActionClass(jump.get()), std::nullopt);
    CSharp_LinkAnnotation_Destination_set(web.get(), third.get());
    // The pointer was read from this link before the destination displaced its action. Setting it
    // back shows that an action taken off a link can still be used as a source.
    CSharp_LinkAnnotation_Action_set(web.get(), stored);
    EXPECT_EQ(DestinationOf(web.get()), nullptr);
    // The stored array is a copy: a later change of the destination stays
    // away from the link.
    CSharp_ViewDestination_PageNumber_set(third.get(), 1);
    std::unique_ptr<CViewDestination> read = DestinationOf(jump.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(CSharp_ViewDestination_PageNumber_get(read.get()), 2);

    // Null arguments are refused before anything changes.
    CSharp_LinkAnnotation_Action_set(web.get(), nullptr);
    host::ExpectPending(Kind::ArgumentNull, "CAction const & type is null");
    CSharp_LinkAnnotation_Destination_set(jump.get(), nullptr);
    host::ExpectPending(Kind::ArgumentNull, "CViewDestination const & type is null");
    CSharp_LinkAnnotation_Highlight_get(nullptr);
    host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CLinkAnnotation *");
    CSharp_LinkAnnotation_GenerateAppearance(nullptr);
    host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CLinkAnnotation const *");
    CSharp_new_LinkAnnotation__SWIG_0(page.get(), nullptr);
    host::ExpectPending(Kind::ArgumentNull, "CRect const & type is null");
    Save(doc.get(), 0, file);  // an update
    ASSERT_TRUE(host::NoPending());
    const std::string original = testpdf::Read(out);
    EXPECT_EQ(testpdf::Read(file).compare(0, original.size(), original), 0);  // kept, with the edit after it
    ASSERT_TRUE(host::NoPending());
  }
  Read back = ReadBack(file, 0);
  // The constructor refused for its null rectangle must not have left an annotation on the page.
  ASSERT_EQ(back.annots.size(), 2u);
  QPDFObjectHandle web = back.annots[0].getObjectHandle(), jump = back.annots[1].getObjectHandle();
  EXPECT_EQ(web.getKey("/A").getKey("/S").getName(), "/URI");
  EXPECT_EQ(web.getKey("/A").getKey("/URI").getStringValue(), "https://example.org/a");
  EXPECT_FALSE(web.hasKey("/Dest"));
  EXPECT_FALSE(jump.hasKey("/A"));
  QPDFObjectHandle dest = jump.getKey("/Dest");
  ASSERT_TRUE(dest.isArray());
  EXPECT_FALSE(dest.isIndirect());
  // The first entry of the array has to be the page object itself, not a page number or a copied
  // page.
  EXPECT_TRUE(Same(dest.getArrayItem(0), PagesOf(back).at(2).getObjectHandle()));
  EXPECT_EQ(dest.getArrayItem(1).getName(), "/XYZ");
  EXPECT_TRUE(QpdfCheck(file));
}

TEST_F(LinkTest, HighlightModesAndFeatureLevelsFollowTheirKeys) {
  const std::string file = dir.File("levels.pdf");
  const auto link = [](const std::string& extra) {
    return "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] " + extra + " >>";
  };
  // The links go up the levels: no key 1.0, /A 1.1, /H 1.2, /PA 1.3, /QuadPoints 1.6. The highest
  // key present decides, so /H with /A gives 1.2, not 1.1, and the last link gives 1.6 although it
  // has /H as well.
  MakeFile(file, {{link(""), link("/A << /S /Named /N /NextPage >>"), link("/H /O"), link("/H /N /A << /S /URI >>"),
                   link("/PA << /S /URI >>"), link("/QuadPoints [0 10 10 10 0 0 10 0] /H /X")}});
  Document doc = Open(file);
  std::unique_ptr<CPage> page = Page(doc.get(), 0);
  const double levels[] = {1.0, 1.1, 1.2, 1.2, 1.3, 1.6};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(Level(LinkAt(page.get(), i).get()), levels[i]) << i;

  std::unique_ptr<CLinkAnnotation> named = LinkAt(page.get(), 5);
  // An unknown name reads 0, while an absent /H reads 1, so the two cases must not be merged.
  EXPECT_EQ(CSharp_LinkAnnotation_Highlight_get(named.get()), 0);  // a name outside the table
  const char* names[] = {"/N", "/I", "/O", "/P"};
  for (int code = 0; code < 4; ++code) {
    CSharp_LinkAnnotation_Highlight_set(named.get(), code);
    EXPECT_EQ(CSharp_LinkAnnotation_Highlight_get(named.get()), code);
    // The code 7 is outside the table. It is set after each valid code, and the key is then read
    // from the dictionary itself to show that the valid name is still there.
    CSharp_LinkAnnotation_Highlight_set(named.get(), 7);  // changes nothing
    kestrel::EngineExceptionFrame frame;
    const kestrel::CosObj h = kestrel::binding::Cos::DictGetByText(named->GetCosObj(), "H");
    // The atom's text comes without the slash of the PDF syntax, hence the + 1.
    EXPECT_STREQ(kestrel::binding::Core::AtomGetString(kestrel::binding::Cos::NameAtom(h)), names[code] + 1);
  }

  // Lower levels take their keys away; no level is refused.
  std::unique_ptr<CLinkAnnotation> both = LinkAt(page.get(), 3);
  // 1.15 lies between the levels of /A (1.1) and /H (1.2), so only /H goes: the highlight reads as
  // absent, 1, and the URI action stays. Going down to 1.0 then removes /A too.
  CSharp_Annotation_AnnotationFeatureLevel_set(both.get(), 1.15);
  EXPECT_EQ(CSharp_LinkAnnotation_Highlight_get(both.get()), 1);
  EXPECT_EQ(ActionClass(both.get()), FactoryClass::URIAction);
  CSharp_Annotation_AnnotationFeatureLevel_set(both.get(), 1.0);
  EXPECT_EQ(ActionClass(both.get()), std::nullopt);
  // A level below the lowest is accepted and works like 1.0: both /QuadPoints and /H must go for
  // the link to read 1.0 afterwards.
  CSharp_Annotation_AnnotationFeatureLevel_set(named.get(), 0.5);
  EXPECT_DOUBLE_EQ(Level(named.get()), 1.0);
  EXPECT_TRUE(host::NoPending());
}

TEST_F(LinkTest, TheAppearanceStrokesTheBorderInsideTheRectangle) {
  const std::string file = dir.File("border.pdf"), out = dir.File("drawn.pdf");
  const auto link = [](const std::string& rect, const std::string& extra) {
    return "<< /Type /Annot /Subtype /Link /Rect " + rect + " /C [1 0 0] " + extra + " >>";
  };
  // The last link gets /C twice, from the helper and from its extra text. The later, empty array
  // is the one that has to count for the border to have no color.
  MakeFile(file, {{link("[0 0 100 20]", "/BS << /W 1 >>"), link("[0 0 100 20]", "/BS << /W 0 >>"),
                   link("[0 0 100 20]", "/BS << /S /D /D [3] >>"), link("[20 20 180 100]", "/BS << /W 4 >>"),
                   link("[0 0 100 20]", "/Border [0 0 3]"), link("[0 0 100 20]", "/C [] /BS << /W 2 >>")}});
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> page = Page(doc.get(), 0);
    for (int i = 0; i < 6; ++i) {
      std::unique_ptr<CLinkAnnotation> link = LinkAt(page.get(), i);
      CSharp_LinkAnnotation_GenerateAppearance(link.get());
      std::unique_ptr<CForm> form = Take<CForm>(FactoryClass::Form);
      // A dash pattern the border cannot draw gives no form at all.
      EXPECT_EQ(form == nullptr, i == 2) << i;
      // Link 2 has no form to set and so stays without /AP, which the read-back checks.
      if (form != nullptr) CSharp_Annotation_NormalAppearance_set(link.get(), form.get());
    }
    Save(doc.get(), 1, out);
    ASSERT_TRUE(host::NoPending());
  }
  Read back = ReadBack(out, 0);
  // One stroked rectangle, inset by half the width drawn and a half more:
  // the older /Border gives the width as /BS does.
  const struct {
    // The four numbers are x, y, width and height, as re takes them. For width 3 the inset is 1.5
    // + 0.5 = 2, so a 100 by 20 rectangle becomes 2 2 96 16; for width 1 it is 1, giving 1 1 98
    // 18.
    int index;
    double w, rect[4];
  } strokes[] = {{0, 1, {1, 1, 98, 18}}, {4, 3, {2, 2, 96, 16}}};
  for (const auto& c : strokes) {
    const std::string text = AppearanceText(back.annots[c.index].getObjectHandle());
    std::vector<std::vector<std::string>> drawn;
    bool widthSet = c.w == 1;  // the default width is not written
    for (const auto& op : Operations(text)) {
      // Fills are collected along with strokes, so an appearance that also painted the inside
      // would give more than the two operations expected, or a different last one.
      if (op.back() == "re" || op.back() == "S" || op.back() == "f" || op.back() == "B") drawn.push_back(op);
      if (op == std::vector<std::string>{std::to_string(static_cast<int>(c.w)), "w"}) widthSet = true;
    }
    EXPECT_TRUE(widthSet) << text;
    ASSERT_EQ(drawn.size(), 2u) << text;
    ASSERT_EQ(drawn[0].size(), 5u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(std::stod(drawn[0][i]), c.rect[i], 1e-3) << text;
    EXPECT_EQ(drawn[1], std::vector<std::string>{"S"});
  }
  // Width 0, and a border without a color: an empty form.
  for (int i : {1, 5}) EXPECT_EQ(Operations(AppearanceText(back.annots[i].getObjectHandle())).size(), 0u) << i;
  EXPECT_EQ(AppearanceText(back.annots[2].getObjectHandle()), "<none>");
  EXPECT_TRUE(QpdfCheck(out));

  // Width 4 inset by 2.5: the stroke covers 20.5 to 24.5 from each edge.
  const Raster raster = Render144(out, 0, dir.File("drawn"));
  ASSERT_GT(raster.width, 0);
  // The link's rectangle is [20 20 180 100], so each point is the middle of one side's stroke: 20
  // + 2.5 = 22.5 on the left, 180 - 2.5 = 177.5 on the right.
  for (const auto& [x, y] : {std::pair{22.5, 60.0}, {177.5, 60.0}, {100.0, 22.5}, {100.0, 97.5}}) {
    EXPECT_TRUE(raster.At(x, y).Red()) << x << "," << y << " " << raster.At(x, y);
  }
  // The first two points lie inside the border, (30, 30) just past its inner edge at 24.5, and the
  // last two outside the rectangle.
  for (const auto& [x, y] : {std::pair{100.0, 60.0}, {30.0, 30.0}, {10.0, 60.0}, {100.0, 110.0}}) {
    EXPECT_TRUE(raster.At(x, y).White()) << x << "," << y << " " << raster.At(x, y);
  }
}

TEST_F(LinkTest, CopiesWithinADocumentOwnTheirPartsAndSurviveAnUpdate) {
  const std::string file = Source();
  const CopyDataCounts before;
  {
    Document doc = Open(file);
    std::unique_ptr<CPage> first = Page(doc.get(), 0), second = Page(doc.get(), 1);
    std::unique_ptr<CLinkAnnotation> explicitDest = LinkAt(first.get(), 0), chain = LinkAt(first.get(), 2);
    // The source gets an appearance first, so that the copies have a stream whose ownership can be
    // compared after the save.
    CSharp_LinkAnnotation_GenerateAppearance(explicitDest.get());
    std::unique_ptr<CForm> form = Take<CForm>(FactoryClass::Form);
    CSharp_Annotation_NormalAppearance_set(explicitDest.get(), form.get());

    std::unique_ptr<CLinkAnnotation> kept = CopyOf(explicitDest.get(), second.get());
    ASSERT_NE(kept, nullptr);
    const CPoint point(50, 100);
    std::unique_ptr<CLinkAnnotation> moved = CopyOf(explicitDest.get(), second.get(), &point);
    std::unique_ptr<CLinkAnnotation> actions = CopyOf(chain.get(), second.get());
    ASSERT_NE(moved, nullptr);
    ASSERT_NE(actions, nullptr);
    // The copies are on their page and lead where the source does.
    CSharp_Annotation_Rect_get(moved.get());
    std::unique_ptr<CRect> rect = Take<CRect>(FactoryClass::Rect);
    ASSERT_NE(rect, nullptr);
    // The source is 50 by 20 with its corner at (10, 10). Moved to (50, 100) it becomes [50 100
    // 100 120], a shift of (40, 90). Its quad points must shift by the same amount, so (10, 30)
    // turns into (50, 120).
    EXPECT_EQ((std::vector<double>{rect->LLx, rect->LLy, rect->URx, rect->URy}),
              (std::vector<double>{50, 100, 100, 120}));
    EXPECT_EQ(CSharp_ViewDestination_PageNumber_get(DestinationOf(kept.get()).get()), 2);
    EXPECT_EQ(ActionClass(actions.get()), FactoryClass::GoToAction);
    EXPECT_EQ(CSharp_Page_NumAnnotations_get(first.get()), 5);
    EXPECT_EQ(CSharp_Page_NumAnnotations_get(second.get()), 3);
    Save(doc.get(), 0, file);  // an update
    ASSERT_TRUE(host::NoPending());
  }
  // Three copies, one release each, with the document already closed.
  ExpectReleased(before, 3);
  Read back = ReadBack(file, 1);
  ASSERT_EQ(back.annots.size(), 3u);
  QPDFObjectHandle page = PagesOf(back).at(1).getObjectHandle();
  std::vector<QPDFObjectHandle> source;
  for (auto& annot : PagesOf(back).at(0).getAnnotations()) source.push_back(annot.getObjectHandle());
  QPDFObjectHandle kept = back.annots[0].getObjectHandle(), moved = back.annots[1].getObjectHandle(),
                   actions = back.annots[2].getObjectHandle();
  for (QPDFObjectHandle copy : {kept, moved, actions}) {
    EXPECT_TRUE(Same(copy.getKey("/P"), page));
    // The source has a /Popup and a /StructParent of its own. A copy that kept them would share
    // the popup and claim the source's place in the structure tree.
    for (const char* key : {"/Popup", "/StructParent", "/Parent", "/IRT"}) EXPECT_FALSE(copy.hasKey(key)) << key;
  }
  EXPECT_EQ(Numbers(kept.getKey("/Rect")), (std::vector<double>{10, 10, 60, 30}));
  EXPECT_EQ(Numbers(moved.getKey("/QuadPoints")), (std::vector<double>{50, 120, 100, 120, 50, 100, 100, 100}));
  EXPECT_EQ(Numbers(source[0].getKey("/Rect")), (std::vector<double>{10, 10, 60, 30}));
  // Within the document the page stays, while the appearance and the
  // actions are the copy's own; the chain's loop closes on the copy.
  EXPECT_TRUE(Same(kept.getKey("/Dest").getArrayItem(0), PagesOf(back).at(2).getObjectHandle()));
  ASSERT_TRUE(kept.getKey("/AP").getKey("/N").isStream());
  EXPECT_FALSE(Same(kept.getKey("/AP").getKey("/N"), source[0].getKey("/AP").getKey("/N")));
  QPDFObjectHandle a = actions.getKey("/A");
  EXPECT_FALSE(Same(a, source[2].getKey("/A")));
  EXPECT_FALSE(Same(a.getKey("/Next"), source[2].getKey("/A").getKey("/Next")));
  // In the source, action 10 leads to 11 and 11 back to 10. The copy must loop through its own two
  // objects; the checks above rule out a /Next that leads into the source's chain.
  EXPECT_TRUE(Same(a.getKey("/Next").getKey("/Next"), a));
  // Within one document the name still means the same page, so it is kept as a string. The copies
  // into another document get an array instead.
  EXPECT_EQ(a.getKey("/D").getStringValue(), "chapter");
  EXPECT_TRUE(QpdfCheck(file));
}

TEST_F(LinkTest, CopiesIntoAnotherDocumentGoToTheCopiesOfTheirPages) {
  const std::string target = dir.File("target.pdf"), out = dir.File("pasted.pdf");
  MakeFile(target, {{}});
  const CopyDataCounts before;
  {
    Document source = Open(Source()), doc = Open(target);
    std::unique_ptr<CPage> from = Page(source.get(), 0), to = Page(doc.get(), 0);
    // Without a copy of page 2 here, nothing is pasted.
    std::unique_ptr<CLinkAnnotation> explicitDest = LinkAt(from.get(), 0);
    EXPECT_EQ(CopyOf(explicitDest.get(), to.get()), nullptr);
    host::ExpectPending(Kind::Application, kPasteMessage);
    // Page 2 of the source is inserted after the target's only page and becomes its page 1. From
    // here on, the same link that was refused above can be pasted, because its page has a
    // counterpart.
    CSharp_Document_InsertPages(doc.get(), 0, source.get(), 2, 1, 0);
    ASSERT_TRUE(host::NoPending());
    for (int i = 0; i < 4; ++i) EXPECT_NE(CopyOf(LinkAt(from.get(), i).get(), to.get()), nullptr) << i;
    // Page 1 has no copy here.
    EXPECT_EQ(CopyOf(LinkAt(from.get(), 4).get(), to.get()), nullptr);
    host::ExpectPending(Kind::Application, kPasteMessage);
    EXPECT_EQ(CSharp_Page_NumAnnotations_get(to.get()), 4);

    // Actions and destinations of the source set on a link here map the
    // same way; one to a page without a copy changes nothing.
    std::unique_ptr<CLinkAnnotation> here = NewLink(to.get(), CRect(100, 100, 150, 120));
    CSharp_LinkAnnotation_Action_get(LinkAt(from.get(), 2).get());
    // The link was a temporary and is gone after the call above. The action stays usable because
    // KeepNext leaves it with the host.
    auto* named = static_cast<kestrel::CGoToAction*>(host::KeepNext());
    CSharp_LinkAnnotation_Action_set(here.get(), named);
    ASSERT_TRUE(host::NoPending());
    std::unique_ptr<CViewDestination> foreign = DestinationOf(LinkAt(from.get(), 4).get());
    CSharp_LinkAnnotation_Destination_set(here.get(), foreign.get());
    ExpectEngineError(kestrel::kErrForeignPage);
    // Setting a destination normally removes the action. The page has to be checked before that
    // happens, or the failed call would leave the link with neither.
    EXPECT_EQ(ActionClass(here.get()), FactoryClass::GoToAction);
    std::unique_ptr<CLinkAnnotation> jump = NewLink(to.get(), CRect(100, 130, 150, 150));
    CSharp_LinkAnnotation_Destination_set(jump.get(), DestinationOf(LinkAt(from.get(), 0).get()).get());
    ASSERT_TRUE(host::NoPending());
    EXPECT_EQ(CSharp_ViewDestination_PageNumber_get(DestinationOf(jump.get()).get()), 1);
    // Reading and copying from the source must not mark it as changed.
    EXPECT_EQ(CSharp_Document_NeedsSave_get(source.get()), 0u);
    Save(doc.get(), 1, out);
    ASSERT_TRUE(host::NoPending());
  }
  // Six copies were tried: one before the page was inserted, four that worked and one to page 1.
  // The two refused pastes release their data as well, and the Action and Destination setters add
  // nothing to the count.
  ExpectReleased(before, 6);
  Read back = ReadBack(out, 0);
  ASSERT_EQ(PagesOf(back).size(), 2u);  // no page came along
  QPDFObjectHandle copyOfPage = PagesOf(back).at(1).getObjectHandle();
  ASSERT_EQ(back.annots.size(), 6u);
  std::vector<QPDFObjectHandle> links;
  for (auto& annot : back.annots) links.push_back(annot.getObjectHandle());
  // The annotations are the four copies in source order, then the link given an action [4] and the
  // one given a destination [5]. So 0, 1 and 5 carry /Dest, while 2 and 4 carry a GoTo action.
  for (int i : {0, 1, 5}) {
    QPDFObjectHandle dest = links[i].getKey("/Dest");
    ASSERT_TRUE(dest.isArray()) << i;
    EXPECT_TRUE(Same(dest.getArrayItem(0), copyOfPage)) << i;
  }
  EXPECT_EQ(links[1].getKey("/Dest").getArrayItem(1).getName(), "/Fit");
  for (int i : {2, 4}) {
    QPDFObjectHandle a = links[i].getKey("/A");
    // The source names its target "chapter", which this document does not define. The name has to
    // be replaced by an array that points to the page's copy.
    ASSERT_TRUE(a.getKey("/D").isArray()) << i;
    EXPECT_TRUE(Same(a.getKey("/D").getArrayItem(0), copyOfPage)) << i;
    EXPECT_EQ(a.getKey("/Next").getKey("/URI").getStringValue(), "https://example.org/");
    EXPECT_TRUE(Same(a.getKey("/Next").getKey("/Next"), a)) << i;
  }
  EXPECT_EQ(links[3].getKey("/A").getKey("/S").getName(), "/Named");
  EXPECT_TRUE(QpdfCheck(out));
}

// The pages of a saved file, counted as objects: a page copied along with
// an annotation would show here though not in the page tree.
int PageObjects(const std::string& file) {
  QPDF pdf;
  pdf.processFile(file.c_str());
  int count = 0;
  // Walks the objects of the file instead of the page tree, so a page that hangs only on an
  // annotation's action is counted too.
  for (QPDFObjectHandle object : pdf.getAllObjects()) {
    if (object.isDictionary() && object.getKey("/Type").isNameAndEquals("/Page")) ++count;
  }
  return count;
}

TEST_F(LinkTest, CopiesTakeNoPageThroughTheChainAndNoNameOfTheTarget) {
  // Page 0: [0] a URI action whose /Next is page 2 itself; [1] and [2] go
  // by names the source does not hold, which the target holds for its own
  // page.
  const std::string source = dir.File("source.pdf"), target = dir.File("target.pdf"), out = dir.File("out.pdf");
  testpdf::Store(source, testpdf::Assemble({
                             "<< /Type /Catalog /Pages 2 0 R >>",
                             "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> "
                             "/Annots [6 0 R 7 0 R 8 0 R] >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> "
                             "/Annots [9 0 R] >>",
                             "<< /Type /Annot /Subtype /Link /Rect [10 10 60 30] "
                             "/A << /S /URI /URI (https://example.org/) /Next 5 0 R >> >>",
                             "<< /Type /Annot /Subtype /Link /Rect [10 40 60 60] /Dest (elsewhere) >>",
                             "<< /Type /Annot /Subtype /Link /Rect [10 70 60 90] /A << /S /GoTo /D /elsewhere >> >>",
                             "<< /Type /Annot /Subtype /Square /Rect [0 0 5 5] /P 5 0 R >>",
                         }));
  // The target defines "elsewhere" both ways, in the older /Dests dictionary and in the name tree.
  // A link pasted with its name unchanged would silently lead to the target's own page, so the
  // paste has to be refused instead.
  testpdf::Store(target, testpdf::Assemble({
                             "<< /Type /Catalog /Pages 2 0 R /Dests << /elsewhere [3 0 R /Fit] >> "
                             "/Names << /Dests << /Names [(elsewhere) [3 0 R /Fit]] >> >> >>",
                             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> >>",
                         }));
  const CopyDataCounts before;
  {
    Document from = Open(source), doc = Open(target);
    CSharp_Document_InsertPages(doc.get(), 0, from.get(), 2, 1, 0);
    ASSERT_TRUE(host::NoPending());
    std::unique_ptr<CPage> first = Page(from.get(), 0), second = Page(from.get(), 1), to = Page(doc.get(), 0);
    std::unique_ptr<CLinkAnnotation> chain = LinkAt(first.get(), 0);
    // The first copy stays in the source document, the second goes to the other one, where page 2
    // already has a copy. The same chain must come out differently in each.
    EXPECT_NE(CopyOf(chain.get(), second.get()), nullptr);
    EXPECT_NE(CopyOf(chain.get(), to.get()), nullptr);
    ASSERT_TRUE(host::NoPending());
    for (int i : {1, 2}) {
      EXPECT_EQ(CopyOf(LinkAt(first.get(), i).get(), to.get()), nullptr) << i;
      host::ExpectPending(Kind::Application, kPasteMessage);
    }
    EXPECT_EQ(CSharp_Page_NumAnnotations_get(to.get()), 1);
    std::unique_ptr<CLinkAnnotation> here = NewLink(to.get(), CRect(100, 100, 150, 120));
    std::unique_ptr<CLinkAnnotation> byName = LinkAt(first.get(), 2);
    CSharp_LinkAnnotation_Action_get(byName.get());
    auto* named = static_cast<kestrel::CGoToAction*>(host::KeepNext());
    CSharp_LinkAnnotation_Action_set(here.get(), named);
    ExpectEngineError(kestrel::kErrForeignPage);
    // The link had no action before the refused call and must not have a partly mapped one after
    // it.
    EXPECT_EQ(ActionClass(here.get()), std::nullopt);
    Save(from.get(), 0, source);
    Save(doc.get(), 1, out);
    ASSERT_TRUE(host::NoPending());
  }
  // Two copies and two refused pastes. The refused Action setter makes no copy data.
  ExpectReleased(before, 4);
  // Within the document the chain keeps naming page 2; into the other it
  // names page 2's copy there. Neither file gained a page.
  Read within = ReadBack(source, 1);
  ASSERT_EQ(within.annots.size(), 1u);
  EXPECT_TRUE(Same(within.annots[0].getObjectHandle().getKey("/A").getKey("/Next"),
                   PagesOf(within).at(2).getObjectHandle()));
  // Still the three original pages: following /Next into a page must end in a reference, not in a
  // duplicate of it.
  EXPECT_EQ(PageObjects(source), 3);
  Read across = ReadBack(out, 0);
  ASSERT_EQ(across.annots.size(), 2u);  // the copy, and the link left without an action
  EXPECT_FALSE(across.annots[1].getObjectHandle().hasKey("/A"));
  EXPECT_TRUE(Same(across.annots[0].getObjectHandle().getKey("/A").getKey("/Next"),
                   PagesOf(across).at(1).getObjectHandle()));
  // The target's own page and the inserted one.
  EXPECT_EQ(PageObjects(out), 2);
  EXPECT_TRUE(QpdfCheck(source));
  EXPECT_TRUE(QpdfCheck(out));
}

TEST_F(LinkTest, RefusedCopiesAndPastesReleaseTheirCopyDataOnce) {
  const std::string plain = dir.File("plain.pdf"), noCopy = dir.File("nocopy.pdf"),
                    noAnnots = dir.File("noannots.pdf");
  MakeFile(plain, {{"<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>"}});
  // Each file withholds one right from the user password: extracting content here, annotating in
  // the next. The owner password would lift the limits, so openAsUser has to pass the user's.
  ASSERT_EQ(contenttest::Run("qpdf --encrypt user owner 256 --extract=n -- '" + plain + "' '" + noCopy + "'"), 0);
  ASSERT_EQ(contenttest::Run("qpdf --encrypt user owner 256 --annotate=n -- '" + plain + "' '" + noAnnots + "'"), 0);
  const auto openAsUser = [](const std::string& file) {
    CSharp_new_Document__SWIG_2(host::Bstr(kestrel::framework::UTF8ToUTF16(file)), host::Bstr(u"user"),
                                kestrel::kPermOpOpen, 1);
    return Document(static_cast<CDocument*>(host::TakeProxy().object));
  };
  Document doc = Open(plain), locked = openAsUser(noCopy), readOnly = openAsUser(noAnnots);
  std::unique_ptr<CPage> page = Page(doc.get(), 0), lockedPage = Page(locked.get(), 0),
                         readOnlyPage = Page(readOnly.get(), 0);
  std::unique_ptr<CLinkAnnotation> link = LinkAt(page.get(), 0), lockedLink = LinkAt(lockedPage.get(), 0);
  const CPoint point(5, 5);

  const CopyDataCounts before;
  EXPECT_EQ(CopyOf(lockedLink.get(), page.get()), nullptr);
  host::ExpectPending(Kind::Application, kCopyMessage);
  // The missing right to copy is found on the source before any copy data exists, so there is
  // nothing to release.
  ExpectReleased(before, 0);  // nothing was made
  // Both overloads are tried, without and with a point. The cast gives the list one element type;
  // a bare nullptr beside &point would not. Here the copy itself succeeds and the paste is
  // refused, so each round releases once.
  for (const CPoint* at : {static_cast<const CPoint*>(nullptr), &point}) {
    EXPECT_EQ(CopyOf(link.get(), readOnlyPage.get(), at), nullptr);
    host::ExpectPending(Kind::Application, kPasteMessage);
  }
  ExpectReleased(before, 2);
  // Makes an engine call inside the copy fail. The engine's own error must come through, not the
  // paste message, and the copy data must still be released on that way out, which brings the
  // count to 3.
  kestrel::test::RaiseAtNextCall("PDModel", 0x2b1c, kestrel::kErrGeneral);
  EXPECT_EQ(CopyOf(link.get(), page.get()), nullptr);
  ExpectEngineError(kestrel::kErrGeneral);
  ExpectReleased(before, 3);
  EXPECT_EQ(CSharp_Page_NumAnnotations_get(page.get()), 1);
  EXPECT_EQ(CSharp_Page_NumAnnotations_get(readOnlyPage.get()), 1);

  CSharp_LinkAnnotation_CopyTo__SWIG_0(link.get(), nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CPage & type is null");
  CSharp_LinkAnnotation_CopyTo__SWIG_1(link.get(), page.get(), nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CPoint & type is null");
  // Null arguments are refused before copy data is made, so the count stays where it was.
  ExpectReleased(before, 3);
}

}  // namespace
