// Booleans, integers, reals, names and strings through their exports.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelCosTestHooks.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/documents/DocumentExports.h"
#include "model/interop/LibraryExports.h"
#include "model/interop/VectorExports.h"
#include "model/objects/PDFContainerExports.h"
#include "model/objects/PDFObjectExports.h"
#include "model/objects/PDFScalarExports.h"
#include "model/objects/PDFStringExports.h"
#include "tests/host/Host.h"

namespace {

using host::Kind;
using kestrel::CDocument;
using kestrel::CPDFBoolean;
using kestrel::CPDFInteger;
using kestrel::CPDFName;
using kestrel::CPDFObject;
using kestrel::CPDFReal;
using kestrel::CPDFString;
using kestrel::interop::FactoryClass;
using Bytes = std::vector<unsigned char>;

constexpr char kInvalid[] = "Object is no longer valid (perhaps a parent object was already destroyed)";

class ScalarsAndStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Install();
    CSharp_new_Library__SWIG_0();
    host::Expect<kestrel::CLibrary>(FactoryClass::Library);
    CSharp_new_Document__SWIG_0();
    document = host::Expect<CDocument>(FactoryClass::Document);
    texts = kestrel::test::LiveTextObjects();
  }
  void TearDown() override {
    EXPECT_TRUE(host::NoPending());
    EXPECT_EQ(kestrel::test::LiveTextObjects(), texts);  // no text object is left behind
    host::ReleaseProxies();
  }

  static std::u16string Text(win::BSTR text) { return host::TakeBstr(text).value_or(u"<null>"); }

  CPDFString* StringOfText(const std::u16string& text, bool unicode, unsigned int hex = 0) {
    EXPECT_EQ(CSharp_new_PDFString__SWIG_2(host::Bstr(text), document, 0, hex, unicode ? 1 : 0), 0);
    return host::Expect<CPDFString>(FactoryClass::PDFString);
  }
  CPDFString* StringOfBytes(const Bytes& bytes, unsigned int hex = 0) {
    Bytes copy = bytes;
    EXPECT_EQ(CSharp_new_PDFString__SWIG_0(&copy, document, 0, hex), 0);
    return host::Expect<CPDFString>(FactoryClass::PDFString);
  }
  static Bytes BytesOf(CPDFString* string) {
    ByteVectorNative* bytes = CSharp_PDFString_Bytes_get(string);
    Bytes result = bytes != nullptr ? *bytes : Bytes{};
    CSharp_delete_ByteVector(bytes);
    return result;
  }

  CDocument* document = nullptr;
  long texts = 0;
};

TEST_F(ScalarsAndStrings, TextFormsOfScalars) {
  CSharp_new_PDFInteger__SWIG_0(42, document, 0);
  auto* integer = host::Expect<CPDFInteger>(FactoryClass::PDFInteger);
  EXPECT_EQ(Text(CSharp_PDFInteger_ToString(integer)), u"[ PDFInteger: Indirect=false, Value=42 ]");
  EXPECT_EQ(CSharp_PDFInteger_Value_get(integer), 42);

  CSharp_new_PDFBoolean__SWIG_0(0, document, 0);
  auto* direct = host::Expect<CPDFBoolean>(FactoryClass::PDFBoolean);
  EXPECT_EQ(Text(CSharp_PDFBoolean_ToString(direct)), u"[ PDFBoolean: Indirect=false, Value=false ]");
  CSharp_new_PDFBoolean__SWIG_0(2, document, 1);  // any non-zero value is true
  auto* indirect = host::Expect<CPDFBoolean>(FactoryClass::PDFBoolean);
  EXPECT_EQ(CSharp_PDFBoolean_Value_get(indirect), 1u);
  const std::string id = std::to_string(CSharp_PDFObject_ID_get(indirect));
  EXPECT_EQ(Text(CSharp_PDFBoolean_ToString(indirect)),
            u"[ PDFBoolean: Indirect=true, ID=" + std::u16string(id.begin(), id.end()) + u", Generation=0, Value=true ]");

  // The engine holds reals at single precision.
  CSharp_new_PDFReal__SWIG_0(0.1, document, 0);
  auto* real = host::Expect<CPDFReal>(FactoryClass::PDFReal);
  EXPECT_EQ(CSharp_PDFReal_Value_get(real), static_cast<double>(0.1f));
  EXPECT_NE(CSharp_PDFReal_Value_get(real), 0.1);
  EXPECT_EQ(Text(CSharp_PDFReal_ToString(real)), u"[ PDFReal: Indirect=false, Value=0.1 ]");
  CSharp_new_PDFReal__SWIG_0(-1234567.0, document, 0);
  EXPECT_EQ(Text(CSharp_PDFReal_ToString(host::Expect<CPDFReal>(FactoryClass::PDFReal))),
            u"[ PDFReal: Indirect=false, Value=-1.23457e+06 ]");

  CSharp_new_PDFName__SWIG_0(host::Bstr(u"Caf\u00e9 #1"), document, 0);  // no escaping either way
  auto* name = host::Expect<CPDFName>(FactoryClass::PDFName);
  EXPECT_EQ(Text(CSharp_PDFName_Value_get(name)), u"Caf\u00e9 #1");
  EXPECT_EQ(Text(CSharp_PDFName_ToString(name)), u"[ PDFName: Indirect=false, Value=Caf\u00e9 #1 ]");
  CSharp_new_PDFName__SWIG_0(host::Bstr(u""), document, 0);
  EXPECT_EQ(Text(CSharp_PDFName_Value_get(host::Expect<CPDFName>(FactoryClass::PDFName))), u"");
}

