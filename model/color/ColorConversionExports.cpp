#include "model/color/ColorConversionExports.h"

#include <memory>

#include "model/interop/Export.h"
#include "model/interop/Strings.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::Self;

KESTREL_COLOR_CONVERSION_VECTORS(KESTREL_VECTOR_EXPORTS)

namespace {

constexpr char kConverter[] = "CColorValueConverter";
constexpr char kActions[] = "CColorConvertActions";
constexpr char kParams[] = "CColorConvertParams";
constexpr char kActionsList[] = "std::vector<CColorConvertActions >";
constexpr char kBytes[] = "std::vector<ASUns8 >";

// How each .NET type crosses.
struct NetN {
  static void* Out(const std::string& value) { return MakeNarrowStringResult(value); }
  static std::string In(const char* value) { return value; }
  static frame::Check Check(const char* value) { return frame::String(value); }
};
struct NetB {
  static unsigned int Out(bool value) { return value ? 1u : 0u; }
  static bool In(unsigned int value) { return value != 0; }
  static frame::Check Check(unsigned int) { return {&kPresent, frame::CheckKind::ConstRef, nullptr}; }
  static constexpr int kPresent = 0;
};
struct NetD {
  static double Out(double value) { return value; }
  static double In(double value) { return value; }
  static frame::Check Check(double) { return {&kPresent, frame::CheckKind::ConstRef, nullptr}; }
  static constexpr int kPresent = 0;
};
struct NetI {
  static int Out(std::int32_t value) { return value; }
  static std::int32_t In(int value) { return value; }
  static frame::Check Check(int) { return {&kPresent, frame::CheckKind::ConstRef, nullptr}; }
  static constexpr int kPresent = 0;
};

template <class Net, class Record, class Get>
auto GetField(Record* self, const char* cls, Get get) {
  return frame::Standard({Self(self, cls)}, [&] { return (self->*get)(); }, [](auto value) { return Net::Out(value); });
}

template <class Net, class Record, class Value, class Set>
void SetField(Record* self, const char* cls, Value value, Set set) {
  frame::Standard({Self(self, cls), Net::Check(value)}, [&] { (self->*set)(Net::In(value)); });
}

template <class Record>
void DeleteRecord(Record* self) {
  frame::Plain({}, [&] { delete self; });
}

using Bytes = std::vector<unsigned char>;

template <class Body>
Bytes* Convert(std::initializer_list<frame::Check> checks, Body&& body) {
  return frame::Standard(checks, [&] { return new Bytes(body()); });
}

}  // namespace

// ---- record fields, from their tables ----

#define KESTREL_CONVERT_FIELD_DEFINE(Prefix, Class, cls, name, type)                                  \
  KESTREL_EXPORT KESTREL_NET_GET_##type CSharp_##Prefix##_##name##_get(Class* self) {                 \
    return GetField<Net##type>(self, cls, &Class::Get##name);                                         \
  }                                                                                                   \
  KESTREL_EXPORT void CSharp_##Prefix##_##name##_set(Class* self, KESTREL_NET_SET_##type value) {     \
    SetField<Net##type>(self, cls, value, &Class::Set##name);                                         \
  }
#define KESTREL_CONVERT_ACTIONS_FIELD_DEFINE(name, type) \
  KESTREL_CONVERT_FIELD_DEFINE(ColorConvertActions, CColorConvertActions, kActions, name, type)
#define KESTREL_CONVERT_PARAMS_FIELD_DEFINE(name, type) \
  KESTREL_CONVERT_FIELD_DEFINE(ColorConvertParams, CColorConvertParams, kParams, name, type)
KESTREL_CONVERT_ACTIONS_FIELDS(KESTREL_CONVERT_ACTIONS_FIELD_DEFINE)
KESTREL_CONVERT_PARAMS_FIELDS(KESTREL_CONVERT_PARAMS_FIELD_DEFINE)

// ---- ColorValueConverter ----

KESTREL_EXPORT int CSharp_new_ColorValueConverter() {
  return frame::Plain({}, [] { return std::make_unique<CColorValueConverter>(); },
                      frame::DeliverNew{FactoryClass::ColorValueConverter});
}

