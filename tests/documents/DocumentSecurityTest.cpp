/*
 * Tests securing, unsecuring and permission requests on documents, both in memory and in the files
 * saved from them. The tests call the CSharp_ exports through the fixture's helpers, pick up new
 * objects from the host's proxies and errors from its pending exceptions, and read the engine's
 * security record directly where finer detail is needed. Saved files are read back with qpdf under
 * a chosen password. SetUp creates the library before a test makes documents, and a test must take
 * the exceptions it provokes, because TearDown fails on one left behind.
 */
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

#include "engine/include/KestrelCatalogue.h"
#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelErrors.h"
#include "engine/include/KestrelSecurityTypes.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/documents/DocumentExports.h"
#include "model/framework/Strings.h"
#include "model/interop/LibraryExports.h"
#include "tests/host/Host.h"
#include "tests/support/TestPdfs.h"

namespace {

using host::Kind;
using kestrel::CDocument;
using kestrel::interop::FactoryClass;

constexpr int kPrintAndCopy = kestrel::kPermBitPrint | kestrel::kPermBitPrintHigh | kestrel::kPermBitCopy;

// What qpdf reads of a file's encryption (as its --show-encryption does).
struct FileSecurity {
  bool opened = false;
  // Also false when the file did not open, so a test for a plain file has to check opened as well.
  bool encrypted = false;
  int R = 0;
  int P = 0;
  int V = 0;
  bool aes = false;
};

// A password that qpdf rejects makes processFile throw QPDFExc, which gives back the defaults with
// opened false. Other exceptions are not caught here and fail the test.
FileSecurity Inspect(const std::string& file, const std::string& password) {
  FileSecurity result;
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  try {
    pdf.processFile(file.c_str(), password.c_str());
  } catch (const QPDFExc&) {
    return result;
  }
  result.opened = true;
  QPDF::encryption_method_e stream = QPDF::e_none;
  QPDF::encryption_method_e string = QPDF::e_none;
  QPDF::encryption_method_e whole = QPDF::e_none;
  // R, P and V are filled by reference, and so are the three methods, of which only the one for
  // streams is used below.
  result.encrypted = pdf.isEncrypted(result.R, result.P, result.V, stream, string, whole);
  // qpdf reports 128-bit AES as e_aes and the 256-bit AES of V 5 as e_aesv3, so both count.
  result.aes = stream == QPDF::e_aes || stream == QPDF::e_aesv3;
  return result;
}

class DocumentSecurity : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Install();
    kestrel::test::ResetHooks();
    CSharp_new_Library__SWIG_0();
    // Takes the library's proxy off the host's list. Open reads an empty list as a failed open, so
    // a proxy left here would hide the failure.
    host::Expect<kestrel::CLibrary>(FactoryClass::Library);
  }
  void TearDown() override {
    // Hooks such as a forced permission status stay set to the end of a test, so they are reset
    // here before the next one runs.
    kestrel::test::ResetHooks();
    EXPECT_TRUE(host::NoPending());
    host::ReleaseProxies();
  }

  static std::u16string Wide(const std::string& text) { return kestrel::framework::UTF8ToUTF16(text); }

  CDocument* New() {
    CSharp_new_Document__SWIG_0();
    return host::Expect<CDocument>(FactoryClass::Document);
  }
  // A refused open leaves no proxy, and the result is then null with the exception still pending
  // for the caller to take.
  CDocument* Open(const std::string& path, const std::string& password,
                  int operation = kestrel::kPermOpOpen) {
    const host::Bstr bpath(Wide(path));
    const host::Bstr bpassword(Wide(password));
    CSharp_new_Document__SWIG_2(bpath, bpassword, operation, 1);
    return host::Proxies().empty() ? nullptr : host::Expect<CDocument>(FactoryClass::Document);
  }
  void Secure(CDocument* doc, int permissions, const char* owner, const char* user, int type, int flag = 1) {
    // The optionals keep the strings alive until the export returns, and let a null argument
    // arrive as a null BSTR instead of an empty string.
    std::optional<host::Bstr> o;
    std::optional<host::Bstr> u;
    if (owner != nullptr) o.emplace(Wide(owner));
    if (user != nullptr) u.emplace(Wide(user));
    CSharp_Document_Secure__SWIG_2(doc, permissions, o ? static_cast<win::BSTR>(*o) : nullptr,
                                   u ? static_cast<win::BSTR>(*u) : nullptr, type, flag);
  }
  // Saves the document in full to a new file.
  std::string Write(CDocument* doc, const std::string& name) {
    const std::string file = dir.File(name);
    const host::Bstr path(Wide(file));
    CSharp_Document_Save__SWIG_0(doc, 1, path);
    // Reports a failed save here, so a later Inspect of the file is not the first sign of trouble.
    EXPECT_TRUE(host::NoPending());
    return file;
  }
  // An encrypted file: print allowed, modify not.
  std::string Encrypted(const std::string& name) {
    const std::string file = dir.File(name);
    testpdf::Layout layout;
    layout.security = testpdf::Security::kAES_256;
    layout.user = "user";
    layout.owner = "owner";
    layout.allowModify = false;
    testpdf::Write(file, layout);
    return file;
  }
  // Null while the document has no security. Fetch it again after a call to Secure instead of
  // relying on an earlier pointer.
  static const kestrel::StandardSecurityRecord* Record(CDocument* doc) {
    kestrel::EngineExceptionFrame frame;
    return static_cast<const kestrel::StandardSecurityRecord*>(
        kestrel::binding::PDModel::GetSecurityData(doc->GetPDDoc()));
  }
  static bool Secured(CDocument* doc) {
    kestrel::EngineExceptionFrame frame;
    return kestrel::binding::PDModel::GetCryptHandler(doc->GetPDDoc()) != kestrel::ASAtomNull;
  }

  // googletest builds a new fixture for each test, so several tests can use a name like
  // "source.pdf" without meeting each other's files.
  testpdf::TempDir dir;
};