TEST_F(ScalarsAndStrings, NonFiniteAndHugeRealsAreRefusedByTheEngine) {
  for (double value : {1e300, -1e39, std::numeric_limits<double>::quiet_NaN()}) {
    CSharp_new_PDFReal__SWIG_0(value, document, 0);
    EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrBadParameter) << value;
  }
  CSharp_new_PDFReal__SWIG_0(3.4028235e38, document, 0);  // rounds to the largest float
  EXPECT_EQ(CSharp_PDFReal_Value_get(host::Expect<CPDFReal>(FactoryClass::PDFReal)),
            static_cast<double>(std::numeric_limits<float>::max()));
}

TEST_F(ScalarsAndStrings, NamesOutsideTheCodePageAreRefused) {
  // As '?' the two names would be one.
  for (const char16_t* text : {u"A\u0416", u"A\u4E2D"}) {
    CSharp_new_PDFName__SWIG_0(host::Bstr(text), document, 0);
    host::ExpectPending(Kind::ArgumentOutOfRange, "The name has a character outside the ANSI code page (Windows-1252)");
  }
  EXPECT_TRUE(host::Proxies().empty());

  // So are dictionary keys, for every keyed member.
  CSharp_new_PDFDict__SWIG_0(document, 0);
  auto* dict = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict);
  CSharp_new_PDFInteger__SWIG_0(1, document, 0);
  auto* one = host::Expect<CPDFInteger>(FactoryClass::PDFInteger);
  host::Bstr key(u"K\u0416");
  CSharp_PDFDict_Put__SWIG_1(dict, key, one);
  host::ExpectPending(Kind::ArgumentOutOfRange, "The name has a character outside the ANSI code page (Windows-1252)");
  CSharp_PDFDict_Contains__SWIG_1(dict, key);
  host::ExpectPending(Kind::ArgumentOutOfRange, "The name has a character outside the ANSI code page (Windows-1252)");
  EXPECT_EQ(kestrel::test::ObjectText(dict->GetCosObj()), "<< >>");
}

TEST_F(ScalarsAndStrings, ScalarsBesideANeighbourAndTheirCopies) {
  CSharp_new_Document__SWIG_0();
  auto* other = host::Expect<CDocument>(FactoryClass::Document);
  CSharp_new_PDFDict__SWIG_0(other, 1);
  auto* neighbour = host::Expect<CPDFObject>(FactoryClass::PDFDict);

  CSharp_new_PDFInteger__SWIG_1(7, neighbour, 1);
  auto* integer = host::Expect<CPDFInteger>(FactoryClass::PDFInteger);
  CSharp_PDFObject_Document_get(integer);
  EXPECT_EQ(host::Expect<CDocument>(FactoryClass::Document)->GetPDDoc(), other->GetPDDoc());
  CSharp_new_PDFName__SWIG_1(host::Bstr(u"N"), neighbour, 0);
  EXPECT_EQ(Text(CSharp_PDFName_Value_get(host::Expect<CPDFName>(FactoryClass::PDFName))), u"N");
  CSharp_new_PDFReal__SWIG_1(2.5, neighbour, 0);
  EXPECT_EQ(CSharp_PDFReal_Value_get(host::Expect<CPDFReal>(FactoryClass::PDFReal)), 2.5);

  // A copy shows the same value and dies with the original.
  CPDFObject* copy = integer->QM_SWIG_Internal_Clone();
  EXPECT_EQ(CSharp_PDFInteger_Value_get(static_cast<CPDFInteger*>(copy)), 7);
  EXPECT_EQ(CSharp_PDFObject_Indirect_get(copy), 1u);
  CSharp_PDFObject_Destroy(integer);
  CSharp_PDFInteger_Value_get(static_cast<CPDFInteger*>(copy));
  host::ExpectPending(Kind::Application, kInvalid);
  CSharp_delete_PDFInteger(static_cast<CPDFInteger*>(copy));

  // Closing the neighbour's document takes the scalars made beside it.
  CSharp_new_PDFBoolean__SWIG_1(1, neighbour, 0);
  auto* flag = host::Expect<CPDFBoolean>(FactoryClass::PDFBoolean);
  CSharp_Document_Close(other);
  CSharp_PDFBoolean_Value_get(flag);
  host::ExpectPending(Kind::Application, kInvalid);
}

