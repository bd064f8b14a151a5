// Updates appended to a document's file: each kind of edit writes exactly
// the objects it changed, after the file's own bytes, and the file reads
// back clean with the edit.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelSysFontTestHooks.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/documents/DocumentExports.h"
#include "model/documents/DocumentPropertiesExports.h"
#include "model/documents/PageExports.h"
#include "model/framework/Strings.h"
#include "model/interop/LibraryExports.h"
#include "model/objects/PDFContainerExports.h"
#include "model/objects/PDFObjectExports.h"
#include "model/objects/PDFStreamExports.h"
#include "tests/host/Host.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"
#include "tests/support/TestStreams.h"

namespace {

using kestrel::CDocument;
using kestrel::CosObj;
using kestrel::interop::FactoryClass;
namespace Cos = kestrel::binding::Cos;
namespace PDModel = kestrel::binding::PDModel;

std::u16string Wide(const std::string& text) { return kestrel::framework::UTF8ToUTF16(text); }

// Four pages, each with a direct resource dictionary and a content stream
// of its own; the first has an annotation. The catalog holds a name tree,
// a dictionary of its own (/Extra) and a stream without data (/Empty).
void WriteFixture(const std::string& file, bool objectStreams) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFPageDocumentHelper pages(pdf);
  // The font is one indirect object that the four pages refer to, whereas the dictionaries leading
  // to it are direct and so part of each page's object.
  QPDFObjectHandle font =
      pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
  for (int i = 0; i < 4; ++i) {
    // /Index counts from 0 and names the page for good: after a move or a deletion it tells which
    // page of the fixture now stands at a position.
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << >> >> /Index " + std::to_string(i) + " >>"));
    page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
    // A stream is an object with its own number, so replacing its data should change that object
    // and not the page, which merely refers to it.
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "BT /F1 9 Tf (page " + std::to_string(i) + ") Tj ET\n"));
    if (i == 0) {
      QPDFObjectHandle annotation =
          pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] >>"));
      page.replaceKey("/Annots", QPDFObjectHandle::newArray({annotation}));
    }
    pages.addPage(page, false);
  }
  QPDFObjectHandle root = pdf.getRoot();
  QPDFObjectHandle tree = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Names [ (a) 1 (b) 2 ] >>"));
  root.replaceKey("/Names", QPDFObjectHandle::parse("<< >>"));
  root.getKey("/Names").replaceKey("/Dests", tree);
  root.replaceKey("/Extra", pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Kind /Extra >>")));
  root.replaceKey("/Empty", QPDFObjectHandle::newStream(&pdf, ""));
  QPDFWriter writer(pdf, file.c_str());
  // A static ID makes the fixture the same on each run, and uncompressed streams keep the page
  // contents readable in the file. With object streams the writer also has to use a
  // cross-reference stream, which is what the tests for such files rely on.
  writer.setStaticID(true);
  writer.setCompressStreams(false);
  if (objectStreams) writer.setObjectStreamMode(qpdf_o_generate);
  writer.write();
}

// What an update appended: the objects it defines (without its own
// cross-reference stream), the free entries of its table, and whether that
// table is a stream.
struct Section {
  std::set<int> objects;
  std::set<int> freed;
  bool stream = false;
  int streamNumber = 0;  // the cross-reference stream's, when there is one
};
Section Appended(const std::string& before, const std::string& after) {
  Section section;
  // Only the length of before is used: the caller has to check that after really begins with it.
  // An after shorter than before would make substr throw.
  const std::string text = after.substr(before.size());
  // Object headers are matched at the start of a line or of the appended text, since the section
  // may begin with one directly. The second group is the object's number; the generation is
  // matched but not kept.
  static const std::regex header("(^|\\n)(\\d+) (\\d+) obj\\n");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), header); it != std::sregex_iterator(); ++it) {
    const std::size_t at = static_cast<std::size_t>(it->position(0));
    const std::string body = text.substr(at, text.find("endobj", at) - at);
    // The cross-reference stream is itself a numbered object. Keeping it out of objects lets a
    // test compare that set with exactly what was edited.
    if (body.find("/Type /XRef") != std::string::npos) {
      section.stream = true;
      section.streamNumber = std::stoi((*it)[2].str());
    } else {
      section.objects.insert(std::stoi((*it)[2].str()));
    }
  }
  // The newline before the word keeps "startxref" from matching, as there the letters before
  // "xref" are no line break. A table that opens the section has no newline before it, hence the
  // separate test at position 0.
  const std::size_t table = text.compare(0, 5, "xref\n") == 0 ? 0 : text.find("\nxref\n");
  if (table != std::string::npos) {
    static const std::regex subsection("(\\d+) (\\d+)\\n");
    // Searching again from table serves both cases: with the newline at 10 the word is at 11 and
    // the first subsection at 16; with the word at 0 the subsection is at 5.
    std::size_t at = text.find("xref\n", table) + 5;
    std::smatch match;
    // match_continuous allows a match at the current position alone, so the loop ends at the word
    // "trailer" instead of finding digits further on.
    while (at < text.size() && std::regex_search(text.cbegin() + static_cast<std::ptrdiff_t>(at), text.cend(), match,
                                                 subsection, std::regex_constants::match_continuous)) {
      const int first = std::stoi(match[1].str());
      const int count = std::stoi(match[2].str());
      at += static_cast<std::size_t>(match.length(0));
      // Each table entry is 20 bytes: ten digits of offset, a space, five of generation, a space,
      // then the letter at index 17. After "7 2" the entries are those of objects 7 and 8. An
      // entry for object 0 would be counted as freed too, so a test that compares the whole set
      // leaves no room for one.
      for (int i = 0; i < count; ++i, at += 20) {
        if (text.compare(at + 17, 1, "f") == 0) section.freed.insert(first + i);
      }
    }
  }
  return section;
}

// A file read by qpdf, every object and stream of it; clean when nothing
// in it gave a warning.
struct Reading {
  // Held by pointer so that a Reading can be returned and moved while the object handles taken
  // from the QPDF keep referring to the same one.
  std::unique_ptr<QPDF> pdf = std::make_unique<QPDF>();
  bool clean = false;
};
Reading Read(const std::string& file) {
  Reading reading;
  // This silences the printing of warnings; qpdf still records them, which the last step depends
  // on.
  reading.pdf->setSuppressWarnings(true);
  reading.pdf->processFile(file.c_str());
  reading.pdf->getAllPages();
  // qpdf reads objects when they are asked for, so a broken one would go unnoticed unless touched.
  // Asking for each object and decoding each stream brings the damage out as warnings, and clean
  // is therefore worked out last.
  for (auto& object : reading.pdf->getAllObjects()) {
    if (object.isStream()) object.getStreamData(qpdf_dl_generalized);
  }
  reading.clean = !reading.pdf->anyWarnings();
  return reading;
}

QPDFObjectHandle PageOf(QPDF& pdf, int index) { return pdf.getAllPages().at(static_cast<std::size_t>(index)); }

// The /Size of a file's last trailer or cross-reference stream.
long long LastSize(const std::string& bytes) {
  // An updated file holds one /Size for each section, and the last belongs to the newest. The
  // number is read from five characters on, the length of the key, and -1 stands for a file
  // without the key.
  const std::size_t at = bytes.rfind("/Size");
  return at == std::string::npos ? -1 : std::atoll(bytes.c_str() + at + 5);
}

