#include "model/color/ColorExports.h"

#include <memory>

#include "model/color/PatternExports.h"
#include "model/color/SeparationSpaces.h"
#include "model/interop/Export.h"
#include "model/interop/Strings.h"
#include "model/objects/PDFObjectExports.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::ConstSelf;
using frame::Self;

namespace kestrel::interop {
namespace {

const FamilyMember<CColorSpace> kColorSpaces[] = {
    Member<CColorSpace, CCalGrayColorSpace>(FactoryClass::CalGrayColorSpace),
    Member<CColorSpace, CCalRGBColorSpace>(FactoryClass::CalRGBColorSpace),
    Member<CColorSpace, CDeviceNColorSpace>(FactoryClass::DeviceNColorSpace),
    Member<CColorSpace, CICCBasedColorSpace>(FactoryClass::ICCBasedColorSpace),
    Member<CColorSpace, CIndexedColorSpace>(FactoryClass::IndexedColorSpace),
    Member<CColorSpace, CLabColorSpace>(FactoryClass::LabColorSpace),
    Member<CColorSpace, CNamedColorSpace>(FactoryClass::NamedColorSpace),
    Member<CColorSpace, CSeparationColorSpace>(FactoryClass::SeparationColorSpace),
};

}  // namespace

std::int32_t MakeManagedColorSpace(CColorSpace* space, std::int32_t owned) {
  return DispatchFamily(space, owned, FactoryClass::ColorSpace, kColorSpaces);
}

}  // namespace kestrel::interop

namespace {

constexpr char kSpace[] = "CColorSpace";
constexpr char kNamed[] = "CNamedColorSpace";
constexpr char kColor[] = "CColor";

struct DeliverSpace {
  int operator()(CColorSpace* space) const { return MakeManagedColorSpace(space, kOwned); }
};

struct DeliverPDFObject {
  int operator()(CPDFObject* object) const { return MakeManagedPDFObject(object, kOwned); }
};

// The factories hand a new named space to its own class.
int NewNamed(CNamedColorSpace* (*make)()) {
  return frame::Standard({}, [&] { return std::unique_ptr<CNamedColorSpace>(make()); },
                         frame::DeliverNew{FactoryClass::NamedColorSpace});
}

int NewNamedFrom(win::BSTR name) {
  return frame::Standard({frame::String(name)},
                         [&] { return std::make_unique<CNamedColorSpace>(BstrToWString(name)); },
                         frame::DeliverNew{FactoryClass::NamedColorSpace});
}

}  // namespace

// ---- ColorSpace ----