// A type given to Secure, with the revision and version that qpdf should then find in the file.
struct TypeCase {
  int type;
  int R;
  int V;
};

TEST_F(DocumentSecurity, ASecuredDocumentOpensOnlyWithItsPasswordsAndKeepsItsRights) {
  // Types 1 and 2 share V 5 and differ only in R. Type 0 gives R 4 here because the document is
  // new; on a secured one it keeps what is there.
  for (const TypeCase& c : {TypeCase{0, 4, 4}, TypeCase{1, 5, 5}, TypeCase{2, 6, 5}}) {
    SCOPED_TRACE(c.type);
    CDocument* doc = New();
    Secure(doc, kPrintAndCopy, "owner", "user", c.type);
    ASSERT_TRUE(host::NoPending());
    // The owner password is the one the document keeps.
    ASSERT_TRUE(doc->Impl()->password);
    EXPECT_EQ(*doc->Impl()->password, u"owner");
    const std::string file = Write(doc, "secured" + std::to_string(c.type) + ".pdf");

    const FileSecurity seen = Inspect(file, "user");
    ASSERT_TRUE(seen.opened);
    EXPECT_TRUE(seen.encrypted);
    EXPECT_EQ(seen.R, c.R);
    EXPECT_EQ(seen.V, c.V);
    EXPECT_TRUE(seen.aes);
    // P is a signed 32-bit value with reserved bits set, so the mask 0xF3C keeps just the
    // permission bits 3 to 6 and 9 to 12 of the PDF standard. The added 0x200 is bit 10,
    // extraction for accessibility, which is expected although kPrintAndCopy does not ask for it.
    EXPECT_EQ(static_cast<unsigned>(seen.P) & 0xF3C, static_cast<unsigned>(kPrintAndCopy) | 0x200u)
        << std::hex << seen.P;
    // The empty password must fail, or the successful open above would not show that "user" was
    // needed.
    EXPECT_FALSE(Inspect(file, "").opened);

    CDocument* asUser = Open(file, "user");
    ASSERT_NE(asUser, nullptr);
    EXPECT_TRUE(CSharp_Document_PermRequest__SWIG_1(asUser, kestrel::kPermOpPrint));
    EXPECT_TRUE(CSharp_Document_PermRequest__SWIG_1(asUser, kestrel::kPermOpCopy));
    EXPECT_FALSE(CSharp_Document_PermRequest__SWIG_1(asUser, kestrel::kPermOpModify));
    EXPECT_FALSE(CSharp_Document_PermRequest__SWIG_1(asUser, kestrel::kPermOpAnnotate));
    // Asks for modify already at the open, a right the user was just denied, so it succeeds only
    // through the owner's password.
    ASSERT_NE(Open(file, "owner", kestrel::kPermOpModify), nullptr);
    EXPECT_EQ(Open(file, "wrong"), nullptr);
    host::ExpectPending(Kind::Application, file + ": Invalid password. Document open request denied!");
  }
}

