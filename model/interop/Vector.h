// The vector classes: growable arrays that cross the boundary with list
// operations. Each class is one instance of VectorOps over its element
// traits; KESTREL_VECTOR_EXPORTS makes its 23 exports.
#pragma once

#include <boost/shared_ptr.hpp>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "model/interop/Export.h"

namespace kestrel::interop {

// The largest element count of a vector that .NET can still index.
inline constexpr std::size_t kMaxVectorSize = INT32_MAX;

// Flags packed 32 to a storage word; capacity is counted in flags.
class BoolVector {
 public:
  // The number of flags in use. It stays at or below capacity(), because insert and resize both
  // call Grow before they lengthen bits_.
  std::size_t size() const { return bits_.size(); }
  // Computed from words_ rather than from bits_.capacity(), whose rounding is up to the standard
  // library. The reported figure is therefore a multiple of 32 on every platform.
  std::size_t capacity() const { return words_ * 32; }
  // Only ever enlarges: a request for no more words than are already held does nothing, so
  // capacity never shrinks.
  void reserveWords(std::size_t words) {
    if (words > words_) {
      // The allocation comes before the count is updated. If it throws, words_ still describes the
      // storage that is really there.
      bits_.reserve(words * 32);
      words_ = words;
    }
  }
  // No bounds check here or in the other members that take a position. VectorOps validates indexes
  // and ranges before it reaches them.
  bool get(std::size_t i) const { return bits_[i]; }
  void set(std::size_t i, bool value) { bits_[i] = value; }
  // Inserts n flags before position i; i equal to size() appends. The source is a plain bool array
  // because packed flags cannot be pointed at.
  void insert(std::size_t i, const bool* first, std::size_t n) {
    // Grow runs first so that words_ already covers the new size. Without it bits_ would enlarge
    // itself unnoticed, and capacity() could report less than size().
    Grow(size() + n);
    bits_.insert(bits_.begin() + static_cast<std::ptrdiff_t>(i), first, first + n);
  }
  // Removes the half-open range from i to i + n, so n = 0 removes nothing. words_ is left alone
  // and the capacity stays as it was.
  void erase(std::size_t i, std::size_t n) {
    bits_.erase(bits_.begin() + static_cast<std::ptrdiff_t>(i), bits_.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  void reverse(std::size_t i, std::size_t n) {
    std::reverse(bits_.begin() + static_cast<std::ptrdiff_t>(i), bits_.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  // New flags start as false. When n is smaller than the current size, Grow has nothing to do and
  // the flags at the end are dropped while the capacity remains.
  void resize(std::size_t n) {
    Grow(n);
    bits_.resize(n, false);
  }
  // Keeps words_, so a cleared vector can be refilled up to its old capacity without another
  // reservation.
  void clear() { bits_.clear(); }

 private:
  // Like the standard vector: at least double the storage when it runs out.
  void Grow(std::size_t n) {
    // Rounds the need up to whole words and takes the larger of that and twice the present count.
    // From empty, 33 flags need (33 + 31) / 32 = 2 words, a capacity of 64. The 65th flag then
    // needs 3 words, but doubling gives 4, a capacity of 128.
    if (n > capacity()) reserveWords(std::max((n + 31) / 32, words_ * 2));
  }
  // The flags themselves; its length is the size of the vector.
  std::vector<bool> bits_;
  // Storage words reserved so far, counted apart from bits_. Change it only through reserveWords,
  // which keeps the two in step.
  std::size_t words_ = 0;
};

// Element storage: std::vector for everything but flags.
template <class E>
struct Storage {
  using Type = std::vector<E>;
  // The static functions from here on are the whole interface that VectorOps uses. An operation
  // added to one version of Storage is needed in the other as well if VectorOps is to call it for
  // flags too.
  static std::size_t Size(const Type& v) { return v.size(); }
  static std::size_t Capacity(const Type& v) { return v.capacity(); }
  // Gives a copy, not a reference, so the result stays valid when the vector is changed or freed
  // afterwards.
  static E Get(const Type& v, std::size_t i) { return v[i]; }
  static void Set(Type& v, std::size_t i, const E& e) { v[i] = e; }
  // first must not point into v: the standard range insert forbids a source inside the container
  // it changes. VectorOps keeps to this by inserting from separate copies or from single values
  // made outside the vector.
  static void Insert(Type& v, std::size_t i, const E* first, std::size_t n) {
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(i), first, first + n);
  }
  static void Erase(Type& v, std::size_t i, std::size_t n) {
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(i), v.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  static void Reverse(Type& v, std::size_t i, std::size_t n) {
    std::reverse(v.begin() + static_cast<std::ptrdiff_t>(i), v.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  static void Reserve(Type& v, std::size_t n) { v.reserve(n); }
  // Elements added by growth are value-initialised: zero for numbers, empty for strings, and a
  // null pointer for a boost::shared_ptr.
  static void Resize(Type& v, std::size_t n) { v.resize(n); }
  static void Clear(Type& v) { v.clear(); }
  // The address is good only until the storage is reallocated. For an empty vector it may or may
  // not be null, and it must not be dereferenced.
  static void* Base(Type& v) { return v.data(); }
  // A full copy of the elements, which callers can read while they change v itself.
  static std::vector<E> Elements(const Type& v) { return v; }
};

// The same interface over BoolVector. Flags need a version of their own because their storage
// counts capacity in words, takes its input from a bool array and has no element addresses to give
// out.
template <>
struct Storage<bool> {
  using Type = BoolVector;
  static std::size_t Size(const Type& v) { return v.size(); }
  static std::size_t Capacity(const Type& v) { return v.capacity(); }
  static bool Get(const Type& v, std::size_t i) { return v.get(i); }
  static void Set(Type& v, std::size_t i, bool e) { v.set(i, e); }
  static void Insert(Type& v, std::size_t i, const bool* first, std::size_t n) { v.insert(i, first, n); }
  static void Erase(Type& v, std::size_t i, std::size_t n) { v.erase(i, n); }
  static void Reverse(Type& v, std::size_t i, std::size_t n) { v.reverse(i, n); }
  // Turns a number of flags into words, rounding up: 33 flags give 2 words, so the capacity
  // becomes 64 rather than 33.
  static void Reserve(Type& v, std::size_t n) { v.reserveWords((n + 31) / 32); }
  static void Resize(Type& v, std::size_t n) { v.resize(n); }
  static void Clear(Type& v) { v.clear(); }
  // Packed flags share storage words, so no bool exists in memory for a pointer to refer to. The
  // call fails whatever the vector holds, even when it is empty.
  static void* Base(Type&) { throw std::runtime_error("can't get a base address for a bool vector"); }
  // Unpacks into a standard vector so that InsertAll and SetRange can treat flags like any other
  // element type.
  static std::vector<bool> Elements(const Type& v) {
    std::vector<bool> out(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) out[i] = v.get(i);
    return out;
  }
};

// The operations of one vector class. Errors are those the vector frame
// turns into .NET exceptions: std::out_of_range named by its parameter, and
// std::invalid_argument "invalid range".
template <class E>
struct VectorOps {
  using S = Storage<E>;
  using Vec = typename S::Type;

  // Accepts an index equal to limit, because an insertion may go just past the last element.
  // Operations that need an existing element make their own, stricter test. The sign is tested
  // first, since a negative index converted to size_t would turn into a huge number.
  static std::size_t CheckIndex(std::int32_t index, std::size_t limit) {
    if (index < 0 || static_cast<std::size_t>(index) > limit) throw std::out_of_range("index");
    return static_cast<std::size_t>(index);
  }
  // The checks of a range: index, then count, then the range itself.
  static void CheckRange(const Vec& v, std::int32_t index, std::int32_t count) {
    if (index < 0) throw std::out_of_range("index");
    if (count < 0) throw std::out_of_range("count");
    const std::int64_t size = static_cast<std::int64_t>(S::Size(v));
    // The sum is taken in 64 bits because index and count can each be as large as INT32_MAX. With
    // 5 elements, index 5 and count 0 pass as an empty range at the end, while index 4 and count 2
    // reach 6 and are refused.
    if (index > size || std::int64_t{index} + count > size) throw std::invalid_argument("invalid range");
  }
  // Callers pass the size they are about to reach, before they touch the storage, so a refused
  // call leaves the vector as it was. Exactly INT32_MAX elements are still allowed.
  static void CheckLength(std::size_t n) {
    if (n > kMaxVectorSize) throw std::length_error("vector<T> too long");
  }
  // Shared by AddRange and InsertRange. The position i must already be checked; the function
  // itself tests only the resulting length.
  static void InsertAll(Vec& v, std::size_t i, const Vec& values) {
    // Without this copy, adding a vector to itself would insert from storage that the insertion is
    // moving. With it, a vector holding 1, 2 that is added to itself becomes 1, 2, 1, 2.
    const std::vector<E> copies = S::Elements(values);  // values may be v itself
    CheckLength(S::Size(v) + copies.size());
    if constexpr (std::is_same_v<E, bool>) {
      // std::vector<bool> is packed and has no data(), so the flags are spread into a real bool
      // array for the insertion. The extra slot keeps the array from having zero length when there
      // are no values.
      std::unique_ptr<bool[]> flags(new bool[copies.size() + 1]);
      for (std::size_t k = 0; k < copies.size(); ++k) flags[k] = copies[k];
      S::Insert(v, i, flags.get(), copies.size());
    } else {
      S::Insert(v, i, copies.data(), copies.size());
    }
  }

  // The caller owns the result, as it does for the other functions here that return a Vec pointer.
  static Vec* New() { return new Vec(); }
  static Vec* NewWithCapacity(std::int32_t capacity) {
    if (capacity < 0) throw std::out_of_range("capacity");
    // Held by a unique_ptr until the reservation has succeeded; if Reserve throws, the new vector
    // is freed instead of leaking.
    auto v = std::make_unique<Vec>();
    Reserve(*v, static_cast<std::uint32_t>(capacity));
    return v.release();
  }
  // Appends by inserting one element at the end, so flags and ordinary elements take the same
  // path. e must not refer to an element of v, because its address becomes the source of a range
  // insert. The exports pass a value that FromIn has just made.
  static void Add(Vec& v, const E& e) {
    CheckLength(S::Size(v) + 1);
    S::Insert(v, S::Size(v), &e, 1);
  }
  static void AddRange(Vec& v, const Vec& values) { InsertAll(v, S::Size(v), values); }
  static void Clear(Vec& v) { S::Clear(v); }
  // Returns a new vector and leaves v alone. Elements are copied as stored: for shared model
  // objects that means the pointer, so both vectors refer to the same object. Clones are made only
  // where elements cross the boundary, in FromIn and ToOut.
  static Vec* GetRange(const Vec& v, std::int32_t index, std::int32_t count) {
    CheckRange(v, index, count);
    auto out = std::make_unique<Vec>();
    // index + k cannot overflow, since CheckRange has established that the whole range lies within
    // the size. Nothing is reserved beforehand, so the new vector grows as elements arrive.
    for (std::int32_t k = 0; k < count; ++k) Add(*out, S::Get(v, static_cast<std::size_t>(index + k)));
    return out.release();
  }
  // An index equal to the size appends. The index is tested before the length, so a bad index is
  // the error reported even when the vector is full. As in Add, e must lie outside v.
  static void Insert(Vec& v, std::int32_t index, const E& e) {
    const std::size_t i = CheckIndex(index, S::Size(v));
    CheckLength(S::Size(v) + 1);
    S::Insert(v, i, &e, 1);
  }
  static void InsertRange(Vec& v, std::int32_t index, const Vec& values) {
    // CheckIndex runs while the arguments are evaluated, so a bad index is reported before any
    // element is copied.
    InsertAll(v, CheckIndex(index, S::Size(v)), values);
  }
  static void RemoveAt(Vec& v, std::int32_t index) {
    // Stricter than CheckIndex: an index equal to the size is refused, because there is no element
    // there to remove. On an empty vector every index fails.
    if (index < 0 || static_cast<std::size_t>(index) >= S::Size(v)) throw std::out_of_range("index");
    S::Erase(v, static_cast<std::size_t>(index), 1);
  }
  // A count of 0 is valid, even at an index equal to the size, and removes nothing.
  static void RemoveRange(Vec& v, std::int32_t index, std::int32_t count) {
    CheckRange(v, index, count);
    S::Erase(v, static_cast<std::size_t>(index), static_cast<std::size_t>(count));
  }
  // A null-free count of 0 gives an empty vector; a negative one is refused before anything is
  // allocated. For shared model objects the one clone made by FromIn is stored count times, so all
  // the elements point to the same object.
  static Vec* Repeat(const E& e, std::int32_t count) {
    if (count < 0) throw std::out_of_range("count");
    auto out = std::make_unique<Vec>();
    // Reserving the full count up front spares the loop below repeated reallocation, and an
    // allocation failure shows before any element is added.
    Reserve(*out, static_cast<std::uint32_t>(count));
    for (std::int32_t k = 0; k < count; ++k) Add(*out, e);
    return out.release();
  }
  // Works on the whole vector without a range check; an empty vector or one with a single element
  // stays as it is.
  static void Reverse(Vec& v) { S::Reverse(v, 0, S::Size(v)); }
  // Reverses count elements in place, starting at index: in 1, 2, 3, 4, index 1 and count 2 give
  // 1, 3, 2, 4.
  static void ReverseRange(Vec& v, std::int32_t index, std::int32_t count) {
    CheckRange(v, index, count);
    S::Reverse(v, static_cast<std::size_t>(index), static_cast<std::size_t>(count));
  }
  // Overwrites existing elements and never lengthens v. Values that run past the end are reported
  // as a bad index, not as an invalid range.
  static void SetRange(Vec& v, std::int32_t index, const Vec& values) {
    if (index < 0) throw std::out_of_range("index");
    const std::vector<E> copies = S::Elements(values);
    // The fit is tested before the first write, so a refused call changes nothing. With 5
    // elements, 2 values fit at index 3, since 3 + 2 = 5, but 3 values would reach 6 and fail. An
    // empty source passes at any index up to the size.
    if (static_cast<std::size_t>(index) + copies.size() > S::Size(v)) throw std::out_of_range("index");
    for (std::size_t k = 0; k < copies.size(); ++k) S::Set(v, static_cast<std::size_t>(index) + k, copies[k]);
  }
  static std::uint32_t Capacity(const Vec& v) {
    // Limited to what 32 bits can return. Growth may reserve more than the number of elements in
    // use, so the capacity is not bound by kMaxVectorSize as the size is.
    return static_cast<std::uint32_t>(std::min<std::size_t>(S::Capacity(v), UINT32_MAX));
  }
  static void* Base(Vec& v) { return S::Base(v); }
  // Returns the element by value. The getitem export hands that copy to ToOut, which therefore
  // does not depend on the vector's storage.
  static E GetItem(const Vec& v, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= S::Size(v)) throw std::out_of_range("index");
    return S::Get(v, static_cast<std::size_t>(index));
  }
  static void Reserve(Vec& v, std::uint32_t n) {
    // Comes first so that a request already covered succeeds without a length check or an
    // allocation. Reserve never reduces the capacity and leaves the size unchanged.
    if (n <= S::Capacity(v)) return;
    CheckLength(n);
    S::Reserve(v, n);
  }
  // Shrinks as well as grows. Unlike Reserve it changes the size, and new slots receive the
  // default element of Storage::Resize.
  static void Resize(Vec& v, std::uint32_t n) {
    CheckLength(n);
    S::Resize(v, n);
  }
  // Replaces an existing element only; an index equal to the size is refused, so appending has to
  // go through Add or Insert.
  static void SetItem(Vec& v, std::int32_t index, const E& e) {
    if (index < 0 || static_cast<std::size_t>(index) >= S::Size(v)) throw std::out_of_range("index");
    S::Set(v, static_cast<std::size_t>(index), e);
  }
  // The cast loses nothing for vectors grown through these operations, as each of them holds the
  // size to kMaxVectorSize.
  static std::uint32_t Size(const Vec& v) { return static_cast<std::uint32_t>(S::Size(v)); }
};

// How elements cross the boundary.
template <class E>
struct PassByValue {  // doubles and integers
  using Elem = E;
  using In = E;
  using Out = E;
  // A number passed by value has no null to refuse, but the exports list a check for every
  // incoming element. The address of a static gives the check a pointer that is never null, and
  // the argument itself is ignored.
  static frame::Check CheckIn(In, const char*) { return {&kPresent, frame::CheckKind::ConstRef, nullptr}; }
  static E FromIn(In value) { return value; }
  static Out ToOut(const E& e) { return e; }
  // Used here for its address alone. A static constexpr member is implicitly inline, so taking
  // that address needs no separate definition.
  static constexpr int kPresent = 0;
};

// Bytes arrive in a 32-bit argument but leave as a single byte, so In and Out differ.
struct PassByte {
  using Elem = unsigned char;
  using In = std::uint32_t;
  using Out = unsigned char;
  static frame::Check CheckIn(In, const char*) { return {&kPresent, frame::CheckKind::ConstRef, nullptr}; }
  // Keeps the low eight bits and drops the rest without an error: 300 is stored as 44.
  static unsigned char FromIn(In value) { return static_cast<unsigned char>(value & 0xFF); }
  static Out ToOut(unsigned char e) { return e; }
  static constexpr int kPresent = 0;
};

// Flags cross as 32-bit integers in both directions, which keeps the size of a C++ bool out of the
// export signatures.
struct PassFlag {
  using Elem = bool;
  using In = std::uint32_t;
  using Out = std::uint32_t;
  static frame::Check CheckIn(In, const char*) { return {&kPresent, frame::CheckKind::ConstRef, nullptr}; }
  // Any nonzero value counts as true. Since ToOut gives only 0 or 1, a 2 that was passed in comes
  // back as 1.
  static bool FromIn(In value) { return value != 0; }
  static Out ToOut(bool e) { return e ? 1 : 0; }
  static constexpr int kPresent = 0;
};

// The one element type that converts through BSTRs, using BstrToWString and WStringToBstr.
struct PassString {
  using Elem = std::u16string;
  using In = win::BSTR;
  using Out = win::BSTR;
  static frame::Check CheckIn(In value, const char*) { return frame::String(value); }
  // Copies the text, so the stored string does not depend on the BSTR after the call.
  static std::u16string FromIn(In value) { return BstrToWString(value); }
  // Allocates a new BSTR on every read, which the receiver must free. WStringToBstr throws
  // std::bad_alloc if that fails.
  static Out ToOut(const std::u16string& e) { return WStringToBstr(e); }
};

// Records and public objects by value: a handle in, a new heap copy out.
template <class E>
struct PassRecord {
  using Elem = E;
  using In = E*;
  using Out = E*;
  static frame::Check CheckIn(In value, const char* valueType) { return frame::ConstRef(value, valueType); }
  // Dereferences the handle, so value must not be null. The exports name CheckIn in the list they
  // give the frame ahead of the body that calls this. The caller keeps its own object.
  static E FromIn(In value) { return *value; }
  // Changes made to the returned copy do not reach the vector; SetItem is needed to store them
  // back.
  static Out ToOut(const E& e) { return new E(e); }
};

// Shared model objects: a clone of the object enters (a null object is
// refused), and a clone of the element leaves through its hand-over; the
// export itself returns null.
template <class Base, std::int32_t (*HandOver)(Base*, std::int32_t)>
struct PassShared {
  using Elem = boost::shared_ptr<Base>;
  using In = Base*;
  using Out = void*;
  static frame::Check CheckIn(In value, const char* valueType) { return frame::ConstRef(value, valueType); }
  // The shared_ptr takes over the clone, while the object passed in stays with its owner. Later
  // changes to that object do not show in the vector. value must not be null, as the clone is made
  // through it.
  static Elem FromIn(In value) { return Elem(value->QM_SWIG_Internal_Clone()); }
  static Out ToOut(const Elem& e) {
    // Each read makes a fresh clone, so the receiver never holds the element itself. A null
    // element, such as Resize leaves in new slots, hands nothing over. The return value is null in
    // both cases and cannot tell them apart.
    if (e) HandOver(e->QM_SWIG_Internal_Clone(), kOwned);
    return nullptr;
  }
};

}  // namespace kestrel::interop

// Joins adjacent string literals, so E must itself be a literal, not a type name: "double" gives
// "std::vector<double >", with the space before the closing bracket.
#define KESTREL_VECTOR_TYPE(E) "std::vector<" E " >"

// The 23 exports of one vector class. Name: the .NET class; Pass: the
// element traits; E: the element type as messages spell it. CheckSelf
// says whether the handle is tested for null.
#define KESTREL_VECTOR_EXPORTS(Name, Pass, E)                                                                        \
  namespace {                                                                                                        \
  using Name##Ops = kestrel::interop::VectorOps<Pass::Elem>;                                                        \
  using Name##Vec = Name##Ops::Vec;                                                                                  \
  constexpr char Name##_type[] = KESTREL_VECTOR_TYPE(E);                                                             \
  constexpr char Name##_value[] = KESTREL_VECTOR_TYPE(E) "::value_type";                                             \
  }                                                                                                                  \
  KESTREL_EXPORT Name##Vec* CSharp_new_##Name##__SWIG_0() {                                                         \
    return kestrel::interop::frame::Vector({}, [] { return Name##Ops::New(); });                                     \
  }                                                                                                                  \
  KESTREL_EXPORT Name##Vec* CSharp_new_##Name##__SWIG_1(std::int32_t capacity) {                                    \
    return kestrel::interop::frame::Vector({}, [&] { return Name##Ops::NewWithCapacity(capacity); });                \
  }                                                                                                                  \
  KESTREL_EXPORT void CSharp_delete_##Name(Name##Vec* self) {                                                       \
    kestrel::interop::frame::Vector({kestrel::interop::frame::Self(self, Name##_type)}, [&] { delete self; });      \
  }                                                                                                                  \
  KESTREL_EXPORT void CSharp_##Name##_Add(Name##Vec* self, Pass::In element) {                                      \
    kestrel::interop::frame::Vector({kestrel::interop::frame::Self(self, Name##_type), Pass::CheckIn(element, Name##_value)}, \
                                    [&] { Name##Ops::Add(*self, Pass::FromIn(element)); });                          \
  }                                                                                                                  \
  KESTREL_EXPORT void CSharp_##Name##_AddRange(Name##Vec* self, Name##Vec* values) {                                \
    kestrel::interop::frame::Vector({kestrel::interop::frame::Self(self, Name##_type),                              \
                                     kestrel::interop::frame::ConstRef(values, Name##_type)},                        \
                                    [&] { Name##Ops::AddRange(*self, *values); });                                   \
  }                                                                                                                  \
  KESTREL_EXPORT void CSharp_##Name##_Clear(Name##Vec* self) {                                                      \
    kestrel::interop::frame::Vector({kestrel::interop::frame::Self(self, Name##_type)}, [&] { Name##Ops::Clear(*self); }); \
  }                                                                                                                  \
  KESTREL_EXPORT Name##Vec* CSharp_##Name##_GetRange(Name##Vec* self, std::int32_t index, std::int32_t count) {    \
    return kestrel::interop::frame::Vector({kestrel::interop::frame::Self(self, Name##_type)},                      \
                                           [&] { return Name##Ops::GetRange(*self, index, count); });                \
  }                                                                                                                  \
  KESTREL_EXPORT void CSharp_##Name##_Insert(Name##Vec* self, std::int32_t index, Pass::In element) {              \
    kestrel::interop::frame::Vector({kestrel::interop::frame::Self(self, Name##_type), Pass::CheckIn(element, Name##_value)}, \
                                    [&] { Name##Ops::Insert(*self, index, Pass::FromIn(element)); });                \
  }                                                                                                                  \
  KESTREL_EXPORT void CSharp_##Name##_InsertRange(Name##Vec* self, std::int32_t index, Name##Vec* values) {        \
    kestrel::interop::frame::Vector({kestrel::interop::frame::Self(self, Name##_type),                              \
                                     kestrel::interop::frame::ConstRef(values, Name##_type)},                        \
                                    [&] { Name##Ops::InsertRange(*self, index, *values); });                         \
  }                                                                                                                  \
  KESTREL_EXPORT void CSharp_##Name##_RemoveAt(Name##Vec* self, std::int32_t index) {                              \
    kestrel::interop::frame::Vector({kestrel::interop::frame::Self(self, Name##_type)},                             \
                                    [&] { Name##Ops::RemoveAt(*self, index); });                                     \
  }                                                                                                                  \
  KESTREL_EXPORT void CSharp_##Name##_RemoveRange(Name##Vec* self, std::int32_t index, std::int32_t count) {       \
    kestrel::interop::frame::Vector({kestrel::interop::frame::Self(self, Name##_type)},                             \
                                    [&] { Name##Ops::RemoveRange(*self, index, count); });                           \
  }                                                                                                                  \
  KESTREL_EXPORT Name##Vec* CSharp_##Name##_Repeat(Pass::In element, std::int32_t count) {                         \
    return kestrel::interop::frame::Vector({Pass::CheckIn(element, Name##_value)},                                   \
                                           [&] { return Name##Ops::Repeat(Pass::FromIn(element), count); });         \
  }                                                                                                                  \
  KESTREL_EXPORT void CSharp_##Name##_Reverse__SWIG_0(Name##Vec* self) {                                            \
    kestrel::interop::frame::Vector({kestrel::interop::frame::Self(self, Name##_type)}, [&] { Name##Ops::Reverse(*self); }); \
  }                                                                                                                  \
  KESTREL_EXPORT void CSharp_##Name##_Reverse__SWIG_1(Name##Vec* self, std::int32_t index, std::int32_t count) {   \
    kestrel::interop::frame::Vector({kestrel::interop::frame::Self(self, Name##_type)},                             \
                                    [&] { Name##Ops::ReverseRange(*self, index, count); });                          \
  }                                                                                                                  \
  KESTREL_EXPORT void CSharp_##Name##_SetRange(Name##Vec* self, std::int32_t index, Name##Vec* values) {           \
    kestrel::interop::frame::Vector({kestrel::interop::frame::Self(self, Name##_type),                              \
                                     kestrel::interop::frame::ConstRef(values, Name##_type)},                        \
                                    [&] { Name##Ops::SetRange(*self, index, *values); });                            \
  }                                                                                                                  \
  KESTREL_EXPORT std::uint32_t CSharp_##Name##_capacity(Name##Vec* self) {                                          \
    return kestrel::interop::frame::Vector({kestrel::interop::frame::ConstSelf(self, Name##_type)},                 \
                                           [&] { return Name##Ops::Capacity(*self); });                              \
  }                                                                                                                  \
  KESTREL_EXPORT void* CSharp_##Name##_getBase(Name##Vec* self) {                                                   \
    return kestrel::interop::frame::Vector({kestrel::interop::frame::ConstSelf(self, Name##_type)},                 \
                                           [&] { return Name##Ops::Base(*self); });                                  \
  }                                                                                                                  \
  KESTREL_EXPORT Pass::Out CSharp_##Name##_getitem(Name##Vec* self, std::int32_t index) {                           \
    return kestrel::interop::frame::Vector({kestrel::interop::frame::Self(self, Name##_type)},                      \
                                           [&] { return Name##Ops::GetItem(*self, index); },                          \
                                           [](const Pass::Elem& e) { return Pass::ToOut(e); });                      \
  }                                                                                                                  \
  KESTREL_EXPORT Pass::Out CSharp_##Name##_getitemcopy(Name##Vec* self, std::int32_t index) {                       \
    return CSharp_##Name##_getitem(self, index);                                                                     \
  }                                                                                                                  \
  KESTREL_EXPORT void CSharp_##Name##_reserve(Name##Vec* self, std::uint32_t n) {                                   \
    kestrel::interop::frame::Vector({kestrel::interop::frame::Self(self, Name##_type)},                             \
                                    [&] { Name##Ops::Reserve(*self, n); });                                          \
  }                                                                                                                  \
  KESTREL_EXPORT void CSharp_##Name##_resize(Name##Vec* self, std::uint32_t n) {                                    \
    kestrel::interop::frame::Vector({kestrel::interop::frame::Self(self, Name##_type)},                             \
                                    [&] { Name##Ops::Resize(*self, n); });                                           \
  }                                                                                                                  \
  KESTREL_EXPORT void CSharp_##Name##_setitem(Name##Vec* self, std::int32_t index, Pass::In element) {             \
    kestrel::interop::frame::Vector({kestrel::interop::frame::Self(self, Name##_type), Pass::CheckIn(element, Name##_value)}, \
                                    [&] { Name##Ops::SetItem(*self, index, Pass::FromIn(element)); });               \
  }                                                                                                                  \
  KESTREL_EXPORT std::uint32_t CSharp_##Name##_size(Name##Vec* self) {                                              \
    return kestrel::interop::frame::Vector({kestrel::interop::frame::ConstSelf(self, Name##_type)},                 \
                                           [&] { return Name##Ops::Size(*self); });                                  \
  }

// The declarations of the 23 exports, for callers in C++. new_, GetRange and
// Repeat return new vectors that .NET frees with delete_. Elements enter as
// copies (a model object as a clone of its handle) and leave the same way:
// getitem gives a value, a new record, a new BSTR, or a clone handed over by
// its factory (the export then returns null). getBase points into the storage,
// valid until the vector next changes; a flag vector has none (an error).
#define KESTREL_VECTOR_DECLARATIONS(Name, Pass)                                                                    \
  using Name##Native = kestrel::interop::VectorOps<Pass::Elem>::Vec;                                              \
  KESTREL_EXPORT Name##Native* CSharp_new_##Name##__SWIG_0();                                                     \
  KESTREL_EXPORT Name##Native* CSharp_new_##Name##__SWIG_1(std::int32_t capacity);                                \
  KESTREL_EXPORT void CSharp_delete_##Name(Name##Native* self);                                                   \
  KESTREL_EXPORT void CSharp_##Name##_Add(Name##Native* self, Pass::In element);                                  \
  KESTREL_EXPORT void CSharp_##Name##_AddRange(Name##Native* self, Name##Native* values);                         \
  KESTREL_EXPORT void CSharp_##Name##_Clear(Name##Native* self);                                                  \
  KESTREL_EXPORT Name##Native* CSharp_##Name##_GetRange(Name##Native* self, std::int32_t index, std::int32_t count); \
  KESTREL_EXPORT void CSharp_##Name##_Insert(Name##Native* self, std::int32_t index, Pass::In element);          \
  KESTREL_EXPORT void CSharp_##Name##_InsertRange(Name##Native* self, std::int32_t index, Name##Native* values); \
  KESTREL_EXPORT void CSharp_##Name##_RemoveAt(Name##Native* self, std::int32_t index);                          \
  KESTREL_EXPORT void CSharp_##Name##_RemoveRange(Name##Native* self, std::int32_t index, std::int32_t count);   \
  KESTREL_EXPORT Name##Native* CSharp_##Name##_Repeat(Pass::In element, std::int32_t count);                     \
  KESTREL_EXPORT void CSharp_##Name##_Reverse__SWIG_0(Name##Native* self);                                        \
  KESTREL_EXPORT void CSharp_##Name##_Reverse__SWIG_1(Name##Native* self, std::int32_t index, std::int32_t count); \
  KESTREL_EXPORT void CSharp_##Name##_SetRange(Name##Native* self, std::int32_t index, Name##Native* values);    \
  KESTREL_EXPORT std::uint32_t CSharp_##Name##_capacity(Name##Native* self);                                      \
  KESTREL_EXPORT void* CSharp_##Name##_getBase(Name##Native* self);                                               \
  KESTREL_EXPORT Pass::Out CSharp_##Name##_getitem(Name##Native* self, std::int32_t index);                       \
  KESTREL_EXPORT Pass::Out CSharp_##Name##_getitemcopy(Name##Native* self, std::int32_t index);                   \
  KESTREL_EXPORT void CSharp_##Name##_reserve(Name##Native* self, std::uint32_t n);                               \
  KESTREL_EXPORT void CSharp_##Name##_resize(Name##Native* self, std::uint32_t n);                                \
  KESTREL_EXPORT void CSharp_##Name##_setitem(Name##Native* self, std::int32_t index, Pass::In element);         \
  KESTREL_EXPORT std::uint32_t CSharp_##Name##_size(Name##Native* self);
