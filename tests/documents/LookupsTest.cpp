// Document lookups through the exports: the catalog, objects by number,
// the walk of every indirect object and the document's name trees.
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/include/KestrelErrors.h"
#include "model/documents/DocumentExports.h"
#include "model/documents/DocumentLabelsExports.h"
#include "model/framework/Strings.h"
#include "model/interop/CallbackExports.h"
#include "model/interop/LibraryExports.h"
#include "model/objects/NameTree.h"
#include "model/objects/NameTreeExports.h"
#include "model/objects/PDFContainerExports.h"
#include "model/objects/PDFDict.h"
#include "model/objects/PDFObjectExports.h"
#include "model/objects/PDFScalarExports.h"
#include "model/objects/PDFScalars.h"
#include "model/objects/PDFString.h"
#include "model/objects/PDFStringExports.h"
#include "tests/host/Delegates.h"
#include "tests/host/Host.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"

namespace {

using host::Delegate;
using host::Kind;
using kestrel::CDocument;
using kestrel::CNameTree;
using kestrel::CPDFDict;
using kestrel::CPDFObject;
using kestrel::CPDFString;
using kestrel::interop::FactoryClass;
using Visit = Delegate<std::uint32_t(CPDFObject*, CPDFObject*)>;

// A file of two pages, an array, a number and a stream, its objects packed
// into object streams when asked.
void WriteObjects(const std::string& file, bool objectStreams) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFPageDocumentHelper pages(pdf);
  for (int i = 0; i < 2; ++i) {
    pages.addPage(pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] >>")), false);
  }
  QPDFObjectHandle extra = QPDFObjectHandle::newDictionary();
  // The array and the number are made indirect so that each has an object number to look up. A
  // stream made by newStream is indirect already, so /Stream needs no such call.
  extra.replaceKey("/Array", pdf.makeIndirectObject(QPDFObjectHandle::parse("[1 2 3]")));
  extra.replaceKey("/Number", pdf.makeIndirectObject(QPDFObjectHandle::newInteger(42)));
  extra.replaceKey("/Stream", QPDFObjectHandle::newStream(&pdf, "data"));
  // The catalog must reach /Extra, since qpdf's writer leaves out objects that nothing refers to.
  pdf.getRoot().replaceKey("/Extra", pdf.makeIndirectObject(extra));
  QPDFWriter writer(pdf, file.c_str());
  // A static ID keeps the file's /ID the same from run to run.
  writer.setStaticID(true);
  if (objectStreams) writer.setObjectStreamMode(qpdf_o_generate);
  writer.write();
}

// The object numbers of a file as qpdf reads them, without the streams
// that only carry its structure.
std::set<int> QpdfObjects(const std::string& file) {
  QPDF pdf;
  pdf.processFile(file.c_str());
  std::set<int> out;
  for (QPDFObjectHandle& object : pdf.getAllObjects()) {
    if (object.isNull()) continue;
    if (object.isStream()) {
      QPDFObjectHandle type = object.getDict().getKey("/Type");
      // The type is checked as a name before getName is asked for, because a stream may have no
      // /Type: the "data" stream of WriteObjects has none, gets a null here and stays in the set.
      // Object streams and cross-reference streams have numbers of their own, but the walk is not
      // expected to visit them.
      if (type.isName() && (type.getName() == "/ObjStm" || type.getName() == "/XRef")) continue;
    }
    out.insert(object.getObjectID());
  }
  return out;
}

