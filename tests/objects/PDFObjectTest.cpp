#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelCosTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/documents/DocumentExports.h"
#include "model/interop/LibraryExports.h"
#include "model/objects/PDFContainerExports.h"
#include "model/objects/PDFObjectExports.h"
#include "model/objects/PDFScalarExports.h"
#include "model/objects/PDFStreamExports.h"
#include "model/objects/PDFStringExports.h"
#include "tests/host/Host.h"

namespace {

using host::Kind;
using kestrel::CDocument;
using kestrel::CosObj;
using kestrel::CPDFObject;
using kestrel::interop::FactoryClass;
namespace Cos = kestrel::binding::Cos;

constexpr char kNoLongerValid[] = "Object is no longer valid (perhaps a parent object was already destroyed)";

class PDFObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Install();
    kestrel::test::ResetHooks();
    CSharp_new_Library__SWIG_0();
    library = host::Expect<kestrel::CLibrary>(FactoryClass::Library);
    document = NewDocument();
  }
  void TearDown() override {
    EXPECT_TRUE(host::NoPending());
    host::ReleaseProxies();
  }

  static CDocument* NewDocument() {
    EXPECT_EQ(CSharp_new_Document__SWIG_0(), 0);
    return host::Expect<CDocument>(FactoryClass::Document);
  }
  kestrel::CosDoc CosDocOf(CDocument* doc) { return kestrel::binding::PDModel::GetCosDoc(doc->GetPDDoc()); }
  // A wrapper handed to the host, as an export that returns one would.
  CPDFObject* Wrap(CosObj obj, FactoryClass expected) {
    kestrel::interop::MakeManagedPDFObject(kestrel::CreatePDFObject(document, obj), 1);
    return host::Expect<CPDFObject>(expected);
  }
  std::u16string Text(CPDFObject* object) { return host::TakeBstr(CSharp_PDFObject_ToString(object)).value_or(u"<null>"); }

  kestrel::CLibrary* library = nullptr;
  CDocument* document = nullptr;
};

TEST_F(PDFObjects, EachEngineTypeGetsItsClass) {
  kestrel::EngineExceptionFrame frame;
  const kestrel::CosDoc doc = CosDocOf(document);
  struct Case {
    CosObj obj;
    FactoryClass cls;
  } cases[] = {
      {Cos::NewInteger(doc, 0, 7), FactoryClass::PDFInteger},
      {Cos::NewReal(doc, 0, 1.5f), FactoryClass::PDFReal},
      {Cos::NewBoolean(doc, 0, 1), FactoryClass::PDFBoolean},
      {Cos::NewName(doc, 0, "Name"), FactoryClass::PDFName},
      {Cos::NewString(doc, 0, "abc", 3), FactoryClass::PDFString},
      {Cos::NewDict(doc, 1, 0), FactoryClass::PDFDict},
      {Cos::NewArray(doc, 0, 0), FactoryClass::PDFArray},
      {kestrel::test::NewStream(doc, "data"), FactoryClass::PDFStream},
  };
  for (const auto& c : cases) Wrap(c.obj, c.cls);
  EXPECT_EQ(kestrel::CreatePDFObject(document, Cos::NewNull()), nullptr);  // the null object: no wrapper
}

TEST_F(PDFObjects, TextFormsAndNumbersOfDirectAndIndirectObjects) {
  const kestrel::CosDoc doc = CosDocOf(document);
  CosObj direct, indirect;
  {
    kestrel::EngineExceptionFrame frame;
    direct = Cos::NewInteger(doc, 0, 1);
    indirect = Cos::NewInteger(doc, 1, 2);
  }
  // The base class, as for an object of a type without a class of its own.
  CPDFObject directObject(*document, direct);
  CPDFObject indirectObject(*document, indirect);
  EXPECT_EQ(Text(&directObject), u"[ PDFObject: Indirect=false ]");
  const int id = CSharp_PDFObject_ID_get(&indirectObject);
  EXPECT_GT(id, 0);
  const std::string number = std::to_string(id);
  EXPECT_EQ(Text(&indirectObject),
            u"[ PDFObject: Indirect=true, ID=" + std::u16string(number.begin(), number.end()) + u", Generation=0 ]");
  EXPECT_EQ(CSharp_PDFObject_Indirect_get(&directObject), 0u);
  EXPECT_EQ(CSharp_PDFObject_ID_get(&directObject), 0);
  host::ExpectPending(Kind::Application, "Attempt to get an ID number for a direct PDFObject");
  EXPECT_EQ(CSharp_PDFObject_Generation_get(&directObject), 0);
  host::ExpectPending(Kind::Application, "Attempt to get a generation number for a direct PDFObject");
  EXPECT_EQ(CSharp_PDFObject_Generation_get(&indirectObject), 0);
}

