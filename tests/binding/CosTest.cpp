// The engine's PDF object layer, through its slots as the library calls them.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/include/KestrelErrors.h"
#include "engine/testing/KestrelCosTestHooks.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/framework/Exceptions.h"

namespace kestrel {
namespace {

using kestrel::framework::KestrelLibraryError;
namespace Cos = binding::Cos;
namespace PDModel = binding::PDModel;

// The engine error a call raises inside a frame, or 0.
ASErrorCode ErrorOf(const std::function<void()>& call) {
  // The frame is declared inside the try, so unwinding ends it before the handler reads the code.
  // Only KestrelLibraryError becomes a return value; an exception of another type leaves ErrorOf
  // and fails the test.
  try {
    EngineExceptionFrame frame;
    call();
  } catch (const KestrelLibraryError& e) {
    return e.errorCode;
  }
  // Reached only when the call came back without raising, so a test that expects an error also
  // fails if nothing was raised.
  return 0;
}

// The object written out as PDF text, which lets one comparison cover a whole nested value, for
// example "[ 1 2 3 2 ]".
std::string Text(CosObj obj) { return kestrel::test::ObjectText(obj); }

// Gives each test two open documents, doc and other, and short makers for objects in either. The
// second one is there for what crosses documents: keys, equality, copies, and values that must be
// refused.
class CosObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the first engine call, so that a fault armed earlier cannot hit the creation of
    // the documents.
    kestrel::test::ResetHooks();
    pd = PDModel::CreateDocument();
    doc = PDModel::GetCosDoc(pd);
    otherPd = PDModel::CreateDocument();
    other = PDModel::GetCosDoc(otherPd);
  }
  void TearDown() override {
    for (PDDoc d : {pd, otherPd}) {
      // Some tests close pd or otherPd themselves. A closed document counts 0 references, so this
      // check keeps it from being closed a second time.
      if (kestrel::test::DocumentReferences(d) > 0) PDModel::CloseDocument(d);
    }
    kestrel::test::ResetHooks();
  }

  // In all these makers a null `in` stands for doc, so a test names a document only when it means
  // the other one.
  CosObj Int(ASInt32 value, bool indirect = false, CosDoc in = nullptr) {
    return Cos::NewInteger(in ? in : doc, indirect, value);
  }
  CosObj Name(const char* text, CosDoc in = nullptr) { return Cos::NewName(in ? in : doc, 0, text); }
  CosObj Str(const std::string& bytes, CosDoc in = nullptr) {
    // The size is passed along, so bytes after an embedded NUL are kept.
    return Cos::NewString(in ? in : doc, 0, bytes.data(), static_cast<ASInt32>(bytes.size()));
  }
  // The items are made before the array is, so indirect items take lower object numbers than an
  // indirect array holding them. The size of 2 given at creation is no limit: other tests insert
  // thousands of items into an array created with 0.
  CosObj Array(std::vector<CosObj> items, bool indirect = false, CosDoc in = nullptr) {
    CosObj array = Cos::NewArray(in ? in : doc, indirect, 2);
    // Inserting at the current length appends, which keeps the items in the order given.
    for (CosObj item : items) Cos::ArrayInsert(array, Cos::ArrayLength(array), item);
    return array;
  }
  // Entries go in through DictPutByText, so its rules hold here too: an entry whose value is the
  // null object adds nothing, and a direct value is shared with the caller's handle, not copied.
  CosObj Dict(std::vector<std::pair<const char*, CosObj>> entries, bool indirect = false, CosDoc in = nullptr) {
    CosObj dict = Cos::NewDict(in ? in : doc, indirect, 2);
    for (auto& [key, value] : entries) Cos::DictPutByText(dict, key, value);
    return dict;
  }

  // Constructed with the fixture, before SetUp, and destroyed after TearDown, so it spans the
  // engine calls that the test's own thread makes.
  CLibrary library;
  PDDoc pd = nullptr;
  CosDoc doc = nullptr;
  PDDoc otherPd = nullptr;
  CosDoc other = nullptr;
};

TEST_F(CosObjects, NewObjectsHaveTheirTypeDocumentAndNumber) {
  // `make` takes the indirect flag as a parameter, so each constructor in the table runs once as
  // direct and once as indirect.
  struct Case {
    const char* what;
    std::function<CosObj(CosDoc, ASUns8)> make;
    ASInt32 type;
  };
  const Case cases[] = {
      {"integer", [](CosDoc d, ASUns8 i) { return Cos::NewInteger(d, i, 7); }, kCosInteger},
      {"real", [](CosDoc d, ASUns8 i) { return Cos::NewReal(d, i, 1.5f); }, kCosReal},
      {"boolean", [](CosDoc d, ASUns8 i) { return Cos::NewBoolean(d, i, 1); }, kCosBoolean},
      {"name", [](CosDoc d, ASUns8 i) { return Cos::NewName(d, i, "Type"); }, kCosName},
      {"name from atom",
       [](CosDoc d, ASUns8 i) { return Cos::NewNameFromAtom(d, i, binding::Core::AtomFromString("Type")); }, kCosName},
      {"string", [](CosDoc d, ASUns8 i) { return Cos::NewString(d, i, "ab", 2); }, kCosString},
      {"array", [](CosDoc d, ASUns8 i) { return Cos::NewArray(d, i, 2); }, kCosArray},
      {"dictionary", [](CosDoc d, ASUns8 i) { return Cos::NewDict(d, i, 2); }, kCosDict},
  };
  for (const Case& c : cases) {
    for (ASUns8 indirect : {0, 1}) {
      SCOPED_TRACE(std::string(c.what) + (indirect ? " indirect" : " direct"));
      const CosObj obj = c.make(doc, indirect);
      EXPECT_EQ(Cos::ObjGetType(obj), c.type);
      EXPECT_EQ(Cos::ObjIsIndirect(obj) != 0, indirect != 0);
      EXPECT_EQ(Cos::ObjGetDoc(obj), doc);                   // direct objects too
      EXPECT_EQ(Cos::ObjGetNumber(obj) > 2, indirect != 0);  // 1 and 2: catalog and pages
      EXPECT_EQ(Cos::ObjGetGeneration(obj), 0);
    }
  }
  // A stream has no flag to choose with: it is made by a test hook and must come out indirect,
  // which is why it stands outside the table.
  const CosObj stream = kestrel::test::NewStream(doc, "data");
  EXPECT_EQ(Cos::ObjGetType(stream), kCosStream);
  EXPECT_TRUE(Cos::ObjIsIndirect(stream));
}