TEST_F(ScalarsAndStrings, ArgumentChecksComeInTheirOrder) {
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  };
  host::Bstr text(u"t");
  Bytes bytes;
  const std::vector<Case> cases = {
      {"boolean", [&] { CSharp_new_PDFBoolean__SWIG_0(1, nullptr, 0); }, "CDocument & type is null"},
      {"integer", [&] { CSharp_new_PDFInteger__SWIG_0(1, nullptr, 0); }, "CDocument & type is null"},
      {"real", [&] { CSharp_new_PDFReal__SWIG_0(1, nullptr, 0); }, "CDocument & type is null"},
      {"name", [&] { CSharp_new_PDFName__SWIG_0(text, nullptr, 0); }, "CDocument const & type is null"},
      {"name value first", [&] { CSharp_new_PDFName__SWIG_0(nullptr, nullptr, 0); }, "null string"},
      {"name beside", [&] { CSharp_new_PDFName__SWIG_1(nullptr, nullptr, 0); }, "null string"},
      {"real beside", [&] { CSharp_new_PDFReal__SWIG_1(1, nullptr, 0); }, "CPDFObject const & type is null"},
      {"bytes first", [&] { CSharp_new_PDFString__SWIG_0(nullptr, nullptr, 0, 0); },
       "std::vector<unsigned char > const & type is null"},
      {"bytes beside", [&] { CSharp_new_PDFString__SWIG_1(nullptr, nullptr, 0, 0); },
       "std::vector<unsigned char > const & type is null"},
      {"bytes, no document", [&] { CSharp_new_PDFString__SWIG_0(&bytes, nullptr, 0, 0); }, "CDocument & type is null"},
      {"bytes, no neighbour", [&] { CSharp_new_PDFString__SWIG_1(&bytes, nullptr, 0, 0); },
       "CPDFObject const & type is null"},
      {"text first", [&] { CSharp_new_PDFString__SWIG_2(nullptr, nullptr, 0, 0, 0); }, "null string"},
      {"text beside", [&] { CSharp_new_PDFString__SWIG_3(nullptr, nullptr, 0, 0, 0); }, "null string"},
      {"text 4", [&] { CSharp_new_PDFString__SWIG_4(nullptr, nullptr, 0, 0); }, "null string"},
      {"text 5", [&] { CSharp_new_PDFString__SWIG_5(nullptr, nullptr, 0, 0); }, "null string"},
      {"text, no document", [&] { CSharp_new_PDFString__SWIG_2(text, nullptr, 0, 0, 1); }, "CDocument & type is null"},
      {"text, no neighbour", [&] { CSharp_new_PDFString__SWIG_5(text, nullptr, 0, 0); },
       "CPDFObject const & type is null"},
      {"string self", [&] { CSharp_PDFString_Bytes_get(nullptr); }, "Attempt to dereference null CPDFString *"},
      {"string text", [&] { CSharp_PDFString_ToString(nullptr); }, "Attempt to dereference null CPDFString const *"},
      {"boolean self", [&] { CSharp_PDFBoolean_Value_get(nullptr); }, "Attempt to dereference null CPDFBoolean *"},
      {"name text", [&] { CSharp_PDFName_ToString(nullptr); }, "Attempt to dereference null CPDFName const *"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.call();
    host::ExpectPending(Kind::ArgumentNull, c.message);
  }
  EXPECT_TRUE(host::Proxies().empty());
}

TEST_F(ScalarsAndStrings, UnicodeTextGetsTheMarkAndBigEndianUnits) {
  EXPECT_EQ(BytesOf(StringOfText(u"", true)), (Bytes{0xFE, 0xFF}));
  // One unit, a surrogate pair (two units) and a NUL unit, which is kept.
  const std::u16string text(u"A\U0001F600\u0000z", 5);
  CPDFString* string = StringOfText(text, true);
  EXPECT_EQ(BytesOf(string), (Bytes{0xFE, 0xFF, 0x00, 0x41, 0xD8, 0x3D, 0xDE, 0x00, 0x00, 0x00, 0x00, 0x7A}));
  EXPECT_EQ(Text(CSharp_PDFString_Value_get(string)), text);  // the NUL and what follows it too

  CPDFString* euro = StringOfText(u"\u20AC\u0416", true);
  EXPECT_EQ(Text(CSharp_PDFString_Value_get(euro)), u"\u20AC\u0416");
}

