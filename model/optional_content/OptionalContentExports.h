// The exports of optional content: groups, configurations, contexts,
// membership dictionaries, order arrays and leaves, their vectors, and the
// document's optional-content members.
#pragma once

#include <cstdint>
#include <vector>

#include "model/documents/Document.h"
#include "model/documents/Page.h"
#include "model/interop/Vector.h"
#include "model/interop/VectorExports.h"
#include "model/objects/PDFArray.h"
#include "model/optional_content/OptionalContent.h"
#include "win/Types.h"

#define KESTREL_OPTIONAL_CONTENT_VECTORS(V)                                                                   \
  V(OptionalContentGroupVector, kestrel::interop::PassRecord<kestrel::COptionalContentGroup>, "COptionalContentGroup") \
  V(OptionalContentConfigVector, kestrel::interop::PassRecord<kestrel::COptionalContentConfig>, "COptionalContentConfig")

#define KESTREL_OPTIONAL_CONTENT_VECTOR_DECLARE(Name, Pass, E) KESTREL_VECTOR_DECLARATIONS(Name, Pass)
KESTREL_OPTIONAL_CONTENT_VECTORS(KESTREL_OPTIONAL_CONTENT_VECTOR_DECLARE)
#undef KESTREL_OPTIONAL_CONTENT_VECTOR_DECLARE

using OCGVector = std::vector<kestrel::COptionalContentGroup>;
using OCConfigVector = std::vector<kestrel::COptionalContentConfig>;
using OCStringVector = StringVectorNative;
using OCBoolVector = BooleanVectorNative;

// Groups, configurations and membership dictionaries belong to their
// document: delete_ frees the handle, never the engine object. A context
// the model made is freed with its last handle; the document's own never.
// Groups
KESTREL_EXPORT int CSharp_new_OptionalContentGroup(kestrel::CDocument* document, win::BSTR name);
KESTREL_EXPORT void CSharp_delete_OptionalContentGroup(kestrel::COptionalContentGroup* self);
KESTREL_EXPORT void CSharp_OptionalContentGroup_DisposeChildren(kestrel::COptionalContentGroup* self);
KESTREL_EXPORT win::BSTR CSharp_OptionalContentGroup_Name_get(kestrel::COptionalContentGroup* self);
KESTREL_EXPORT void CSharp_OptionalContentGroup_Name_set(kestrel::COptionalContentGroup* self, win::BSTR name);
KESTREL_EXPORT OCStringVector* CSharp_OptionalContentGroup_Intent_get(kestrel::COptionalContentGroup* self);
KESTREL_EXPORT void CSharp_OptionalContentGroup_Intent_set(kestrel::COptionalContentGroup* self, OCStringVector* intent);
// A new dictionary object over the group's dictionary.
KESTREL_EXPORT int CSharp_OptionalContentGroup_PDFDict_get(kestrel::COptionalContentGroup* self);
KESTREL_EXPORT unsigned int CSharp_OptionalContentGroup_SameTypeEquals(kestrel::COptionalContentGroup* self,
                                                                      kestrel::COptionalContentGroup* other);
KESTREL_EXPORT win::BSTR CSharp_OptionalContentGroup_ToString(kestrel::COptionalContentGroup* self);

// Configurations
KESTREL_EXPORT int CSharp_new_OptionalContentConfig(kestrel::CDocument* document);
KESTREL_EXPORT void CSharp_delete_OptionalContentConfig(kestrel::COptionalContentConfig* self);
KESTREL_EXPORT void CSharp_OptionalContentConfig_DisposeChildren(kestrel::COptionalContentConfig* self);
KESTREL_EXPORT int CSharp_OptionalContentConfig_BaseState_get(kestrel::COptionalContentConfig* self);
KESTREL_EXPORT void CSharp_OptionalContentConfig_BaseState_set(kestrel::COptionalContentConfig* self, int state);
KESTREL_EXPORT OCStringVector* CSharp_OptionalContentConfig_Intent_get(kestrel::COptionalContentConfig* self);
KESTREL_EXPORT void CSharp_OptionalContentConfig_Intent_set(kestrel::COptionalContentConfig* self, OCStringVector* intent);
// Null when the configuration has no name; setting null removes it.
KESTREL_EXPORT win::BSTR CSharp_OptionalContentConfig_Name_get(kestrel::COptionalContentConfig* self);
KESTREL_EXPORT void CSharp_OptionalContentConfig_Name_set(kestrel::COptionalContentConfig* self, win::BSTR name);
// A new vector, or null when the configuration has no such list; setting
// null removes the list (so for OffArray).
KESTREL_EXPORT OCGVector* CSharp_OptionalContentConfig_OnArray_get(kestrel::COptionalContentConfig* self);
KESTREL_EXPORT void CSharp_OptionalContentConfig_OnArray_set(kestrel::COptionalContentConfig* self, OCGVector* groups);
KESTREL_EXPORT OCGVector* CSharp_OptionalContentConfig_OffArray_get(kestrel::COptionalContentConfig* self);
KESTREL_EXPORT void CSharp_OptionalContentConfig_OffArray_set(kestrel::COptionalContentConfig* self, OCGVector* groups);
// A new order array over /Order; PDFDict a new dictionary object.
KESTREL_EXPORT int CSharp_OptionalContentConfig_Order_get(kestrel::COptionalContentConfig* self);
KESTREL_EXPORT int CSharp_OptionalContentConfig_PDFDict_get(kestrel::COptionalContentConfig* self);