TEST_F(CosObjects, ScalarsReadBackExactly) {
  for (ASInt32 v : {0, -1, 42, std::numeric_limits<ASInt32>::min(), std::numeric_limits<ASInt32>::max()}) {
    EXPECT_EQ(Cos::IntegerValue(Int(v)), v);
  }
  // Any nonzero value counts as true; 2 shows that it need not be 1.
  EXPECT_TRUE(Cos::BooleanValue(Cos::NewBoolean(doc, 0, 2)));
  EXPECT_FALSE(Cos::BooleanValue(Cos::NewBoolean(doc, 1, 0)));

  // Single precision, kept exactly: 0.1f reads back as 0.1f, not as 0.1.
  for (float v : {0.1f, -2.5f, 1e-30f, 3.0e38f, 1.0f, std::numeric_limits<float>::denorm_min()}) {
    // Read back with == and no tolerance: the smallest denormal and 3.0e38f must survive
    // unrounded, neither flushed to zero nor turned into infinity.
    const CosObj real = Cos::NewReal(doc, 0, v);
    EXPECT_EQ(Cos::RealValue(real), v) << v;
  }
  // Widened to double, 0.1f is about 0.10000000149, so equality with 0.1 would mean that the
  // engine had kept or rebuilt a double.
  EXPECT_NE(static_cast<double>(Cos::RealValue(Cos::NewReal(doc, 0, 0.1f))), 0.1);
  EXPECT_EQ(Text(Cos::NewReal(doc, 0, 3.0f)), "3.0");  // stays a real when read again
  // The sign of a negative zero is dropped in the text, in line with 0.0 and -0.0 being equal
  // values.
  EXPECT_EQ(Text(Cos::NewReal(doc, 0, -0.0f)), "0.0");
  EXPECT_EQ(Cos::RealValue(Int(-12)), -12.0f);  // numbers read as reals too

  // Names: the text as given, no solidus, no escaping; in engine memory.
  for (const char* text : {"", "Type", "A B#(x)", "caf\xE9"}) {
    const CosObj name = Name(text);
    // Starts at -1 because 0 is a right answer for the empty name; a call that left the length
    // unwritten would otherwise pass there.
    ASInt32 length = -1;
    // Counted after the name exists and before its text is fetched, so the later comparison covers
    // just the block that NameValue hands out. The caller owns that block and must give it back
    // with OrbiSupport::Free.
    const long blocks = kestrel::test::LiveMemoryBlocks();
    char* value = Cos::NameValue(name, &length);
    EXPECT_STREQ(value, text);
    EXPECT_EQ(length, static_cast<ASInt32>(std::strlen(text)));
    binding::OrbiSupport::Free(value);
    EXPECT_EQ(kestrel::test::LiveMemoryBlocks(), blocks);
    EXPECT_STREQ(binding::Core::AtomGetString(Cos::NameAtom(name)), text);
  }

  // Strings: exactly the bytes, NUL included; the hex flag is apart.
  const std::string bytes("a\0b\xFF", 4);
  // `bytes` was built with an explicit count of 4, since a constructor given only the pointer
  // would stop at the NUL after the a.
  const CosObj string = Str(bytes);
  ASInt32 length = 0;
  const char* data = Cos::StringBytes(string, &length);
  EXPECT_EQ(std::string(data, static_cast<std::size_t>(length)), bytes);
  EXPECT_FALSE(Cos::StringIsHex(string));
  Cos::StringSetHex(string, 1);
  EXPECT_TRUE(Cos::StringIsHex(string));
  // Compares addresses, not contents: setting the flag must not move the bytes, or a pointer
  // fetched earlier would dangle.
  EXPECT_EQ(Cos::StringBytes(string, &length), data);  // the engine's copy stays put
  // A null pointer is accepted when the count is 0 and makes an empty string; with a count of 3 it
  // raises kErrBadParameter.
  EXPECT_EQ(Cos::ObjGetType(Cos::NewString(doc, 0, nullptr, 0)), kCosString);
}

TEST_F(CosObjects, ReadingAnObjectAgainGivesTheSameHandle) {
  const CosObj root = Cos::DocGetRoot(doc);
  EXPECT_EQ(Cos::DocGetRoot(doc), root);
  const CosObj pages = Cos::DictGetByText(root, "Pages");
  EXPECT_EQ(Cos::ObjGetType(pages), kCosDict);
  EXPECT_TRUE(Cos::ObjIsIndirect(pages));

  // `inner` is direct and so stored within `outer`, while the Int(2, true) beside it is indirect
  // and stored as a reference. The two kinds are found again in different ways, and both must give
  // back the handle they were made with.
  const CosObj inner = Dict({{"K", Int(1)}});
  const CosObj outer = Array({inner, Int(2, true)});
  // Taken once every object has its handle, so each read below that made a second handle for a
  // known object would show in the count.
  const long handles = kestrel::test::LiveCosHandles(doc);
  EXPECT_EQ(Cos::DictGetByText(root, "Pages"), pages);
  EXPECT_EQ(Cos::DictGetByAtom(root, binding::Core::AtomFromString("Pages")), pages);
  EXPECT_EQ(Cos::DictGet(root, Name("Pages")), pages);
  EXPECT_EQ(Cos::ArrayGet(outer, 0), inner);  // a direct object is the object stored
  EXPECT_EQ(Cos::ArrayGet(outer, 1), Cos::ArrayGet(outer, 1));
  EXPECT_EQ(kestrel::test::LiveCosHandles(doc), handles + 1);  // only the new key name

  // Stored direct objects are shared, not copied.
  Cos::DictPutByText(inner, "L", Int(5));
  // The entry added through `inner` shows up in `outer`. The reference is 3 0 R because the
  // catalog and the pages hold numbers 1 and 2, and Int(2, true) is the first indirect object this
  // test makes.
  EXPECT_EQ(Text(outer), "[ << /K 1 /L 5 >> 3 0 R ]");
}

