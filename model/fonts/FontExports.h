// The exports of Font, EncodingInfo and FontVector.
#pragma once

#include <cstdint>
#include <vector>

#include "model/fonts/Font.h"
#include "model/interop/Vector.h"
#include "model/interop/VectorExports.h"
#include "win/Types.h"

#define KESTREL_FONT_VECTORS(V) V(FontVector, kestrel::interop::PassRecord<kestrel::CFont>, "CFont")

#define KESTREL_FONT_VECTOR_DECLARE(Name, Pass, E) KESTREL_VECTOR_DECLARATIONS(Name, Pass)
KESTREL_FONT_VECTORS(KESTREL_FONT_VECTOR_DECLARE)
#undef KESTREL_FONT_VECTOR_DECLARE

KESTREL_EXPORT double CSharp_Font_Ascent_get(kestrel::CFont* self);
KESTREL_EXPORT double CSharp_Font_AvgWidth_get(kestrel::CFont* self);
KESTREL_EXPORT double CSharp_Font_CapHeight_get(kestrel::CFont* self);
KESTREL_EXPORT double CSharp_Font_Descent_get(kestrel::CFont* self);
KESTREL_EXPORT double CSharp_Font_ItalicAngle_get(kestrel::CFont* self);
KESTREL_EXPORT double CSharp_Font_Leading_get(kestrel::CFont* self);
KESTREL_EXPORT double CSharp_Font_MaxWidth_get(kestrel::CFont* self);
KESTREL_EXPORT double CSharp_Font_MissingWidth_get(kestrel::CFont* self);
KESTREL_EXPORT double CSharp_Font_StemH_get(kestrel::CFont* self);
KESTREL_EXPORT double CSharp_Font_StemV_get(kestrel::CFont* self);
KESTREL_EXPORT double CSharp_Font_XHeight_get(kestrel::CFont* self);
KESTREL_EXPORT win::BSTR CSharp_Font_Name_get(kestrel::CFont* self);
KESTREL_EXPORT win::BSTR CSharp_Font_Type_get(kestrel::CFont* self);
KESTREL_EXPORT win::BSTR CSharp_Font_CidFontType_get(kestrel::CFont* self);
KESTREL_EXPORT win::BSTR CSharp_Font_Encoding_get(kestrel::CFont* self);
KESTREL_EXPORT int CSharp_Font_Flags_get(kestrel::CFont* self);
KESTREL_EXPORT int CSharp_Font_WritingMode_get(kestrel::CFont* self);
KESTREL_EXPORT unsigned int CSharp_Font_Embedded_get(kestrel::CFont* self);
KESTREL_EXPORT unsigned int CSharp_Font_IsFromDoc(kestrel::CFont* self);
// A new dictionary object over the font dictionary; none while the font
// holds neither a document font nor a content font.
KESTREL_EXPORT int CSharp_Font_PDFDict_get(kestrel::CFont* self);
// A new record .NET owns; it outlives the font.
KESTREL_EXPORT int CSharp_Font_EncodingInfo_get(kestrel::CFont* self);
KESTREL_EXPORT void CSharp_Font_DisposeChildren(kestrel::CFont* self);
KESTREL_EXPORT void CSharp_delete_Font(kestrel::CFont* self);

// Borrowed, not new: the record's own vector of 256 names, valid while the
// record lives; .NET must not free it.
KESTREL_EXPORT StringVectorNative* CSharp_EncodingInfo_CharNames_get(kestrel::CEncodingInfo* self);
KESTREL_EXPORT win::BSTR CSharp_EncodingInfo_EncodingName_get(kestrel::CEncodingInfo* self);
KESTREL_EXPORT void CSharp_EncodingInfo_DisposeChildren(kestrel::CEncodingInfo* self);
KESTREL_EXPORT void CSharp_delete_EncodingInfo(kestrel::CEncodingInfo* self);