TEST_F(ScalarsAndStrings, SingleByteTextIsPDFDocEncodedWithoutAMark) {
  // The euro sign is 0xA0 in PDFDocEncoding; a character it lacks is '?'.
  CPDFString* string = StringOfText(u"a\u20AC\u00e9\u0416\U0001F600", false);
  EXPECT_EQ(BytesOf(string), (Bytes{'a', 0xA0, 0xE9, '?', '?'}));
  EXPECT_EQ(Text(CSharp_PDFString_Value_get(string)), u"a\u20AC\u00e9??");

  EXPECT_EQ(CSharp_new_PDFString__SWIG_4(host::Bstr(u"\u00FEx"), document, 0, 0), 0);  // never a mark
  EXPECT_EQ(BytesOf(host::Expect<CPDFString>(FactoryClass::PDFString)), (Bytes{0xFE, 'x'}));
  EXPECT_EQ(BytesOf(StringOfText(u"", false)), Bytes{});
}

TEST_F(ScalarsAndStrings, BytesStayAsTheyAreAndDecodeAsPDFText) {
  const Bytes raw = {'a', 0x00, 'b', 0xFF, 0x80};
  CPDFString* string = StringOfBytes(raw);
  EXPECT_EQ(BytesOf(string), raw);
  // A NUL is a character like any other: the text goes on past it.
  EXPECT_EQ(Text(CSharp_PDFString_Value_get(string)), std::u16string(u"a\0b\u00FF\u2022", 5));

  struct Case {
    Bytes bytes;
    std::u16string text;
  };
  const std::vector<Case> cases = {
      {{0x80, 0x9F, 0xA0, 0x18}, u"\u2022\uFFFD\u20AC\u02D8"},  // PDFDocEncoding, one undefined code
      {{0xFE, 0xFF, 0x04, 0x16, 0x00}, u"\u0416"},               // UTF-16BE; the lone last byte is dropped
      {{0xEF, 0xBB, 0xBF, 0xD0, 0x96, 0xFF}, u"\u0416\uFFFD"},   // UTF-8 with its mark
      {{0xFE}, u"\u00FE"},                                       // half a mark is a character
      {{}, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(CSharp_PDFString_Value_get(StringOfBytes(c.bytes))), c.text);
  }
}

TEST_F(ScalarsAndStrings, TheHexFlagIsKeptAndWritten) {
  CPDFString* plain = StringOfText(u"abc", false, 0);
  CPDFString* hex = StringOfText(u"abc", false, 1);
  EXPECT_EQ(CSharp_PDFString_StoredAsHex_get(plain), 0u);
  EXPECT_EQ(CSharp_PDFString_StoredAsHex_get(hex), 1u);
  EXPECT_EQ(BytesOf(plain), BytesOf(hex));
  EXPECT_EQ(Text(CSharp_PDFString_ToString(plain)), u"[ PDFString: Indirect=false, Value=abc, Hex=false ]");
  EXPECT_EQ(Text(CSharp_PDFString_ToString(hex)), u"[ PDFString: Indirect=false, Value=abc, Hex=true ]");

  // The engine's writer writes a flagged string in hex, wherever it stands.
  CSharp_new_PDFDict__SWIG_0(document, 0);
  auto* dict = host::Expect<kestrel::CPDFDict>(FactoryClass::PDFDict);
  CSharp_PDFDict_Put__SWIG_1(dict, host::Bstr(u"H"), hex);
  CSharp_PDFDict_Put__SWIG_1(dict, host::Bstr(u"P"), plain);
  EXPECT_EQ(kestrel::test::ObjectText(dict->GetCosObj()), "<< /H <616263> /P (abc) >>");

  // Beside another object, in its document; indirect strings get a number.
  Bytes bytes = {0x01};
  CSharp_new_PDFString__SWIG_1(&bytes, dict, 1, 1);
  auto* beside = host::Expect<CPDFString>(FactoryClass::PDFString);
  EXPECT_EQ(CSharp_PDFString_StoredAsHex_get(beside), 1u);
  EXPECT_EQ(CSharp_PDFObject_Indirect_get(beside), 1u);
  EXPECT_EQ(kestrel::test::ObjectText(beside->GetCosObj()), "<01>");
  CSharp_new_PDFString__SWIG_3(host::Bstr(u"x"), dict, 0, 0, 1);
  EXPECT_EQ(BytesOf(host::Expect<CPDFString>(FactoryClass::PDFString)), (Bytes{0xFE, 0xFF, 0x00, 'x'}));
}

}  // namespace