// However new objects and reads of stored ones come in turn, and whichever
// of them ended in between, reading a stored object back gives its own
// handle while that lives, and a new one (which the next read gives again)
// once it has ended.
TEST_F(CosObjects, NewObjectsAreFoundByTheirObjectWhateverCameBetween) {
  struct Case {
    const char* what;
    int count;
    int endEvery;   // 0: none ends
    int readEvery;  // 0: no read until all are made
  };
  const Case cases[] = {
      {"one", 1, 0, 0},
      {"a run of thousands", 3000, 0, 0},
      {"some ended before any read", 500, 3, 0},
      {"reads among the new ones", 500, 0, 7},
      {"ended ones and reads among them", 500, 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CosObj array = Cos::NewArray(doc, 0, 0);
    std::vector<CosObj> made;
    for (int i = 0; i < c.count; ++i) {
      // The kind follows from i % 3: integer for 0, string for 1, dictionary for 2. The check
      // after the ending loop uses the same rule to tell that a new handle leads to the right
      // object.
      made.push_back(i % 3 == 2 ? Dict({}) : i % 3 == 1 ? Str("s") : Int(i));
      Cos::ArrayInsert(array, i, made.back());
      if (c.readEvery != 0 && i % c.readEvery == 0) {
        // Reads back an object from the first half of those made so far, so i / 2 is always an
        // index already filled. With readEvery 7 and i = 14 this is item 7.
        EXPECT_EQ(Cos::ArrayGet(array, i / 2), made[i / 2]);
      }
    }
    int ended = 0;
    // Testing endEvery for 0 is needed, as a step of 0 would never leave the loop. `ended` counts
    // the destroyed handles: 500 items with a step of 3 end items 0, 3, up to 498, which is 167.
    for (int i = 0; c.endEvery != 0 && i < c.count; i += c.endEvery, ++ended) Cos::ObjDestroy(made[i]);
    // Counted after the handles have ended, so the number only has to grow by those that the reads
    // below make anew.
    const long handles = kestrel::test::LiveCosHandles(doc);
    // The first pass makes one new handle for each ended object; the second must find those again.
    // That is why the expected count is handles + ended after either pass, and not twice as many
    // more.
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < c.count; ++i) {
        const CosObj read = Cos::ArrayGet(array, i);
        if (c.endEvery != 0 && i % c.endEvery == 0) {
          EXPECT_EQ(Cos::ObjGetType(made[i]), kCosNull);
          // The object is still in the array, but its old handle stays dead and a different one
          // stands for it now.
          EXPECT_NE(read, made[i]) << i;
          EXPECT_EQ(Cos::ObjGetType(read), i % 3 == 2 ? kCosDict : i % 3 == 1 ? kCosString : kCosInteger);
        } else {
          EXPECT_EQ(read, made[i]) << i;
        }
      }
      EXPECT_EQ(kestrel::test::LiveCosHandles(doc), handles + ended);
    }
  }
}

TEST_F(CosObjects, TheNullObject) {
  const CosObj null = Cos::NewNull();
  // The null object is a fixed value, not an entry in a document, so two null handles from
  // anywhere compare equal.
  EXPECT_EQ(null, (CosObj{0, 0}));
  EXPECT_EQ(Cos::ObjGetType(null), kCosNull);
  EXPECT_FALSE(Cos::ObjIsIndirect(null));
  // Null is a valid object that belongs to no document, so it gets an error of its own, unlike a
  // dead handle, for which the same call raises kErrCosInvalidObject.
  EXPECT_EQ(ErrorOf([&] { Cos::ObjGetDoc(null); }), kErrNoDocument);
  EXPECT_TRUE(Cos::ObjEqual(null, null));
  // Even with the flag set to 1, null is not made into an indirect object.
  EXPECT_EQ(Cos::ObjCopy(null, doc, 1), null);
  Cos::ObjDestroy(null);  // nothing to do

  const CosObj dict = Dict({{"A", Int(1)}});
  EXPECT_EQ(Cos::DictGetByText(dict, "Missing"), null);
  EXPECT_EQ(Cos::DictGetByText(dict, ""), null);
  // The key A was present with the value 1, so putting null works as a removal.
  Cos::DictPutByText(dict, "A", null);  // a null value is no entry
  EXPECT_FALSE(Cos::DictHasKeyByText(dict, "A"));

  // Arrays differ from dictionaries here: a null item keeps its place and counts towards the
  // length.
  const CosObj array = Array({null, Int(1)});
  EXPECT_EQ(Cos::ArrayLength(array), 2);
  EXPECT_EQ(Cos::ArrayGet(array, 0), null);
  // A reference to an object that is gone reads as null too.
  const CosObj target = Int(3, true);
  // Replaces the 1 with a reference. Destroying the target then leaves the reference in the array,
  // and it reads as null from there on.
  Cos::ArrayPut(array, 1, target);
  Cos::ObjDestroy(target);
  EXPECT_EQ(Cos::ArrayGet(array, 1), null);
}

TEST_F(CosObjects, ArraysAndDictionaries) {
  const CosObj array = Cos::NewArray(doc, 0, 0);
  Cos::ArrayPut(array, 0, Int(1));  // at the length: appends
  Cos::ArrayPut(array, 1, Int(3));
  Cos::ArrayInsert(array, 1, Int(2));
  // Index 3 is the length at this point, the last place that an insert accepts. The array goes
  // from [ 1 3 ] to [ 1 2 3 ] and then to [ 1 2 3 2 ].
  Cos::ArrayInsert(array, 3, Int(2));
  EXPECT_EQ(Text(array), "[ 1 2 3 2 ]");
  // Items are matched by value: this Int(2) is a fresh object that was never in the array. The
  // match at index 1 goes and the later 2 stays.
  Cos::ArrayRemove(array, Int(2));  // the first equal one
  EXPECT_EQ(Text(array), "[ 1 3 2 ]");
  Cos::ArrayRemove(array, Int(9));  // none: nothing
  // Takes [ 1 3 2 ] to [ 3 2 ]; the put on the next line is within the length, so it replaces the
  // 3 and does not append.
  Cos::ArrayRemoveAt(array, 0);
  Cos::ArrayPut(array, 0, Name("N"));
  EXPECT_EQ(Text(array), "[ /N 2 ]");

  const CosObj dict = Cos::NewDict(doc, 1, 2);
  const ASAtom b = binding::Core::AtomFromString("B");
  Cos::DictPutByText(dict, "A", Int(1));
  Cos::DictPutByAtom(dict, b, Int(2));
  Cos::DictPut(dict, Name("C"), Int(3, false, doc));
  Cos::DictPutByText(dict, "", Int(4));  // the empty name is a key like any
  EXPECT_EQ(Cos::DictLength(dict), 4);
  EXPECT_TRUE(Cos::DictHasKey(dict, Name("B")));
  EXPECT_TRUE(Cos::DictHasKeyByAtom(dict, b));
  EXPECT_TRUE(Cos::DictHasKeyByText(dict, "C"));
  EXPECT_FALSE(Cos::DictHasKeyByText(dict, "D"));
  EXPECT_EQ(Cos::IntegerValue(Cos::DictGetByText(dict, "B")), 2);
  // Only the name of a key object matters, so one made in the other document finds the entry. A
  // value from the other document would be refused.
  EXPECT_EQ(Cos::IntegerValue(Cos::DictGet(dict, Name("A", other))), 1);  // a key of any document
  Cos::DictRemoveByText(dict, "A");
  Cos::DictRemoveByAtom(dict, b);
  Cos::DictRemove(dict, Name(""));
  // Removing a key that is not there is no error and changes nothing.
  Cos::DictRemoveByText(dict, "Absent");
  EXPECT_EQ(Text(dict), "<< /C 3 >>");
}

