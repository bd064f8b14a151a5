// The exports of Container and Group.
#pragma once

#include "content/Container.h"
#include "content/Content.h"
#include "interop/Export.h"
#include "win/Types.h"

// The numbered suffix keeps overloads apart, because an exported function needs a name of its own.
// Managed code binds to these names as text, so renaming one breaks the binding at run time, not
// when this code is built.
KESTREL_EXPORT int CSharp_new_Container__SWIG_0();
KESTREL_EXPORT int CSharp_new_Container__SWIG_1(win::BSTR tag);
KESTREL_EXPORT void CSharp_delete_Container(kestrel::CContainer* self);
// Use the returned pointer wherever a CElement is expected. Reinterpreting the container's own
// pointer is wrong whenever the base part lies at another offset.
KESTREL_EXPORT kestrel::CElement* CSharp_ContainerUpcast(kestrel::CContainer* object);
KESTREL_EXPORT int CSharp_Container_Clone__SWIG_0(kestrel::CContainer* self);
KESTREL_EXPORT int CSharp_Container_Clone__SWIG_1(kestrel::CContainer* self, int flags);
// profile and intent are neighbouring plain integers, so the compiler accepts them in the wrong
// order; the managed declaration must keep this sequence.
KESTREL_EXPORT int CSharp_Container_ColorConvert(kestrel::CContainer* self, kestrel::CDocument* document,
                                                int profile, int intent, unsigned int flag);
KESTREL_EXPORT int CSharp_Container_Content_get(kestrel::CContainer* self);
// Takes a CContent pointer, while the getter returns an integer, so a getter's result can't be
// passed straight back in.
KESTREL_EXPORT void CSharp_Container_Content_set(kestrel::CContainer* self, kestrel::CContent* content);
KESTREL_EXPORT void CSharp_Container_DisposeChildren(kestrel::CContainer* self);
// The two overloads differ by the extra content argument, and both answer with a 32-bit value
// rather than a C++ bool.
KESTREL_EXPORT unsigned int CSharp_Container_IsCurrentlyVisible__SWIG_0(kestrel::CContainer* self,
                                                                       kestrel::COptionalContentContext* context);
KESTREL_EXPORT unsigned int CSharp_Container_IsCurrentlyVisible__SWIG_1(kestrel::CContainer* self,
                                                                       kestrel::COptionalContentContext* context,
                                                                       kestrel::CContent* content);
KESTREL_EXPORT unsigned int CSharp_Container_MakeVisible(kestrel::CContainer* self,
                                                         kestrel::COptionalContentContext* context,
                                                         kestrel::CContent* content);
// A BSTR is UTF-16 with a stored length, which .NET can marshal directly as a string.
KESTREL_EXPORT win::BSTR CSharp_Container_MarkedContentTag_get(kestrel::CContainer* self);
KESTREL_EXPORT void CSharp_Container_MarkedContentTag_set(kestrel::CContainer* self, win::BSTR tag);
KESTREL_EXPORT int CSharp_Container_OptionalContentMembershipDict_get(kestrel::CContainer* self);
KESTREL_EXPORT void CSharp_Container_OptionalContentMembershipDict_set(kestrel::CContainer* self,
                                                                       kestrel::COptionalContentMembershipDict* md);

// Group repeats the shared operations with CGroup pointers instead of reusing the Container
// exports. A change to the signature of Clone, ColorConvert or Content therefore has to be made in
// both sets. The tag, visibility and membership calls have no counterpart here.
KESTREL_EXPORT int CSharp_new_Group__SWIG_0();
KESTREL_EXPORT int CSharp_new_Group__SWIG_1(kestrel::CContent* content);
KESTREL_EXPORT void CSharp_delete_Group(kestrel::CGroup* self);
// As with a container, convert before calling an export that takes a CElement.
KESTREL_EXPORT kestrel::CElement* CSharp_GroupUpcast(kestrel::CGroup* object);
KESTREL_EXPORT int CSharp_Group_Clone__SWIG_0(kestrel::CGroup* self);
KESTREL_EXPORT int CSharp_Group_Clone__SWIG_1(kestrel::CGroup* self, int flags);
KESTREL_EXPORT int CSharp_Group_ColorConvert(kestrel::CGroup* self, kestrel::CDocument* document, int profile,
                                            int intent, unsigned int flag);
KESTREL_EXPORT int CSharp_Group_Content_get(kestrel::CGroup* self);
KESTREL_EXPORT void CSharp_Group_Content_set(kestrel::CGroup* self, kestrel::CContent* content);
KESTREL_EXPORT void CSharp_Group_DisposeChildren(kestrel::CGroup* self);