// Fixture for documents driven through the exports. An export that makes an object hands it to the
// host as a proxy, and the helpers take that proxy out again right after the call, so that the
// next call's proxy is not mixed up with it.
class Lookups : public kestrel::test::LibraryTest {
 protected:
  CDocument* Open(const std::string& path) {
    CSharp_new_Document__SWIG_1(host::Bstr(kestrel::framework::UTF8ToUTF16(path)));
    return host::Expect<CDocument>(FactoryClass::Document);
  }
  CDocument* OpenObjects(const std::string& name, bool objectStreams) {
    const std::string file = dir.File(name + ".pdf");
    WriteObjects(file, objectStreams);
    return Open(file);
  }
  void Save(CDocument* doc, const std::string& file, int flags = 1) {
    // A failed ASSERT here returns from Save alone; the calling test still runs on.
    CSharp_Document_Save__SWIG_0(doc, flags, host::Bstr(kestrel::framework::UTF8ToUTF16(file)));
    ASSERT_TRUE(host::NoPending());
  }
  // The object of a number, or null when nothing was handed over.
  static std::unique_ptr<CPDFObject> Find(CDocument* doc, int number) {
    CSharp_Document_FindPDFObjectByID(doc, number);
    // Null by itself does not tell a null object from a failed call, so tests that expect null
    // check NoPending straight afterwards. lastClass keeps its former value on this path and means
    // something only after a lookup that found an object.
    if (host::Proxies().empty()) return nullptr;
    const host::Proxy proxy = host::TakeProxy();
    // The proxy must own its object, because the unique_ptr returned below deletes it.
    EXPECT_EQ(proxy.owned, 1);
    lastClass = proxy.cls;
    return std::unique_ptr<CPDFObject>(static_cast<CPDFObject*>(proxy.object));
  }
  // The numbers the walk visits, each as often as it is visited.
  static std::vector<int> Walk(CDocument* doc, const std::function<bool(CPDFObject*)>& each = nullptr) {
    CSharp_new_PDFObjectEnumProc();
    auto* proc = host::Expect<kestrel::CPDFObjectEnumProc>(FactoryClass::PDFObjectEnumProc);
    std::vector<int> seen;
    // The callback captures locals of this call by reference, so the procedure must not run again
    // once Walk has returned. Every walk makes a procedure of its own.
    Visit visit([&](CPDFObject* object, CPDFObject* second) {
      EXPECT_EQ(second, nullptr);
      // The number is read before the caller's function runs, since that function may destroy the
      // object in the document.
      seen.push_back(CSharp_PDFObject_ID_get(object));
      const bool more = each ? each(object) : true;
      // The callback owns the wrapper it is handed. Deleting it leaves the document's object in
      // place, unlike CSharp_PDFObject_Destroy.
      CSharp_delete_PDFObject(object);
      // Nonzero asks for the next object and 0 stops. The walk's own result, kept in walked, is 1
      // after a full walk and 0 after a stopped one.
      return more ? 1u : 0u;
    });
    CSharp_PDFObjectEnumProc_director_connect(proc, visit);
    walked = CSharp_Document_EnumIndirectPDFObjects(doc, proc);
    EXPECT_TRUE(host::NoPending());
    return seen;
  }
  // Serves both the get and the create export, which share a signature. As nothing may be pending,
  // a null result means that the document has no such tree.
  static CNameTree* Tree(CDocument* doc, int (*call)(CDocument*, win::BSTR), const char16_t* name) {
    call(doc, host::Bstr(name));
    EXPECT_TRUE(host::NoPending());
    if (host::Proxies().empty()) return nullptr;
    return host::Expect<CNameTree>(FactoryClass::NameTree);
  }
  // Makes strings for the trees' values as well as their keys.
  CPDFString* Key(CDocument* doc, const std::u16string& text) {
    CSharp_new_PDFString__SWIG_4(host::Bstr(text), doc, 0, 0);
    return host::Expect<CPDFString>(FactoryClass::PDFString);
  }

  testpdf::TempDir dir;
  // Static because Find and Walk are. Both values outlive a test, so read them right after the
  // call that sets them.
  static inline FactoryClass lastClass = FactoryClass::PDFObject;
  static inline unsigned int walked = 0;
};