// Streams are dictionaries with data: every dictionary slot given a stream
// acts on its dictionary.
TEST_F(CosObjects, DictionaryOperationsOnAStreamActOnItsDictionary) {
  const CosObj stream = kestrel::test::NewStream(doc, "data");
  // The stream's own dictionary under a separate handle. Changes made through the stream are
  // checked on this handle, which shows that both reach the same entries.
  const CosObj dict = Cos::StreamDict(stream);
  const ASAtom b = binding::Core::AtomFromString("B");
  Cos::DictPutByText(stream, "A", Int(1));
  Cos::DictPutByAtom(stream, b, Int(2));
  Cos::DictPut(stream, Name("C"), Int(3));
  EXPECT_TRUE(Cos::DictHasKeyByText(dict, "A"));  // in the stream's own dictionary
  EXPECT_TRUE(Cos::DictHasKeyByText(stream, "A"));
  EXPECT_TRUE(Cos::DictHasKeyByAtom(stream, b));
  EXPECT_TRUE(Cos::DictHasKey(stream, Name("C")));
  EXPECT_FALSE(Cos::DictHasKeyByText(stream, "D"));
  EXPECT_EQ(Cos::IntegerValue(Cos::DictGetByText(stream, "A")), 1);
  EXPECT_EQ(Cos::IntegerValue(Cos::DictGetByAtom(stream, b)), 2);
  EXPECT_EQ(Cos::IntegerValue(Cos::DictGet(stream, Name("C"))), 3);
  // Compared with each other and not with a fixed number, so entries that the stream may have had
  // from the start do not matter.
  EXPECT_EQ(Cos::DictLength(stream), Cos::DictLength(dict));
  Cos::DictRemoveByText(stream, "A");
  Cos::DictRemoveByAtom(stream, b);
  Cos::DictRemove(stream, Name("C"));
  EXPECT_FALSE(Cos::DictHasKeyByText(dict, "A") || Cos::DictHasKeyByText(dict, "B") || Cos::DictHasKeyByText(dict, "C"));
  EXPECT_EQ(kestrel::test::StreamData(stream), "data");  // the data untouched
  // A stream refers to itself like any indirect object; its direct
  // dictionary cannot be put inside itself.
  Cos::DictPutByText(stream, "Self", stream);
  EXPECT_EQ(Cos::DictGetByText(dict, "Self"), stream);
  EXPECT_EQ(ErrorOf([&] { Cos::DictPutByText(stream, "Dict", dict); }), kErrCosCycle);
  // Other types still are no dictionaries.
  EXPECT_EQ(ErrorOf([&] { Cos::DictPutByText(Int(1), "K", Int(1)); }), kErrCosWrongType);
  EXPECT_EQ(ErrorOf([&] { Cos::DictLength(Array({})); }), kErrCosWrongType);
}

TEST_F(CosObjects, DeadAndUnknownHandles) {
  const CosObj direct = Dict({{"K", Int(1)}});
  // A handle to something inside `direct`, fetched so that the test can show it ending together
  // with its container.
  const CosObj inner = Cos::DictGetByText(direct, "K");
  const CosObj holder = Array({direct});
  const CosObj indirect = Int(5, true);
  const CosObj referrer = Array({indirect});
  const CosObj made[] = {Int(1),   Cos::NewReal(doc, 0, 2),           Cos::NewBoolean(doc, 0, 1), Name("N"),
                         Str("s"), kestrel::test::NewStream(doc, "x")};
  for (CosObj obj : made) {
    // Checked first because a constructor that returned null would make the check after ObjDestroy
    // pass without proving anything.
    ASSERT_NE(Cos::ObjGetType(obj), kCosNull);
    Cos::ObjDestroy(obj);
    EXPECT_EQ(Cos::ObjGetType(obj), kCosNull);
  }
  // A destroyed indirect object is gone from its document.
  Cos::ObjDestroy(indirect);
  // Ending an indirect object removes the object itself, so the reference in `referrer` has
  // nothing left to lead to. Compare the direct case below, where only the handles end.
  EXPECT_EQ(Cos::ObjGetType(indirect), kCosNull);
  EXPECT_EQ(Cos::ArrayGet(referrer, 0), Cos::NewNull());
  // A destroyed direct object stays where it is stored; its handle and the
  // handles inside it end.
  Cos::ObjDestroy(direct);
  EXPECT_EQ(Cos::ObjGetType(direct), kCosNull);
  EXPECT_EQ(Cos::ObjGetType(inner), kCosNull);
  const CosObj again = Cos::ArrayGet(holder, 0);
  EXPECT_NE(again, direct);  // handles are never reused
  EXPECT_EQ(Text(again), "<< /K 1 >>");

  // A live dictionary, so that the error from DictPutByText can only come from the value being
  // put.
  const CosObj sink = Dict({});
  // Three handles that were live and have ended, followed by three pairs that were never handed
  // out as handles.
  const CosObj unknown[] = {direct, inner, indirect, {0, 5}, {999999u, 1}, {made[0].a, 999999u}};
  for (CosObj obj : unknown) {
    SCOPED_TRACE(std::to_string(obj.a) + "," + std::to_string(obj.b));
    // ObjGetType is the one slot here that answers for a bad handle, with kCosNull; all the calls
    // in the table raise. It can therefore be used to ask whether a handle still lives.
    EXPECT_EQ(Cos::ObjGetType(obj), kCosNull);
    const std::function<void()> calls[] = {
        [&] { Cos::ObjIsIndirect(obj); },
        [&] { Cos::ObjGetDoc(obj); },
        [&] { Cos::ObjEqual(obj, obj); },
        [&] { Cos::ObjHash(obj); },
        [&] { Cos::ObjCopy(obj, doc, 0); },
        [&] { Cos::ObjDestroy(obj); },
        [&] { Cos::IntegerValue(obj); },
        [&] { Cos::ArrayLength(obj); },
        [&] { Cos::DictPutByText(sink, "K", obj); },
    };
    // ObjDestroy is among these calls: destroying a handle a second time is an error, although
    // destroying the null object does nothing.
    for (const auto& call : calls) EXPECT_EQ(ErrorOf(call), kErrCosInvalidObject);
  }
}

