// The exports of actions, destinations and file specifications.
#pragma once

#include "model/interop/Callbacks.h"
#include "model/navigation/Navigation.h"

namespace kestrel::interop {
// Hands an action to the factory callback of its exact class.
std::int32_t MakeManagedAction(CAction* action, std::int32_t owned);
}  // namespace kestrel::interop

// Action
// A plain action of any subtype in the document, owned by .NET.
KESTREL_EXPORT int CSharp_new_Action(kestrel::CDocument* document, win::BSTR subtype);
KESTREL_EXPORT void CSharp_delete_Action(kestrel::CAction* self);
KESTREL_EXPORT void CSharp_Action_DisposeChildren(kestrel::CAction* self);
// A new handle on the action dictionary.
KESTREL_EXPORT int CSharp_Action_PDFDict_get(kestrel::CAction* self);
KESTREL_EXPORT unsigned int CSharp_Action_SameTypeEquals(kestrel::CAction* self, kestrel::CAction* other);
KESTREL_EXPORT win::BSTR CSharp_Action_Subtype_get(kestrel::CAction* self);
KESTREL_EXPORT win::BSTR CSharp_Action_ToString(kestrel::CAction* self);
// GoToAction
KESTREL_EXPORT int CSharp_new_GoToAction(kestrel::CViewDestination* destination);
KESTREL_EXPORT void CSharp_delete_GoToAction(kestrel::CGoToAction* self);
KESTREL_EXPORT kestrel::CAction* CSharp_GoToActionUpcast(kestrel::CGoToAction* object);
KESTREL_EXPORT void CSharp_GoToAction_DisposeChildren(kestrel::CGoToAction* self);
// A new destination, disposed with the action; none when its page is gone.
// Setting null removes it.
KESTREL_EXPORT int CSharp_GoToAction_Destination_get(kestrel::CGoToAction* self);
KESTREL_EXPORT void CSharp_GoToAction_Destination_set(kestrel::CGoToAction* self, kestrel::CViewDestination* value);
// RemoteGoToAction
KESTREL_EXPORT int CSharp_new_RemoteGoToAction(kestrel::CFileSpecification* fileSpec,
                                               kestrel::CRemoteDestination* destination);
KESTREL_EXPORT void CSharp_delete_RemoteGoToAction(kestrel::CRemoteGoToAction* self);
KESTREL_EXPORT kestrel::CAction* CSharp_RemoteGoToActionUpcast(kestrel::CRemoteGoToAction* object);
KESTREL_EXPORT void CSharp_RemoteGoToAction_DisposeChildren(kestrel::CRemoteGoToAction* self);
// A new object made under the action's document; an action without one, or
// whose document is not open on this thread, is an error (so for Launch).
KESTREL_EXPORT int CSharp_RemoteGoToAction_FileSpecification_get(kestrel::CRemoteGoToAction* self);
KESTREL_EXPORT void CSharp_RemoteGoToAction_FileSpecification_set(kestrel::CRemoteGoToAction* self,
                                                                  kestrel::CFileSpecification* value);
KESTREL_EXPORT unsigned int CSharp_RemoteGoToAction_NewWindow_get(kestrel::CRemoteGoToAction* self);
KESTREL_EXPORT void CSharp_RemoteGoToAction_NewWindow_set(kestrel::CRemoteGoToAction* self, unsigned int value);
// A new destination made under its document; an action without one is an
// error.
KESTREL_EXPORT int CSharp_RemoteGoToAction_RemoteDestination_get(kestrel::CRemoteGoToAction* self);
KESTREL_EXPORT void CSharp_RemoteGoToAction_RemoteDestination_set(kestrel::CRemoteGoToAction* self,
                                                                  kestrel::CRemoteDestination* value);
// LaunchAction
KESTREL_EXPORT int CSharp_new_LaunchAction(kestrel::CFileSpecification* fileSpec);
KESTREL_EXPORT void CSharp_delete_LaunchAction(kestrel::CLaunchAction* self);
KESTREL_EXPORT kestrel::CAction* CSharp_LaunchActionUpcast(kestrel::CLaunchAction* object);
KESTREL_EXPORT void CSharp_LaunchAction_DisposeChildren(kestrel::CLaunchAction* self);
KESTREL_EXPORT int CSharp_LaunchAction_FileSpecification_get(kestrel::CLaunchAction* self);
KESTREL_EXPORT void CSharp_LaunchAction_FileSpecification_set(kestrel::CLaunchAction* self,
                                                              kestrel::CFileSpecification* value);
KESTREL_EXPORT unsigned int CSharp_LaunchAction_NewWindow_get(kestrel::CLaunchAction* self);
KESTREL_EXPORT void CSharp_LaunchAction_NewWindow_set(kestrel::CLaunchAction* self, unsigned int value);
// URIAction
KESTREL_EXPORT int CSharp_new_URIAction(const char* uri, unsigned int isMap);
KESTREL_EXPORT void CSharp_delete_URIAction(kestrel::CURIAction* self);
KESTREL_EXPORT kestrel::CAction* CSharp_URIActionUpcast(kestrel::CURIAction* object);
KESTREL_EXPORT void CSharp_URIAction_DisposeChildren(kestrel::CURIAction* self);
// A .NET string from the string callback; null when none is registered.
KESTREL_EXPORT void* CSharp_URIAction_URI_get(kestrel::CURIAction* self);
KESTREL_EXPORT void CSharp_URIAction_URI_set(kestrel::CURIAction* self, const char* value);
KESTREL_EXPORT unsigned int CSharp_URIAction_IsMap_get(kestrel::CURIAction* self);
KESTREL_EXPORT void CSharp_URIAction_IsMap_set(kestrel::CURIAction* self, unsigned int value);
// ViewDestination
KESTREL_EXPORT int CSharp_new_ViewDestination(kestrel::CDocument* document, int page, win::BSTR fit,
                                              kestrel::CRect* rect, double zoom);