KESTREL_EXPORT void CSharp_ColorSpace_DisposeChildren(CColorSpace* self) {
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
  return frame::Standard({ConstSelf(self, kSpace), ConstRef(other, kSpace)},
                         [&] { return self->SameTypeEquals(*other); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT win::BSTR CSharp_ColorSpace_ToString(CColorSpace* self) {
  return frame::Standard({ConstSelf(self, kSpace)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_delete_ColorSpace(CColorSpace* self) {
  frame::Standard({Self(self, kSpace)}, [&] { delete self; });
}

// ---- NamedColorSpace ----

KESTREL_UPCAST(NamedColorSpace, CNamedColorSpace, CColorSpace)

KESTREL_EXPORT void CSharp_NamedColorSpace_DisposeChildren(CNamedColorSpace* self) {
  frame::Standard({Self(self, kNamed)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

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

KESTREL_EXPORT int CSharp_new_NamedColorSpace__SWIG_1(win::BSTR name, int) { return NewNamedFrom(name); }

// ---- Color ----

KESTREL_EXPORT int CSharp_new_Color__SWIG_0(double gray) {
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
  return frame::Standard({ConstRef(values, "std::vector<double >")},
                         [&] { return std::make_unique<CColor>(space, *values); },
                         frame::DeliverNew{FactoryClass::Color});
}

KESTREL_EXPORT int CSharp_new_Color__SWIG_4(CPattern* pattern) {
  return frame::Standard({ConstRef(pattern, "CPattern")}, [&] { return std::make_unique<CColor>(*pattern); },
                         frame::DeliverNew{FactoryClass::Color});
}

// A null color does nothing; there is no engine work.
KESTREL_EXPORT void CSharp_delete_Color(CColor* self) {
  frame::Plain({}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_Color_DisposeChildren(CColor* self) {
  frame::Standard({Self(self, kColor)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

KESTREL_EXPORT int CSharp_Color_Pattern_get(CColor* self) {
  return frame::Standard({Self(self, kColor)}, [&] { return self->GetPattern(); },
                         [](CPattern* pattern) { return MakeManagedPattern(pattern, kOwned); });
}

KESTREL_EXPORT unsigned int CSharp_Color_SameTypeEquals(CColor* self, CColor* other) {
  return frame::Standard({Self(self, kColor), ConstRef(other, kColor)}, [&] { return self->SameTypeEquals(*other); },
                         frame::ToInt32Bool{});
}

KESTREL_EXPORT int CSharp_Color_Space_get(CColor* self) {
  return frame::Standard({Self(self, kColor)}, [&] { return self->GetSpace(); }, DeliverSpace{});
}

KESTREL_EXPORT win::BSTR CSharp_Color_ToString(CColor* self) {
  return frame::Standard({Self(self, kColor)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

KESTREL_EXPORT std::vector<double>* CSharp_Color_Value_get(CColor* self) {
  return frame::Standard({Self(self, kColor)}, [&] { return self->GetValue(); },
                         [](std::vector<double> values) { return new std::vector<double>(std::move(values)); });
}

// ---- CalGray, CalRGB and Lab ----

namespace {

constexpr char kCalGray[] = "CCalGrayColorSpace";
constexpr char kCalRGB[] = "CCalRGBColorSpace";
constexpr char kLab[] = "CLabColorSpace";
constexpr char kICC[] = "CICCBasedColorSpace";
constexpr char kIndexed[] = "CIndexedColorSpace";
constexpr char kVector[] = "std::vector<double >";

frame::Check Vec(const std::vector<double>* values) { return ConstRef(values, kVector); }

struct ToVector {
  std::vector<double>* operator()(std::vector<double> values) const {
    return new std::vector<double>(std::move(values));
  }
};

template <class Space, class Get>
std::vector<double>* VectorOf(Space* self, const char* cls, Get get) {
  return frame::Standard({Self(self, cls)}, [&] { return (self->*get)(); }, ToVector{});
}

template <class Space>
void DisposeChildrenOf(Space* self, const char* cls) {
  frame::Standard({Self(self, cls)}, [&] { self->GetDisposable().Get()->DisposeChildren(); });
}

template <class Space>
void Delete(Space* self, const char* cls) {
  frame::Standard({Self(self, cls)}, [&] { delete self; });
}

}  // namespace

KESTREL_UPCAST(CalGrayColorSpace, CCalGrayColorSpace, CColorSpace)
KESTREL_UPCAST(CalRGBColorSpace, CCalRGBColorSpace, CColorSpace)
KESTREL_UPCAST(LabColorSpace, CLabColorSpace, CColorSpace)
KESTREL_UPCAST(ICCBasedColorSpace, CICCBasedColorSpace, CColorSpace)
KESTREL_UPCAST(IndexedColorSpace, CIndexedColorSpace, CColorSpace)

KESTREL_EXPORT int CSharp_new_CalGrayColorSpace__SWIG_0(std::vector<double>* whitePoint, std::vector<double>* blackPoint,
                                                        double gamma) {
  return frame::Standard({Vec(whitePoint), Vec(blackPoint)},
                         [&] { return std::make_unique<CCalGrayColorSpace>(*whitePoint, *blackPoint, gamma); },
                         frame::DeliverNew{FactoryClass::CalGrayColorSpace});
}

KESTREL_EXPORT int CSharp_new_CalGrayColorSpace__SWIG_1(std::vector<double>* whitePoint) {
  return frame::Standard({Vec(whitePoint)}, [&] { return std::make_unique<CCalGrayColorSpace>(*whitePoint); },
                         frame::DeliverNew{FactoryClass::CalGrayColorSpace});
}

KESTREL_EXPORT std::vector<double>* CSharp_CalGrayColorSpace_WhitePoint_get(CCalGrayColorSpace* self) {
  return VectorOf(self, kCalGray, &CCalGrayColorSpace::GetWhitePoint);
}

KESTREL_EXPORT std::vector<double>* CSharp_CalGrayColorSpace_BlackPoint_get(CCalGrayColorSpace* self) {
  return VectorOf(self, kCalGray, &CCalGrayColorSpace::GetBlackPoint);
}

KESTREL_EXPORT double CSharp_CalGrayColorSpace_Gamma_get(CCalGrayColorSpace* self) {
  return frame::Standard({Self(self, kCalGray)}, [&] { return self->GetGamma(); });
}

KESTREL_EXPORT void CSharp_CalGrayColorSpace_DisposeChildren(CCalGrayColorSpace* self) { DisposeChildrenOf(self, kCalGray); }

KESTREL_EXPORT void CSharp_delete_CalGrayColorSpace(CCalGrayColorSpace* self) { Delete(self, kCalGray); }

KESTREL_EXPORT int CSharp_new_CalRGBColorSpace__SWIG_0(std::vector<double>* whitePoint, std::vector<double>* blackPoint,
                                                       std::vector<double>* gamma, std::vector<double>* matrix) {
  return frame::Standard(
      {Vec(whitePoint), Vec(blackPoint), Vec(gamma), Vec(matrix)},
      [&] { return std::make_unique<CCalRGBColorSpace>(*whitePoint, *blackPoint, *gamma, *matrix); },
      frame::DeliverNew{FactoryClass::CalRGBColorSpace});
}

KESTREL_EXPORT int CSharp_new_CalRGBColorSpace__SWIG_1(std::vector<double>* whitePoint) {
  return frame::Standard({Vec(whitePoint)}, [&] { return std::make_unique<CCalRGBColorSpace>(*whitePoint); },
                         frame::DeliverNew{FactoryClass::CalRGBColorSpace});
}

KESTREL_EXPORT std::vector<double>* CSharp_CalRGBColorSpace_WhitePoint_get(CCalRGBColorSpace* self) {
  return VectorOf(self, kCalRGB, &CCalRGBColorSpace::GetWhitePoint);
}

KESTREL_EXPORT std::vector<double>* CSharp_CalRGBColorSpace_BlackPoint_get(CCalRGBColorSpace* self) {
  return VectorOf(self, kCalRGB, &CCalRGBColorSpace::GetBlackPoint);
}

KESTREL_EXPORT std::vector<double>* CSharp_CalRGBColorSpace_Gamma_get(CCalRGBColorSpace* self) {
  return VectorOf(self, kCalRGB, &CCalRGBColorSpace::GetGamma);
}

KESTREL_EXPORT std::vector<double>* CSharp_CalRGBColorSpace_Matrix_get(CCalRGBColorSpace* self) {
  return VectorOf(self, kCalRGB, &CCalRGBColorSpace::GetMatrix);
}

KESTREL_EXPORT void CSharp_CalRGBColorSpace_DisposeChildren(CCalRGBColorSpace* self) { DisposeChildrenOf(self, kCalRGB); }

KESTREL_EXPORT void CSharp_delete_CalRGBColorSpace(CCalRGBColorSpace* self) { Delete(self, kCalRGB); }

KESTREL_EXPORT int CSharp_new_LabColorSpace__SWIG_0(std::vector<double>* whitePoint, std::vector<double>* blackPoint,
                                                    std::vector<double>* range) {
  return frame::Standard({Vec(whitePoint), Vec(blackPoint), Vec(range)},
                         [&] { return std::make_unique<CLabColorSpace>(*whitePoint, *blackPoint, *range); },
                         frame::DeliverNew{FactoryClass::LabColorSpace});
}

KESTREL_EXPORT int CSharp_new_LabColorSpace__SWIG_1(std::vector<double>* whitePoint) {
  return frame::Standard({Vec(whitePoint)}, [&] { return std::make_unique<CLabColorSpace>(*whitePoint); },
                         frame::DeliverNew{FactoryClass::LabColorSpace});
}

KESTREL_EXPORT std::vector<double>* CSharp_LabColorSpace_WhitePoint_get(CLabColorSpace* self) {
  return VectorOf(self, kLab, &CLabColorSpace::GetWhitePoint);
}

KESTREL_EXPORT std::vector<double>* CSharp_LabColorSpace_BlackPoint_get(CLabColorSpace* self) {
  return VectorOf(self, kLab, &CLabColorSpace::GetBlackPoint);
}

KESTREL_EXPORT std::vector<double>* CSharp_LabColorSpace_Range_get(CLabColorSpace* self) {
  return VectorOf(self, kLab, &CLabColorSpace::GetRange);
}

KESTREL_EXPORT void CSharp_LabColorSpace_DisposeChildren(CLabColorSpace* self) { DisposeChildrenOf(self, kLab); }

KESTREL_EXPORT void CSharp_delete_LabColorSpace(CLabColorSpace* self) { Delete(self, kLab); }

// ---- ICCBasedColorSpace ----

KESTREL_EXPORT int CSharp_new_ICCBasedColorSpace__SWIG_0(CPDFStream* stream, int components) {
  return frame::Standard({ConstRef(stream, "CPDFStream")},
                         [&] { return std::make_unique<CICCBasedColorSpace>(*stream, components); },
                         frame::DeliverNew{FactoryClass::ICCBasedColorSpace});
}

KESTREL_EXPORT int CSharp_new_ICCBasedColorSpace__SWIG_1(CPDFStream* stream) {
  return frame::Standard({ConstRef(stream, "CPDFStream")}, [&] { return std::make_unique<CICCBasedColorSpace>(*stream); },
                         frame::DeliverNew{FactoryClass::ICCBasedColorSpace});
}

KESTREL_EXPORT int CSharp_ICCBasedColorSpace_Alternate_get(CICCBasedColorSpace* self) {
  return frame::Standard({Self(self, kICC)}, [&] { return self->GetAlternate(); }, DeliverSpace{});
}

KESTREL_EXPORT void CSharp_ICCBasedColorSpace_Alternate_set(CICCBasedColorSpace* self, CColorSpace* alternate) {
  frame::Standard({Self(self, kICC)}, [&] { self->SetAlternate(alternate); });
}

KESTREL_EXPORT std::vector<double>* CSharp_ICCBasedColorSpace_Range_get(CICCBasedColorSpace* self) {
  return VectorOf(self, kICC, &CICCBasedColorSpace::GetRange);
}

KESTREL_EXPORT void CSharp_ICCBasedColorSpace_Range_set(CICCBasedColorSpace* self, std::vector<double>* range) {
  frame::Standard({Self(self, kICC), frame::Value(range, kVector)}, [&] { self->SetRange(*range); });
}

KESTREL_EXPORT int CSharp_ICCBasedColorSpace_Stream_get(CICCBasedColorSpace* self) {
  return frame::Standard({Self(self, kICC)}, [&] { return std::unique_ptr<CPDFStream>(self->GetStream()); },
                         frame::DeliverNew{FactoryClass::PDFStream});
}

KESTREL_EXPORT void CSharp_ICCBasedColorSpace_DisposeChildren(CICCBasedColorSpace* self) { DisposeChildrenOf(self, kICC); }

KESTREL_EXPORT void CSharp_delete_ICCBasedColorSpace(CICCBasedColorSpace* self) { Delete(self, kICC); }

// ---- IndexedColorSpace ----

KESTREL_EXPORT int CSharp_new_IndexedColorSpace(CColorSpace* base, int hival, std::vector<std::int32_t>* lookup) {
  // The null message names the vector as .NET's binding does.
  return frame::Standard({ConstRef(base, kSpace), frame::Value(lookup, "std::vector<long > const")},
                         [&] {
                           std::vector<long> table(lookup->begin(), lookup->end());
                           return std::make_unique<CIndexedColorSpace>(*base, hival, std::move(table));
                         },
                         frame::DeliverNew{FactoryClass::IndexedColorSpace});
}

KESTREL_EXPORT int CSharp_IndexedColorSpace_Base_get(CIndexedColorSpace* self) {
  return frame::Standard({Self(self, kIndexed)}, [&] { return self->GetBase(); }, DeliverSpace{});
}

KESTREL_EXPORT int CSharp_IndexedColorSpace_HiVal_get(CIndexedColorSpace* self) {
  return frame::Standard({Self(self, kIndexed)}, [&] { return self->GetHiVal(); });
}

KESTREL_EXPORT std::vector<std::int32_t>* CSharp_IndexedColorSpace_Lookup_get(CIndexedColorSpace* self) {
  // Samples are bytes, so 32 bits hold them.
  return frame::Standard({Self(self, kIndexed)}, [&] { return self->GetLookup(); }, [](std::vector<long> table) {
    return new std::vector<std::int32_t>(table.begin(), table.end());
  });
}

KESTREL_EXPORT void CSharp_IndexedColorSpace_DisposeChildren(CIndexedColorSpace* self) { DisposeChildrenOf(self, kIndexed); }

KESTREL_EXPORT void CSharp_delete_IndexedColorSpace(CIndexedColorSpace* self) { Delete(self, kIndexed); }
