/*
 * Drives the bookmark exports against small PDF files and new documents, and checks the outline
 * tree they report, edit and save. An export that yields an object leaves it with the host test
 * support, where host::Expect picks it up; an empty host::Proxies() means that none was handed
 * over, and a refused call leaves a pending exception for the test to collect. The Bookmarks
 * fixture wraps this exchange, and its Describe turns a tree into one line of text. Expected
 * writes the same text from a plain model of the tree, and ReadFile writes it from a saved file as
 * qpdf reads it. RandomEdits compares these views after long runs of random edits.
 */
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cstdlib>
#include <functional>
#include <random>
#include <stdexcept>
#include <thread>

#include "engine/testing/KestrelCosTestHooks.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/color/ColorExports.h"
#include "model/documents/DocumentPropertiesExports.h"
#include "model/navigation/BookmarkExports.h"
#include "model/objects/PDFObjectExports.h"
#include "tests/navigation/NavigationTestSupport.h"
#include "tests/support/LoweredBudget.h"
#include "tests/support/TestPdfs.h"

namespace navtest {
namespace {

using kestrel::CBookmark;
using kestrel::CViewDestination;
using testpdf::TempDir;

// Declared ahead because tests above its definition compare saved files with it.
std::string ReadFile(const std::string& file);

// The text expected, as Kind::Application, from a call on an object whose item was destroyed,
// whose document was closed or whose owner disposed it.
constexpr char kNoLongerValid[] = "Object is no longer valid (perhaps a parent object was already destroyed)";

// An outline of one page: A (open, with /Dest, children A1 with a URI
// action and A2 with a Launch action), B (no /Title, flags 2), C (closed,
// a non-Latin title, red, child C1 with a GoTo action).
std::string FixtureFile() {
  // The place in the list is the object number: the catalog is 1, the page 3, the outline root 4,
  // then A 5, B 6, C 7, A1 8, A2 9 and C1 10. Tests look objects up by these numbers and count ten
  // of them, so a new entry belongs at the end.
  return testpdf::Assemble({
      "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
      "<< /Type /Outlines /First 5 0 R /Last 7 0 R /Count 5 >>",
      "<< /Title (A) /Parent 4 0 R /Next 6 0 R /First 8 0 R /Last 9 0 R /Count 2 /Dest [3 0 R /Fit] >>",
      "<< /Parent 4 0 R /Prev 5 0 R /Next 7 0 R /F 2 >>",
      "<< /Title <FEFF03A904380020D83DDE00> /Parent 4 0 R /Prev 6 0 R /First 10 0 R /Last 10 0 R /Count -1 "
      "/C [1 0 0] >>",
      "<< /Title (A1) /Parent 5 0 R /Next 9 0 R /A << /S /URI /URI (http://example.org/) >> >>",
      "<< /Title (A2) /Parent 5 0 R /Prev 8 0 R /A << /S /Launch /F (other.pdf) >> >>",
      "<< /Title (C1) /Parent 7 0 R /A << /S /GoTo /D [3 0 R /XYZ 0 792 1] >> >>",
  });
}

// Wrappers that turn each export and the object it hands to the host into one call with a result.
// They rely on no earlier object waiting at the host, since a leftover would be taken for the
// result of the next getter.
class Bookmarks : public Navigation {
 protected:
  using Getter = int (*)(CBookmark*);

