/*
 * Exercises opening and saving documents through in-memory streams instead of paths, by calling
 * the exported functions the way the managed side does. An open that succeeds leaves a proxy with
 * the host, which Taken() turns into a document pointer; a call that fails leaves a pending error,
 * which the test must take off before it ends. SetUp notes how many engine files are live, and
 * TearDown demands the same number once the proxies are released. Results are checked twice over:
 * Facts() reads an opened document through the engine, while PagesIn() lets qpdf read what a save
 * put into a stream.
 */
#include <gtest/gtest.h>

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelFileSysTestHooks.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/documents/DocumentExports.h"
#include "model/framework/Strings.h"
#include "model/interop/LibraryExports.h"
#include "tests/host/Host.h"
#include "tests/support/TestPdfs.h"
#include "tests/support/TestStreams.h"

namespace {

using host::Kind;
using kestrel::CDocument;
using kestrel::interop::FactoryClass;
using kestrel::test::MemoryStream;
using testpdf::Security;
namespace Cos = kestrel::binding::Cos;

class DocumentStream : public ::testing::Test {
 protected:
  // The library's own proxy is taken here, so that Taken() later finds none but those a test's
  // opens made. The file count comes last, with the library already running, so whatever starting
  // it opened belongs to the baseline.
  void SetUp() override {
    host::Install();
    kestrel::test::ResetHooks();
    CSharp_new_Library__SWIG_0();
    host::Expect<kestrel::CLibrary>(FactoryClass::Library);
    files = kestrel::test::LiveFiles();
  }
  void TearDown() override {
    // The order matters: a forgotten error is reported first, then the proxies go, and with them
    // documents a test left open. Counting live files before the release would count those
    // documents' files as leaks.
    EXPECT_TRUE(host::NoPending());
    host::ReleaseProxies();
    EXPECT_EQ(kestrel::test::LiveFiles(), files);
  }

  static std::u16string Wide(const std::string& text) { return kestrel::framework::UTF8ToUTF16(text); }
  // A refused open leaves no proxy, so this answers null and lets the test look at the pending
  // error instead of failing on a missing proxy.
  CDocument* Taken() { return host::Proxies().empty() ? nullptr : host::Expect<CDocument>(FactoryClass::Document); }
  CDocument* OpenStream(MemoryStream& stream) {
    CSharp_new_Document__SWIG_4(stream.stream);
    return Taken();
  }
  CDocument* OpenStream(MemoryStream& stream, const std::string& password) {
    const host::Bstr bstr(Wide(password));
    CSharp_new_Document__SWIG_5(stream.stream, bstr, kestrel::kPermOpOpen, 1);
    return Taken();
  }
  // The catalog and the first page's /Kestrel, as the engine reads them.
  static std::string Facts(CDocument* doc) {
    kestrel::EngineExceptionFrame frame;
    const kestrel::CosObj root = Cos::DocGetRoot(kestrel::binding::PDModel::GetCosDoc(doc->GetPDDoc()));
    const kestrel::CosObj kids = Cos::DictGetByText(Cos::DictGetByText(root, "Pages"), "Kids");
    // For a file of four pages whose first is marked 1 this gives "4 pages, first 1". One string
    // lets a stream open be compared with a path open in a single check.
    return std::to_string(Cos::ArrayLength(kids)) + " pages, first " +
           std::to_string(Cos::IntegerValue(Cos::DictGetByText(Cos::ArrayGet(kids, 0), "Kestrel")));
  }
  static int PagesIn(const kestrel::test::Bytes& bytes) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("saved", reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // No page count equals -1, so a file that made qpdf warn while it was read fails the
    // comparison, whatever number of pages it has.
    return pdf.anyWarnings() ? -1 : static_cast<int>(pdf.getAllPages().size());
  }

