/*
 * Exposes actions, destinations and file specifications as flat functions named CSharp_ for
 * managed callers. Each one hands frame::Standard a list describing its arguments, a body that
 * does the work on the native object and, where the result needs converting, a deliverer. Results
 * held by value go through frame::Deliver, newly made objects travel in a unique_ptr to
 * frame::DeliverNew, and actions and PDF objects, whose class varies, go through the MakeManaged
 * functions. The list names each pointer that a body dereferences, so a new export has to keep the
 * two in step.
 */
#include "model/navigation/NavigationExports.h"

#include <memory>

#include "model/interop/Export.h"
#include "model/objects/PDFArray.h"
#include "model/objects/PDFDict.h"
#include "model/objects/PDFObjectExports.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::ConstSelf;
using frame::Ref;
using frame::Self;
using frame::Value;

namespace kestrel::interop {

// Hands an action over under its managed class: the table pairs the four derived classes with
// theirs, and FactoryClass::Action is passed separately for an action of none of them. The owned
// flag goes through unchanged, so the caller decides who keeps the object. A new subclass of
// CAction needs a row here, besides its own lifetime and upcast lines below.
std::int32_t MakeManagedAction(CAction* action, std::int32_t owned) {
  static const FamilyMember<CAction> kMembers[] = {
      Member<CAction, CGoToAction>(FactoryClass::GoToAction),
      Member<CAction, CLaunchAction>(FactoryClass::LaunchAction),
      Member<CAction, CRemoteGoToAction>(FactoryClass::RemoteGoToAction),
      Member<CAction, CURIAction>(FactoryClass::URIAction),
  };
  return DispatchFamily(action, owned, FactoryClass::Action, kMembers);
}

}  // namespace kestrel::interop

namespace {

// These class names accompany the pointer arguments in the lists given to frame::Standard. A
// derived action is listed under its own name, not as CAction.
constexpr char kAction[] = "CAction";
constexpr char kGoTo[] = "CGoToAction";
constexpr char kRemoteGoTo[] = "CRemoteGoToAction";
constexpr char kLaunch[] = "CLaunchAction";
constexpr char kURI[] = "CURIAction";
constexpr char kView[] = "CViewDestination";
constexpr char kRemote[] = "CRemoteDestination";
constexpr char kFileSpec[] = "CFileSpecification";
constexpr char kDocument[] = "CDocument";
constexpr char kRect[] = "CRect";

// Takes a unique_ptr to CAction or to a class derived from it, so one deliverer serves all the
// action constructors below. The object stays owned by the pointer until this call releases it,
// and kOwned passes that ownership on.
struct DeliverAction {
  template <class T>
  int operator()(std::unique_ptr<T> action) const {
    return MakeManagedAction(action.release(), kOwned);
  }
};

// Works on a raw pointer, as the GetPDFObject getters return one, and passes it on as owned.
// MakeManagedPDFObject takes the place of a fixed FactoryClass here because the kind of PDF object
// is not known from the static type.
struct DeliverPDFObject {
  int operator()(CPDFObject* object) const { return MakeManagedPDFObject(object, kOwned); }
};

// Adopts the raw pointer of a getter that returns a new object, giving frame::DeliverNew the same
// unique_ptr form that make_unique gives in the constructors. A null pointer becomes an empty
// unique_ptr. It must not be used on a pointer that something else owns.
template <class T>
std::unique_ptr<T> Owned(T* object) {
  return std::unique_ptr<T>(object);
}

}  // namespace

// The members every class has.
#define KESTREL_NAVIGATION_LIFETIME(Net, Native, Name)                                            \
  KESTREL_EXPORT void CSharp_delete_##Net(Native* self) {                                         \
    frame::Standard({Self(self, Name)}, [&] { delete self; });                                    \
  }                                                                                               \
  KESTREL_EXPORT void CSharp_##Net##_DisposeChildren(Native* self) {                              \
    frame::Standard({Self(self, Name)}, [&] { self->GetDisposable().Get()->DisposeChildren(); }); \
  }