KESTREL_EXPORT void CSharp_delete_ColorValueConverter(CColorValueConverter* self) {
  frame::Plain({Self(self, kConverter)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_ColorValueConverter_DisposeChildren(CColorValueConverter* self) {
  frame::Standard({Self(self, kConverter)}, [] {});
}

KESTREL_EXPORT Bytes* CSharp_ColorValueConverter_ConvertValues__SWIG_0(CColorValueConverter* self, int source,
                                                                        int destination, int intent, int count,
                                                                        Bytes* values) {
  return Convert({Self(self, kConverter), ConstRef(values, kBytes)},
                 [&] { return self->ConvertValues(source, destination, intent, count, *values); });
}

KESTREL_EXPORT Bytes* CSharp_ColorValueConverter_ConvertValues__SWIG_1(CColorValueConverter* self, win::BSTR source,
                                                                        int destination, int intent, int count,
                                                                        Bytes* values) {
  return Convert({Self(self, kConverter), frame::String(source), ConstRef(values, kBytes)},
                 [&] { return self->ConvertValues(BstrToWString(source), destination, intent, count, *values); });
}

KESTREL_EXPORT Bytes* CSharp_ColorValueConverter_ConvertValues__SWIG_2(CColorValueConverter* self, int source,
                                                                        win::BSTR destination, int intent, int count,
                                                                        Bytes* values) {
  return Convert({Self(self, kConverter), frame::String(destination), ConstRef(values, kBytes)},
                 [&] { return self->ConvertValues(source, BstrToWString(destination), intent, count, *values); });
}

KESTREL_EXPORT Bytes* CSharp_ColorValueConverter_ConvertValues__SWIG_3(CColorValueConverter* self, win::BSTR source,
                                                                        win::BSTR destination, int intent, int count,
                                                                        Bytes* values) {
  return Convert({Self(self, kConverter), frame::String(source), frame::String(destination), ConstRef(values, kBytes)},
                 [&] {
                   return self->ConvertValues(BstrToWString(source), BstrToWString(destination), intent, count,
                                              *values);
                 });
}

// ---- ColorConvertActions, ColorConvertParams ----

KESTREL_EXPORT int CSharp_new_ColorConvertActions() {
  return frame::Plain({}, [] { return std::make_unique<CColorConvertActions>(); },
                      frame::DeliverNew{FactoryClass::ColorConvertActions});
}

KESTREL_EXPORT void CSharp_delete_ColorConvertActions(CColorConvertActions* self) { DeleteRecord(self); }

KESTREL_EXPORT void CSharp_ColorConvertActions_DisposeChildren(CColorConvertActions*) { frame::Standard({}, [] {}); }

KESTREL_EXPORT int CSharp_new_ColorConvertParams(std::vector<CColorConvertActions>* actions) {
  return frame::Plain({frame::Value(actions, kActionsList)},
                      [&] { return std::make_unique<CColorConvertParams>(*actions); },
                      frame::DeliverNew{FactoryClass::ColorConvertParams});
}

KESTREL_EXPORT void CSharp_delete_ColorConvertParams(CColorConvertParams* self) { DeleteRecord(self); }

KESTREL_EXPORT void CSharp_ColorConvertParams_DisposeChildren(CColorConvertParams*) { frame::Standard({}, [] {}); }

KESTREL_EXPORT std::vector<CColorConvertActions>* CSharp_ColorConvertParams_ColorConvActions_get(
    CColorConvertParams* self) {
  return frame::Standard({Self(self, kParams)},
                         [&] { return new std::vector<CColorConvertActions>(self->GetColorConvActions()); });
}

KESTREL_EXPORT void CSharp_ColorConvertParams_ColorConvActions_set(CColorConvertParams* self,
                                                                  std::vector<CColorConvertActions>* actions) {
  frame::Standard({Self(self, kParams), frame::Value(actions, kActionsList)},
                  [&] { self->SetColorConvActions(*actions); });
}