  static CBookmark* Root(CDocument* doc) {
    // The object does not come back as a return value: it is picked up from the host in the next
    // step, which also names the class it must have.
    CSharp_Document_BookmarkRoot_get(doc);
    return host::Expect<CBookmark>(FactoryClass::Bookmark);
  }
  // The bookmark a getter hands over, or null when it hands over none.
  static CBookmark* Get(CBookmark* bm, Getter getter) {
    getter(bm);
    // Nothing handed over is an ordinary answer here, so it is tested before Expect, which asks
    // for an object.
    if (host::Proxies().empty()) return nullptr;
    return host::Expect<CBookmark>(FactoryClass::Bookmark);
  }
  static CBookmark* First(CBookmark* bm) { return Get(bm, CSharp_Bookmark_FirstChild_get); }
  static CBookmark* Last(CBookmark* bm) { return Get(bm, CSharp_Bookmark_LastChild_get); }
  static CBookmark* Next(CBookmark* bm) { return Get(bm, CSharp_Bookmark_Next_get); }
  static CBookmark* Prev(CBookmark* bm) { return Get(bm, CSharp_Bookmark_Previous_get); }
  static CBookmark* Parent(CBookmark* bm) { return Get(bm, CSharp_Bookmark_Parent_get); }
  static std::u16string Title(CBookmark* bm) { return Text(CSharp_Bookmark_Title_get(bm)); }
  // Two objects can stand for one item, so identity is asked of the library and not read from the
  // pointers.
  static bool Same(CBookmark* x, CBookmark* y) { return CSharp_Bookmark_SameTypeEquals(x, y) != 0; }
  static CBookmark* NewChild(CBookmark* bm, const std::u16string& title) {
    CSharp_Bookmark_CreateNewChild__SWIG_1(bm, host::Bstr(title));
    return host::Expect<CBookmark>(FactoryClass::Bookmark);
  }
  // Searches below bm, not bm itself. A depth of 1 covers its direct children, 0 covers nothing
  // and -1 sets no limit.
  static CBookmark* Find(CBookmark* bm, const std::u16string& title, int depth) {
    CSharp_Bookmark_FindDescendentBookmark__SWIG_0(bm, host::Bstr(title), depth);
    if (host::Proxies().empty()) return nullptr;
    return host::Expect<CBookmark>(FactoryClass::Bookmark);
  }
  // The file is written before it is opened. A test that needs two files in one directory passes a
  // name of its own for one of them, as with other.pdf and source.pdf.
  static CDocument* OpenBytes(TempDir& dir, const std::string& bytes, const std::string& name = "in.pdf") {
    const std::string file = dir.File(name);
    testpdf::Store(file, bytes);
    return Open(file);
  }
  // The tree below bm through the exports: "title(count)[children]".
  static std::string Describe(CBookmark* bm) {
    // The count keeps its sign, so a closed item with children shows a negative number: C of the
    // fixture starts with its title and (-1).
    std::string text = kestrel::framework::UTF16ToUTF8(Title(bm)) + "(" + std::to_string(CSharp_Bookmark_Count_get(bm)) + ")";
    CBookmark* child = First(bm);
    if (child == nullptr) return text;
    text += "[";
    // Recurses into each child and puts a blank before all but the first, which gives A(2)[A1(0)
    // A2(0)]. An item without children returned earlier and has no brackets. Expected and
    // ReadByQpdf must keep to this format, as their texts are compared with this one.
    for (bool first = true; child != nullptr; child = Next(child), first = false) text += (first ? "" : " ") + Describe(child);
    return text + "]";
  }
  // Writes a full save to the given path. The assertion ends only this helper when it fails, so
  // the calling test still goes on to its next step.
  static void Save(CDocument* doc, const std::string& file) {
    CSharp_Document_Save__SWIG_0(doc, kestrel::kSaveFull, host::Bstr(kestrel::framework::UTF8ToUTF16(file)));
    ASSERT_TRUE(host::NoPending());
  }
  static void ExpectQpdfCheckPasses(const std::string& file) {
    // Needs the qpdf program on the search path. It exits with 0 only when it has neither errors
    // nor warnings to report, so a file that qpdf merely repairs fails too. The quotes keep a path
    // with blanks in one piece.
    const std::string command = "qpdf --check '" + file + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << file;
  }
};

// Reaches the same items from both ends, so a wrong /Prev or /Parent shows up as well as a wrong
// /Next.
TEST_F(Bookmarks, AFixtureOutlineIsWalkedInBothDirections) {
  TempDir dir;
  CDocument* doc = OpenBytes(dir, FixtureFile());
  CBookmark* root = Root(doc);
  CBookmark* a = First(root);
  CBookmark* c = Last(root);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(c, nullptr);
  CBookmark* b = Next(a);
  EXPECT_EQ(Title(a), u"A");
  EXPECT_EQ(Title(b), u"");
  // The file holds this title as UTF-16 after the mark FEFF: 03A9, 0438, 0020 and the pair D83D
  // DE00, which together make the one character U+1F600.
  EXPECT_EQ(Title(c), u"\u03A9\u0438 \U0001F600");
  EXPECT_TRUE(Same(Prev(c), b));
  EXPECT_TRUE(Same(Prev(b), a));
  EXPECT_TRUE(Same(Parent(a), root));
  EXPECT_TRUE(Same(Parent(First(a)), a));
  // Absent relatives hand nothing over.
  EXPECT_EQ(Prev(a), nullptr);
  EXPECT_EQ(Next(c), nullptr);
  EXPECT_EQ(Parent(root), nullptr);
  EXPECT_EQ(First(b), nullptr);
  // The root is a bookmark object like the others but has neither siblings nor a parent.
  EXPECT_EQ(Next(root), nullptr);
  EXPECT_TRUE(host::Proxies().empty());
  // Two walks to one item give equal objects; an object equals itself.
  EXPECT_TRUE(Same(Next(First(root)), Prev(Last(root))));
  EXPECT_TRUE(Same(b, b));
  EXPECT_FALSE(Same(a, b));

  // The root's 5 are A, A1, A2, B and C; C1 is left out because C is closed, and C itself shows -1
  // for it. Indent is the depth below the root, which has 0. B has no children and so reads as not
  // open, although nothing in the file closes it.
  const struct {
    CBookmark* bm;
    int count, indent;
    bool open, children;
    int flags;
  } cases[] = {{root, 5, 0, true, true, 0}, {a, 2, 1, true, true, 0}, {b, 0, 1, false, false, 2},
               {c, -1, 1, false, true, 0},  {First(a), 0, 2, false, false, 0}};
  for (const auto& item : cases) {
    SCOPED_TRACE(kestrel::framework::UTF16ToUTF8(Title(item.bm)));
    EXPECT_EQ(CSharp_Bookmark_Count_get(item.bm), item.count);
    EXPECT_EQ(CSharp_Bookmark_Indent_get(item.bm), item.indent);
    EXPECT_EQ(CSharp_Bookmark_IsOpen(item.bm) != 0, item.open);
    EXPECT_EQ(CSharp_Bookmark_Open_get(item.bm) != 0, item.open);
    EXPECT_EQ(CSharp_Bookmark_HasChildren(item.bm) != 0, item.children);
    EXPECT_EQ(CSharp_Bookmark_Flags_get(item.bm), item.flags);
  }
  // B has an empty title and shows as a bare (0) between two blanks. The escaped bytes are the
  // UTF-8 form of C's title.
  EXPECT_EQ(Describe(root), "(5)[A(2)[A1(0) A2(0)] (0) \xCE\xA9\xD0\xB8 \xF0\x9F\x98\x80(-1)[C1(0)]]");

  // Reading wrote nothing.
  EXPECT_EQ(CSharp_Document_NeedsSave_get(doc), 0u);
}

// Asks each item of the fixture for both its destination and its action, then replaces actions to
// see what becomes of the destination.
TEST_F(Bookmarks, ViewDestinationsComeOnlyFromGoToActionsAndDestinations) {
  TempDir dir;
  CDocument* doc = OpenBytes(dir, FixtureFile());
  CBookmark* root = Root(doc);
  // A has only a /Dest in the file, yet its row expects a GoToAction: a plain destination is
  // presented as an action that goes there. C1 is the reverse case, an action from which the
  // destination is read. In the expected text p0 is the document's first page.
  const struct {
    const char16_t* title;
    const char* destination;  // "" for none
    FactoryClass action;      // Container for none
  } cases[] = {{u"A", "[p0 /Fit]", FactoryClass::GoToAction},
               {u"A1", "", FactoryClass::URIAction},
               {u"A2", "", FactoryClass::LaunchAction},
               {u"C1", "[p0 /XYZ 0 792 1]", FactoryClass::GoToAction},
               {u"", "", FactoryClass::Container}};
  for (const auto& item : cases) {
    SCOPED_TRACE(kestrel::framework::UTF16ToUTF8(item.title));
    // B has no title to search for, so the row with the empty title is reached by position, as the
    // item after the first.
    CBookmark* bm = *item.title == u'\0' ? Next(First(root)) : Find(root, item.title, -1);
    ASSERT_NE(bm, nullptr);
    CSharp_Bookmark_ViewDestination_get(bm);
    if (*item.destination == '\0') {
      EXPECT_TRUE(host::Proxies().empty());
    } else {
      EXPECT_EQ(Navigation::Describe(ArrayOf(host::Expect<CViewDestination>(FactoryClass::ViewDestination)), doc),
                item.destination);
    }
    CSharp_Bookmark_Action_get(bm);
    // Container serves in the table as the mark for no action; no object of that class is
    // expected.
    if (item.action == FactoryClass::Container) {
      EXPECT_TRUE(host::Proxies().empty());
    } else {
      host::Expect<kestrel::CAction>(item.action);
    }
    ASSERT_TRUE(host::NoPending());
  }
  // A remote GoTo action has no destination here; an action replaces /Dest.
  CBookmark* b = Next(First(root));
  CSharp_new_FileSpecification(doc, host::Bstr(u"other.pdf"));
  auto* filespec = host::Expect<kestrel::CFileSpecification>(FactoryClass::FileSpecification);
  CRect fit(0, 0, 0, 0);
  // The page number 3 refers to other.pdf, so the single page of this document does not limit it.
  CSharp_new_RemoteDestination(doc, 3, host::Bstr(u"Fit"), &fit, kNull);
  auto* remote = host::Expect<kestrel::CRemoteDestination>(FactoryClass::RemoteDestination);
  CSharp_new_RemoteGoToAction(filespec, remote);
  auto* goToR = host::Expect<kestrel::CRemoteGoToAction>(FactoryClass::RemoteGoToAction);
  // B starts with neither destination nor action and A with a /Dest. Both must then report no
  // destination, which for A shows that the old one no longer comes through.
  for (CBookmark* bm : {b, First(root)}) {
    CSharp_Bookmark_Action_set(bm, goToR);
    CSharp_Bookmark_ViewDestination_get(bm);
    EXPECT_TRUE(host::Proxies().empty());
    CSharp_Bookmark_Action_get(bm);
    host::Expect<kestrel::CRemoteGoToAction>(FactoryClass::RemoteGoToAction);
  }
  CSharp_Bookmark_PDFDict_get(First(root));
  const CosObj dict = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict)->GetCosObj();
  // Direct calls of Cos and PDModel in these tests are made with such a frame in scope; calls
  // through the exports do without one.
  kestrel::EngineExceptionFrame frame;
  EXPECT_EQ(Cos::DictHasKeyByText(dict, "Dest"), 0);
}

// Checks how far a search goes and that the whole title must match, first from the document and
// then from a single item.
TEST_F(Bookmarks, TitlesAreSearchedExactlyToTheDepthAsked) {
  TempDir dir;
  CDocument* doc = OpenBytes(dir, FixtureFile());
  CBookmark* root = Root(doc);
  // Depth counts levels below the root: A lies at 1 and C1 at 2, so C1 is found with 2 or -1 but
  // not with 1 or 0. The rows with a small letter and with a trailing blank show that neither case
  // nor spaces are ignored.
  const struct {
    const char16_t* title;
    int depth;
    bool found;
  } cases[] = {{u"C1", -1, true}, {u"C1", 1, false}, {u"C1", 2, true}, {u"A", 1, true},
               {u"a", -1, false}, {u"A ", -1, false}, {u"C1", 0, false}, {u"nothing", -1, false}};
  for (const auto& item : cases) {
    SCOPED_TRACE(kestrel::framework::UTF16ToUTF8(item.title) + " at " + std::to_string(item.depth));
    CSharp_Document_FindBookmark__SWIG_0(doc, host::Bstr(item.title), item.depth);
    if (!item.found) {
      EXPECT_TRUE(host::Proxies().empty());
      continue;
    }
    EXPECT_EQ(Title(host::Expect<CBookmark>(FactoryClass::Bookmark)), item.title);
  }
  // The overload without a depth. It is also used on the looped outline below, where it finds an
  // item at the second level, so it is not confined to the top one.
  CSharp_Document_FindBookmark__SWIG_1(doc, host::Bstr(u"\u03A9\u0438 \U0001F600"));
  CBookmark* found = host::Expect<CBookmark>(FactoryClass::Bookmark);
  EXPECT_TRUE(Same(found, Last(root)));
  // Below an item, and never the item itself.
  CBookmark* a = First(root);
  EXPECT_EQ(Title(Find(a, u"A2", 1)), u"A2");
  EXPECT_EQ(Find(a, u"A", -1), nullptr);
  EXPECT_EQ(Find(a, u"C1", -1), nullptr);
  // A null title is an error of its own, unlike a title that is not found, which hands nothing
  // over and raises nothing.
  CSharp_Document_FindBookmark__SWIG_0(doc, nullptr, -1);
  host::ExpectPending(Kind::ArgumentNull, "null string");
}

// Takes one new item through its flags, color, title and action in turn. The steps build on each
// other: the text expected after the color step relies on the flags being back at 0.
TEST_F(Bookmarks, PropertiesAreWrittenAndPrinted) {
  CDocument* doc = NewDocument(1);
  CBookmark* root = Root(doc);
  EXPECT_EQ(CSharp_Bookmark_Count_get(root), 0);
  EXPECT_EQ(First(root), nullptr);
  CBookmark* bm = NewChild(root, u"T");
  const char16_t* const expected[] = {
      u"[ Title=T, Count=0, Indent=1, Open=false ]",
      u"[ Title=T, Flags=[ITALIC], Count=0, Indent=1, Open=false ]",
      u"[ Title=T, Flags=[BOLD], Count=0, Indent=1, Open=false ]",
      u"[ Title=T, Flags=[BOLD, ITALIC], Count=0, Indent=1, Open=false ]",
      u"[ Title=T, Flags=[], Count=0, Indent=1, Open=false ]",
  };
  // Bit 1 is ITALIC and bit 2 is BOLD, so 3 prints both. The value 4 sets neither, but it is not
  // zero, so the list is printed empty; with 0 the entry is left out altogether. The value is also
  // the index into the expected texts.
  for (int flags = 0; flags <= 4; ++flags) {
    CSharp_Bookmark_Flags_set(bm, flags);
    EXPECT_EQ(Text(CSharp_Bookmark_ToString(bm)), expected[flags]);
  }
  // Back to no flags, so that the text printed with the color below has no Flags entry.
  CSharp_Bookmark_Flags_set(bm, 0);

  // Colors are RGB: gray is written as RGB, CMYK is refused.
  CSharp_Bookmark_Color_get(bm);
  EXPECT_TRUE(host::Proxies().empty());
  // One component makes a gray, and 0.5 must arrive in /C as three equal values because that entry
  // holds RGB.
  CSharp_new_Color__SWIG_0(0.5);
  CSharp_Bookmark_Color_set(bm, host::Expect<kestrel::CColor>(FactoryClass::Color));
  CSharp_Bookmark_PDFDict_get(bm);
  const CosObj dict = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict)->GetCosObj();
  {
    kestrel::EngineExceptionFrame frame;
    EXPECT_EQ(kestrel::test::ObjectText(Cos::DictGetByText(dict, "C")), "[ 0.5 0.5 0.5 ]");
  }
  CSharp_new_Color__SWIG_2(0, 1, 0, 0);
  CSharp_Bookmark_Color_set(bm, host::Expect<kestrel::CColor>(FactoryClass::Color));
  ExpectEngineError(kestrel::kErrBookmarkColor);
  CSharp_Bookmark_Color_set(bm, nullptr);
  host::ExpectPending(Kind::Application, "Attempt to set a null bookmark color");
  // Both refused colors must leave the earlier one in place: a color is still handed over here and
  // still printed.
  CSharp_Bookmark_Color_get(bm);
  kestrel::CColor* color = host::Expect<kestrel::CColor>(FactoryClass::Color);
  EXPECT_EQ(Text(CSharp_Bookmark_ToString(bm)),
            u"[ Title=T, Color=" + Text(CSharp_Color_ToString(color)) + u", Count=0, Indent=1, Open=false ]");