TEST_F(DocumentSecurity, UnsecuringWritesTheDocumentWithoutEncryption) {
  const std::string source = Encrypted("source.pdf");
  CDocument* doc = Open(source, "owner");
  ASSERT_NE(doc, nullptr);
  // Written unchanged, the file keeps its encryption.
  EXPECT_TRUE(Inspect(Write(doc, "kept.pdf"), "user").encrypted);
  CSharp_Document_Unsecure(doc);
  ASSERT_TRUE(host::NoPending());
  EXPECT_FALSE(Secured(doc));
  // Opening with the empty password shows that none is needed any more; encrypted alone would also
  // be false after a failed open.
  const FileSecurity plain = Inspect(Write(doc, "plain.pdf"), "");
  EXPECT_TRUE(plain.opened);
  EXPECT_FALSE(plain.encrypted);
  // Unsecuring a document without security does nothing at all, not even
  // the permission request.
  kestrel::test::ForcePermStatus(-1);
  CSharp_Document_Unsecure(New());
  EXPECT_TRUE(host::NoPending());
}

TEST_F(DocumentSecurity, OnlyTheOwnerChangesTheSecurityOfASecuredDocument) {
  const std::string source = Encrypted("source.pdf");
  CDocument* doc = Open(source, "user");
  ASSERT_NE(doc, nullptr);
  CSharp_Document_Unsecure(doc);
  host::ExpectPending(Kind::Application, "Cannot change security settings");
  // Uses new passwords, so that a change slipping through would show in the file below.
  Secure(doc, 0, "o", "u", 2);
  host::ExpectPending(Kind::Application, "Cannot change security settings");
  // Type 2 would also give revision 6, so this cannot prove the refusal by itself. The next check
  // does: the file still opens with "user", not "u".
  EXPECT_EQ(Record(doc)->revision, 6);
  EXPECT_TRUE(Inspect(Write(doc, "same.pdf"), "user").encrypted);

  // The owner's password, given later, raises the document's rights.
  const host::Bstr owner(u"owner");
  // The document was opened as the user, so this request both answers for the owner and lets the
  // following Secure through.
  EXPECT_TRUE(CSharp_Document_PermRequest__SWIG_0(doc, owner, kestrel::kPermOpSecure));
  Secure(doc, 0, "new owner", "new user", 0);
  ASSERT_TRUE(host::NoPending());
  // Type 0 keeps the current handler and key length.
  EXPECT_EQ(Record(doc)->keyLength, 32);
  EXPECT_EQ(Record(doc)->revision, 6);
  const std::string file = Write(doc, "resecured.pdf");
  EXPECT_TRUE(Inspect(file, "new user").opened);
  // The old password has to stop working, not merely be joined by the new one.
  EXPECT_FALSE(Inspect(file, "user").opened);
}

TEST_F(DocumentSecurity, TheRecordHoldsWhatSecureWasGiven) {
  CDocument* doc = New();
  // This overload takes neither type nor flag. The values below match type 0 and flag 1: a 16-byte
  // key and encrypted metadata.
  CSharp_Document_Secure__SWIG_0(doc, kestrel::kPermBitPrint, nullptr, nullptr);
  ASSERT_TRUE(host::NoPending());
  const kestrel::StandardSecurityRecord* record = Record(doc);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->keyLength, 16);
  EXPECT_EQ(record->hasUserPassword, 0);
  EXPECT_EQ(record->hasOwnerPassword, 0);
  // The record holds the requested bits with 0x8001 added, so it does not equal the argument.
  EXPECT_EQ(record->permissions, kestrel::kPermBitPrint | 0x8001u);
  EXPECT_EQ(record->encryptMetadata, 1);
  // The document keeps the owner password, and none was given.
  EXPECT_FALSE(doc->Impl()->password);
  // Both passwords empty: anyone opens it.
  EXPECT_TRUE(Inspect(Write(doc, "open.pdf"), "").encrypted);

  // Changes three things at once: type 1 brings revision 5 and a 32-byte key, flag 0 turns
  // metadata encryption off, and only a user password is set.
  Secure(doc, 0, nullptr, "u", 1, 0);
  record = Record(doc);
  EXPECT_EQ(record->revision, 5);
  EXPECT_EQ(record->version, 5);
  EXPECT_EQ(record->keyLength, 32);
  EXPECT_EQ(record->encryptMetadata, 0);
  EXPECT_STREQ(record->userPassword, "u");
}