// A stamped type holds until the handle count moves: only what may change a
// live handle's answer moves it, so reads and puts leave a stamp standing.
TEST_F(CosObjects, TypeStampsMoveOnlyWhenAHandleMayChange) {
  const std::atomic<ASUns64>* epoch = Cos::HandleEpoch();
  ASSERT_NE(epoch, nullptr);
  const CosObj direct = Int(1);
  const CosObj indirect = Int(2, true);
  // An arbitrary nonzero start, so that a call that forgot to write the stamp is noticed.
  ASUns64 stamp = 7;
  EXPECT_EQ(Cos::ObjGetTypeStamped(direct, &stamp), kCosInteger);
  EXPECT_NE(stamp, 0u);
  EXPECT_EQ(stamp, epoch->load());
  // An indirect object's number may be given another object: no stamp.
  EXPECT_EQ(Cos::ObjGetTypeStamped(indirect, &stamp), kCosInteger);
  // Zero means that the type must not be remembered. The type itself is still answered correctly,
  // so a caller has to look at the stamp before keeping the answer.
  EXPECT_EQ(stamp, 0u);
  for (CosObj none : {Cos::NewNull(), CosObj{999999u, 1}}) {
    stamp = 7;
    EXPECT_EQ(Cos::ObjGetTypeStamped(none, &stamp), kCosNull);
    EXPECT_EQ(stamp, 0u);
  }
  // A caller that wants no stamp may pass null.
  EXPECT_EQ(Cos::ObjGetTypeStamped(direct, nullptr), kCosInteger);

  // A fresh stamp from before a run of new objects, puts and reads; making new handles must not
  // move the count either.
  ASSERT_EQ(Cos::ObjGetTypeStamped(direct, &stamp), kCosInteger);
  const CosObj dict = Dict({{"K", Int(3)}});
  Cos::DictPutByText(dict, "L", Int(4));
  Cos::DictGetByText(dict, "K");
  Cos::ObjIsIndirect(indirect);
  EXPECT_EQ(epoch->load(), stamp);

  // Each of these ends at least one handle. The last closes otherPd, which TearDown then leaves
  // alone because its reference count is 0.
  const std::function<void()> moves[] = {
      [&] { Cos::ObjDestroy(Int(5)); },
      [&] { Cos::ObjDestroy(indirect); },
      [&] { PDModel::CloseDocument(otherPd); },
  };
  for (const auto& move : moves) {
    const ASUns64 before = epoch->load();
    move();
    // Only growth is asked for, not a step of exactly one, since closing a document may end many
    // handles.
    EXPECT_GT(epoch->load(), before);
  }
  // The direct object lives on and is stamped afresh.
  EXPECT_EQ(Cos::ObjGetTypeStamped(direct, &stamp), kCosInteger);
  EXPECT_EQ(stamp, epoch->load());
}

TEST_F(CosObjects, ClosingADocumentEndsItsHandles) {
  const long documents = kestrel::test::LiveCosDocuments();
  const CosObj obj = Int(1, true, other);
  const CosObj direct = Int(2, false, other);
  EXPECT_GT(kestrel::test::LiveCosHandles(other), 0);
  // Both counts are taken after the two objects exist, so their difference is exactly what may
  // remain once the other document is closed.
  const long handles = kestrel::test::LiveCosHandles();
  const long ofOther = kestrel::test::LiveCosHandles(other);

  PDModel::AcquireDocument(otherPd);
  EXPECT_EQ(kestrel::test::DocumentReferences(otherPd), 2);
  // Undoes the acquire and nothing more: the document stays open as long as a reference is left.
  PDModel::ReleaseDocument(otherPd);
  EXPECT_EQ(kestrel::test::DocumentReferences(otherPd), 1);
  EXPECT_EQ(Cos::ObjGetType(obj), kCosInteger);  // still open
  PDModel::CloseDocument(otherPd);
  EXPECT_EQ(kestrel::test::DocumentReferences(otherPd), 0);
  EXPECT_EQ(kestrel::test::LiveCosDocuments(), documents - 1);
  // An unknown or closed document answers -1, which tells it from an open one that has no handles,
  // 0.
  EXPECT_EQ(kestrel::test::LiveCosHandles(other), -1);
  EXPECT_EQ(kestrel::test::LiveCosHandles(), handles - ofOther);
  EXPECT_EQ(Cos::ObjGetType(obj), kCosNull);
  EXPECT_EQ(Cos::ObjGetType(direct), kCosNull);
  EXPECT_EQ(ErrorOf([&] { Cos::IntegerValue(direct); }), kErrCosInvalidObject);
  // A closed document passed as an argument is a bad parameter, while an object that died with it
  // is an invalid object; callers see two different codes.
  EXPECT_EQ(ErrorOf([&] { Cos::NewInteger(other, 0, 1); }), kErrBadParameter);
  EXPECT_EQ(ErrorOf([&] { PDModel::GetCosDoc(otherPd); }), kErrBadParameter);
  EXPECT_EQ(ErrorOf([&] { PDModel::ReleaseDocument(otherPd); }), kErrBadParameter);

  // A new document never takes the words of a closed one.
  const PDDoc next = PDModel::CreateDocument();
  const CosObj fresh = Cos::NewInteger(PDModel::GetCosDoc(next), 0, 1);
  EXPECT_NE(fresh.a, obj.a);
  // Closed by hand, since TearDown only knows the fixture's two documents.
  PDModel::CloseDocument(next);
}