  // Non-Latin titles round-trip, through a save too.
  const std::u16string title = u"\u65E5\u672C\u8A9E \u0416 \U0001D11E";
  // The title mixes Japanese, Cyrillic and U+1D11E, which takes two UTF-16 units, so a conversion
  // that works unit by unit would damage it.
  CSharp_Bookmark_Title_set(bm, host::Bstr(title));
  EXPECT_EQ(Title(bm), title);
  // The refused null must not clear the title either: the file saved next is expected to hold the
  // one set before.
  CSharp_Bookmark_Title_set(bm, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  TempDir dir;
  Save(doc, dir.File("titles.pdf"));
  QPDF pdf;
  // Reading with qpdf checks the bytes written without relying on this library's own reader, which
  // could undo its own mistake.
  pdf.processFile(dir.File("titles.pdf").c_str());
  QPDFOutlineDocumentHelper outlines(pdf);
  ASSERT_EQ(outlines.getTopLevelOutlines().size(), 1u);
  EXPECT_EQ(outlines.getTopLevelOutlines()[0].getTitle(), kestrel::framework::UTF16ToUTF8(title));

  // An action replaces a destination; null removes it, and again changes nothing.
  CViewDestination* dest = NewDest(doc, 0, u"Fit", CRect(0, 0, 0, 0), kNull);
  CSharp_new_GoToAction(dest);
  CSharp_Bookmark_Action_set(bm, host::Expect<kestrel::CGoToAction>(FactoryClass::GoToAction));
  CSharp_Bookmark_ViewDestination_get(bm);
  EXPECT_EQ(Navigation::Describe(ArrayOf(host::Expect<CViewDestination>(FactoryClass::ViewDestination)), doc), "[p0 /Fit]");
  CSharp_Bookmark_Action_set(bm, nullptr);
  CSharp_Bookmark_Action_set(bm, nullptr);
  CSharp_Bookmark_Action_get(bm);
  EXPECT_TRUE(host::Proxies().empty());
  // A URI action is made outside any document: it is copied in.
  CSharp_new_URIAction("http://example.org/", 0);
  CSharp_Bookmark_Action_set(bm, host::Expect<kestrel::CURIAction>(FactoryClass::URIAction));
  CSharp_Bookmark_Action_get(bm);
  // The item hands out a URI action again, and its address must have survived the copy into the
  // document.
  EXPECT_EQ(host::StringResult(CSharp_URIAction_URI_get(host::Expect<kestrel::CURIAction>(FactoryClass::URIAction))),
            "http://example.org/");
  ASSERT_TRUE(host::NoPending());
}

// Checks the destination made for a new child from a page, then that a creation that fails halfway
// takes back whatever it had made.
TEST_F(Bookmarks, ANewChildOnAPageOpensItAtItsTop) {
  CDocument* doc = NewDocument(2, 90);
  // Page numbers start at 0, so this is the second page, shown as p1 in the destination and read
  // back as page number 1.
  CSharp_new_Page__SWIG_0(doc, 1);
  CPage* page = host::Expect<CPage>(FactoryClass::Page);
  // The four edges all differ, so each corner gives another answer. Unrotated, the top left one
  // would be 10 400; turned by 90 degrees, the corner at 10 20 comes to the top left.
  CRect crop(10, 20, 300, 400);
  CSharp_Page_CropBox_set(page, &crop);
  CBookmark* root = Root(doc);
  CSharp_Bookmark_CreateNewChild__SWIG_0(root, page, host::Bstr(u"Page 2"));
  CBookmark* bm = host::Expect<CBookmark>(FactoryClass::Bookmark);
  CSharp_Bookmark_ViewDestination_get(bm);
  CViewDestination* dest = host::Expect<CViewDestination>(FactoryClass::ViewDestination);
  // The corner shown top left under a quarter turn is the box's lowest one.
  EXPECT_EQ(Navigation::Describe(ArrayOf(dest), doc), "[p1 /XYZ 10 20 1]");
  EXPECT_EQ(CSharp_ViewDestination_PageNumber_get(dest), 1);
  CSharp_Bookmark_Action_get(bm);
  host::Expect<kestrel::CGoToAction>(FactoryClass::GoToAction);

  // A failing step leaves no object and no item behind.
  const auto liveObjects = [&] {
    kestrel::EngineExceptionFrame frame;
    const kestrel::CosDoc cosDoc = kestrel::binding::PDModel::GetCosDoc(doc->GetPDDoc());
    int live = 0;
    // The callback has no captures so that it can be passed as a plain function; the counter
    // therefore travels through the data pointer.
    Cos::DocEnumIndirect(
        cosDoc,
        [](CosObj, CosObj, void* data) -> kestrel::ASBool {
          ++*static_cast<int*>(data);
          // A result of 1 keeps the enumeration going, so that all indirect objects are counted.
          return 1;
        },
        &live);
    return live;
  };
  // Taken after the first child and its action exist, so that any difference later comes from the
  // failed attempts alone.
  const int before = liveObjects();
  // Each pass makes another PDModel call raise, which interrupts the creation at a different point
  // and so with different work to take back.
  for (unsigned offset : {0x1b58u, 0x1b64u, 0x1a58u}) {
    SCOPED_TRACE(offset);
    kestrel::test::RaiseAtNextCall("PDModel", offset, kestrel::kErrGeneral);
    CSharp_Bookmark_CreateNewChild__SWIG_0(root, page, host::Bstr(u"Lost"));
    ExpectEngineError(kestrel::kErrGeneral);
    EXPECT_EQ(liveObjects(), before);
    // The 1 is the item titled Page 2, made before the failures.
    EXPECT_EQ(CSharp_Bookmark_Count_get(root), 1);
  }
  CSharp_Bookmark_CreateNewChild__SWIG_0(root, nullptr, host::Bstr(u"T"));
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CPage");
}

// Tries moves that would break the tree, each of which must fail with its own code and change
// nothing, and ends with two moves that are allowed.
TEST_F(Bookmarks, CyclesAndOtherDocumentsAreRefusedAndLeaveTheOutlineAsItWas) {
  TempDir dir;
  CDocument* doc = OpenBytes(dir, FixtureFile());
  CDocument* other = NewDocument(1);
  CBookmark* root = Root(doc);
  CBookmark* a = First(root);
  CBookmark* a1 = First(a);
  // A valid item of another document, so the refusal rests on where it belongs and not on its
  // state.
  CBookmark* stranger = NewChild(Root(other), u"X");
  const std::string before = Describe(root);
  using Add = void (*)(CBookmark*, CBookmark*);
  // Each row adds the item in the third column to, or next to, the one in the second. A under A1
  // would become its own descendant. A next to A1 would do the same, since A1's siblings are A's
  // children. The root can be neither moved nor given a sibling.
  const struct {
    Add add;
    CBookmark* target;
    CBookmark* added;
    kestrel::ASErrorCode code;
  } cases[] = {
      {CSharp_Bookmark_AddChild, a, a, kestrel::kErrBookmarkCycle},
      {CSharp_Bookmark_AddChild, a1, a, kestrel::kErrBookmarkCycle},
      {CSharp_Bookmark_AddNextSibling, a1, a, kestrel::kErrBookmarkCycle},
      {CSharp_Bookmark_AddPreviousSibling, a, a, kestrel::kErrBookmarkCycle},
      {CSharp_Bookmark_AddChild, a, stranger, kestrel::kErrBookmarkOtherDocument},
      {CSharp_Bookmark_AddChild, a, root, kestrel::kErrBookmarkRoot},
      {CSharp_Bookmark_AddNextSibling, root, a1, kestrel::kErrBookmarkNoParent},
  };
  for (const auto& item : cases) {
    item.add(item.target, item.added);
    ExpectEngineError(item.code);
    // Compared after every row, so that damage is traced to the call that did it and does not
    // carry over into later rows.
    EXPECT_EQ(Describe(root), before);
  }
  CSharp_Bookmark_CreateNewSibling(root, host::Bstr(u"S"));
  ExpectEngineError(kestrel::kErrBookmarkNoParent);
  CSharp_Bookmark_AddChild(a, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CBookmark");
  // A refused edit must not mark the document as changed either.
  EXPECT_EQ(CSharp_Document_NeedsSave_get(doc), 0u);

  // A linked item is taken out before it is added elsewhere.
  CSharp_Bookmark_AddChild(Last(root), a1);
  // C is still the last item when this looks it up, because the move before only gave it a child.
  CSharp_Bookmark_AddPreviousSibling(a, Last(root));
  // A1 went from the open A to the closed C, so A drops from 2 to 1 and C goes from -1 to -2. The
  // root drops from 5 to 4, as A1 is now hidden: C, A, A2 and B remain.
  EXPECT_EQ(Describe(root), "(4)[\xCE\xA9\xD0\xB8 \xF0\x9F\x98\x80(-2)[C1(0) A1(0)] A(1)[A2(0)] (0)]");
}

// Within one document a copied destination must go on naming the same page, with no mapping to
// another one.
TEST_F(Bookmarks, ASubtreeCopiedWithinItsDocumentKeepsThePagesItsDestinationsName) {
  TempDir dir;
  CDocument* doc = OpenBytes(dir, FixtureFile());
  CBookmark* root = Root(doc);
  // A's /Dest and C1's GoTo are direct arrays naming the document's page.
  CSharp_Bookmark_AddSubtree(root, First(root), host::Bstr(u"Again"));
  // The search runs after the first copy was added, but that copy holds only A1 and A2, so C1
  // still names a single item.
  CSharp_Bookmark_AddSubtree(root, Find(root, u"C1", -1), host::Bstr(u"C1 again"));
  ASSERT_TRUE(host::NoPending());
  for (const char16_t* title : {u"Again", u"C1 again"}) {
    // A depth of 1 confines the search to the copies, which were added directly below the root.
    CSharp_Bookmark_ViewDestination_get(Find(root, title, 1));
    CViewDestination* dest = host::Expect<CViewDestination>(FactoryClass::ViewDestination);
    // Only the page is compared, because the two destinations differ in the rest: one is a /Fit,
    // the other an /XYZ.
    EXPECT_EQ(Navigation::Describe(ArrayOf(dest), doc).substr(0, 3), "[p0");
  }
}

// Runs the same copies twice: first while the target has no copy of the page they name, which must
// fail, then after that page has been inserted.
TEST_F(Bookmarks, SubtreesAndActionsOfAnotherDocumentAreCopiedWithTheirPagesMapped) {
  TempDir dir;
  CDocument* source = OpenBytes(dir, FixtureFile());
  CDocument* doc = NewDocument(1);
  CBookmark* root = Root(doc);
  CBookmark* a = First(Root(source));
  CBookmark* c1 = Find(Root(source), u"C1", -1);
  // Without a copy of the page the destinations name, nothing is copied.
  CSharp_Bookmark_AddSubtree(root, a, host::Bstr(u"Copy"));
  ExpectEngineError(kestrel::kErrForeignPage);
  // Setting an action from another document follows the same rule as copying a subtree, so C1's
  // GoTo is tried on its own.
  CSharp_Bookmark_Action_get(c1);
  kestrel::CAction* goTo = host::Expect<kestrel::CGoToAction>(FactoryClass::GoToAction);
  CBookmark* item = NewChild(root, u"Item");
  CSharp_Bookmark_Action_set(item, goTo);
  ExpectEngineError(kestrel::kErrForeignPage);
  // Only the item made here is present: the refused subtree left nothing behind, not even the
  // items whose actions name no page.
  EXPECT_EQ(Describe(root), "(1)[Item(0)]");

  // The copy lands after the page the document had, so it is p1 below although it was p0 in the
  // source.
  CSharp_Document_InsertPages(doc, 0, source, 0, 1, 0);
  ASSERT_TRUE(host::NoPending());
  CSharp_Bookmark_AddSubtree(root, a, host::Bstr(u"Copy"));
  CSharp_Bookmark_Action_set(item, goTo);
  ASSERT_TRUE(host::NoPending());
  // The root's 4 are Item, Copy and the two children shown because Copy is open, as A was. The new
  // title applies to the top of the copy alone.
  EXPECT_EQ(Describe(root), "(4)[Item(0) Copy(2)[A1(0) A2(0)]]");
  const struct {
    CBookmark* bm;
    const char* destination;
  } cases[] = {{Last(root), "[p1 /Fit]"}, {item, "[p1 /XYZ 0 792 1]"}};
  for (const auto& c : cases) {
    CSharp_Bookmark_ViewDestination_get(c.bm);
    EXPECT_EQ(Navigation::Describe(ArrayOf(host::Expect<CViewDestination>(FactoryClass::ViewDestination)), doc),
              c.destination);
  }
  // A1's URI action names no page and must come through with its class.
  CSharp_Bookmark_Action_get(First(Last(root)));
  host::Expect<kestrel::CURIAction>(FactoryClass::URIAction);
  // The source is only read, so copying from it must not mark it as changed.
  EXPECT_EQ(CSharp_Document_NeedsSave_get(source), 0u);
  Save(doc, dir.File("copied.pdf"));
  ExpectQpdfCheckPasses(dir.File("copied.pdf"));
  QPDF pdf;
  pdf.processFile(dir.File("copied.pdf").c_str());
  EXPECT_EQ(QPDFPageDocumentHelper(pdf).getAllPages().size(), 2u);
}

// The file's links would send a simple walk round without end. Reading must stop at items it has
// already, and a later edit must save links that no longer loop.
TEST_F(Bookmarks, AnOutlineWhoseLinksLoopIsReadOnce) {
  TempDir dir;
  // B's /Next leads back to A, and B1's /First to B.
  CDocument* doc = OpenBytes(dir, testpdf::Assemble({
                                      "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>",
                                      "<< /Type /Pages /Kids [] /Count 0 >>",
                                      "<< /First 4 0 R /Last 5 0 R /Count 3 >>",
                                      "<< /Title (A) /Parent 3 0 R /Next 5 0 R >>",
                                      "<< /Title (B) /Parent 3 0 R /Prev 4 0 R /Next 4 0 R /First 6 0 R /Count 1 >>",
                                      "<< /Title (B1) /Parent 5 0 R /First 5 0 R /Count 1 >>",
                                  }));
  CBookmark* root = Root(doc);
  // The links back to A and to B are both dropped and the three real items stay. Their number
  // agrees with the /Count of 3 in the file.
  EXPECT_EQ(Describe(root), "(3)[A(0) B(1)[B1(0)]]");
  CSharp_Document_FindBookmark__SWIG_1(doc, host::Bstr(u"none"));
  EXPECT_TRUE(host::Proxies().empty());
  CSharp_Document_FindBookmark__SWIG_1(doc, host::Bstr(u"B1"));
  CBookmark* b1 = host::Expect<CBookmark>(FactoryClass::Bookmark);
  EXPECT_EQ(CSharp_Bookmark_Indent_get(b1), 2);
  {
    kestrel::EngineExceptionFrame frame;
    kestrel::ASErrorCode code = 0;
    char text[128];
    // Two links lead back, but one record is expected: the loop is reported once for the outline,
    // not once for each link.
    ASSERT_EQ(kestrel::binding::PDModel::DocGetRecordedErrorCount(doc->GetPDDoc()), 1);
    ASSERT_EQ(kestrel::binding::PDModel::DocGetRecordedError(doc->GetPDDoc(), 0, &code, text, sizeof text), 1);
    EXPECT_EQ(code, kestrel::kErrOutlineLoop);
    EXPECT_STREQ(text, "The outline links an item it holds already; the link was cut.");
  }
  // An edit writes the links as the index has them, which qpdf then reads.
  CSharp_Bookmark_Open_set(b1, 0);
  NewChild(root, u"C");
  // The root's 4 are A, B, B1 and C. B1 claims a /Count of 1 in the file, but with its only link
  // cut it has no children and shows 0.
  EXPECT_EQ(Describe(root), "(4)[A(0) B(1)[B1(0)] C(0)]");
  Save(doc, dir.File("mended.pdf"));
  ExpectQpdfCheckPasses(dir.File("mended.pdf"));
}

// Opens the same bytes with a budget that just suffices and with one that is an item short, to pin
// down the limit and which item gives way.
TEST_F(Bookmarks, AnOutlineLongerThanItsBudgetIsCutAtIt) {
  TempDir dir;
  const std::string file = testpdf::Assemble({
      "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>",
      "<< /Type /Pages /Kids [] /Count 0 >>",
      "<< /First 4 0 R /Last 6 0 R /Count 3 >>",
      "<< /Title (A) /Parent 3 0 R /Next 5 0 R /First 7 0 R /Count 1 >>",
      "<< /Title (B) /Parent 3 0 R /Prev 4 0 R /Next 6 0 R >>",
      "<< /Title (C) /Parent 3 0 R /Prev 5 0 R >>",
      "<< /Title (A1) /Parent 4 0 R >>",
  });
  // One pass: the budget, the tree expected under it and the number of errors the document
  // records.
  struct Case {
    std::uint64_t items;
    const char* described;
    int errors;
  };
  // The outline has four items. With room for three, A, B and C are kept and A1 is dropped, so
  // siblings are taken before the children of the first one. A then counts 0 whatever its /Count
  // says.
  for (const Case& c : {Case{4, "(4)[A(1)[A1(0)] B(0) C(0)]", 0}, Case{3, "(3)[A(0) B(0) C(0)]", 1}}) {
    // Declared before the document is opened and kept to the end of the pass, so that both opening
    // and walking take place under it.
    const kestrel::test::LoweredBudget budget("OutlineItems", c.items);
    CDocument* doc = OpenBytes(dir, file);
    EXPECT_EQ(Describe(Root(doc)), c.described);
    kestrel::EngineExceptionFrame frame;
    ASSERT_EQ(kestrel::binding::PDModel::DocGetRecordedErrorCount(doc->GetPDDoc()), c.errors);
    // The pass that fits records nothing, so there is no error to fetch.
    if (c.errors == 0) continue;
    kestrel::ASErrorCode code = 0;
    char text[128];
    ASSERT_EQ(kestrel::binding::PDModel::DocGetRecordedError(doc->GetPDDoc(), 0, &code, text, sizeof text), 1);
    EXPECT_EQ(code, kestrel::kErrOutlineTooLong);
  }
}

// Here the outline root sits inside the catalog and has no object number, so the items cannot
// refer to it as their parent.
TEST_F(Bookmarks, ADirectOutlineRootKeepsItsItemsThroughAnEdit) {
  TempDir dir;
  CDocument* doc = OpenBytes(dir, testpdf::Assemble({
                                      "<< /Type /Catalog /Pages 2 0 R /Outlines << /First 3 0 R /Last 3 0 R /Count 1 >> >>",
                                      "<< /Type /Pages /Kids [] /Count 0 >>",
                                      "<< /Title (Kept) >>",
                                  }));
  CBookmark* root = Root(doc);
  EXPECT_EQ(Describe(root), "(1)[Kept(0)]");
  // Reading such a root must not turn it into an object of its own; that is left to the first
  // edit.
  EXPECT_EQ(CSharp_Document_NeedsSave_get(doc), 0u);
  NewChild(root, u"Added");
  Save(doc, dir.File("direct.pdf"));
  // Both the item from the file and the new one are read back by qpdf, so the edit did not replace
  // the old root with an empty one.
  EXPECT_EQ(ReadFile(dir.File("direct.pdf")), "(2)[Kept(0) Added(0)]");
  // The items it had name it as their parent once it is an object.
  QPDF pdf;
  pdf.processFile(dir.File("direct.pdf").c_str());
  QPDFObjectHandle outlines = pdf.getRoot().getKey("/Outlines");
  // A /Parent entry needs an object to refer to, which is why the root must have become one by
  // now.
  ASSERT_TRUE(outlines.isIndirect());
  // The first is the item from the file, the last the one just added, so both old and new links
  // are covered.
  for (const char* key : {"/First", "/Last"}) {
    EXPECT_TRUE(outlines.getKey(key).getKey("/Parent").isSameObjectAs(outlines)) << key;
  }
}

// Unlinked items stay usable and keep their children. This follows one whose child is moved away,
// so that the child must not remain in both places.
TEST_F(Bookmarks, AnItemMovedOutOfAnUnlinkedItemAfterOtherEditsLeavesIt) {
  TempDir dir;
  const std::string file = dir.File("moved.pdf");
  testpdf::Write(file, {});
  CDocument* doc = Open(file);
  CBookmark* root = Root(doc);
  CBookmark* x = NewChild(root, u"X");
  CBookmark* y = NewChild(x, u"Y");
  NewChild(y, u"Z");
  // Takes X out of the tree together with Y and Z; the objects held for them stay valid, unlike
  // after Destroy.
  CSharp_Bookmark_Unlink(x);
  // An edit elsewhere in the document, between the bookmark edits.
  CSharp_new_Page__SWIG_0(doc, 0);
  CSharp_Page_Rotation_set(host::Expect<CPage>(FactoryClass::Page), 90);
  CSharp_Bookmark_AddChild(root, y);
  EXPECT_TRUE(Parent(x) == nullptr);
  EXPECT_TRUE(Same(Parent(y), root));
  EXPECT_TRUE(First(x) == nullptr);
  CSharp_Bookmark_AddChild(root, x);
  ASSERT_TRUE(host::NoPending());
  // New items start closed, so Y shows -1 for its child Z, and the root counts Y and X but not Z.
  EXPECT_EQ(Describe(root), "(2)[Y(-1)[Z(0)] X(0)]");
  // This overload takes no path and writes back to the file the document was opened from, which is
  // why the same file is read next.
  CSharp_Document_Save__SWIG_2(doc, 0);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(ReadFile(file), "(2)[Y(-1)[Z(0)] X(0)]");
  ExpectQpdfCheckPasses(file);
  kestrel::EngineExceptionFrame frame;
  EXPECT_EQ(kestrel::binding::PDModel::DocGetRecordedErrorCount(doc->GetPDDoc()), 0);
}

// Destroying an item must reach objects obtained for it in other ways, and those of its
// descendants too.
TEST_F(Bookmarks, DestroyedItemsFailInEveryObjectThatHoldsThem) {
  TempDir dir;
  CDocument* doc = OpenBytes(dir, FixtureFile());
  CBookmark* root = Root(doc);
  CBookmark* a = First(root);
  // A second object for A, found by title and not by walking, so that more than one holder has to
  // learn of the end of the item.
  CBookmark* again = Find(root, u"A", 1);
  CBookmark* a2 = Last(a);
  CBookmark* b = Next(a);
  CSharp_Bookmark_Destroy(a);
  ASSERT_TRUE(host::NoPending());
  for (CBookmark* gone : {a, again, a2}) {
    CSharp_Bookmark_Title_get(gone);
    host::ExpectPending(Kind::Application, kNoLongerValid);
  }
  EXPECT_TRUE(Same(First(root), b));
  // A, A1 and A2 are gone, which takes the count from 5 to 2: B and C.
  EXPECT_EQ(CSharp_Bookmark_Count_get(root), 2);
  // Destroying the root takes its items; the root stays.
  CSharp_Bookmark_Destroy(root);
  EXPECT_EQ(Describe(root), "(0)");
  // Closing the document disposes every bookmark object.
  CBookmark* fresh = NewChild(root, u"N");
  CSharp_Document_Close(doc);
  for (CBookmark* held : {root, fresh}) {
    CSharp_Bookmark_Title_get(held);
    host::ExpectPending(Kind::Application, kNoLongerValid);
  }
}

// Every read of an item that is gone refuses it as the guard of any call
// does: the first read disposes the object (and what it handed out), and
// later ones refuse it still. Reads of an item that stays are untouched.
TEST_F(Bookmarks, EveryReadOfADestroyedItemDisposesItsObject) {
  using Read = std::function<void(CBookmark*)>;
  // The results are dropped, as only the refusal matters. A new getter of CBookmark belongs in
  // this list, under a name that shows in the failure message.
  const std::vector<std::pair<const char*, Read>> reads = {
      {"Title", [](CBookmark* bm) { CSharp_Bookmark_Title_get(bm); }},
      {"FirstChild", [](CBookmark* bm) { CSharp_Bookmark_FirstChild_get(bm); }},
      {"LastChild", [](CBookmark* bm) { CSharp_Bookmark_LastChild_get(bm); }},
      {"Next", [](CBookmark* bm) { CSharp_Bookmark_Next_get(bm); }},
      {"Previous", [](CBookmark* bm) { CSharp_Bookmark_Previous_get(bm); }},
      {"Parent", [](CBookmark* bm) { CSharp_Bookmark_Parent_get(bm); }},
      {"HasChildren", [](CBookmark* bm) { CSharp_Bookmark_HasChildren(bm); }},
      {"Count", [](CBookmark* bm) { CSharp_Bookmark_Count_get(bm); }},
      {"Indent", [](CBookmark* bm) { CSharp_Bookmark_Indent_get(bm); }},
      {"Flags", [](CBookmark* bm) { CSharp_Bookmark_Flags_get(bm); }},
      {"Open", [](CBookmark* bm) { CSharp_Bookmark_Open_get(bm); }},
      {"IsOpen", [](CBookmark* bm) { CSharp_Bookmark_IsOpen(bm); }},
      {"Color", [](CBookmark* bm) { CSharp_Bookmark_Color_get(bm); }},
  };
  // Each read gets a document of its own because the first refused read disposes the object. A
  // second getter tried on the same one would meet an object already disposed.
  for (const auto& [name, read] : reads) {
    SCOPED_TRACE(name);
    TempDir dir;
    CDocument* doc = OpenBytes(dir, FixtureFile());
    CBookmark* root = Root(doc);
    CBookmark* a = First(root);
    CBookmark* held = Find(root, u"A1", 2);
    CBookmark* other = Find(root, u"C1", 2);
    ASSERT_NE(held, nullptr);
    // Handed out by the held object, so it shows below whether disposing that object reaches its
    // children.
    CSharp_Bookmark_PDFDict_get(held);
    kestrel::CPDFDict* dict = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict);
    // The item goes with its parent, through another object.
    CSharp_Bookmark_Destroy(a);
    ASSERT_TRUE(host::NoPending());
    // The first call to notice that the item is gone; the Destroy went through the object for A,
    // not through this one.
    read(held);
    host::ExpectPending(Kind::Application, kNoLongerValid);
    // A refused read must not hand over an object along with its exception.
    EXPECT_TRUE(host::Proxies().empty());
    CSharp_PDFObject_ID_get(dict);
    host::ExpectPending(Kind::Application, kNoLongerValid);
    read(held);
    host::ExpectPending(Kind::Application, kNoLongerValid);
    // These objects were obtained before the Destroy and belong to another branch, so they must
    // still read as before.
    EXPECT_EQ(Title(other), u"C1");
    EXPECT_EQ(Title(Parent(other)), u"\u03A9\u0438 \U0001F600");
    CSharp_Document_Close(doc);
  }
}

// Calls the methods directly and not the exports, so that the refusal arrives as a C++ exception
// that can be caught and compared.
TEST_F(Bookmarks, ReadsFromAnotherThreadAreRefusedBeforeTheEngine) {
  TempDir dir;
  CDocument* doc = OpenBytes(dir, FixtureFile());
  CBookmark* a = First(Root(doc));
  ASSERT_NE(a, nullptr);
  std::thread([&] {
    // GetNext yields an object that the caller has to delete, hence the delete around a call that
    // is expected to throw first.
    for (const std::function<void()>& read : std::vector<std::function<void()>>{
             [&] { a->GetTitle(); }, [&] { delete a->GetNext(); }, [&] { a->GetCount(); }}) {
      try {
        read();
        // Reached only if the read returned, which means that the thread was not checked.
        ADD_FAILURE() << "read on another thread";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kestrel::framework::kForeignThreadMessage);
      }
    }
  }).join();
  // Back on the owning thread, after the join, the same object must still work.
  EXPECT_EQ(Title(a), u"A");
}

