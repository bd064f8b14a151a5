// The exports of Form.
#pragma once

#include "content/Content.h"
#include "content/Form.h"
#include "content/GraphicState.h"
#include "interop/Export.h"

// The two creators differ only in the document: this one takes the content alone, and __SWIG_1
// also names the document.
KESTREL_EXPORT int CSharp_new_Form__SWIG_0(kestrel::CContent* content);
KESTREL_EXPORT int CSharp_new_Form__SWIG_1(kestrel::CContent* content, kestrel::CDocument* document);
KESTREL_EXPORT void CSharp_delete_Form(kestrel::CForm* self);
// Turns a CForm pointer into its CElement base. The conversion has to be compiled C++, because a
// base part may lie at another offset than the whole object and .NET, holding a bare address,
// cannot adjust it.
KESTREL_EXPORT kestrel::CElement* CSharp_FormUpcast(kestrel::CForm* object);
KESTREL_EXPORT int CSharp_Form_Clone(kestrel::CForm* self);
KESTREL_EXPORT int CSharp_Form_ColorConvert(kestrel::CForm* self, kestrel::CDocument* document, int profile,
                                           int intent, unsigned int flag);
KESTREL_EXPORT int CSharp_Form_Content_get(kestrel::CForm* self);
KESTREL_EXPORT void CSharp_Form_Content_set(kestrel::CForm* self, kestrel::CContent* content);
KESTREL_EXPORT void CSharp_Form_DisposeChildren(kestrel::CForm* self);
KESTREL_EXPORT int CSharp_Form_GraphicState_get(kestrel::CForm* self);
KESTREL_EXPORT void CSharp_Form_GraphicState_set(kestrel::CForm* self, kestrel::CGraphicState* state);
// The stream can only be read; unlike the content and the graphic state, it has no setter here.
KESTREL_EXPORT int CSharp_Form_Stream_get(kestrel::CForm* self);
// The answer crosses as a full unsigned int. By default P/Invoke reads a bool as four bytes, while
// a C++ bool usually fills just one.
KESTREL_EXPORT unsigned int CSharp_Form_IsCurrentlyVisible__SWIG_0(kestrel::CForm* self,
                                                                  kestrel::COptionalContentContext* context);
// Adds the content to the question asked by __SWIG_0.
KESTREL_EXPORT unsigned int CSharp_Form_IsCurrentlyVisible__SWIG_1(kestrel::CForm* self,
                                                                  kestrel::COptionalContentContext* context,
                                                                  kestrel::CContent* content);
KESTREL_EXPORT unsigned int CSharp_Form_MakeVisible(kestrel::CForm* self, kestrel::COptionalContentContext* context,
                                                    kestrel::CContent* content);
KESTREL_EXPORT int CSharp_Form_OptionalContentMembershipDict_get(kestrel::CForm* self);
KESTREL_EXPORT void CSharp_Form_OptionalContentMembershipDict_set(kestrel::CForm* self,
                                                                  kestrel::COptionalContentMembershipDict* md);
