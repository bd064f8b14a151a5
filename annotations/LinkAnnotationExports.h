// The exports of link annotations.
#pragma once

#include "annotations/BorderStyleExports.h"
#include "annotations/LinkAnnotation.h"

namespace kestrel {
// Only pointers to these classes appear below, so declaring them is enough and their headers stay
// out.
class CAction;
class CPage;
class CViewDestination;
}  // namespace kestrel

// Exports are found by name and cannot be overloaded, so the overloads carry a number: 0 has no
// position, 1 takes one.
KESTREL_EXPORT int CSharp_new_LinkAnnotation__SWIG_0(kestrel::CPage* page, kestrel::CRect* rect);
KESTREL_EXPORT int CSharp_new_LinkAnnotation__SWIG_1(kestrel::CPage* page, kestrel::CRect* rect, int position);
KESTREL_EXPORT void CSharp_delete_LinkAnnotation(kestrel::CLinkAnnotation* self);
// With several base classes, the address of the base part can differ from that of the whole
// object. A base pointer has to come from this call, not from reusing the link's own pointer.
KESTREL_EXPORT kestrel::CAnnotation* CSharp_LinkAnnotationUpcast(kestrel::CLinkAnnotation* object);
KESTREL_EXPORT void CSharp_LinkAnnotation_DisposeChildren(kestrel::CLinkAnnotation* self);
KESTREL_EXPORT int CSharp_LinkAnnotation_Action_get(kestrel::CLinkAnnotation* self);
KESTREL_EXPORT void CSharp_LinkAnnotation_Action_set(kestrel::CLinkAnnotation* self, kestrel::CAction* action);
KESTREL_EXPORT int CSharp_LinkAnnotation_Destination_get(kestrel::CLinkAnnotation* self);
KESTREL_EXPORT void CSharp_LinkAnnotation_Destination_set(kestrel::CLinkAnnotation* self,
                                                          kestrel::CViewDestination* destination);
KESTREL_EXPORT int CSharp_LinkAnnotation_Highlight_get(kestrel::CLinkAnnotation* self);
KESTREL_EXPORT void CSharp_LinkAnnotation_Highlight_set(kestrel::CLinkAnnotation* self, int mode);
KESTREL_EXPORT int CSharp_LinkAnnotation_CopyTo__SWIG_0(kestrel::CLinkAnnotation* self, kestrel::CPage* page);
// Differs from the overload above only in the point it takes.
KESTREL_EXPORT int CSharp_LinkAnnotation_CopyTo__SWIG_1(kestrel::CLinkAnnotation* self, kestrel::CPage* page,
                                                        kestrel::CPoint* point);
KESTREL_EXPORT int CSharp_LinkAnnotation_GenerateAppearance(kestrel::CLinkAnnotation* self);
// The border style exports come from a shared macro, so changes to them belong in its header.
KESTREL_BORDER_STYLE_EXPORTS_DECL(LinkAnnotation, kestrel::CLinkAnnotation)