TEST_F(CosObjects, AnotherThreadSeesTheDocumentCloseSafely) {
  std::vector<CosObj> arrays;
  // 200 arrays with one integer each, all made before the thread starts, so `arrays` itself is
  // only read while both threads run.
  for (int i = 0; i < 200; ++i) arrays.push_back(Array({Int(i)}));
  std::atomic<bool> stop{false};
  std::atomic<long> reads{0};
  std::thread reader([&] {
    // The reader has its own library object, made on its own thread before its first engine call.
    CLibrary own;
    while (!stop) {
      for (CosObj array : arrays) {
        // Two engine calls in one: the document may close before the first, between them or after
        // both. The first two cases may only raise kErrCosInvalidObject, and the last gives 0.
        const ASErrorCode code = ErrorOf([&] { Cos::IntegerValue(Cos::ArrayGet(array, 0)); });
        EXPECT_TRUE(code == 0 || code == kErrCosInvalidObject) << code;
        ++reads;
      }
    }
  });
  while (reads < 2000) std::this_thread::yield();
  // By now the reader has made at least 2000 reads, ten passes over the arrays, so the close meets
  // a thread that is busy reading.
  PDModel::CloseDocument(pd);
  stop = true;
  // Must come before the test returns, because the reader uses `arrays`, `stop` and `reads` by
  // reference. `stop` is looked at between passes, so a pass under way runs to its end over the
  // dead handles.
  reader.join();
  for (CosObj array : arrays) EXPECT_EQ(Cos::ObjGetType(array), kCosNull);
}

TEST_F(CosObjects, DocumentsAndTheirCosDocuments) {
  EXPECT_EQ(PDModel::GetDocFromCosDoc(doc), pd);
  EXPECT_NE(doc, other);
  // A Cos document on its own. While it is open, asking for its PDDoc raises kErrNoPDDoc; once
  // closed, it is a bad parameter like any unknown document.
  const CosDoc bare = kestrel::test::NewCosDocWithoutPDDoc();
  EXPECT_EQ(ErrorOf([&] { PDModel::GetDocFromCosDoc(bare); }), kErrNoPDDoc);
  EXPECT_EQ(Cos::ObjGetDoc(Cos::NewInteger(bare, 0, 1)), bare);
  kestrel::test::CloseCosDocWithoutPDDoc(bare);
  EXPECT_EQ(ErrorOf([&] { PDModel::GetDocFromCosDoc(bare); }), kErrBadParameter);
  EXPECT_EQ(ErrorOf([&] { PDModel::GetDocFromCosDoc(nullptr); }), kErrBadParameter);
  EXPECT_EQ(ErrorOf([&] { PDModel::GetCosDoc(nullptr); }), kErrBadParameter);
  EXPECT_EQ(ErrorOf([&] { Cos::DocGetRoot(nullptr); }), kErrBadParameter);
}

TEST_F(CosObjects, EqualityOrderAndHashAgree) {
  // Made once and used in both [ref] arrays, since two references are equal only if they lead to
  // the same object.
  const CosObj shared = Int(9, true);
  struct Value {
    const char* what;
    CosObj obj;
  };
  // The positions matter: the checks after the loops pick values by index, 0 for null up to 32 for
  // the stream. A new value belongs at the end, or those numbers must be moved along.
  const std::vector<Value> values = {
      {"null", Cos::NewNull()},
      {"1", Int(1)},
      {"1 again", Int(1)},
      {"1 of the other document", Int(1, false, other)},
      {"2", Int(2)},
      {"-3", Int(-3)},
      {"1.0", Cos::NewReal(doc, 0, 1.0f)},
      {"0.0", Cos::NewReal(doc, 0, 0.0f)},
      {"-0.0", Cos::NewReal(doc, 0, -0.0f)},
      {"false", Cos::NewBoolean(doc, 0, 0)},
      {"true", Cos::NewBoolean(doc, 0, 1)},
      {"/A", Name("A")},
      {"/B", Name("B")},
      {"/\xE9", Name("\xE9")},
      {"(a)", Str("a")},
      {"(a) hex",
       [&] {
         CosObj s = Str("a");
         Cos::StringSetHex(s, 1);
         return s;
       }()},
      {"(ab)", Str("ab")},
      {"[]", Array({})},
      {"[1]", Array({Int(1)})},
      {"[1] again", Array({Int(1)})},
      {"[1 2]", Array({Int(1), Int(2)})},
      {"[2]", Array({Int(2)})},
      {"[ref]", Array({shared})},
      {"[ref] again", Array({shared})},
      {"<<>>", Dict({})},
      {"<</A 1>>", Dict({{"A", Int(1)}})},
      {"<</A 1>> again", Dict({{"A", Int(1)}, {"Z", Cos::NewNull()}})},
      {"<</A 2>>", Dict({{"A", Int(2)}})},
      {"<</B 1>>", Dict({{"B", Int(1)}})},
      {"indirect 9", shared},
      {"indirect 9 again", Int(9, true)},
      {"indirect 9 of the other document", Int(9, true, other)},
      {"stream", kestrel::test::NewStream(doc, "s")},
  };
  // Only the sign of ObjCompare has a meaning, so orders are reduced to -1, 0 or 1 before they are
  // compared.
  auto sign = [](ASInt32 v) { return (v > 0) - (v < 0); };
  for (const Value& x : values) {
    for (const Value& y : values) {
      SCOPED_TRACE(std::string(x.what) + " / " + y.what);
      const bool equal = Cos::ObjEqual(x.obj, y.obj) != 0;
      const ASInt32 order = Cos::ObjCompare(x.obj, y.obj);
      // Equality and order must agree on every pair. 1 and 1.0 are not equal, for instance, so the
      // order may not answer 0 for them although it goes by numeric value.
      EXPECT_EQ(equal, order == 0);
      EXPECT_EQ(sign(order), -sign(Cos::ObjCompare(y.obj, x.obj)));
      // One direction only: equal values need equal hashes, while different values may share one.
      // This is what makes 0.0 and -0.0, or (a) with and without the hex flag, hash alike.
      if (equal) {
        EXPECT_EQ(Cos::ObjHash(x.obj), Cos::ObjHash(y.obj));
      }
      for (const Value& z : values) {  // a total order
        // If x comes before y and y before z, then x must come before z; a sort relies on that.
        if (order < 0 && Cos::ObjCompare(y.obj, z.obj) < 0) {
          EXPECT_LT(Cos::ObjCompare(x.obj, z.obj), 0) << z.what;
        }
      }
    }
  }
  auto equal = [&](std::size_t i, std::size_t j) { return Cos::ObjEqual(values[i].obj, values[j].obj) != 0; };
  EXPECT_TRUE(equal(1, 2));    // values, not identity
  EXPECT_TRUE(equal(1, 3));    // in either document
  EXPECT_FALSE(equal(1, 6));   // an integer is no real
  EXPECT_TRUE(equal(7, 8));    // -0 is 0
  EXPECT_TRUE(equal(14, 15));  // the hex flag is not the value
  EXPECT_TRUE(equal(18, 19));
  EXPECT_TRUE(equal(22, 23));   // the same reference
  EXPECT_TRUE(equal(25, 26));   // a null entry is no entry
  EXPECT_FALSE(equal(29, 30));  // an indirect object is only itself
  EXPECT_FALSE(equal(29, 31));
  EXPECT_LT(Cos::ObjCompare(values[0].obj, values[1].obj), 0);    // null first
  EXPECT_LT(Cos::ObjCompare(values[5].obj, values[1].obj), 0);    // numbers by value
  EXPECT_LT(Cos::ObjCompare(values[28].obj, values[29].obj), 0);  // direct before indirect
}