class DocumentUpdate : public kestrel::test::LibraryTest {
 protected:
  static CDocument* Open(const std::string& path) {
    // The temporary string lives until the call returns. As a refused open leaves no proxy, the
    // answer is then null, and the error stays pending for the test.
    CSharp_new_Document__SWIG_1(host::Bstr(Wide(path)));
    return host::Proxies().empty() ? nullptr : host::Expect<CDocument>(FactoryClass::Document);
  }
  static void Save(CDocument* doc, int flags, const std::string& path) {
    // Nothing is returned: a failed save shows itself as a pending error, so callers look at the
    // host after each call. With flags 0 the save is an update, appended where the file allows it.
    CSharp_Document_Save__SWIG_0(doc, flags, host::Bstr(Wide(path)));
  }
  static kestrel::CosDoc CosOf(CDocument* doc) { return PDModel::GetCosDoc(doc->GetPDDoc()); }
  static CosObj Root(CDocument* doc) { return Cos::DocGetRoot(CosOf(doc)); }
  static CosObj PageDict(CDocument* doc, int index) {
    // The page is held just long enough to get its dictionary, and the dictionary's handle is used
    // after the release. Index counts from 0. No exception frame is set here, so callers hold one
    // around the call.
    const kestrel::PDPage page = PDModel::AcquirePage(doc->GetPDDoc(), index);
    const CosObj dict = PDModel::GetPageCosObj(page);
    PDModel::ReleasePage(page);
    return dict;
  }
  static int Number(CosObj obj) { return Cos::ObjGetNumber(obj); }
  // The indirect objects the document walks.
  static int CountObjects(CDocument* doc) {
    // Compared before and after a save, this count shows whether the save left helper objects,
    // such as one for its cross-reference stream, in the document.
    int count = 0;
    kestrel::EngineExceptionFrame frame;
    Cos::DocEnumIndirect(
        CosOf(doc),
        [](CosObj, CosObj, void* data) -> kestrel::ASBool {
          // Answering 1 keeps the walk going to the end; the counter travels through the untyped
          // data pointer because a plain function pointer can capture nothing.
          ++*static_cast<int*>(data);
          return 1;
        },
        &count);
    return count;
  }
  // Opens the fixture with cross-reference streams and edits its second
  // page; answers that page's number.
  CDocument* OpenEdited(const std::string& file, int& page) {
    WriteFixture(file, true);
    CDocument* doc = Open(file);
    kestrel::EngineExceptionFrame frame;
    const CosObj dict = PageDict(doc, 1);
    page = Number(dict);
    // The edit is left unsaved on purpose: the caller first lets saves fail or go elsewhere, and
    // then asks ExpectUpdateAfter whether the edit is still written properly.
    Cos::DictPutByText(dict, "Kestrel", Cos::NewInteger(CosOf(doc), 0, 1));
    return doc;
  }
  // The update that follows: it writes the edited page alone, in a
  // section whose cross-reference stream takes the number the file's
  // table ends at, and reads back clean with the edit.
  static void ExpectUpdateAfter(CDocument* doc, const std::string& file, int page, long long size) {
    // Read at this moment and not passed in, so that the section is measured from whatever the
    // caller's earlier saves left in the file.
    const std::string before = testpdf::Read(file);
    Save(doc, 0, file);
    ASSERT_TRUE(host::NoPending());
    const std::string after = testpdf::Read(file);
    const Section section = Appended(before, after);
    EXPECT_EQ(section.objects, std::set<int>{page});
    // If the file's /Size is 20, its numbers run from 0 to 19, so the stream has to take 20 and
    // the new /Size is 21. A number used up by an earlier failed save would push both higher. Size
    // must therefore be read before those saves.
    EXPECT_EQ(section.streamNumber, size);
    EXPECT_EQ(LastSize(after), size + 1);
    Reading reading = Read(file);
    EXPECT_TRUE(reading.clean);
    EXPECT_EQ(PageOf(*reading.pdf, 1).getKey("/Kestrel").getIntValue(), 1);
  }

  testpdf::TempDir dir;
};

// One edit: it returns the numbers of the objects it changes (read before
// it runs), and check finds the edit in the updated file.
struct Edit {
  const char* what;
  std::function<std::set<int>(CDocument*)> edit;
  std::function<void(QPDF&)> check;
  bool freesExtra = false;  // frees the catalog's /Extra
};

TEST_F(DocumentUpdate, EachKindOfEditWritesExactlyTheObjectsItChanged) {
  using F = DocumentUpdate;
  // Each row is run on a fresh fixture by the loop below. What an edit returns is compared with
  // the whole set of objects written, so an object too many fails the test just as a missing one
  // does.
  const std::vector<Edit> edits = {
      {"a dictionary value",
       [](CDocument* doc) {
         kestrel::EngineExceptionFrame frame;
         const CosObj page = F::PageDict(doc, 1);
         Cos::DictPutByText(page, "Kestrel", Cos::NewInteger(F::CosOf(doc), 0, 7));
         return std::set<int>{F::Number(page)};
       },
       [](QPDF& pdf) { EXPECT_EQ(PageOf(pdf, 1).getKey("/Kestrel").getIntValue(), 7); }},
      {"a dictionary inside a page's own",
       [](CDocument* doc) {
         kestrel::EngineExceptionFrame frame;
         const CosObj page = F::PageDict(doc, 2);
         // Both dictionaries are direct, so the change belongs to the page that contains them, and
         // the page's number is the one expected.
         const CosObj fonts = Cos::DictGetByText(Cos::DictGetByText(page, "Resources"), "Font");
         Cos::DictPutByText(fonts, "F2", Cos::NewName(F::CosOf(doc), 0, "Second"));
         return std::set<int>{F::Number(page)};
       },
       [](QPDF& pdf) {
         QPDFObjectHandle fonts = PageOf(pdf, 2).getKey("/Resources").getKey("/Font");
         EXPECT_TRUE(fonts.getKey("/F2").isNameAndEquals("/Second"));
         // The old entry must survive beside the new one: writing the page again writes its whole
         // dictionary, including the parts nobody touched.
         EXPECT_TRUE(fonts.getKey("/F1").isDictionary());
       }},
      {"a stream's data",
       [](CDocument* doc) {
         CSharp_Document_GetPage(doc, 3);
         auto* page = host::Expect<kestrel::CPage>(FactoryClass::Page);
         CSharp_Page_PDFDict_get(page);
         auto* dict = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict);
         // Get hands over an object the caller owns, hence the unique_ptr. The ID is read in the
         // return statement, before the pointer frees the object.
         std::unique_ptr<kestrel::CPDFObject> contents(dict->Get(u"Contents"));
         auto* stream = dynamic_cast<kestrel::CPDFStream*>(contents.get());
         EXPECT_NE(stream, nullptr);
         kestrel::test::Nozzle data(kestrel::test::Nozzle::Serving("BT (new) Tj ET\n"));
         CSharp_PDFStream_SetDataInternal(stream, data.nozzle, nullptr, nullptr);
         return std::set<int>{CSharp_PDFObject_ID_get(stream)};
       },
       [](QPDF& pdf) {
         std::shared_ptr<Buffer> data = PageOf(pdf, 3).getKey("/Contents").getStreamData();
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()), "BT (new) Tj ET\n");
       }},
      {"a page inserted",
       [](CDocument* doc) {
         kestrel::CRect box(0, 0, 100, 100);
         // The index names the page the new one goes behind, so 1 puts it at index 2. That is
         // where its number is read from, and where the check looks for a page without /Index.
         CSharp_Document_CreatePage(doc, 1, &box);
         host::Expect<kestrel::CPage>(FactoryClass::Page);
         kestrel::EngineExceptionFrame frame;
         // Two objects change: the new page itself and the root node, whose /Kids and /Count now
         // include it. The neighbours stay as they were.
         return std::set<int>{F::Number(F::PageDict(doc, 2)), F::Number(Cos::DictGetByText(F::Root(doc), "Pages"))};
       },
       [](QPDF& pdf) {
         ASSERT_EQ(pdf.getAllPages().size(), 5u);
         EXPECT_FALSE(PageOf(pdf, 2).hasKey("/Index"));
       }},
      {"a page moved",
       [](CDocument* doc) {
         // The page at 0 goes behind the page at 3: the order 0, 1, 2, 3 becomes 1, 2, 3, 0. It
         // keeps its parent in this flat tree, so the root node is the only object written.
         CSharp_Document_MovePage(doc, 3, 0);
         kestrel::EngineExceptionFrame frame;
         return std::set<int>{F::Number(Cos::DictGetByText(F::Root(doc), "Pages"))};
       },
       [](QPDF& pdf) {
         std::vector<long long> order;
         for (QPDFObjectHandle page : pdf.getAllPages()) order.push_back(page.getKey("/Index").getIntValue());
         EXPECT_EQ(order, (std::vector<long long>{1, 2, 3, 0}));
       }},
      {"a page deleted",
       [](CDocument* doc) {
         // Both ends of the range are included, so 1 to 2 leaves the pages marked 0 and 3. The
         // deleted pages' objects are not freed: the loop below expects no free entries for this
         // row.
         CSharp_Document_DeletePages(doc, 1, 2);
         kestrel::EngineExceptionFrame frame;
         return std::set<int>{F::Number(Cos::DictGetByText(F::Root(doc), "Pages"))};
       },
       [](QPDF& pdf) {
         ASSERT_EQ(pdf.getAllPages().size(), 2u);
         EXPECT_EQ(PageOf(pdf, 1).getKey("/Index").getIntValue(), 3);
       }},
      {"a name-tree entry",
       [](CDocument* doc) {
         kestrel::EngineExceptionFrame frame;
         // The tree is an indirect object of its own, so a new entry in it changes the tree alone
         // and leaves the catalog unwritten. The string is passed with its length, 1.
         const CosObj tree = Cos::DictGetByText(Cos::DictGetByText(F::Root(doc), "Names"), "Dests");
         PDModel::NameTreePut(PDModel::NameTreeFromCosObj(tree), Cos::NewString(F::CosOf(doc), 0, "c", 1),
                              Cos::NewInteger(F::CosOf(doc), 0, 3));
         return std::set<int>{F::Number(tree)};
       },
       [](QPDF& pdf) {
         EXPECT_EQ(pdf.getRoot().getKey("/Names").getKey("/Dests").getKey("/Names").unparse(), "[ (a) 1 (b) 2 (c) 3 ]");
       }},
      {"the information dictionary",
       [](CDocument* doc) {
         CSharp_Document_Title_set(doc, host::Bstr(u"A title"));
         kestrel::EngineExceptionFrame frame;
         // The number is asked for after the title is set, because the fixture is written without
         // an information dictionary. The trailer refers to it, not the catalog, so the catalog is
         // not expected among the changes.
         return std::set<int>{F::Number(Cos::DocGetInfoDict(F::CosOf(doc)))};
       },
       [](QPDF& pdf) { EXPECT_EQ(pdf.getTrailer().getKey("/Info").getKey("/Title").getUTF8Value(), "A title"); }},
      {"the XMP metadata",
       [](CDocument* doc) {
         CSharp_Document_XMPMetadata_set(
             doc, host::Bstr(u"<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                             u"xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"></rdf:RDF></x:xmpmeta>"));
         kestrel::EngineExceptionFrame frame;
         const CosObj root = F::Root(doc);
         // The stream is new and the catalog gains the key that refers to it, so both are written.
         return std::set<int>{F::Number(root), F::Number(Cos::DictGetByText(root, "Metadata"))};
       },
       [](QPDF& pdf) { EXPECT_TRUE(pdf.getRoot().getKey("/Metadata").isStream()); }},
      {"an object destroyed",
       [](CDocument* doc) {
         kestrel::EngineExceptionFrame frame;
         Cos::ObjDestroy(Cos::DictGetByText(F::Root(doc), "Extra"));
         // No object is written: the destroyed one gets a free entry, and the catalog keeps its
         // reference. A reference to a free object reads as null, which is what the check finds.
         return std::set<int>{};
       },
       [](QPDF& pdf) { EXPECT_TRUE(pdf.getRoot().getKey("/Extra").isNull()); }, true},
      {"a stream without data",
       [](CDocument* doc) {
         kestrel::EngineExceptionFrame frame;
         const CosObj empty = Cos::DictGetByText(F::Root(doc), "Empty");
         Cos::DictPutByText(Cos::StreamDict(empty), "Kind", Cos::NewName(F::CosOf(doc), 0, "Empty"));
         // A stream's dictionary has no number of its own, so an edit of it counts as the
         // stream's. The stream is then written again, and its length of zero has to survive that.
         return std::set<int>{F::Number(empty)};
       },
       [](QPDF& pdf) {
         QPDFObjectHandle empty = pdf.getRoot().getKey("/Empty");
         EXPECT_TRUE(empty.getDict().getKey("/Kind").isNameAndEquals("/Empty"));
         EXPECT_EQ(empty.getStreamData()->getSize(), 0u);
       }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    const std::string file = dir.File("edit.pdf");
    // Written without object streams, the file has a plain table. Appended can then list the freed
    // objects, and the update is expected to write a table as well.
    WriteFixture(file, false);
    const std::string before = testpdf::Read(file);
    CDocument* doc = Open(file);
    ASSERT_NE(doc, nullptr);
    // The object a destroying edit frees is known only before it runs.
    int extra = 0;
    {
      kestrel::EngineExceptionFrame frame;
      extra = Number(Cos::DictGetByText(Root(doc), "Extra"));
    }
    const std::set<int> changed = edit.edit(doc);
    ASSERT_TRUE(host::NoPending());
    Save(doc, 0, file);
    ASSERT_TRUE(host::NoPending());
    const std::string after = testpdf::Read(file);
    ASSERT_GT(after.size(), before.size());
    // The old file must be an exact prefix of the new one. Appended takes this for granted, so it
    // is checked before the section is read.
    EXPECT_EQ(after.compare(0, before.size(), before), 0);
    const Section section = Appended(before, after);
    EXPECT_EQ(section.objects, changed);
    EXPECT_EQ(section.freed, edit.freesExtra ? std::set<int>{extra} : std::set<int>{});
    EXPECT_FALSE(section.stream);
    Reading reading = Read(file);
    EXPECT_TRUE(reading.clean);
    edit.check(*reading.pdf);
    // Closed before the next round writes a new fixture to the same path.
    CSharp_Document_Close(doc);
  }
}