TEST_F(DocumentSecurity, BadArgumentsChangeNothing) {
  CDocument* doc = New();
  Secure(doc, 0, "o", "u", 3);
  host::ExpectPending(Kind::Application, "Unsupported encryption type");
  const std::string tooLong(256, 'x');
  // Type 0 is valid, so the length of 256 characters is what gets refused.
  Secure(doc, 0, tooLong.c_str(), "u", 0);
  const host::Pending p = host::ExpectPending(Kind::Application, "Password is too long");
  // The message must not repeat the password, since exception texts tend to end up in logs.
  EXPECT_EQ(p.message.find(tooLong), std::string::npos);
  // Neither refused call may leave half a change: no handler is set and no record exists.
  EXPECT_FALSE(Secured(doc));
  EXPECT_EQ(Record(doc), nullptr);

  CSharp_Document_Secure__SWIG_0(nullptr, 0, nullptr, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CDocument *");
  CSharp_Document_PermRequest__SWIG_0(doc, nullptr, 1);
  host::ExpectPending(Kind::ArgumentNull, "null string");
}

// The engine's documented table, for a user (print allowed, modify not)
// and for the owner.
TEST_F(DocumentSecurity, PermissionRequestsAnswerAsTheEnginesTableSays) {
  const std::string file = Encrypted("table.pdf");
  // An operation and whether the user may do it. The owner may do all of those listed except 17,
  // which is refused to both.
  struct Case {
    int operation;
    bool user;
  } cases[] = {
      {kestrel::kPermOpOpen, true},        {kestrel::kPermOpPrint, true},      {kestrel::kPermOpPrintHigh, true},
      {kestrel::kPermOpModify, false},     {kestrel::kPermOpCopy, true},       {kestrel::kPermOpAccessible, true},
      {kestrel::kPermOpAnnotate, true},    {kestrel::kPermOpFillForm, true},   {kestrel::kPermOpSecure, false},
      {kestrel::kPermOpAssemble, true},    {kestrel::kPermOpFullSave, true},   {kestrel::kPermOpPageContent, true},
      {kestrel::kPermOpAll, false},        {17, false},
  };
  CDocument* asUser = Open(file, "user");
  CDocument* asOwner = Open(file, "owner");
  ASSERT_NE(asUser, nullptr);
  ASSERT_NE(asOwner, nullptr);
  const host::Bstr user(u"user");
  const host::Bstr owner(u"owner");
  const host::Bstr wrong(u"wrong");
  // The owner's password is never tried on asUser: it would raise that document's access, and the
  // following rows would no longer test the user's rights.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    EXPECT_EQ(CSharp_Document_PermRequest__SWIG_1(asUser, c.operation) != 0, c.user);
    EXPECT_EQ(CSharp_Document_PermRequest__SWIG_0(asUser, user, c.operation) != 0, c.user);
    EXPECT_EQ(CSharp_Document_PermRequest__SWIG_1(asOwner, c.operation) != 0, c.operation != 17);
    // A password is answered for itself, whatever the document's access.
    EXPECT_EQ(CSharp_Document_PermRequest__SWIG_0(asOwner, user, c.operation) != 0, c.user);
    EXPECT_EQ(CSharp_Document_PermRequest__SWIG_0(asOwner, owner, c.operation) != 0, c.operation != 17);
    EXPECT_FALSE(CSharp_Document_PermRequest__SWIG_0(asUser, wrong, c.operation));
    EXPECT_FALSE(CSharp_Document_PermRequest__SWIG_0(asOwner, wrong, c.operation));
  }
  // A denied request is a plain answer of 0, not an exception.
  EXPECT_TRUE(host::NoPending());
}

TEST_F(DocumentSecurity, APasswordRaisesTheDocumentsAccessAndAWrongOneChangesNothing) {
  const std::string file = Encrypted("access.pdf");
  const host::Bstr user(u"user");
  const host::Bstr owner(u"owner");
  const host::Bstr wrong(u"wrong");
  CDocument* doc = Open(file, "user");
  ASSERT_NE(doc, nullptr);
  // Print is allowed to the user, yet the request fails because the password given with it is
  // wrong; the next line shows that the document's own access is untouched.
  EXPECT_FALSE(CSharp_Document_PermRequest__SWIG_0(doc, wrong, kestrel::kPermOpPrint));
  EXPECT_TRUE(CSharp_Document_PermRequest__SWIG_1(doc, kestrel::kPermOpPrint));
  EXPECT_FALSE(CSharp_Document_PermRequest__SWIG_1(doc, kestrel::kPermOpModify));
  // The owner's password raises the document to the owner's rights ...
  EXPECT_TRUE(CSharp_Document_PermRequest__SWIG_0(doc, owner, kestrel::kPermOpModify));
  EXPECT_TRUE(CSharp_Document_PermRequest__SWIG_1(doc, kestrel::kPermOpModify));
  // ... which neither the user's nor a wrong one lowers again.
  EXPECT_FALSE(CSharp_Document_PermRequest__SWIG_0(doc, user, kestrel::kPermOpModify));
  EXPECT_FALSE(CSharp_Document_PermRequest__SWIG_0(doc, wrong, kestrel::kPermOpModify));
  EXPECT_TRUE(CSharp_Document_PermRequest__SWIG_1(doc, kestrel::kPermOpModify));
  // Without encryption there is no password to miss.
  CDocument* plain = New();
  // Even a wrong password is granted the request here.
  EXPECT_TRUE(CSharp_Document_PermRequest__SWIG_0(plain, wrong, kestrel::kPermOpModify));
  EXPECT_TRUE(host::NoPending());
}

