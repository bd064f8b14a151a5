/*
 * Checks what a document reports about itself: flags, versions, compression level, page mode,
 * identifiers, permissions and file name. Documents are new ones, files written by qpdf, or bytes
 * assembled by hand where the exact header, catalog or trailer matters. Most tests run a table of
 * cases through the exported functions, and some also call the engine directly to see the whole
 * flag word or the catalog. A refused call leaves a pending exception that the test must take,
 * since teardown expects none, and documents stay held until teardown, so several can be open at
 * once.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/documents/DocumentExports.h"
#include "model/documents/DocumentPropertiesExports.h"
#include "model/framework/Strings.h"
#include "model/interop/LibraryExports.h"
#include "tests/host/Host.h"
#include "tests/support/TestPdfs.h"

namespace {

using host::Kind;
using kestrel::CDocument;
using kestrel::interop::FactoryClass;

// Getters and setters alike report the type without const, so one text serves every call tested
// here.
constexpr char kNullDocument[] = "Attempt to dereference null CDocument *";

// A small PDF written byte by byte, for what qpdf would not write as it
// stands: a given header version, an /ID of any shape, catalog entries.
// Object 1 is the catalog, 2 the page tree, 3 its one page; more objects
// follow as given.
std::string RawPdf(const std::string& version, const std::string& catalogExtra = "",
                   const std::string& trailerExtra = "", const std::vector<std::string>& more = {}) {
  // The position in this list gives the object number, and the references 1 0 R, 2 0 R and 3 0 R
  // rely on it. Extra objects therefore go to the end, where the first becomes object 4.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
  };
  objects.insert(objects.end(), more.begin(), more.end());
  // The {size} mark is passed on as it stands for Assemble to handle; it is not filled in here.
  return testpdf::Assemble(objects, " /Size {size} " + trailerExtra, "%PDF-" + version);
}

// A one-page document with a content stream, written by qpdf as asked.
void WriteWithContent(const std::string& file, const std::function<void(QPDFWriter&)>& configure) {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFPageDocumentHelper pages(pdf);
  auto page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
  // Gives the file a content stream, so that the writer's compression setting has something to act
  // on.
  page.replaceKey("/Contents", pdf.newStream("0 0 m 100 100 l S"));
  pages.addPage(page, false);
  QPDFWriter writer(pdf, file.c_str());
  // A fixed identifier makes the output the same from run to run.
  writer.setStaticID(true);
  // Runs last before the write, because the writer's settings have to be in place by then and the
  // caller's choice should win.
  configure(writer);
  writer.write();
}

class DocumentProperties : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Install();
    kestrel::test::ResetHooks();
    CSharp_new_Library__SWIG_0();
    host::Expect<kestrel::CLibrary>(FactoryClass::Library);
  }
  // A test that provokes a refusal has to take the exception itself, or this check fails.
  void TearDown() override {
    EXPECT_TRUE(host::NoPending());
    host::ReleaseProxies();
  }

  // Gives null when the host holds no proxy after the call, so that the caller can stop the test
  // with an assertion.
  CDocument* Open(const std::string& path) {
    const host::Bstr bstr(kestrel::framework::UTF8ToUTF16(path));
    CSharp_new_Document__SWIG_1(bstr);
    return host::Proxies().empty() ? nullptr : host::Expect<CDocument>(FactoryClass::Document);
  }
  // Callers that loop pass a new name each time, because the documents of earlier rounds are still
  // open on their files.
  CDocument* OpenBytes(const std::string& name, const std::string& bytes) {
    const std::string file = dir.File(name);
    testpdf::Store(file, bytes);
    return Open(file);
  }
  CDocument* New() {
    CSharp_new_Document__SWIG_0();
    return host::Expect<CDocument>(FactoryClass::Document);
  }

  // Reads the whole flag word from the engine, past the exports, so a test also sees bits it did
  // not ask about.
  static kestrel::ASUns32 Flags(CDocument* doc) {
    kestrel::EngineExceptionFrame frame;
    return kestrel::binding::PDModel::GetDocumentFlags(doc->GetPDDoc());
  }
  static std::optional<std::u16string> VersionString(CDocument* doc) {
    return host::TakeBstr(CSharp_Document_VersionString_get(doc));
  }
  // A byte vector result as its bytes; frees it. Null gives nullopt.
  static std::optional<std::vector<unsigned char>> TakeBytes(ByteVectorNative* bytes) {
    if (bytes == nullptr) return std::nullopt;
    // Copied before the vector is deleted. An empty vector gives an empty result, which stays
    // distinct from the nullopt of a null one.
    std::vector<unsigned char> copy = *bytes;
    CSharp_delete_ByteVector(bytes);
    return copy;
  }

  testpdf::TempDir dir;
};

// Ties a flag's two exports to the engine bit they must change. The name serves only to mark a
// failure in the trace.
struct SettableFlag {
  const char* name;
  kestrel::ASUns32 mask;
  unsigned int (*get)(CDocument*);
  void (*set)(CDocument*, unsigned int);
};

// The flags a caller may both set and clear. IsModified, WasRepaired and IsLinearized are absent
// because the engine refuses to have them changed from outside.
constexpr SettableFlag kSettableFlags[] = {
    {"NeedsSave", kestrel::kDocNeedsSave, CSharp_Document_NeedsSave_get, CSharp_Document_NeedsSave_set},
    {"RequiresFullSave", kestrel::kDocRequiresFullSave, CSharp_Document_RequiresFullSave_get,
     CSharp_Document_RequiresFullSave_set},
    {"DeleteOnClose", kestrel::kDocDeleteOnClose, CSharp_Document_DeleteOnClose_get, CSharp_Document_DeleteOnClose_set},
    {"SuppressErrors", kestrel::kDocSuppressErrors, CSharp_Document_SuppressErrors_get,
     CSharp_Document_SuppressErrors_set},
    {"IsEmbedded", kestrel::kDocIsEmbedded, CSharp_Document_IsEmbedded_get, CSharp_Document_IsEmbedded_set},
    {"IsOptimized", kestrel::kDocIsOptimized, CSharp_Document_IsOptimized_get, CSharp_Document_IsOptimized_set},
};

TEST_F(DocumentProperties, EachSettableFlagChangesOnlyItsOwnBit) {
  // A repaired file, so that another bit is already set.
  const std::string bytes = RawPdf("1.7");
  std::string damaged = bytes;
  // The searched text is 10 characters long, so the replacement starts at the offset that follows
  // it and runs to the end of the file. Offset 17 does not lead to the cross-reference table, so
  // the open has to repair the file.
  damaged.replace(damaged.rfind("startxref\n") + 10, std::string::npos, "17\n%%EOF\n");
  CDocument* doc = OpenBytes("repaired.pdf", damaged);
  ASSERT_NE(doc, nullptr);
  const kestrel::ASUns32 before = Flags(doc);
  // Without a bit that is already set, the comparisons below could not notice a setter that
  // overwrites the whole word.
  ASSERT_TRUE(before & kestrel::kDocWasRepaired);
  for (const SettableFlag& flag : kSettableFlags) {
    SCOPED_TRACE(flag.name);
    EXPECT_EQ(flag.get(doc), 0u);
    flag.set(doc, 1);
    EXPECT_EQ(flag.get(doc), 1u);
    // Compares the full word, not just the one bit, so a change to any neighbour fails as well.
    EXPECT_EQ(Flags(doc), before | flag.mask);
    flag.set(doc, 0);
    EXPECT_EQ(flag.get(doc), 0u);
    EXPECT_EQ(Flags(doc), before);
  }
  // Two set at once stay set when only one is cleared.
  CSharp_Document_SuppressErrors_set(doc, 1);
  CSharp_Document_IsEmbedded_set(doc, 1);
  CSharp_Document_SuppressErrors_set(doc, 0);
  EXPECT_EQ(Flags(doc), before | kestrel::kDocIsEmbedded);
  EXPECT_TRUE(host::NoPending());
}

// Modified, repaired and linearized are facts the engine records for itself, so both setting and
// clearing them from outside must throw.
TEST_F(DocumentProperties, TheEngineKeepsItsOwnBitsToItself) {
  CDocument* doc = New();
  kestrel::EngineExceptionFrame frame;
  for (kestrel::ASUns32 mask : {kestrel::kDocIsModified, kestrel::kDocWasRepaired, kestrel::kDocIsLinearized}) {
    EXPECT_THROW(kestrel::binding::PDModel::SetDocumentFlags(doc->GetPDDoc(), mask), std::exception) << mask;
    // NeedsSave may be cleared alone, but mixed with a refused bit the whole call must fail.
    EXPECT_THROW(kestrel::binding::PDModel::ClearDocumentFlags(doc->GetPDDoc(), kestrel::kDocNeedsSave | mask),
                 std::exception);
  }
  // Also shows that none of the refused calls above changed the word.
  EXPECT_EQ(Flags(doc), kestrel::kDocVersionOlder);  // a new document is 1.3, and nothing else
}

// Each edit runs on a fresh open of the same file, so the flags start clear and a mark can only
// come from that edit. The edits may leave the document unusable, for example without its page
// tree, which does no harm because it is closed without a save.
TEST_F(DocumentProperties, ChangingAnObjectMarksTheDocumentModified) {
  const std::string file = dir.File("plain.pdf");
  testpdf::Write(file);
  using Edit = std::function<void(kestrel::CosDoc, kestrel::CosObj root)>;
  namespace Cos = kestrel::binding::Cos;
  const struct {
    const char* name;
    Edit edit;
  } edits[] = {
      {"put", [](kestrel::CosDoc cos, kestrel::CosObj root) { Cos::DictPutByText(root, "K", Cos::NewInteger(cos, 0, 1)); }},
      {"remove", [](kestrel::CosDoc, kestrel::CosObj root) { Cos::DictRemoveByText(root, "Pages"); }},
      {"new indirect", [](kestrel::CosDoc cos, kestrel::CosObj) { Cos::NewDict(cos, 1, 0); }},
      {"array", [](kestrel::CosDoc, kestrel::CosObj root) {
         // The change is made to an array reached through Pages, not to the catalog, so marking
         // must work for nested objects too.
         Cos::ArrayRemoveAt(Cos::DictGetByText(Cos::DictGetByText(root, "Pages"), "Kids"), 0);
       }},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.name);
    CDocument* doc = Open(file);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(CSharp_Document_IsModified_get(doc), 0u);
    EXPECT_EQ(CSharp_Document_NeedsSave_get(doc), 0u);
    {
      kestrel::EngineExceptionFrame frame;
      const kestrel::CosDoc cos = kestrel::binding::PDModel::GetCosDoc(doc->GetPDDoc());
      // Reading and making direct objects changes nothing.
      const kestrel::CosObj root = Cos::DocGetRoot(cos);
      Cos::DictGetByText(root, "Pages");
      // A direct integer belongs to no document structure until it is put somewhere, so it sets no
      // flag. The edit that makes an indirect dictionary does, even though nothing refers to it.
      Cos::NewInteger(cos, 0, 5);
      // The key does not exist, so nothing is removed and both flags must stay clear.
      Cos::DictRemoveByText(root, "Absent");
      EXPECT_EQ(Flags(doc) & (kestrel::kDocIsModified | kestrel::kDocNeedsSave), 0u);
      e.edit(cos, root);
    }
    EXPECT_EQ(CSharp_Document_IsModified_get(doc), 1u);
    EXPECT_EQ(CSharp_Document_NeedsSave_get(doc), 1u);
    // The caller may say it need not be saved; it stays modified.
    CSharp_Document_NeedsSave_set(doc, 0);
    EXPECT_EQ(CSharp_Document_NeedsSave_get(doc), 0u);
    EXPECT_EQ(CSharp_Document_IsModified_get(doc), 1u);
    // Closes this document before the next round opens the same file again.
    CSharp_Document_Close(doc);
  }
}

TEST_F(DocumentProperties, TheOpenReportsRepairAndLinearization) {
  const std::string plain = dir.File("plain.pdf");
  const std::string linearized = dir.File("linearized.pdf");
  WriteWithContent(plain, [](QPDFWriter&) {});
  WriteWithContent(linearized, [](QPDFWriter& w) { w.setLinearization(true); });
  CDocument* a = Open(plain);
  CDocument* b = Open(linearized);
  // The file assembled by hand must open without repair. Other tests depend on this, since a
  // repaired file would have an extra flag set and might be read differently.
  CDocument* c = OpenBytes("raw.pdf", RawPdf("1.4"));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(CSharp_Document_IsLinearized_get(a), 0u);
  EXPECT_EQ(CSharp_Document_IsLinearized_get(b), 1u);
  for (CDocument* doc : {a, b, c}) {
    EXPECT_EQ(CSharp_Document_WasRepaired_get(doc), 0u);
    EXPECT_EQ(CSharp_Document_IsModified_get(doc), 0u);
    EXPECT_EQ(CSharp_Document_IsPxDF_get(doc), 0u);
  }
}

// The higher of the header and the catalog's version wins: 1.4 with /1.6 gives 1.6, while 1.5 with
// /1.2 stays 1.5.
TEST_F(DocumentProperties, VersionsComeFromTheHeaderOrAHigherCatalogVersion) {
  // The last column places the library itself at 2.0: every 1.x is older, 2.0 sets no flag, 2.1 is
  // newer in the minor version, and 3.0 is newer in the major version alone.
  const struct {
    const char* header;
    const char* catalog;
    int major, minor;
    const char16_t* text;
    kestrel::ASUns32 versionFlags;
  } cases[] = {
      {"1.7", "", 1, 7, u"1.7", kestrel::kDocVersionOlder},
      {"1.4", "/Version /1.6", 1, 6, u"1.6", kestrel::kDocVersionOlder},
      {"1.5", "/Version /1.2", 1, 5, u"1.5", kestrel::kDocVersionOlder},
      {"1.5", "/Version (1.9)", 1, 5, u"1.5", kestrel::kDocVersionOlder},  // not a name: ignored
      {"2.0", "", 2, 0, u"2.0", 0},
      {"2.1", "", 2, 1, u"2.1", kestrel::kDocMinorVersionNewer},
      {"3.0", "", 3, 0, u"3.0", kestrel::kDocMajorVersionNewer},
      {"1.4", "/Version /2.0", 2, 0, u"2.0", 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.header) + " " + c.catalog);
    CDocument* doc = OpenBytes("v" + std::to_string(n++) + ".pdf", RawPdf(c.header, c.catalog));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(CSharp_Document_MajorVersion_get(doc), c.major);
    EXPECT_EQ(CSharp_Document_MinorVersion_get(doc), c.minor);
    EXPECT_EQ(VersionString(doc), std::u16string(c.text));
    // A row has at most one version flag, and all three getters are checked against it, so a
    // getter that reads the wrong bit is caught. The result must be 1 or 0, not the mask.
    EXPECT_EQ(CSharp_Document_VersionIsOlderThanCurrentLibrary_get(doc), (c.versionFlags & kestrel::kDocVersionOlder) != 0);
    EXPECT_EQ(CSharp_Document_MinorVersionIsNewerThanCurrentLibrary_get(doc),
              (c.versionFlags & kestrel::kDocMinorVersionNewer) != 0);
    EXPECT_EQ(CSharp_Document_MajorVersionIsNewerThanCurrentLibrary_get(doc),
              (c.versionFlags & kestrel::kDocMajorVersionNewer) != 0);
    EXPECT_EQ(CSharp_Document_WasRepaired_get(doc), 0u);
  }
  CDocument* fresh = New();
  EXPECT_EQ(VersionString(fresh), u"1.3");
}

// Setting the minor version stores a number on the facade and does nothing to the open document:
// after a set to 5 it still reports 1.7 and needs no save.
TEST_F(DocumentProperties, ASetMinorVersionOnlyWaitsForTheNextSave) {
  CDocument* doc = OpenBytes("v17.pdf", RawPdf("1.7"));
  ASSERT_NE(doc, nullptr);
  // 0 is a valid request and differs from no request, which is held as -1.
  CSharp_Document_MinorVersion_set(doc, 0);
  EXPECT_TRUE(host::NoPending());
  EXPECT_EQ(doc->PendingMinorVersion, 0);

  CSharp_Document_MinorVersion_set(doc, 5);
  EXPECT_EQ(doc->PendingMinorVersion, 5);
  EXPECT_EQ(CSharp_Document_MinorVersion_get(doc), 7);
  EXPECT_EQ(VersionString(doc), u"1.7");
  EXPECT_EQ(CSharp_Document_NeedsSave_get(doc), 0u);

  // The refused value must not replace the 5 that is already waiting.
  CSharp_Document_MinorVersion_set(doc, -1);
  host::ExpectPending(Kind::Application, "MinorVersion cannot be a negative number.");
  EXPECT_EQ(doc->PendingMinorVersion, 5);

  // The value belongs to the facade it was set on.
  std::unique_ptr<CDocument> other(CDocument::FindByPDDoc(doc->GetPDDoc()));
  ASSERT_NE(other, nullptr);
  // This second facade stands for the same engine document but has nothing waiting, so it reads
  // -1. The unique_ptr owns it and frees it at the end of the test.
  EXPECT_EQ(other->PendingMinorVersion, -1);
}

// Level 2 means object streams, level 1 a stream with a Flate filter, level 0 neither. Object
// streams decide first, so a file that has them is at level 2 even when its content is not
// compressed.
TEST_F(DocumentProperties, CompressionLevelFollowsTheTwoTests) {
  const struct {
    const char* name;
    std::function<void(QPDFWriter&)> configure;
    int level;
  } written[] = {
      {"uncompressed", [](QPDFWriter& w) { w.setCompressStreams(false); }, 0},
      {"flate", [](QPDFWriter& w) { w.setCompressStreams(true); }, 1},
      {"object streams", [](QPDFWriter& w) { w.setObjectStreamMode(qpdf_o_generate); }, 2},
      {"object streams, uncompressed content",
       [](QPDFWriter& w) {
         w.setObjectStreamMode(qpdf_o_generate);
         w.setCompressStreams(false);
       },
       2},
  };
  for (const auto& c : written) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.File(std::string(c.name) + ".pdf");
    WriteWithContent(file, c.configure);
    CDocument* doc = Open(file);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(CSharp_Document_CompressionLevel_get(doc), c.level);
    EXPECT_EQ(CSharp_Document_CompressionLevel_get(doc), c.level);  // the kept answer
  }
  // Filters by name, abbreviated and in arrays; a filter of another kind
  // does not count.
  const struct {
    const char* filter;
    int level;
  } filters[] = {{"/FlateDecode", 1}, {"/Fl", 1}, {"[/AHx /FlateDecode]", 1}, {"[/ASCIIHexDecode]", 0}};
  int n = 0;
  for (const auto& f : filters) {
    SCOPED_TRACE(f.filter);
    // The stream becomes object 4, which no page refers to, so streams outside the page content
    // count as well. Its four bytes are not Flate data, so the answer has to come from the
    // filter's name and not from decoding.
    const std::string stream = std::string("<< /Length 4 /Filter ") + f.filter + " >>\nstream\nabcd\nendstream";
    CDocument* doc = OpenBytes("f" + std::to_string(n++) + ".pdf", RawPdf("1.4", "", "", {stream}));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(CSharp_Document_CompressionLevel_get(doc), f.level);
  }
  EXPECT_EQ(CSharp_Document_CompressionLevel_get(New()), 0);
}

// Reading treats a missing key, an unknown name and a value that is not a name alike, as not set.
// Writing is stricter and refuses numbers outside the known modes.
TEST_F(DocumentProperties, PageModesMapTheCatalogsNames) {
  const struct {
    const char* catalog;
    int mode;
  } cases[] = {
      {"", kestrel::kPageModeNotSet},
      {"/PageMode /UseNone", kestrel::kPageModeUseNone},
      {"/PageMode /UseOutlines", kestrel::kPageModeUseOutlines},
      {"/PageMode /UseThumbs", kestrel::kPageModeUseThumbs},
      {"/PageMode /FullScreen", kestrel::kPageModeFullScreen},
      {"/PageMode /UseOC", kestrel::kPageModeUseOC},
      {"/PageMode /UseAttachments", kestrel::kPageModeUseAttachments},
      {"/PageMode /SomethingElse", kestrel::kPageModeNotSet},
      {"/PageMode 3", kestrel::kPageModeNotSet},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.catalog);
    CDocument* doc = OpenBytes("m" + std::to_string(n++) + ".pdf", RawPdf("1.7", c.catalog));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(CSharp_Document_PageMode_get(doc), c.mode);
  }

  CDocument* doc = New();
  // Counts down so that the last mode written is not set. The key was there from the modes before,
  // so the check that follows proves it was removed and not merely never written.
  for (int mode = kestrel::kPageModeUseAttachments; mode >= kestrel::kPageModeNotSet; --mode) {
    CSharp_Document_PageMode_set(doc, mode);
    EXPECT_EQ(CSharp_Document_PageMode_get(doc), mode);
  }
  {
    kestrel::EngineExceptionFrame frame;
    namespace Cos = kestrel::binding::Cos;
    const kestrel::CosObj root = Cos::DocGetRoot(kestrel::binding::PDModel::GetCosDoc(doc->GetPDDoc()));
    EXPECT_EQ(Cos::DictHasKeyByText(root, "PageMode"), 0);  // not set: no key
  }
  EXPECT_EQ(CSharp_Document_IsModified_get(doc), 1u);

  // The last value has 1 in its low 16 bits, so a check that cut the number short would take it
  // for a valid mode.
  for (int bad : {7, -1, 0x10001}) {
    CSharp_Document_PageMode_set(doc, bad);
    const host::Pending p = host::TakePending().at(0);
    EXPECT_EQ(p.kind, Kind::Library);
    EXPECT_EQ(p.code, kestrel::kErrBadParameter);
    // The refused value must leave the mode as the loop above left it.
    EXPECT_EQ(CSharp_Document_PageMode_get(doc), kestrel::kPageModeNotSet);
  }
}

// InstanceID returns the first string of the pair and PermanentID the second. Anything other than
// an array with two strings gives null for both.
TEST_F(DocumentProperties, IdentifiersAreCopiesOfTheTrailersPair) {
  using Bytes = std::vector<unsigned char>;
  const struct {
    const char* name;
    const char* id;
    // An empty identifier and an absent one are different results, empty bytes against nullopt.
    // The second string of the first case ends in a zero byte, so the length must come from the
    // string and not from a terminator.
    std::optional<Bytes> first, second;
  } cases[] = {
      {"pair", "/ID [<0102FF> <A0B0C0D000>]", Bytes{1, 2, 0xFF}, Bytes{0xA0, 0xB0, 0xC0, 0xD0, 0}},
      {"empty", "/ID [<> ()]", Bytes{}, Bytes{}},
      {"none", "", std::nullopt, std::nullopt},
      {"one string", "/ID [<0102>]", std::nullopt, std::nullopt},
      {"not strings", "/ID [1 2]", std::nullopt, std::nullopt},
      {"not an array", "/ID <0102>", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDocument* doc = OpenBytes(std::string(c.name) + ".pdf", RawPdf("1.7", "", c.id));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(TakeBytes(CSharp_Document_InstanceID_get(doc)), c.first);
    EXPECT_EQ(TakeBytes(CSharp_Document_PermanentID_get(doc)), c.second);
  }
  EXPECT_EQ(TakeBytes(CSharp_Document_InstanceID_get(New())), std::nullopt);
}

TEST_F(DocumentProperties, IdentifierBytesStayValidWhileTheDocumentIsOpen) {
  // Identifiers of the usual 16 bytes, too long to sit inside a string.
  const std::string first(16, '\xAB');
  const std::string second = "0123456789abcdefXY";
  // The 32 hex digits make 16 bytes of AB, and the second string is 18 plain characters. The
  // different lengths show up a mix-up of the two.
  CDocument* doc = OpenBytes("id.pdf", RawPdf("1.7", "", "/ID [<ABABABABABABABABABABABABABABABAB> (" + second + ")]"));
  ASSERT_NE(doc, nullptr);
  const kestrel::CosDoc cos = kestrel::binding::PDModel::GetCosDoc(doc->GetPDDoc());
  // The first index is the call and the second is the string's place in the pair, so the results
  // of both calls can be compared afterwards.
  const char* bytes[2][2] = {};
  kestrel::ASInt32 lengths[2][2] = {};
  for (int call = 0; call < 2; ++call) {
    kestrel::EngineExceptionFrame frame;
    ASSERT_TRUE(kestrel::binding::Cos::DocGetID(cos, &bytes[call][0], &bytes[call][1], &lengths[call][0], &lengths[call][1]));
  }
  // A later call leaves what an earlier one handed out as it was.
  EXPECT_EQ(bytes[0][0], bytes[1][0]);
  EXPECT_EQ(bytes[0][1], bytes[1][1]);
  // The lengths are asserted first because the strings below are built from bare pointers and
  // would read beyond the bytes if these were wrong. They use the first call's pointers, after the
  // second call has been made.
  ASSERT_EQ(lengths[0][0], 16);
  ASSERT_EQ(lengths[0][1], 18);
  EXPECT_EQ(std::string(bytes[0][0], 16), first);
  EXPECT_EQ(std::string(bytes[0][1], 18), second);
}

// A document without encryption, opened or new, reports 0. For an encrypted one the expected word
// is not written down here but read from the same file by qpdf.
TEST_F(DocumentProperties, PermissionFlagsAreTheEncryptionsWord) {
  const std::string plain = dir.File("plain.pdf");
  testpdf::Write(plain);
  CDocument* doc = Open(plain);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(CSharp_Document_PermissionFlags_get(doc), 0);
  EXPECT_EQ(CSharp_Document_PermissionFlags_get(New()), 0);

  for (testpdf::Security security : {testpdf::Security::kRC4_128, testpdf::Security::kAES_256}) {
    const std::string file = dir.File("secured" + std::to_string(static_cast<int>(security)) + ".pdf");
    testpdf::Layout layout;
    layout.security = security;
    layout.owner = "owner";
    layout.allowPrint = false;
    testpdf::Write(file, layout);
    QPDF check;
    // qpdf opens the file with the owner password, while the document below is opened without one.
    // The permission word must be the same either way.
    check.processFile(file.c_str(), "owner");
    int revision = 0;
    int permissions = 0;
    ASSERT_TRUE(check.isEncrypted(revision, permissions));

    CDocument* secured = Open(file);
    ASSERT_NE(secured, nullptr);
    EXPECT_EQ(CSharp_Document_PermissionFlags_get(secured), permissions);
    EXPECT_EQ(permissions & 0x4, 0);  // printing is not allowed
  }
}

// The name holds an accented letter in UTF-8, so it has to survive conversion to UTF-16 and back
// out of the export.
TEST_F(DocumentProperties, FileNameIsTheStoredName) {
  const std::string file = dir.File("named \xC3\xA9.pdf");
  testpdf::Write(file);
  CDocument* doc = Open(file);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(host::TakeBstr(CSharp_Document_FileName_get(doc)), kestrel::framework::UTF8ToUTF16(file));
  // A new document has no file, and its name is null, not an empty string.
  EXPECT_EQ(host::TakeBstr(CSharp_Document_FileName_get(New())), std::nullopt);
  EXPECT_TRUE(host::NoPending());
}

// Every call in the list is tried on null and on a closed document, and the two are refused in
// different ways: a null argument for the first, an application exception for the second. Results
// that would need freeing go through the Take helpers, which also accept null.
TEST_F(DocumentProperties, ClosedAndNullDocumentsAreRefused) {
  const std::function<void(CDocument*)> calls[] = {
      [](CDocument* d) { CSharp_Document_NeedsSave_get(d); },
      [](CDocument* d) { CSharp_Document_NeedsSave_set(d, 1); },
      [](CDocument* d) { CSharp_Document_IsLinearized_get(d); },
      [](CDocument* d) { CSharp_Document_MajorVersion_get(d); },
      [](CDocument* d) { host::TakeBstr(CSharp_Document_VersionString_get(d)); },
      [](CDocument* d) { CSharp_Document_CompressionLevel_get(d); },
      [](CDocument* d) { CSharp_Document_PageMode_get(d); },
      [](CDocument* d) { CSharp_Document_PageMode_set(d, 1); },
      [](CDocument* d) { TakeBytes(CSharp_Document_InstanceID_get(d)); },
      [](CDocument* d) { TakeBytes(CSharp_Document_PermanentID_get(d)); },
      [](CDocument* d) { CSharp_Document_PermissionFlags_get(d); },
      [](CDocument* d) { host::TakeBstr(CSharp_Document_FileName_get(d)); },
  };
  for (const auto& call : calls) {
    call(nullptr);
    host::ExpectPending(Kind::ArgumentNull, kNullDocument);
    // Each call gets its own document, so no call depends on what an earlier one did to a closed
    // one.
    CDocument* doc = New();
    CSharp_Document_Close(doc);
    call(doc);
    host::ExpectPending(Kind::Application,
                        "Object is no longer valid (perhaps a parent object was already destroyed)");
  }
  // Kept out of the list, so only the refusal of null is checked for this setter, which stores its
  // number on the facade.
  CSharp_Document_MinorVersion_set(nullptr, 1);
  host::ExpectPending(Kind::ArgumentNull, kNullDocument);
}

}  // namespace