  testpdf::TempDir dir;
  long files = 0;
};

TEST_F(DocumentStream, AStreamOpenSeesWhatAPathOpenSees) {
  const std::string file = dir.File("four.pdf");
  testpdf::Write(file, testpdf::Layout::Pages(4));
  const host::Bstr path(Wide(file));
  CSharp_new_Document__SWIG_1(path);
  CDocument* fromPath = Taken();
  MemoryStream stream(testpdf::Read(file));
  CDocument* fromStream = OpenStream(stream);
  ASSERT_NE(fromPath, nullptr);
  ASSERT_NE(fromStream, nullptr);
  EXPECT_EQ(Facts(fromStream), Facts(fromPath));
  EXPECT_EQ(Facts(fromStream), "4 pages, first 1");
  // A document from a stream has no file name; the engine file made over the stream stands in its
  // place.
  EXPECT_FALSE(fromStream->Impl()->fileName);
  EXPECT_NE(fromStream->Impl()->engineFile, nullptr);
  // Both documents are open here, yet the count rose by one: the document opened from a path adds
  // nothing to it. That is why closing the stream's document alone brings it back to the baseline.
  EXPECT_EQ(kestrel::test::LiveFiles(), files + 1);
  CSharp_Document_Close(fromStream);
  EXPECT_EQ(kestrel::test::LiveFiles(), files);
}

TEST_F(DocumentStream, TheStreamsFileIsClosedAlsoWhenClosingTheDocumentFails) {
  const std::string file = dir.File("two.pdf");
  testpdf::Write(file, testpdf::Layout::Pages(2));
  MemoryStream stream(testpdf::Read(file));
  CDocument* doc = OpenStream(stream);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(kestrel::test::LiveFiles(), files + 1);
  // Taken before the close, because the engine's document outlives the failed close and is closed
  // through this handle at the end of the test.
  const kestrel::PDDoc handle = doc->GetPDDoc();
  kestrel::test::RaiseAtNextCall("PDModel", 0x11c, kestrel::kErrNoMemory);
  CSharp_Document_Close(doc);
  EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrNoMemory);
  EXPECT_EQ(kestrel::test::LiveFiles(), files);
  kestrel::EngineExceptionFrame frame;
  kestrel::binding::PDModel::CloseDocument(handle);  // what the failed close left
}

TEST_F(DocumentStream, PasswordsAndBadBytesOnAStream) {
  const std::string file = dir.File("locked.pdf");
  testpdf::Layout layout;
  layout.security = Security::kAES_256;
  layout.user = "user";
  layout.owner = "owner";
  testpdf::Write(file, layout);
  MemoryStream stream(testpdf::Read(file));
  // One stream serves four opens in a row: wrong password, none, the owner's, the user's. A
  // refused open must therefore leave it fit for the next one. A wrong password gives an
  // application error with a message, a missing one the engine's own code.
  OpenStream(stream, "wrong");
  host::ExpectPending(Kind::Application, "Invalid password. Document open request denied!");
  OpenStream(stream);
  host::Pending p = host::TakePending().at(0);
  EXPECT_EQ(p.code, kestrel::kErrNeedPassword);
  CDocument* doc = OpenStream(stream, "owner");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Facts(doc), "1 pages, first 1");

  // The password is right this time, so the injected error has to come through with its own code
  // and not be turned into the message about an invalid password.
  kestrel::test::RaiseAtNextCall("PDModel", 0x5a4, kestrel::kErrNoMemory);
  OpenStream(stream, "user");
  p = host::TakePending().at(0);
  EXPECT_EQ(p.code, kestrel::kErrNoMemory);
  EXPECT_EQ(p.title, u"Error opening document");

  MemoryStream text("not a document at all");
  OpenStream(text);
  p = host::TakePending().at(0);
  EXPECT_EQ(p.kind, Kind::Library);
  EXPECT_EQ(p.code, kestrel::kErrNotPDF);
  // The bytes are no document either, but the error is about the string: a null password is
  // reported before the content is judged.
  CSharp_new_Document__SWIG_5(text.stream, nullptr, 1, 1);
  host::ExpectPending(Kind::ArgumentNull, "null string");

  // A stream that cannot be opened is an application error, not a library one.
  CSharp_new_Document__SWIG_4(nullptr);
  p = host::TakePending().at(0);
  EXPECT_EQ(p.kind, Kind::Application);
  EXPECT_NE(p.message.find("Bad file name"), std::string::npos) << p.message;
  // The one open that succeeded had its proxy taken at once, so an entry here would come from an
  // open that failed.
  EXPECT_TRUE(host::Proxies().empty());
}

TEST_F(DocumentStream, SavingToAStream) {
  const std::string file = dir.File("plain.pdf");
  testpdf::Write(file, testpdf::Layout::Pages(2));
  MemoryStream input(testpdf::Read(file));
  CDocument* doc = OpenStream(input);
  ASSERT_NE(doc, nullptr);

  // Without CloseAfterSave the engine writes a whole copy, whatever the flags.
  MemoryStream out;
  CSharp_Document_Save__SWIG_5(doc, 0, out.stream);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(kestrel::test::LastSaveRecord().flags, kestrel::kSaveFull | kestrel::kSaveCopy);
  EXPECT_EQ(PagesIn(out.data), 2);

  // A compressed document needs CloseAfterSave for a full save to a stream.
  const std::string packed = dir.File("packed.pdf");
  {
    // The block ends the writer and its source before the packed file is read back below.
    QPDF pdf;
    pdf.processFile(file.c_str());
    QPDFWriter writer(pdf, packed.c_str());
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.write();
  }
  MemoryStream packedInput(testpdf::Read(packed));
  CDocument* compressed = OpenStream(packedInput);
  ASSERT_NE(compressed, nullptr);
  MemoryStream refused;
  // The same document is saved with three flag values: 1 is refused, 3 (1 with 2) goes through,
  // and 0x4001 (1 with 0x4000) goes through and closes it.
  CSharp_Document_Save__SWIG_5(compressed, 1, refused.stream);
  host::ExpectPending(Kind::Application,
                      "When writing a compressed Document to a stream, the CloseAfterSave (.NET) or CLOSE_AFTER_SAVE "
                      "(Java) flag is required.");
  // The refusal comes before any byte is written, so the same stream can take the next save and
  // hold that save's bytes alone.
  EXPECT_TRUE(refused.data.empty());
  CSharp_Document_Save__SWIG_5(compressed, 3, refused.stream);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(PagesIn(refused.data), 2);

  MemoryStream last;
  CSharp_Document_Save__SWIG_5(compressed, 0x4001, last.stream);
  ASSERT_TRUE(host::NoPending());
  // Compared with the first save, kSaveCopy is gone: a document about to be closed need not stay
  // tied to its old source.
  EXPECT_EQ(kestrel::test::LastSaveRecord().flags, kestrel::kSaveFull);
  EXPECT_EQ(PagesIn(last.data), 2);
  // The save has closed the document already, so a second close finds an invalid object. The error
  // is expected and taken, or TearDown would fail on it.
  CSharp_Document_Close(compressed);
  host::ExpectPending(Kind::Application, "Object is no longer valid (perhaps a parent object was already destroyed)");
}

