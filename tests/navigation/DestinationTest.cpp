/*
 * Creates view destinations through the exported CSharp_ functions and compares the PDF array
 * behind them, rendered as text by Describe, with what the getters read. Objects made by the
 * exports are collected from the host by factory class, and errors are picked up as pending
 * exceptions after the call that caused them. Later cases read destinations stored in a file that
 * qpdf writes here, and use qpdf to check what a save has put on disk.
 */
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "tests/navigation/NavigationTestSupport.h"
#include "tests/support/TestPdfs.h"

namespace navtest {
namespace {

using kestrel::CViewDestination;
using V = std::vector<double>;
using testpdf::TempDir;

// The rectangle every case is made with: left 72, bottom 100, right 300,
// top 700, zoom 2.
const CRect kRect(72, 100, 300, 700);

// The array holds coordinates of the unrotated page, so the rotation decides which sides of the
// rectangle are written. At 90 degrees the left side of the page is displayed at the top and the
// bottom side at the left: FitH therefore stores 72, FitV stores 100 and XYZ stores "72 100". FitR
// names all four sides and is the same at each rotation, while Fit and FitB store none.
TEST_F(Navigation, EachFitTypeAtEachRotationIsLaidOutReadAndKeptBySetters) {
  const struct {
    int rotation;
    const char16_t* fit;
    std::string array;  // after the page
    // Sides that the array does not hold read as kNull, even though the destination was made from
    // a full rectangle.
    V rect;             // as read: LLx, LLy, URx, URy
    double zoom;
  } cases[] = {
      {0, u"XYZ", "/XYZ 72 700 2", {72, kNull, kNull, 700}, 2},
      {90, u"XYZ", "/XYZ 72 100 2", {72, 100, kNull, kNull}, 2},
      {180, u"XYZ", "/XYZ 300 100 2", {kNull, 100, 300, kNull}, 2},
      {270, u"XYZ", "/XYZ 300 700 2", {kNull, kNull, 300, 700}, 2},
      {0, u"FitH", "/FitH 700", {kNull, kNull, kNull, 700}, kNull},
      {90, u"FitH", "/FitH 72", {72, kNull, kNull, kNull}, kNull},
      {180, u"FitH", "/FitH 100", {kNull, 100, kNull, kNull}, kNull},
      {270, u"FitH", "/FitH 300", {kNull, kNull, 300, kNull}, kNull},
      {0, u"FitBH", "/FitBH 700", {kNull, kNull, kNull, 700}, kNull},
      {90, u"FitBH", "/FitBH 72", {72, kNull, kNull, kNull}, kNull},
      {0, u"FitV", "/FitV 72", {72, kNull, kNull, kNull}, kNull},
      {90, u"FitV", "/FitV 100", {kNull, 100, kNull, kNull}, kNull},
      {180, u"FitV", "/FitV 300", {kNull, kNull, 300, kNull}, kNull},
      {270, u"FitV", "/FitV 700", {kNull, kNull, kNull, 700}, kNull},
      {180, u"FitBV", "/FitBV 300", {kNull, kNull, 300, kNull}, kNull},
      {0, u"FitR", "/FitR 72 100 300 700", {72, 100, 300, 700}, kNull},
      {90, u"FitR", "/FitR 72 100 300 700", {72, 100, 300, 700}, kNull},
      {180, u"FitR", "/FitR 72 100 300 700", {72, 100, 300, 700}, kNull},
      {270, u"FitR", "/FitR 72 100 300 700", {72, 100, 300, 700}, kNull},
      {0, u"Fit", "/Fit", {kNull, kNull, kNull, kNull}, kNull},
      {90, u"Fit", "/Fit", {kNull, kNull, kNull, kNull}, kNull},
      {180, u"FitB", "/FitB", {kNull, kNull, kNull, kNull}, kNull},
      {270, u"FitB", "/FitB", {kNull, kNull, kNull, kNull}, kNull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rotation) + " " + kestrel::framework::UTF16ToUTF8(c.fit));
    CDocument* doc = NewDocument(3, c.rotation);
    // Zoom 2 is passed for all rows, but only the XYZ rows keep it; the others must read back
    // kNull.
    CViewDestination* dest = NewDest(doc, 1, c.fit, kRect, 2);
    ASSERT_NE(dest, nullptr);
    // Describe writes the page as "p" and its zero-based index, so page argument 1 gives "p1", the
    // second of three pages.
    const std::string expected = "[p1 " + c.array + "]";
    EXPECT_EQ(Describe(ArrayOf(dest), doc), expected);
    EXPECT_EQ(CSharp_ViewDestination_PageNumber_get(dest), 1);
    EXPECT_EQ(Text(CSharp_ViewDestination_FitType_get(dest)), c.fit);
    // The comparison is exact, which needs a kNull that equals itself and coordinates that come
    // back without rounding loss.
    EXPECT_EQ(DestRect(dest), c.rect);
    EXPECT_EQ(CSharp_ViewDestination_Zoom_get(dest), c.zoom);

    // Each setter given what it reads changes nothing.
    CRect read(0, 0, 0, 0);
    // The absent sides go back in as kNull. The setter has to pick the same sides for this
    // rotation as the constructor did, or the text changes.
    read.LLx = c.rect[0], read.LLy = c.rect[1], read.URx = c.rect[2], read.URy = c.rect[3];
    CSharp_ViewDestination_DestRect_set(dest, &read);
    EXPECT_EQ(Describe(ArrayOf(dest), doc), expected);
    CSharp_ViewDestination_FitType_set(dest, host::Bstr(c.fit));
    EXPECT_EQ(Describe(ArrayOf(dest), doc), expected);
    // Only XYZ rows take the zoom setter, because it raises an error for the other fit types.
    if (c.array.rfind("/XYZ", 0) == 0) {
      CSharp_ViewDestination_Zoom_set(dest, 2);
      EXPECT_EQ(Describe(ArrayOf(dest), doc), expected);
    }
    // The page moves alone.
    CSharp_ViewDestination_PageNumber_set(dest, 2);
    EXPECT_EQ(Describe(ArrayOf(dest), doc), "[p2 " + c.array + "]");
    // A failed setter shows up only as a pending exception, so this is checked before the next row
    // can inherit it.
    ASSERT_TRUE(host::NoPending());
  }
}

// One engine call replaces page, fit type and coordinates together: the destination starts on page
// 0 with top 500 and ends on page 2 with top 600.
TEST_F(Navigation, SettingTheAttributesOfADestinationMovesItToThePageGiven) {
  CDocument* doc = NewDocument(3);
  CViewDestination* dest = NewDest(doc, 0, u"FitH", CRect(0, 0, 0, 500), kNull);
  CSharp_new_Page__SWIG_0(doc, 2);
  CPage* page = host::Expect<CPage>(FactoryClass::Page);
  {
    // Direct engine calls are made inside an exception frame, whereas the exports around this
    // block are called without one.
    kestrel::EngineExceptionFrame frame;
    // Engine coordinates are fixed point with 16 fraction bits, hence the shift. The second member
    // is the top, the one side FitH uses on an unrotated page.
    kestrel::FixedRect rect{kestrel::kFixedNull, 600 << 16, kestrel::kFixedNull, kestrel::kFixedNull};
    kestrel::binding::PDModel::ViewDestSetAttr(dest->GetCosObj(), page->GetPDPage(),
                                              kestrel::binding::Core::AtomFromString("FitH"), rect, kestrel::kFixedNull);
  }
  EXPECT_EQ(Describe(ArrayOf(dest), doc), "[p2 /FitH 600]");
  EXPECT_EQ(CSharp_ViewDestination_PageNumber_get(dest), 2);
}

TEST_F(Navigation, DestinationTextShowsAbsentValuesAsNullValue) {
  CDocument* doc = NewDocument(3);
  CRect rect(0, 0, 0, 0);
  rect.LLx = 72, rect.LLy = kNull, rect.URx = kNull, rect.URy = 700;
  CViewDestination* dest = NewDest(doc, 2, u"XYZ", rect, kNull);
  // XYZ keeps its three places after the name, so the missing zoom is written as null instead of
  // being dropped.
  EXPECT_EQ(Describe(ArrayOf(dest), doc), "[p2 /XYZ 72 700 null]");
  EXPECT_EQ(Text(CSharp_ViewDestination_ToString(dest)),
            u"[ Page=2, Fit=XYZ, DestRect=[ left=72, bottom=NullValue, right=NullValue, top=700 ], Zoom=NullValue ]");
  // The zoom alone: the left side stays, as the absent right side wins
  // nothing.
  CSharp_ViewDestination_Zoom_set(dest, 1.5);
  EXPECT_EQ(Describe(ArrayOf(dest), doc), "[p2 /XYZ 72 700 1.5]");
  // Zoom passes through 16-bit fractions: 0.333333 * 65536 is about 21845.3, kept as 21845, and
  // 21845 / 65536 prints as 0.333328.
  CSharp_ViewDestination_Zoom_set(dest, 0.333333);
  EXPECT_EQ(Text(CSharp_ViewDestination_ToString(dest)),
            u"[ Page=2, Fit=XYZ, DestRect=[ left=72, bottom=NullValue, right=NullValue, top=700 ], Zoom=0.333328 ]");
}

// The steps run on one destination, and each expected array depends on what the step before left
// in it, so their order matters.
TEST_F(Navigation, RewritesFollowTheFitTypeAndWriteCoordinatesAsGiven) {
  CDocument* doc = NewDocument(1);
  CViewDestination* dest = NewDest(doc, 0, u"FitR", CRect(10.5, -10.5, 20.25, 30), kNull);
  // Not rounded.
  EXPECT_EQ(Describe(ArrayOf(dest), doc), "[p0 /FitR 10.5 -10.5 20.25 30]");
  // A shorter fit type shortens the array.
  CSharp_ViewDestination_FitType_set(dest, host::Bstr(u"Fit"));
  EXPECT_EQ(Describe(ArrayOf(dest), doc), "[p0 /Fit]");
  // FitR takes absent sides from the crop box.
  CSharp_ViewDestination_FitType_set(dest, host::Bstr(u"FitR"));
  // The sides from 10.5 to 30 do not come back: Fit stored no coordinates, so the change to FitR
  // finds all four absent.
  EXPECT_EQ(Describe(ArrayOf(dest), doc), "[p0 /FitR 0 0 612 792]");
  CRect oneSide(0, 0, 0, 0);
  // Left 50 is paired with an absent right side, and kNull sorts below 50. After ordering, the
  // left is the absent one and the crop box supplies its 0; the bottom is filled the same way, and
  // 60 stays the top.
  oneSide.LLx = 50, oneSide.LLy = kNull, oneSide.URx = kNull, oneSide.URy = 60;
  // The given sides are ordered first, so 50 becomes the right side.
  CSharp_ViewDestination_DestRect_set(dest, &oneSide);
  EXPECT_EQ(Describe(ArrayOf(dest), doc), "[p0 /FitR 0 0 50 60]");
  // The zoom of a fit type without one is refused.
  CSharp_ViewDestination_FitType_set(dest, host::Bstr(u"FitH"));
  // FitH keeps only the top of the FitR rectangle "0 0 50 60".
  EXPECT_EQ(Describe(ArrayOf(dest), doc), "[p0 /FitH 60]");
  CSharp_ViewDestination_Zoom_set(dest, 3);
  host::ExpectPending(Kind::Application, "Only a destination of the fit type XYZ has a zoom.");
  // The refused zoom must leave the array as it was.
  EXPECT_EQ(Describe(ArrayOf(dest), doc), "[p0 /FitH 60]");
  // FitH to XYZ carries the top over.
  CSharp_ViewDestination_FitType_set(dest, host::Bstr(u"XYZ"));
  // FitH held neither a left side nor a zoom, so both are null here; the 50 given earlier was lost
  // when FitH was set.
  EXPECT_EQ(Describe(ArrayOf(dest), doc), "[p0 /XYZ null 60 null]");
}

TEST_F(Navigation, UnknownFitNamesAreRefusedBeforeAnythingChanges) {
  CDocument* doc = NewDocument(2);
  CViewDestination* dest = NewDest(doc, 1, u"FitH", kRect, kNull);
  // Names must match in full and in case: the list has a wrong case, a trailing space, an empty
  // name and a near miss.
  for (const char16_t* bad : {u"fitr", u"XYZ ", u"", u"FitX"}) {
    SCOPED_TRACE(kestrel::framework::UTF16ToUTF8(bad));
    CSharp_ViewDestination_FitType_set(dest, host::Bstr(bad));
    ExpectEngineError(kestrel::kErrBadFitName);
    EXPECT_EQ(Describe(ArrayOf(dest), doc), "[p1 /FitH 700]");
    // The export takes a pointer to a modifiable rectangle, so it gets a copy of the constant one.
    CRect rect = kRect;
    CSharp_new_ViewDestination(doc, 0, host::Bstr(bad), &rect, 1);
    ExpectEngineError(kestrel::kErrBadFitName);
    // A constructor that fails must not hand an object to the host.
    EXPECT_TRUE(host::Proxies().empty());
  }
  // A page the document lacks.
  CRect rect = kRect;
  // The document has two pages, so 0 and 1 are the valid indexes; 5 here and 7 below lie past the
  // end.
  CSharp_new_ViewDestination(doc, 5, host::Bstr(u"Fit"), &rect, 1);
  ExpectEngineError(kestrel::kErrPageNumber);
  CSharp_ViewDestination_PageNumber_set(dest, 7);
  ExpectEngineError(kestrel::kErrPageNumber);
  EXPECT_EQ(Describe(ArrayOf(dest), doc), "[p1 /FitH 700]");
}

TEST_F(Navigation, DestinationExportsReportNullArguments) {
  CDocument* doc = NewDocument(1);
  CRect rect = kRect;
  // Only one argument is null in each call, so the message can be tied to it. Wording differs by
  // parameter: references report "type is null", pointers report an attempt to dereference.
  CSharp_new_ViewDestination(nullptr, 0, host::Bstr(u"Fit"), &rect, 1);
  host::ExpectPending(Kind::ArgumentNull, "CDocument & type is null");
  CSharp_new_ViewDestination(doc, 0, nullptr, &rect, 1);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  CSharp_new_ViewDestination(doc, 0, host::Bstr(u"Fit"), nullptr, 1);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CRect");
  CSharp_ViewDestination_ToString(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CViewDestination const *");
  CSharp_ViewDestination_Zoom_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CViewDestination *");
  CViewDestination* dest = NewDest(doc, 0, u"Fit", kRect, 1);
  CSharp_ViewDestination_SameTypeEquals(dest, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CViewDestination const & type is null");
  EXPECT_EQ(CSharp_ViewDestination_SameTypeEquals(dest, dest), 1u);
  // Disposed with its document.
  CSharp_Document_DisposeChildren(doc);
  // The pointer is not null this time, so the error kind changes from ArgumentNull to Application.
  CSharp_ViewDestination_PageNumber_get(dest);
  host::ExpectPending(Kind::Application, "Object is no longer valid (perhaps a parent object was already destroyed)");
}

// ---- resolution of stored destinations ----

// A file of three pages whose catalog holds /Dests, a /Names /Dests tree of
// `count` strings "d00000" ..., and /Stored: GoTo actions whose /D are the
// stored forms to resolve.
void WriteNamedDestinations(const std::string& file, int count) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFPageDocumentHelper helper(pdf);
  std::vector<QPDFObjectHandle> pages;
  for (int i = 0; i < 3; ++i) {
    // Pages are made indirect so that the destination arrays can refer to the same objects as the
    // page tree.
    pages.push_back(pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>")));
    helper.addPage(pages.back(), false);
  }
  const auto dest = [&](int page, const std::string& rest) {
    // The parsed text cannot name the page object, so null holds the first place until the page is
    // set: dest(1, "/FitH 500") becomes an array of the second page, /FitH and 500.
    QPDFObjectHandle array = QPDFObjectHandle::parse("[ null " + rest + " ]");
    array.setArrayItem(0, pages[page]);
    return array;
  };
  QPDFObjectHandle root = pdf.getRoot();
  QPDFObjectHandle dests = QPDFObjectHandle::newDictionary();
  dests.replaceKey("/Chapter", dest(1, "/FitH 500"));
  dests.replaceKey("/Wrapped", QPDFObjectHandle::parse("<< /D null >>"));
  dests.getKey("/Wrapped").replaceKey("/D", dest(2, "/Fit"));
  root.replaceKey("/Dests", pdf.makeIndirectObject(dests));
  // qpdf splits the nodes of a name tree as it grows, so with many entries a lookup has to descend
  // through several nodes.
  auto tree = QPDFNameTreeObjectHelper::newEmpty(pdf);
  for (int i = 0; i < count; ++i) {
    char key[16];
    // Zero padding makes the byte order of the keys, which a name tree sorts by, the same as their
    // numeric order.
    std::snprintf(key, sizeof key, "d%05d", i);
    // The left coordinate repeats the index, which shows which entry was found: d00007 gives page
    // 7 % 3 = 1 and left 7.
    tree.insert(key, dest(i % 3, "/XYZ " + std::to_string(i) + " 700 null"));
  }
  root.replaceKey("/Names", QPDFObjectHandle::parse("<< >>"));
  root.getKey("/Names").replaceKey("/Dests", tree.getObjectHandle());
  QPDFObjectHandle stored = QPDFObjectHandle::newArray();
  // The order of these forms is the order of the expected results in the test below, which pairs
  // them by index. The last two cross over: a name whose entry is in the tree, and a string whose
  // entry is in /Dests.
  for (const char* d : {"/Chapter", "(d00007)", "(d09998)", "<< /D [ null /Fit ] >>", "/Wrapped", "/Nowhere",
                        "(nothing)", "/d00004", "(Chapter)"}) {
    QPDFObjectHandle action = QPDFObjectHandle::parse(std::string("<< /S /GoTo /D ") + d + " >>");
    // Only the form with an inline dictionary carries its own array, whose null is replaced by the
    // first page.
    if (std::string(d).rfind("<<", 0) == 0) action.getKey("/D").getKey("/D").setArrayItem(0, pages[0]);
    stored.appendItem(pdf.makeIndirectObject(action));
  }
  root.replaceKey("/Stored", stored);
  QPDFWriter writer(pdf, file.c_str());
  writer.write();
}

TEST_F(Navigation, StoredDestinationsResolveByNameStringAndDictionary) {
  TempDir dir;
  const std::string file = dir.File("named.pdf");
  WriteNamedDestinations(file, 10000);
  CDocument* doc = Open(file);
  const struct {
    std::string array;  // "" when nothing resolves
  } cases[] = {{"[p1 /FitH 500]"}, {"[p1 /XYZ 7 700 null]"}, {"[p2 /XYZ 9998 700 null]"}, {"[p0 /Fit]"},
               {"[p2 /Fit]"},      {""},                     {""},                         {"[p1 /XYZ 4 700 null]"},
               {"[p1 /FitH 500]"}};
  CosObj stored;
  {
    kestrel::EngineExceptionFrame frame;
    stored = Cos::DictGetByText(Cos::DocGetRoot(kestrel::binding::PDModel::GetCosDoc(doc->GetPDDoc())), "Stored");
  }
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    SCOPED_TRACE(i);
    CosObj dict;
    {
      kestrel::EngineExceptionFrame frame;
      dict = Cos::ArrayGet(stored, i);
    }
    // The test owns the action returned here, and the unique_ptr releases it at the end of each
    // pass.
    std::unique_ptr<kestrel::CAction> action(kestrel::CAction::FromCosObj(*doc, kestrel::EngineAction{dict.a, dict.b}));
    auto* goTo = dynamic_cast<kestrel::CGoToAction*>(action.get());
    ASSERT_NE(goTo, nullptr);
    // A destination is resolved on this read. For /Nowhere and (nothing) the action itself is
    // still created, and the getter reports the failure.
    CSharp_GoToAction_Destination_get(goTo);
    if (cases[i].array.empty()) {
      host::ExpectPending(Kind::Application, "View destination does not exist in this document");
      continue;
    }
    CViewDestination* dest = host::Expect<CViewDestination>(FactoryClass::ViewDestination);
    EXPECT_EQ(Describe(ArrayOf(dest), doc), cases[i].array);
  }
}

TEST_F(Navigation, AnArrayWithoutItsPageIsNoDestinationAndAHolderNeedsADocument) {
  CDocument* doc = NewDocument(1);
  kestrel::EngineExceptionFrame frame;
  const kestrel::CosDoc cosDoc = kestrel::binding::PDModel::GetCosDoc(doc->GetPDDoc());
  const CosObj empty = Cos::NewArray(cosDoc, 0, 2);
  Cos::ArrayPut(empty, 0, Cos::NewNull());
  Cos::ArrayPut(empty, 1, Cos::NewName(cosDoc, 0, "Fit"));
  // With null in the page's place the array yields no object and no exception, whether or not a
  // document is passed.
  EXPECT_EQ(CViewDestination::FromCosObj(*doc, empty, cosDoc), nullptr);
  EXPECT_EQ(CViewDestination::FromCosObj(*doc, empty, nullptr), nullptr);
  EXPECT_THROW(
      {
        try {
          // A name has to be looked up in a document, so without one it throws instead of
          // returning null.
          CViewDestination::FromCosObj(*doc, Cos::NewName(cosDoc, 0, "X"), nullptr);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "View Destination does not point to a document");
          // Thrown again after the message check, so that EXPECT_THROW still sees the exception.
          throw;
        }
      },
      std::runtime_error);
}

TEST_F(Navigation, DestinationsAreSavedAndReadBackByQpdf) {
  TempDir dir;
  CDocument* doc = NewDocument(2, 90);
  CViewDestination* dest = NewDest(doc, 1, u"XYZ", kRect, 1.25);
  CSharp_new_GoToAction(dest);
  auto* action = host::Expect<kestrel::CGoToAction>(FactoryClass::GoToAction);
  {
    kestrel::EngineExceptionFrame frame;
    const CosObj root = Cos::DocGetRoot(kestrel::binding::PDModel::GetCosDoc(doc->GetPDDoc()));
    // Storing the action in the catalog puts it, and through it the destination, into the saved
    // file.
    Cos::DictPutByText(root, "OpenAction", kestrel::binding::PDModel::ActionGetCosObj(action->GetCosObj()));
  }
  const std::string file = dir.File("dest.pdf");
  CSharp_Document_Save__SWIG_0(doc, kestrel::kSaveFull, host::Bstr(kestrel::framework::UTF8ToUTF16(file)));
  ASSERT_TRUE(host::NoPending());
  QPDF pdf;
  pdf.processFile(file.c_str());
  QPDFObjectHandle open = pdf.getRoot().getKey("/OpenAction");
  EXPECT_EQ(open.getKey("/S").unparse(), "/GoTo");
  QPDFObjectHandle d = open.getKey("/D");
  ASSERT_TRUE(d.isArray());
  // Comparing object numbers shows that the array refers to the second page itself and not to a
  // copy.
  EXPECT_EQ(d.getArrayItem(0).getObjGen(), QPDFPageDocumentHelper(pdf).getAllPages()[1].getObjectHandle().getObjGen());
  EXPECT_EQ(d.getArrayItem(1).unparse() + " " + d.getArrayItem(2).unparse() + " " + d.getArrayItem(3).unparse() + " " +
                d.getArrayItem(4).unparse(),
            "/XYZ 72 100 1.25");

  // An update of the reopened file keeps an edit of its destination.
  CDocument* reopened = Open(file);
  CosObj stored;
  {
    kestrel::EngineExceptionFrame frame;
    stored = Cos::DictGetByText(Cos::DocGetRoot(kestrel::binding::PDModel::GetCosDoc(reopened->GetPDDoc())),
                                "OpenAction");
  }
  std::unique_ptr<kestrel::CAction> again(
      kestrel::CAction::FromCosObj(*reopened, kestrel::EngineAction{stored.a, stored.b}));
  CSharp_GoToAction_Destination_get(dynamic_cast<kestrel::CGoToAction*>(again.get()));
  CViewDestination* read = host::Expect<CViewDestination>(FactoryClass::ViewDestination);
  // This edits the array the document holds, so the action needs no new destination before the
  // save.
  CSharp_ViewDestination_FitType_set(read, host::Bstr(u"FitB"));
  // No path is given: the update goes to the file the document was opened from, which is read
  // again below.
  CSharp_Document_Save__SWIG_2(reopened, 0);
  ASSERT_TRUE(host::NoPending());
  QPDF updated;
  updated.processFile(file.c_str());
  EXPECT_EQ(updated.getRoot().getKey("/OpenAction").getKey("/D").getArrayItem(1).unparse(), "/FitB");
  // The five items of the XYZ array must shrink to page and name, with no old coordinates left
  // behind.
  EXPECT_EQ(updated.getRoot().getKey("/OpenAction").getKey("/D").getArrayNItems(), 2);
}

}  // namespace
}  // namespace navtest
