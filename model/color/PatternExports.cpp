/*
 * Lets .NET read, change and delete shading and pattern objects through flat functions that take
 * the native object as a pointer. A call goes through a frame helper in up to three steps: the
 * listed arguments are checked, a lambda calls the member function, and an optional last step
 * turns the result into what .NET receives. Objects either cross through a maker or hand-over
 * call, which names the factory class, or return directly as vector pointers and strings. The
 * functions keep no state between calls, so what must outlive a call belongs to the native object
 * or to .NET.
 */
#include "model/color/PatternExports.h"

#include <memory>

#include "model/color/ColorExports.h"
#include "model/content/GraphicState.h"
#include "model/interop/Export.h"
#include "model/interop/Strings.h"
#include "model/objects/PDFObjectExports.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::Self;
using frame::Value;

namespace kestrel::interop {
namespace {

// Pairs a concrete C++ class with the factory class that .NET builds for it. CPattern has no row
// because its own factory class is passed separately to DispatchFamily. A new subclass needs a row
// here before it can cross as its own class.
const FamilyMember<CPattern> kPatterns[] = {
    Member<CPattern, CAxialShadingPattern>(FactoryClass::AxialShadingPattern),
    Member<CPattern, CShadingPattern>(FactoryClass::ShadingPattern),
};

}  // namespace

// The owned flag goes through unchanged, so the caller decides whether .NET will delete the
// pattern.
std::int32_t MakeManagedPattern(CPattern* pattern, std::int32_t owned) {
  return DispatchFamily(pattern, owned, FactoryClass::Pattern, kPatterns);
}

}  // namespace kestrel::interop

