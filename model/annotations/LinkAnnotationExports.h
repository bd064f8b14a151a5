// The exports of link annotations.
#pragma once

#include "model/annotations/BorderStyleExports.h"
#include "model/annotations/LinkAnnotation.h"

namespace kestrel {
class CAction;
class CPage;
class CViewDestination;
}  // namespace kestrel

KESTREL_EXPORT int CSharp_new_LinkAnnotation__SWIG_0(kestrel::CPage* page, kestrel::CRect* rect);
KESTREL_EXPORT int CSharp_new_LinkAnnotation__SWIG_1(kestrel::CPage* page, kestrel::CRect* rect, int position);
KESTREL_EXPORT void CSharp_delete_LinkAnnotation(kestrel::CLinkAnnotation* self);
KESTREL_EXPORT kestrel::CAnnotation* CSharp_LinkAnnotationUpcast(kestrel::CLinkAnnotation* object);
KESTREL_EXPORT void CSharp_LinkAnnotation_DisposeChildren(kestrel::CLinkAnnotation* self);
// A new action of its kind, disposed with the link; none without "A".
// Setting stores it (a copy when it is of another document) and removes
// "Dest".
KESTREL_EXPORT int CSharp_LinkAnnotation_Action_get(kestrel::CLinkAnnotation* self);
KESTREL_EXPORT void CSharp_LinkAnnotation_Action_set(kestrel::CLinkAnnotation* self, kestrel::CAction* action);
// A new destination, disposed with the link; none without "Dest". Setting
// stores a copy and removes the action.
KESTREL_EXPORT int CSharp_LinkAnnotation_Destination_get(kestrel::CLinkAnnotation* self);
KESTREL_EXPORT void CSharp_LinkAnnotation_Destination_set(kestrel::CLinkAnnotation* self,
                                                          kestrel::CViewDestination* destination);
KESTREL_EXPORT int CSharp_LinkAnnotation_Highlight_get(kestrel::CLinkAnnotation* self);
KESTREL_EXPORT void CSharp_LinkAnnotation_Highlight_set(kestrel::CLinkAnnotation* self, int mode);
// A new link on the target page, owned by .NET; this one stays as it is.
KESTREL_EXPORT int CSharp_LinkAnnotation_CopyTo__SWIG_0(kestrel::CLinkAnnotation* self, kestrel::CPage* page);
KESTREL_EXPORT int CSharp_LinkAnnotation_CopyTo__SWIG_1(kestrel::CLinkAnnotation* self, kestrel::CPage* page,
                                                        kestrel::CPoint* point);
// A new form .NET owns, or none.
KESTREL_EXPORT int CSharp_LinkAnnotation_GenerateAppearance(kestrel::CLinkAnnotation* self);
KESTREL_BORDER_STYLE_EXPORTS_DECL(LinkAnnotation, kestrel::CLinkAnnotation)
