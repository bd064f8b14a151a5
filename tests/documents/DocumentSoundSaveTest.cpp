// Saves, streams and metadata of documents whose bytes or structure invite
// mistakes: documents read from .NET streams and saved again and again,
// streams that held more than is saved into them, damaged headers, trailers
// and page trees, encryption the writer cannot make, and metadata that
// decodes to far more than its file.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <optional>
#include <string>
#include <vector>

#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelErrors.h"
#include "engine/include/KestrelSecurityTypes.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/documents/DocumentExports.h"
#include "model/documents/DocumentPropertiesExports.h"
#include "model/documents/PageExports.h"
#include "model/framework/Strings.h"
#include "model/interop/LibraryExports.h"
#include "model/objects/PDFContainerExports.h"
#include "model/objects/PDFObject.h"
#include "tests/host/Host.h"
#include "tests/support/LibraryTest.h"
#include "tests/support/TestPdfs.h"
#include "tests/support/TestStreams.h"

namespace {

using host::Kind;
using kestrel::CDocument;
using kestrel::interop::FactoryClass;
using kestrel::test::MemoryStream;
namespace Cos = kestrel::binding::Cos;

std::u16string Wide(const std::string& text) { return kestrel::framework::UTF8ToUTF16(text); }

using testpdf::Assemble;

// What qpdf's library finds in a file's bytes.
struct Found {
  bool opened = false;
  bool clean = false;  // no warning, reading every object and stream
  int pages = -1;
  long long mark = -1;  // the catalog's /Kestrel
  std::string version;
  long long size = -1;  // the trailer's /Size; -1 when it has none
};

Found Inspect(const std::string& bytes, const std::string& password = "") {
  Found found;
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  try {
    pdf.processMemoryFile("saved", bytes.data(), bytes.size(), password.c_str());
    found.pages = static_cast<int>(pdf.getAllPages().size());
    for (auto& object : pdf.getAllObjects()) {
      if (object.isStream()) object.getStreamData(qpdf_dl_generalized);
    }
    QPDFObjectHandle mark = pdf.getRoot().getKey("/Kestrel");
    if (mark.isInteger()) found.mark = mark.getIntValue();
    found.version = pdf.getPDFVersion();
    QPDFObjectHandle size = pdf.getTrailer().getKey("/Size");
    if (size.isInteger()) found.size = size.getIntValue();
  } catch (const std::exception&) {
    return found;
  }
  found.opened = true;
  found.clean = !pdf.anyWarnings();
  return found;
}

std::string Text(const kestrel::test::Bytes& bytes) { return kestrel::test::ToText(bytes); }

class DocumentSoundSave : public kestrel::test::LibraryTest {
 protected:
  void SetUp() override {
    kestrel::test::ResetHooks();
    LibraryTest::SetUp();
  }

  CDocument* Taken() { return host::Proxies().empty() ? nullptr : host::Expect<CDocument>(FactoryClass::Document); }
  CDocument* Open(const std::string& path) {
    const host::Bstr bstr(Wide(path));
    CSharp_new_Document__SWIG_1(bstr);
    return Taken();
  }
  CDocument* OpenBytes(const std::string& name, const std::string& bytes) {
    const std::string file = dir.File(name);
    testpdf::Store(file, bytes);
    return Open(file);
  }
  CDocument* OpenStream(MemoryStream& stream) {
    CSharp_new_Document__SWIG_4(stream.stream);
    return Taken();
  }
  void Save(CDocument* doc, int flags, const std::string& path) {
    const host::Bstr bstr(Wide(path));
    CSharp_Document_Save__SWIG_0(doc, flags, bstr);
  }
  static void Mark(CDocument* doc, int value) {
    kestrel::EngineExceptionFrame frame;
    const kestrel::CosDoc cos = kestrel::binding::PDModel::GetCosDoc(doc->GetPDDoc());
    Cos::DictPutByText(Cos::DocGetRoot(cos), "Kestrel", Cos::NewInteger(cos, 0, value));
  }
  static std::uint32_t Flags(CDocument* doc) {
    kestrel::EngineExceptionFrame frame;
    return kestrel::binding::PDModel::GetDocumentFlags(doc->GetPDDoc());
  }
  // A document of `pages` pages whose first page holds a stream large
  // enough that its bytes are a block of their own, which is unmapped when
  // freed: reading it after that fails at once, not only under the
  // sanitizers.
  std::string Large(int pages) {
    QPDF pdf;
    pdf.emptyPDF();
    std::string content;
    for (int i = 0; content.size() < (std::size_t{1} << 20); ++i) content += "0 0 m " + std::to_string(i) + " 1 l S\n";
    for (int i = 0; i < pages; ++i) {
      QPDFObjectHandle page = pdf.makeIndirectObject(
          QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] /Kestrel " + std::to_string(i + 1) + " >>"));
      if (i == 0) page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
      pdf.addPage(page, false);
    }
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setCompressStreams(false);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  }