KESTREL_EXPORT void CSharp_delete_ViewDestination(kestrel::CViewDestination* self);
KESTREL_EXPORT void CSharp_ViewDestination_DisposeChildren(kestrel::CViewDestination* self);
KESTREL_EXPORT int CSharp_ViewDestination_PageNumber_get(kestrel::CViewDestination* self);
KESTREL_EXPORT void CSharp_ViewDestination_PageNumber_set(kestrel::CViewDestination* self, int value);
KESTREL_EXPORT win::BSTR CSharp_ViewDestination_FitType_get(kestrel::CViewDestination* self);
KESTREL_EXPORT void CSharp_ViewDestination_FitType_set(kestrel::CViewDestination* self, win::BSTR value);
// A new rectangle .NET owns (so for RemoteDestination).
KESTREL_EXPORT int CSharp_ViewDestination_DestRect_get(kestrel::CViewDestination* self);
KESTREL_EXPORT void CSharp_ViewDestination_DestRect_set(kestrel::CViewDestination* self, kestrel::CRect* value);
KESTREL_EXPORT double CSharp_ViewDestination_Zoom_get(kestrel::CViewDestination* self);
KESTREL_EXPORT void CSharp_ViewDestination_Zoom_set(kestrel::CViewDestination* self, double value);
// A new handle on the destination's array.
KESTREL_EXPORT int CSharp_ViewDestination_PDFArray_get(kestrel::CViewDestination* self);
KESTREL_EXPORT unsigned int CSharp_ViewDestination_SameTypeEquals(kestrel::CViewDestination* self,
                                                                  kestrel::CViewDestination* other);
KESTREL_EXPORT win::BSTR CSharp_ViewDestination_ToString(kestrel::CViewDestination* self);
// RemoteDestination
KESTREL_EXPORT int CSharp_new_RemoteDestination(kestrel::CDocument* document, int page, win::BSTR fit,
                                                kestrel::CRect* rect, double zoom);
KESTREL_EXPORT void CSharp_delete_RemoteDestination(kestrel::CRemoteDestination* self);
KESTREL_EXPORT void CSharp_RemoteDestination_DisposeChildren(kestrel::CRemoteDestination* self);
KESTREL_EXPORT int CSharp_RemoteDestination_PageNumber_get(kestrel::CRemoteDestination* self);
KESTREL_EXPORT void CSharp_RemoteDestination_PageNumber_set(kestrel::CRemoteDestination* self, int value);
KESTREL_EXPORT win::BSTR CSharp_RemoteDestination_FitType_get(kestrel::CRemoteDestination* self);
KESTREL_EXPORT void CSharp_RemoteDestination_FitType_set(kestrel::CRemoteDestination* self, win::BSTR value);
KESTREL_EXPORT int CSharp_RemoteDestination_DestRect_get(kestrel::CRemoteDestination* self);
KESTREL_EXPORT void CSharp_RemoteDestination_DestRect_set(kestrel::CRemoteDestination* self, kestrel::CRect* value);
KESTREL_EXPORT double CSharp_RemoteDestination_Zoom_get(kestrel::CRemoteDestination* self);
KESTREL_EXPORT void CSharp_RemoteDestination_Zoom_set(kestrel::CRemoteDestination* self, double value);
// A new object of its class, disposed with the destination.
KESTREL_EXPORT int CSharp_RemoteDestination_PDFObject_get(kestrel::CRemoteDestination* self);
KESTREL_EXPORT unsigned int CSharp_RemoteDestination_SameTypeEquals(kestrel::CRemoteDestination* self,
                                                                    kestrel::CRemoteDestination* other);
KESTREL_EXPORT win::BSTR CSharp_RemoteDestination_ToString(kestrel::CRemoteDestination* self);
// FileSpecification
KESTREL_EXPORT int CSharp_new_FileSpecification(kestrel::CDocument* document, win::BSTR path);
KESTREL_EXPORT void CSharp_delete_FileSpecification(kestrel::CFileSpecification* self);
KESTREL_EXPORT void CSharp_FileSpecification_DisposeChildren(kestrel::CFileSpecification* self);
KESTREL_EXPORT win::BSTR CSharp_FileSpecification_Path_get(kestrel::CFileSpecification* self);
// A new object of its class, disposed with the CFileSpecification it came from.
KESTREL_EXPORT int CSharp_FileSpecification_PDFObject_get(kestrel::CFileSpecification* self);
KESTREL_EXPORT win::BSTR CSharp_FileSpecification_ToString(kestrel::CFileSpecification* self);