// Walks that come back to the same items again and again, past as many
// items as the handles a walk keeps track of, see every edit at once: made
// through another object of the item, through its dictionary, or by
// destroying items the walk passed before.
TEST_F(Bookmarks, WalksRepeatedOverManyItemsSeeEveryEditAtOnce) {
  CDocument* doc = NewDocument(1);
  CBookmark* root = Root(doc);
  // Titles run from T0 to T2499, so the number in a title is also its index in the expected list
  // until an item is destroyed.
  constexpr int kItems = 2500;
  for (int i = 0; i < kItems; ++i) NewChild(root, u"T" + kestrel::framework::UTF8ToUTF16(std::to_string(i)));
  // Every title in order, each item reached from the one before.
  const auto titles = [&] {
    std::vector<std::u16string> seen;
    // Each step takes a fresh object for the next item, so a full walk goes through thousands of
    // them.
    for (CBookmark* item = First(root); item != nullptr; item = Next(item)) seen.push_back(Title(item));
    return seen;
  };
  std::vector<std::u16string> expected;
  for (int i = 0; i < kItems; ++i) expected.push_back(u"T" + kestrel::framework::UTF8ToUTF16(std::to_string(i)));
  EXPECT_EQ(titles(), expected);
  // The second walk meets items that were read before, which is where a stale remembered value
  // would show.
  EXPECT_EQ(titles(), expected);

  // A title set through one object is read through another at once.
  CBookmark* found = Find(root, u"T1200", 1);
  ASSERT_NE(found, nullptr);
  CSharp_Bookmark_Title_set(found, host::Bstr(u"Set"));
  expected[1200] = u"Set";
  EXPECT_EQ(titles(), expected);
  // The search must see the edit as well: the old title no longer finds the item.
  EXPECT_EQ(Find(root, u"T1200", 1), nullptr);

  // So is one written into the item's dictionary.
  CSharp_Bookmark_PDFDict_get(Find(root, u"T7", 1));
  const CosObj dict = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict)->GetCosObj();
  {
    kestrel::EngineExceptionFrame frame;
    // Writes to the dictionary past the bookmark methods, so nothing tells the bookmark that its
    // title has changed. The 3 is the length of the text.
    Cos::DictPutByText(dict, "Title", Cos::NewString(Cos::ObjGetDoc(dict), 0, "Put", 3));
  }
  expected[7] = u"Put";
  EXPECT_EQ(titles(), expected);
  ASSERT_NE(Find(root, u"Put", 1), nullptr);

  // Destroyed items leave the walk, and the objects that held them fail.
  CBookmark* gone = Find(root, u"T2000", 1);
  // Held across the Destroy, so that its link to T2000 has to be followed anew and lead to T2001.
  CBookmark* before = Find(root, u"T1999", 1);
  CSharp_Bookmark_Destroy(gone);
  ASSERT_TRUE(host::NoPending());
  // Index 2000 still holds T2000, since the earlier edits changed titles but removed no items.
  expected.erase(expected.begin() + 2000);
  EXPECT_EQ(titles(), expected);
  EXPECT_EQ(Title(Next(before)), u"T2001");
  CSharp_Bookmark_Title_get(gone);
  host::ExpectPending(Kind::Application, kNoLongerValid);
  CSharp_Bookmark_Next_get(gone);
  host::ExpectPending(Kind::Application, kNoLongerValid);
  EXPECT_EQ(CSharp_Bookmark_Count_get(root), kItems - 1);
}