TEST_F(Lookups, RootAndObjectsByNumber) {
  CDocument* doc = OpenObjects("numbers", false);
  CSharp_Document_Root_get(doc);
  auto* first = host::Expect<CPDFDict>(FactoryClass::PDFDict);
  CSharp_Document_Root_get(doc);
  auto* second = host::Expect<CPDFDict>(FactoryClass::PDFDict);
  // Each get makes a new wrapper, but both wrappers stand for the same catalog object.
  EXPECT_NE(first, second);
  EXPECT_EQ(first->GetCosObj().a, second->GetCosObj().a);
  EXPECT_EQ(first->GetCosObj().b, second->GetCosObj().b);

  // Each number gives its object as the class of its type.
  QPDF pdf;
  // The numbers are read back from the written file, because the writer numbers objects anew and
  // those given in WriteObjects need not hold.
  pdf.processFile(dir.File("numbers.pdf").c_str());
  const int catalog = pdf.getRoot().getObjectID();
  const int array = pdf.getRoot().getKey("/Extra").getKey("/Array").getObjectID();
  const int number = pdf.getRoot().getKey("/Extra").getKey("/Number").getObjectID();
  const int stream = pdf.getRoot().getKey("/Extra").getKey("/Stream").getObjectID();
  const struct {
    int id;
    FactoryClass cls;
  } cases[] = {{catalog, FactoryClass::PDFDict},
               {array, FactoryClass::PDFArray},
               {number, FactoryClass::PDFInteger},
               {stream, FactoryClass::PDFStream}};
  for (const auto& c : cases) {
    std::unique_ptr<CPDFObject> object = Find(doc, c.id);
    ASSERT_NE(object, nullptr) << c.id;
    EXPECT_EQ(lastClass, c.cls) << c.id;
    EXPECT_EQ(CSharp_PDFObject_ID_get(object.get()), c.id);
  }
  // A deleted object reads as null: nothing is handed over.
  std::unique_ptr<CPDFObject> doomed = Find(doc, number);
  // Destroy removes the number from the document while doomed still owns its wrapper, which is
  // freed at the end of the test.
  CSharp_PDFObject_Destroy(doomed.get());
  EXPECT_EQ(Find(doc, number), nullptr);
  EXPECT_TRUE(host::NoPending());
  // Numbers outside the cross-reference table are range errors.
  for (const int outside : {0, -1, static_cast<int>(pdf.getObjectCount()) + 1, 0x7fffffff}) {
    CSharp_Document_FindPDFObjectByID(doc, outside);
    const std::vector<host::Pending> pending = host::TakePending();
    ASSERT_EQ(pending.size(), 1u) << outside;
    EXPECT_EQ(pending[0].kind, Kind::Library);
    EXPECT_EQ(pending[0].code, kestrel::kErrCosRange);
  }
  // A number the cross-reference table lists as free reads as null too.
  const std::string gap = dir.File("gap.pdf");
  {
    std::string bytes = "%PDF-1.4\n";
    const char* objects[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] >>", nullptr, "(after the gap)"};
    std::vector<std::size_t> offsets;
    for (int i = 0; i < 5; ++i) {
      // An offset is stored for the gap too, so that offsets[i] stays in step with object i + 1.
      // The first is 9, the length of the header line.
      offsets.push_back(bytes.size());
      if (objects[i] != nullptr) bytes += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = bytes.size();
    // Six entries, 0 to 5. Entry 0 names 4 as the next free object and entry 4 points back to 0,
    // which closes the free list.
    bytes += "xref\n0 6\n0000000004 65535 f \n";
    for (int i = 0; i < 5; ++i) {
      char line[32];
      // Each entry must be exactly 20 bytes, hence the space before the newline. The free format
      // uses no argument, and printf ignores the offset passed with it.
      std::snprintf(line, sizeof line, objects[i] != nullptr ? "%010zu 00000 n \n" : "0000000000 00001 f \n",
                    offsets[static_cast<std::size_t>(i)]);
      bytes += line;
    }
    bytes += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    // Binary mode keeps each newline one byte, as the offsets assume. The temporary stream closes
    // at the end of this statement, so the file is complete before it is opened.
    std::ofstream(gap, std::ios::binary) << bytes;
  }
  CDocument* gapped = Open(gap);
  EXPECT_EQ(Find(gapped, 4), nullptr);
  EXPECT_TRUE(host::NoPending());
  // The gap must not hide the objects after it.
  ASSERT_NE(Find(gapped, 5), nullptr);
  EXPECT_EQ(lastClass, FactoryClass::PDFString);
  CSharp_Document_FindPDFObjectByID(nullptr, 1);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CDocument const *");
}

TEST_F(Lookups, TheWalkVisitsEachObjectOnce) {
  for (const bool objectStreams : {false, true}) {
    SCOPED_TRACE(objectStreams);
    const std::string name = objectStreams ? "packed" : "plain";
    CDocument* doc = OpenObjects(name, objectStreams);
    const std::set<int> expected = QpdfObjects(dir.File(name + ".pdf"));
    const std::vector<int> seen = Walk(doc);
    EXPECT_EQ(walked, 1u);
    EXPECT_EQ(std::set<int>(seen.begin(), seen.end()), expected);
    // The sets above would be equal even if an object came twice; comparing the sizes rules that
    // out.
    EXPECT_EQ(seen.size(), expected.size());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    // A false answer stops the walk.
    EXPECT_EQ(Walk(doc, [](CPDFObject*) { return false; }).size(), 1u);
    EXPECT_EQ(walked, 0u);

    // A procedure that edits the document: each object is still visited
    // once; the objects it makes come in the next walk, the ones it
    // destroys are gone from it.
    int made = 0;
    const std::vector<int> edited = Walk(doc, [&](CPDFObject* object) {
      // The file's one indirect integer is the 42 of WriteObjects. The new integers would match
      // this test too, so a walk that reached them would destroy them and keep making more.
      if (dynamic_cast<kestrel::CPDFInteger*>(object) != nullptr) CSharp_PDFObject_Destroy(object);
      CSharp_new_PDFInteger__SWIG_0(7, doc, 1);
      // Takes the new proxy from the host and deletes just the wrapper; the integer stays in the
      // document.
      CSharp_delete_PDFObject(static_cast<CPDFObject*>(host::TakeProxy().object));
      ++made;
      return true;
    });
    EXPECT_EQ(edited, seen);
    const std::vector<int> after = Walk(doc);
    // With eight objects, one destroyed and one made on each of eight visits, the next walk sees 8
    // - 1 + 8 = 15.
    EXPECT_EQ(after.size(), expected.size() - 1 + static_cast<std::size_t>(made));
    EXPECT_EQ(std::set<int>(after.begin(), after.end()).size(), after.size());
    CSharp_Document_Close(doc);
  }
  // A procedure that closes the document ends the walk with one error.
  CDocument* closing = OpenObjects("closing", true);
  CSharp_new_PDFObjectEnumProc();
  auto* proc = host::Expect<kestrel::CPDFObjectEnumProc>(FactoryClass::PDFObjectEnumProc);
  int calls = 0;
  // Walk is not used here because it expects no pending error. The callback answers 1, so it is
  // the closing that ends the walk and not the answer. The wrapper is deleted while its document
  // is still open.
  Visit close([&](CPDFObject* object, CPDFObject*) {
    ++calls;
    CSharp_delete_PDFObject(object);
    CSharp_Document_Close(closing);
    return 1u;
  });
  CSharp_PDFObjectEnumProc_director_connect(proc, close);
  EXPECT_EQ(CSharp_Document_EnumIndirectPDFObjects(closing, proc), 0u);
  EXPECT_EQ(calls, 1);
  const std::vector<host::Pending> pending = host::TakePending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_NE(pending[0].message.find("no longer valid"), std::string::npos) << pending[0].message;

  CSharp_new_Document__SWIG_0();
  CDocument* doc = host::Expect<CDocument>(FactoryClass::Document);
  CSharp_Document_EnumIndirectPDFObjects(doc, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CPDFObjectEnumProc & type is null");
}

TEST_F(Lookups, NameTreesThroughSaves) {
  const std::string file = dir.File("trees.pdf");
  WriteObjects(file, false);
  CDocument* doc = Open(file);
  EXPECT_EQ(Tree(doc, CSharp_Document_GetNameTree, u"EmbeddedFiles"), nullptr);
  CNameTree* made = Tree(doc, CSharp_Document_CreateNameTree, u"EmbeddedFiles");
  ASSERT_NE(made, nullptr);
  // The two Key calls may run in either order, but each takes its own proxy before the other
  // starts.
  CSharp_NameTree_Put(made, Key(doc, u"one"), Key(doc, u"value"));
  ASSERT_TRUE(host::NoPending());
  // Created again, the tree keeps its entries.
  CNameTree* again = Tree(doc, CSharp_Document_CreateNameTree, u"EmbeddedFiles");
  ASSERT_NE(again, nullptr);
  CSharp_NameTree_Get(again, Key(doc, u"one"));
  EXPECT_NE(host::Expect<CPDFString>(FactoryClass::PDFString), nullptr);
  // This tree stays empty. It is there so that /Names still holds a tree when EmbeddedFiles is
  // removed further down.
  Tree(doc, CSharp_Document_CreateNameTree, u"Dests");

  const std::string saved = dir.File("trees-saved.pdf");
  Save(doc, saved);
  CSharp_Document_Close(doc);
  {
    QPDF pdf;
    pdf.processFile(saved.c_str());
    QPDFObjectHandle names = pdf.getRoot().getKey("/Names");
    ASSERT_TRUE(names.isDictionary());
    EXPECT_TRUE(names.getKey("/EmbeddedFiles").isIndirect());
    EXPECT_TRUE(names.getKey("/Dests").isDictionary());
  }
  CDocument* reopened = Open(saved);
  CNameTree* found = Tree(reopened, CSharp_Document_GetNameTree, u"EmbeddedFiles");
  ASSERT_NE(found, nullptr);
  CSharp_NameTree_Get(found, Key(reopened, u"one"));
  EXPECT_NE(host::Expect<CPDFString>(FactoryClass::PDFString), nullptr);

  // Removed: gone at once, and /Names with the last tree.
  CSharp_Document_RemoveNameTree(reopened, host::Bstr(u"EmbeddedFiles"));
  CSharp_Document_RemoveNameTree(reopened, host::Bstr(u"EmbeddedFiles"));  // none left: nothing to do
  EXPECT_TRUE(host::NoPending());
  EXPECT_EQ(Tree(reopened, CSharp_Document_GetNameTree, u"EmbeddedFiles"), nullptr);
  EXPECT_NE(Tree(reopened, CSharp_Document_GetNameTree, u"Dests"), nullptr);
  CSharp_Document_RemoveNameTree(reopened, host::Bstr(u"Dests"));
  const std::string removed = dir.File("trees-removed.pdf");
  Save(reopened, removed);
  {
    QPDF pdf;
    pdf.processFile(removed.c_str());
    EXPECT_FALSE(pdf.getRoot().hasKey("/Names"));
  }
  CDocument* last = Open(removed);
  EXPECT_EQ(Tree(last, CSharp_Document_GetNameTree, u"EmbeddedFiles"), nullptr);

  // An update appended to the file keeps a new tree.
  CNameTree* updated = Tree(last, CSharp_Document_CreateNameTree, u"JavaScript");
  CSharp_NameTree_Put(updated, Key(last, u"k"), Key(last, u"v"));
  // This overload takes no path: it writes to the file the document was opened from, and flags of
  // 0 ask for an update where Save's default of 1 writes the file in full.
  CSharp_Document_Save__SWIG_2(last, 0);
  ASSERT_TRUE(host::NoPending());
  CSharp_Document_Close(last);
  CDocument* appended = Open(removed);
  CNameTree* kept = Tree(appended, CSharp_Document_GetNameTree, u"JavaScript");
  ASSERT_NE(kept, nullptr);
  CSharp_NameTree_Get(kept, Key(appended, u"k"));
  EXPECT_NE(host::Expect<CPDFString>(FactoryClass::PDFString), nullptr);

  // Null arguments.
  CSharp_Document_GetNameTree(appended, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  CSharp_Document_CreateNameTree(nullptr, host::Bstr(u"Dests"));
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CDocument *");
}

}  // namespace