TEST_F(CosObjects, CopiesWithinADocument) {
  const CosObj referenced = Int(7, true);
  // `source` holds both kinds of content, a reference and a direct array, because a copy within
  // one document shares the first and duplicates the second.
  const CosObj source = Dict({{"Ref", referenced}, {"Inner", Array({Int(1), Str("s")})}}, true);
  struct Case {
    ASUns8 flag;
    bool indirect;
  };
  for (Case c : {Case{0, false}, Case{1, true}}) {
    SCOPED_TRACE(int(c.flag));
    const CosObj copy = Cos::ObjCopy(source, doc, c.flag);
    EXPECT_EQ(Cos::ObjIsIndirect(copy) != 0, c.indirect);
    EXPECT_EQ(Cos::ObjGetDoc(copy), doc);
    // The texts can match to the letter because the reference keeps its object number within the
    // same document.
    EXPECT_EQ(Text(copy), Text(source));
    EXPECT_EQ(Cos::DictGetByText(copy, "Ref"), referenced);  // the same object referred to
    // The direct contents are the copy's own.
    Cos::ArrayPut(Cos::DictGetByText(copy, "Inner"), 0, Int(2));
    // The copy's first item has just become 2; a source that still reads 1 proves that the arrays
    // are separate.
    EXPECT_EQ(Cos::IntegerValue(Cos::ArrayGet(Cos::DictGetByText(source, "Inner"), 0)), 1);
  }
  const CosObj hex = Str("h");
  Cos::StringSetHex(hex, 1);
  // Equality ignores the hex flag, so comparing copy and original would not notice its loss; it
  // has to be asked for directly.
  EXPECT_TRUE(Cos::StringIsHex(Cos::ObjCopy(hex, doc, 0)));
  EXPECT_TRUE(Cos::StringIsHex(Cos::ObjCopy(hex, doc, 1)));
  // A stream is always copied as a stream, data and dictionary.
  const CosObj stream = kestrel::test::NewStream(doc, "stream data");
  const CosObj streamCopy = Cos::ObjCopy(stream, doc, 0);
  EXPECT_TRUE(Cos::ObjIsIndirect(streamCopy));
  // Same data and dictionary, yet not equal: an indirect object equals only itself.
  EXPECT_FALSE(Cos::ObjEqual(streamCopy, stream));
  EXPECT_EQ(kestrel::test::StreamData(streamCopy), "stream data");
}

TEST_F(CosObjects, CopiesIntoAnotherDocument) {
  // The source: a cycle (Self), a reference shared twice, a hex string
  // inside, a stream.
  const CosObj shared = Dict({{"V", Int(1)}}, true);
  const CosObj hex = Str("x");
  Cos::StringSetHex(hex, 1);
  const CosObj source =
      Dict({{"A", shared}, {"B", Array({shared, hex})}, {"S", kestrel::test::NewStream(doc, "d")}}, true);
  // Can only be added once `source` exists, and works only because `source` is indirect: the entry
  // is a reference, where a direct dictionary put into itself raises kErrCosCycle.
  Cos::DictPutByText(source, "Self", source);
  const long sourceHandles = kestrel::test::LiveCosHandles(doc);

  for (ASUns8 flag : {0, 1}) {
    SCOPED_TRACE(int(flag));
    const CosObj copy = Cos::ObjCopy(source, other, flag);
    EXPECT_EQ(Cos::ObjGetDoc(copy), other);
    EXPECT_EQ(Cos::ObjIsIndirect(copy) != 0, flag != 0);
    const CosObj a = Cos::DictGetByText(copy, "A");
    EXPECT_EQ(Cos::ObjGetDoc(a), other);
    // `shared` is reached through both A and B. One handle for both shows that the copy keeps
    // track of what it has already copied and does not make a second object.
    EXPECT_EQ(a, Cos::ArrayGet(Cos::DictGetByText(copy, "B"), 0));  // copied once
    EXPECT_EQ(Text(a), "<< /V 1 >>");
    EXPECT_TRUE(Cos::StringIsHex(Cos::ArrayGet(Cos::DictGetByText(copy, "B"), 1)));
    const CosObj stream = Cos::DictGetByText(copy, "S");
    EXPECT_EQ(Cos::ObjGetDoc(stream), other);
    EXPECT_EQ(kestrel::test::StreamData(stream), "d");
    const CosObj self = Cos::DictGetByText(copy, "Self");
    EXPECT_EQ(Cos::ObjGetDoc(self), other);
    // With flag 1 the copy is itself indirect, so Self can refer to it. With flag 0 the copy is
    // direct and nothing can refer to it, so Self leads to a further, indirect copy of the source,
    // which shares the same copy of A.
    if (flag != 0) {
      EXPECT_EQ(self, copy);  // the cycle closes on the copy
    } else {
      EXPECT_TRUE(Cos::ObjIsIndirect(self));  // a copy of the source, as it was referred to
      EXPECT_EQ(Cos::DictGetByText(self, "A"), a);
    }
  }
  EXPECT_EQ(kestrel::test::LiveCosHandles(doc), sourceHandles);  // the source is only read
  EXPECT_EQ(ErrorOf([&] { Cos::ObjCopy(source, nullptr, 0); }), kErrBadParameter);
}