TEST_F(DocumentUpdate, AnUneditedDocumentWritesNothing) {
  const std::string file = dir.File("plain.pdf");
  WriteFixture(file, false);
  const std::string before = testpdf::Read(file);
  CDocument* doc = Open(file);
  CSharp_Document_NumPages_get(doc);  // read, not changed
  Save(doc, 0, file);
  ASSERT_TRUE(host::NoPending());
  // Not even an empty section may be added: the file has to be the same byte for byte, although
  // the save succeeded and the page tree was read.
  EXPECT_EQ(testpdf::Read(file), before);

  // After an update, another without edits adds nothing to it.
  {
    kestrel::EngineExceptionFrame frame;
    Cos::DictPutByText(Root(doc), "Kestrel", Cos::NewInteger(CosOf(doc), 0, 1));
  }
  Save(doc, 0, file);
  const std::string once = testpdf::Read(file);
  // Shows that the first update really wrote something; otherwise the equality below would hold
  // without proving anything.
  ASSERT_GT(once.size(), before.size());
  Save(doc, 0, file);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(testpdf::Read(file), once);
}

// Direct objects made and stored in an object, then edited through the
// handles made before they were stored: each edit is written by the next
// update, as an edit of the object they sit in, also when the store itself
// was written by an earlier one.
TEST_F(DocumentUpdate, EditsOfStoredDirectObjectsReachEachLaterUpdate) {
  const std::string file = dir.File("stored.pdf");
  WriteFixture(file, false);
  CDocument* doc = Open(file);
  ASSERT_NE(doc, nullptr);
  // Both handles live across the saves, because the test is about edits made through them after
  // the objects were stored and written.
  CosObj outer{}, inner{};
  int page = 0;
  {
    kestrel::EngineExceptionFrame frame;
    const CosObj dict = PageDict(doc, 0);
    page = Number(dict);
    // The first 0 makes the dictionary direct, and the array likewise: neither gets a number, so a
    // change in either can be written only as a change of the page around them.
    outer = Cos::NewDict(CosOf(doc), 0, 0);
    inner = Cos::NewArray(CosOf(doc), 0, 0);
    Cos::DictPutByText(outer, "Inner", inner);
    Cos::DictPutByText(dict, "Outer", outer);
  }
  Save(doc, 0, file);
  const std::vector<std::pair<const char*, std::function<void()>>> edits = {
      {"the stored dictionary", [&] { Cos::DictPutByText(outer, "Count", Cos::NewInteger(CosOf(doc), 0, 2)); }},
      {"the array inside it", [&] { Cos::ArrayPut(inner, 0, Cos::NewInteger(CosOf(doc), 0, 5)); }},
  };
  for (const auto& [what, edit] : edits) {
    SCOPED_TRACE(what);
    // Read anew for each edit, so the section compared below is that edit's alone and not the sum
    // of the updates so far.
    const std::string before = testpdf::Read(file);
    {
      kestrel::EngineExceptionFrame frame;
      edit();
    }
    Save(doc, 0, file);
    ASSERT_TRUE(host::NoPending());
    EXPECT_EQ(Appended(before, testpdf::Read(file)).objects, std::set<int>{page});
  }
  Reading reading = Read(file);
  EXPECT_TRUE(reading.clean);
  QPDFObjectHandle stored = PageOf(*reading.pdf, 0).getKey("/Outer");
  EXPECT_EQ(stored.getKey("/Count").getIntValue(), 2);
  // The array was empty when it was stored and first written; the 5 went in afterwards, through
  // the handle made before the store.
  EXPECT_EQ(stored.getKey("/Inner").unparse(), "[ 5 ]");
  CSharp_Document_Close(doc);
}

