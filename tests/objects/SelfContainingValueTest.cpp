// A value that would contain itself is refused by every operation that
// stores one, so the document can still be closed, disposed, deleted or
// have its library terminated afterwards. Cycles through references are
// legal PDF and stay accepted.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/binding/Library.h"
#include "model/documents/DocumentExports.h"
#include "model/interop/LibraryExports.h"
#include "model/objects/NameTree.h"
#include "model/objects/NameTreeExports.h"
#include "model/objects/PDFContainerExports.h"
#include "model/objects/PDFObjectExports.h"
#include "model/objects/PDFStream.h"
#include "model/objects/PDFStreamExports.h"
#include "model/objects/PDFStringExports.h"
#include "tests/host/Host.h"
#include "tests/support/TestStreams.h"

namespace {

using host::Kind;
using kestrel::CDocument;
using kestrel::CPDFObject;
using kestrel::test::Nozzle;

constexpr char kCycle[] =
    "Kestrel Library Error: A direct object cannot be stored inside itself. Error number: 1073872902";

template <class T>
T* Take() {
  return static_cast<T*>(host::TakeProxy().object);
}

// The documents of one library, ended in one of the ways that walk and free
// every object.
struct Ending {
  const char* name;
  std::function<void(kestrel::CLibrary*&, CDocument*&)> end;
};

const std::vector<Ending> kEndings = {
    {"closed", [](kestrel::CLibrary*&, CDocument*& doc) { CSharp_Document_Close(doc); }},
    {"disposed", [](kestrel::CLibrary*&, CDocument*& doc) { CSharp_Document_DisposeChildren(doc); }},
    {"deleted", [](kestrel::CLibrary*&, CDocument*& doc) { CSharp_delete_Document(std::exchange(doc, nullptr)); }},
    {"terminated", [](kestrel::CLibrary*& library, CDocument*&) { CSharp_delete_Library(std::exchange(library, nullptr)); }},
};

// One way in for a value: does the store and says what it stored.
struct Route {
  const char* name;
  std::function<void(CDocument*)> store;
};

// The named entry of a tree's dictionary, as .NET reaches it.
CPDFObject* EntryOf(CPDFObject* dict, const char16_t* key) {
  CSharp_PDFDict_Get__SWIG_1(static_cast<kestrel::CPDFDict*>(dict), host::Bstr(key));
  return Take<CPDFObject>();
}

const std::vector<Route> kRoutes = {
    {"a name tree given its own list of names",
     [](CDocument* doc) {
       CSharp_new_NameTree(doc);
       auto* tree = Take<kestrel::CNameTree>();
       CSharp_NameTree_PDFDict_get(tree);
       auto* dict = Take<CPDFObject>();
       CPDFObject* names = EntryOf(dict, u"Names");
       CSharp_new_PDFString__SWIG_4(host::Bstr(u"key"), doc, 0, 0);
       auto* key = Take<kestrel::CPDFString>();
       CSharp_NameTree_Put(tree, key, names);
       host::ExpectPending(Kind::Library, kCycle);
       // The tree is as it was.
       CSharp_NameTree_Get(tree, key);
       EXPECT_TRUE(host::Proxies().empty());
       for (CPDFObject* object : {static_cast<CPDFObject*>(key), names, dict}) CSharp_delete_PDFObject(object);
       CSharp_delete_NameTree(tree);
     }},
    {"a number tree given its own list of numbers",
     [](CDocument* doc) {
       CSharp_new_NumberTree(doc);
       auto* tree = Take<kestrel::CNumberTree>();
       CSharp_NumberTree_PDFDict_get(tree);
       auto* dict = Take<CPDFObject>();
       CPDFObject* nums = EntryOf(dict, u"Nums");
       CSharp_NumberTree_Put(tree, 7, nums);
       host::ExpectPending(Kind::Library, kCycle);
       CSharp_NumberTree_Get(tree, 7);
       EXPECT_TRUE(host::Proxies().empty());
       // A value already there is kept when its replacement is refused.
       CSharp_new_PDFString__SWIG_4(host::Bstr(u"kept"), doc, 0, 0);
       auto* kept = Take<CPDFObject>();
       CSharp_NumberTree_Put(tree, 8, kept);
       CSharp_NumberTree_Put(tree, 8, nums);
       host::ExpectPending(Kind::Library, kCycle);
       CSharp_NumberTree_Get(tree, 8);
       auto* found = Take<CPDFObject>();
       EXPECT_EQ(host::TakeBstr(CSharp_PDFString_Value_get(static_cast<kestrel::CPDFString*>(found))), u"kept");
       for (CPDFObject* object : {found, kept, nums, dict}) CSharp_delete_PDFObject(object);
       CSharp_delete_NumberTree(tree);
     }},
    {"a stream's new data with its own dictionary as parameters",
     [](CDocument* doc) {
       Nozzle first(Nozzle::Serving("first"));
       CSharp_new_PDFStream__SWIG_0(first.nozzle, doc, nullptr, nullptr);
       auto* stream = Take<kestrel::CPDFStream>();
       CSharp_PDFStream_Dict_get(stream);
       auto* own = Take<CPDFObject>();
       Nozzle second(Nozzle::Serving("second"));
       CSharp_PDFStream_SetDataInternal(stream, second.nozzle, nullptr, own);
       host::ExpectPending(Kind::Library, kCycle);
       EXPECT_EQ(CSharp_PDFStream_Length_get(stream), 5);  // the old data stays
       CSharp_delete_PDFObject(own);
       CSharp_delete_PDFStream(stream);
     }},
};

class SelfContainingValues : public ::testing::Test {
 protected:
  void SetUp() override { host::Install(); }
  void TearDown() override { host::ReleaseProxies(); }
};

TEST_F(SelfContainingValues, AreRefusedAndTheDocumentEndsCleanly) {
  for (const Route& route : kRoutes) {
    for (const Ending& ending : kEndings) {
      SCOPED_TRACE(std::string(route.name) + ", then " + ending.name);
      CSharp_new_Library__SWIG_0();
      auto* library = Take<kestrel::CLibrary>();
      CSharp_new_Document__SWIG_0();
      auto* doc = Take<CDocument>();
      route.store(doc);
      ending.end(library, doc);
      EXPECT_TRUE(host::NoPending());
      if (doc != nullptr) CSharp_delete_Document(doc);
      if (library != nullptr) CSharp_delete_Library(library);
      host::TakePending();  // a document deleted after its library is gone may say so
    }
  }
}

TEST_F(SelfContainingValues, CyclesThroughReferencesStayLegal) {
  CSharp_new_Library__SWIG_0();
  auto* library = Take<kestrel::CLibrary>();
  CSharp_new_Document__SWIG_0();
  auto* doc = Take<CDocument>();
  // An indirect dictionary holding itself, and a name tree holding its own
  // (indirect) root: both are references.
  CSharp_new_PDFDict__SWIG_0(doc, 1);
  auto* dict = Take<kestrel::CPDFDict>();
  CSharp_PDFDict_Put__SWIG_1(dict, host::Bstr(u"Self"), dict);
  CSharp_new_NameTree(doc);
  auto* tree = Take<kestrel::CNameTree>();
  CSharp_NameTree_PDFDict_get(tree);
  auto* root = Take<CPDFObject>();
  CSharp_new_PDFString__SWIG_4(host::Bstr(u"root"), doc, 0, 0);
  auto* key = Take<kestrel::CPDFString>();
  CSharp_NameTree_Put(tree, key, root);
  EXPECT_TRUE(host::NoPending());
  CSharp_NameTree_Get(tree, key);
  auto* found = Take<CPDFObject>();
  EXPECT_EQ(CSharp_PDFObject_SameTypeEquals(found, root), 1u);
  for (CPDFObject* object : {found, static_cast<CPDFObject*>(key), root, static_cast<CPDFObject*>(dict)}) {
    CSharp_delete_PDFObject(object);
  }
  CSharp_delete_NameTree(tree);
  CSharp_Document_Close(doc);
  CSharp_delete_Document(doc);
  CSharp_delete_Library(library);
  EXPECT_TRUE(host::NoPending());
}

}  // namespace