TEST_F(DocumentSecurity, AnEngineErrorOfARequestWithAPasswordHasNoTitle) {
  CDocument* doc = New();
  // Makes an engine call fail during the request, so that the error path runs instead of a normal
  // answer.
  kestrel::test::RaiseAtNextCall("PDModel", 0x5a4, kestrel::kErrNoMemory);
  const host::Bstr password(u"secret");
  // The result is 0, just as for a denial; only the pending exception tells a failure from a
  // refusal.
  EXPECT_FALSE(CSharp_Document_PermRequest__SWIG_0(doc, password, 1));
  const host::Pending p = host::TakePending().at(0);
  // An engine error arrives as Kind::Library with the engine's code, whereas a refused open
  // arrives as Kind::Application.
  EXPECT_EQ(p.kind, Kind::Library);
  EXPECT_EQ(p.code, kestrel::kErrNoMemory);
  EXPECT_EQ(p.message.find("secret"), std::string::npos);
}

// Through the library's own save.
// An update cannot be appended to an encrypted file, nor change its
// security: such a save rewrites the document's own file.
TEST_F(DocumentSecurity, SavesOfAnEncryptedDocumentWithoutTheFullBitRewriteIt) {
  const std::string source = Encrypted("source.pdf");
  CDocument* doc = Open(source, "owner");
  ASSERT_NE(doc, nullptr);
  {
    // The block ends the frame before the save below goes through an export. The new catalog entry
    // gives the document a change to save.
    kestrel::EngineExceptionFrame frame;
    const kestrel::CosDoc cos = kestrel::binding::PDModel::GetCosDoc(doc->GetPDDoc());
    kestrel::binding::Cos::DictPutByText(kestrel::binding::Cos::DocGetRoot(cos), "Kestrel",
                                         kestrel::binding::Cos::NewInteger(cos, 0, 1));
  }
  const host::Bstr path(Wide(source));
  CSharp_Document_Save__SWIG_0(doc, 0, path);
  ASSERT_TRUE(host::NoPending());
  EXPECT_TRUE(Inspect(source, "user").opened);
  // Together with the line above, this shows that the rewritten file is still readable and still
  // encrypted.
  EXPECT_FALSE(Inspect(source, "").opened);

  // Type 1 gives revision 5 while the source has 6, so the R read at the end proves that the new
  // security reached the file.
  Secure(doc, kPrintAndCopy, "new owner", "new user", 1);
  ASSERT_TRUE(host::NoPending());
  CSharp_Document_Save__SWIG_0(doc, 0, path);
  ASSERT_TRUE(host::NoPending());
  EXPECT_TRUE(Inspect(source, "new user").opened);
  EXPECT_FALSE(Inspect(source, "user").opened);
  EXPECT_EQ(Inspect(source, "new user").R, 5);
}

TEST_F(DocumentSecurity, SavedSecurityAndItsRemovalReopenAsSet) {
  CDocument* doc = New();
  Secure(doc, kPrintAndCopy, "owner", "user", 2);
  const std::string file = dir.File("saved.pdf");
  const host::Bstr path(Wide(file));
  CSharp_Document_Save__SWIG_0(doc, 1, path);
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(Inspect(file, "user").R, 6);
  EXPECT_FALSE(Inspect(file, "").opened);

  // Has to be the owner's password, as the user's would have Unsecure refused.
  CDocument* reopened = Open(file, "owner");
  ASSERT_NE(reopened, nullptr);
  // A refusal here would stay pending and be caught by the check after the save.
  CSharp_Document_Unsecure(reopened);
  const std::string plain = dir.File("unsecured.pdf");
  const host::Bstr plainPath(Wide(plain));
  CSharp_Document_Save__SWIG_0(reopened, 1, plainPath);
  ASSERT_TRUE(host::NoPending());
  EXPECT_FALSE(Inspect(plain, "").encrypted);
  EXPECT_TRUE(Inspect(plain, "").opened);
}

}  // namespace
