/*
 * Tests actions, remote destinations and file specifications through their exports, then checks
 * the outcome in the COS objects underneath or by reading the saved file with qpdf. An export that
 * yields an object hands it to the host, where host::Expect collects it by its factory class, and
 * a failing one leaves a pending exception that the test must claim. Direct Cos calls run inside
 * an EngineExceptionFrame instead. Wrappers depend on the object they were made from, so disposing
 * a document, file specification or destination invalidates the actions made from it.
 */
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <filesystem>

#include "engine/testing/KestrelCosTestHooks.h"
#include "model/objects/PDFContainerExports.h"
#include "model/objects/PDFObjectExports.h"
#include "tests/navigation/NavigationTestSupport.h"
#include "tests/support/LoweredBudget.h"
#include "tests/support/TestPdfs.h"

namespace navtest {
namespace {

using kestrel::CAction;
using kestrel::CFileSpecification;
using kestrel::CRemoteDestination;
using kestrel::CViewDestination;
using testpdf::TempDir;
using V = std::vector<double>;

// Expected when a disposed wrapper is used, and also when an action fails its validity check
// because its Next chain exceeds the budget.
constexpr char kNoLongerValid[] = "Object is no longer valid (perhaps a parent object was already destroyed)";

// Helpers shared by the tests. Those that go through an export return the raw pointer collected
// from the host, which the tests do not delete. FromDict calls the C++ factory directly, so its
// result belongs to the caller and comes in a unique_ptr.
class Actions : public Navigation {
 protected:
  // Only for arguments that should succeed, since it expects a new object in the host at once.
  // Tests of refused arguments call the export themselves.
  static CRemoteDestination* NewRemote(CDocument* doc, int page, const char16_t* fit, CRect rect, double zoom) {
    CSharp_new_RemoteDestination(doc, page, host::Bstr(fit), &rect, zoom);
    return host::Expect<CRemoteDestination>(FactoryClass::RemoteDestination);
  }
  static CFileSpecification* NewFileSpec(CDocument* doc, const std::u16string& path) {
    CSharp_new_FileSpecification(doc, host::Bstr(path));
    return host::Expect<CFileSpecification>(FactoryClass::FileSpecification);
  }
  // Asks the wrapper for its array again on each call, so a check after a setter sees the current
  // state even if the setter replaced the array.
  static CosObj RemoteArray(CRemoteDestination* dest) {
    CSharp_RemoteDestination_PDFObject_get(dest);
    return host::Expect<kestrel::CPDFArray>(FactoryClass::PDFArray)->GetCosObj();
  }
  // Opens its own frame, so it can be called from a bare test body as well as inside a caller's
  // frame. Both happen below.
  static kestrel::CosDoc CosDocOf(CDocument* doc) {
    kestrel::EngineExceptionFrame frame;
    return kestrel::binding::PDModel::GetCosDoc(doc->GetPDDoc());
  }
  static CosObj Root(CDocument* doc) {
    kestrel::EngineExceptionFrame frame;
    return Cos::DocGetRoot(CosDocOf(doc));
  }
  // GetCosObj yields the value that FromCosObj takes as an EngineAction. PDModel turns it into the
  // dictionary that the Cos calls need.
  static CosObj DictOf(CAction* action) {
    kestrel::EngineExceptionFrame frame;
    return kestrel::binding::PDModel::ActionGetCosObj(action->GetCosObj());
  }
  static std::string ObjectText(CosObj obj) {
    kestrel::EngineExceptionFrame frame;
    return kestrel::test::ObjectText(obj);
  }
  // Builds an action from PDF notation. qpdf only parses the text, and the entries are then put
  // into a new dictionary of the document. Entries whose value is not a name are dropped, so a
  // string or number in the text would not reach the action.
  static std::unique_ptr<CAction> FromDict(CDocument* doc, const std::string& text) {
    kestrel::EngineExceptionFrame frame;
    CosObj dict = Cos::NewDict(CosDocOf(doc), 1, 4);
    QPDFObjectHandle parsed = QPDFObjectHandle::parse(text);
    for (const std::string& key : parsed.getKeys()) {
      QPDFObjectHandle value = parsed.getKey(key);
      const CosObj name = Cos::NewName(CosDocOf(doc), 0, value.isName() ? value.getName().substr(1).c_str() : "");
      // qpdf keeps the slash on keys and names while the Cos calls take them without it: "/S" is
      // stored as "S".
      if (value.isName()) Cos::DictPutByText(dict, key.substr(1).c_str(), name);
    }
    // The engine action is made of the same two words as the dictionary's CosObj.
    return std::unique_ptr<CAction>(CAction::FromCosObj(*doc, kestrel::EngineAction{dict.a, dict.b}));
  }
};

TEST_F(Actions, RemoteDestinationsKeepTheirPageNumbersAndFitTypes) {
  CDocument* doc = NewDocument(1);
  // A remote destination holds a page number and no page object, so nothing ties it to the pages
  // of this document: -1 and 10000 are kept although it has one page.
  for (int page : {-1, 0, 10000}) {
    // FitH uses the top side alone. Of the rectangle (left 10, bottom 20, right 30, top 40) just
    // 40 is stored, and the zoom reads as absent.
    CRemoteDestination* dest = NewRemote(doc, page, u"FitH", CRect(10, 20, 30, 40), kNull);
    EXPECT_EQ(CSharp_RemoteDestination_PageNumber_get(dest), page);
    EXPECT_EQ(Describe(RemoteArray(dest), nullptr), "[" + std::to_string(page) + " /FitH 40]");
    EXPECT_EQ(CSharp_RemoteDestination_Zoom_get(dest), kNull);
    // Changing the type carries over what the array still holds. XYZ wants left, top and zoom, but
    // only the top of 40 survived FitH, so the others are written as null.
    CSharp_RemoteDestination_FitType_set(dest, host::Bstr(u"XYZ"));
    EXPECT_EQ(Describe(RemoteArray(dest), nullptr), "[" + std::to_string(page) + " /XYZ null 40 null]");
    EXPECT_EQ(Text(CSharp_RemoteDestination_ToString(dest)),
              u"[ Page=" + kestrel::framework::UTF8ToUTF16(std::to_string(page)) +
                  u", Fit=XYZ, DestRect=[ left=NullValue, bottom=NullValue, right=NullValue, top=40 ], Zoom=NullValue ]");
  }
  CRemoteDestination* fit = NewRemote(doc, 3, u"FitR", CRect(1.5, 2, 3, 4), kNull);
  EXPECT_EQ(Describe(RemoteArray(fit), nullptr), "[3 /FitR 1.5 2 3 4]");
  // Fit has no coordinates, so this change discards the four sides for good. Going back to FitR
  // below therefore has nothing to restore.
  CSharp_RemoteDestination_FitType_set(fit, host::Bstr(u"Fit"));
  EXPECT_EQ(Describe(RemoteArray(fit), nullptr), "[3 /Fit]");
  CSharp_RemoteDestination_DestRect_get(fit);
  EXPECT_EQ(Sides(*host::Expect<CRect>(FactoryClass::Rect)), (V{kNull, kNull, kNull, kNull}));
  EXPECT_EQ(CSharp_RemoteDestination_Zoom_get(fit), kNull);
  // FitR without all four sides: nothing here to take them from.
  CSharp_RemoteDestination_FitType_set(fit, host::Bstr(u"FitR"));
  host::ExpectPending(Kind::ArgumentOutOfRange,
                      "A FitR destination in another file needs all four sides of its rectangle.");
  CSharp_RemoteDestination_Zoom_set(fit, 2);
  host::ExpectPending(Kind::Application, "Only a destination of the fit type XYZ has a zoom.");
  // Neither refused setter may leave a half changed array behind.
  EXPECT_EQ(Describe(RemoteArray(fit), nullptr), "[3 /Fit]");

  // The most negative coordinate saturates one step above the absent
  // value: it stays a number.
  CRemoteDestination* far = NewRemote(doc, 0, u"FitV", CRect(-32768, 0, -32768, 0), kNull);
  EXPECT_EQ(Describe(RemoteArray(far), nullptr), "[0 /FitV -32768]");
  CSharp_RemoteDestination_DestRect_get(far);
  const V sides = Sides(*host::Expect<CRect>(FactoryClass::Rect));
  // The tolerance covers the one step of saturation. The text form above rounds it away and prints
  // -32768.
  EXPECT_NEAR(sides[0], -32768, 1e-4);
  EXPECT_EQ((V{sides[1], sides[2], sides[3]}), (V{kNull, kNull, kNull}));

  // A bad fit name: no array is made, and none changes.
  const long handles = kestrel::test::LiveCosHandles(CosDocOf(doc));
  for (const char16_t* bad : {u"fitr", u"XYZ "}) {
    CRect rect(0, 0, 1, 1);
    CSharp_new_RemoteDestination(doc, 1, host::Bstr(bad), &rect, 1);
    ExpectEngineError(kestrel::kErrBadFitName);
    CSharp_RemoteDestination_FitType_set(fit, host::Bstr(bad));
    ExpectEngineError(kestrel::kErrBadFitName);
  }
  EXPECT_EQ(kestrel::test::LiveCosHandles(CosDocOf(doc)), handles);
  EXPECT_EQ(Describe(RemoteArray(fit), nullptr), "[3 /Fit]");
}

TEST_F(Actions, FileSpecificationsNameFilesInTheDeviceIndependentForm) {
  TempDir dir;
  CDocument* doc = NewDocument(1);
  // The first component stands for the drive or server: "C:\docs\a.pdf" becomes "/C/docs/a.pdf"
  // and "\\srv\s\a.pdf" becomes "/srv/s/a.pdf". "C:a.pdf" gets a leading slash too, other relative
  // paths stay relative, and a doubled backslash inside a path counts as one separator.
  const struct {
    std::u16string path;
    std::u16string name;
  } cases[] = {
      {u"C:\\docs\\a.pdf", u"/C/docs/a.pdf"}, {u"C:a.pdf", u"/C/a.pdf"},     {u"/x", u"/x"},
      {u"\\x", u"/x"},                       {u"\\\\srv\\s\\a.pdf", u"/srv/s/a.pdf"},
      {u"/", u"/"},                          {u"a.pdf", u"a.pdf"},           {u"..\\a.pdf", u"../a.pdf"},
      {u"dir\\a.pdf", u"dir/a.pdf"},         {u"a\\\\b", u"a/b"},            {u"x", u"x"},
      {u"Pi\u00e8ces\\\u6587\u4ef6.pdf", u"Pi\u00e8ces/\u6587\u4ef6.pdf"},
  };
  // Kept in the order of the cases, because the saved list is compared with them by index.
  std::vector<CFileSpecification*> specs;
  for (const auto& c : cases) {
    SCOPED_TRACE(kestrel::framework::UTF16ToUTF8(c.path));
    CFileSpecification* filespec = NewFileSpec(doc, c.path);
    EXPECT_EQ(Text(CSharp_FileSpecification_Path_get(filespec)), c.name);
    EXPECT_EQ(Text(CSharp_FileSpecification_ToString(filespec)), c.name);
    specs.push_back(filespec);
  }
  CSharp_new_FileSpecification(doc, host::Bstr(u""));
  host::ExpectPending(Kind::Application, "empty file name");
  CSharp_new_FileSpecification(nullptr, host::Bstr(u"a"));
  host::ExpectPending(Kind::ArgumentNull, "CDocument & type is null");
  CSharp_new_FileSpecification(doc, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");

  // Stored in the catalog, saved, and read by qpdf: /F and /UF as text.
  {
    kestrel::EngineExceptionFrame frame;
    const CosObj list = Cos::NewArray(CosDocOf(doc), 0, 1);
    for (CFileSpecification* filespec : specs) {
      // Putting at the current length appends, which keeps that order.
      Cos::ArrayPut(list, Cos::ArrayLength(list), kestrel::binding::PDModel::FileSpecGetCosObj(filespec->GetEngineFileSpec()));
    }
    // Hanging the list in the catalog makes the file specifications reachable from the root, where
    // qpdf looks for them.
    Cos::DictPutByText(Root(doc), "Specs", list);
  }
  const std::string file = dir.File("specs.pdf");
  CSharp_Document_Save__SWIG_0(doc, kestrel::kSaveFull, host::Bstr(kestrel::framework::UTF8ToUTF16(file)));
  ASSERT_TRUE(host::NoPending());
  QPDF pdf;
  pdf.processFile(file.c_str());
  QPDFObjectHandle list = pdf.getRoot().getKey("/Specs");
  ASSERT_EQ(list.getArrayNItems(), static_cast<int>(std::size(cases)));
  for (int i = 0; i < list.getArrayNItems(); ++i) {
    QPDFObjectHandle filespec = list.getArrayItem(i);
    const std::string name = kestrel::framework::UTF16ToUTF8(cases[i].name);
    EXPECT_EQ(filespec.getKey("/Type").unparse(), "/Filespec");
    // getUTF8Value decodes the stored string whatever its PDF encoding, so names with accents or
    // Chinese characters compare as UTF-8 like the plain ones.
    EXPECT_EQ(filespec.getKey("/F").getUTF8Value(), name);
    EXPECT_EQ(filespec.getKey("/UF").getUTF8Value(), name);
  }
  // Nothing named was touched.
  EXPECT_FALSE(std::filesystem::exists("a.pdf"));
}

TEST_F(Actions, ActionsAreMadeAsTheClassOfTheirSubtype) {
  CDocument* doc = NewDocument(1);
  // The factory picks the class by /S. Named has no class of its own here and gives a plain
  // CAction.
  const struct {
    const char* dict;
    const std::type_info* type;
    std::u16string text;
  } cases[] = {
      {"<< /S /URI >>", &typeid(kestrel::CURIAction), u"[ Type=URI ]"},
      {"<< /S /GoTo >>", &typeid(kestrel::CGoToAction), u"[ Type=GoTo ]"},
      {"<< /S /Launch >>", &typeid(kestrel::CLaunchAction), u"[ Type=Launch ]"},
      {"<< /S /GoToR >>", &typeid(kestrel::CRemoteGoToAction), u"[ Type=GoToR ]"},
      {"<< /S /Named /N /NextPage >>", &typeid(CAction), u"[ Type=Named ]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dict);
    std::unique_ptr<CAction> action = FromDict(doc, c.dict);
    // Must stop the test on null, because the next check dereferences the pointer. typeid then
    // gives the dynamic type, so a CAction in place of a subclass is caught.
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(typeid(*action), *c.type);
    EXPECT_EQ(Text(CSharp_Action_ToString(action.get())), c.text);
  }
  EXPECT_EQ(CAction::FromCosObj(*doc, kestrel::EngineAction{}), nullptr);

  // Made by subtype through the export: always a plain action.
  CSharp_new_Action(doc, host::Bstr(u"URI"));
  CAction* plain = host::Expect<CAction>(FactoryClass::Action);
  EXPECT_EQ(Text(CSharp_Action_Subtype_get(plain)), u"URI");
  EXPECT_EQ(ObjectText(DictOf(plain)), "<< /S /URI /Type /Action >>");
  EXPECT_EQ(CSharp_Action_SameTypeEquals(plain, plain), 1u);
  // A second wrapper around the same engine action. The two must compare equal although they are
  // different C++ objects.
  std::unique_ptr<CAction> same(CAction::FromCosObj(*doc, plain->GetCosObj()));
  EXPECT_EQ(CSharp_Action_SameTypeEquals(plain, same.get()), 1u);
  // Disposed with its document; its dictionary object belongs to the library.
  CSharp_Action_PDFDict_get(plain);
  kestrel::CPDFDict* dict = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict);
  // Despite its name this also invalidates the action itself, as the next call shows. The
  // dictionary object fetched before stays usable.
  CSharp_Action_DisposeChildren(plain);
  CSharp_Action_Subtype_get(plain);
  host::ExpectPending(Kind::Application, kNoLongerValid);
  EXPECT_EQ(Text(CSharp_PDFDict_ToString(dict)).empty(), false);
  ASSERT_TRUE(host::NoPending());
  // The second wrapper was made with the document as its parent, so it ends here. The unique_ptr
  // still owns the C++ object, but using it is refused.
  CSharp_Document_DisposeChildren(doc);
  CSharp_Action_Subtype_get(same.get());
  host::ExpectPending(Kind::Application, kNoLongerValid);
}

TEST_F(Actions, URIActionsHoldExactlyTheirFourEntriesAndTheirBytes) {
  // The URI travels as bytes, not as UTF-16 like the other texts. The byte 0xE9 must come back
  // unchanged, neither dropped nor turned into a UTF-8 pair.
  CSharp_new_URIAction("http://example.com/caf\xe9", 1);
  auto* uri = host::Expect<kestrel::CURIAction>(FactoryClass::URIAction);
  EXPECT_EQ(ObjectText(DictOf(uri)), "<< /IsMap true /S /URI /Type /Action /URI (http://example.com/caf\xe9) >>");
  EXPECT_EQ(host::StringResult(CSharp_URIAction_URI_get(uri)), "http://example.com/caf\xe9");
  EXPECT_EQ(CSharp_URIAction_IsMap_get(uri), 1u);
  CSharp_URIAction_IsMap_set(uri, 0);
  EXPECT_EQ(CSharp_URIAction_IsMap_get(uri), 0u);
  CSharp_URIAction_URI_set(uri, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  CSharp_new_URIAction(nullptr, 0);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  {
    kestrel::EngineExceptionFrame frame;
    // Removes the entries underneath the live wrapper. A missing IsMap has a default and reads as
    // false, while a missing URI has none and is an error.
    Cos::DictRemoveByText(DictOf(uri), "IsMap");
    Cos::DictRemoveByText(DictOf(uri), "URI");
  }
  EXPECT_EQ(CSharp_URIAction_IsMap_get(uri), 0u);
  CSharp_URIAction_URI_get(uri);
  host::ExpectPending(Kind::Application, "The URI action has no URI.");
  // Exports of the base class take a CAction pointer, so the upcast must give the same address as
  // the C++ conversion.
  EXPECT_EQ(CSharp_URIActionUpcast(uri), static_cast<CAction*>(uri));
}

TEST_F(Actions, LaunchAndRemoteActionsStoreFilesOfTheirDocumentAndCopyOthers) {
  CDocument* doc = NewDocument(1);
  CDocument* other = NewDocument(1);
  CFileSpecification* filespec = NewFileSpec(doc, u"C:\\a.pdf");
  // No document is passed: the action takes it from the file specification, which also becomes its
  // parent for disposal.
  CSharp_new_LaunchAction(filespec);
  auto* launch = host::Expect<kestrel::CLaunchAction>(FactoryClass::LaunchAction);
  EXPECT_EQ(CSharp_LaunchAction_NewWindow_get(launch), 0u);  // absent: false
  CSharp_LaunchAction_NewWindow_set(launch, 1);
  EXPECT_EQ(CSharp_LaunchAction_NewWindow_get(launch), 1u);
  CSharp_LaunchAction_FileSpecification_get(launch);
  auto* read = host::Expect<CFileSpecification>(FactoryClass::FileSpecification);
  EXPECT_EQ(Text(CSharp_FileSpecification_Path_get(read)), u"/C/a.pdf");

  CFileSpecification* mine = NewFileSpec(doc, u"b.pdf");
  // A file specification of the same document is stored as it is, so the entry equals the object
  // of the one passed in.
  CSharp_LaunchAction_FileSpecification_set(launch, mine);
  kestrel::CosObj stored;
  {
    kestrel::EngineExceptionFrame frame;
    stored = Cos::DictGetByText(DictOf(launch), "F");
    EXPECT_TRUE(Cos::ObjEqual(stored, kestrel::binding::PDModel::FileSpecGetCosObj(mine->GetEngineFileSpec())));
  }
  CFileSpecification* foreign = NewFileSpec(other, u"c.pdf");
  // A COS object belongs to one document, so one from elsewhere is copied. The stored entry then
  // reports this document as its owner and still names c.pdf.
  CSharp_LaunchAction_FileSpecification_set(launch, foreign);
  {
    kestrel::EngineExceptionFrame frame;
    stored = Cos::DictGetByText(DictOf(launch), "F");
    EXPECT_EQ(Cos::ObjGetDoc(stored), CosDocOf(doc));
  }
  CSharp_LaunchAction_FileSpecification_get(launch);
  EXPECT_EQ(Text(CSharp_FileSpecification_Path_get(host::Expect<CFileSpecification>(FactoryClass::FileSpecification))),
            u"c.pdf");
  // The file cannot be removed by passing null. The destination of a GoTo action can, as the next
  // test shows.
  CSharp_LaunchAction_FileSpecification_set(launch, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CFileSpecification const & type is null");

  // Remote GoTo: the destination's own array, then one of another document copied.
  CRemoteDestination* remote = NewRemote(doc, 4, u"Fit", CRect(0, 0, 0, 0), kNull);
  CSharp_new_RemoteGoToAction(filespec, remote);
  auto* goToR = host::Expect<kestrel::CRemoteGoToAction>(FactoryClass::RemoteGoToAction);
  EXPECT_NE(ObjectText(DictOf(goToR)).find("/S /GoToR"), std::string::npos);
  CSharp_RemoteGoToAction_RemoteDestination_get(goToR);
  auto* back = host::Expect<CRemoteDestination>(FactoryClass::RemoteDestination);
  // The getter returns a new wrapper, so the comparison is of what the two refer to and not of
  // pointers.
  EXPECT_EQ(CSharp_RemoteDestination_SameTypeEquals(back, remote), 1u);
  EXPECT_EQ(CSharp_RemoteGoToAction_NewWindow_get(goToR), 0u);
  CRemoteDestination* elsewhere = NewRemote(other, 9, u"FitV", CRect(5, 6, 7, 8), kNull);
  CSharp_RemoteGoToAction_RemoteDestination_set(goToR, elsewhere);
  CSharp_RemoteGoToAction_RemoteDestination_get(goToR);
  back = host::Expect<CRemoteDestination>(FactoryClass::RemoteDestination);
  EXPECT_EQ(Describe(RemoteArray(back), nullptr), "[9 /FitV 5]");
  // Changes the original after it was stored. The action's destination keeps page 9, so the two
  // share no array.
  CSharp_RemoteDestination_PageNumber_set(elsewhere, 1);
  EXPECT_EQ(CSharp_RemoteDestination_PageNumber_get(back), 9);  // a copy
  {
    kestrel::EngineExceptionFrame frame;
    // With both entries gone the action is still valid, and each getter reports its own missing
    // entry.
    Cos::DictRemoveByText(DictOf(goToR), "D");
    Cos::DictRemoveByText(DictOf(goToR), "F");
  }
  CSharp_RemoteGoToAction_RemoteDestination_get(goToR);
  host::ExpectPending(Kind::Application, "The remote GoTo action has no destination.");
  CSharp_RemoteGoToAction_FileSpecification_get(goToR);
  host::ExpectPending(Kind::Application, "The action has no filespec.");

  // Made from the filespec: disposed with it.
  CSharp_FileSpecification_DisposeChildren(filespec);
  CSharp_LaunchAction_NewWindow_get(launch);
  host::ExpectPending(Kind::Application, kNoLongerValid);
}

TEST_F(Actions, GoToDestinationsOfAnotherDocumentMapToTheCopiesOfTheirPages) {
  CDocument* doc = NewDocument(2);
  CDocument* source = NewDocument(3);
  CViewDestination* here = NewDest(doc, 1, u"XYZ", CRect(10, 20, 30, 40), 2);
  CSharp_new_GoToAction(here);
  auto* goTo = host::Expect<kestrel::CGoToAction>(FactoryClass::GoToAction);
  EXPECT_EQ(Describe(ArrayOf(here), doc), "[p1 /XYZ 10 40 2]");

  // A page of the source not copied here: refused, the action unchanged.
  CViewDestination* there = NewDest(source, 2, u"FitH", CRect(0, 0, 50, 60), kNull);
  // A view destination refers to a page object, unlike a remote one with its bare number, so it
  // cannot be copied over without a counterpart of that page in this document.
  CSharp_GoToAction_Destination_set(goTo, there);
  ExpectEngineError(kestrel::kErrForeignPage);
  CSharp_GoToAction_Destination_get(goTo);
  EXPECT_EQ(Describe(ArrayOf(host::Expect<CViewDestination>(FactoryClass::ViewDestination)), doc), "[p1 /XYZ 10 40 2]");

  // Once the page is copied in, the destination goes to the copy.
  CSharp_Document_InsertPages(doc, 1, source, 2, 1, 0);
  ASSERT_TRUE(host::NoPending());
  CSharp_GoToAction_Destination_set(goTo, there);
  ASSERT_TRUE(host::NoPending());
  CSharp_GoToAction_Destination_get(goTo);
  CViewDestination* mapped = host::Expect<CViewDestination>(FactoryClass::ViewDestination);
  EXPECT_EQ(Describe(ArrayOf(mapped), doc), "[p2 /FitH 60]");
  EXPECT_EQ(CSharp_ViewDestination_PageNumber_get(mapped), 2);
  // The source's page stays in the source.
  EXPECT_EQ(Describe(ArrayOf(there), source), "[p2 /FitH 60]");

  // Within the document a copy is stored: changing the destination later
  // leaves the action as it was.
  CSharp_GoToAction_Destination_set(goTo, here);
  CSharp_ViewDestination_FitType_set(here, host::Bstr(u"Fit"));
  CSharp_GoToAction_Destination_get(goTo);
  EXPECT_EQ(Describe(ArrayOf(host::Expect<CViewDestination>(FactoryClass::ViewDestination)), doc), "[p1 /XYZ 10 40 2]");
  // Null removes it.
  CSharp_GoToAction_Destination_set(goTo, nullptr);
  {
    kestrel::EngineExceptionFrame frame;
    EXPECT_EQ(Cos::DictHasKeyByText(DictOf(goTo), "D"), 0);
  }
  CSharp_GoToAction_Destination_get(goTo);
  host::ExpectPending(Kind::Application, "View destination does not exist in this document");
  // The action is disposed with the destination it was made from.
  CSharp_ViewDestination_DisposeChildren(here);
  CSharp_GoToAction_Destination_get(goTo);
  host::ExpectPending(Kind::Application, kNoLongerValid);
}

TEST_F(Actions, NextChainsThatLoopAreCheckedAndCopiedWithoutEnd) {
  CDocument* doc = NewDocument(1);
  CDocument* other = NewDocument(1);
  kestrel::CosObj first;
  {
    kestrel::EngineExceptionFrame frame;
    const kestrel::CosDoc cosDoc = CosDocOf(doc);
    // The chain runs from first to second, and from second through an array to first and to
    // itself. It holds a loop of two actions and one of a single action, so a walk that does not
    // remember where it has been would not end.
    first = Cos::NewDict(cosDoc, 1, 2);
    const CosObj second = Cos::NewDict(cosDoc, 1, 2);
    Cos::DictPutByText(first, "S", Cos::NewName(cosDoc, 0, "Named"));
    Cos::DictPutByText(second, "S", Cos::NewName(cosDoc, 0, "Named"));
    Cos::DictPutByText(first, "Next", second);  // directly
    const CosObj list = Cos::NewArray(cosDoc, 0, 2);
    Cos::ArrayPut(list, 0, first);  // and through an array
    Cos::ArrayPut(list, 1, second);
    Cos::DictPutByText(second, "Next", list);
  }
  std::unique_ptr<CAction> action(CAction::FromCosObj(*doc, kestrel::EngineAction{first.a, first.b}));
  // Reading the subtype checks the action first, including its Next chain, so merely returning
  // from this call is part of the test.
  EXPECT_EQ(Text(CSharp_Action_Subtype_get(action.get())), u"Named");
  kestrel::CosObj copy;
  {
    kestrel::EngineExceptionFrame frame;
    // The copy must reproduce the loops between the new dictionaries. Expanding each link into a
    // fresh copy would go on without end.
    copy = Cos::ObjCopy(first, CosDocOf(other), 1);
  }
  std::unique_ptr<CAction> copied(CAction::FromCosObj(*other, kestrel::EngineAction{copy.a, copy.b}));
  EXPECT_EQ(Text(CSharp_Action_ToString(copied.get())), u"[ Type=Named ]");
  {
    kestrel::EngineExceptionFrame frame;
    // Checks the copied chain directly in the engine, which must also finish and accept it.
    EXPECT_EQ(kestrel::binding::PDModel::ActionIsValid(kestrel::EngineAction{copy.a, copy.b}), 1);
  }
}

TEST_F(Actions, ANextChainLongerThanItsBudgetIsNoValidAction) {
  CDocument* doc = NewDocument(1);
  kestrel::CosObj first;
  {
    // Four actions, the last three in an array.
    kestrel::EngineExceptionFrame frame;
    const kestrel::CosDoc cosDoc = CosDocOf(doc);
    first = Cos::NewDict(cosDoc, 1, 2);
    Cos::DictPutByText(first, "S", Cos::NewName(cosDoc, 0, "Named"));
    const CosObj list = Cos::NewArray(cosDoc, 0, 3);
    for (int i = 0; i < 3; ++i) {
      const CosObj next = Cos::NewDict(cosDoc, 1, 1);
      Cos::DictPutByText(next, "S", Cos::NewName(cosDoc, 0, "Named"));
      Cos::ArrayPut(list, i, next);
    }
    Cos::DictPutByText(first, "Next", list);
  }
  // The first action counts as well as the three in its array, so a budget of 4 is just enough and
  // 3 is one short.
  for (const auto& [budget, valid] : {std::pair{4, true}, std::pair{3, false}}) {
    // Needs a name and a place ahead of the action, so that the lowered budget is in force for the
    // whole iteration.
    const kestrel::test::LoweredBudget lowered("ActionChain", static_cast<std::uint64_t>(budget));
    // Making the wrapper succeeds even when the chain is too long. The failure shows at the first
    // use, and as an invalid object rather than as a budget error.
    std::unique_ptr<CAction> action(CAction::FromCosObj(*doc, kestrel::EngineAction{first.a, first.b}));
    const std::u16string subtype = Text(CSharp_Action_Subtype_get(action.get()));
    if (valid) {
      EXPECT_EQ(subtype, u"Named");
    } else {
      host::ExpectPending(Kind::Application, kNoLongerValid);
    }
  }
}

TEST_F(Actions, NullArgumentsOfTheActionExports) {
  CSharp_new_GoToAction(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CViewDestination & type is null");
  CSharp_new_LaunchAction(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CFileSpecification & type is null");
  // Both arguments are null and the file specification is the one reported, so it is checked
  // first. The call with a real one further down reaches the check of the destination.
  CSharp_new_RemoteGoToAction(nullptr, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CFileSpecification & type is null");
  CDocument* doc = NewDocument(1);
  CFileSpecification* filespec = NewFileSpec(doc, u"a");
  CSharp_new_RemoteGoToAction(filespec, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CRemoteDestination & type is null");
  CSharp_new_Action(nullptr, host::Bstr(u"GoTo"));
  host::ExpectPending(Kind::ArgumentNull, "CDocument const & type is null");
  // A null object to act on is worded as a failed dereference, while the null arguments above are
  // worded as a null type.
  CSharp_Action_ToString(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CAction const *");
  CSharp_URIAction_IsMap_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CURIAction *");
  CSharp_FileSpecification_ToString(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CFileSpecification const *");
}

TEST_F(Actions, AnUpdateOfASavedFileKeepsTheEditsOfItsActions) {
  TempDir dir;
  const std::string file = dir.File("launch.pdf");
  {
    CDocument* doc = NewDocument(1);
    CSharp_new_LaunchAction(NewFileSpec(doc, u"a.pdf"));
    auto* launch = host::Expect<kestrel::CLaunchAction>(FactoryClass::LaunchAction);
    {
      kestrel::EngineExceptionFrame frame;
      // Puts the action's dictionary in the catalog, from where it can be found again after
      // reopening.
      Cos::DictPutByText(Root(doc), "OpenAction", DictOf(launch));
    }
    CSharp_Document_Save__SWIG_0(doc, kestrel::kSaveFull, host::Bstr(kestrel::framework::UTF8ToUTF16(file)));
    ASSERT_TRUE(host::NoPending());
  }
  // A different document from the one in the block above, read back from the file, so the edits
  // below apply to a stored action and not to one just made.
  CDocument* doc = Open(file);
  CosObj stored;
  {
    kestrel::EngineExceptionFrame frame;
    stored = Cos::DictGetByText(Root(doc), "OpenAction");
  }
  std::unique_ptr<CAction> action(CAction::FromCosObj(*doc, kestrel::EngineAction{stored.a, stored.b}));
  // The cast succeeds only if the factory made a launch action from the stored /S. The check after
  // it must stop the test, because the setters need the pointer.
  auto* launch = dynamic_cast<kestrel::CLaunchAction*>(action.get());
  ASSERT_NE(launch, nullptr);
  CSharp_LaunchAction_NewWindow_set(launch, 1);
  CSharp_LaunchAction_FileSpecification_set(launch, NewFileSpec(doc, u"D:\\b.pdf"));
  // No path is passed: the document is written back to the file it was opened from, which qpdf
  // then reads.
  CSharp_Document_Save__SWIG_2(doc, 0);
  ASSERT_TRUE(host::NoPending());
  QPDF pdf;
  pdf.processFile(file.c_str());
  QPDFObjectHandle open = pdf.getRoot().getKey("/OpenAction");
  EXPECT_EQ(open.getKey("/S").unparse(), "/Launch");
  // The type is tested first, so a missing or wrong entry fails the check without being asked for
  // a boolean value.
  EXPECT_TRUE(open.getKey("/NewWindow").isBool() && open.getKey("/NewWindow").getBoolValue());
  // The new path went through the same conversion as in the file specification test: "D:\b.pdf" is
  // stored as "/D/b.pdf".
  EXPECT_EQ(open.getKey("/F").getKey("/UF").getUTF8Value(), "/D/b.pdf");
}

}  // namespace
}  // namespace navtest
