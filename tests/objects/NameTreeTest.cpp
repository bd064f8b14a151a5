/*
 * Tests the exports for name trees and number trees: lookups, stores, removals, enumeration, the
 * shape of the stored dictionaries, saving, and errors. The fixture makes keys and values as PDF
 * objects, passes them to a tree, and collects what a lookup hands to the host. TreeWalk reads a
 * tree's dictionaries through the general dictionary and array exports and checks their structure
 * without help from the tree code. One test saves both trees and reads them back with QPDF as an
 * independent judge. Lookups signal a missing key by handing over nothing, so a result has to be
 * collected before the next lookup.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFNumberTreeObjectHelper.hh>

#include "model/binding/EngineCalls.h"
#include "model/documents/DocumentExports.h"
#include "model/documents/DocumentPropertiesExports.h"
#include "model/interop/CallbackExports.h"
#include "model/interop/LibraryExports.h"
#include "model/objects/NameTreeExports.h"
#include "model/objects/PDFContainerExports.h"
#include "model/objects/PDFScalarExports.h"
#include "model/objects/PDFStreamExports.h"
#include "model/objects/PDFStringExports.h"
#include "tests/host/Delegates.h"
#include "tests/host/Host.h"

namespace {

using host::Delegate;
using host::Kind;
using kestrel::CDocument;
using kestrel::CNameTree;
using kestrel::CNumberTree;
using kestrel::CPDFArray;
using kestrel::CPDFDict;
using kestrel::CPDFInteger;
using kestrel::CPDFObject;
using kestrel::CPDFString;
using kestrel::interop::FactoryClass;
using Bytes = std::vector<unsigned char>;

constexpr char kNoLongerValid[] = "Object is no longer valid (perhaps a parent object was already destroyed)";

// Takes the characters as they are, with no change of encoding, so a test decides the exact bytes
// of a key.
Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

class Trees : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Install();
    CSharp_new_Library__SWIG_0();
    host::Expect<kestrel::CLibrary>(FactoryClass::Library);
    document = NewDocument();
  }
  void TearDown() override {
    EXPECT_TRUE(host::NoPending());
    host::ReleaseProxies();
  }

  // Static and separate from SetUp so that a test can make a second document and try objects that
  // belong to it.
  static CDocument* NewDocument() {
    CSharp_new_Document__SWIG_0();
    return host::Expect<CDocument>(FactoryClass::Document);
  }
  CNameTree* NewNameTree() {
    EXPECT_EQ(CSharp_new_NameTree(document), 0);
    return host::Expect<CNameTree>(FactoryClass::NameTree);
  }
  CNumberTree* NewNumberTree() {
    EXPECT_EQ(CSharp_new_NumberTree(document), 0);
    return host::Expect<CNumberTree>(FactoryClass::NumberTree);
  }
  // A null document means the fixture's own. The bytes are copied because the export takes a
  // pointer to a changeable vector.
  CPDFString* Key(const Bytes& bytes, CDocument* in = nullptr) {
    Bytes copy = bytes;
    CSharp_new_PDFString__SWIG_0(&copy, in != nullptr ? in : document, 0, 0);
    return host::Expect<CPDFString>(FactoryClass::PDFString);
  }
  CPDFString* Key(const std::string& text) { return Key(BytesOf(text)); }
  // The flag chooses how the text is encoded, so one text can give two keys with different bytes.
  CPDFString* TextKey(const std::u16string& text, bool unicode) {
    CSharp_new_PDFString__SWIG_2(host::Bstr(text), document, 0, 0, unicode ? 1 : 0);
    return host::Expect<CPDFString>(FactoryClass::PDFString);
  }
  // An indirect value can be destroyed while a tree still refers to it, which is how the tests
  // obtain entries whose value has become null.
  CPDFInteger* Integer(int value, int indirect = 0, CDocument* in = nullptr) {
    CSharp_new_PDFInteger__SWIG_0(value, in != nullptr ? in : document, indirect);
    return host::Expect<CPDFInteger>(FactoryClass::PDFInteger);
  }
  // The integer a lookup handed over, or nothing when none was.
  static std::optional<int> TakeInteger() {
    // A lookup that finds nothing is a normal result here, and host::Expect would demand an
    // object, so the host is asked first. This relies on no other proxy waiting when the lookup is
    // made.
    if (host::Proxies().empty()) return std::nullopt;
    return CSharp_PDFInteger_Value_get(host::Expect<CPDFInteger>(FactoryClass::PDFInteger));
  }
  // Builds a fresh key object for each lookup, so a hit shows that keys are matched by content and
  // not by object.
  std::optional<int> NameValue(CNameTree* tree, const std::string& key) {
    CSharp_NameTree_Get(tree, Key(key));
    return TakeInteger();
  }
  static std::optional<int> NumberValue(CNumberTree* tree, int key) {
    CSharp_NumberTree_Get(tree, key);
    return TakeInteger();
  }
  static CPDFDict* RootOf(CNameTree* tree) {
    CSharp_NameTree_PDFDict_get(tree);
    return host::Expect<CPDFDict>(FactoryClass::PDFDict);
  }
  static CPDFDict* RootOf(CNumberTree* tree) {
    CSharp_NumberTree_PDFDict_get(tree);
    return host::Expect<CPDFDict>(FactoryClass::PDFDict);
  }
  unsigned NeedsSave() { return CSharp_Document_NeedsSave_get(document); }

  CDocument* document = nullptr;
};

// A dictionary entry handed over by an export, or null.
CPDFObject* Entry(CPDFDict* dict, const std::u16string& key) {
  // KeepNext is not told a class, unlike Expect, so the callers find out what they got with
  // dynamic_cast.
  CSharp_PDFDict_Get__SWIG_1(dict, host::Bstr(key));
  return static_cast<CPDFObject*>(host::KeepNext());
}
CPDFObject* Item(CPDFArray* array, int index) {
  CSharp_PDFArray_Get(array, index);
  return static_cast<CPDFObject*>(host::KeepNext());
}

// Walks a tree's dictionaries through the exports, checking each node's
// /Limits against the keys beneath it, the order of the keys, node sizes
// and that every leaf is at the same depth; gives the keys in order.
template <class Key>
struct TreeWalk {
  // The items key is Names or Nums, depending on the kind of tree. The function turns a key object
  // into a plain value that can be compared and sorted.
  TreeWalk(std::u16string items, std::function<Key(CPDFObject*)> key) : itemsKey(std::move(items)), keyOf(std::move(key)) {}

  std::u16string itemsKey;
  std::function<Key(CPDFObject*)> keyOf;
  // Grows over the whole walk and is not cleared, so a walker serves one tree.
  std::vector<Key> keys;
  // Set by the first leaf reached; later leaves are compared with it.
  std::optional<int> leafDepth;
  int nodes = 0;

  // The lowest and highest key beneath node.
  std::pair<Key, Key> Walk(CPDFDict* node, int depth) {
    ++nodes;
    const std::size_t first = keys.size();
    CPDFObject* kids = Entry(node, u"Kids");
    if (kids != nullptr) {
      auto* array = dynamic_cast<CPDFArray*>(kids);
      EXPECT_NE(array, nullptr);
      const int n = CSharp_PDFArray_Length_get(array);
      EXPECT_GT(n, 0);
      // A node may have up to 32 children; a leaf's limit of 64 array items below likewise means
      // 32 pairs of key and value.
      EXPECT_LE(n, 32);
      for (int i = 0; i < n; ++i) {
        auto* kid = dynamic_cast<CPDFDict*>(Item(array, i));
        EXPECT_NE(kid, nullptr);
        EXPECT_EQ(CSharp_PDFObject_Indirect_get(kid), 1u);  // children are referred to
        // The child is walked before its /Limits are read, so the stored limits are held against
        // the keys really found.
        const auto range = Walk(kid, depth + 1);
        CPDFObject* limits = Entry(kid, u"Limits");
        auto* pair = dynamic_cast<CPDFArray*>(limits);
        EXPECT_NE(pair, nullptr);
        // An EXPECT does not stop the function, so a missing array must be kept from being used.
        if (pair != nullptr) {
          EXPECT_EQ(CSharp_PDFArray_Length_get(pair), 2);
          EXPECT_EQ(keyOf(Item(pair, 0)), range.first);
          EXPECT_EQ(keyOf(Item(pair, 1)), range.second);
        }
      }
    } else {
      if (leafDepth) {
        EXPECT_EQ(depth, *leafDepth);
      } else {
        leafDepth = depth;
      }
      auto* items = dynamic_cast<CPDFArray*>(Entry(node, itemsKey));
      EXPECT_NE(items, nullptr);
      const int n = items != nullptr ? CSharp_PDFArray_Length_get(items) : 0;
      EXPECT_EQ(n % 2, 0);
      EXPECT_LE(n, 64);
      // Keys stand at even positions and their values after them. The bound i + 1 < n skips a last
      // key that has no value.
      for (int i = 0; i + 1 < n; i += 2) keys.push_back(keyOf(Item(items, i)));
    }
    // An empty node counts as a failure, so this walk is not meant for an empty tree.
    EXPECT_LT(first, keys.size()) << "an empty node";
    // Sorting is checked over all the node's keys together, which also catches children that are
    // each in order but stand in the wrong sequence.
    EXPECT_TRUE(std::is_sorted(keys.begin() + static_cast<long>(first), keys.end()));
    // Without this return an empty node would read past the end of the list.
    if (first == keys.size()) return {};
    return {keys[first], keys.back()};
  }

  void WalkRoot(CPDFDict* root) {
    EXPECT_EQ(Entry(root, u"Limits"), nullptr);  // the root has none
    Walk(root, 0);
    // Equal keys are neighbours in a sorted list, so looking at adjacent pairs is enough.
    EXPECT_TRUE(std::adjacent_find(keys.begin(), keys.end()) == keys.end());  // no key twice
  }
};

// Gives the key's bytes as a std::string, which compares them as unsigned values, so 0xe9 sorts
// after z just as the trees are expected to order it. The byte vector from the export belongs to
// the caller and is deleted here.
std::string StringKey(CPDFObject* object) {
  auto* string = dynamic_cast<CPDFString*>(object);
  EXPECT_NE(string, nullptr);
  if (string == nullptr) return {};
  ByteVectorNative* bytes = CSharp_PDFString_Bytes_get(string);
  std::string result(bytes->begin(), bytes->end());
  CSharp_delete_ByteVector(bytes);
  return result;
}

int IntegerKey(CPDFObject* object) {
  auto* integer = dynamic_cast<CPDFInteger*>(object);
  EXPECT_NE(integer, nullptr);
  return integer != nullptr ? CSharp_PDFInteger_Value_get(integer) : 0;
}

TEST_F(Trees, NameTreeLookupsStoresAndRemovals) {
  CNameTree* tree = NewNameTree();
  EXPECT_EQ(NameValue(tree, "absent"), std::nullopt);

  CPDFString* b = Key("b");
  CPDFInteger* two = Integer(2);
  // The flag is cleared after the key and value are made, so that the store alone can set it
  // again.
  CSharp_Document_NeedsSave_set(document, 0);
  CSharp_NameTree_Put(tree, b, two);
  EXPECT_EQ(NeedsSave(), 1u);
  CSharp_NameTree_Put(tree, Key("a"), Integer(1));
  EXPECT_EQ(NameValue(tree, "b"), 2);  // found by bytes, through another key object
  CSharp_NameTree_Put(tree, Key("b"), Integer(20));
  EXPECT_EQ(NameValue(tree, "b"), 20);  // a present key takes the new value

  // A value that became null (its object destroyed) gives nothing.
  CPDFInteger* doomed = Integer(3, 1);
  CSharp_NameTree_Put(tree, Key("c"), doomed);
  EXPECT_EQ(NameValue(tree, "c"), 3);
  // The tree's entry stays but now leads to a null. The lookup must treat that as not found and
  // raise no error.
  CSharp_PDFObject_Destroy(doomed);
  EXPECT_EQ(NameValue(tree, "c"), std::nullopt);
  EXPECT_TRUE(host::NoPending());

  // Both keys are made before the flag is cleared, so making them cannot be mistaken for a change
  // by the removal.
  CPDFString* absent = Key("absent");
  CPDFString* a = Key("a");
  CSharp_Document_NeedsSave_set(document, 0);
  CSharp_NameTree_Remove(tree, absent);  // nothing to do
  EXPECT_EQ(NeedsSave(), 0u);
  CSharp_NameTree_Remove(tree, a);
  EXPECT_EQ(NeedsSave(), 1u);
  EXPECT_EQ(NameValue(tree, "a"), std::nullopt);
  EXPECT_EQ(NameValue(tree, "b"), 20);

  // Empty and binary keys are keys like any other.
  CSharp_NameTree_Put(tree, Key(Bytes{}), Integer(7));
  CSharp_NameTree_Put(tree, Key(Bytes{0x00, 0xff, 0x00}), Integer(8));
  CSharp_NameTree_Get(tree, Key(Bytes{}));
  EXPECT_EQ(TakeInteger(), 7);
  CSharp_NameTree_Get(tree, Key(Bytes{0x00, 0xff, 0x00}));
  EXPECT_EQ(TakeInteger(), 8);
  // These two bytes are the beginning of the stored three. A comparison that stopped at a NUL or
  // at the shorter length would wrongly find 8.
  CSharp_NameTree_Get(tree, Key(Bytes{0x00, 0xff}));
  EXPECT_EQ(TakeInteger(), std::nullopt);
}

TEST_F(Trees, KeysWithTheSameTextInOtherBytesAreOtherKeys) {
  CNameTree* tree = NewNameTree();
  CPDFString* wide = TextKey(u"Chapter", true);     // FE FF, then UTF-16
  CPDFString* narrow = TextKey(u"Chapter", false);  // single bytes
  CSharp_NameTree_Put(tree, wide, Integer(16));
  CSharp_NameTree_Put(tree, narrow, Integer(8));
  CSharp_NameTree_Get(tree, TextKey(u"Chapter", true));
  EXPECT_EQ(TakeInteger(), 16);
  CSharp_NameTree_Get(tree, TextKey(u"Chapter", false));
  EXPECT_EQ(TakeInteger(), 8);
  // Removing one of the two keys must leave the other, which shows that they are separate entries
  // and that removal compares bytes as well.
  CSharp_NameTree_Remove(tree, wide);
  CSharp_NameTree_Get(tree, narrow);
  EXPECT_EQ(TakeInteger(), 8);
  CSharp_NameTree_Get(tree, wide);
  EXPECT_EQ(TakeInteger(), std::nullopt);
}

TEST_F(Trees, EnumerationGivesStringKeysAndExactValuesInKeyOrder) {
  CNameTree* tree = NewNameTree();
  // Entries go in out of order, with a value of a different class each, so the walk below has to
  // supply both the sorting and the right wrapper class.
  CSharp_NameTree_Put(tree, Key("m-int"), Integer(1));
  CSharp_new_PDFDict__SWIG_0(document, 1);
  CSharp_NameTree_Put(tree, Key("b-dict"), host::Expect<CPDFObject>(FactoryClass::PDFDict));
  CSharp_new_PDFArray__SWIG_0(document, 0);
  CSharp_NameTree_Put(tree, Key("z-array"), host::Expect<CPDFObject>(FactoryClass::PDFArray));
  CSharp_NameTree_Put(tree, Key("\xe9-string"), Key("value"));  // a byte above 0x7f sorts last
  CSharp_new_PDFName__SWIG_0(host::Bstr(u"N"), document, 0);
  CSharp_NameTree_Put(tree, Key("a-name"), host::Expect<CPDFObject>(FactoryClass::PDFName));
  CPDFInteger* doomed = Integer(5, 1);
  CSharp_NameTree_Put(tree, Key("c-null"), doomed);
  CSharp_PDFObject_Destroy(doomed);  // a null value is no entry

  CSharp_new_PDFObjectEnumProc();
  auto* proc = host::Expect<kestrel::CPDFObjectEnumProc>(FactoryClass::PDFObjectEnumProc);
  std::vector<std::string> seen;
  // The callback receives wrappers of its own and deletes them. The entries in the tree are
  // unaffected, as the later walk finds all five again. Returning 1 asks for the next entry.
  Delegate<std::uint32_t(CPDFObject*, CPDFObject*)> visit([&](CPDFObject* key, CPDFObject* value) {
    std::string cls = "?";
    if (dynamic_cast<kestrel::CPDFInteger*>(value)) cls = "Integer";
    if (dynamic_cast<kestrel::CPDFDict*>(value)) cls = "Dict";
    if (dynamic_cast<kestrel::CPDFArray*>(value)) cls = "Array";
    if (dynamic_cast<kestrel::CPDFString*>(value)) cls = "String";
    if (dynamic_cast<kestrel::CPDFName*>(value)) cls = "Name";
    seen.push_back(StringKey(key) + "=" + cls);
    CSharp_delete_PDFObject(key);
    CSharp_delete_PDFObject(value);
    return 1u;
  });
  // Unconnected, the procedure answers no: the walk stops after one entry.
  CSharp_NameTree_EnumEntries(tree, proc);
  CSharp_PDFObjectEnumProc_director_connect(proc, visit);
  CSharp_NameTree_EnumEntries(tree, proc);
  // Five entries are listed although six were stored, because c-null is skipped.
  EXPECT_EQ(seen, (std::vector<std::string>{"a-name=Name", "b-dict=Dict", "m-int=Integer", "z-array=Array",
                                            "\xe9-string=String"}));

  // The procedure may change the tree it walks: the walk holds no lock.
  seen.clear();
  Delegate<std::uint32_t(CPDFObject*, CPDFObject*)> edit([&](CPDFObject* key, CPDFObject* value) {
    seen.push_back(StringKey(key));
    // The key wrapper is needed by the removal, so it is deleted afterwards.
    CSharp_NameTree_Remove(tree, static_cast<CPDFString*>(key));
    CSharp_delete_PDFObject(key);
    CSharp_delete_PDFObject(value);
    return 1u;
  });
  CSharp_PDFObjectEnumProc_director_connect(proc, edit);
  CSharp_NameTree_EnumEntries(tree, proc);
  // Removing the current entry must neither skip nor repeat one, so the count equals that of the
  // plain walk.
  EXPECT_EQ(seen.size(), 5u);
  seen.clear();
  CSharp_NameTree_EnumEntries(tree, proc);
  EXPECT_TRUE(seen.empty());
}

TEST_F(Trees, ManyNamesKeepAValidBalancedTree) {
  CNameTree* tree = NewNameTree();
  std::vector<int> order(10000);
  for (int i = 0; i < 10000; ++i) order[static_cast<std::size_t>(i)] = i;
  // The fixed seed repeats the same order on each run with the same library, so a failure can be
  // reproduced.
  std::mt19937 random(14);
  std::shuffle(order.begin(), order.end(), random);
  // Padding to five digits makes byte order agree with number order: 42 becomes key00042, which
  // sorts before key00100.
  const auto name = [](int i) {
    char text[16];
    std::snprintf(text, sizeof text, "key%05d", i);
    return std::string(text);
  };
  for (int i : order) {
    CSharp_NameTree_Put(tree, Key(name(i)), Integer(i));
  }
  // A second shuffle makes the order of removal independent of the order of insertion.
  std::shuffle(order.begin(), order.end(), random);
  // Holds the surviving half. The map keeps its keys sorted, so they can be compared directly with
  // the walk's result.
  std::map<std::string, int> left;
  for (std::size_t n = 0; n < order.size(); ++n) {
    if (n < 5000) {
      CSharp_NameTree_Remove(tree, Key(name(order[n])));
    } else {
      left[name(order[n])] = order[n];
    }
  }
  // Stops here if a store or removal failed, before thousands of lookups report the consequences.
  ASSERT_TRUE(host::NoPending());
  for (const auto& [key, value] : left) {
    ASSERT_EQ(NameValue(tree, key), value) << key;
  }
  EXPECT_EQ(NameValue(tree, name(order[0])), std::nullopt);

  TreeWalk<std::string> walk(u"Names", &StringKey);
  walk.WalkRoot(RootOf(tree));
  std::vector<std::string> expected;
  for (const auto& entry : left) expected.push_back(entry.first);
  EXPECT_EQ(walk.keys, expected);
  // With at most 32 keys a leaf, 5000 keys need at least 157 leaves. That is more than the 32
  // children a root may have, so there must be a level in between.
  EXPECT_GE(walk.leafDepth.value_or(0), 2);  // it grew at the root

  // Removing the rest leaves an empty tree that takes entries again.
  for (const auto& entry : left) {
    CSharp_NameTree_Remove(tree, Key(entry.first));
  }
  CPDFDict* root = RootOf(tree);
  // The emptied root has to be a leaf again, with an empty Names array and no Kids. It is checked
  // by hand because the walk rejects empty nodes.
  EXPECT_EQ(Entry(root, u"Kids"), nullptr);
  auto* names = dynamic_cast<CPDFArray*>(Entry(root, u"Names"));
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(CSharp_PDFArray_Length_get(names), 0);
  CSharp_NameTree_Put(tree, Key("again"), Integer(1));
  EXPECT_EQ(NameValue(tree, "again"), 1);
}

TEST_F(Trees, NumberTreeKeysIncludingNegativeOnes) {
  CNumberTree* tree = NewNumberTree();
  EXPECT_EQ(NumberValue(tree, 0), std::nullopt);
  CSharp_Document_NeedsSave_set(document, 0);
  // The lowest int is written as a subtraction because the literal 2147483648 does not fit an int.
  // The value is half the key, rounded toward zero, so -5 stores -2 and handing back the key would
  // be noticed.
  for (int key : {-2147483647 - 1, -5, 0, 7, 2147483647}) CSharp_NumberTree_Put(tree, key, Integer(key / 2));
  EXPECT_EQ(NeedsSave(), 1u);
  for (int key : {-2147483647 - 1, -5, 0, 7, 2147483647}) EXPECT_EQ(NumberValue(tree, key), key / 2) << key;
  // The key lies between the stored -5 and 0, so a search that settled for a neighbour would fail.
  EXPECT_EQ(NumberValue(tree, -4), std::nullopt);
  CSharp_NumberTree_Put(tree, -5, Integer(50));
  EXPECT_EQ(NumberValue(tree, -5), 50);
  CSharp_NumberTree_Remove(tree, -5);
  CSharp_NumberTree_Remove(tree, -6);  // absent: nothing to do
  EXPECT_EQ(NumberValue(tree, -5), std::nullopt);

  CPDFInteger* doomed = Integer(9, 1);
  CSharp_NumberTree_Put(tree, 9, doomed);
  CSharp_PDFObject_Destroy(doomed);
  EXPECT_EQ(NumberValue(tree, 9), std::nullopt);

  TreeWalk<int> walk(u"Nums", &IntegerKey);
  walk.WalkRoot(RootOf(tree));
  // The removed -5 is missing, but 9 is still listed: destroying its value hides the entry from
  // lookups while the key stays in the dictionary, and the walk reads just the keys.
  EXPECT_EQ(walk.keys, (std::vector<int>{-2147483647 - 1, 0, 7, 9, 2147483647}));
}

TEST_F(Trees, ManyNumbersKeepAValidBalancedTree) {
  CNumberTree* tree = NewNumberTree();
  std::vector<int> order(10000);
  // The keys run from -15000 to 14997 in steps of 3, so they cover both signs and leave gaps.
  for (int i = 0; i < 10000; ++i) order[static_cast<std::size_t>(i)] = i * 3 - 15000;
  std::mt19937 random(41);
  std::shuffle(order.begin(), order.end(), random);
  for (int key : order) {
    CSharp_NumberTree_Put(tree, key, Integer(key));
  }
  std::shuffle(order.begin(), order.end(), random);
  for (std::size_t n = 0; n < 5000; ++n) CSharp_NumberTree_Remove(tree, order[n]);
  // The first 5000 of the shuffled keys were removed, so the rest of the vector is what the tree
  // should hold; sorting it gives the order expected from the walk.
  std::vector<int> left(order.begin() + 5000, order.end());
  std::sort(left.begin(), left.end());
  for (int key : left) {
    ASSERT_EQ(NumberValue(tree, key), key);
  }
  EXPECT_EQ(NumberValue(tree, order[0]), std::nullopt);
  TreeWalk<int> walk(u"Nums", &IntegerKey);
  walk.WalkRoot(RootOf(tree));
  EXPECT_EQ(walk.keys, left);
}

TEST_F(Trees, SavedTreesAreReadByAnotherReader) {
  CNameTree* names = NewNameTree();
  CNumberTree* numbers = NewNumberTree();
  for (int i = 0; i < 3000; ++i) {
    // 7919 shares no factor with 3000, so the remainders do not repeat before all 3000 have come
    // up: i = 1 gives 1919 and i = 2 gives 838.
    const int key = (i * 7919) % 3000;  // every key once, out of order
    CSharp_NameTree_Put(names, Key("n" + std::to_string(1000000 + key)), Integer(key));
    CSharp_NumberTree_Put(numbers, key - 1500, Integer(key));
  }
  // Takes out the multiples of three, 1000 of the 3000 keys, which leaves the 2000 counted below.
  for (int key = 0; key < 3000; key += 3) {
    CSharp_NameTree_Remove(names, Key("n" + std::to_string(1000000 + key)));
    CSharp_NumberTree_Remove(numbers, key - 1500);
  }
  // Reachable from the catalog, so that the save writes them.
  CPDFDict* catalog;
  {
    kestrel::EngineExceptionFrame frame;
    const kestrel::CosObj root = kestrel::binding::Cos::DocGetRoot(kestrel::binding::PDModel::GetCosDoc(document->GetPDDoc()));
    // The catalog is wrapped straight from the engine's root object, so that the dictionary
    // exports can add to it.
    kestrel::interop::MakeManagedPDFObject(kestrel::CreatePDFObject(document, root), 1);
    catalog = host::Expect<CPDFDict>(FactoryClass::PDFDict);
  }
  CSharp_new_PDFDict__SWIG_0(document, 0);
  auto* namesDict = host::Expect<CPDFDict>(FactoryClass::PDFDict);
  CSharp_PDFDict_Put__SWIG_1(namesDict, host::Bstr(u"Dests"), RootOf(names));
  CSharp_PDFDict_Put__SWIG_1(catalog, host::Bstr(u"Names"), namesDict);
  CSharp_PDFDict_Put__SWIG_1(catalog, host::Bstr(u"PageLabels"), RootOf(numbers));
  // The process ID keeps test processes running at the same time from writing to one file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("kestrel-trees-" + std::to_string(::getpid()) + ".pdf")).string();
  CSharp_Document_Save__SWIG_0(document, 1, host::Bstr(std::u16string(path.begin(), path.end())));
  ASSERT_TRUE(host::NoPending());

  QPDF pdf;
  pdf.processFile(path.c_str());
  // QPDF keeps the file open and loads objects when they are asked for. On POSIX systems an open
  // file can still be read after its name is removed, and removing it now leaves nothing behind if
  // a later check fails.
  std::filesystem::remove(path);
  QPDFObjectHandle catalogRead = pdf.getRoot();
  // The last argument turns off QPDF's automatic repair, so a badly formed tree is not mended
  // while it is being read.
  QPDFNameTreeObjectHelper namesRead(catalogRead.getKey("/Names").getKey("/Dests"), pdf, false);
  QPDFNumberTreeObjectHelper numbersRead(catalogRead.getKey("/PageLabels"), pdf, false);
  int count = 0;
  for (auto& [key, value] : namesRead) {
    // The value carries the number its key was made from, so a pair mixed up during splitting or
    // saving shows here.
    EXPECT_EQ(key, "n" + std::to_string(1000000 + value.getIntValueAsInt()));
    EXPECT_NE(value.getIntValueAsInt() % 3, 0);
    ++count;
  }
  EXPECT_EQ(count, 2000);
  count = 0;
  for (auto& [key, value] : numbersRead) {
    EXPECT_EQ(key, value.getIntValue() - 1500);
    ++count;
  }
  EXPECT_EQ(count, 2000);
  QPDFObjectHandle found;
  // 2999 is not a multiple of three and was kept; 0 was removed. The number tree shifts both by
  // 1500, which gives 1499 and -1500.
  EXPECT_TRUE(namesRead.findObject("n1002999", found));
  EXPECT_FALSE(namesRead.findObject("n1000000", found));
  EXPECT_TRUE(numbersRead.findObject(1499, found));
  EXPECT_FALSE(numbersRead.findObject(-1500, found));
  // QPDF records damage it can read past as a warning, so an empty list means that it had nothing
  // to object to.
  EXPECT_TRUE(pdf.getWarnings().empty());
}

TEST_F(Trees, HandlesDictionariesAndEquality) {
  CNameTree* tree = NewNameTree();
  CSharp_new_NameTree(document);
  // TakeProxy passes the object to the test, which must then delete it; the host would otherwise
  // release it again at the end.
  auto* another = static_cast<CNameTree*>(host::TakeProxy().object);  // deleted here, not by the host
  EXPECT_EQ(CSharp_NameTree_SameTypeEquals(tree, tree), 1u);
  EXPECT_EQ(CSharp_NameTree_SameTypeEquals(tree, another), 0u);
  {
    kestrel::EngineExceptionFrame frame;
    CNameTree copy(*tree);
    CNameTree over(*document, tree->GetCosObj());  // a second handle over the same dictionary
    // Equality asks whether two handles stand over the same dictionary, not whether they are the
    // same C++ object.
    EXPECT_EQ(CSharp_NameTree_SameTypeEquals(tree, &copy), 1u);
    EXPECT_EQ(CSharp_NameTree_SameTypeEquals(&over, tree), 1u);
    // Stored through one handle and read through another once that one is gone: the entries live
    // in the dictionary, and the end of a handle does not touch them.
    CSharp_NameTree_Put(&over, Key("k"), Integer(4));
  }
  EXPECT_EQ(NameValue(tree, "k"), 4);
  CSharp_new_NumberTree(document);
  auto* numbers = static_cast<CNumberTree*>(host::TakeProxy().object);
  CNumberTree* otherNumbers = NewNumberTree();
  EXPECT_EQ(CSharp_NumberTree_SameTypeEquals(numbers, numbers), 1u);
  EXPECT_EQ(CSharp_NumberTree_SameTypeEquals(numbers, otherNumbers), 0u);

  // The root dictionary belongs to the document and outlives the handle.
  CPDFDict* root = RootOf(another);
  CPDFDict* numberRoot = RootOf(numbers);
  CSharp_delete_NameTree(another);
  CSharp_delete_NumberTree(numbers);
  EXPECT_EQ(CSharp_PDFDict_Contains__SWIG_1(root, host::Bstr(u"Names")), 1u);
  EXPECT_EQ(CSharp_PDFDict_Contains__SWIG_1(numberRoot, host::Bstr(u"Nums")), 1u);
  EXPECT_EQ(CSharp_PDFObject_Indirect_get(root), 1u);

  // DisposeChildren disposes the handle itself; the tree stays.
  CSharp_NameTree_DisposeChildren(tree);
  CSharp_NameTree_Get(tree, Key("k"));
  host::ExpectPending(Kind::Application, kNoLongerValid);
}

TEST_F(Trees, ArgumentChecks) {
  CNameTree* tree = NewNameTree();
  CNumberTree* numbers = NewNumberTree();
  CPDFString* key = Key("k");
  CPDFInteger* value = Integer(1);
  CSharp_new_PDFObjectEnumProc();
  auto* proc = host::Expect<kestrel::CPDFObjectEnumProc>(FactoryClass::PDFObjectEnumProc);
  // Where two arguments are null at once, the rows also fix the order of the checks: the tree is
  // reported before the key, and the key before the value.
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[&] { CSharp_new_NameTree(nullptr); }, "CDocument const & type is null"},
      {[&] { CSharp_new_NumberTree(nullptr); }, "CDocument & type is null"},
      {[&] { CSharp_delete_NameTree(nullptr); }, "Attempt to dereference null CNameTree *"},
      {[&] { CSharp_NameTree_DisposeChildren(nullptr); }, "Attempt to dereference null CNameTree *"},
      {[&] { CSharp_NameTree_EnumEntries(nullptr, proc); }, "Attempt to dereference null CNameTree *"},
      {[&] { CSharp_NameTree_EnumEntries(tree, nullptr); }, "CPDFObjectEnumProc & type is null"},
      {[&] { CSharp_NameTree_Get(nullptr, nullptr); }, "Attempt to dereference null CNameTree *"},
      {[&] { CSharp_NameTree_Get(tree, nullptr); }, "Attempt to dereference null CPDFString"},
      {[&] { CSharp_NameTree_PDFDict_get(nullptr); }, "Attempt to dereference null CNameTree *"},
      {[&] { CSharp_NameTree_Put(tree, nullptr, nullptr); }, "Attempt to dereference null CPDFString"},
      {[&] { CSharp_NameTree_Put(tree, key, nullptr); }, "Attempt to dereference null CPDFObject"},
      {[&] { CSharp_NameTree_Remove(tree, nullptr); }, "Attempt to dereference null CPDFString"},
      {[&] { CSharp_NameTree_SameTypeEquals(nullptr, tree); }, "Attempt to dereference null CNameTree const *"},
      {[&] { CSharp_NameTree_SameTypeEquals(tree, nullptr); }, "CNameTree const & type is null"},
      {[&] { CSharp_delete_NumberTree(nullptr); }, "Attempt to dereference null CNumberTree *"},
      {[&] { CSharp_NumberTree_DisposeChildren(nullptr); }, "Attempt to dereference null CNumberTree *"},
      {[&] { CSharp_NumberTree_Get(nullptr, 1); }, "Attempt to dereference null CNumberTree *"},
      {[&] { CSharp_NumberTree_PDFDict_get(nullptr); }, "Attempt to dereference null CNumberTree *"},
      {[&] { CSharp_NumberTree_Put(nullptr, 1, value); }, "Attempt to dereference null CNumberTree *"},
      {[&] { CSharp_NumberTree_Put(numbers, 1, nullptr); }, "Attempt to dereference null CPDFObject"},
      {[&] { CSharp_NumberTree_Remove(nullptr, 1); }, "Attempt to dereference null CNumberTree *"},
      {[&] { CSharp_NumberTree_SameTypeEquals(nullptr, numbers); }, "Attempt to dereference null CNumberTree const *"},
      {[&] { CSharp_NumberTree_SameTypeEquals(numbers, nullptr); }, "CNumberTree const & type is null"},
  };
  for (const auto& [call, message] : cases) {
    call();
    // Collects the error of this row, so the next one starts with none pending.
    host::ExpectPending(Kind::ArgumentNull, message);
  }
  EXPECT_TRUE(host::Proxies().empty());

  // A value of another document is refused by the engine, and nothing is stored.
  CDocument* other = NewDocument();
  // The assertion ends just this lambda, which is enough to keep pending[0] from being read when
  // there is no error.
  const auto refusedAsOtherDocument = [] {
    const auto pending = host::TakePending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].kind, Kind::Library);
    EXPECT_EQ(pending[0].code, 0x40020003);
  };
  // The key belongs to the right document and the value does not, so the refusal is due to the
  // value alone.
  CSharp_NameTree_Put(tree, key, Integer(2, 0, other));
  refusedAsOtherDocument();
  CSharp_NumberTree_Put(numbers, 1, Integer(2, 0, other));
  refusedAsOtherDocument();
  EXPECT_EQ(NameValue(tree, "k"), std::nullopt);
}

TEST_F(Trees, DisposingTheDocumentEndsItsTrees) {
  CNameTree* tree = NewNameTree();
  CNumberTree* numbers = NewNumberTree();
  CSharp_NameTree_Put(tree, Key("k"), Integer(1));
  CSharp_NumberTree_Put(numbers, 1, Integer(1));
  CSharp_NameTree_Get(tree, Key("k"));
  CPDFInteger* found = host::Expect<CPDFInteger>(FactoryClass::PDFInteger);
  // Made before the close, because a new key needs a live document.
  CPDFString* key = Key("k");
  CSharp_Document_Close(document);
  const std::vector<std::function<void()>> calls = {
      [&] { CSharp_NameTree_Get(tree, key); },
      [&] { CSharp_NameTree_Put(tree, key, found); },
      [&] { CSharp_NameTree_PDFDict_get(tree); },
      [&] { CSharp_NameTree_SameTypeEquals(tree, tree); },  // the handle itself, no tree needed
      [&] { CSharp_NumberTree_Get(numbers, 1); },
      [&] { CSharp_NumberTree_Remove(numbers, 1); },
      [&] { CSharp_PDFInteger_Value_get(found); },  // what the tree handed out went with the document
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    calls[i]();
    // Row 3 compares a handle with itself, which needs no live document and must raise nothing.
    // The position is fixed, so a call added above that row has to move this number too.
    if (i == 3) {
      EXPECT_TRUE(host::NoPending());
      continue;
    }
    host::ExpectPending(Kind::Application, kNoLongerValid);
  }
  EXPECT_TRUE(host::Proxies().empty());
  // Deleting the handles afterwards is harmless.
  host::ReleaseProxies();
  EXPECT_TRUE(host::NoPending());
}

}  // namespace