namespace {

// Class names that go into the argument checks beside the pointers. They must agree with the
// pointer's type; kSpace stands apart, as it goes with an argument and not with the object being
// called.
constexpr char kPattern[] = "CPattern";
constexpr char kShadingPattern[] = "CShadingPattern";
constexpr char kAxial[] = "CAxialShadingPattern";
constexpr char kShading[] = "CShading";
constexpr char kSpace[] = "CColorSpace";

// Last step for getters whose result is a color space. kOwned passes the duty to delete it to
// .NET, so it fits only getters that return a new object.
struct DeliverSpace {
  int operator()(CColorSpace* space) const { return MakeManagedColorSpace(space, kOwned); }
};

// A new object or null: null hands nothing over.
template <class T>
struct DeliverOwned {
  // Set at the place of use, for example FactoryClass::Color with T = CColor. The compiler does
  // not tie the two together, so they have to be kept in step by hand.
  FactoryClass cls;
  int operator()(T* object) const {
    // The object crosses through this call and not through the return value, which is 0 with or
    // without an object.
    HandOverNew(cls, object);
    return 0;
  }
};

// Copies the flags into the vector type that .NET holds; the caller takes ownership of the result.
// An empty input gives an empty vector, not null.
BooleanVectorNative* ToBooleanVector(const std::vector<bool>& flags) {
  // Held by a unique_ptr so that an insert that throws does not leak the half-filled vector.
  auto vector = std::make_unique<BooleanVectorNative>();
  for (std::size_t i = 0; i < flags.size(); ++i) {
    // std::vector<bool> packs its flags into bits and has no bool to point at, so the flag is
    // first copied to a variable whose address insert can take.
    const bool flag = flags[i];
    // The index equals the current size, so this appends and keeps the order: for {true, false},
    // true goes in at 0 and false at 1.
    vector->insert(i, &flag, 1);
  }
  return vector.release();
}

// The way back: unpacks the .NET vector into the form that SetExtend takes. It needs a real
// vector, so Extend_set deals with null before calling it.
std::vector<bool> FromBooleanVector(const BooleanVectorNative& flags) {
  return kestrel::interop::Storage<bool>::Elements(flags);
}

// Shared by the four DisposeChildren exports. P is deduced, so GetDisposable is called on the
// export's own class and not on a common base.
template <class P>
void DisposeChildrenOf(P* self, const char* cls) {
  frame::Standard({Self(self, cls)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

}  // namespace

// ---- Pattern ----

KESTREL_EXPORT int CSharp_Pattern_PDFObject_get(CPattern* self) {
  return frame::Standard({Self(self, kPattern)}, [&] { return self->GetPDFObject(); },
                         [](CPDFObject* object) { return MakeManagedPDFObject(object, kOwned); });
}

KESTREL_EXPORT win::BSTR CSharp_Pattern_ToString(CPattern* self) {
  return frame::Standard({Self(self, kPattern)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_Pattern_DisposeChildren(CPattern* self) { DisposeChildrenOf(self, kPattern); }

// self is dangling after this call, so DisposeChildren and every other export must be called
// before it.
KESTREL_EXPORT void CSharp_delete_Pattern(CPattern* self) {
  frame::Standard({Self(self, kPattern)}, [&] { delete self; });
}

// ---- Shading ----

KESTREL_EXPORT int CSharp_Shading_ColorSpace_get(CShading* self) {
  return frame::Standard({Self(self, kShading)}, [&] { return self->GetColorSpace(); }, DeliverSpace{});
}

// Uses DeliverOwned because a shading may have no graphic state, and that step accepts null.
KESTREL_EXPORT int CSharp_Shading_GraphicState_get(CShading* self) {
  return frame::Standard({Self(self, kShading)}, [&] { return self->GetGraphicState(); },
                         DeliverOwned<CGraphicState>{FactoryClass::GraphicState});
}

KESTREL_EXPORT void CSharp_Shading_DisposeChildren(CShading* self) { DisposeChildrenOf(self, kShading); }

// Defines CSharp_ShadingUpcast. In C++ a base pointer may hold another address than the derived
// one, so .NET has to get it through this conversion and not reuse the raw value.
KESTREL_UPCAST(Shading, CShading, CElement)

KESTREL_EXPORT void CSharp_delete_Shading(CShading* self) {
  frame::Plain({Self(self, kShading)}, [&] { delete self; });
}

// ---- ShadingPattern ----

KESTREL_EXPORT int CSharp_ShadingPattern_ColorSpace_get(CShadingPattern* self) {
  return frame::Standard({Self(self, kShadingPattern)}, [&] { return self->GetColorSpace(); }, DeliverSpace{});
}

// A null space is refused here, before anything is read or made.
KESTREL_EXPORT void CSharp_ShadingPattern_ColorSpace_set(CShadingPattern* self, CColorSpace* space) {
  frame::Standard({Self(self, kShadingPattern), Self(space, kSpace)}, [&] { self->SetColorSpace(space); });
}

KESTREL_EXPORT int CSharp_ShadingPattern_BackgroundColor_get(CShadingPattern* self) {
  return frame::Standard({Self(self, kShadingPattern)}, [&] { return self->GetBackgroundColor(); },
                         DeliverOwned<CColor>{FactoryClass::Color});
}

// Only self is checked. A null color is a valid request to remove the entry, so it has to reach
// the setter.
KESTREL_EXPORT void CSharp_ShadingPattern_BackgroundColor_set(CShadingPattern* self, CColor* color) {
  frame::Standard({Self(self, kShadingPattern)}, [&] { self->SetBackgroundColor(color); });
}

KESTREL_EXPORT int CSharp_ShadingPattern_BoundingBox_get(CShadingPattern* self) {
  return frame::Standard({Self(self, kShadingPattern)}, [&] { return self->GetBoundingBox(); },
                         DeliverOwned<CRect>{FactoryClass::Rect});
}

KESTREL_EXPORT void CSharp_ShadingPattern_BoundingBox_set(CShadingPattern* self, CRect* box) {
  frame::Standard({Self(self, kShadingPattern)}, [&] { self->SetBoundingBox(box); });
}

KESTREL_EXPORT unsigned int CSharp_ShadingPattern_AntiAlias_get(CShadingPattern* self) {
  return frame::Standard({Self(self, kShadingPattern)}, [&] { return self->GetAntiAlias(); }, frame::ToInt32Bool{});
}

// Any non-zero value counts as true: 2 sets the flag just as 1 does.
KESTREL_EXPORT void CSharp_ShadingPattern_AntiAlias_set(CShadingPattern* self, unsigned int value) {
  frame::Standard({Self(self, kShadingPattern)}, [&] { self->SetAntiAlias(value != 0); });
}

KESTREL_EXPORT win::BSTR CSharp_ShadingPattern_ToString(CShadingPattern* self) {
  return frame::Standard({Self(self, kShadingPattern)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_ShadingPattern_DisposeChildren(CShadingPattern* self) {
  DisposeChildrenOf(self, kShadingPattern);
}

KESTREL_UPCAST(ShadingPattern, CShadingPattern, CPattern)

KESTREL_EXPORT void CSharp_delete_ShadingPattern(CShadingPattern* self) {
  frame::Standard({Self(self, kShadingPattern)}, [&] { delete self; });
}

// ---- AxialShadingPattern ----

KESTREL_EXPORT int CSharp_new_AxialShadingPattern(CColorSpace* space, PointVectorNative* coords,
                                                  FunctionPtrVectorNative* functions) {
  // The space is passed on as a pointer, while both vectors are dereferenced in the body and so
  // must pass their checks first. The unique_ptr holds the new pattern until DeliverNew takes it
  // over.
  return frame::Standard({Self(space, kSpace), ConstRef(coords, "std::vector<CPoint >"),
                          ConstRef(functions, "std::vector<boost::shared_ptr<CFunction > >")},
                         [&] { return std::make_unique<CAxialShadingPattern>(space, *coords, *functions); },
                         frame::DeliverNew{FactoryClass::AxialShadingPattern});
}

KESTREL_EXPORT PointVectorNative* CSharp_AxialShadingPattern_Coords_get(CAxialShadingPattern* self) {
  return frame::Standard({Self(self, kAxial)}, [&] { return new PointVectorNative(self->GetCoords()); });
}

KESTREL_EXPORT void CSharp_AxialShadingPattern_Coords_set(CAxialShadingPattern* self, PointVectorNative* coords) {
  // The setter is given a temporary copy, so the vector that .NET holds stays separate and remains
  // its own to free.
  frame::Standard({Self(self, kAxial), Value(coords, "std::vector<CPoint >")},
                  [&] { self->SetCoords(std::vector<CPoint>(*coords)); });
}

KESTREL_EXPORT DoubleVectorNative* CSharp_AxialShadingPattern_Domain_get(CAxialShadingPattern* self) {
  return frame::Standard({Self(self, kAxial)}, [&] { return self->GetDomain(); });
}

KESTREL_EXPORT void CSharp_AxialShadingPattern_Domain_set(CAxialShadingPattern* self, DoubleVectorNative* values) {
  // No check on values: null is how .NET asks for the entry to be removed.
  frame::Standard({Self(self, kAxial)}, [&] { self->SetDomain(values); });
}

KESTREL_EXPORT BooleanVectorNative* CSharp_AxialShadingPattern_Extend_get(CAxialShadingPattern* self) {
  return frame::Standard({Self(self, kAxial)}, [&]() -> BooleanVectorNative* {
    // GetExtend returns a vector that this function has to free, or null for no entry. The
    // unique_ptr frees it once its flags are copied, and null stays null.
    std::unique_ptr<std::vector<bool>> flags(self->GetExtend());
    return flags == nullptr ? nullptr : ToBooleanVector(*flags);
  });
}

KESTREL_EXPORT void CSharp_AxialShadingPattern_Extend_set(CAxialShadingPattern* self, BooleanVectorNative* flags) {
  frame::Standard({Self(self, kAxial)}, [&] {
    // Must come before the conversion, which dereferences flags.
    if (flags == nullptr) {
      self->SetExtend(nullptr);
      return;
    }
    std::vector<bool> values = FromBooleanVector(*flags);
    // values is a local, so the pointer is good only until SetExtend returns.
    self->SetExtend(&values);
  });
}

KESTREL_EXPORT FunctionPtrVectorNative* CSharp_AxialShadingPattern_Function_get(CAxialShadingPattern* self) {
  return frame::Standard({Self(self, kAxial)}, [&] { return new FunctionPtrVectorNative(self->GetFunction()); });
}

KESTREL_EXPORT void CSharp_AxialShadingPattern_Function_set(CAxialShadingPattern* self,
                                                            FunctionPtrVectorNative* functions) {
  // Unlike Domain and Extend, the function list cannot be null: the body dereferences it to make
  // the copy.
  frame::Standard({Self(self, kAxial), Value(functions, "std::vector<boost::shared_ptr<CFunction > >")},
                  [&] { self->SetFunction(FunctionPtrVectorNative(*functions)); });
}

KESTREL_EXPORT win::BSTR CSharp_AxialShadingPattern_ToString(CAxialShadingPattern* self) {
  return frame::Standard({Self(self, kAxial)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_AxialShadingPattern_DisposeChildren(CAxialShadingPattern* self) {
  DisposeChildrenOf(self, kAxial);
}

KESTREL_UPCAST(AxialShadingPattern, CAxialShadingPattern, CShadingPattern)

KESTREL_EXPORT void CSharp_delete_AxialShadingPattern(CAxialShadingPattern* self) {
  frame::Standard({Self(self, kAxial)}, [&] { delete self; });
}
