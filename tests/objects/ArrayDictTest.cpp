/*
 * Drives the exports for PDF arrays, dictionaries and vectors of PDF objects the way a managed
 * host would. An object made by an export arrives at the host as a proxy, which host::Expect
 * collects by class; an error stays pending until host::TakePending or host::ExpectPending
 * collects it. A test therefore has to pick up a result or an error right after the call that
 * caused it. Where the exports cannot show enough, the tests open an engine frame and look at the
 * Cos objects beneath the wrappers.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelCosTestHooks.h"
#include "engine/testing/KestrelTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/documents/DocumentExports.h"
#include "model/interop/LibraryExports.h"
#include "model/objects/PDFContainerExports.h"
#include "tests/host/Host.h"

namespace {

using host::Kind;
using kestrel::CDocument;
using kestrel::CosObj;
using kestrel::CPDFArray;
using kestrel::CPDFDict;
using kestrel::CPDFObject;
using kestrel::interop::FactoryClass;
namespace Cos = kestrel::binding::Cos;

class ArraysAndDicts : public ::testing::Test {
 protected:
  // The order matters: the host must be installed before the first export, because making the
  // library already hands over a proxy, and the library must exist before a document is made.
  void SetUp() override {
    host::Install();
    CSharp_new_Library__SWIG_0();
    host::Expect<kestrel::CLibrary>(FactoryClass::Library);
    CSharp_new_Document__SWIG_0();
    document = host::Expect<CDocument>(FactoryClass::Document);
  }
  void TearDown() override {
    // Checked before the proxies are released, so it reports an error that the test body left
    // uncollected.
    EXPECT_TRUE(host::NoPending());
    host::ReleaseProxies();
  }

  CPDFArray* NewArray() {
    EXPECT_EQ(CSharp_new_PDFArray__SWIG_0(document, 0), 0);
    return host::Expect<CPDFArray>(FactoryClass::PDFArray);
  }
  // Pass 1 for an indirect dictionary, which has an object ID; the default makes a direct one.
  CPDFDict* NewDict(int indirect = 0) {
    EXPECT_EQ(CSharp_new_PDFDict__SWIG_0(document, indirect), 0);
    return host::Expect<CPDFDict>(FactoryClass::PDFDict);
  }
  // An integer or name wrapper, handed over as an export would.
  CPDFObject* Integer(int value) {
    kestrel::EngineExceptionFrame frame;
    const CosObj obj = Cos::NewInteger(kestrel::binding::PDModel::GetCosDoc(document->GetPDDoc()), 0, value);
    // CreatePDFObject is given a bare engine object, and the host is still asked for a PDFInteger:
    // the wrapper's class follows from the object's own type.
    kestrel::interop::MakeManagedPDFObject(kestrel::CreatePDFObject(document, obj), 1);
    return host::Expect<CPDFObject>(FactoryClass::PDFInteger);
  }
  CPDFObject* Name(const char* text) {
    kestrel::EngineExceptionFrame frame;
    const CosObj obj = Cos::NewName(kestrel::binding::PDModel::GetCosDoc(document->GetPDDoc()), 0, text);
    kestrel::interop::MakeManagedPDFObject(kestrel::CreatePDFObject(document, obj), 1);
    return host::Expect<CPDFObject>(FactoryClass::PDFName);
  }
  // Reads the number from the engine object, so it works through the base class pointer that
  // host::Expect gives here.
  static int ValueOf(CPDFObject* integer) {
    kestrel::EngineExceptionFrame frame;
    return Cos::IntegerValue(integer->GetCosObj());
  }
  static std::u16string Text(win::BSTR text) { return host::TakeBstr(text).value_or(u"<null>"); }

  CDocument* document = nullptr;
};

// The array goes through these states: [null 2], [1 null 2] after the insert, [1 7 2] after the
// put, [1 2] once the 7 is removed, and [2] at the end.
TEST_F(ArraysAndDicts, ArrayElements) {
  CPDFArray* array = NewArray();
  CSharp_PDFArray_Add(array, nullptr);  // a PDF null
  CSharp_PDFArray_Add(array, Integer(2));
  CSharp_PDFArray_Insert(array, 0, Integer(1));
  EXPECT_EQ(CSharp_PDFArray_Length_get(array), 3);
  EXPECT_EQ(Text(CSharp_PDFArray_ToString(array)), u"[ PDFArray: Indirect=false, Length=3 ]");

  // A null element is no error. The return value 0 alone would not tell, so the next line also
  // checks that the host received nothing.
  EXPECT_EQ(CSharp_PDFArray_Get(array, 1), 0);
  EXPECT_TRUE(host::Proxies().empty());  // the null element gives no object
  CSharp_PDFArray_Get(array, 0);
  EXPECT_EQ(ValueOf(host::Expect<CPDFObject>(FactoryClass::PDFInteger)), 1);

  CSharp_PDFArray_Put(array, 1, Integer(7));
  CSharp_PDFArray_Get(array, 1);
  CPDFObject* seven = host::Expect<CPDFObject>(FactoryClass::PDFInteger);
  EXPECT_EQ(ValueOf(seven), 7);
  // Remove is told which object to take out, RemoveAt which position. The wrapper used here came
  // from Get and is not the one that was put in.
  CSharp_PDFArray_Remove(array, seven);
  CSharp_PDFArray_RemoveAt(array, 0);
  EXPECT_EQ(CSharp_PDFArray_Length_get(array), 1);

  // The engine checks indexes.
  CSharp_PDFArray_Get(array, 5);
  // Calling at(0) throws if no error is pending, so a call that wrongly succeeds fails the test
  // too.
  EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrCosRange);
  CSharp_PDFArray_RemoveAt(array, -1);
  EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrCosRange);

  // The texts differ in detail from member to member, down to the place of const, and are expected
  // exactly as the exports word them.
  CSharp_new_PDFArray__SWIG_0(nullptr, 0);
  host::ExpectPending(Kind::ArgumentNull, "CDocument & type is null");
  CSharp_new_PDFArray__SWIG_1(nullptr, 0);
  host::ExpectPending(Kind::ArgumentNull, "CPDFObject const & type is null");
  CSharp_PDFArray_ToString(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CPDFArray const *");
  CSharp_PDFArray_Length_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CPDFArray *");
}

// Members ending in SWIG_0 take the key as a name object, those ending in SWIG_1 as text. Both
// must reach the same entry, so Size is stored by text and then read by name.
TEST_F(ArraysAndDicts, DictionaryEntriesByTextAndByName) {
  CPDFDict* dict = NewDict();
  host::Bstr size(u"Size");
  CSharp_PDFDict_Put__SWIG_1(dict, size, Integer(10));
  EXPECT_EQ(CSharp_PDFDict_Contains__SWIG_1(dict, size), 1u);
  CPDFObject* sizeName = Name("Size");
  EXPECT_EQ(CSharp_PDFDict_Contains__SWIG_0(dict, sizeName), 1u);
  CSharp_PDFDict_Get__SWIG_0(dict, sizeName);
  EXPECT_EQ(ValueOf(host::Expect<CPDFObject>(FactoryClass::PDFInteger)), 10);

  host::Bstr absent(u"Absent");
  EXPECT_EQ(CSharp_PDFDict_Get__SWIG_1(dict, absent), 0);
  // A null name key is taken as a missing entry and raises nothing, whereas the null text key near
  // the end of this test is an argument error.
  EXPECT_EQ(CSharp_PDFDict_Get__SWIG_0(dict, nullptr), 0);
  EXPECT_TRUE(host::Proxies().empty());

  // An empty text key is no key for any member.
  host::Bstr empty(u"");
  CSharp_PDFDict_Put__SWIG_1(dict, empty, Integer(1));
  EXPECT_EQ(CSharp_PDFDict_Contains__SWIG_1(dict, empty), 0u);
  EXPECT_EQ(CSharp_PDFDict_Get__SWIG_1(dict, empty), 0);
  CSharp_PDFDict_Remove__SWIG_1(dict, empty);
  EXPECT_TRUE(host::Proxies().empty());

  CSharp_PDFDict_Put__SWIG_0(dict, Name("Type"), Name("Catalog"));
  CSharp_PDFDict_Put__SWIG_1(dict, absent, nullptr);  // a null value stores nothing
  // Size and Type are the two keys left; neither the refused empty key nor the null value may have
  // added a third.
  PDFObjectPtrVectorNative* keys = CSharp_PDFDict_Keys_get(dict);
  ASSERT_EQ(CSharp_PDFObjectPtrVector_size(keys), 2u);
  for (int i = 0; i < 2; ++i) {
    // The return value is null even for a present element, because the key travels to the host.
    // The order of the keys is not checked, just that both are names.
    EXPECT_EQ(CSharp_PDFObjectPtrVector_getitem(keys, i), nullptr);
    host::Expect<CPDFObject>(FactoryClass::PDFName);
  }
  CSharp_delete_PDFObjectPtrVector(keys);

  CSharp_PDFDict_Remove__SWIG_0(dict, sizeName);
  CSharp_PDFDict_Remove__SWIG_1(dict, host::Bstr(u"Type"));
  PDFObjectPtrVectorNative* none = CSharp_PDFDict_Keys_get(dict);
  EXPECT_EQ(CSharp_PDFObjectPtrVector_size(none), 0u);
  CSharp_delete_PDFObjectPtrVector(none);

  // The ID varies, so the text is cut after its first 29 characters, which end with "ID=".
  EXPECT_EQ(Text(CSharp_PDFDict_ToString(NewDict(1))).substr(0, 29), u"[ PDFDict: Indirect=true, ID=");
  CSharp_PDFDict_Get__SWIG_1(dict, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  CSharp_PDFDict_Put__SWIG_0(nullptr, sizeName, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CPDFDict *");
}

TEST_F(ArraysAndDicts, ValuesOfAnotherDocumentAreRefused) {
  CSharp_new_Document__SWIG_0();
  CDocument* other = host::Expect<CDocument>(FactoryClass::Document);
  CSharp_new_PDFDict__SWIG_0(other, 0);
  CPDFDict* foreign = host::Expect<CPDFDict>(FactoryClass::PDFDict);
  // The array belongs to the fixture's document and the dictionary to the other one. The engine
  // raises the error, so it is told by its code.
  CSharp_PDFArray_Add(NewArray(), foreign);
  EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrCosOtherDocument);
}

// Values and keys taken from a dictionary depend on the document, not on the wrapper they came
// through. The test first disposes that wrapper, then closes the document, and looks at the same
// two objects after each step.
TEST_F(ArraysAndDicts, WhatADictionaryHandsOutLivesWithItsParent) {
  CPDFDict* dict = NewDict();
  CSharp_PDFDict_Put__SWIG_1(dict, host::Bstr(u"K"), Integer(3));
  CSharp_PDFDict_Get__SWIG_1(dict, host::Bstr(u"K"));
  CPDFObject* value = host::Expect<CPDFObject>(FactoryClass::PDFInteger);
  PDFObjectPtrVectorNative* keys = CSharp_PDFDict_Keys_get(dict);

  CSharp_PDFDict_DisposeChildren(dict);  // the dictionary alone
  EXPECT_EQ(ValueOf(value), 3);
  CSharp_PDFObjectPtrVector_getitem(keys, 0);
  CPDFObject* key = host::Expect<CPDFObject>(FactoryClass::PDFName);
  EXPECT_EQ(CSharp_PDFObject_Indirect_get(key), 0u);

  CSharp_Document_Close(document);  // the document takes all with it
  // The wrapper still exists after the close, so the call is answered with an error instead of a
  // value.
  CSharp_PDFObject_Indirect_get(value);
  host::ExpectPending(Kind::Application, "Object is no longer valid (perhaps a parent object was already destroyed)");
  CSharp_PDFObject_Indirect_get(key);
  host::ExpectPending(Kind::Application, "Object is no longer valid (perhaps a parent object was already destroyed)");
  // The vector is not a proxy, so releasing the host's proxies would not free it; the test deletes
  // it itself, even after the close.
  CSharp_delete_PDFObjectPtrVector(keys);
}

TEST_F(ArraysAndDicts, XMPMetadataOfADictionary) {
  CPDFDict* dict = NewDict();
  EXPECT_EQ(CSharp_PDFDict_XMPMetadata_get(dict), nullptr);
  {
    // Removing what is not there asks no permission.
    kestrel::test::ForcePermStatus(-1);
    CSharp_PDFDict_XMPMetadata_set(dict, nullptr);
    kestrel::test::ResetHooks();
    EXPECT_TRUE(host::NoPending());
  }

  // The accented letter takes two bytes in UTF-8 and the emoji, a surrogate pair in UTF-16, takes
  // four. With 11 and 12 bytes of tags, 3 letters and a space that makes the 33 seen in /Length
  // below.
  const std::u16string packet = u"<x:xmpmeta>Caf\u00e9 \U0001F600</x:xmpmeta>";
  CSharp_PDFDict_XMPMetadata_set(dict, host::Bstr(packet));
  EXPECT_EQ(Text(CSharp_PDFDict_XMPMetadata_get(dict)), packet);
  kestrel::EngineExceptionFrame frame;
  const CosObj stream = Cos::DictGetByText(dict->GetCosObj(), "Metadata");
  EXPECT_TRUE(Cos::ObjIsIndirect(stream));
  EXPECT_EQ(kestrel::test::StreamData(stream), "<x:xmpmeta>Caf\xC3\xA9 \xF0\x9F\x98\x80</x:xmpmeta>");  // UTF-8
  EXPECT_EQ(kestrel::test::ObjectText(stream), "<< /Length 33 /Subtype /XML /Type /Metadata >>");
  // A NUL is written and read back like any other character.
  const std::u16string withNul(u"<a>x\0y</a>", 11);
  CSharp_PDFDict_XMPMetadata_set(dict, host::Bstr(withNul));
  EXPECT_EQ(Text(CSharp_PDFDict_XMPMetadata_get(dict)), withNul);
  EXPECT_EQ(kestrel::test::StreamData(stream), std::string("<a>x\0y</a>", 11));
  // A second packet goes into the same stream.
  CSharp_PDFDict_XMPMetadata_set(dict, host::Bstr(u""));
  // Comparing with the object read earlier shows that the stream was refilled and not replaced, so
  // other references to it stay good.
  EXPECT_EQ(Cos::DictGetByText(dict->GetCosObj(), "Metadata"), stream);
  EXPECT_EQ(Text(CSharp_PDFDict_XMPMetadata_get(dict)), u"");

  // Removing it is a change the document may refuse.
  kestrel::test::ForcePermStatus(-1);
  // This time there is an entry to remove, so permission is asked. The refusal must leave the
  // stream in place, and the hooks are reset before the second try.
  CSharp_PDFDict_XMPMetadata_set(dict, nullptr);
  kestrel::test::ResetHooks();
  EXPECT_EQ(host::TakePending().at(0).code, kestrel::kErrNoPermission);
  EXPECT_EQ(Cos::DictGetByText(dict->GetCosObj(), "Metadata"), stream);
  CSharp_PDFDict_XMPMetadata_set(dict, nullptr);
  EXPECT_EQ(CSharp_PDFDict_XMPMetadata_get(dict), nullptr);
  // The key itself is gone and does not stay behind with a null value.
  EXPECT_EQ(kestrel::test::ObjectText(dict->GetCosObj()), "<< >>");

  CSharp_PDFDict_XMPMetadata_get(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CPDFDict *");
  CSharp_PDFDict_XMPMetadata_set(nullptr, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CPDFDict *");
}

TEST_F(ArraysAndDicts, XMPMetadataStreamsAsFilesHoldThem) {
  struct Case {
    std::string data;
    std::u16string text;
  };
  // Streams are given as raw bytes. In the second case FE FF marks the high byte first, so 00 3C
  // gives < and 04 16 gives U+0416; the third has the same pairs swapped. Lengths are explicit
  // because of the zero bytes, and the last literal is split so that b is not read as part of the
  // hex escape.
  const std::vector<Case> cases = {
      {"\xEF\xBB\xBF<a/>", u"<a/>"},                   // the UTF-8 mark is skipped
      {std::string("\xFE\xFF\x00<\x04\x16", 6), u"<\u0416"},  // UTF-16 either way round
      {std::string("\xFF\xFE<\x00\x16\x04", 6), u"<\u0416"},
      {"a\xFF" "b", u"a\uFFFDb"},                       // a malformed sequence
  };
  CPDFDict* dict = NewDict();
  kestrel::EngineExceptionFrame frame;
  const kestrel::CosDoc doc = kestrel::binding::PDModel::GetCosDoc(document->GetPDDoc());
  for (const Case& c : cases) {
    // Writing the entry through the engine bypasses the exporting setter, which would encode the
    // text itself. Each pass replaces the stream of the one before.
    Cos::DictPutByText(dict->GetCosObj(), "Metadata", kestrel::test::NewStream(doc, c.data));
    EXPECT_EQ(Text(CSharp_PDFDict_XMPMetadata_get(dict)), c.text);
  }
  // An entry that is not a stream is no metadata.
  Cos::DictPutByText(dict->GetCosObj(), "Metadata", Cos::NewInteger(doc, 0, 1));
  EXPECT_EQ(CSharp_PDFDict_XMPMetadata_get(dict), nullptr);
}

// Add copies the wrapper, not the dictionary: elements are separate C++ objects that share one
// underlying dictionary. Repeat and GetRange share the element objects themselves.
TEST_F(ArraysAndDicts, VectorsOfPDFObjectsHoldClones) {
  CPDFDict* dict = NewDict();
  PDFObjectPtrVectorNative* v = CSharp_new_PDFObjectPtrVector__SWIG_0();
  CSharp_PDFObjectPtrVector_Add(v, dict);
  CSharp_PDFObjectPtrVector_Add(v, dict);
  EXPECT_NE((*v)[0].get(), (*v)[1].get());  // two element objects
  EXPECT_NE((*v)[0].get(), dict);
  EXPECT_EQ((*v)[0]->Impl().Get(), dict->Impl().Get());  // one dictionary

  CSharp_PDFObjectPtrVector_getitem(v, 0);
  CPDFObject* first = host::Expect<CPDFObject>(FactoryClass::PDFDict);  // its own class
  CSharp_PDFObjectPtrVector_getitemcopy(v, 0);
  CPDFObject* second = host::Expect<CPDFObject>(FactoryClass::PDFDict);
  EXPECT_NE(first, second);

  // Index errors name their parameter and carry no message (null).
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* param;
  } cases[] = {
      {"Insert", [&] { CSharp_PDFObjectPtrVector_Insert(v, 3, dict); }, "index"},
      {"getitem", [&] { CSharp_PDFObjectPtrVector_getitem(v, 2); }, "index"},
      {"setitem", [&] { CSharp_PDFObjectPtrVector_setitem(v, -1, dict); }, "index"},
      {"RemoveAt", [&] { CSharp_PDFObjectPtrVector_RemoveAt(v, 2); }, "index"},
      {"RemoveRange", [&] { CSharp_PDFObjectPtrVector_RemoveRange(v, 0, -1); }, "count"},
      {"SetRange", [&] { CSharp_PDFObjectPtrVector_SetRange(v, 1, v); }, "index"},
      {"Repeat", [&] { CSharp_PDFObjectPtrVector_Repeat(dict, -1); }, "count"},
      {"capacity", [&] { CSharp_new_PDFObjectPtrVector__SWIG_1(-1); }, "capacity"},
  };
  for (const Case& c : cases) {
    // Names the table row in a failure message, since the rows share the same expectation.
    SCOPED_TRACE(c.what);
    c.call();
    EXPECT_TRUE(host::ExpectPending(Kind::ArgumentOutOfRange, "", std::optional<std::string>(c.param)).nullMessage);
  }
  EXPECT_TRUE(host::Proxies().empty());  // no clone was handed over
  // The refused calls must have changed nothing.
  EXPECT_EQ(CSharp_PDFObjectPtrVector_size(v), 2u);
  CSharp_PDFObjectPtrVector_Add(v, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "std::vector<boost::shared_ptr<CPDFObject > >::value_type const & type is null");

  PDFObjectPtrVectorNative* three = CSharp_PDFObjectPtrVector_Repeat(dict, 3);
  EXPECT_EQ((*three)[0].get(), (*three)[2].get());  // one shared element
  PDFObjectPtrVectorNative* range = CSharp_PDFObjectPtrVector_GetRange(v, 0, 2);
  EXPECT_EQ((*range)[1].get(), (*v)[1].get());
  // The elements are held by shared pointers, so clearing v drops its own hold and the range keeps
  // them alive.
  CSharp_PDFObjectPtrVector_Clear(v);
  EXPECT_EQ((*range)[1]->Impl().Get(), dict->Impl().Get());  // still alive in the range

  // Growing from two to three adds an element that holds no object. A null return is normal for
  // getitem, so the proxy check below is what tells the difference.
  CSharp_PDFObjectPtrVector_resize(range, 3);
  EXPECT_EQ(CSharp_PDFObjectPtrVector_getitem(range, 2), nullptr);
  EXPECT_TRUE(host::Proxies().empty());  // an empty element hands nothing over
  for (auto* vec : {v, three, range}) CSharp_delete_PDFObjectPtrVector(vec);
}

}  // namespace
