/*
 * Flat entry points through which .NET creates, reads, compares and deletes colour spaces and
 * colours. Nearly all of them pass frame::Standard a list of arguments to check, a lambda with the
 * work and, where the result needs converting, a functor that delivers it. New objects leave
 * through DeliverNew or a family dispatch, text as a BSTR and comparisons as a 32-bit integer.
 * Disposing children and deleting the object are separate calls.
 */
#include "color/ColorExports.h"

#include <memory>

#include "interop/Export.h"
#include "interop/Strings.h"
#include "objects/PDFObjectExports.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::ConstSelf;
using frame::Self;

namespace kestrel::interop {
namespace {

// CalGray, CalRGB, DeviceN, ICCBased, Indexed, Lab and Separation join
// this list, in that order around Named, as their classes come.
const FamilyMember<CColorSpace> kColorSpaces[] = {
    Member<CColorSpace, CNamedColorSpace>(FactoryClass::NamedColorSpace),
};

}  // namespace

// A new colour space class needs its own row in kColorSpaces to reach .NET as its own type. The
// owned flag is passed on unchanged.
std::int32_t MakeManagedColorSpace(CColorSpace* space, std::int32_t owned) {
  return DispatchFamily(space, owned, FactoryClass::ColorSpace, kColorSpaces);
}

}  // namespace kestrel::interop

namespace {

// These names travel with the checked pointers into the frame, so each has to match the C++ type
// of the argument it is used for.
constexpr char kSpace[] = "CColorSpace";
constexpr char kNamed[] = "CNamedColorSpace";
constexpr char kColor[] = "CColor";

// Passes kOwned because CColor::GetSpace() returns an object made with new that nothing on this
// side keeps.
struct DeliverSpace {
  int operator()(CColorSpace* space) const { return MakeManagedColorSpace(space, kOwned); }
};

// The same handover for PDF objects: the managed side becomes the owner of the pointer.
struct DeliverPDFObject {
  int operator()(CPDFObject* object) const { return MakeManagedPDFObject(object, kOwned); }
};

// The factories hand a new named space to its own class.
int NewNamed(CNamedColorSpace* (*make)()) {
  // The factory returns a raw pointer. Wrapping it in a unique_ptr at once gives it an owner, so
  // an exception before delivery still frees it.
  return frame::Standard({}, [&] { return std::unique_ptr<CNamedColorSpace>(make()); },
                         frame::DeliverNew{FactoryClass::NamedColorSpace});
}

// The name is listed as an argument as well as captured, so that the frame sees it apart from the
// conversion inside the lambda.
int NewNamedFrom(win::BSTR name) {
  return frame::Standard({frame::String(name)},
                         [&] { return std::make_unique<CNamedColorSpace>(BstrToWString(name)); },
                         frame::DeliverNew{FactoryClass::NamedColorSpace});
}

}  // namespace

// ---- ColorSpace ----

