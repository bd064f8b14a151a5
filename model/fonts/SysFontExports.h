// The exports of Font over system fonts: construction by name, the list of
// system fonts, embedding and the representability tests.
#pragma once

#include "model/fonts/FontExports.h"

KESTREL_EXPORT int CSharp_new_Font__SWIG_0(win::BSTR name);
KESTREL_EXPORT int CSharp_new_Font__SWIG_1(win::BSTR name, int flags);
KESTREL_EXPORT int CSharp_new_Font__SWIG_2(win::BSTR name, int flags, int writingMode);
// A new vector of new font objects, one per system font.
KESTREL_EXPORT FontVectorNative* CSharp_Font_FontList_get();
KESTREL_EXPORT void CSharp_Font_EmbedNow(kestrel::CFont* self, kestrel::CDocument* document);
KESTREL_EXPORT unsigned int CSharp_Font_IsTextRepresentable(kestrel::CFont* self, win::BSTR text);
KESTREL_EXPORT int CSharp_Font_FindIndexOfFirstUnrepresentableChar(kestrel::CFont* self, win::BSTR text);
