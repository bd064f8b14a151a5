// The exports of Container and Group.
#pragma once

#include "model/content/Container.h"
#include "model/content/Content.h"
#include "model/interop/Export.h"
#include "win/Types.h"

KESTREL_EXPORT int CSharp_new_Container__SWIG_0();
KESTREL_EXPORT int CSharp_new_Container__SWIG_1(win::BSTR tag);
KESTREL_EXPORT void CSharp_delete_Container(kestrel::CContainer* self);
KESTREL_EXPORT kestrel::CElement* CSharp_ContainerUpcast(kestrel::CContainer* object);
// A new copy in no content, owned by .NET.
KESTREL_EXPORT int CSharp_Container_Clone__SWIG_0(kestrel::CContainer* self);
KESTREL_EXPORT int CSharp_Container_Clone__SWIG_1(kestrel::CContainer* self, int flags);
// A new converted copy .NET owns; none when the result is of another kind.
KESTREL_EXPORT int CSharp_Container_ColorConvert(kestrel::CContainer* self, kestrel::CDocument* document,
                                                int profile, int intent, unsigned int flag);
// A new content object over the container's own content (not a copy), with
// its own engine reference. Setting refuses null.
KESTREL_EXPORT int CSharp_Container_Content_get(kestrel::CContainer* self);
KESTREL_EXPORT void CSharp_Container_Content_set(kestrel::CContainer* self, kestrel::CContent* content);
KESTREL_EXPORT void CSharp_Container_DisposeChildren(kestrel::CContainer* self);
KESTREL_EXPORT unsigned int CSharp_Container_IsCurrentlyVisible__SWIG_0(kestrel::CContainer* self,
                                                                       kestrel::COptionalContentContext* context);
KESTREL_EXPORT unsigned int CSharp_Container_IsCurrentlyVisible__SWIG_1(kestrel::CContainer* self,
                                                                       kestrel::COptionalContentContext* context,
                                                                       kestrel::CContent* content);
KESTREL_EXPORT unsigned int CSharp_Container_MakeVisible(kestrel::CContainer* self,
                                                         kestrel::COptionalContentContext* context,
                                                         kestrel::CContent* content);
KESTREL_EXPORT win::BSTR CSharp_Container_MarkedContentTag_get(kestrel::CContainer* self);
KESTREL_EXPORT void CSharp_Container_MarkedContentTag_set(kestrel::CContainer* self, win::BSTR tag);
// A new dictionary object .NET owns, or none; setting null removes it.
KESTREL_EXPORT int CSharp_Container_OptionalContentMembershipDict_get(kestrel::CContainer* self);
KESTREL_EXPORT void CSharp_Container_OptionalContentMembershipDict_set(kestrel::CContainer* self,
                                                                       kestrel::COptionalContentMembershipDict* md);

KESTREL_EXPORT int CSharp_new_Group__SWIG_0();
// The group holds the content itself, not a copy; null makes an empty group.
KESTREL_EXPORT int CSharp_new_Group__SWIG_1(kestrel::CContent* content);
KESTREL_EXPORT void CSharp_delete_Group(kestrel::CGroup* self);
KESTREL_EXPORT kestrel::CElement* CSharp_GroupUpcast(kestrel::CGroup* object);
// Clone, ColorConvert and Content as for Container.
KESTREL_EXPORT int CSharp_Group_Clone__SWIG_0(kestrel::CGroup* self);
KESTREL_EXPORT int CSharp_Group_Clone__SWIG_1(kestrel::CGroup* self, int flags);
KESTREL_EXPORT int CSharp_Group_ColorConvert(kestrel::CGroup* self, kestrel::CDocument* document, int profile,
                                            int intent, unsigned int flag);
KESTREL_EXPORT int CSharp_Group_Content_get(kestrel::CGroup* self);
KESTREL_EXPORT void CSharp_Group_Content_set(kestrel::CGroup* self, kestrel::CContent* content);
KESTREL_EXPORT void CSharp_Group_DisposeChildren(kestrel::CGroup* self);