// Contexts
KESTREL_EXPORT int CSharp_new_OptionalContentContext(kestrel::CDocument* document);
KESTREL_EXPORT void CSharp_delete_OptionalContentContext(kestrel::COptionalContentContext* self);
KESTREL_EXPORT void CSharp_OptionalContentContext_DisposeChildren(kestrel::COptionalContentContext* self);
// A new context over a copy of the engine context, a child of this one.
KESTREL_EXPORT int CSharp_OptionalContentContext_Clone(kestrel::COptionalContentContext* self);
KESTREL_EXPORT int CSharp_OptionalContentContext_DrawOptionalContent_get(kestrel::COptionalContentContext* self);
KESTREL_EXPORT void CSharp_OptionalContentContext_DrawOptionalContent_set(kestrel::COptionalContentContext* self, int mode);
// A new vector of one state per group given, in their order.
KESTREL_EXPORT OCBoolVector* CSharp_OptionalContentContext_GetOCGStates(kestrel::COptionalContentContext* self,
                                                                       OCGVector* groups);
KESTREL_EXPORT void CSharp_OptionalContentContext_SetOCGStates(kestrel::COptionalContentContext* self, OCGVector* groups,
                                                              OCBoolVector* states);
KESTREL_EXPORT unsigned int CSharp_OptionalContentContext_GetStateOfOCG(kestrel::COptionalContentContext* self,
                                                                       kestrel::COptionalContentGroup* group);
KESTREL_EXPORT void CSharp_OptionalContentContext_SetStateOfOCG(kestrel::COptionalContentContext* self,
                                                               kestrel::COptionalContentGroup* group, unsigned int state);
KESTREL_EXPORT unsigned int CSharp_OptionalContentContext_SameTypeEquals(kestrel::COptionalContentContext* self,
                                                                        kestrel::COptionalContentContext* other);
KESTREL_EXPORT win::BSTR CSharp_OptionalContentContext_ToString(kestrel::COptionalContentContext* self);

// Membership dictionaries
KESTREL_EXPORT int CSharp_new_OptionalContentMembershipDict__SWIG_0(kestrel::CDocument* document, OCGVector* groups,
                                                                   int policy);
KESTREL_EXPORT int CSharp_new_OptionalContentMembershipDict__SWIG_1(kestrel::CDocument* document, OCGVector* groups,
                                                                   int policy, kestrel::CPDFArray* expression);
KESTREL_EXPORT void CSharp_delete_OptionalContentMembershipDict(kestrel::COptionalContentMembershipDict* self);
KESTREL_EXPORT void CSharp_OptionalContentMembershipDict_DisposeChildren(kestrel::COptionalContentMembershipDict* self);
// A new vector of new group handles.
KESTREL_EXPORT OCGVector* CSharp_OptionalContentMembershipDict_OptionalContentGroups_get(
    kestrel::COptionalContentMembershipDict* self);
KESTREL_EXPORT int CSharp_OptionalContentMembershipDict_VisibilityPolicy_get(kestrel::COptionalContentMembershipDict* self);
// A new array object, or none when the dictionary has no expression.
KESTREL_EXPORT int CSharp_OptionalContentMembershipDict_VisibilityExpression_get(
    kestrel::COptionalContentMembershipDict* self);
KESTREL_EXPORT unsigned int CSharp_OptionalContentMembershipDict_SameTypeEquals(
    kestrel::COptionalContentMembershipDict* self, kestrel::COptionalContentMembershipDict* other);
KESTREL_EXPORT win::BSTR CSharp_OptionalContentMembershipDict_ToString(kestrel::COptionalContentMembershipDict* self);