// Checks who owns what: the dictionary goes with the bookmark that handed it out, whereas a
// bookmark reached from another one outlives it.
TEST_F(Bookmarks, ObjectsReachedFromABookmarkBelongToTheDocument) {
  CDocument* doc = NewDocument(1);
  CBookmark* root = Root(doc);
  for (const char16_t* title : {u"T0", u"T1", u"T2"}) NewChild(root, title);
  CSharp_Bookmark_FirstChild_get(root);
  auto* first = static_cast<CBookmark*>(host::TakeProxy().object);
  CBookmark* second = Next(first);
  CSharp_Bookmark_PDFDict_get(first);
  kestrel::CPDFDict* dict = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict);
  // Disposing what the first item holds disposes what it handed out, not
  // the items reached from it; nor does letting it go (a finaliser, say).
  CSharp_Bookmark_DisposeChildren(first);
  CSharp_PDFObject_ID_get(dict);
  host::ExpectPending(Kind::Application, kNoLongerValid);
  // Deletes the object, not the outline item, so first must not be used after this. The walk on
  // from second shows that the item's neighbors are intact.
  CSharp_delete_Bookmark(first);
  EXPECT_EQ(Title(second), u"T1");
  EXPECT_EQ(Title(Next(second)), u"T2");
}

// ---- random edits against a model of the tree ----