TEST_F(DocumentStream, AFailingStreamFailsTheSave) {
  CSharp_new_Document__SWIG_0();
  CDocument* doc = Taken();
  MemoryStream out;
  out.failWrites = true;
  // 0x4001 asks for a close after the save, which makes the last check below worth having: the
  // close may follow only a save that succeeded.
  CSharp_Document_Save__SWIG_5(doc, 0x4001, out.stream);
  const host::Pending p = host::TakePending().at(0);
  EXPECT_EQ(p.kind, Kind::Library);
  EXPECT_EQ(p.code, kestrel::kErrFileWrite);
  EXPECT_EQ(p.title, u"Saving to stream failed.");
  // Not closed: the save failed.
  EXPECT_NE(doc->GetPDDoc(), nullptr);
}

TEST_F(DocumentStream, ACancelledStreamSaveWritesNothing) {
  CSharp_new_Document__SWIG_0();
  CDocument* doc = Taken();
  {
    // Enough to be written in more than one piece.
    kestrel::EngineExceptionFrame frame;
    const kestrel::CosDoc cos = kestrel::binding::PDModel::GetCosDoc(doc->GetPDDoc());
    const kestrel::CosObj root = Cos::DocGetRoot(cos);
    for (int i = 0; i < 20000; ++i) {
      // The 1 makes each integer an indirect object, where the other edits pass 0 for a value
      // stored in place. The file thus gains 20000 objects besides a large catalog.
      Cos::DictPutByText(root, ("K" + std::to_string(i)).c_str(), Cos::NewInteger(cos, 1, i));
    }
  }
  struct Cancel : kestrel::CCancelProc {
    // Cancels at the first question asked. Bytes handed to the stream before that question would
    // show up in the data checked below.
    bool Call() override { return true; }
  } cancel;
  MemoryStream out;
  CSharp_Document_Save__SWIG_4(doc, 0x4001, out.stream, nullptr, &cancel);
  EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrSaveCancelled);
  EXPECT_TRUE(out.data.empty());
}

TEST_F(DocumentStream, AFailedStreamSaveLeavesTheDocumentOfItsFile) {
  testpdf::TempDir dir;
  const std::string in = dir.File("in.pdf");
  testpdf::Write(in, testpdf::Layout::Pages(2));
  const host::Bstr path(Wide(in));
  CSharp_new_Document__SWIG_1(path);
  CDocument* doc = Taken();
  {
    kestrel::EngineExceptionFrame frame;
    const kestrel::CosDoc cos = kestrel::binding::PDModel::GetCosDoc(doc->GetPDDoc());
    Cos::DictPutByText(Cos::DocGetRoot(cos), "Kestrel", Cos::NewInteger(cos, 0, 4));
  }
  MemoryStream out;
  out.failWrites = true;
  CSharp_Document_Save__SWIG_5(doc, 0x4001, out.stream);
  EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrFileWrite);
  {
    kestrel::EngineExceptionFrame frame;
    // The failed save must not count as a save: the flag stays set, or the update that follows
    // would have nothing to write.
    EXPECT_NE(kestrel::binding::PDModel::GetDocumentFlags(doc->GetPDDoc()) & kestrel::kDocNeedsSave, 0u);
  }
  // Still of its file: an update goes there.
  CSharp_Document_Save__SWIG_0(doc, 0, path);
  EXPECT_TRUE(host::NoPending());
  QPDF pdf;
  pdf.processFile(in.c_str());
  // The 4 was put in before the failed save, so finding it in the file shows both that the edit
  // survived and that the document still knew its file.
  EXPECT_EQ(pdf.getRoot().getKey("/Kestrel").getIntValue(), 4);
}

}  // namespace