// Order arrays, leaves and nodes
KESTREL_EXPORT int CSharp_new_OptionalContentOrderArray__SWIG_0(kestrel::CDocument* document);
KESTREL_EXPORT int CSharp_new_OptionalContentOrderArray__SWIG_1(kestrel::CDocument* document, win::BSTR title);
KESTREL_EXPORT int CSharp_new_OptionalContentOrderLeaf(kestrel::COptionalContentGroup* group);
KESTREL_EXPORT void CSharp_delete_OptionalContentOrderArray(kestrel::COptionalContentOrderArray* self);
KESTREL_EXPORT void CSharp_delete_OptionalContentOrderLeaf(kestrel::COptionalContentOrderLeaf* self);
KESTREL_EXPORT void CSharp_delete_OptionalContentOrderNode(kestrel::COptionalContentOrderNode* self);
KESTREL_EXPORT kestrel::COptionalContentOrderNode* CSharp_OptionalContentOrderArrayUpcast(
    kestrel::COptionalContentOrderArray* self);
KESTREL_EXPORT kestrel::COptionalContentOrderNode* CSharp_OptionalContentOrderLeafUpcast(
    kestrel::COptionalContentOrderLeaf* self);
KESTREL_EXPORT void CSharp_OptionalContentOrderArray_DisposeChildren(kestrel::COptionalContentOrderArray* self);
KESTREL_EXPORT void CSharp_OptionalContentOrderLeaf_DisposeChildren(kestrel::COptionalContentOrderLeaf* self);
KESTREL_EXPORT void CSharp_OptionalContentOrderNode_DisposeChildren(kestrel::COptionalContentOrderNode* self);
KESTREL_EXPORT int CSharp_OptionalContentOrderArray_Length_get(kestrel::COptionalContentOrderArray* self);
// A new node of its kind, owned by .NET; none for an element that is
// neither an array nor a dictionary.
KESTREL_EXPORT int CSharp_OptionalContentOrderArray_Get(kestrel::COptionalContentOrderArray* self, int index);
KESTREL_EXPORT void CSharp_OptionalContentOrderArray_Add(kestrel::COptionalContentOrderArray* self,
                                                        kestrel::COptionalContentOrderNode* node);
KESTREL_EXPORT void CSharp_OptionalContentOrderArray_Insert(kestrel::COptionalContentOrderArray* self, int index,
                                                           kestrel::COptionalContentOrderNode* node);
KESTREL_EXPORT void CSharp_OptionalContentOrderArray_Put(kestrel::COptionalContentOrderArray* self, int index,
                                                        kestrel::COptionalContentOrderNode* node);
KESTREL_EXPORT void CSharp_OptionalContentOrderArray_RemoveAt(kestrel::COptionalContentOrderArray* self, int index);
// Null when the array has no title.
KESTREL_EXPORT win::BSTR CSharp_OptionalContentOrderArray_Title_get(kestrel::COptionalContentOrderArray* self);
KESTREL_EXPORT void CSharp_OptionalContentOrderArray_Title_set(kestrel::COptionalContentOrderArray* self,
                                                              win::BSTR title);
// A new handle sharing the leaf's group.
KESTREL_EXPORT int CSharp_OptionalContentOrderLeaf_OptionalContentGroup_get(kestrel::COptionalContentOrderLeaf* self);

// The document's members
// A new vector, the default configuration first.
KESTREL_EXPORT OCConfigVector* CSharp_Document_OptionalContentConfigs_get(kestrel::CDocument* self);
KESTREL_EXPORT int CSharp_Document_DefaultOptionalContentConfig_get(kestrel::CDocument* self);
// A new handle on the document's own context, which is never freed here.
KESTREL_EXPORT int CSharp_Document_OptionalContentContext_get(kestrel::CDocument* self);
KESTREL_EXPORT OCGVector* CSharp_Document_OptionalContentGroups_get(kestrel::CDocument* self);
KESTREL_EXPORT void CSharp_Document_RemoveOCG(kestrel::CDocument* self, kestrel::COptionalContentGroup* group);
// Without a context, the document's own decides; true when anything changed.
KESTREL_EXPORT unsigned int CSharp_Document_FlattenOptionalContent__SWIG_0(kestrel::CDocument* self);
KESTREL_EXPORT unsigned int CSharp_Document_FlattenOptionalContent__SWIG_1(kestrel::CDocument* self,
                                                                           kestrel::COptionalContentContext* context);
KESTREL_EXPORT unsigned int CSharp_Page_FlattenOptionalContent__SWIG_0(kestrel::CPage* self);
KESTREL_EXPORT unsigned int CSharp_Page_FlattenOptionalContent__SWIG_1(kestrel::CPage* self,
                                                                       kestrel::COptionalContentContext* context);

namespace kestrel::interop {
// Hands an order node to .NET as the class of its exact type.
std::int32_t MakeManagedOptionalContentOrderNode(COptionalContentOrderNode* node, std::int32_t owned);
}  // namespace kestrel::interop