// Each line makes two exports, for example CSharp_delete_Action and CSharp_Action_DisposeChildren.
// The first destroys the native object itself; the second disposes what hangs under it and leaves
// the object alive. The first macro argument becomes part of the exported name, so changing it
// changes what managed code has to bind to.
KESTREL_NAVIGATION_LIFETIME(Action, CAction, kAction)
KESTREL_NAVIGATION_LIFETIME(GoToAction, CGoToAction, kGoTo)
KESTREL_NAVIGATION_LIFETIME(RemoteGoToAction, CRemoteGoToAction, kRemoteGoTo)
KESTREL_NAVIGATION_LIFETIME(LaunchAction, CLaunchAction, kLaunch)
KESTREL_NAVIGATION_LIFETIME(URIAction, CURIAction, kURI)
KESTREL_NAVIGATION_LIFETIME(ViewDestination, CViewDestination, kView)
KESTREL_NAVIGATION_LIFETIME(RemoteDestination, CRemoteDestination, kRemote)
KESTREL_NAVIGATION_LIFETIME(FileSpecification, CFileSpecification, kFileSpec)

KESTREL_UPCAST(GoToAction, CGoToAction, CAction)
KESTREL_UPCAST(RemoteGoToAction, CRemoteGoToAction, CAction)
KESTREL_UPCAST(LaunchAction, CLaunchAction, CAction)
KESTREL_UPCAST(URIAction, CURIAction, CAction)

// ---- Action ----

KESTREL_EXPORT int CSharp_new_Action(CDocument* document, win::BSTR subtype) {
  // The result is a plain CAction whatever the subtype: passing "URI" does not make a CURIAction,
  // so the members of CURIAction are not available on it.
  return frame::Standard({ConstRef(document, kDocument), frame::String(subtype)},
                         [&] { return std::make_unique<CAction>(*document, BstrToWString(subtype)); },
                         DeliverAction{});
}

KESTREL_EXPORT int CSharp_Action_PDFDict_get(CAction* self) {
  // GetPDFDict returns the dictionary wrapper by value, hence Deliver and not DeliverNew.
  return frame::Standard({Self(self, kAction)}, [&] { return self->GetPDFDict(); },
                         frame::Deliver{FactoryClass::PDFDict});
}

