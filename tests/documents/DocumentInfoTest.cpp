/*
 * Checks a document's information entries, base URI and XMP packet through the exported CSharp_
 * functions, as a host program would call them. The fixture installs a host, creates a library and
 * offers small helpers that turn strings into BSTRs and back; new objects are fetched from the
 * host by factory class, and a refused call leaves a pending exception there. Values are followed
 * through set, get, save and reopen, and refused input is judged by comparing the whole packet
 * with a copy taken before. A test has to take every pending exception it provokes, because
 * teardown demands that none is left and that the number of live text objects is back where it
 * began.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <qpdf/QPDF.hh>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/documents/DocumentExports.h"
#include "model/framework/Strings.h"
#include "model/interop/LibraryExports.h"
#include "model/objects/PDFContainerExports.h"
#include "model/objects/PDFDict.h"
#include "tests/host/Host.h"
#include "tests/support/TestPdfs.h"


namespace {

using host::Kind;
using kestrel::CDocument;
using kestrel::interop::FactoryClass;

// The getters find a property by namespace URI alone; the setters are also given a prefix. A
// packet written out by hand in a test must therefore use these exact URIs to be found.
constexpr char16_t kDc[] = u"http://purl.org/dc/elements/1.1/";
constexpr char16_t kPdf[] = u"http://ns.adobe.com/pdf/1.3/";
constexpr char16_t kOwn[] = u"http://example.com/ns/kestrel-test/";
// Cyrillic, CJK and a character beyond the basic plane.
constexpr char16_t kFar[] = u"\u0416\u0443\u0440\u043d\u0430\u043b \u65e5\u672c\u8a9e \U0001F600";

class DocumentInfo : public ::testing::Test {
 protected:
  // The count of text objects is read last, so a text that creating the library leaves alive is
  // not held against the test.
  void SetUp() override {
    host::Install();
    kestrel::test::ResetHooks();
    CSharp_new_Library__SWIG_0();
    host::Expect<kestrel::CLibrary>(FactoryClass::Library);
    textsBefore = kestrel::test::LiveTextObjects();
  }
  // The count is compared before the hooks are reset and the proxies released. Texts must be gone
  // while the documents are still held, so a leaked text cannot hide behind the release of its
  // document.
  void TearDown() override {
    EXPECT_EQ(kestrel::test::LiveTextObjects(), textsBefore);
    kestrel::test::ResetHooks();
    EXPECT_TRUE(host::NoPending());
    host::ReleaseProxies();
  }

  static std::u16string Wide(const std::string& text) { return kestrel::framework::UTF8ToUTF16(text); }
  // A null BSTR becomes the text <null>, so a comparison with an empty string passes for an empty
  // result and fails for a null one.
  static std::u16string Take(win::BSTR text) { return host::TakeBstr(text).value_or(u"<null>"); }

  CDocument* New() {
    CSharp_new_Document__SWIG_0();
    return host::Expect<CDocument>(FactoryClass::Document);
  }
  // Gives null when the host holds no proxy after the call, instead of asking Expect for one, so
  // the caller's ASSERT_NE can stop the test.
  CDocument* Open(const std::string& path) {
    const host::Bstr bpath(Wide(path));
    CSharp_new_Document__SWIG_1(bpath);
    return host::Proxies().empty() ? nullptr : host::Expect<CDocument>(FactoryClass::Document);
  }
  // Leaves the first document open and returns a second one read from the saved file. The pending
  // check also catches a refusal left over from earlier calls in the test, but a failed save does
  // not stop the open that follows.
  CDocument* Reopen(CDocument* doc, const std::string& name) {
    const std::string file = dir.File(name);
    const host::Bstr path(Wide(file));
    CSharp_Document_Save__SWIG_0(doc, 1, path);
    EXPECT_TRUE(host::NoPending());
    return Open(file);
  }

  std::u16string Info(CDocument* doc, const std::u16string& key) {
    const host::Bstr k(key);
    return Take(CSharp_Document_GetInfo(doc, k));
  }
  void SetInfo(CDocument* doc, const std::u16string& key, const std::u16string& value) {
    const host::Bstr k(key);
    const host::Bstr v(value);
    CSharp_Document_SetInfo(doc, k, v);
  }
  std::u16string Property(CDocument* doc, const std::u16string& ns, const std::u16string& path) {
    const host::Bstr n(ns);
    const host::Bstr p(path);
    return Take(CSharp_Document_GetXMPMetadataProperty(doc, n, p));
  }
  void SetProperty(CDocument* doc, const std::u16string& ns, const std::u16string& prefix, const std::u16string& path,
                   const std::u16string& value) {
    const host::Bstr n(ns);
    const host::Bstr x(prefix);
    const host::Bstr p(path);
    const host::Bstr v(value);
    CSharp_Document_SetXMPMetadataProperty(doc, n, x, p, v);
  }
  // Items count from 1. Reading past the end gives an empty string and no exception.
  std::u16string Item(CDocument* doc, const std::u16string& ns, const std::u16string& path, int index) {
    const host::Bstr n(ns);
    const host::Bstr p(path);
    return Take(CSharp_Document_GetXMPMetadataArrayItem(doc, n, p, index));
  }
  // An index up to the current count replaces that item, and count + 1 appends. A larger one is
  // refused: with no items yet, 1 is taken and 3 is not.
  void SetItem(CDocument* doc, const std::u16string& ns, const std::u16string& prefix, const std::u16string& path,
               int index, const std::u16string& value) {
    const host::Bstr n(ns);
    const host::Bstr x(prefix);
    const host::Bstr p(path);
    const host::Bstr v(value);
    CSharp_Document_SetXMPMetadataArrayItem(doc, n, x, p, index, v);
  }
  int Count(CDocument* doc, const std::u16string& ns, const std::u16string& path) {
    const host::Bstr n(ns);
    const host::Bstr p(path);
    return CSharp_Document_CountXMPMetadataArrayItems(doc, n, p);
  }
  std::u16string Packet(CDocument* doc) { return Take(CSharp_Document_XMPMetadata_get(doc)); }
  void SetPacket(CDocument* doc, const std::u16string& xmp) {
    const host::Bstr x(xmp);
    CSharp_Document_XMPMetadata_set(doc, x);
  }
  // Parses with libxml2 as a second opinion on the packet. Without a recover option the parser
  // returns null for a document that is not well formed, and xmlFreeDoc accepts that null.
  static bool WellFormed(const std::u16string& packet) {
    const std::string bytes = kestrel::framework::UTF16ToUTF8(packet);
    // The text was just converted, so the encoding is given outright and overrides one the packet
    // might declare. The options bar network access and keep parser messages out of the test
    // output.
    xmlDocPtr parsed = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, "UTF-8",
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlFreeDoc(parsed);
    return parsed != nullptr;
  }

  testpdf::TempDir dir;
  long textsBefore = 0;
};

// Entries are written through a named export and read by key, and the other way round, so the two
// routes are shown to meet. An entry that was never set and one set to empty text both read as an
// empty string.
TEST_F(DocumentInfo, EntriesRoundTripAsTextThroughAWrite) {
  CDocument* doc = New();
  EXPECT_EQ(Info(doc, u"Title"), u"");
  const host::Bstr title(kFar);
  CSharp_Document_Title_set(doc, title);
  EXPECT_EQ(Info(doc, u"Title"), kFar);
  SetInfo(doc, u"Author", u"Ann \u00e9");
  SetInfo(doc, u"Custom Key", u"plain");
  SetInfo(doc, u"Empty", u"");
  EXPECT_EQ(Take(CSharp_Document_Author_get(doc)), u"Ann \u00e9");
  EXPECT_EQ(Info(doc, u"Empty"), u"");

  CDocument* again = Reopen(doc, "info.pdf");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Take(CSharp_Document_Title_get(again)), kFar);
  EXPECT_EQ(Take(CSharp_Document_Author_get(again)), u"Ann \u00e9");
  EXPECT_EQ(Info(again, u"Custom Key"), u"plain");
  EXPECT_EQ(Info(again, u"Missing"), u"");
  // Every named entry reaches the same dictionary as its key.
  struct Named {
    const char16_t* key;
    void (*set)(CDocument*, win::BSTR);
    win::BSTR (*get)(CDocument*);
  } named[] = {
      {u"Creator", CSharp_Document_Creator_set, CSharp_Document_Creator_get},
      {u"Keywords", CSharp_Document_Keywords_set, CSharp_Document_Keywords_get},
      {u"Producer", CSharp_Document_Producer_set, CSharp_Document_Producer_get},
      {u"Subject", CSharp_Document_Subject_set, CSharp_Document_Subject_get},
  };
  // Each value begins with its own key, so an export tied to the wrong entry would read back the
  // wrong text. This runs on the reopened document, which covers adding entries to one that came
  // from a file.
  for (const Named& n : named) {
    const host::Bstr value(std::u16string(n.key) + u" \u4e2d");
    n.set(again, value);
    EXPECT_EQ(Info(again, n.key), std::u16string(n.key) + u" \u4e2d");
    EXPECT_EQ(Take(n.get(again)), std::u16string(n.key) + u" \u4e2d");
  }
}

TEST_F(DocumentInfo, TheInfoDictionaryIsOneEngineDictionary) {
  CDocument* doc = New();
  SetInfo(doc, u"Title", u"T");
  CSharp_Document_InfoDict_get(doc);
  auto* first = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict);
  CSharp_Document_InfoDict_get(doc);
  auto* second = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict);
  // Each get makes a new facade, so the pointers differ. Sameness lies in the engine object behind
  // them, and both of its members have to match.
  EXPECT_NE(first, second);
  EXPECT_EQ(first->GetCosObj().a, second->GetCosObj().a);
  EXPECT_EQ(first->GetCosObj().b, second->GetCosObj().b);
  kestrel::EngineExceptionFrame frame;
  EXPECT_TRUE(kestrel::binding::Cos::DictHasKeyByText(first->GetCosObj(), "Title"));
}

// A character the code page has, U+00E9, survives the round trip. U+0416 is not in it and comes
// back as a question mark, so the set succeeds but the character is lost.
TEST_F(DocumentInfo, TheBaseURIGoesThroughTheAnsiCodePage) {
  CDocument* doc = New();
  EXPECT_EQ(Take(CSharp_Document_BaseURI_get(doc)), u"");
  {
    // Looks into the catalog after the read above, because reading an absent base URI must not
    // create the key.
    kestrel::EngineExceptionFrame frame;
    const auto root = kestrel::binding::Cos::DocGetRoot(kestrel::binding::PDModel::GetCosDoc(doc->GetPDDoc()));
    EXPECT_FALSE(kestrel::binding::Cos::DictHasKeyByText(root, "URI"));
  }
  const host::Bstr first(u"http://example.com/\u00e9/");
  CSharp_Document_BaseURI_set(doc, first);
  EXPECT_EQ(Take(CSharp_Document_BaseURI_get(doc)), u"http://example.com/\u00e9/");
  const host::Bstr second(u"http://example.com/\u0416");
  CSharp_Document_BaseURI_set(doc, second);
  EXPECT_EQ(Take(CSharp_Document_BaseURI_get(doc)), u"http://example.com/?");
}

TEST_F(DocumentInfo, XmpPropertiesItemsAndKeywordsRoundTripAsWellFormedXml) {
  CDocument* doc = New();
  EXPECT_EQ(Packet(doc), u"");
  EXPECT_EQ(Property(doc, kDc, u"title"), u"");
  SetProperty(doc, kDc, u"dc", u"title", kFar);
  SetProperty(doc, kOwn, u"k", u"Note", u"a < b & \"c\"");
  // Three writes leave two items: 1 appends First, 2 appends the second name, and 1 again replaces
  // First with Prime.
  SetItem(doc, kDc, u"dc", u"creator", 1, u"First");
  SetItem(doc, kDc, u"dc", u"creator", 2, u"Second \u00e9");
  SetItem(doc, kDc, u"dc", u"creator", 1, u"Prime");
  SetItem(doc, kDc, u"dc", u"subject", 1, u"alpha");
  // The entry is split at the comma and at the semicolon and keeps its order: beta, alpha, gamma.
  // The alpha already in dc:subject is a duplicate and adds nothing, so three keywords remain.
  SetInfo(doc, u"Keywords", u"beta, alpha; gamma");
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(Take(CSharp_Document_MergedXMPKeywords_get(doc)), u"beta; alpha; gamma");
  // The merge stores its result in three places, the dc:subject items, pdf:Keywords and the
  // Keywords entry, and each is read back from the saved file below.
  CSharp_Document_MergeXMPKeywords(doc);

  CDocument* again = Reopen(doc, "xmp.pdf");
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(WellFormed(Packet(again)));
  EXPECT_EQ(Property(again, kDc, u"title"), kFar);
  EXPECT_EQ(Property(again, kOwn, u"Note"), u"a < b & \"c\"");
  EXPECT_EQ(Count(again, kDc, u"creator"), 2);
  EXPECT_EQ(Item(again, kDc, u"creator", 1), u"Prime");
  EXPECT_EQ(Item(again, kDc, u"creator", 2), u"Second \u00e9");
  EXPECT_EQ(Item(again, kDc, u"creator", 3), u"");
  EXPECT_EQ(Count(again, kDc, u"subject"), 3);
  EXPECT_EQ(Item(again, kDc, u"subject", 3), u"gamma");
  EXPECT_EQ(Property(again, kPdf, u"Keywords"), u"beta; alpha; gamma");
  EXPECT_EQ(Info(again, u"Keywords"), u"beta; alpha; gamma");
  // An information entry the packet holds follows into it.
  SetInfo(again, u"Title", u"Renamed");
  EXPECT_EQ(Property(again, kDc, u"title"), u"Renamed");
  // Counting the items of an absent property gives 0 and leaves nothing pending.
  EXPECT_EQ(Count(again, kOwn, u"missing"), 0);
}

TEST_F(DocumentInfo, BadXmpIsRefusedAndChangesNothing) {
  CDocument* doc = New();
  SetProperty(doc, kDc, u"dc", u"title", u"Kept");
  const std::u16string before = Packet(doc);
  // In order: no text, an element left open, end tags that cross, sound XML whose root is not XMP,
  // and a document type with an external entity. All get the same error code, and the packet stays
  // as it was.
  for (const char16_t* bad : {u"", u"<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">", u"<a><b></a>", u"<root/>",
                              u"<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>&e;</r>"}) {
    SetPacket(doc, bad);
    // at(0) throws on an empty list, so a call that was wrongly accepted ends the test here.
    const host::Pending p = host::TakePending().at(0);
    EXPECT_EQ(p.kind, Kind::Library);
    EXPECT_EQ(p.code, kestrel::kErrBadXMP);
    EXPECT_EQ(Packet(doc), before);
  }
  // Out of range items and bad names.
  SetItem(doc, kDc, u"dc", u"creator", 3, u"x");
  EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrBadParameter);
  SetItem(doc, kDc, u"dc", u"title", 0, u"x");
  EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrBadParameter);
  // The spaces keep this from being an XML name, so it cannot become an element of the packet.
  SetProperty(doc, kOwn, u"k", u"not a name", u"x");
  EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrBadParameter);
  EXPECT_EQ(Packet(doc), before);

  // A packet given whole replaces the old one.
  SetPacket(doc,
            u"<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
            u"<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" pdf:Producer=\"P\"/>"
            u"</rdf:RDF></x:xmpmeta>");
  ASSERT_TRUE(host::NoPending());
  // The producer was given as an attribute of the description, not as an element, and still reads
  // as a property. The old title is gone, so the new packet was not merged into the old one.
  EXPECT_EQ(Property(doc, kPdf, u"Producer"), u"P");
  EXPECT_EQ(Property(doc, kDc, u"title"), u"");
  EXPECT_TRUE(WellFormed(Packet(doc)));
}

TEST_F(DocumentInfo, NullArgumentsAreRefusedFirst) {
  CDocument* doc = New();
  const host::Bstr s(u"x");
  CSharp_Document_SetInfo(doc, s, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  // A refused getter returns null itself, which the host can tell from the empty string of an
  // absent entry.
  EXPECT_EQ(CSharp_Document_GetInfo(nullptr, s), nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CDocument const *");
  CSharp_Document_Title_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CDocument *");
  CSharp_Document_SetXMPMetadataArrayItem(doc, s, s, nullptr, 1, s);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  // The first refused call used this key, so an empty result shows that no entry was left behind.
  EXPECT_EQ(Info(doc, u"x"), u"");
}

TEST_F(DocumentInfo, EntriesAndXmpRoundTripThroughASave) {
  CDocument* doc = New();
  SetInfo(doc, u"Title", kFar);
  SetItem(doc, kDc, u"dc", u"subject", 1, u"one");
  const std::string file = dir.File("saved.pdf");
  const host::Bstr path(Wide(file));
  CSharp_Document_Save__SWIG_0(doc, 1, path);
  // Unlike the helper Reopen, this stops the test when the save fails.
  ASSERT_TRUE(host::NoPending());
  CDocument* again = Open(file);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Info(again, u"Title"), kFar);
  EXPECT_EQ(Item(again, kDc, u"subject", 1), u"one");
  EXPECT_TRUE(WellFormed(Packet(again)));
}

}  // namespace

// Puts characters that XML cannot hold into every place a caller's text can enter the packet:
// value, namespace, prefix, property name and array item. Each attempt must be refused before the
// packet changes.
TEST_F(DocumentInfo, TextXmlCannotCarryIsRefusedAndThePacketStaysReadable) {
  CDocument* doc = New();
  SetProperty(doc, kDc, u"dc", u"title", u"Kept");
  SetItem(doc, kDc, u"dc", u"creator", 1, u"One");
  const std::u16string before = Packet(doc);
  ASSERT_TRUE(host::NoPending());
  for (const char16_t* bad : {u"a\uFFFFb", u"a\uFFFEb", u"a\u0001b", u"\u001F"}) {
    SCOPED_TRACE(kestrel::framework::UTF16ToUTF8(bad));
    SetProperty(doc, kDc, u"dc", u"title", bad);
    EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrBadParameter);
    SetProperty(doc, kOwn, u"k", u"Note", bad);
    EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrBadParameter);
    SetItem(doc, kDc, u"dc", u"creator", 1, bad);
    EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrBadParameter);
    // Item 1 exists and item 2 does not, so this pair covers both replacing and appending.
    SetItem(doc, kDc, u"dc", u"creator", 2, bad);
    EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrBadParameter);
    SetProperty(doc, std::u16string(u"http://example.com/") + bad, u"k", u"Note", u"x");
    EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrBadParameter);
    EXPECT_EQ(Packet(doc), before);
    SetProperty(doc, kOwn, std::u16string(u"k") + bad, u"Note", u"x");
    EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrBadParameter);
    SetProperty(doc, kOwn, u"k", std::u16string(u"Note") + bad, u"x");
    EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrBadParameter);
    SetItem(doc, kOwn, std::u16string(u"k") + bad, u"List", 1, u"x");
    EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrBadParameter);
    EXPECT_EQ(Packet(doc), before);
  }
  // Namespace names the writer would put out as they are.
  for (const char16_t* ns : {u"<bad", u"a&b"}) {
    // The same characters are accepted in a value, as the round trip of the Note property shows.
    // In a namespace name they are refused.
    SetProperty(doc, ns, u"k", u"Note", u"x");
    EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrBadParameter) << kestrel::framework::UTF16ToUTF8(ns);
    SetItem(doc, ns, u"k", u"List", 1, u"x");
    EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrBadParameter) << kestrel::framework::UTF16ToUTF8(ns);
  }
  EXPECT_EQ(Packet(doc), before);

  // Tab, line feed and carriage return are XML's, and so is the rest of
  // Unicode.
  SetProperty(doc, kDc, u"dc", u"title", u"a\tb\nc\rd \U0001F600 \uFFFD");
  ASSERT_TRUE(host::NoPending());
  // U+FFFD is the last character before the refused U+FFFE, so it tests the edge of the range. An
  // XML parser reads a bare carriage return as a line feed, so getting it back unchanged matters
  // too.
  EXPECT_EQ(Property(doc, kDc, u"title"), u"a\tb\nc\rd \U0001F600 \uFFFD");

  // An information entry keeps its text; the packet follows it as far as
  // XML can carry the text.
  SetInfo(doc, u"Title", u"T\uFFFF\u0001itle");
  ASSERT_TRUE(host::NoPending());
  EXPECT_EQ(Info(doc, u"Title"), u"T\uFFFF\u0001itle");
  EXPECT_TRUE(WellFormed(Packet(doc)));
  // The two characters XML cannot hold are dropped on the way into the packet, which turns the
  // entry's text into Title. Setting the same text directly as a property would be refused.
  EXPECT_EQ(Property(doc, kDc, u"title"), u"Title");
  // The other property is untouched by the refused writes and by the title's change.
  EXPECT_EQ(Item(doc, kDc, u"creator", 1), u"One");
}