struct MNode {
  std::u16string title;
  // Closed at first, like a new item in the library; the two must agree or the counts differ in
  // sign.
  bool open = false;
  // Null for the root and for a node that was unlinked or not yet placed.
  MNode* parent = nullptr;
  // In outline order. The pointers do not own the nodes; Model::all does.
  std::vector<MNode*> kids;
  // The library's object for the same item, set once the item has been made there. It stays set
  // after a Destroy, so that the refusal can be tested.
  CBookmark* handle = nullptr;
};

// A plain copy of what the outline should look like, changed in step with the library. Its
// functions check nothing, so the caller must rule out cycles and null parents before it calls
// them.
class Model {
 public:
  MNode* root;
  // Owns every node until the model ends, destroyed ones included. The nodes are held by pointer,
  // so their addresses stay the same while the vector grows.
  std::vector<std::unique_ptr<MNode>> all;
  // Unlinked nodes stay in this list, so later steps can still edit them or put them back.
  std::vector<MNode*> live;  // every node not destroyed, the root first

  Model() {
    all.push_back(std::make_unique<MNode>());
    root = all.back().get();
    root->open = true;
    live.push_back(root);
  }
  // The new node has no parent yet; the caller inserts it or sets the link itself.
  MNode* Make(const std::u16string& title) {
    all.push_back(std::make_unique<MNode>());
    all.back()->title = title;
    live.push_back(all.back().get());
    return all.back().get();
  }
  // Takes the node with its subtree out of its parent's list. For the root or an unlinked node it
  // does nothing.
  static void Detach(MNode* n) {
    if (n->parent == nullptr) return;
    auto& kids = n->parent->kids;
    kids.erase(std::find(kids.begin(), kids.end(), n));
    n->parent = nullptr;
  }
  // The node must have been detached, or it would be in two lists. The index may equal the number
  // of children, which appends.
  static void InsertAt(MNode* n, MNode* parent, std::size_t at) {
    parent->kids.insert(parent->kids.begin() + static_cast<std::ptrdiff_t>(at), n);
    n->parent = parent;
  }
  // The node must have a parent; this is not checked.
  static std::size_t IndexOf(MNode* n) {
    auto& kids = n->parent->kids;
    return static_cast<std::size_t>(std::find(kids.begin(), kids.end(), n) - kids.begin());
  }
  // Climbs from n to the top, starting with n itself, so a node counts as within itself. A null n
  // gives false.
  static bool Within(MNode* n, MNode* top) {
    for (; n != nullptr; n = n->parent) {
      if (n == top) return true;
    }
    return false;
  }
  // Drops the node and its descendants from live only. Call Detach as well, or the parent goes on
  // listing it.
  void Forget(MNode* n) {
    for (MNode* kid : n->kids) Forget(kid);
    live.erase(std::find(live.begin(), live.end(), n));
  }
  // Counts the node itself, so a leaf gives 1.
  static int Size(const MNode* n) {
    int size = 1;
    for (const MNode* kid : n->kids) size += Size(kid);
    return size;
  }
  // The number of rows shown below the node if it is open. A closed child counts 1 and hides the
  // rest: with an open child that has two leaves and a closed child that has one, the result is 3
  // + 1 = 4.
  static int Descendants(const MNode* n) {
    int count = 0;
    for (const MNode* kid : n->kids) count += 1 + (kid->open ? Descendants(kid) : 0);
    return count;
  }
  // Follows the sign rule of /Count: a closed node gives the negative of what opening it would
  // show, so one leaf below it gives -1. The root is not closed and stays positive; a leaf gives 0
  // either way.
  static int Count(const MNode* n, bool isRoot) {
    const int d = Descendants(n);
    return isRoot || n->open ? d : -d;
  }
};