// The update of one edited object costs that object: the save reads no
// page's fonts (the file's own have nothing a save completes) and writes
// the one object, which qpdf finds in the appended section.
TEST_F(DocumentUpdate, AnUpdateOfOneEditedObjectReadsNoFontAndWritesThatObject) {
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed);
    const std::string file = dir.File(packed ? "fonts-packed.pdf" : "fonts.pdf");
    WriteFixture(file, packed);
    const std::string before = testpdf::Read(file);
    CDocument* doc = Open(file);
    // Counting the pages comes before the counters are noted, so anything the open and the count
    // read is not blamed on the save.
    ASSERT_EQ(CSharp_Document_NumPages_get(doc), 4);
    int extra = 0;
    {
      kestrel::EngineExceptionFrame frame;
      const CosObj dict = Cos::DictGetByText(Root(doc), "Extra");
      extra = Number(dict);
      Cos::DictPutByText(dict, "Kestrel", Cos::NewInteger(CosOf(doc), 0, 5));
    }
    // Noted right before the save and compared right after it. The differences are what the save
    // alone did, whatever opening and editing cost earlier.
    const long reads = kestrel::test::FontDictionaryReads();
    const long completions = kestrel::test::FontCompletionCalls();
    Save(doc, 0, file);
    ASSERT_TRUE(host::NoPending());
    EXPECT_EQ(kestrel::test::FontDictionaryReads(), reads);
    EXPECT_EQ(kestrel::test::FontCompletionCalls(), completions);
    const Section section = Appended(before, testpdf::Read(file));
    EXPECT_EQ(section.objects, std::set<int>{extra});
    EXPECT_TRUE(section.freed.empty());
    Reading reading = Read(file);
    EXPECT_TRUE(reading.clean);
    EXPECT_EQ(reading.pdf->getRoot().getKey("/Extra").getKey("/Kestrel").getIntValue(), 5);
    CSharp_Document_Close(doc);
  }
}

// An update of the document's own file is appended where its bytes are:
// the same file grows by the new section alone, its old bytes untouched.
// A write that fails part way cuts the file back to its old length, and
// the edit waits for the next save.
TEST_F(DocumentUpdate, AnUpdateOfItsOwnFileIsAppendedInPlaceAndCutBackWhenItFails) {
  const std::string file = dir.File("own.pdf");
  int page = 0;
  CDocument* doc = OpenEdited(file, page);
  const long long size = LastSize(testpdf::Read(file));
  const std::string before = testpdf::Read(file);
  struct stat was {};
  ASSERT_EQ(::stat(file.c_str(), &was), 0);
  // The same document goes through the three failures in turn, so each starts from what the one
  // before it left. Afterwards ExpectUpdateAfter demands the update a document without failures
  // would get, with no number used up.
  for (const long long failAfter : {0LL, 1LL, 100LL}) {
    SCOPED_TRACE(failAfter);
    kestrel::test::FailAppendAfter(failAfter);
    Save(doc, 0, file);
    const std::vector<host::Pending> pending = host::TakePending();
    // Exactly one error for each failed save; cutting the file back must not report a second one.
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].code, kestrel::kErrFileWrite);
    EXPECT_EQ(testpdf::Read(file), before);
    EXPECT_TRUE(CSharp_Document_NeedsSave_get(doc));
  }
  ExpectUpdateAfter(doc, file, page, size);
  const std::string after = testpdf::Read(file);
  EXPECT_EQ(after.compare(0, before.size(), before), 0);
  struct stat now {};
  ASSERT_EQ(::stat(file.c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, was.st_ino);  // the same file, not a new one renamed over it
  EXPECT_EQ(now.st_size, static_cast<off_t>(after.size()));
  CSharp_Document_Close(doc);
}

TEST_F(DocumentUpdate, AFileWithACrossReferenceStreamGetsOneInEachUpdate) {
  const std::string file = dir.File("packed.pdf");
  WriteFixture(file, true);
  // Moves forward with each round: it is the file as the latest update left it, so the section
  // read next holds a single update.
  std::string before = testpdf::Read(file);
  CDocument* doc = Open(file);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    int page = 0;
    {
      kestrel::EngineExceptionFrame frame;
      const CosObj dict = PageDict(doc, round);  // an object inside an object stream
      page = Number(dict);
      Cos::DictPutByText(dict, "Kestrel", Cos::NewInteger(CosOf(doc), 0, round));
    }
    Save(doc, 0, file);
    ASSERT_TRUE(host::NoPending());
    const std::string after = testpdf::Read(file);
    EXPECT_EQ(after.compare(0, before.size(), before), 0);
    const Section section = Appended(before, after);
    EXPECT_TRUE(section.stream);
    // In the second round page 1 was written already, so only page 2 may appear. An update that
    // repeated earlier edits would fail here.
    EXPECT_EQ(section.objects, std::set<int>{page});
    Reading reading = Read(file);
    EXPECT_TRUE(reading.clean);
    EXPECT_EQ(PageOf(*reading.pdf, round).getKey("/Kestrel").getIntValue(), round);
    // The updated pages have moved out of their object streams into plain objects, and the page
    // tree must still lead to all four.
    EXPECT_EQ(reading.pdf->getAllPages().size(), 4u);
    before = after;
  }
}

// The value a page shows for an attribute it may inherit, as readers find
// it: its own or its nearest ancestor's.
QPDFObjectHandle Shown(QPDFObjectHandle page, const std::string& key) {
  // The first node that has the key wins, the page itself included. The walk ends where /Parent is
  // missing, since the null found there is no dictionary, and the depth limit ends it where
  // parents form a loop.
  for (int depth = 0; depth < 300 && page.isDictionary(); ++depth) {
    if (page.hasKey(key)) return page.getKey(key);
    page = page.getKey("/Parent");
  }
  return QPDFObjectHandle::newNull();
}

TEST_F(DocumentUpdate, APageEditWritesItsNodeAndThePagesKeepWhatTheyInherit) {
  const std::string file = dir.File("inherited.pdf");
  {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper pages(pdf);
    for (int i = 0; i < 3; ++i) {
      // The pages carry no media box, rotation or resources of their own. Whatever they show has
      // to come from the root node, which gets the three keys below.
      pages.addPage(pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /Index " + std::to_string(i) + " >>")),
                    false);
    }
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    root.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 300 400]"));
    root.replaceKey("/Rotate", QPDFObjectHandle::newInteger(90));
    root.replaceKey("/Resources", QPDFObjectHandle::parse("<< /ProcSet [/PDF] >>"));
    QPDFWriter writer(pdf, file.c_str());
    writer.setStaticID(true);
    writer.write();
  }
  const std::string before = testpdf::Read(file);
  CDocument* doc = Open(file);
  std::set<int> changed;
  {
    kestrel::EngineExceptionFrame frame;
    // The root node exists before the edit, so its number can be read now; the new page's number
    // can be read only once the page is made.
    changed.insert(Number(Cos::DictGetByText(Root(doc), "Pages")));
  }
  kestrel::CRect box(0, 0, 100, 100);
  // Index 2 is the last page, so the new one comes to stand at index 3.
  CSharp_Document_CreatePage(doc, 2, &box);
  host::Expect<kestrel::CPage>(FactoryClass::Page);
  {
    kestrel::EngineExceptionFrame frame;
    changed.insert(Number(PageDict(doc, 3)));
  }
  Save(doc, 0, file);
  ASSERT_TRUE(host::NoPending());
  const std::string after = testpdf::Read(file);
  EXPECT_EQ(after.compare(0, before.size(), before), 0);
  EXPECT_EQ(Appended(before, after).objects, changed);
  Reading reading = Read(file);
  EXPECT_TRUE(reading.clean);
  ASSERT_EQ(reading.pdf->getAllPages().size(), 4u);
  for (int i = 0; i < 3; ++i) {
    QPDFObjectHandle page = PageOf(*reading.pdf, i);
    // The set compared above has just two objects, so these three pages were not written again.
    // They keep their look only if the rewritten root node still holds the attributes.
    EXPECT_EQ(Shown(page, "/MediaBox").unparseResolved(), "[ 0 0 300 400 ]") << i;
    EXPECT_EQ(Shown(page, "/Rotate").getIntValue(), 90) << i;
    EXPECT_TRUE(Shown(page, "/Resources").isDictionary()) << i;
  }
  // The new page is not turned by the node it was put under.
  EXPECT_EQ(Shown(PageOf(*reading.pdf, 3), "/Rotate").getIntValue(), 0);
  // The root node still says 90 degrees and 300 by 400. The new page shows 0 and its own box only
  // because it states both itself.
  EXPECT_EQ(Shown(PageOf(*reading.pdf, 3), "/MediaBox").unparseResolved(), "[ 0 0 100 100 ]");
}