  testpdf::TempDir dir;
};

// The bytes a document was read from live as long as the document reads
// them, however often a save replaces what the document is of.
TEST_F(DocumentSoundSave, AStreamDocumentSavesToPathsAgainAndAgain) {
  const std::string bytes = Large(2);
  std::string locked;
  {
    QPDF pdf;
    pdf.processMemoryFile("large", bytes.data(), bytes.size());
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setCompressStreams(false);
    writer.setR6EncryptionParameters("user", "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    locked.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  }
  struct Case {
    const char* name;
    std::string bytes;
    const char* password;  // the open's, tried on the stream's bytes
  } cases[] = {{"unlocked", locked, "owner"}, {"plain", bytes, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream stream(c.bytes);
    if (c.password != nullptr) {
      const host::Bstr password(Wide(c.password));
      CSharp_new_Document__SWIG_5(stream.stream, password, kestrel::kPermOpOpen, 1);
    } else {
      CSharp_new_Document__SWIG_4(stream.stream);
    }
    CDocument* doc = Taken();
    ASSERT_NE(doc, nullptr);
    for (int round = 1; round <= 3; ++round) {
      Mark(doc, round);
      const std::string out = dir.File(std::string(c.name) + std::to_string(round) + ".pdf");
      Save(doc, 1, out);
      ASSERT_TRUE(host::NoPending());
      const Found found = Inspect(testpdf::Read(out), c.password != nullptr ? c.password : "");
      EXPECT_TRUE(found.clean);
      EXPECT_EQ(found.pages, 2);
      EXPECT_EQ(found.mark, round);
    }
    CSharp_Document_Close(doc);
  }
}

// A save to a stream writes the document from the stream's start and ends
// the stream at its last byte, whatever the stream held and where it stood.
TEST_F(DocumentSoundSave, AStreamHoldsExactlyTheDocumentSavedIntoIt) {
  const std::string large = Large(3);
  const std::string small = testpdf::Read([&] {
    const std::string file = dir.File("small.pdf");
    testpdf::Write(file, testpdf::Layout::Pages(1));
    return file;
  }());
  ASSERT_GT(large.size(), small.size());
  MemoryStream stream(large);
  stream.position = large.size() / 2;  // where an earlier reader left it
  CDocument* smallDoc = OpenBytes("small-in.pdf", small);
  ASSERT_NE(smallDoc, nullptr);
  Mark(smallDoc, 1);
  CSharp_Document_Save__SWIG_5(smallDoc, 0, stream.stream);
  ASSERT_TRUE(host::NoPending());
  Found found = Inspect(Text(stream.data));
  EXPECT_TRUE(found.clean);
  EXPECT_EQ(found.pages, 1);
  EXPECT_EQ(found.mark, 1);

  // Larger again, then smaller again, into the same stream.
  CDocument* largeDoc = OpenBytes("large-in.pdf", large);
  ASSERT_NE(largeDoc, nullptr);
  CSharp_Document_Save__SWIG_5(largeDoc, 0, stream.stream);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(Inspect(Text(stream.data)).pages, 3);
  CSharp_Document_Save__SWIG_5(smallDoc, 0x4001, stream.stream);
  ASSERT_TRUE(host::NoPending());
  found = Inspect(Text(stream.data));
  EXPECT_TRUE(found.clean);
  EXPECT_EQ(found.pages, 1);
}

// A document saved back into the stream it came from, with each save mode,
// reopens from that stream with its edits.
TEST_F(DocumentSoundSave, ADocumentSavesBackIntoItsOwnStream) {
  for (int flags : {0, 3, 0x4001}) {
    SCOPED_TRACE(flags);
    MemoryStream stream(Large(2));
    CDocument* doc = OpenStream(stream);
    ASSERT_NE(doc, nullptr);
    for (int round = 1; round <= 2 && (round == 1 || flags != 0x4001); ++round) {
      Mark(doc, flags + round);
      // Shrinks it: the large content goes.
      {
        kestrel::EngineExceptionFrame frame;
        const kestrel::CosDoc cos = kestrel::binding::PDModel::GetCosDoc(doc->GetPDDoc());
        const kestrel::CosObj kids = Cos::DictGetByText(Cos::DictGetByText(Cos::DocGetRoot(cos), "Pages"), "Kids");
        Cos::DictRemoveByText(Cos::ArrayGet(kids, 0), "Contents");
      }
      CSharp_Document_Save__SWIG_5(doc, flags, stream.stream);
      ASSERT_TRUE(host::NoPending());
      const Found found = Inspect(Text(stream.data));
      EXPECT_TRUE(found.clean);
      EXPECT_EQ(found.pages, 2);
      EXPECT_EQ(found.mark, flags + round);
      EXPECT_LT(stream.data.size(), std::size_t{1} << 20);
    }
    if (flags != 0x4001) CSharp_Document_Close(doc);
    stream.position = 0;
    CDocument* again = OpenStream(stream);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(CSharp_Document_NumPages_get(again), 2);
    {
      kestrel::EngineExceptionFrame frame;
      const kestrel::CosDoc cos = kestrel::binding::PDModel::GetCosDoc(again->GetPDDoc());
      EXPECT_EQ(Cos::IntegerValue(Cos::DictGetByText(Cos::DocGetRoot(cos), "Kestrel")),
                flags + (flags == 0x4001 ? 1 : 2));
    }
    CSharp_Document_Close(again);
  }
}

// A stream that cannot be cut, holding more than the document, is refused
// before anything is written to it.
TEST_F(DocumentSoundSave, AStreamThatCannotBeCutIsLeftAsItWas) {
  CSharp_new_Document__SWIG_0();
  CDocument* doc = Taken();
  const std::string held = Large(1);
  MemoryStream stream(held);
  stream.fixedLength = true;
  CSharp_Document_Save__SWIG_5(doc, 0x4001, stream.stream);
  const host::Pending p = host::TakePending().at(0);
  EXPECT_EQ(p.code, kestrel::kErrFileLength);
  EXPECT_EQ(Text(stream.data), held);
}

// A dictionary's XMP is read with the same cap as the document's packet: a
// small file whose stream decodes to far more is refused, not decoded.
TEST_F(DocumentSoundSave, XMPMetadataOfADictionaryIsCapped) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFObjectHandle info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
  pdf.getTrailer().replaceKey("/Info", info);
  info.replaceKey("/Metadata", QPDFObjectHandle::newStream(&pdf, std::string(std::size_t{40} << 20, ' ')));
  info.replaceKey("/Small", QPDFObjectHandle::newNull());
  const std::string file = dir.File("bomb.pdf");
  {
    QPDFWriter writer(pdf, file.c_str());  // compresses the stream
    writer.write();
  }
  ASSERT_LT(testpdf::Read(file).size(), std::size_t{1} << 20);
  CDocument* doc = Open(file);
  ASSERT_NE(doc, nullptr);
  CSharp_Document_InfoDict_get(doc);
  auto* dict = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict);
  EXPECT_EQ(CSharp_PDFDict_XMPMetadata_get(dict), nullptr);
  EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrBadXMP);
  host::TakeBstr(CSharp_Document_XMPMetadata_get(doc));  // the document's own packet: none
  EXPECT_TRUE(host::NoPending());
}

// The deterministic-identifier bit of an encrypted document's full save
// gives the file ordinary identifiers: its key is made from them.
TEST_F(DocumentSoundSave, DeterministicIdentifiersGiveWayToEncryption) {
  const std::string locked = dir.File("locked.pdf");
  testpdf::Layout layout;
  layout.security = testpdf::Security::kAES_128;
  layout.owner = "owner";
  testpdf::Write(locked, layout);
  struct Case {
    const char* name;
    bool secure;  // a new security, else the file's own
  } cases[] = {{"kept", false}, {"new", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDocument* doc = c.secure ? (CSharp_new_Document__SWIG_0(), Taken()) : Open(locked);
    ASSERT_NE(doc, nullptr);
    if (c.secure) {
      const host::Bstr owner(u"owner");
      CSharp_Document_Secure__SWIG_0(doc, 0, owner, nullptr);
      ASSERT_TRUE(host::NoPending());
    }
    const std::string out = dir.File(std::string(c.name) + ".pdf");
    Save(doc, 0x8001, out);
    ASSERT_TRUE(host::NoPending());
    const Found found = Inspect(testpdf::Read(out));
    EXPECT_TRUE(found.clean);
    EXPECT_EQ(found.pages, c.secure ? 0 : 1);
    EXPECT_EQ(kestrel::test::LastSaveRecord().deterministicID, 1);
  }
  // Without encryption the bit still gives the same bytes for the same
  // document.
  const std::string plain = dir.File("plain.pdf");
  testpdf::Write(plain, testpdf::Layout::Pages(2));
  CDocument* doc = Open(plain);
  Save(doc, 0x8001, dir.File("one.pdf"));
  Save(doc, 0x8001, dir.File("two.pdf"));
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(testpdf::Read(dir.File("one.pdf")), testpdf::Read(dir.File("two.pdf")));
}

// A save with the copy bit writes a copy: the document stays of its own
// file, and so does its stored name, where later saves go.
TEST_F(DocumentSoundSave, ACopyLeavesTheStoredName) {
  const std::string in = dir.File("in.pdf");
  testpdf::Write(in, testpdf::Layout::Pages(2));
  CDocument* doc = Open(in);
  ASSERT_NE(doc, nullptr);
  Mark(doc, 1);
  const std::string copy = dir.File("copy.pdf");
  Save(doc, 3, copy);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(host::TakeBstr(CSharp_Document_FileName_get(doc)), Wide(in));
  EXPECT_EQ(Inspect(testpdf::Read(copy)).mark, 1);
  const std::string copyBytes = testpdf::Read(copy);
  // Both kinds of save to the stored name go to the document's file.
  for (int flags : {0, 1}) {
    Mark(doc, 2 + flags);
    CSharp_Document_Save__SWIG_2(doc, flags);
    ASSERT_TRUE(host::NoPending());
    EXPECT_EQ(Inspect(testpdf::Read(in)).mark, 2 + flags);
  }
  EXPECT_EQ(testpdf::Read(copy), copyBytes);
  // A full save without the copy bit still makes the target the name.
  const std::string moved = dir.File("moved.pdf");
  Save(doc, 1, moved);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(host::TakeBstr(CSharp_Document_FileName_get(doc)), Wide(moved));
}

// The security record's revision, version, key length and cipher are
// written as they stand, or refused when the writer cannot make them.
TEST_F(DocumentSoundSave, SecurityRecordsAreWrittenAsTheySayOrRefused) {
  struct Case {
    int revision, version, keyLength, aes;
    bool writable;
    int V;            // what qpdf then reads
    bool aesWritten;  // streams encrypted with AES
  } cases[] = {
      {2, 1, 5, 0, true, 1, false},    {3, 2, 16, 0, true, 2, false},  {4, 4, 16, 0, true, 4, false},
      {4, 4, 16, 1, true, 4, true},    {5, 5, 32, 1, true, 5, true},   {6, 5, 32, 1, true, 5, true},
      {3, 2, 5, 0, false, 0, false},   {3, 2, 10, 0, false, 0, false}, {3, 1, 5, 0, false, 0, false},
      {4, 2, 16, 1, false, 0, false},  {4, 4, 16, 2, false, 0, false}, {4, 4, 32, 1, false, 0, false},
      {6, 4, 32, 1, false, 0, false},  {2, 2, 5, 0, false, 0, false},  {7, 5, 32, 1, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.revision) + "/" + std::to_string(c.version) + "/" + std::to_string(c.keyLength) +
                 "/" + std::to_string(c.aes));
    CSharp_new_Document__SWIG_0();
    CDocument* doc = Taken();
    const kestrel::ASErrorCode code = kestrel::CatchEngineError([&] {
      const kestrel::PDDoc pd = doc->GetPDDoc();
      kestrel::binding::PDModel::SetCryptHandler(pd, kestrel::binding::Core::AtomFromString("Standard"));
      auto* record = static_cast<kestrel::StandardSecurityRecord*>(kestrel::binding::PDModel::NewSecurityData(pd));
      record->revision = c.revision;
      record->version = c.version;
      record->keyLength = c.keyLength;
      record->aes = c.aes;
      record->hasOwnerPassword = record->newOwnerPassword = 1;
      std::snprintf(record->ownerPassword, sizeof record->ownerPassword, "owner");
      kestrel::binding::PDModel::SetSecurityData(pd, record);
    });
    EXPECT_EQ(code, c.writable ? 0 : kestrel::kErrUnwritableSecurity);
    if (!c.writable) continue;
    const std::string out = dir.File("secured.pdf");
    Save(doc, 1, out);
    ASSERT_TRUE(host::NoPending());
    QPDF pdf;
    pdf.processFile(out.c_str(), "owner");
    int R = 0, P = 0, V = 0;
    QPDF::encryption_method_e stream = QPDF::e_none, string = QPDF::e_none, whole = QPDF::e_none;
    ASSERT_TRUE(pdf.isEncrypted(R, P, V, stream, string, whole));
    EXPECT_EQ(R, c.revision);
    EXPECT_EQ(V, c.V);
    EXPECT_EQ(stream == QPDF::e_aes || stream == QPDF::e_aesv3, c.aesWritten);
  }
}

// Resecuring a file keeps its cipher: revision 4 with RC4 stays RC4.
TEST_F(DocumentSoundSave, ResecuringKeepsTheFilesCipher) {
  const std::string in = dir.File("rc4.pdf");
  {
    QPDF pdf;
    pdf.emptyPDF();
    pdf.addPage(pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>")), false);
    QPDFWriter writer(pdf, in.c_str());
    writer.setR4EncryptionParametersInsecure("", "owner", true, true, true, true, true, true, qpdf_r3p_full, true,
                                             false);
    writer.write();
  }
  CDocument* doc = Open(in);
  ASSERT_NE(doc, nullptr);
  const host::Bstr owner(u"owner");
  ASSERT_TRUE(CSharp_Document_PermRequest__SWIG_0(doc, owner, kestrel::kPermOpSecure));
  const host::Bstr newOwner(u"new owner");
  CSharp_Document_Secure__SWIG_0(doc, 0, newOwner, nullptr);
  ASSERT_TRUE(host::NoPending());
  const std::string out = dir.File("out.pdf");
  Save(doc, 1, out);
  ASSERT_TRUE(host::NoPending());
  QPDF pdf;
  pdf.processFile(out.c_str(), "new owner");
  int R = 0, P = 0, V = 0;
  QPDF::encryption_method_e stream = QPDF::e_none, string = QPDF::e_none, whole = QPDF::e_none;
  ASSERT_TRUE(pdf.isEncrypted(R, P, V, stream, string, whole));
  EXPECT_EQ(R, 4);
  EXPECT_EQ(stream, QPDF::e_rc4);
}

// A header whose version no PDF has is damage: the document is repaired,
// and its full save writes a version readers take.
TEST_F(DocumentSoundSave, AHeaderVersionBeyondAnyIsRepaired) {
  const std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"};
  struct Case {
    const char* header;
    bool repaired;
    const char* written;
  } cases[] = {
      {"%PDF-2147483648.1", true, "1.7"},
      {"%PDF-1.99999999999", true, "1.7"},
      {"%PDF-99999.4", true, "1.7"},
      {"%PDF-1.6", false, "1.6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    CDocument* doc = OpenBytes("header.pdf", Assemble(objects, " /Size {size}", c.header));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ((Flags(doc) & kestrel::kDocWasRepaired) != 0, c.repaired);
    EXPECT_EQ(CSharp_Document_NumPages_get(doc), 1);
    Mark(doc, 5);
    for (int flags : {1, 0x11}) {  // plain, and with object streams
      const std::string out = dir.File("out.pdf");
      Save(doc, flags, out);
      ASSERT_TRUE(host::NoPending());
      const Found found = Inspect(testpdf::Read(out));
      EXPECT_TRUE(found.clean);
      EXPECT_EQ(found.mark, 5);
      if (flags == 1) {
        EXPECT_EQ(found.version, c.written);
      }
    }
    // A save to the document's own file without the full bit: a repaired
    // document is written in full, so its header is mended there too.
    CDocument* own = OpenBytes("own.pdf", Assemble(objects, " /Size {size}", c.header));
    ASSERT_NE(own, nullptr);
    Mark(own, 6);
    Save(own, 0, dir.File("ignored.pdf"));
    ASSERT_TRUE(host::NoPending());
    const Found found = Inspect(testpdf::Read(dir.File("own.pdf")));
    EXPECT_TRUE(found.clean);
    EXPECT_EQ(found.mark, 6);
    EXPECT_EQ(found.version, c.written);
    CSharp_Document_Close(own);
    CSharp_Document_Close(doc);
  }
}

// A full save of a file whose trailer lacks /Size writes the true size.
TEST_F(DocumentSoundSave, AFullSaveWritesTheTrueSize) {
  CDocument* doc = OpenBytes("nosize.pdf", Assemble({"<< /Type /Catalog /Pages 2 0 R >>",
                                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
                                                    ""));
  ASSERT_NE(doc, nullptr);
  for (int flags : {1, 0x11, 0x5}) {  // plain, object streams, linearized
    SCOPED_TRACE(flags);
    const std::string out = dir.File("out.pdf");
    Save(doc, flags, out);
    ASSERT_TRUE(host::NoPending());
    const Found found = Inspect(testpdf::Read(out));
    EXPECT_TRUE(found.clean);
    QPDF pdf;
    pdf.processFile(out.c_str());
    int highest = 0;
    for (const auto& [og, entry] : pdf.getXRefTable()) highest = std::max(highest, og.getObj());
    EXPECT_EQ(found.size, highest + 1);
  }
}

// A catalog's /Pages with a /Parent is mended as readers mend it: a
// /Parent naming the root's own kid is dropped, and a catalog naming a
// node below the root is pointed at the root. The page counts, and the
// saves write files that reopen with it.
TEST_F(DocumentSoundSave, APageTreeRootWithAParentIsMended) {
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>";
  struct Case {
    const char* name;
    std::vector<std::string> objects;
  } cases[] = {
      {"parent is its kid", {"<< /Type /Catalog /Pages 2 0 R >>",
                             "<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 3 0 R >>", page}},
      {"parent is its kid, without a parent",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 3 0 R >>",
        "<< /Type /Page /MediaBox [0 0 612 792] >>"}},
      {"catalog names the page", {"<< /Type /Catalog /Pages 3 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                  page}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string own = dir.File("parent.pdf");
    CDocument* doc = OpenBytes("parent.pdf", Assemble(c.objects));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(CSharp_Document_NumPages_get(doc), 1);
    ASSERT_TRUE(host::NoPending());
    EXPECT_NE(Flags(doc) & kestrel::kDocWasRepaired, 0u);
    // A save to the document's own file without the full bit, then a full
    // save elsewhere.
    for (int flags : {0, 1}) {
      SCOPED_TRACE(flags);
      Mark(doc, 7 + flags);
      const std::string out = flags == 0 ? own : dir.File("mended.pdf");
      Save(doc, flags, out);
      ASSERT_TRUE(host::NoPending());
      const Found found = Inspect(testpdf::Read(out));
      EXPECT_TRUE(found.clean);
      EXPECT_EQ(found.pages, 1);
      EXPECT_EQ(found.mark, 7 + flags);
      CDocument* again = Open(out);
      ASSERT_NE(again, nullptr);
      EXPECT_EQ(CSharp_Document_NumPages_get(again), 1);
      ASSERT_TRUE(host::NoPending());
      CSharp_Document_Close(again);
    }
    CSharp_Document_Close(doc);
  }
}

// Kids that readers mend one by one (a page named again, a missing object)
// are mended when few; a flood of them, which would cost memory far beyond
// the file's size, is a clear error.
TEST_F(DocumentSoundSave, APageTreeOfRepeatedOrMissingKidsHasABudget) {
  const auto tree = [](int count, bool missing) {
    std::string kids = "3 0 R";
    for (int i = 1; i < count; ++i) kids += missing ? " " + std::to_string(10 + i) + " 0 R" : " 3 0 R";
    return Assemble({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
  };
  struct Case {
    const char* name;
    int count;
    bool missing;
    int pages;  // -1: refused
  } cases[] = {
      {"three of one page", 3, false, 3},
      {"100,000 of one page", 100000, false, -1},
      {"100,000 missing", 100000, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = tree(c.count, c.missing);
    CDocument* doc = OpenBytes("kids.pdf", bytes);
    ASSERT_NE(doc, nullptr);
    const int pages = CSharp_Document_NumPages_get(doc);
    if (c.pages < 0) {
      ASSERT_EQ(pages, 0);
      const host::Pending p = host::TakePending().at(0);
      EXPECT_EQ(p.code, kestrel::kErrPageTreeTooLarge);
      // A plain save copies the tree as it is; the linearizer would walk it.
      Save(doc, 5, dir.File("kids-out.pdf"));
      EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrPageTreeTooLarge);
      Save(doc, 1, dir.File("kids-out.pdf"));
      ASSERT_TRUE(host::NoPending());
      // Each missing object becomes a null one: the file grows by a small
      // part of itself.
      EXPECT_LT(testpdf::Read(dir.File("kids-out.pdf")).size(), 8 * bytes.size());
    } else {
      EXPECT_EQ(pages, c.pages);
      const std::string out = dir.File("kids-out.pdf");
      Save(doc, 1, out);
      ASSERT_TRUE(host::NoPending());
      const Found found = Inspect(testpdf::Read(out));
      EXPECT_TRUE(found.clean);
      EXPECT_EQ(found.pages, c.pages);
    }
    CSharp_Document_Close(doc);
  }
}

}  // namespace