TEST_F(CosObjects, NestingBeyondTheLimitRaisesInsteadOfOverflowing) {
  // Makes depth + 1 arrays, each holding the next as a direct item, and returns the outermost.
  // Direct nesting is what counts here, as nothing breaks the walk.
  auto nest = [&](int depth) {
    CosObj top = Cos::NewArray(doc, 0, 1);
    CosObj inner = top;
    for (int i = 0; i < depth; ++i) {
      const CosObj next = Cos::NewArray(doc, 0, 1);
      Cos::ArrayPut(inner, 0, next);
      inner = next;
    }
    return top;
  };
  // Two separate chains of the same shape, so that comparing them has to go all the way down
  // instead of stopping at identity.
  const CosObj deep = nest(600);
  const CosObj deepToo = nest(600);
  EXPECT_EQ(ErrorOf([&] { Cos::ObjCopy(deep, other, 0); }), kErrCosTooDeep);
  // A copy that fails half-way leaves nothing reserved in the target.
  const CosObj holder = Dict({{"Ref", Dict({}, true)}, {"Deep", deep}}, true);
  EXPECT_EQ(ErrorOf([&] { Cos::ObjCopy(holder, other, 1); }), kErrCosTooDeep);
  EXPECT_EQ(kestrel::test::ReservedObjects(other), 0);
  EXPECT_EQ(ErrorOf([&] { Cos::ObjEqual(deep, deepToo); }), kErrCosTooDeep);
  EXPECT_TRUE(Cos::ObjEqual(deep, deep));  // the same object needs no walk
  // Hashing does not raise at a depth where comparing does, and still gives equal hashes for the
  // same shape.
  EXPECT_EQ(Cos::ObjHash(deep), Cos::ObjHash(deepToo));
  const CosObj shallow = nest(100);
  // A depth of 100 lies within the limit for both slots, so the refusals above come from depth and
  // not from nesting as such.
  EXPECT_TRUE(Cos::ObjEqual(Cos::ObjCopy(shallow, other, 0), shallow));
}

TEST_F(CosObjects, BadInputRaisesAClearError) {
  const CosObj array = Array({Int(1)});
  const CosObj inner = Array({});
  // Index 1 is the length, so this appends. `array` now has two items, which makes index 2 the one
  // at the length in the table below and index 3 the first that a put refuses.
  Cos::ArrayPut(array, 1, inner);
  const CosObj dict = Dict({});
  const CosObj name = Name("N");
  const CosObj foreign = Int(1, false, other);
  const float infinity = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::function<void()> call;
    ASErrorCode code;
  };
  // The calls are kept as functions, so nothing runs until the loop hands each one to ErrorOf,
  // where the frame turns its error into a code.
  const Case cases[] = {
      {"integer of a name", [&] { Cos::IntegerValue(name); }, kErrCosWrongType},
      {"real of a name", [&] { Cos::RealValue(name); }, kErrCosWrongType},
      {"boolean of the null object", [&] { Cos::BooleanValue(Cos::NewNull()); }, kErrCosWrongType},
      {"bytes of a name", [&] { Cos::StringBytes(name, nullptr); }, kErrCosWrongType},
      {"name of a string", [&] { Cos::NameValue(Str("s"), nullptr); }, kErrCosWrongType},
      {"array read of a dictionary", [&] { Cos::ArrayGet(dict, 0); }, kErrCosWrongType},
      {"dictionary read of an array", [&] { Cos::DictGetByText(array, "K"); }, kErrCosWrongType},
      {"key that is no name", [&] { Cos::DictGet(dict, Int(1)); }, kErrCosWrongType},
      {"null key object", [&] { Cos::DictPut(dict, Cos::NewNull(), Int(1)); }, kErrCosWrongType},
      {"value of another document", [&] { Cos::ArrayPut(array, 0, foreign); }, kErrCosOtherDocument},
      {"entry of another document", [&] { Cos::DictPutByText(dict, "K", foreign); }, kErrCosOtherDocument},
      {"index -1", [&] { Cos::ArrayGet(array, -1); }, kErrCosRange},
      {"index at the length", [&] { Cos::ArrayGet(array, 2); }, kErrCosRange},
      {"put past the length", [&] { Cos::ArrayPut(array, 3, Int(1)); }, kErrCosRange},
      {"insert past the length", [&] { Cos::ArrayInsert(array, 3, Int(1)); }, kErrCosRange},
      {"remove at the length", [&] { Cos::ArrayRemoveAt(array, 2); }, kErrCosRange},
      {"array into itself", [&] { Cos::ArrayPut(array, 0, array); }, kErrCosCycle},
      {"array into what it holds", [&] { Cos::ArrayPut(inner, 0, array); }, kErrCosCycle},
      {"dictionary into itself", [&] { Cos::DictPutByText(dict, "Me", dict); }, kErrCosCycle},
      {"null key text", [&] { Cos::DictGetByText(dict, nullptr); }, kErrBadParameter},
      {"null name text", [&] { Cos::NewName(doc, 0, nullptr); }, kErrBadParameter},
      {"null atom", [&] { Cos::DictGetByAtom(dict, ASAtomNull); }, kErrBadParameter},
      {"unknown atom", [&] { Cos::NewNameFromAtom(doc, 0, 0xFFFFFF0u); }, kErrBadParameter},
      {"negative byte count", [&] { Cos::NewString(doc, 0, "a", -1); }, kErrBadParameter},
      {"bytes missing", [&] { Cos::NewString(doc, 0, nullptr, 3); }, kErrBadParameter},
      {"infinite real", [&] { Cos::NewReal(doc, 0, infinity); }, kErrBadParameter},
      {"real that is no number", [&] { Cos::NewReal(doc, 0, std::nanf("")); }, kErrBadParameter},
      {"no document", [&] { Cos::NewInteger(nullptr, 0, 1); }, kErrBadParameter},
      {"unknown document", [&] { Cos::NewDict(reinterpret_cast<CosDoc>(0x7FFFFFF0), 0, 1); }, kErrBadParameter},
  };
  // All the cases share `array` and `dict`, so a single comparison after the loop shows whether
  // any refused call had already changed something.
  const std::string before = Text(array) + Text(dict);
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.call), c.code) << c.what;
  EXPECT_EQ(Text(array) + Text(dict), before);  // nothing was changed on the way
  // An indirect container may refer to itself.
  const CosObj self = Cos::NewArray(doc, 1, 1);
  // The same put raises kErrCosCycle for the direct array in the table; here the item is stored as
  // a reference, so no object contains itself.
  Cos::ArrayPut(self, 0, self);
  EXPECT_EQ(Cos::ArrayGet(self, 0), self);
  // The slots take injected faults like every other.
  kestrel::test::RaiseAtNextCall("Cos", 0x1c, kErrNoMemory);
  EXPECT_EQ(ErrorOf([&] { Cos::NewInteger(doc, 0, 1); }), kErrNoMemory);
}

}  // namespace
}  // namespace kestrel
