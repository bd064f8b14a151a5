/*
 * Calls the exported vector functions through raw handles and checks both outcomes of a call: its
 * result, and the exception it may leave pending in the host. A failing export still returns, with
 * null or zero, so a test claims the error with host::ExpectPending before it goes on. Vectors are
 * made, filled and freed through the exports themselves. The fixture installs the host before a
 * test and afterwards requires that nothing is pending, so an error that no check claimed fails
 * the test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "model/interop/GeometryExports.h"
#include "model/interop/VectorExports.h"
#include "tests/host/Host.h"

namespace {

using host::Kind;

class VectorExports : public ::testing::Test {
 protected:
  void SetUp() override { host::Install(); }
  void TearDown() override { EXPECT_TRUE(host::NoPending()); }

  // Fills the vector through the Add export, one element at a time. The caller owns the handle and
  // frees it with CSharp_delete_DoubleVector.
  static DoubleVectorNative* Doubles(std::initializer_list<double> values) {
    DoubleVectorNative* v = CSharp_new_DoubleVector__SWIG_0();
    for (double d : values) CSharp_DoubleVector_Add(v, d);
    return v;
  }
  // Reads through getitem with indexes below the size, so it leaves no error pending. The size is
  // unsigned while getitem takes a signed index, hence the cast.
  static std::vector<double> Contents(DoubleVectorNative* v) {
    std::vector<double> out;
    for (std::uint32_t i = 0; i < CSharp_DoubleVector_size(v); ++i) out.push_back(CSharp_DoubleVector_getitem(v, static_cast<int>(i)));
    return out;
  }
  // An index error has no message at all (null, not empty), only the name
  // of its parameter.
  static void ExpectOutOfRange(const char* param) {
    // The text comparison takes "" for the message, so the null message is asserted separately
    // through the record that ExpectPending returns.
    EXPECT_TRUE(host::ExpectPending(Kind::ArgumentOutOfRange, "", std::optional<std::string>(param)).nullMessage);
  }
  // Here the parameter name is present but empty. The null handle test below passes an optional
  // without a value instead, which is a different expectation.
  static void ExpectInvalidRange() { host::ExpectPending(Kind::Argument, "invalid range", std::optional<std::string>("")); }
};

TEST_F(VectorExports, RangesAtAndPastTheirBounds) {
  DoubleVectorNative* v = Doubles({1, 2, 3});
  const std::vector<double> original{1, 2, 3};

  // An index equal to the size is valid for a count of zero: 3 + 0 does not pass 3, and a new
  // empty vector comes back. Index 4 fails even with nothing to copy, because 4 + 0 passes 3.
  DoubleVectorNative* empty = CSharp_DoubleVector_GetRange(v, 3, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(CSharp_DoubleVector_size(empty), 0u);
  EXPECT_EQ(CSharp_DoubleVector_GetRange(v, 4, 0), nullptr);
  ExpectInvalidRange();
  // A negative argument is reported under its own name, as an index error and not as an invalid
  // range.
  EXPECT_EQ(CSharp_DoubleVector_GetRange(v, 0, -1), nullptr);
  ExpectOutOfRange("count");
  EXPECT_EQ(CSharp_DoubleVector_GetRange(v, -1, 1), nullptr);
  ExpectOutOfRange("index");
  DoubleVectorNative* middle = CSharp_DoubleVector_GetRange(v, 1, 2);
  EXPECT_EQ(Contents(middle), (std::vector<double>{2, 3}));

  // Index and count are both valid by themselves. In 32 signed bits 1 + 2147483647 would become
  // negative and seem to lie below the size of 3.
  CSharp_DoubleVector_RemoveRange(v, 1, INT_MAX);  // the sum must not wrap
  ExpectInvalidRange();
  CSharp_DoubleVector_Reverse__SWIG_1(v, 2, 2);
  ExpectInvalidRange();
  // Insert takes an index up to the size, here 3, so 4 is the first bad one. RemoveAt needs an
  // existing element, so 3 already fails there.
  CSharp_DoubleVector_Insert(v, 4, 9);
  ExpectOutOfRange("index");
  // Two elements from index 2 would end at 4, past the size of 3. SetRange overwrites elements and
  // does not extend the vector.
  CSharp_DoubleVector_SetRange(v, 2, middle);  // would grow: an index error, not a range error
  ExpectOutOfRange("index");
  CSharp_DoubleVector_SetRange(v, 3, empty);  // nothing
  CSharp_DoubleVector_RemoveAt(v, 3);
  ExpectOutOfRange("index");
  CSharp_DoubleVector_setitem(v, -1, 0);
  ExpectOutOfRange("index");
  // The 0.0 is just the return value of a failed call. A stored zero looks the same, so the
  // pending error is what tells them apart.
  EXPECT_EQ(CSharp_DoubleVector_getitem(v, -1), 0.0);
  ExpectOutOfRange("index");
  EXPECT_EQ(Contents(v), original);  // nothing above changed it

  // The steps give {1, 2, 3, 4}, then {2, 3, 1, 2, 3, 4}, and reversing the first two gives {3, 2,
  // 1, 2, 3, 4}.
  CSharp_DoubleVector_Insert(v, 3, 4);  // at the size: appends
  CSharp_DoubleVector_InsertRange(v, 0, middle);
  CSharp_DoubleVector_Reverse__SWIG_1(v, 0, 2);
  EXPECT_EQ(Contents(v), (std::vector<double>{3, 2, 1, 2, 3, 4}));
  // Removing three elements from index 1 leaves {3, 3, 4}, and overwriting the last two with {2,
  // 3} gives {3, 2, 3}. Adding the vector to itself must append the three old elements once, even
  // if growing moves the storage being read.
  CSharp_DoubleVector_RemoveRange(v, 1, 3);
  CSharp_DoubleVector_SetRange(v, 1, middle);
  CSharp_DoubleVector_AddRange(v, v);  // a vector added to itself
  EXPECT_EQ(Contents(v), (std::vector<double>{3, 2, 3, 3, 2, 3}));

  DoubleVectorNative* none = CSharp_DoubleVector_Repeat(7, 0);
  EXPECT_EQ(CSharp_DoubleVector_size(none), 0u);
  EXPECT_EQ(CSharp_DoubleVector_Repeat(7, -1), nullptr);
  ExpectOutOfRange("count");
  EXPECT_EQ(CSharp_new_DoubleVector__SWIG_1(-1), nullptr);
  ExpectOutOfRange("capacity");
  // With a capacity of zero there is no storage and the base is null, without an error. After the
  // resize the base is the address of the first element.
  DoubleVectorNative* reserved = CSharp_new_DoubleVector__SWIG_1(0);
  EXPECT_EQ(CSharp_DoubleVector_getBase(reserved), nullptr);
  CSharp_DoubleVector_reserve(reserved, 10);
  EXPECT_EQ(CSharp_DoubleVector_capacity(reserved), 10u);
  CSharp_DoubleVector_resize(reserved, 2);
  EXPECT_EQ(CSharp_DoubleVector_getBase(reserved), &(*reserved)[0]);
  // The refused reserve must leave the vector usable: it is cleared next and still has its
  // capacity of 10.
  CSharp_DoubleVector_reserve(reserved, 0xFFFFFFFFu);
  host::ExpectPending(Kind::IndexOutOfRange, "vector<T> too long");
  CSharp_DoubleVector_Clear(reserved);
  EXPECT_EQ(CSharp_DoubleVector_capacity(reserved), 10u);  // the capacity stays

  // The results of GetRange and Repeat are vectors of their own and need deleting like the ones
  // made directly.
  for (DoubleVectorNative* d : {v, empty, middle, none, reserved}) CSharp_delete_DoubleVector(d);
}

// Every kind of vector reports its index errors alike.
TEST_F(VectorExports, IndexErrorsOfEveryKindCarryOnlyTheParameterName) {
  // Each vector gets one element, so 1 is the first bad index for reading or removing, and 2 the
  // first bad one for inserting.
  StringVectorNative* strings = CSharp_new_StringVector__SWIG_0();
  PointVectorNative* points = CSharp_new_PointVector__SWIG_0();
  BooleanVectorNative* flags = CSharp_new_BooleanVector__SWIG_0();
  Int32VectorNative* ints = CSharp_new_Int32Vector__SWIG_0();
  const host::Bstr text(u"x");
  kestrel::CPoint point(1, 2);
  CSharp_StringVector_Add(strings, text);
  CSharp_PointVector_Add(points, &point);
  CSharp_BooleanVector_Add(flags, 1);
  CSharp_Int32Vector_Add(ints, 1);
  // One failing call with the parameter its error must name. The calls capture the vectors and
  // values by reference, so the cases must run before the vectors are deleted.
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* param;
  } cases[] = {
      {"string getitem", [&] { host::TakeBstr(CSharp_StringVector_getitem(strings, 1)); }, "index"},
      {"string setitem", [&] { CSharp_StringVector_setitem(strings, -1, text); }, "index"},
      {"string Insert", [&] { CSharp_StringVector_Insert(strings, 2, text); }, "index"},
      {"string Repeat", [&] { CSharp_StringVector_Repeat(text, -1); }, "count"},
      {"point getitemcopy", [&] { CSharp_PointVector_getitemcopy(points, 1); }, "index"},
      {"point RemoveAt", [&] { CSharp_PointVector_RemoveAt(points, 1); }, "index"},
      {"point SetRange", [&] { CSharp_PointVector_SetRange(points, -1, points); }, "index"},
      {"point capacity", [&] { CSharp_new_PointVector__SWIG_1(-1); }, "capacity"},
      {"flag getitem", [&] { CSharp_BooleanVector_getitem(flags, 1); }, "index"},
      {"flag RemoveRange", [&] { CSharp_BooleanVector_RemoveRange(flags, 0, -1); }, "count"},
      {"integer InsertRange", [&] { CSharp_Int32Vector_InsertRange(ints, 2, ints); }, "index"},
      {"integer Reverse", [&] { CSharp_Int32Vector_Reverse__SWIG_1(ints, -1, 0); }, "index"},
      {"integer GetRange", [&] { CSharp_Int32Vector_GetRange(ints, 0, -1); }, "count"},
  };
  // The error is claimed before the next case runs, so a wrong one is reported under the label of
  // the call that raised it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.call();
    ExpectOutOfRange(c.param);
  }
  EXPECT_EQ(CSharp_StringVector_size(strings), 1u);
  EXPECT_EQ(CSharp_PointVector_size(points), 1u);
  CSharp_delete_StringVector(strings);
  CSharp_delete_PointVector(points);
  CSharp_delete_BooleanVector(flags);
  CSharp_delete_Int32Vector(ints);
}

// Null errors come in three forms: a null handle is a failed dereference, a null reference
// argument is a null type, and a null string has a text of its own. The type spellings are
// compared literally, spaces included.
TEST_F(VectorExports, NullHandlesSpellTheirTypes) {
  CSharp_DoubleVector_Add(nullptr, 1);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null std::vector<double > *", std::optional<std::string>());
  // The message says const because size only reads its vector. The call still returns, with zero.
  EXPECT_EQ(CSharp_PageRangeVector_size(nullptr), 0u);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null std::vector<_t_PDPageRange > const *");
  CSharp_Int32Vector_getitem(nullptr, 0);
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null std::vector<long > *");
  CSharp_ByteVector_Clear(nullptr);  // the byte vector checks its handle too
  host::ExpectPending(Kind::ArgumentNull, "Attempt to dereference null std::vector<unsigned char > *");

  DoubleVectorNative* d = CSharp_new_DoubleVector__SWIG_0();
  CSharp_DoubleVector_AddRange(d, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "std::vector<double > const & type is null");
  CSharp_delete_DoubleVector(d);

  PointVectorNative* points = CSharp_new_PointVector__SWIG_0();
  CSharp_PointVector_Add(points, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "std::vector<CPoint >::value_type const & type is null");
  // Index 5 is wrong too, since the vector is empty, so the kind of error shows which check ran
  // first.
  CSharp_PointVector_setitem(points, 5, nullptr);  // the element is tested before the index
  host::ExpectPending(Kind::ArgumentNull, "std::vector<CPoint >::value_type const & type is null");
  EXPECT_EQ(CSharp_PointVector_size(points), 0u);
  CSharp_delete_PointVector(points);

  StringVectorNative* strings = CSharp_new_StringVector__SWIG_0();
  CSharp_StringVector_Add(strings, nullptr);
  host::ExpectPending(Kind::ArgumentNull, "null string");
  EXPECT_EQ(CSharp_StringVector_size(strings), 0u);
  host::Bstr empty(u"");
  host::Bstr text(u"\u4E2D\u6587");
  CSharp_StringVector_Add(strings, empty);
  CSharp_StringVector_Add(strings, text);
  win::BSTR first = CSharp_StringVector_getitem(strings, 0);
  ASSERT_NE(first, nullptr);  // an empty BSTR, not null
  EXPECT_EQ(host::TakeBstr(first), u"");
  EXPECT_EQ(host::TakeBstr(CSharp_StringVector_getitemcopy(strings, 1)), u"\u4E2D\u6587");
  CSharp_delete_StringVector(strings);
}

TEST_F(VectorExports, FlagsBytesAndRecords) {
  BooleanVectorNative* flags = CSharp_new_BooleanVector__SWIG_0();
  // Flag capacity comes in steps of 32: reserving 1 gives 32, and 40 flags need at least 64.
  CSharp_BooleanVector_reserve(flags, 1);
  EXPECT_EQ(CSharp_BooleanVector_capacity(flags), 32u);
  // A nonzero input counts as true and reads back as exactly 1, so the 2 is not kept.
  CSharp_BooleanVector_Add(flags, 2);
  CSharp_BooleanVector_Add(flags, 0);
  EXPECT_EQ(CSharp_BooleanVector_getitem(flags, 0), 1u);
  EXPECT_EQ(CSharp_BooleanVector_getitem(flags, 1), 0u);
  CSharp_BooleanVector_resize(flags, 40);
  EXPECT_GE(CSharp_BooleanVector_capacity(flags), 40u);
  EXPECT_EQ(CSharp_BooleanVector_capacity(flags) % 32, 0u);
  // Null comes with an error here, unlike the null base of a double vector that merely has no
  // storage.
  EXPECT_EQ(CSharp_BooleanVector_getBase(flags), nullptr);
  host::ExpectPending(Kind::Application, "can't get a base address for a bool vector");
  CSharp_delete_BooleanVector(flags);

  ByteVectorNative* bytes = CSharp_new_ByteVector__SWIG_0();
  CSharp_ByteVector_Add(bytes, 0x1FF);  // the low eight bits
  EXPECT_EQ(CSharp_ByteVector_getitem(bytes, 0), 0xFF);
  CSharp_delete_ByteVector(bytes);

  PointVectorNative* points = CSharp_new_PointVector__SWIG_0();
  kestrel::CPoint p(1, 2);
  CSharp_PointVector_Add(points, &p);
  p.H = 99;  // the vector keeps its own copy
  // getitem allocates a new point on each call, and the caller must delete it. That is why the
  // three reads below have three deletes.
  kestrel::CPoint* out = CSharp_PointVector_getitem(points, 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->H, 1);
  CSharp_delete_Point(out);  // a copy: the element stays
  // Growing fills the new element with zeros and keeps the old one, whose V is still 2.
  CSharp_PointVector_resize(points, 2);
  kestrel::CPoint* grown = CSharp_PointVector_getitem(points, 1);
  EXPECT_EQ(grown->H, 0);
  CSharp_delete_Point(grown);
  kestrel::CPoint* again = CSharp_PointVector_getitem(points, 0);
  EXPECT_EQ(again->V, 2);
  CSharp_delete_Point(again);
  CSharp_delete_PointVector(points);

  PageRangeVectorNative* ranges = CSharp_new_PageRangeVector__SWIG_0();
  // The range made by resize is zeroed as well. The one returned is again the caller's, freed here
  // with plain delete.
  CSharp_PageRangeVector_resize(ranges, 1);
  kestrel::PDPageRange* range = CSharp_PageRangeVector_getitem(ranges, 0);
  EXPECT_EQ(range->PageSpec, 0);
  delete range;
  CSharp_delete_PageRangeVector(ranges);
}

}  // namespace
