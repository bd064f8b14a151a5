/*
 * Creates, reads and edits PDF actions, whose state lives in an engine dictionary rather than in
 * the C++ objects. A wrapper reaches its dictionary through the engine handle in its CActionImpl,
 * so the const setters change the document and not the wrapper. Reading an existing action goes
 * through FromCosObj, which picks the wrapper class from the subtype. New GoTo, remote GoTo and
 * launch actions are made in the document that owns the destination or file specification they are
 * given, while a URI action starts in the library's scratch document. Setters that take an object
 * from another document copy it first.
 */
#include <cstring>
#include <memory>
#include <stdexcept>

#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/documents/Document.h"
#include "model/framework/Exceptions.h"
#include "model/framework/Strings.h"
#include "model/navigation/Navigation.h"
#include "model/objects/PDFDict.h"
#include "model/objects/PDFObject.h"

namespace kestrel {

using kestrel::framework::ToNarrowString;
using kestrel::framework::ToWideString;

namespace {

// Atoms of equal strings are equal, so subtypes can be compared as atoms without comparing text.
ASAtom AtomOf(const char* name) { return binding::Core::AtomFromString(name); }

PDDoc DocumentOf(CosObj object) { return binding::PDModel::GetDocFromCosDoc(binding::Cos::ObjGetDoc(object)); }

// A view destination carries its document with it, so callers pass none; that document serves both
// as the action's owner and as the destination's.
EngineAction NewGoTo(const CViewDestination& destination) {
  const EngineViewDest dest = destination.GetCosObj();
  const PDDoc doc = DocumentOf(binding::PDModel::ViewDestGetCosObj(dest));
  const EngineAction made = binding::PDModel::ActionNewGoTo(doc, dest, doc);
  return binding::PDModel::ActionFromCosObj(binding::PDModel::ActionGetCosObj(made));
}

EngineAction NewFromFileSpec(PDDoc doc, const char* subtype, const CFileSpecification& fileSpec) {
  const EngineAction made = binding::PDModel::ActionNewFromFileSpec(doc, AtomOf(subtype), fileSpec.GetEngineFileSpec());
  return binding::PDModel::ActionFromCosObj(binding::PDModel::ActionGetCosObj(made));
}

// The action is made in the destination array's own document. That is what lets the array go under
// "D" directly, without the copy StoreAcross would make.
EngineAction NewRemoteGoTo(const CFileSpecification& fileSpec, const CRemoteDestination& destination) {
  const CosObj array = destination.GetCosObj();
  const EngineAction action = NewFromFileSpec(DocumentOf(array), "GoToR", fileSpec);
  binding::Cos::DictPutByText(binding::PDModel::ActionGetCosObj(action), "D", array);
  return action;
}

EngineAction NewLaunch(const CFileSpecification& fileSpec) {
  const CosObj fileObj = binding::PDModel::FileSpecGetCosObj(fileSpec.GetEngineFileSpec());
  return NewFromFileSpec(DocumentOf(fileObj), "Launch", fileSpec);
}

}  // namespace

// ---- CActionImpl ----

CActionImpl::CActionImpl(const Container& parent) : Disposable(parent), action(NullHandle<EngineAction>()) {}

// An exception leaving a destructor would end the program, so a failed disposal is logged instead.
CActionImpl::~CActionImpl() {
  try {
    DisposeConnectedChildren();
  } catch (const std::exception& e) {
    kestrel::framework::LogDisposalFailure(e.what());
  }
}

// Children go first, while the action handle is still set; clearing it afterwards leaves nothing
// that refers to the engine object.
void CActionImpl::OnDispose() {
  DisposeConnectedChildren();
  action = NullHandle<EngineAction>();
}

bool CActionImpl::Valid() {
  // Until constructed is set there may be no action to ask about, and the null handle would fail
  // the test below.
  if (!constructed) return true;
  // The type test comes first, so a null object is rejected without asking the engine whether the
  // action is valid.
  return binding::Cos::ObjGetType(binding::PDModel::ActionGetCosObj(action)) != kCosNull &&
         binding::PDModel::ActionIsValid(action) != 0;
}

// ---- CAction ----

CAction::CAction(const Container& parent, EngineAction action)
    : HasImplementation([&] {
        auto* impl = new CActionImpl(parent);
        impl->action = action;
        impl->constructed = true;
        return impl;
      }) {}

CAction::CAction() : HasImplementation([] { return new CActionImpl(CLibrary::GetCurrentLibrary()); }) {}

CAction::CAction(const CDocument& document, const std::u16string& subtype)
    : HasImplementation([&] {
        // Converting the name or creating the action can throw. The unique_ptr frees the
        // implementation then, and release passes it on only once it is complete.
        std::unique_ptr<CActionImpl> impl(new CActionImpl(document));
        const std::string name = ToNarrowString(subtype);
        impl->action = binding::PDModel::ActionNew(document.GetPDDoc(), AtomOf(name.c_str()));
        impl->constructed = true;
        return impl.release();
      }) {}

// Returns a new object that the caller owns, or nullptr when the action's object is null. A
// subtype without a class of its own, such as "Named", still gives a plain CAction.
CAction* CAction::FromCosObj(const Container& parent, EngineAction action) {
  if (binding::Cos::ObjGetType(binding::PDModel::ActionGetCosObj(action)) == kCosNull) return nullptr;
  const ASAtom subtype = binding::PDModel::ActionGetSubtype(action);
  if (subtype == AtomOf("URI")) return new CURIAction(parent, action);
  if (subtype == AtomOf("GoTo")) return new CGoToAction(parent, action);
  if (subtype == AtomOf("Launch")) return new CLaunchAction(parent, action);
  if (subtype == AtomOf("GoToR")) return new CRemoteGoToAction(parent, action);
  return new CAction(parent, action);
}

std::u16string CAction::GetSubtype() const {
  return ToWideString(binding::Core::AtomGetString(binding::PDModel::ActionGetSubtype(Impl()->action)));
}

CPDFDict CAction::GetPDFDict() const { return CPDFDict(CLibrary::GetCurrentLibrary(), Dict()); }

// Two wrappers of the same action are distinct objects, so beyond the identity shortcut the engine
// decides equality.
bool CAction::SameTypeEquals(const CAction& other) const {
  if (&other == this) return true;
  return binding::PDModel::ActionEqual(Impl()->action, other.Impl()->action) != 0;
}

std::u16string CAction::ToString() const { return u"[ Type=" + GetSubtype() + u" ]"; }

EngineAction CAction::GetCosObj() const { return Impl()->action; }

CosObj CAction::Dict() const { return binding::PDModel::ActionGetCosObj(Impl()->action); }

CosDoc CAction::DictDoc() const { return binding::Cos::ObjGetDoc(Dict()); }

// A dictionary can hold only objects of its own document. An object from another one is therefore
// copied into this document, and later changes to the source do not reach the copy.
void CAction::StoreAcross(const char* key, CosObj object) const {
  const CosObj dict = Dict();
  const CosDoc here = binding::Cos::ObjGetDoc(dict);
  if (binding::Cos::ObjGetDoc(object) != here) object = binding::Cos::ObjCopy(object, here, 1);
  binding::Cos::DictPutByText(dict, key, object);
}

bool CAction::ReadNewWindow() const {
  // The key is optional: without it a viewer keeps its own choice, which
  // reads as false.
  const CosObj value = binding::Cos::DictGetByText(Dict(), "NewWindow");
  // The type is checked first because BooleanValue expects a boolean, not the null object a
  // missing key yields.
  if (binding::Cos::ObjGetType(value) == kCosNull) return false;
  return binding::Cos::BooleanValue(value) != 0;
}

void CAction::WriteNewWindow(bool value) const {
  binding::Cos::DictPutByText(Dict(), "NewWindow", binding::Cos::NewBoolean(DictDoc(), 0, value ? 1 : 0));
}

// Throws instead of returning nullptr, both when the action has no file specification and when its
// document cannot be found. The caller owns the result.
CFileSpecification* CAction::ReadFileSpecification() const {
  const auto impl = Impl();
  const EngineFileSpec fileSpec = binding::PDModel::ActionGetFileSpec(impl->action);
  if (binding::Cos::ObjGetType(binding::PDModel::FileSpecGetCosObj(fileSpec)) == kCosNull) {
    throw std::runtime_error("The action has no filespec.");
  }
  const std::unique_ptr<CDocument> document(CDocument::FindByPDDoc(binding::PDModel::GetDocFromCosDoc(DictDoc())));
  if (document == nullptr) {
    throw std::runtime_error("The action's document is not open on this thread.");
  }
  return new CFileSpecification(*document, fileSpec);
}

// ---- GoTo ----

CGoToAction::CGoToAction(const CViewDestination& destination)
    : CAction(destination.GetChildContainer(), NewGoTo(destination)) {}

CViewDestination* CGoToAction::GetDestination() const {
  const CosObj stored = binding::PDModel::ActionGetDest(GetCosObj());
  return CViewDestination::FromCosObj(ChildContainer(), stored, DictDoc());
}

// A null destination removes the "D" entry, so the action stays but leads nowhere.
void CGoToAction::SetDestination(const CViewDestination* destination) const {
  if (destination == nullptr) {
    binding::Cos::DictRemoveByText(Dict(), "D");
    return;
  }
  binding::PDModel::ActionSetGoToDest(GetCosObj(), destination->GetCosObj());
}

// ---- remote GoTo ----

CRemoteGoToAction::CRemoteGoToAction(const CFileSpecification& fileSpec, const CRemoteDestination& destination)
    : CAction(destination.GetChildContainer(), NewRemoteGoTo(fileSpec, destination)) {}

// Unlike reading the optional NewWindow flag, a missing "D" is an error here. The container is
// held in a local so that it outlasts the construction of the result.
CRemoteDestination* CRemoteGoToAction::GetRemoteDestination() const {
  const CosObj stored = binding::Cos::DictGetByText(Dict(), "D");
  if (binding::Cos::ObjGetType(stored) == kCosNull) {
    throw std::runtime_error("The remote GoTo action has no destination.");
  }
  const auto parent = GetCosObjContainer(stored, nullptr);
  return new CRemoteDestination(*parent, stored);
}

void CRemoteGoToAction::SetRemoteDestination(const CRemoteDestination& destination) const {
  StoreAcross("D", destination.GetCosObj());
}

void CRemoteGoToAction::SetFileSpecification(const CFileSpecification& fileSpec) const {
  StoreAcross("F", binding::PDModel::FileSpecGetCosObj(fileSpec.GetEngineFileSpec()));
}

bool CRemoteGoToAction::GetNewWindow() const { return ReadNewWindow(); }

// ---- Launch ----

CLaunchAction::CLaunchAction(const CFileSpecification& fileSpec)
    : CAction(fileSpec.GetChildContainer(), NewLaunch(fileSpec)) {}

void CLaunchAction::SetFileSpecification(const CFileSpecification& fileSpec) const {
  StoreAcross("F", binding::PDModel::FileSpecGetCosObj(fileSpec.GetEngineFileSpec()));
}

bool CLaunchAction::GetNewWindow() const { return ReadNewWindow(); }

// ---- URI ----

CURIAction::CURIAction(const std::string& uri, bool isMap) : CAction() {
  // The caller supplies only text and a flag, with no document to build in, so the dictionary is
  // created in the scratch document.
  const CosDoc doc = binding::PDModel::GetCosDoc(CLibrary::GetScratchDocument());
  // The dictionary is indirect and has room for the four entries put into it below.
  const CosObj dict = binding::Cos::NewDict(doc, 1, 4);
  binding::Cos::DictPutByText(dict, "Type", binding::Cos::NewName(doc, 0, "Action"));
  binding::Cos::DictPutByText(dict, "S", binding::Cos::NewName(doc, 0, "URI"));
  binding::Cos::DictPutByText(dict, "URI",
                             binding::Cos::NewString(doc, 0, uri.data(), static_cast<ASInt32>(uri.size())));
  binding::Cos::DictPutByText(dict, "IsMap", binding::Cos::NewBoolean(doc, 0, isMap ? 1 : 0));
  // The default base constructor left a null handle; from here on the inherited methods work on
  // this dictionary.
  Impl()->action = binding::PDModel::ActionFromCosObj(dict);
}

std::string CURIAction::GetURI() const {
  const CosObj value = binding::Cos::DictGetByText(Dict(), "URI");
  // One test covers both a missing entry and one of the wrong type.
  if (binding::Cos::ObjGetType(value) != kCosString) throw std::runtime_error("The URI action has no URI.");
  ASInt32 length = 0;
  const char* bytes = binding::Cos::StringBytes(value, &length);
  // The engine reports the length separately, so bytes after an embedded NUL are read too and then
  // cut off: the three bytes 'a', NUL, 'b' give "a". Without a NUL, find returns npos and substr
  // keeps the whole string.
  const std::string all(bytes, static_cast<std::size_t>(length));
  return all.substr(0, all.find('\0'));
}

// The new string is made in the dictionary's current document, which need not be the scratch one,
// since FromCosObj also wraps actions found elsewhere.
void CURIAction::SetURI(const std::string& uri) const {
  binding::Cos::DictPutByText(Dict(), "URI",
                             binding::Cos::NewString(DictDoc(), 0, uri.data(), static_cast<ASInt32>(uri.size())));
}

bool CURIAction::GetIsMap() const {
  const CosObj dict = Dict();
  // A missing IsMap reads as false, and BooleanValue is not asked about an absent entry.
  if (binding::Cos::DictHasKeyByText(dict, "IsMap") == 0) return false;
  return binding::Cos::BooleanValue(binding::Cos::DictGetByText(dict, "IsMap")) == 1;
}

void CURIAction::SetIsMap(bool value) const {
  binding::Cos::DictPutByText(Dict(), "IsMap", binding::Cos::NewBoolean(DictDoc(), 0, value ? 1 : 0));
}

}  // namespace kestrel