// Pages of one flat /Kids, or under two levels of nodes: the root gives
// every page a media box and resources; in the nested tree every other
// upper node turns its pages and the first lower node has resources of its
// own, held directly. Each page is marked with its /Index.
void WriteWideTree(const std::string& file, int count, bool nested) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
  root.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 300 400]"));
  // An indirect object, so a page or node that needs these resources for itself can refer to them
  // without holding a copy.
  root.replaceKey("/Resources", pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /ProcSet [/PDF] >>")));
  // Makes an empty node under parent and returns it. The handle and the entry in /Kids name the
  // same object, so keys set later are seen in the tree; /Count stays 0 until recount runs.
  const auto node = [&](QPDFObjectHandle parent) {
    QPDFObjectHandle made = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages /Kids [] /Count 0 >>"));
    made.replaceKey("/Parent", parent);
    parent.getKey("/Kids").appendItem(made);
    return made;
  };
  // In the flat case the root is the one node that holds pages. In the nested case it is replaced
  // by ten lower nodes, two under each of five upper ones, of which the second and fourth are
  // turned.
  std::vector<QPDFObjectHandle> leaves{root};
  if (nested) {
    leaves.clear();
    for (int upper = 0; upper < 5; ++upper) {
      QPDFObjectHandle above = node(root);
      if (upper % 2 == 1) above.replaceKey("/Rotate", QPDFObjectHandle::newInteger(90));
      for (int lower = 0; lower < 2; ++lower) leaves.push_back(node(above));
    }
    leaves[0].replaceKey("/Resources", QPDFObjectHandle::parse("<< /ProcSet [/PDF /Text] >>"));
  }
  // Division rounded up: 500 pages over ten nodes give (500 + 9) / 10 = 50 for each, over the root
  // alone 500. Rounding up keeps i / each inside the vector, and page 160 goes to leaves[3], under
  // a turned node.
  const std::size_t each = (static_cast<std::size_t>(count) + leaves.size() - 1) / leaves.size();
  for (int i = 0; i < count; ++i) {
    QPDFObjectHandle leaf = leaves[static_cast<std::size_t>(i) / each];
    QPDFObjectHandle page =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /Index " + std::to_string(i) + " >>"));
    page.replaceKey("/Parent", leaf);
    leaf.getKey("/Kids").appendItem(page);
  }
  // Counts from the leaves up.
  std::function<int(QPDFObjectHandle)> recount = [&](QPDFObjectHandle at) {
    int total = 0;
    // A kid that has /Kids is a node and is counted through, anything else is one page. With 500
    // pages nested, the lower nodes get 50, the upper ones 100 and the root 500.
    for (QPDFObjectHandle kid : at.getKey("/Kids").aitems()) total += kid.hasKey("/Kids") ? recount(kid) : 1;
    at.replaceKey("/Count", QPDFObjectHandle::newInteger(total));
    return total;
  };
  // Has to run before the file is written: until then the new nodes still say /Count 0, however
  // many pages they hold.
  recount(root);
  QPDFWriter writer(pdf, file.c_str());
  writer.setStaticID(true);
  writer.write();
}

TEST_F(DocumentUpdate, APageEditOfALargeTreeWritesItsPathNotEveryPage) {
  for (const bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "nested nodes" : "one flat /Kids");
    const std::string file = dir.File(nested ? "nested.pdf" : "flat.pdf");
    constexpr int kPages = 500;
    WriteWideTree(file, kPages, nested);
    // What each page shows: its /Index (-1 for the new one), rotation,
    // media box and resources.
    struct Shows {
      long long index;
      long long rotation;
      std::string media;
      std::string resources;
    };
    // Turns each page into plain values, with inherited attributes looked up. Resolving references
    // before comparing makes a page that now refers to shared resources equal to one that inherits
    // them. No /Rotate anywhere counts as 0.
    const auto shows = [](QPDF& pdf) {
      std::vector<Shows> all;
      for (QPDFObjectHandle page : pdf.getAllPages()) {
        QPDFObjectHandle index = page.getKey("/Index");
        QPDFObjectHandle rotation = Shown(page, "/Rotate");
        all.push_back({index.isInteger() ? index.getIntValue() : -1, rotation.isInteger() ? rotation.getIntValue() : 0,
                       Shown(page, "/MediaBox").unparseResolved(), Shown(page, "/Resources").unparseResolved()});
      }
      return all;
    };
    // The file's own state is the starting point of the model; each edit below changes the
    // document and this vector in the same way. The values are copies, so they outlast the QPDF
    // they came from.
    std::vector<Shows> expected = shows(*Read(file).pdf);
    CDocument* doc = Open(file);
    ASSERT_NE(doc, nullptr);
    std::string before = testpdf::Read(file);
    const struct {
      const char* what;
      std::function<void()> edit;
      // False for the row that makes many insertions, which may split nodes and is therefore not
      // held to the limit on objects written.
      bool single = true;
    } edits[] = {
        {"a page inserted",
         [&] {
           kestrel::CRect box(0, 0, 100, 100);
           CSharp_Document_CreatePage(doc, 120, &box);
           host::Expect<kestrel::CPage>(FactoryClass::Page);
           // The new page comes behind index 120, so at 121. In the nested tree its node lies
           // under a turned one and inherits a box and resources. The entry asks for 0, the page's
           // own box and empty resources, so none of that may show.
           expected.insert(expected.begin() + 121, {-1, 0, "[ 0 0 100 100 ]", "<< >>"});
         }},
        {"a page deleted",
         [&] {
           CSharp_Document_DeletePages(doc, 300, 300);
           // Both bounds are 300, so a single page goes. The page inserted before it is still
           // counted in the position.
           expected.erase(expected.begin() + 300);
         }},
        // In the nested tree, out of the lower node with its own resources
        // and into a turned one: the page keeps what it showed.
        {"a page moved",
         [&] {
           CSharp_Document_MovePage(doc, 160, 3);
           // Kept before the erase, since the page must show the same rotation, box and resources
           // at its new place.
           const Shows moving = expected[3];
           expected.erase(expected.begin() + 3);
           // The page goes behind the one at 160. Erasing index 3 moved that one down to 159, so
           // position 160 is directly behind it.
           expected.insert(expected.begin() + 160, moving);
         }},
        // Enough to split the node they go into, several times over: the
        // pages that leave it keep what it gave them.
        {"many pages inserted in one place",
         [&] {
           kestrel::CRect box(0, 0, 100, 100);
           for (int i = 0; i < 150; ++i) {
             CSharp_Document_CreatePage(doc, 10, &box);
             host::Expect<kestrel::CPage>(FactoryClass::Page);
             // Each insertion goes behind page 10, so each new page lands at 11 and pushes the
             // earlier ones back. As they look alike, their order among themselves does not show.
             expected.insert(expected.begin() + 11, {-1, 0, "[ 0 0 100 100 ]", "<< >>"});
           }
         },
         false},
    };
    for (const auto& edit : edits) {
      SCOPED_TRACE(edit.what);
      edit.edit();
      ASSERT_TRUE(host::NoPending());
      Save(doc, 0, file);
      ASSERT_TRUE(host::NoPending());
      const std::string after = testpdf::Read(file);
      // An assertion that stops the test, because a section cut out of a rewritten file would mean
      // nothing.
      ASSERT_EQ(after.compare(0, before.size(), before), 0);
      const Section section = Appended(before, after);
      // The edited nodes, the page that moved or came, and at most an
      // attribute it now shares: never a number that grows with the pages.
      EXPECT_GE(section.objects.size(), 1u);
      if (edit.single) {
        // A small fixed bound against 500 pages. Copying an inherited attribute into each page of
        // a node would break it at once, with 50 pages in the smallest node.
        EXPECT_LE(section.objects.size(), 8u);
      }
      Reading reading = Read(file);
      EXPECT_TRUE(reading.clean);
      const std::vector<Shows> now = shows(*reading.pdf);
      ASSERT_EQ(now.size(), expected.size());
      for (std::size_t i = 0; i < now.size(); ++i) {
        // Stops at the first page out of place; the checks after it would otherwise fail for each
        // later page and hide where the order went wrong.
        ASSERT_EQ(now[i].index, expected[i].index) << i;
        EXPECT_EQ(now[i].rotation, expected[i].rotation) << i;
        EXPECT_EQ(now[i].media, expected[i].media) << i;
        EXPECT_EQ(now[i].resources, expected[i].resources) << i;
      }
      // The next edit is made on the same open document, so its section is measured from here.
      before = after;
    }
    CSharp_Document_Close(doc);
  }
}