// ToString belongs to each class: the base export gives the base text
// whatever the object's kind, the class's own export its own.
TEST_F(PDFObjects, TheBaseTextFormIsTheBaseClasssForEveryKind) {
  const kestrel::CosDoc doc = CosDocOf(document);
  using Own = std::function<win::BSTR(CPDFObject*)>;
  struct Case {
    CosObj obj;
    FactoryClass cls;
    Own own;
    std::u16string ownText;
  };
  std::vector<Case> cases;
  {
    kestrel::EngineExceptionFrame frame;
    cases = {
        {Cos::NewInteger(doc, 0, 7), FactoryClass::PDFInteger,
         [](CPDFObject* o) { return CSharp_PDFInteger_ToString(static_cast<kestrel::CPDFInteger*>(o)); },
         u"[ PDFInteger: Indirect=false, Value=7 ]"},
        {Cos::NewReal(doc, 0, 1.5f), FactoryClass::PDFReal,
         [](CPDFObject* o) { return CSharp_PDFReal_ToString(static_cast<kestrel::CPDFReal*>(o)); },
         u"[ PDFReal: Indirect=false, Value=1.5 ]"},
        {Cos::NewBoolean(doc, 0, 1), FactoryClass::PDFBoolean,
         [](CPDFObject* o) { return CSharp_PDFBoolean_ToString(static_cast<kestrel::CPDFBoolean*>(o)); },
         u"[ PDFBoolean: Indirect=false, Value=true ]"},
        {Cos::NewName(doc, 0, "N"), FactoryClass::PDFName,
         [](CPDFObject* o) { return CSharp_PDFName_ToString(static_cast<kestrel::CPDFName*>(o)); },
         u"[ PDFName: Indirect=false, Value=N ]"},
        {Cos::NewString(doc, 0, "abc", 3), FactoryClass::PDFString,
         [](CPDFObject* o) { return CSharp_PDFString_ToString(static_cast<kestrel::CPDFString*>(o)); },
         u"[ PDFString: Indirect=false, Value=abc, Hex=false ]"},
        {Cos::NewArray(doc, 0, 0), FactoryClass::PDFArray,
         [](CPDFObject* o) { return CSharp_PDFArray_ToString(static_cast<kestrel::CPDFArray*>(o)); },
         u"[ PDFArray: Indirect=false, Length=0 ]"},
        {Cos::NewDict(doc, 0, 0), FactoryClass::PDFDict,
         [](CPDFObject* o) { return CSharp_PDFDict_ToString(static_cast<kestrel::CPDFDict*>(o)); },
         u"[ PDFDict: Indirect=false ]"},
    };
  }
  for (const Case& c : cases) {
    CPDFObject* object = Wrap(c.obj, c.cls);
    EXPECT_EQ(Text(object), u"[ PDFObject: Indirect=false ]");
    EXPECT_EQ(host::TakeBstr(c.own(object)), c.ownText);
  }
  // Indirect: with the numbers, and still the base text.
  CosObj indirect;
  {
    kestrel::EngineExceptionFrame frame;
    indirect = Cos::NewInteger(doc, 1, 9);
  }
  CPDFObject* number = Wrap(indirect, FactoryClass::PDFInteger);
  const std::string id = std::to_string(CSharp_PDFObject_ID_get(number));
  const std::u16string fields = u"Indirect=true, ID=" + std::u16string(id.begin(), id.end()) + u", Generation=0";
  EXPECT_EQ(Text(number), u"[ PDFObject: " + fields + u" ]");
  EXPECT_EQ(host::TakeBstr(CSharp_PDFInteger_ToString(static_cast<kestrel::CPDFInteger*>(number))),
            u"[ PDFInteger: " + fields + u", Value=9 ]");
  CPDFObject* stream = Wrap(kestrel::test::NewStream(doc, "data"), FactoryClass::PDFStream);
  const std::string sid = std::to_string(CSharp_PDFObject_ID_get(stream));
  const std::u16string sfields = u"Indirect=true, ID=" + std::u16string(sid.begin(), sid.end()) + u", Generation=0";
  EXPECT_EQ(Text(stream), u"[ PDFObject: " + sfields + u" ]");
  EXPECT_EQ(host::TakeBstr(CSharp_PDFStream_ToString(static_cast<kestrel::CPDFStream*>(stream))),
            u"[ PDFStream: " + sfields + u" ]");
}