// The model's side of the comparison, in exactly the format of Describe, with the count worked out
// anew from the open states.
std::string Expected(const MNode* n, bool isRoot) {
  std::string text = kestrel::framework::UTF16ToUTF8(n->title) + "(" + std::to_string(Model::Count(n, isRoot)) + ")";
  if (n->kids.empty()) return text;
  text += "[";
  for (std::size_t i = 0; i < n->kids.size(); ++i) text += (i == 0 ? "" : " ") + Expected(n->kids[i], false);
  return text + "]";
}

// What qpdf reads: titles, order, open states and every /Count.
std::string ReadByQpdf(QPDFOutlineObjectHelper& item) {
  std::string text = item.getTitle() + "(" + std::to_string(item.getCount()) + ")";
  // Kept in a named vector because the recursive call takes its item by a reference that is not
  // const.
  std::vector<QPDFOutlineObjectHelper> kids = item.getKids();
  if (kids.empty()) return text;
  text += "[";
  for (std::size_t i = 0; i < kids.size(); ++i) {
    text += (i == 0 ? "" : " ") + ReadByQpdf(kids[i]);
  }
  return text + "]";
}

std::string ReadFile(const std::string& file) {
  QPDF pdf;
  pdf.processFile(file.c_str());
  QPDFOutlineDocumentHelper helper(pdf);
  QPDFObjectHandle outlines = pdf.getRoot().getKey("/Outlines");
  // An absent /Count reads as 0, so an outline without items gives (0), as Describe does.
  const int count = outlines.getKey("/Count").isInteger() ? static_cast<int>(outlines.getKey("/Count").getIntValue()) : 0;
  std::string text = "(" + std::to_string(count) + ")";
  std::vector<QPDFOutlineObjectHelper> top = helper.getTopLevelOutlines();
  if (top.empty()) return text;
  text += "[";
  for (std::size_t i = 0; i < top.size(); ++i) text += (i == 0 ? "" : " ") + ReadByQpdf(top[i]);
  return text + "]";
}

// The parameter chooses how the test saves: false writes a new full file each time, true updates
// the file that was opened.
class RandomEdits : public Bookmarks, public ::testing::WithParamInterface<bool> {
 protected:
  // Gives a copy made by AddSubtree, and everything under it, the handles
  // of the items the library made.
  void Bind(MNode* n, CBookmark* bm) {
    // Walks the model's children and the library's side by side, so both must have the same order.
    // A child too few in the library ends the pairing with a failure.
    n->handle = bm;
    CBookmark* child = First(bm);
    for (MNode* kid : n->kids) {
      ASSERT_NE(child, nullptr);
      Bind(kid, child);
      child = Next(child);
    }
  }
  // Copies titles, open states and order, and sets the parent but does not enter the copy in the
  // parent's list. The caller does that afterwards: the parent may lie inside the source, and the
  // copy would otherwise take in itself.
  MNode* Copy(Model& model, MNode* source, MNode* parent) {
    MNode* copy = model.Make(source->title);
    copy->open = source->open;
    copy->parent = parent;
    for (MNode* kid : source->kids) copy->kids.push_back(Copy(model, kid, copy));
    return copy;
  }
};

// Makes the same random edit in the library and in the model, and after every hundredth step
// compares the model with the live tree and with the saved file.
TEST_P(RandomEdits, KeepLinksAndCountsAsQpdfReadsThem) {
  const bool updates = GetParam();
  TempDir dir;
  const std::string file = dir.File("outline.pdf");
  CDocument* doc = nullptr;
  if (updates) {
    // An update needs a file to go back to, so this variant opens one from disk; the other starts
    // from a new document and has no file yet.
    testpdf::Write(file, {});
    doc = Open(file);
  } else {
    doc = NewDocument(1);
  }
  Model model;
  model.root->handle = Root(doc);
  // A fixed seed gives the same edits on each run, so the step shown in a failure can be reached
  // again.
  std::mt19937 random(45);
  const auto pick = [&](std::size_t from = 0) {
    // With from at 1 the root, which is at index 0, is left out. The list must then hold more than
    // one node, or the remainder is taken by zero.
    return model.live[from + random() % (model.live.size() - from)];
  };
  int made = 0;
  // The running number makes each title unique, so that two items in the wrong order cannot pass
  // unnoticed.
  const auto title = [&] { return u"t\u0416" + kestrel::framework::UTF8ToUTF16(std::to_string(++made)); };
  for (int step = 1; step <= 1000; ++step) {
    SCOPED_TRACE(step);
    // Of the sixteen values, six add a child and one removes items for good, so the tree tends to
    // grow.
    const int op = static_cast<int>(random() % 16);
    MNode* target = pick();
    // With fewer than four nodes a child is added whatever was drawn, so the branches that call
    // pick(1) have something besides the root to choose from.
    if (op <= 3 || op >= 14 || model.live.size() < 4) {  // a new child
      MNode* n = model.Make(title());
      CSharp_Bookmark_CreateNewChild__SWIG_1(target->handle, host::Bstr(n->title));
      n->handle = host::Expect<CBookmark>(FactoryClass::Bookmark);
      Model::InsertAt(n, target, target->kids.size());
    } else if (op == 4 && target->parent != nullptr) {  // a new sibling
      MNode* n = model.Make(title());
      CSharp_Bookmark_CreateNewSibling(target->handle, host::Bstr(n->title));
      n->handle = host::Expect<CBookmark>(FactoryClass::Bookmark);
      // The library puts a new sibling directly after its target, not at the end of the list.
      Model::InsertAt(n, target->parent, Model::IndexOf(target) + 1);
    } else if (op >= 5 && op <= 8) {  // a move
      MNode* moved = pick(1);
      const int where = static_cast<int>(random() % 3);
      // For a sibling the new parent is that of the target, which is null for the root and for
      // unlinked items.
      MNode* parent = where == 0 ? target : target->parent;
      // Leaves out moves that the library refuses, such as one into the moved item's own subtree;
      // those cases have a test of their own.
      if (parent == nullptr || moved == target || Model::Within(parent, moved)) continue;
      if (where == 0) {
        CSharp_Bookmark_AddChild(target->handle, moved->handle);
        Model::Detach(moved);
        Model::InsertAt(moved, target, target->kids.size());
      } else {
        (where == 1 ? CSharp_Bookmark_AddNextSibling : CSharp_Bookmark_AddPreviousSibling)(target->handle, moved->handle);
        // Must come before IndexOf, as it can shift the target. To move M after T in [M, T],
        // detaching leaves [T], T is at 0 and M goes in at 1. With the old index the place would
        // be 2, past the end of the list.
        Model::Detach(moved);
        Model::InsertAt(moved, parent, Model::IndexOf(target) + (where == 1 ? 1 : 0));
      }
    } else if (op == 9) {  // a copy of a subtree, kept small
      MNode* source = pick(1);
      // Copies add whole subtrees at once, so without a limit the tree could multiply in size in a
      // few steps.
      if (Model::Size(source) > 12) continue;
      const std::u16string text = title();
      CSharp_Bookmark_AddSubtree(target->handle, source->handle, host::Bstr(text));
      MNode* copy = Copy(model, source, target);
      copy->title = text;
      // Entered only now that the copy is complete, since the target may be the source or one of
      // its descendants.
      target->kids.push_back(copy);
      CBookmark* last = Last(target->handle);
      ASSERT_NE(last, nullptr);
      // AddSubtree hands over no objects for the items it made, so they are found by walking from
      // the last child; later steps need a handle on each node.
      Bind(copy, last);
    } else if (op == 10 || op == 11) {  // open or close
      const bool open = random() % 2 == 0;
      CSharp_Bookmark_Open_set(target->handle, open ? 1 : 0);
      // The call is made for the root too, but it is expected to have no effect there, so the
      // model's root stays open.
      if (target != model.root) target->open = open;
    } else if (op == 12 && target != model.root) {  // out of the tree
      // The item leaves the tree but not the live list, so a later move may bring it back with its
      // children.
      CSharp_Bookmark_Unlink(target->handle);
      Model::Detach(target);
    } else if (op == 13 && target != model.root) {  // destroyed
      CSharp_Bookmark_Destroy(target->handle);
      Model::Detach(target);
      model.Forget(target);
      // The model node outlives the item, so its handle is still there to show that a read fails.
      // Collecting the exception also clears the way for the NoPending check below.
      CSharp_Bookmark_Count_get(target->handle);
      host::ExpectPending(Kind::Application, kNoLongerValid);
    }
    ASSERT_TRUE(host::NoPending());
    if (step % 100 != 0) continue;
    // One text from the model serves for the live tree, for qpdf's reading and, after a full save,
    // for the reopened document.
    const std::string expected = Expected(model.root, true);
    ASSERT_EQ(Describe(model.root->handle), expected);
    if (updates) {
      // Each round writes to the same file again, so later rounds test an update on top of earlier
      // ones.
      CSharp_Document_Save__SWIG_2(doc, 0);
      ASSERT_TRUE(host::NoPending());
      ASSERT_EQ(ReadFile(file), expected);
    } else {
      Save(doc, file);
      ASSERT_EQ(ReadFile(file), expected);
      CDocument* reopened = Open(file);
      EXPECT_EQ(Describe(Root(reopened)), expected);
      // Closed before the next round writes to the same path again.
      CSharp_Document_Close(reopened);
    }
    ExpectQpdfCheckPasses(file);
  }
}