KESTREL_EXPORT unsigned int CSharp_Action_SameTypeEquals(CAction* self, CAction* other) {
  // The body dereferences other, so it is listed along with self; comparing with null is not a way
  // to ask for false.
  return frame::Standard({ConstSelf(self, kAction), ConstRef(other, kAction)},
                         [&] { return self->SameTypeEquals(*other); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT win::BSTR CSharp_Action_Subtype_get(CAction* self) {
  return frame::Standard({Self(self, kAction)}, [&] { return self->GetSubtype(); }, frame::ToBstr{});
}

KESTREL_EXPORT win::BSTR CSharp_Action_ToString(CAction* self) {
  return frame::Standard({ConstSelf(self, kAction)}, [&] { return self->ToString(); }, frame::ToBstr{});
}

// ---- GoToAction ----

KESTREL_EXPORT int CSharp_new_GoToAction(CViewDestination* destination) {
  // The new action takes no document argument, as the destination is all that CGoToAction is built
  // from.
  return frame::Standard({Ref(destination, kView)}, [&] { return std::make_unique<CGoToAction>(*destination); },
                         DeliverAction{});
}

KESTREL_EXPORT int CSharp_GoToAction_Destination_get(CGoToAction* self) {
  // The getter makes a new wrapper at each call, so two reads give two native objects over the
  // same destination, each with its own owner.
  return frame::Standard({Self(self, kGoTo)}, [&] { return Owned(self->GetDestination()); },
                         frame::DeliverNew{FactoryClass::ViewDestination});
}

KESTREL_EXPORT void CSharp_GoToAction_Destination_set(CGoToAction* self, CViewDestination* value) {
  // Only self is in the list, on purpose: value may be null, which removes the destination, and
  // the pointer is passed on without being dereferenced here. Adding a check for it would take
  // that use away.
  frame::Standard({Self(self, kGoTo)}, [&] { self->SetDestination(value); });
}

// ---- RemoteGoToAction ----

KESTREL_EXPORT int CSharp_new_RemoteGoToAction(CFileSpecification* fileSpec, CRemoteDestination* destination) {
  // Both arguments are dereferenced, so a remote action cannot be made without a file or without a
  // destination.
  return frame::Standard({Ref(fileSpec, kFileSpec), Ref(destination, kRemote)},
                         [&] { return std::make_unique<CRemoteGoToAction>(*fileSpec, *destination); },
                         DeliverAction{});
}

KESTREL_EXPORT int CSharp_RemoteGoToAction_FileSpecification_get(CRemoteGoToAction* self) {
  // ReadFileSpecification, shared with launch actions, does the reading behind this getter.
  return frame::Standard({Self(self, kRemoteGoTo)}, [&] { return Owned(self->GetFileSpecification()); },
                         frame::DeliverNew{FactoryClass::FileSpecification});
}

KESTREL_EXPORT void CSharp_RemoteGoToAction_FileSpecification_set(CRemoteGoToAction* self, CFileSpecification* value) {
  // Unlike the destination of a GoToAction, the file specification is taken by reference. It can
  // be replaced through this setter but not removed by passing null.
  frame::Standard({Self(self, kRemoteGoTo), ConstRef(value, kFileSpec)},
                  [&] { self->SetFileSpecification(*value); });
}

KESTREL_EXPORT unsigned int CSharp_RemoteGoToAction_NewWindow_get(CRemoteGoToAction* self) {
  // The bool crosses the boundary as an unsigned int, which is the return type every bool getter
  // here uses.
  return frame::Standard({Self(self, kRemoteGoTo)}, [&] { return self->GetNewWindow(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT void CSharp_RemoteGoToAction_NewWindow_set(CRemoteGoToAction* self, unsigned int value) {
  // Any nonzero value counts as true, so 2 sets the flag just as 1 does.
  frame::Standard({Self(self, kRemoteGoTo)}, [&] { self->SetNewWindow(value != 0); });
}

KESTREL_EXPORT int CSharp_RemoteGoToAction_RemoteDestination_get(CRemoteGoToAction* self) {
  return frame::Standard({Self(self, kRemoteGoTo)}, [&] { return Owned(self->GetRemoteDestination()); },
                         frame::DeliverNew{FactoryClass::RemoteDestination});
}

KESTREL_EXPORT void CSharp_RemoteGoToAction_RemoteDestination_set(CRemoteGoToAction* self, CRemoteDestination* value) {
  // The destination is taken by reference as well, so null is no way to clear it.
  frame::Standard({Self(self, kRemoteGoTo), ConstRef(value, kRemote)},
                  [&] { self->SetRemoteDestination(*value); });
}

// ---- LaunchAction ----

KESTREL_EXPORT int CSharp_new_LaunchAction(CFileSpecification* fileSpec) {
  // A launch action starts with a file specification alone; the new window flag has its own setter
  // below.
  return frame::Standard({Ref(fileSpec, kFileSpec)}, [&] { return std::make_unique<CLaunchAction>(*fileSpec); },
                         DeliverAction{});
}

KESTREL_EXPORT int CSharp_LaunchAction_FileSpecification_get(CLaunchAction* self) {
  return frame::Standard({Self(self, kLaunch)}, [&] { return Owned(self->GetFileSpecification()); },
                         frame::DeliverNew{FactoryClass::FileSpecification});
}

KESTREL_EXPORT void CSharp_LaunchAction_FileSpecification_set(CLaunchAction* self, CFileSpecification* value) {
  // The same rule holds as for remote actions: value is dereferenced, so it has to point to a
  // specification.
  frame::Standard({Self(self, kLaunch), ConstRef(value, kFileSpec)}, [&] { self->SetFileSpecification(*value); });
}

KESTREL_EXPORT unsigned int CSharp_LaunchAction_NewWindow_get(CLaunchAction* self) {
  return frame::Standard({Self(self, kLaunch)}, [&] { return self->GetNewWindow(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT void CSharp_LaunchAction_NewWindow_set(CLaunchAction* self, unsigned int value) {
  frame::Standard({Self(self, kLaunch)}, [&] { self->SetNewWindow(value != 0); });
}

// ---- URIAction ----

KESTREL_EXPORT int CSharp_new_URIAction(const char* uri, unsigned int isMap) {
  // The URI arrives as narrow characters, unlike the BSTR text of the other constructors, and
  // becomes a std::string in the call. A std::string cannot be built from a null pointer, which is
  // why uri is in the list. isMap is a plain number and needs no entry.
  return frame::Standard({frame::String(uri)}, [&] { return std::make_unique<CURIAction>(uri, isMap != 0); },
                         DeliverAction{});
}

KESTREL_EXPORT void* CSharp_URIAction_URI_get(CURIAction* self) {
  // GetURI returns a narrow std::string, so it goes out through ToNetString as a void pointer and
  // not through ToBstr, which serves the UTF-16 text of the other getters.
  return frame::Standard({Self(self, kURI)}, [&] { return self->GetURI(); }, frame::ToNetString{});
}

KESTREL_EXPORT void CSharp_URIAction_URI_set(CURIAction* self, const char* value) {
  // The conversion from const char* to std::string happens in this call, so the same need for a
  // non-null pointer applies as in the constructor.
  frame::Standard({Self(self, kURI), frame::String(value)}, [&] { self->SetURI(value); });
}

KESTREL_EXPORT unsigned int CSharp_URIAction_IsMap_get(CURIAction* self) {
  return frame::Standard({Self(self, kURI)}, [&] { return self->GetIsMap(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT void CSharp_URIAction_IsMap_set(CURIAction* self, unsigned int value) {
  frame::Standard({Self(self, kURI)}, [&] { self->SetIsMap(value != 0); });
}

// ---- destinations: the same members on both classes ----

#define KESTREL_DESTINATION_MEMBERS(Net, Native, Name)                                                            \
  KESTREL_EXPORT int CSharp_new_##Net(CDocument* document, int page, win::BSTR fit, CRect* rect, double zoom) {   \
    return frame::Standard(                                                                                      \
        {Ref(document, kDocument), frame::String(fit), Value(rect, kRect)},                                      \
        [&] { return std::make_unique<Native>(*document, page, BstrToWString(fit), *rect, zoom); },               \
        frame::DeliverNew{FactoryClass::Net});                                                                   \
  }                                                                                                              \
  KESTREL_EXPORT int CSharp_##Net##_PageNumber_get(Native* self) {                                               \
    return frame::Standard({Self(self, Name)}, [&] { return self->GetPageNumber(); });                           \
  }                                                                                                              \
  KESTREL_EXPORT void CSharp_##Net##_PageNumber_set(Native* self, int value) {                                   \
    frame::Standard({Self(self, Name)}, [&] { self->SetPageNumber(value); });                                    \
  }                                                                                                              \
  KESTREL_EXPORT win::BSTR CSharp_##Net##_FitType_get(Native* self) {                                            \
    return frame::Standard({Self(self, Name)}, [&] { return self->GetFitType(); }, frame::ToBstr{});             \
  }                                                                                                              \
  KESTREL_EXPORT void CSharp_##Net##_FitType_set(Native* self, win::BSTR value) {                                \
    frame::Standard({Self(self, Name), frame::String(value)}, [&] { self->SetFitType(BstrToWString(value)); });  \
  }                                                                                                              \
  KESTREL_EXPORT int CSharp_##Net##_DestRect_get(Native* self) {                                                 \
    return frame::Standard({Self(self, Name)}, [&] { return self->GetDestRect(); },                              \
                           frame::Deliver{FactoryClass::Rect});                                                  \
  }                                                                                                              \
  KESTREL_EXPORT void CSharp_##Net##_DestRect_set(Native* self, CRect* value) {                                  \
    frame::Standard({Self(self, Name), Value(value, kRect)}, [&] { self->SetDestRect(*value); });                \
  }                                                                                                              \
  KESTREL_EXPORT double CSharp_##Net##_Zoom_get(Native* self) {                                                  \
    return frame::Standard({Self(self, Name)}, [&] { return self->GetZoom(); });                                 \
  }                                                                                                              \
  KESTREL_EXPORT void CSharp_##Net##_Zoom_set(Native* self, double value) {                                      \
    frame::Standard({Self(self, Name)}, [&] { self->SetZoom(value); });                                          \
  }                                                                                                              \
  KESTREL_EXPORT unsigned int CSharp_##Net##_SameTypeEquals(Native* self, Native* other) {                       \
    return frame::Standard({ConstSelf(self, Name), ConstRef(other, Name)},                                       \
                           [&] { return self->SameTypeEquals(*other); }, frame::ToInt32Bool{});                  \
  }                                                                                                              \
  KESTREL_EXPORT win::BSTR CSharp_##Net##_ToString(Native* self) {                                               \
    return frame::Standard({ConstSelf(self, Name)}, [&] { return self->ToString(); }, frame::ToBstr{});          \
  }

// One macro serves both classes because their constructors and these members have the same
// signatures; a member added to the macro must exist on both. The first argument names the exports
// and also the FactoryClass entry, so it has to match an enumerator. Page numbers and zoom pass
// through unconverted, so a zoom of minus infinity, the absent value, reaches the native class as
// it is. The rectangle comes in by pointer and is dereferenced, so an absent corner is given as
// minus infinity inside a CRect, not as a null pointer.
KESTREL_DESTINATION_MEMBERS(ViewDestination, CViewDestination, kView)
KESTREL_DESTINATION_MEMBERS(RemoteDestination, CRemoteDestination, kRemote)

KESTREL_EXPORT int CSharp_ViewDestination_PDFArray_get(CViewDestination* self) {
  // A view destination is exposed as an array held by value, while the remote one below yields a
  // PDF object whose class is settled on delivery. That difference keeps these two getters out of
  // the shared macro.
  return frame::Standard({Self(self, kView)}, [&] { return self->GetPDFArray(); },
                         frame::Deliver{FactoryClass::PDFArray});
}

KESTREL_EXPORT int CSharp_RemoteDestination_PDFObject_get(CRemoteDestination* self) {
  return frame::Standard({Self(self, kRemote)}, [&] { return self->GetPDFObject(); }, DeliverPDFObject{});
}

// ---- FileSpecification ----

KESTREL_EXPORT int CSharp_new_FileSpecification(CDocument* document, win::BSTR path) {
  // The path decides how the specification is built: "docs/a.pdf" is given the base "./", while
  // "/docs/a.pdf" and "C:/docs/a.pdf" are passed to the engine without a base.
  return frame::Standard({Ref(document, kDocument), frame::String(path)},
                         [&] { return std::make_unique<CFileSpecification>(*document, BstrToWString(path)); },
                         frame::DeliverNew{FactoryClass::FileSpecification});
}

KESTREL_EXPORT win::BSTR CSharp_FileSpecification_Path_get(CFileSpecification* self) {
  return frame::Standard({Self(self, kFileSpec)}, [&] { return self->GetPath(); }, frame::ToBstr{});
}

KESTREL_EXPORT int CSharp_FileSpecification_PDFObject_get(CFileSpecification* self) {
  // The object is created under the specification's own child container, so its life is tied to
  // the specification as well as to the managed owner.
  return frame::Standard({Self(self, kFileSpec)}, [&] { return self->GetPDFObject(); }, DeliverPDFObject{});
}

KESTREL_EXPORT win::BSTR CSharp_FileSpecification_ToString(CFileSpecification* self) {
  // ToString forwards to GetPath, so this gives the same text as the Path getter; only the way
  // self is listed differs, with ConstSelf as in the other ToString exports.
  return frame::Standard({ConstSelf(self, kFileSpec)}, [&] { return self->ToString(); }, frame::ToBstr{});
}