TEST_F(PDFObjects, CompareHashAndEquality) {
  const kestrel::CosDoc doc = CosDocOf(document);
  kestrel::EngineExceptionFrame frame;
  CPDFObject* one = Wrap(Cos::NewInteger(doc, 0, 1), FactoryClass::PDFInteger);
  CPDFObject* alsoOne = Wrap(Cos::NewInteger(doc, 0, 1), FactoryClass::PDFInteger);
  CPDFObject* two = Wrap(Cos::NewInteger(doc, 0, 2), FactoryClass::PDFInteger);
  EXPECT_EQ(CSharp_PDFObject_CompareTo(one, two), 0);
  EXPECT_EQ(CSharp_PDFObject_CompareTo(two, one), 2);
  EXPECT_EQ(CSharp_PDFObject_CompareTo(one, alsoOne), 1);
  EXPECT_EQ(CSharp_PDFObject_SameTypeEquals(one, alsoOne), 1u);
  EXPECT_EQ(CSharp_PDFObject_SameTypeEquals(one, two), 0u);
  EXPECT_EQ(CSharp_PDFObject_PDFHashValue_get(one), CSharp_PDFObject_PDFHashValue_get(alsoOne));
  // With itself: no engine call (this one would fail).
  kestrel::test::RaiseAtNextCall("Cos", 0x004, kestrel::kErrGeneral);
  EXPECT_EQ(CSharp_PDFObject_SameTypeEquals(one, one), 1u);
  EXPECT_TRUE(host::NoPending());
  kestrel::test::ResetHooks();
  CSharp_PDFObject_CompareTo(one, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CPDFObject const & type is null");
  CSharp_PDFObject_SameTypeEquals(nullptr, one);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CPDFObject const *");
}

TEST_F(PDFObjects, CloneLandsInTheTargetDocumentAsItsOwnClass) {
  CDocument* other = NewDocument();
  CPDFObject* dict;
  {
    kestrel::EngineExceptionFrame frame;
    const CosObj obj = Cos::NewDict(CosDocOf(document), 1, 0);
    Cos::DictPutByText(obj, "Key", Cos::NewInteger(CosDocOf(document), 0, 5));
    dict = Wrap(obj, FactoryClass::PDFDict);
  }
  EXPECT_EQ(CSharp_PDFObject_Clone__SWIG_1(dict, other), 0);
  CPDFObject* copy = host::Expect<CPDFObject>(FactoryClass::PDFDict);
  CSharp_PDFObject_Document_get(copy);
  CDocument* found = host::Expect<CDocument>(FactoryClass::Document);
  EXPECT_EQ(found->GetPDDoc(), other->GetPDDoc());
  EXPECT_EQ(found->Impl().Get(), other->Impl().Get());  // the thread's one implementation

  CSharp_PDFObject_Clone__SWIG_0(dict);
  host::Expect<CPDFObject>(FactoryClass::PDFDict);
  CSharp_PDFObject_Clone__SWIG_4(dict, copy, 0);
  CPDFObject* direct = host::Expect<CPDFObject>(FactoryClass::PDFDict);
  EXPECT_EQ(CSharp_PDFObject_Indirect_get(direct), 0u);
  CSharp_PDFObject_Clone__SWIG_1(dict, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "CDocument const & type is null");

  // Disposing the target document disposes the copy made under it.
  CSharp_Document_DisposeChildren(other);
  CSharp_PDFObject_Indirect_get(copy);
  host::ExpectPending(Kind::Application, kNoLongerValid);
  EXPECT_EQ(CSharp_PDFObject_Indirect_get(dict), 1u);  // the source lives on
}

TEST_F(PDFObjects, DisposedAndDestroyedObjectsRefuseCalls) {
  CPDFObject* value;
  CPDFObject* other;
  {
    kestrel::EngineExceptionFrame frame;
    value = Wrap(Cos::NewInteger(CosDocOf(document), 1, 3), FactoryClass::PDFInteger);
    other = Wrap(Cos::NewInteger(CosDocOf(document), 0, 4), FactoryClass::PDFInteger);
  }
  CSharp_PDFObject_Destroy(value);
  EXPECT_TRUE(host::NoPending());
  CSharp_PDFObject_Indirect_get(value);
  host::ExpectPending(Kind::Application, kNoLongerValid);

  CSharp_Document_Close(document);
  CSharp_PDFObject_Indirect_get(other);
  host::ExpectPending(Kind::Application, kNoLongerValid);
  CSharp_Document_Close(document);  // the second close fails in the guard
  host::ExpectPending(Kind::Application, kNoLongerValid);
}

// A wrapper whose type was confirmed by an earlier call still notices when
// its handle ends by another road, and its siblings that live on still
// answer.
TEST_F(PDFObjects, ConfirmedWrappersNoticeAHandleEndedElsewhere) {
  const kestrel::CosDoc cosDoc = CosDocOf(document);
  struct Case {
    const char* name;
    // Ends the handle of watched; dict holds watched, second wraps it too.
    std::function<void(CosObj dict, CPDFObject* second)> end;
  };
  const Case cases[] = {
      {"destroyed through another wrapper", [](CosObj, CPDFObject* second) { CSharp_PDFObject_Destroy(second); }},
      {"its holder destroyed in the engine",
       [](CosObj dict, CPDFObject*) {
         kestrel::EngineExceptionFrame frame;
         Cos::ObjDestroy(dict);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPDFObject* watched;
    CPDFObject* second;
    CPDFObject* sibling;
    CosObj dict;
    {
      kestrel::EngineExceptionFrame frame;
      dict = Cos::NewDict(cosDoc, 0, 2);
      Cos::DictPutByText(dict, "K", Cos::NewInteger(cosDoc, 0, 7));
      const CosObj value = Cos::DictGetByText(dict, "K");
      watched = Wrap(value, FactoryClass::PDFInteger);
      second = Wrap(value, FactoryClass::PDFInteger);
      sibling = Wrap(Cos::NewInteger(cosDoc, 0, 9), FactoryClass::PDFInteger);
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(CSharp_PDFInteger_Value_get(static_cast<kestrel::CPDFInteger*>(watched)), 7);
      EXPECT_EQ(CSharp_PDFInteger_Value_get(static_cast<kestrel::CPDFInteger*>(sibling)), 9);
    }
    c.end(dict, second);
    EXPECT_TRUE(host::NoPending());
    CSharp_PDFInteger_Value_get(static_cast<kestrel::CPDFInteger*>(watched));
    host::ExpectPending(Kind::Application, kNoLongerValid);
    EXPECT_EQ(CSharp_PDFInteger_Value_get(static_cast<kestrel::CPDFInteger*>(sibling)), 9);
    EXPECT_TRUE(host::NoPending());
  }

  // A direct object a class made itself, ended in the engine after its
  // first calls.
  for (const bool indirect : {false, true}) {
    SCOPED_TRACE(indirect ? "made indirect" : "made direct");
    ASSERT_EQ(CSharp_new_PDFInteger__SWIG_0(11, document, indirect ? 1 : 0), 0);
    auto* made = host::Expect<kestrel::CPDFInteger>(FactoryClass::PDFInteger);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(CSharp_PDFInteger_Value_get(made), 11);
    {
      kestrel::EngineExceptionFrame frame;
      Cos::ObjDestroy(made->GetCosObj());
    }
    CSharp_PDFInteger_Value_get(made);
    host::ExpectPending(Kind::Application, kNoLongerValid);
  }
}

TEST_F(PDFObjects, OwnerOfAnEngineObject) {
  CDocument* other = NewDocument();
  const kestrel::Container fallback = *library;
  kestrel::EngineExceptionFrame frame;
  const CosObj known = Cos::NewInteger(CosDocOf(other), 0, 1);
  auto owner = kestrel::GetCosObjContainer(known, &fallback);
  const auto* asDocument = dynamic_cast<const CDocument*>(owner.get());
  ASSERT_NE(asDocument, nullptr);
  EXPECT_EQ(asDocument->GetPDDoc(), other->GetPDDoc());

  // A Cos document without a document (68): the fallback, else the library.
  const kestrel::CosDoc loose = kestrel::test::NewCosDocWithoutPDDoc();
  const CosObj orphan = Cos::NewInteger(loose, 0, 1);
  EXPECT_EQ(kestrel::GetCosObjContainer(orphan, &fallback).get(), &fallback);
  auto libraryOwner = kestrel::GetCosObjContainer(orphan, nullptr);
  EXPECT_EQ(dynamic_cast<const CDocument*>(libraryOwner.get()), nullptr);
  // An object of no document at all (23): the library even with a fallback.
  auto nullOwner = kestrel::GetCosObjContainer(Cos::NewNull(), &fallback);
  EXPECT_NE(nullOwner.get(), &fallback);
  EXPECT_EQ(kestrel::test::FrameDepth(), 1);  // only this test's frame is open
  kestrel::test::CloseCosDocWithoutPDDoc(loose);
}

TEST_F(PDFObjects, FromCPtrHandsOverAHandleOfItsOwn) {
  CPDFObject* name;
  {
    kestrel::EngineExceptionFrame frame;
    name = Wrap(Cos::NewName(CosDocOf(document), 0, "N"), FactoryClass::PDFName);
  }
  CSharp_PDFObject_fromCPtr(name);
  CPDFObject* again = host::Expect<CPDFObject>(FactoryClass::PDFName);
  EXPECT_NE(again, name);
  EXPECT_EQ(again->Impl().Get(), name->Impl().Get());
  EXPECT_EQ(CSharp_PDFArrayUpcast(nullptr), nullptr);
}

TEST_F(PDFObjects, DocumentsOnePerEngineDocument) {
  const kestrel::PDDoc pd = document->GetPDDoc();
  std::unique_ptr<CDocument> found(CDocument::FindByPDDoc(pd));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Impl().Get(), document->Impl().Get());

  // Registering a known handle shares the implementation and gives the
  // handed-over reference back.
  const int references = kestrel::test::DocumentReferences(pd);
  kestrel::binding::PDModel::AcquireDocument(pd);
  CDocument again(pd);
  EXPECT_EQ(again.Impl().Get(), document->Impl().Get());
  EXPECT_EQ(kestrel::test::DocumentReferences(pd), references);

  std::thread([&] { EXPECT_EQ(CDocument::FindByPDDoc(pd), nullptr); }).join();  // another thread knows none

  CSharp_Document_Close(document);
  EXPECT_EQ(kestrel::test::DocumentReferences(pd), 0);
  EXPECT_EQ(CDocument::FindByPDDoc(pd), nullptr);
  CSharp_Document_Close(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CDocument *");
  CSharp_delete_Document(nullptr);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null CDocument *");
}

TEST_F(PDFObjects, TerminatingTheLibraryClosesItsDocuments) {
  const kestrel::PDDoc pd = document->GetPDDoc();
  CSharp_Library_Terminate(library);
  EXPECT_EQ(kestrel::test::DocumentReferences(pd), 0);
  host::ReleaseProxies();  // deleting the handles afterwards is harmless
  EXPECT_TRUE(host::NoPending());
}

}  // namespace
