// The exports of Form.
#pragma once

#include "model/content/Content.h"
#include "model/content/Form.h"
#include "model/content/GraphicState.h"
#include "model/interop/Export.h"

KESTREL_EXPORT int CSharp_new_Form__SWIG_0(kestrel::CContent* content);
// A null document puts the new form XObject in the library's scratch document.
KESTREL_EXPORT int CSharp_new_Form__SWIG_1(kestrel::CContent* content, kestrel::CDocument* document);
KESTREL_EXPORT void CSharp_delete_Form(kestrel::CForm* self);
KESTREL_EXPORT kestrel::CElement* CSharp_FormUpcast(kestrel::CForm* object);
KESTREL_EXPORT int CSharp_Form_Clone(kestrel::CForm* self);
// A new converted copy .NET owns; none when the result is no form.
KESTREL_EXPORT int CSharp_Form_ColorConvert(kestrel::CForm* self, kestrel::CDocument* document, int profile,
                                           int intent, unsigned int flag);
// A new content object over the form's own content; setting (null refused)
// makes the content the form's and rewrites its stream.
KESTREL_EXPORT int CSharp_Form_Content_get(kestrel::CForm* self);
KESTREL_EXPORT void CSharp_Form_Content_set(kestrel::CForm* self, kestrel::CContent* content);
KESTREL_EXPORT void CSharp_Form_DisposeChildren(kestrel::CForm* self);
// A detached copy of the form's graphic state, or none; changes reach the
// form only when it is set back (null refused).
KESTREL_EXPORT int CSharp_Form_GraphicState_get(kestrel::CForm* self);
KESTREL_EXPORT void CSharp_Form_GraphicState_set(kestrel::CForm* self, kestrel::CGraphicState* state);
// A new handle on the form XObject's stream.
KESTREL_EXPORT int CSharp_Form_Stream_get(kestrel::CForm* self);
KESTREL_EXPORT unsigned int CSharp_Form_IsCurrentlyVisible__SWIG_0(kestrel::CForm* self,
                                                                  kestrel::COptionalContentContext* context);
// A null content means none, as in the overload without one.
KESTREL_EXPORT unsigned int CSharp_Form_IsCurrentlyVisible__SWIG_1(kestrel::CForm* self,
                                                                  kestrel::COptionalContentContext* context,
                                                                  kestrel::CContent* content);
KESTREL_EXPORT unsigned int CSharp_Form_MakeVisible(kestrel::CForm* self, kestrel::COptionalContentContext* context,
                                                    kestrel::CContent* content);
// A new dictionary object .NET owns, or none; setting null removes it.
KESTREL_EXPORT int CSharp_Form_OptionalContentMembershipDict_get(kestrel::CForm* self);
KESTREL_EXPORT void CSharp_Form_OptionalContentMembershipDict_set(kestrel::CForm* self,
                                                                  kestrel::COptionalContentMembershipDict* md);
