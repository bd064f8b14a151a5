/*
 * Generates the .NET exports of the four scalar kinds from a single macro. ScalarTraits supplies
 * what differs between the kinds: the class name used in checks, how the value and document are
 * checked, and how the value is converted on the way in and out. The macro body then reads the
 * same for each kind, and KESTREL_SCALAR_KINDS, which also drives the declarations in the header,
 * supplies the boundary types. A new scalar kind needs both a line in that list and a
 * specialization here.
 */
#include "model/objects/PDFScalarExports.h"

#include "model/interop/Export.h"
#include "model/interop/Strings.h"

using namespace kestrel;
using namespace kestrel::interop;

namespace {

// A check that always passes, for values that cannot be null.
constexpr int kPresent = 0;
// Lets the constructor exports list a value check for every kind, although only names arrive as
// pointers. The check points at a namespace-scope constant, so the address is never null and stays
// valid after this function returns.
frame::Check Present() { return {&kPresent, frame::CheckKind::ConstRef, nullptr}; }

// How each class's value crosses the boundary, and how its document is
// checked.
template <class C>
struct ScalarTraits;

// Booleans cross the boundary as integers in both directions, int on the way in and unsigned int
// on the way out.
template <>
struct ScalarTraits<CPDFBoolean> {
  static constexpr char kClass[] = "CPDFBoolean";
  static frame::Check CheckValue(int) { return Present(); }
  // Ref rather than ConstRef matches the constructor, which takes the document by non-const
  // reference. The integer and real kinds do the same.
  static frame::Check CheckDocument(const CDocument* document) { return frame::Ref(document, "CDocument"); }
  // Any nonzero value is true: 2 and -1 both make a true object, and only 0 makes a false one.
  static bool FromIn(int value) { return value != 0; }
  using Convert = frame::ToInt32Bool;
};

// The value passes unchanged both ways, so the full signed 32-bit range is accepted and no value
// is reserved to mean an error.
template <>
struct ScalarTraits<CPDFInteger> {
  static constexpr char kClass[] = "CPDFInteger";
  static frame::Check CheckValue(int) { return Present(); }
  static frame::Check CheckDocument(const CDocument* document) { return frame::Ref(document, "CDocument"); }
  static std::int32_t FromIn(int value) { return value; }
  using Convert = frame::NoConversion;
};

// The value stays a double at this boundary. Narrowing to single precision happens in the CPDFReal
// constructors, so a value read back may differ slightly from the one passed in.
template <>
struct ScalarTraits<CPDFReal> {
  static constexpr char kClass[] = "CPDFReal";
  static frame::Check CheckValue(double) { return Present(); }
  static frame::Check CheckDocument(const CDocument* document) { return frame::Ref(document, "CDocument"); }
  static double FromIn(double value) { return value; }
  using Convert = frame::NoConversion;
};

// The one kind whose value is a pointer, so it has a real value check instead of Present.
template <>
struct ScalarTraits<CPDFName> {
  static constexpr char kClass[] = "CPDFName";
  static frame::Check CheckValue(win::BSTR value) { return frame::String(value); }
  // ConstRef, because the CPDFName constructor takes its document by const reference, unlike the
  // other three kinds.
  static frame::Check CheckDocument(const CDocument* document) { return frame::ConstRef(document, "CDocument"); }
  // Called inside the body lambda and not while the check list is built, so the string is
  // converted only once the body runs. The result is a separate string that the constructor can
  // use by reference.
  static std::u16string FromIn(win::BSTR value) { return BstrToWString(value); }
  using Convert = frame::ToBstr;
};

}  // namespace

// The value is checked before the document or neighbour.
#define KESTREL_SCALAR_EXPORTS(Net, In, Out)                                                                        \
  KESTREL_EXPORT int CSharp_new_##Net##__SWIG_0(In value, CDocument* document, int indirect) {             \
    using Traits = ScalarTraits<C##Net>;                                                                            \
    return frame::Standard({Traits::CheckValue(value), Traits::CheckDocument(document)},                            \
                           [&] { return std::make_unique<C##Net>(Traits::FromIn(value), *document, indirect != 0); }, \
                           frame::DeliverNew{FactoryClass::Net});                                                   \
  }                                                                                                                 \
  KESTREL_EXPORT int CSharp_new_##Net##__SWIG_1(In value, CPDFObject* neighbour, int indirect) {           \
    using Traits = ScalarTraits<C##Net>;                                                                            \
    return frame::Standard({Traits::CheckValue(value), frame::ConstRef(neighbour, "CPDFObject")},                   \
                           [&] { return std::make_unique<C##Net>(Traits::FromIn(value), *neighbour, indirect != 0); }, \
                           frame::DeliverNew{FactoryClass::Net});                                                   \
  }                                                                                                                 \
  KESTREL_EXPORT Out CSharp_##Net##_Value_get(C##Net* self) {                                                       \
    using Traits = ScalarTraits<C##Net>;                                                                            \
    return frame::Standard({frame::Self(self, Traits::kClass)}, [&] { return self->GetValue(); },                   \
                           Traits::Convert{});                                                                      \
  }                                                                                                                 \
  KESTREL_EXPORT win::BSTR CSharp_##Net##_ToString(C##Net* self) {                                                  \
    return frame::Standard({frame::ConstSelf(self, ScalarTraits<C##Net>::kClass)}, [&] { return self->ToString(); }, \
                           frame::ToBstr{});                                                                        \
  }                                                                                                                 \
  KESTREL_EXPORT void CSharp_##Net##_DisposeChildren(C##Net* self) {                                                \
    frame::Standard({frame::Self(self, ScalarTraits<C##Net>::kClass)},                                              \
                    [&] { self->GetDisposable().Get()->DisposeChildren(); });                                       \
  }                                                                                                                 \
  KESTREL_EXPORT void CSharp_delete_##Net(C##Net* self) {                                                           \
    frame::Plain({}, [&] { delete self; });                                                                         \
  }
// Expands to six functions for each of the four kinds, 24 in all. The class is known at each
// expansion, so new objects go out with a fixed FactoryClass and need no dispatch by type; the
// unique_ptr owns the object until delivery. Self is typed as the kind itself, so the non-virtual
// ToString resolves to the kind's own text. The delete exports list no checks: deleting a null
// pointer does nothing in C++, so null is accepted there, whereas CSharp_delete_PDFObject does
// check self.
KESTREL_SCALAR_KINDS(KESTREL_SCALAR_EXPORTS)