// Names the two variants in the test output: FullSaves for false, Updates for true.
INSTANTIATE_TEST_SUITE_P(Saves, RandomEdits, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Updates" : "FullSaves"; });

// ---- edits of destinations found by name ----

TEST_F(Bookmarks, AnEditOfADestinationFoundByNameSurvivesAnUpdate) {
  TempDir dir;
  // The tree's leaf keeps its entries in an array of its own.
  const std::string file = dir.File("named.pdf");
  // The bookmark refers to its destination as m, which lies within the leaf's limits a to z. The
  // leaf is object 6 and merely points to the array, object 9, so an update must write that array
  // and not just the leaf.
  testpdf::Store(file, testpdf::Assemble({
                           "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 5 0 R >> /Outlines 7 0 R >>",
                           "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                           "<< /Kids [6 0 R] >>",
                           "<< /Limits [(a) (z)] /Names 9 0 R >>",
                           "<< /First 8 0 R /Last 8 0 R /Count 1 >>",
                           "<< /Title (Go) /Parent 7 0 R /A << /S /GoTo /D (m) >> >>",
                           "[(a) [3 0 R /Fit] (m) [3 0 R /FitH 100] (z) [4 0 R /Fit]]",
                       }));
  CDocument* doc = Open(file);
  CSharp_Document_FindBookmark__SWIG_1(doc, host::Bstr(u"Go"));
  CBookmark* bm = host::Expect<CBookmark>(FactoryClass::Bookmark);
  CSharp_Bookmark_ViewDestination_get(bm);
  CViewDestination* dest = host::Expect<CViewDestination>(FactoryClass::ViewDestination);
  // Changes the shared entry behind the name; the bookmark itself goes on naming m.
  CSharp_ViewDestination_PageNumber_set(dest, 1);
  CSharp_ViewDestination_FitType_set(dest, host::Bstr(u"FitB"));
  CSharp_Document_Save__SWIG_2(doc, 0);
  ASSERT_TRUE(host::NoPending());
  QPDF pdf;
  pdf.processFile(file.c_str());
  QPDFObjectHandle names = pdf.getObjectByID(9, 0);
  ASSERT_TRUE(names.isArray());
  // The array alternates keys and values, so index 3 is the value for m, the second key. Page
  // number 1 is the second page, object 4.
  EXPECT_EQ(names.getArrayItem(3).getArrayItem(0).getObjGen(), QPDFObjGen(4, 0));
  EXPECT_EQ(names.getArrayItem(3).getArrayItem(1).unparse(), "/FitB");
  ExpectQpdfCheckPasses(file);
}

// Follows an action made up from a plain /Dest: reading it leaves the file alone, and editing it
// has to turn the item's entry into a real action.
TEST_F(Bookmarks, AnEditThroughTheActionOfADestinationIsKept) {
  TempDir dir;
  const std::string file = dir.File("dest.pdf");
  testpdf::Store(file, FixtureFile());
  const std::string before = testpdf::Read(file);
  CDocument* doc = Open(file);
  CBookmark* a = First(Root(doc));
  // Reading hands out one action again and again, and writes nothing.
  CSharp_Bookmark_Action_get(a);
  auto* goTo = host::Expect<kestrel::CGoToAction>(FactoryClass::GoToAction);
  CSharp_Bookmark_Action_get(a);
  auto* again = host::Expect<kestrel::CGoToAction>(FactoryClass::GoToAction);
  // The comparison works on the base class, so both objects are converted first. They are equal
  // although each read handed one over.
  EXPECT_EQ(CSharp_Action_SameTypeEquals(CSharp_GoToActionUpcast(goTo), CSharp_GoToActionUpcast(again)), 1u);
  EXPECT_EQ(CSharp_Document_NeedsSave_get(doc), 0u);
  CSharp_Document_Save__SWIG_2(doc, 0);
  ASSERT_TRUE(host::NoPending());
  // Byte for byte the same, so an update with no edits adds nothing to the file.
  EXPECT_EQ(testpdf::Read(file), before);

  // The item has no /A yet, so there is no dictionary of an action to write to; the edit must find
  // its way back to the item.
  CSharp_GoToAction_Destination_set(goTo, NewDest(doc, 0, u"FitB", CRect(0, 0, 0, 0), kNull));
  ASSERT_TRUE(host::NoPending());
  CSharp_Bookmark_ViewDestination_get(a);
  EXPECT_EQ(Navigation::Describe(ArrayOf(host::Expect<CViewDestination>(FactoryClass::ViewDestination)), doc), "[p0 /FitB]");
  CSharp_Document_Save__SWIG_2(doc, 0);  // an update
  ASSERT_TRUE(host::NoPending());
  ExpectQpdfCheckPasses(file);
  {
    QPDF pdf;
    pdf.processFile(file.c_str());
    QPDFObjectHandle item = pdf.getObjectByID(5, 0);
    // The item is object 5. The new destination now sits in /A, and the old entry must be gone, or
    // the item would have two.
    EXPECT_FALSE(item.hasKey("/Dest"));
    EXPECT_EQ(item.getKey("/A").getKey("/D").getArrayItem(1).unparse(), "/FitB");
  }
  CDocument* reopened = Open(file);
  CSharp_Bookmark_ViewDestination_get(First(Root(reopened)));
  EXPECT_EQ(Navigation::Describe(ArrayOf(host::Expect<CViewDestination>(FactoryClass::ViewDestination)), reopened), "[p0 /FitB]");

  // An action read before the item's destination was removed is no longer
  // the item's: an edit through it does not bring it back.
  CDocument* other = OpenBytes(dir, FixtureFile(), "other.pdf");
  CBookmark* item = First(Root(other));
  CSharp_Bookmark_Action_get(item);
  auto* stale = host::Expect<kestrel::CGoToAction>(FactoryClass::GoToAction);
  CSharp_Bookmark_Action_set(item, nullptr);
  CSharp_GoToAction_Destination_set(stale, NewDest(other, 0, u"FitB", CRect(0, 0, 0, 0), kNull));
  // The edit of the stale action itself is not an error; it simply no longer reaches the item.
  ASSERT_TRUE(host::NoPending());
  CSharp_Bookmark_Action_get(item);
  EXPECT_TRUE(host::Proxies().empty());
}

// Link comes before Page, and its action has a /Next chain of its own, so there may be copied
// objects to take back by the time Page's destination is refused.
TEST_F(Bookmarks, ASubtreeThatCannotBeCopiedWholeLeavesTheDocumentAsItWas) {
  TempDir dir;
  // Link's action copies; Page's destination names a page not copied here.
  CDocument* source = OpenBytes(dir, testpdf::Assemble({
                                         "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
                                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                                         "<< /Type /Outlines /First 5 0 R /Last 5 0 R /Count 3 >>",
                                         "<< /Title (Top) /Parent 4 0 R /First 6 0 R /Last 7 0 R /Count 2 >>",
                                         "<< /Title (Link) /Parent 5 0 R /Next 7 0 R /A 8 0 R >>",
                                         "<< /Title (Page) /Parent 5 0 R /Prev 6 0 R /Dest [3 0 R /Fit] >>",
                                         "<< /S /URI /URI (http://example.org/) /Next 9 0 R >>",
                                         "<< /S /URI /URI (http://example.org/next) >>",
                                     }),
                                 "source.pdf");
  const std::string file = dir.File("target.pdf");
  testpdf::Store(file, FixtureFile());
  const std::string before = testpdf::Read(file);
  CDocument* doc = Open(file);
  CBookmark* root = Root(doc);
  const std::string outline = Describe(root);
  CSharp_Bookmark_AddSubtree(root, First(Root(source)), host::Bstr(u"Copy"));
  ExpectEngineError(kestrel::kErrForeignPage);
  // The tree, the changed mark and the bytes of an update are checked in turn, since objects left
  // behind would not show in the tree alone.
  EXPECT_EQ(Describe(root), outline);
  EXPECT_EQ(CSharp_Document_NeedsSave_get(doc), 0u);
  CSharp_Document_Save__SWIG_2(doc, 0);  // an update: nothing to write
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(testpdf::Read(file), before);
  // Another edit writes only itself.
  CSharp_Bookmark_Title_set(First(root), host::Bstr(u"A'"));
  CSharp_Document_Save__SWIG_2(doc, 0);
  ASSERT_TRUE(host::NoPending());
  ExpectQpdfCheckPasses(file);
  QPDF pdf;
  pdf.processFile(file.c_str());
  // The ten objects of the fixture. The new title rewrites object 5 under its old number, so a
  // higher count would mean that objects of the failed copy were written too.
  EXPECT_EQ(pdf.getObjectCount(), 10u);
}

}  // namespace
}  // namespace navtest
