// The exports of ColorValueConverter, ColorConvertActions and
// ColorConvertParams, and of ColorConvertActionsVector.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/color/ColorConversion.h"
#include "model/interop/Vector.h"
#include "model/interop/VectorExports.h"
#include "win/Types.h"

#define KESTREL_COLOR_CONVERSION_VECTORS(V) \
  V(ColorConvertActionsVector, kestrel::interop::PassRecord<kestrel::CColorConvertActions>, "CColorConvertActions")

#define KESTREL_COLOR_CONVERSION_VECTOR_DECLARE(Name, Pass, E) KESTREL_VECTOR_DECLARATIONS(Name, Pass)
KESTREL_COLOR_CONVERSION_VECTORS(KESTREL_COLOR_CONVERSION_VECTOR_DECLARE)
#undef KESTREL_COLOR_CONVERSION_VECTOR_DECLARE

// Fields of the records as .NET sees them: (field, .NET type). The types:
// N narrow string (a C string in, the string callback's object out),
// B bool, D double, I int.
#define KESTREL_CONVERT_ACTIONS_FIELDS(F) \
  F(Action, I)                            \
  F(ColorantName, N)                      \
  F(ConvertIntent, I)                     \
  F(ConvertProfile, I)                    \
  F(ConvertProfilePath, N)                \
  F(EmbedColorProfile, B)                 \
  F(InkAlias, N)                          \
  F(IntentToMatch, I)                     \
  F(IsInkAction, B)                       \
  F(IsProcessColor, B)                    \
  F(MaxFontSizeMatch, D)                  \
  F(MinFontSizeMatch, D)                  \
  F(MustMatchAllAttrs, I)                 \
  F(MustMatchAllCSAttrs, I)               \
  F(MustMatchAnyAttrs, I)                 \
  F(MustMatchAnyCSAttrs, I)               \
  F(PreserveBlack, B)                     \
  F(PreserveCMYKPrimaries, B)             \
  F(PromoteGrayToCMYK, B)                 \
  F(UseBlackPointCompensation, B)

#define KESTREL_CONVERT_PARAMS_FIELDS(F) \
  F(AllowLossyCompression, B)            \
  F(DefaultCMYK, I)                      \
  F(DefaultGray, I)                      \
  F(DefaultRGB, I)                       \
  F(IntentCMYK, I)                       \
  F(IntentGray, I)                       \
  F(IntentRGB, I)

#define KESTREL_NET_GET_N void*
#define KESTREL_NET_SET_N const char*
#define KESTREL_NET_GET_B unsigned int
#define KESTREL_NET_SET_B unsigned int
#define KESTREL_NET_GET_D double
#define KESTREL_NET_SET_D double
#define KESTREL_NET_GET_I int
#define KESTREL_NET_SET_I int

// Narrow getters return .NET's string from the string callback (null when
// none is registered); narrow setters copy the text, refusing null.
#define KESTREL_CONVERT_FIELD_DECLARE(Prefix, Class, name, type)                                   \
  KESTREL_EXPORT KESTREL_NET_GET_##type CSharp_##Prefix##_##name##_get(kestrel::Class* self);     \
  KESTREL_EXPORT void CSharp_##Prefix##_##name##_set(kestrel::Class* self, KESTREL_NET_SET_##type value);
#define KESTREL_CONVERT_ACTIONS_FIELD_DECLARE(name, type) \
  KESTREL_CONVERT_FIELD_DECLARE(ColorConvertActions, CColorConvertActions, name, type)
#define KESTREL_CONVERT_PARAMS_FIELD_DECLARE(name, type) \
  KESTREL_CONVERT_FIELD_DECLARE(ColorConvertParams, CColorConvertParams, name, type)
KESTREL_CONVERT_ACTIONS_FIELDS(KESTREL_CONVERT_ACTIONS_FIELD_DECLARE)
KESTREL_CONVERT_PARAMS_FIELDS(KESTREL_CONVERT_PARAMS_FIELD_DECLARE)

KESTREL_EXPORT int CSharp_new_ColorValueConverter();
KESTREL_EXPORT void CSharp_delete_ColorValueConverter(kestrel::CColorValueConverter* self);
KESTREL_EXPORT void CSharp_ColorValueConverter_DisposeChildren(kestrel::CColorValueConverter* self);
// A new vector of count converted colors; each profile is a device-profile
// number or the path of an ICC file.
KESTREL_EXPORT std::vector<unsigned char>* CSharp_ColorValueConverter_ConvertValues__SWIG_0(
    kestrel::CColorValueConverter* self, int source, int destination, int intent, int count,
    std::vector<unsigned char>* values);
KESTREL_EXPORT std::vector<unsigned char>* CSharp_ColorValueConverter_ConvertValues__SWIG_1(
    kestrel::CColorValueConverter* self, win::BSTR source, int destination, int intent, int count,
    std::vector<unsigned char>* values);
KESTREL_EXPORT std::vector<unsigned char>* CSharp_ColorValueConverter_ConvertValues__SWIG_2(
    kestrel::CColorValueConverter* self, int source, win::BSTR destination, int intent, int count,
    std::vector<unsigned char>* values);
KESTREL_EXPORT std::vector<unsigned char>* CSharp_ColorValueConverter_ConvertValues__SWIG_3(
    kestrel::CColorValueConverter* self, win::BSTR source, win::BSTR destination, int intent, int count,
    std::vector<unsigned char>* values);

KESTREL_EXPORT int CSharp_new_ColorConvertActions();
KESTREL_EXPORT void CSharp_delete_ColorConvertActions(kestrel::CColorConvertActions* self);
KESTREL_EXPORT void CSharp_ColorConvertActions_DisposeChildren(kestrel::CColorConvertActions* self);
KESTREL_EXPORT int CSharp_new_ColorConvertParams(std::vector<kestrel::CColorConvertActions>* actions);
KESTREL_EXPORT void CSharp_delete_ColorConvertParams(kestrel::CColorConvertParams* self);
KESTREL_EXPORT void CSharp_ColorConvertParams_DisposeChildren(kestrel::CColorConvertParams* self);
// A new vector of copies of the actions; setting copies them in.
KESTREL_EXPORT std::vector<kestrel::CColorConvertActions>* CSharp_ColorConvertParams_ColorConvActions_get(
    kestrel::CColorConvertParams* self);
KESTREL_EXPORT void CSharp_ColorConvertParams_ColorConvActions_set(kestrel::CColorConvertParams* self,
                                                                  std::vector<kestrel::CColorConvertActions>* actions);