KESTREL_EXPORT void CSharp_ColorSpace_DisposeChildren(CColorSpace* self) {
  // Acts on what hangs below the colour space; self is not deleted and still needs its delete
  // call.
  frame::Standard({Self(self, kSpace)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT win::BSTR CSharp_ColorSpace_Name_get(CColorSpace* self) {
  return frame::Standard({Self(self, kSpace)}, [&] { return self->GetName(); }, frame::ToBstr{});
}

KESTREL_EXPORT int CSharp_ColorSpace_NumComponents_get(CColorSpace* self) {
  return frame::Standard({Self(self, kSpace)}, [&] { return self->GetNumComponents(); });
}

KESTREL_EXPORT int CSharp_ColorSpace_PDFObject_get(CColorSpace* self) {
  return frame::Standard({Self(self, kSpace)}, [&] { return self->GetPDFObject(); }, DeliverPDFObject{});
}

KESTREL_EXPORT unsigned int CSharp_ColorSpace_SameTypeEquals(CColorSpace* self, CColorSpace* other) {
  // The lambda dereferences other, which is why it is listed as a ConstRef beside self.
  return frame::Standard({ConstSelf(self, kSpace), ConstRef(other, kSpace)},
                         [&] { return self->SameTypeEquals(*other); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT win::BSTR CSharp_ColorSpace_ToString(CColorSpace* self) {
  return frame::Standard({ConstSelf(self, kSpace)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_delete_ColorSpace(CColorSpace* self) {
  // Deletes through the base class, so for a derived space this depends on CColorSpace having a
  // virtual destructor.
  frame::Standard({Self(self, kSpace)}, [&] { delete self; });
}

// ---- NamedColorSpace ----

KESTREL_UPCAST(NamedColorSpace, CNamedColorSpace, CColorSpace)

KESTREL_EXPORT void CSharp_NamedColorSpace_DisposeChildren(CNamedColorSpace* self) {
  frame::Standard({Self(self, kNamed)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

// The four factories differ just in the function pointer they give NewNamed, which takes no
// arguments and so has nothing to check.
KESTREL_EXPORT int CSharp_NamedColorSpace_MakeDeviceCMYK() { return NewNamed(&CNamedColorSpace::MakeDeviceCMYK); }
KESTREL_EXPORT int CSharp_NamedColorSpace_MakeDeviceGray() { return NewNamed(&CNamedColorSpace::MakeDeviceGray); }
KESTREL_EXPORT int CSharp_NamedColorSpace_MakeDeviceRGB() { return NewNamed(&CNamedColorSpace::MakeDeviceRGB); }
KESTREL_EXPORT int CSharp_NamedColorSpace_MakeDeviceRGBA() { return NewNamed(&CNamedColorSpace::MakeDeviceRGBA); }

KESTREL_EXPORT unsigned int CSharp_NamedColorSpace_SameTypeEquals(CNamedColorSpace* self, CNamedColorSpace* other) {
  return frame::Standard({ConstSelf(self, kNamed), ConstRef(other, kNamed)},
                         [&] { return self->SameTypeEquals(*other); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT void CSharp_delete_NamedColorSpace(CNamedColorSpace* self) {
  frame::Standard({Self(self, kNamed)}, [&] { delete self; });
}

KESTREL_EXPORT int CSharp_new_NamedColorSpace__SWIG_0(win::BSTR name) { return NewNamedFrom(name); }

// The integer is ignored, so both overloads build the same object from the same name.
KESTREL_EXPORT int CSharp_new_NamedColorSpace__SWIG_1(win::BSTR name, int) { return NewNamedFrom(name); }

// ---- Color ----

KESTREL_EXPORT int CSharp_new_Color__SWIG_0(double gray) {
  // Plain doubles need no argument check. A gray of 1.5 is refused by the CColor constructor,
  // whose exception is raised inside the frame.
  return frame::Standard({}, [&] { return std::make_unique<CColor>(gray); }, frame::DeliverNew{FactoryClass::Color});
}

KESTREL_EXPORT int CSharp_new_Color__SWIG_1(double red, double green, double blue) {
  return frame::Standard({}, [&] { return std::make_unique<CColor>(red, green, blue); },
                         frame::DeliverNew{FactoryClass::Color});
}

KESTREL_EXPORT int CSharp_new_Color__SWIG_2(double cyan, double magenta, double yellow, double black) {
  return frame::Standard({}, [&] { return std::make_unique<CColor>(cyan, magenta, yellow, black); },
                         frame::DeliverNew{FactoryClass::Color});
}

KESTREL_EXPORT int CSharp_new_Color__SWIG_3(CColorSpace* space, std::vector<double>* values) {
  // Just values is listed, because the lambda dereferences it. A null space goes through to the
  // CColor constructor, which throws its own message for it.
  return frame::Standard({ConstRef(values, "std::vector<double >")},
                         [&] { return std::make_unique<CColor>(space, *values); },
                         frame::DeliverNew{FactoryClass::Color});
}

// A null colour does nothing; there is no engine work.
KESTREL_EXPORT void CSharp_delete_Color(CColor* self) {
  frame::Plain({}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_Color_DisposeChildren(CColor* self) {
  frame::Standard({Self(self, kColor)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

// No kind of colour has a pattern yet, so nothing is handed over.
KESTREL_EXPORT int CSharp_Color_Pattern_get(CColor* self) {
  return frame::Standard({Self(self, kColor)}, [&] {
    // The call is still made, so an exception from it would reach the frame; the answer is 0
    // either way.
    self->GetPattern();
    return 0;
  });
}

KESTREL_EXPORT unsigned int CSharp_Color_SameTypeEquals(CColor* self, CColor* other) {
  return frame::Standard({Self(self, kColor), ConstRef(other, kColor)}, [&] { return self->SameTypeEquals(*other); },
                         frame::ToInt32Bool{});
}

KESTREL_EXPORT int CSharp_Color_Space_get(CColor* self) {
  // Reading the property twice creates two separate colour space objects, each owned by the
  // managed side.
  return frame::Standard({Self(self, kColor)}, [&] { return self->GetSpace(); }, DeliverSpace{});
}

KESTREL_EXPORT win::BSTR CSharp_Color_ToString(CColor* self) {
  return frame::Standard({Self(self, kColor)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

KESTREL_EXPORT std::vector<double>* CSharp_Color_Value_get(CColor* self) {
  // The values are moved into a vector on the heap and returned as a raw pointer. The receiver
  // owns that vector and has to delete it.
  return frame::Standard({Self(self, kColor)}, [&] { return self->GetValue(); },
                         [](std::vector<double> values) { return new std::vector<double>(std::move(values)); });
}