// A one-page file written by hand, after prefix, with extra entries in its
// page; offsets count from the header, as readers count them.
std::string HandFile(const std::string& prefix, const std::string& pageExtra) {
  // The prefix is put before the finished file, so the offsets inside stay as they were and are
  // off by the prefix's length when counted from the first byte. The three objects make the /Size
  // 4.
  return prefix + testpdf::Assemble({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] " + pageExtra + " >>"});
}

TEST_F(DocumentUpdate, BytesBeforeTheHeaderAndReferencesToMissingObjectsAreReadAsReadersDo) {
  // Each row uses one of the two texts and leaves the other empty, so a failure points at a single
  // cause.
  struct Case {
    const char* what;
    std::string prefix;
    std::string pageExtra;
  };
  const Case cases[] = {
      {"bytes before the header", "Content-Type: application/pdf\r\n\r\n", ""},
      {"a reference to a missing object", "", "/Ghost 900 0 R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.File("hand.pdf");
    testpdf::Store(file, HandFile(c.prefix, c.pageExtra));
    const std::string before = testpdf::Read(file);
    CDocument* doc = Open(file);
    ASSERT_NE(doc, nullptr);
    {
      kestrel::EngineExceptionFrame frame;
      const CosObj page = PageDict(doc, 0);
      EXPECT_EQ(Cos::ObjGetType(Cos::DictGetByText(page, "Ghost")), kestrel::kCosNull);  // read, so qpdf knows of it
      Cos::DictPutByText(page, "Kestrel", Cos::NewInteger(CosOf(doc), 0, 5));
    }
    Save(doc, 0, file);
    ASSERT_TRUE(host::NoPending());
    const std::string after = testpdf::Read(file);
    EXPECT_EQ(after.compare(0, before.size(), before), 0);
    // Objects 0 to 3 give a size of 4, and editing the page adds none. The reference to object 900
    // must not raise it to 901, though the library has looked that object up.
    EXPECT_EQ(LastSize(after), 4);
    Reading reading = Read(file);
    EXPECT_TRUE(reading.clean);
    EXPECT_EQ(PageOf(*reading.pdf, 0).getKey("/Kestrel").getIntValue(), 5);
    // The library itself reads the update back.
    CSharp_Document_Close(doc);
    doc = Open(file);
    ASSERT_NE(doc, nullptr);
    // Checked with the library too: its own way of finding the sections has to cope with the
    // prefix and with the update behind it.
    EXPECT_EQ(CSharp_Document_NumPages_get(doc), 1);
    CSharp_Document_Close(doc);
  }
}

TEST_F(DocumentUpdate, AMinorVersionIsWrittenByTheSaveThatFollows) {
  struct Case {
    const char* what;
    const char* header;
    std::int16_t minor;
    int flags;
    const char* writtenHeader;
    bool appended;  // the original bytes stay a prefix
  };
  // In the update, the header has to stay since old bytes are never changed, and the higher
  // version goes into the catalog. That works for raising only: a catalog version counts when it
  // is later than the header's. Lowering from 1.7 to 1.5 thus needs a new header, and so a
  // rewritten file, although the flags are 0.
  const Case cases[] = {
      {"raised by a full save", "1.4", 6, 1, "%PDF-1.6", false},
      {"raised by an update, in the catalog", "1.4", 6, 0, "%PDF-1.4", true},
      {"lowered: the update is written in full", "1.7", 5, 0, "%PDF-1.5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.File("version.pdf");
    WriteFixture(file, false);
    std::string bytes = testpdf::Read(file);
    ASSERT_EQ(bytes.compare(0, 5, "%PDF-"), 0);
    // The version takes up the three characters after "%PDF-", so "1.4" replaces them exactly.
    bytes.replace(5, 3, c.header);  // the same length: offsets stay
    testpdf::Store(file, bytes);
    CDocument* doc = Open(file);
    ASSERT_NE(doc, nullptr);
    // The digit behind the point: "1.4" gives 4.
    const std::int16_t old = static_cast<std::int16_t>(c.header[2] - '0');
    CSharp_Document_MinorVersion_set(doc, c.minor);
    EXPECT_EQ(CSharp_Document_MinorVersion_get(doc), old);  // until the save
    Save(doc, c.flags, file);
    ASSERT_TRUE(host::NoPending());
    const std::string after = testpdf::Read(file);
    EXPECT_EQ(after.compare(0, 8, c.writtenHeader), 0) << after.substr(0, 8);
    // Compares two truths: the old bytes are a prefix exactly when the row says the save appended.
    EXPECT_EQ(after.compare(0, bytes.size(), bytes) == 0, c.appended);
    EXPECT_EQ(CSharp_Document_MinorVersion_get(doc), c.minor);
    CSharp_Document_Close(doc);

    CDocument* reopened = Open(file);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(CSharp_Document_MajorVersion_get(reopened), 1);
    // In the update row the header still says 1.4 while 6 is expected, so the reopened document
    // must have taken the version from the catalog.
    EXPECT_EQ(CSharp_Document_MinorVersion_get(reopened), c.minor);
    EXPECT_EQ(host::TakeBstr(CSharp_Document_VersionString_get(reopened)), u"1." + Wide(std::to_string(c.minor)));
    EXPECT_TRUE(Read(file).clean);
    CSharp_Document_Close(reopened);
  }
}

// A monitor that, the first time it hears of progress, edits the document
// and saves it again, noting how that save ended.
struct Reentry {
  CDocument* doc;
  // Set before the inner save starts, so a further progress call, from either save, returns at
  // once instead of starting another.
  bool called = false;
  std::int32_t code = 0;
};
void EditAndSaveAgain(kestrel::ASInt32, void* data) {
  auto* reentry = static_cast<Reentry*>(data);
  if (reentry->called) return;
  reentry->called = true;
  const kestrel::CosDoc cosDoc = PDModel::GetCosDoc(reentry->doc->GetPDDoc());
  // The refusal is caught here and kept as a code. Leaving the callback as an exception, it would
  // run through the outer save, which is meant to finish.
  try {
    kestrel::EngineExceptionFrame frame;
    // The edit comes before the save that is refused, so the document has an unsaved change the
    // outer save did not start with.
    Cos::DictPutByText(Cos::DocGetRoot(cosDoc), "B", Cos::NewInteger(cosDoc, 0, 2));
    kestrel::PDSaveRecord inner{};
    inner.size = sizeof inner;
    PDModel::SaveDocument(reentry->doc->GetPDDoc(), &inner);
  } catch (const kestrel::framework::KestrelLibraryError& e) {
    reentry->code = e.errorCode;
  }
}

TEST_F(DocumentUpdate, ASaveDuringASaveIsRefusedAndTheEditMadeMeanwhileWaitsForTheNextSave) {
  const std::string file = dir.File("reentry.pdf");
  testpdf::Store(file, HandFile("", ""));
  CDocument* doc = Open(file);
  ASSERT_NE(doc, nullptr);
  Reentry reentry{doc};
  kestrel::ProgressMonitorRecord monitor{};
  monitor.size = sizeof monitor;
  monitor.setCurrentValue = EditAndSaveAgain;
  {
    kestrel::EngineExceptionFrame frame;
    Cos::DictPutByText(Root(doc), "A", Cos::NewInteger(CosOf(doc), 0, 1));
    kestrel::PDSaveRecord record{};
    record.size = sizeof record;
    record.monitor = &monitor;
    record.monitorData = &reentry;
    // Called on the engine directly, as the monitor is handed over in the record. The record names
    // no target, and the save goes to the document's own file, as the reading below shows.
    PDModel::SaveDocument(doc->GetPDDoc(), &record);
  }
  EXPECT_TRUE(reentry.called);
  EXPECT_EQ(reentry.code, kestrel::kErrSaveInProgress);
  {
    Reading reading = Read(file);
    EXPECT_TRUE(reading.clean);
    EXPECT_EQ(reading.pdf->getRoot().getKey("/A").getIntValue(), 1);
    // The outer save writes the document as it stood when it began. A /B here would mean an edit
    // slipped into a file half written.
    EXPECT_FALSE(reading.pdf->getRoot().hasKey("/B"));
  }
  // The edit made during the save is still to be saved, and the next save
  // writes it.
  EXPECT_TRUE(CSharp_Document_NeedsSave_get(doc));
  Save(doc, 0, file);
  ASSERT_TRUE(host::NoPending());
  EXPECT_FALSE(CSharp_Document_NeedsSave_get(doc));
  Reading reading = Read(file);
  EXPECT_TRUE(reading.clean);
  EXPECT_EQ(reading.pdf->getRoot().getKey("/A").getIntValue(), 1);
  EXPECT_EQ(reading.pdf->getRoot().getKey("/B").getIntValue(), 2);
  CSharp_Document_Close(doc);
}


TEST_F(DocumentUpdate, AnObjectAnEarlierUpdateAddedIsFreedAndCountedInTheSize) {
  struct Case {
    const char* what;
    bool stream;  // the file's cross-reference section is a stream
  };
  const Case cases[] = {{"a table", false}, {"a stream", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.File("twice.pdf");
    if (c.stream) {
      WriteFixture(file, true);
    } else {
      testpdf::Store(file, HandFile("", ""));
    }
    CDocument* doc = Open(file);
    ASSERT_NE(doc, nullptr);
    // Kept across both saves: the object is made before the first update and destroyed through the
    // same handle before the second.
    CosObj made;
    int number = 0;
    {
      kestrel::EngineExceptionFrame frame;
      // The 1 makes it an indirect object, with a number of its own that can be freed later.
      made = Cos::NewDict(CosOf(doc), 1, 0);
      number = Number(made);
      Cos::DictPutByText(made, "K", Cos::NewInteger(CosOf(doc), 0, 1));
      Cos::DictPutByText(Root(doc), "Made", made);
    }
    Save(doc, 0, file);
    ASSERT_TRUE(host::NoPending());
    const std::string once = testpdf::Read(file);
    // /Size is one more than the highest number in use, so it has to lie above the number of the
    // new object.
    EXPECT_GT(LastSize(once), number);
    // The second update knows the first: its table is at least as large, and
    // the object the first added is freed.
    {
      kestrel::EngineExceptionFrame frame;
      Cos::DictPutByText(Root(doc), "B", Cos::NewInteger(CosOf(doc), 0, 1));
      // The catalog's /Made still refers to the number. Once that is free, the reference reads as
      // null, as checked below.
      Cos::ObjDestroy(made);
    }
    Save(doc, 0, file);
    ASSERT_TRUE(host::NoPending());
    const std::string twice = testpdf::Read(file);
    EXPECT_GE(LastSize(twice), LastSize(once));
    const Section section = Appended(once, twice);
    EXPECT_EQ(section.stream, c.stream);
    EXPECT_EQ(section.objects.count(number), 0u);
    // Appended finds free entries in a plain table only. For a cross-reference stream the proof is
    // left to qpdf, which must find no object under the number.
    if (!c.stream) {
      EXPECT_EQ(section.freed, std::set<int>{number});
    }
    Reading reading = Read(file);
    EXPECT_TRUE(reading.clean);
    EXPECT_TRUE(reading.pdf->getRoot().getKey("/Made").isNull()) << reading.pdf->getRoot().getKey("/Made").unparseResolved();
    EXPECT_TRUE(reading.pdf->getObjectByID(number, 0).isNull());
    EXPECT_EQ(reading.pdf->getRoot().getKey("/B").getIntValue(), 1);
    CSharp_Document_Close(doc);
  }
}

TEST_F(DocumentUpdate, DamagedSizesAndGenerationsStillSaveSoundly) {
  struct Case {
    const char* what;
    std::string bytes;
    bool appended;  // the update is appended rather than the file rewritten
  };
  // Both are damage: the save after an edit rewrites the file.
  std::string generation = testpdf::Assemble({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 70000 R] /Count 1 >>",
                                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"});
  // The object is the last of the three, so the four added characters move none of the objects
  // before it. Its header, the reference in /Kids and the table entry all say 70000, above 65535,
  // the highest generation the format allows.
  generation.replace(generation.find("3 0 obj"), 7, "3 70000 obj");
  const std::size_t entry = generation.rfind(" 00000 n");  // the last object's entry, the same length
  generation.replace(entry, 8, " 70000 n");
  const Case cases[] = {
      {"a trailer /Size far above the table",
       testpdf::Assemble({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"},
                         " /Size 3000000000"),
       false},
      {"a generation no cross-reference entry holds", generation, false},
  };
  // Two edits are made on each damaged file, one to the existing page and one that adds an object,
  // so both an old and a new number have to come out right.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.File("damaged.pdf");
    testpdf::Store(file, c.bytes);
    CDocument* doc = Open(file);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(CSharp_Document_NumPages_get(doc), 1);
    {
      kestrel::EngineExceptionFrame frame;
      Cos::DictPutByText(PageDict(doc, 0), "Kestrel", Cos::NewInteger(CosOf(doc), 0, 4));
    }
    kestrel::CRect box(0, 0, 100, 100);
    CSharp_Document_CreatePage(doc, 0, &box);
    host::Expect<kestrel::CPage>(FactoryClass::Page);
    Save(doc, 0, file);
    ASSERT_TRUE(host::NoPending());
    const std::string after = testpdf::Read(file);
    EXPECT_EQ(after.compare(0, c.bytes.size(), c.bytes) == 0, c.appended);
    // The new file has a handful of objects. A size carried over from the damaged trailer would be
    // 3000000000.
    EXPECT_LT(LastSize(after), 100);
    Reading reading = Read(file);
    EXPECT_TRUE(reading.clean);
    ASSERT_EQ(reading.pdf->getAllPages().size(), 2u);
    EXPECT_EQ(PageOf(*reading.pdf, 0).getKey("/Kestrel").getIntValue(), 4);
    CSharp_Document_Close(doc);
  }
}


TEST_F(DocumentUpdate, EditsOfADirectCatalogOrPageTreeRootAreWritten) {
  struct Case {
    const char* what;
    std::string bytes;
    // The edit: a page added (an update), or a key put in the catalog (which
    // then sits in a trailer alone: the file is rewritten).
    bool addPage;
  };
  // Here object 1 is the page tree, although the assembled trailer names it as the /Root. The next
  // step puts the catalog itself in place of that reference. The trailer lies behind the objects
  // and their table, so no offset changes.
  std::string directCatalog = testpdf::Assemble({"<< /Type /Pages /Kids [2 0 R] /Count 1 >>",
                                                 "<< /Type /Page /Parent 1 0 R /MediaBox [0 0 100 100] >>"});
  directCatalog.replace(directCatalog.find("/Root 1 0 R"), 11, "/Root << /Type /Catalog /Pages 1 0 R >>");
  // In the first row the page has no /Parent, as its direct root has no number that a reference
  // could name.
  const Case cases[] = {
      {"a direct page tree root",
       testpdf::Assemble({"<< /Type /Catalog /Pages << /Type /Pages /Kids [2 0 R] /Count 1 >> >>",
                          "<< /Type /Page /MediaBox [0 0 100 100] >>"}),
       true},
      {"a direct catalog", directCatalog, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.File("direct.pdf");
    testpdf::Store(file, c.bytes);
    CDocument* doc = Open(file);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(CSharp_Document_NumPages_get(doc), 1);
    if (c.addPage) {
      kestrel::CRect box(0, 0, 100, 100);
      CSharp_Document_CreatePage(doc, 0, &box);
      host::Expect<kestrel::CPage>(FactoryClass::Page);
    } else {
      kestrel::EngineExceptionFrame frame;
      Cos::DictPutByText(Root(doc), "Kestrel", Cos::NewInteger(CosOf(doc), 0, 6));
    }
    Save(doc, 0, file);
    ASSERT_TRUE(host::NoPending());
    const std::string after = testpdf::Read(file);
    // The flag serves as the expected result too: adding a page leaves the old bytes as a prefix,
    // while a key in the direct catalog does not.
    EXPECT_EQ(after.compare(0, c.bytes.size(), c.bytes) == 0, c.addPage);
    const int pages = c.addPage ? 2 : 1;
    {
      Reading reading = Read(file);
      EXPECT_TRUE(reading.clean);
      EXPECT_EQ(reading.pdf->getAllPages().size(), static_cast<std::size_t>(pages));
      // The key was put in by the second row alone, so it must be there in that row and absent in
      // the first.
      EXPECT_EQ(reading.pdf->getRoot().hasKey("/Kestrel"), !c.addPage);
    }
    CSharp_Document_Close(doc);
    doc = Open(file);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(CSharp_Document_NumPages_get(doc), pages);
    CSharp_Document_Close(doc);
  }
}


TEST_F(DocumentUpdate, APageTreeTheReaderMendsIsRewrittenByTheNextSave) {
  struct Case {
    const char* what;
    std::vector<std::string> objects;
    std::size_t pages;
  };
  // Both trees hold two pages as a reader counts them, but one page is used twice and the other
  // has no object of its own. Opening mends this in memory, so the file's bytes no longer match
  // the document.
  const Case cases[] = {
      {"a page named twice",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"},
       2},
      {"a direct page",
       {"<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R << /Type /Page /Parent 2 0 R /MediaBox [0 0 50 50] >>] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.File("mended.pdf");
    testpdf::Store(file, testpdf::Assemble(c.objects));
    const std::string before = testpdf::Read(file);
    CDocument* doc = Open(file);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(CSharp_Document_NumPages_get(doc), static_cast<int>(c.pages));
    EXPECT_NE(PDModel::GetDocumentFlags(doc->GetPDDoc()) & kestrel::kDocWasRepaired, 0u);
    {
      kestrel::EngineExceptionFrame frame;
      // A small edit of the root node, saved with flags 0. Without the mending it would be
      // appended; here appending would leave the faulty tree as the base of the new section.
      Cos::DictPutByText(Cos::DictGetByText(Root(doc), "Pages"), "Kestrel", Cos::NewInteger(CosOf(doc), 0, 1));
    }
    Save(doc, 0, file);
    ASSERT_TRUE(host::NoPending());
    EXPECT_NE(testpdf::Read(file).compare(0, before.size(), before), 0);  // rewritten
    Reading reading = Read(file);
    EXPECT_TRUE(reading.clean);
    // The clean reading above shows the mended tree is what was written, and the count shows that
    // mending dropped neither page.
    EXPECT_EQ(reading.pdf->getAllPages().size(), c.pages);
    EXPECT_EQ(reading.pdf->getRoot().getKey("/Pages").getKey("/Kestrel").getIntValue(), 1);
    CSharp_Document_Close(doc);
  }
}

TEST_F(DocumentUpdate, MemoryRunningOutAsTheFileIsReadFailsTheSaveAsThatAndLeavesAllAsItWas) {
  const std::string file = dir.File("memory.pdf");
  int page = 0;
  CDocument* doc = OpenEdited(file, page);
  const std::string before = testpdf::Read(file);
  // The number to return to after each failure: a save that gives up half way may leave nothing
  // behind in the document.
  const int objects = CountObjects(doc);
  // Each read of the file's bytes in turn, from finding its last section
  // to copying it, until the save reads no more.
  int failures = 0;
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    // A bound on the loop, which otherwise ends only when a save succeeds. If saves kept failing
    // for another reason it would never stop.
    ASSERT_LT(nth, 100);
    // Armed anew for each try, one read later each time, so that each read a save makes gets its
    // turn to fail.
    kestrel::test::RunOutOfMemoryAtFileRead(nth);
    Save(doc, 0, file);
    const std::vector<host::Pending> pending = host::TakePending();
    // No error means the save made fewer reads than nth and went through; the file is updated from
    // here on.
    if (pending.empty()) break;
    ++failures;
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].code, kestrel::kErrNoMemory);
    EXPECT_EQ(testpdf::Read(file), before);
    EXPECT_EQ(CountObjects(doc), objects);
    EXPECT_TRUE(CSharp_Document_NeedsSave_get(doc));
  }
  // The last armed failure was never reached. It is switched off so that it cannot strike a later
  // read.
  kestrel::test::RunOutOfMemoryAtFileRead(0);
  // More than one failure shows that the save really was stopped at different reads and not just
  // at its first.
  EXPECT_GT(failures, 1);
  // The save that went through is the one an untroubled document makes.
  const Section section = Appended(before, testpdf::Read(file));
  EXPECT_EQ(section.objects, std::set<int>{page});
  // The stream takes the number equal to the old /Size, as in a first attempt: the failed saves
  // used up none.
  EXPECT_EQ(section.streamNumber, LastSize(before));
  CSharp_Document_Close(doc);
}

kestrel::ASBool Cancel(void*) { return 1; }

TEST_F(DocumentUpdate, AFailedOrCopiedUpdateLeavesNoObjectOfItsOwnInTheDocument) {
  struct Case {
    const char* what;
    std::function<void(CDocument*, const std::string&)> save;
  };
  const Case cases[] = {
      {"a copy",
       [](CDocument* doc, const std::string& file) {
         // The copy does not settle the edit: the update after it is still expected to write the
         // edited page.
         Save(doc, kestrel::kSaveCopy, file);
         EXPECT_TRUE(host::NoPending());
       }},
      {"a target made read-only",
       [](CDocument* doc, const std::string& file) {
         ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
         Save(doc, 0, file);
         // The rights come back before anything is checked, so a failed assertion below, which
         // leaves the function, cannot leave the file read-only for the save that follows.
         ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
         const std::vector<host::Pending> pending = host::TakePending();
         ASSERT_EQ(pending.size(), 1u);
         EXPECT_EQ(pending[0].code, kestrel::kErrFileReadOnly);
       }},
      {"a write cancelled",
       [](CDocument* doc, const std::string&) {
         // This row calls the engine directly to hand over the cancel function, so the error
         // arrives as an exception and not as a pending error at the host.
         kestrel::PDSaveRecord record{};
         record.cancel = &Cancel;
         try {
           kestrel::EngineExceptionFrame frame;
           PDModel::SaveDocument(doc->GetPDDoc(), &record);
           ADD_FAILURE() << "the save was not cancelled";
         } catch (const kestrel::framework::KestrelLibraryError& e) {
           EXPECT_EQ(e.errorCode, kestrel::kErrSaveCancelled);
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.File("placeholder.pdf");
    int page = 0;
    CDocument* doc = OpenEdited(file, page);
    // Read before the row's save, so that ExpectUpdateAfter can tell whether that save used up a
    // number.
    const long long size = LastSize(testpdf::Read(file));
    const int objects = CountObjects(doc);
    c.save(doc, file);
    // A placeholder made for the cross-reference stream and not taken out again would raise this
    // count, and the next update would write it as a stray object.
    EXPECT_EQ(CountObjects(doc), objects);
    ExpectUpdateAfter(doc, file, page, size);
    CSharp_Document_Close(doc);
  }
}

// A page tree whose root sits in the catalog: a page's /Parent must name
// that root itself, so the root becomes an object of its own once the
// pages are edited. An edit through any page's /Parent, or through a handle
// taken while the root was direct, is then the root's, and is written.
TEST_F(DocumentUpdate, ADirectPageTreeRootBecomesTheOneParentOfItsPages) {
  // The root node lies inside the catalog's object, so the pages have no /Parent to give. The
  // /Extra inside it serves to show that handles to its parts survive the change too.
  const std::string original = testpdf::Assemble(
      {"<< /Type /Catalog /Pages << /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 /Extra << /A 1 >> >> >>",
       "<< /Type /Page /MediaBox [0 0 100 100] >>", "<< /Type /Page /MediaBox [0 0 200 200] >>"});
  for (const int flags : {0, static_cast<int>(kestrel::kSaveFull)}) {
    SCOPED_TRACE(flags);
    const std::string file = dir.File("direct-root.pdf");
    testpdf::Store(file, original);
    CDocument* doc = Open(file);
    ASSERT_NE(doc, nullptr);
    CosObj root;
    CosObj extra;
    {
      kestrel::EngineExceptionFrame frame;
      // Taken while the root is still direct, before the insertion gives it a number. Both handles
      // are used again after the first save.
      root = Cos::DictGetByText(Root(doc), "Pages");
      extra = Cos::DictGetByText(root, "Extra");
    }
    kestrel::CRect box(0, 0, 300, 300);
    CSharp_Document_CreatePage(doc, 1, &box);
    host::Expect<kestrel::CPage>(FactoryClass::Page);
    {
      kestrel::EngineExceptionFrame frame;
      // Index 2 is the new page, inserted behind index 1. Its parent must be the tree's real root:
      // an edit of a mere copy would be lost from the catalog's tree.
      const CosObj parent = Cos::DictGetByText(PageDict(doc, 2), "Parent");
      ASSERT_TRUE(Cos::ObjIsIndirect(parent));
      Cos::DictPutByText(parent, "Kestrel", Cos::NewInteger(CosOf(doc), 0, 5));
    }
    Save(doc, flags, file);
    ASSERT_TRUE(host::NoPending());
    {
      kestrel::EngineExceptionFrame frame;
      // The handle taken earlier now names the indirect object. Had it stayed with the old direct
      // dictionary, the two edits below would not reach the file.
      EXPECT_TRUE(Cos::ObjIsIndirect(root));
      Cos::DictPutByText(root, "Later", Cos::NewInteger(CosOf(doc), 0, 6));
      Cos::DictPutByText(extra, "B", Cos::NewInteger(CosOf(doc), 0, 2));
    }
    Save(doc, 0, file);
    ASSERT_TRUE(host::NoPending());
    CSharp_Document_Close(doc);
    // The second save is an update in both rounds, so whether the original bytes survive depends
    // on the first save's flags alone.
    EXPECT_EQ(testpdf::Read(file).compare(0, original.size(), original) == 0, flags == 0);
    // The qpdf command exits with 0 only without errors and warnings, so this is a second
    // judgement beside Read. The command has to be installed, or the check fails.
    EXPECT_EQ(std::system(("qpdf --check '" + file + "' >/dev/null 2>&1").c_str()), 0);
    {
      Reading reading = Read(file);
      EXPECT_TRUE(reading.clean);
      QPDFObjectHandle tree = reading.pdf->getRoot().getKey("/Pages");
      EXPECT_TRUE(tree.isIndirect());
      EXPECT_EQ(tree.getKey("/Kestrel").getIntValue(), 5);
      EXPECT_EQ(tree.getKey("/Later").getIntValue(), 6);
      EXPECT_EQ(tree.getKey("/Extra").getKey("/B").getIntValue(), 2);
      const std::vector<QPDFObjectHandle> pages = reading.pdf->getAllPages();
      ASSERT_EQ(pages.size(), 3u);
      // Asks for the same object, not for equal content: pages whose parents were copies of the
      // root would pass a comparison of values.
      for (QPDFObjectHandle page : pages) EXPECT_TRUE(page.getKey("/Parent").isSameObjectAs(tree));
    }
    doc = Open(file);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(CSharp_Document_NumPages_get(doc), 3);
    CSharp_Document_Close(doc);
  }
}

}  // namespace
