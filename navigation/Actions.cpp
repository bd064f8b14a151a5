/*
 * Creates, reads and edits the actions of a PDF document, each a dictionary reached through an
 * engine handle. The shared state is the handle in CActionImpl: constructors fill it, disposal
 * resets it, and the methods reach it through Impl(), GetCosObj() or Dict(). The GoTo, remote GoTo
 * and Launch constructors build the engine action first and pass it to the CAction base, while
 * FromCosObj starts from an existing action and picks the class by subtype. No value is cached
 * here, so a getter reads what the dictionary holds at that moment.
 */
#include <cstring>
#include <memory>
#include <stdexcept>

#include "Source/Support/Framework/Exceptions.h"
#include "Source/Support/Framework/Strings.h"
#include "document/Document.h"
#include "engine/EngineCalls.h"
#include "engine/Library.h"
#include "navigation/Navigation.h"
#include "objects/PDFDict.h"
#include "objects/PDFObject.h"

namespace kestrel {

using QM::Framework::ToNarrowString;
using QM::Framework::ToWideString;

namespace {

// Atoms are interned names: equal text gives the same atom, which is why subtypes can be compared
// with ==.
ASAtom AtomOf(const char* name) { return engine::Core::AtomFromString(name); }

PDDoc DocumentOf(CosObj object) { return engine::PDModel::GetDocFromCosDoc(engine::Cos::ObjGetDoc(object)); }

EngineAction NewGoTo(const CViewDestination& destination) {
  const EngineViewDest dest = destination.GetCosObj();
  // The destination decides the document: the action is created in the one that holds the
  // destination's object, so callers pass no document.
  const PDDoc doc = DocumentOf(engine::PDModel::ViewDestGetCosObj(dest));
  const EngineAction made = engine::PDModel::ActionNewGoTo(doc, dest, doc);
  return engine::PDModel::ActionFromCosObj(engine::PDModel::ActionGetCosObj(made));
}

EngineAction NewFromFileSpec(PDDoc doc, const char* subtype, const CFileSpecification& fileSpec) {
  const EngineAction made = engine::PDModel::ActionNewFromFileSpec(doc, AtomOf(subtype), fileSpec.GetEngineFileSpec());
  return engine::PDModel::ActionFromCosObj(engine::PDModel::ActionGetCosObj(made));
}

EngineAction NewRemoteGoTo(const CFileSpecification& fileSpec, const CRemoteDestination& destination) {
  const CosObj array = destination.GetCosObj();
  // The action is created in the document of the destination array, so the array can go under D as
  // it is. The setters can't count on this and go through StoreAcross.
  const EngineAction action = NewFromFileSpec(DocumentOf(array), "GoToR", fileSpec);
  engine::Cos::DictPutByText(engine::PDModel::ActionGetCosObj(action), "D", array);
  return action;
}

EngineAction NewLaunch(const CFileSpecification& fileSpec) {
  // A Launch action has no destination to take a document from, so the file specification's own
  // object supplies it.
  const CosObj fileObj = engine::PDModel::FileSpecGetCosObj(fileSpec.GetEngineFileSpec());
  return NewFromFileSpec(DocumentOf(fileObj), "Launch", fileSpec);
}

}  // namespace

// ---- CActionImpl ----

CActionImpl::CActionImpl(const Container& parent) : Disposable(parent), action(NullHandle<EngineAction>()) {}

// An exception that leaves a destructor ends the process, so a std::exception from disposing the
// children is logged and dropped.
CActionImpl::~CActionImpl() {
  try {
    DisposeConnectedChildren();
  } catch (const std::exception& e) {
    QM::Framework::LogDisposalFailure(e.what());
  }
}

void CActionImpl::OnDispose() {
  // Children go first, while the action they were made from is still set; only then does the
  // handle become null.
  DisposeConnectedChildren();
  action = NullHandle<EngineAction>();
}

bool CActionImpl::Valid() {
  // An object whose constructed flag is unset holds the null handle at first, so it counts as
  // valid without asking the engine. With the flag set, a disposed action fails the next test,
  // because its handle has been reset to null.
  if (!constructed) return true;
  return engine::Cos::ObjGetType(engine::PDModel::ActionGetCosObj(action)) != kCosNull &&
         engine::PDModel::ActionIsValid(action) != 0;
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
        // The unique_ptr owns the implementation while the name is converted and the engine
        // creates the action; if either throws, it is freed. The pointer is released only once
        // both fields are set.
        std::unique_ptr<CActionImpl> impl(new CActionImpl(document));
        const std::string name = ToNarrowString(subtype);
        impl->action = engine::PDModel::ActionNew(document.GetPDDoc(), AtomOf(name.c_str()));
        impl->constructed = true;
        return impl.release();
      }) {}

// Returns null for a null action, otherwise a new object that the caller owns. A subtype outside
// the four tested here, such as Named, comes back as a plain CAction that still reports its own
// subtype.
CAction* CAction::FromCosObj(const Container& parent, EngineAction action) {
  if (engine::Cos::ObjGetType(engine::PDModel::ActionGetCosObj(action)) == kCosNull) return nullptr;
  const ASAtom subtype = engine::PDModel::ActionGetSubtype(action);
  if (subtype == AtomOf("URI")) return new CURIAction(parent, action);
  if (subtype == AtomOf("GoTo")) return new CGoToAction(parent, action);
  if (subtype == AtomOf("Launch")) return new CLaunchAction(parent, action);
  if (subtype == AtomOf("GoToR")) return new CRemoteGoToAction(parent, action);
  return new CAction(parent, action);
}

std::u16string CAction::GetSubtype() const {
  return ToWideString(engine::Core::AtomGetString(engine::PDModel::ActionGetSubtype(Impl()->action)));
}

CPDFDict CAction::GetPDFDict() const { return CPDFDict(CLibrary::GetCurrentLibrary(), Dict()); }

// Identity is tested first, so comparing an object with itself needs no engine call; two different
// objects are equal when the engine says their actions are.
bool CAction::SameTypeEquals(const CAction& other) const {
  if (&other == this) return true;
  return engine::PDModel::ActionEqual(Impl()->action, other.Impl()->action) != 0;
}

std::u16string CAction::ToString() const { return u"[ Type=" + GetSubtype() + u" ]"; }

EngineAction CAction::GetCosObj() const { return Impl()->action; }

CosObj CAction::Dict() const { return engine::PDModel::ActionGetCosObj(Impl()->action); }

CosDoc CAction::DictDoc() const { return engine::Cos::ObjGetDoc(Dict()); }

// Puts a value under a key even when it comes from another document. A Cos object belongs to one
// document, so a foreign one is first copied into the document of this dictionary and the copy is
// stored; later changes to the source then don't show here. An object of the same document is
// stored itself.
void CAction::StoreAcross(const char* key, CosObj object) const {
  const CosObj dict = Dict();
  const CosDoc here = engine::Cos::ObjGetDoc(dict);
  if (engine::Cos::ObjGetDoc(object) != here) object = engine::Cos::ObjCopy(object, here, 1);
  engine::Cos::DictPutByText(dict, key, object);
}

bool CAction::ReadNewWindow() const {
  // The key is optional: without it a viewer keeps its own choice, which
  // reads as false.
  const CosObj value = engine::Cos::DictGetByText(Dict(), "NewWindow");
  // The type is tested before the value is read, since a missing key yields the null object and
  // not a boolean.
  if (engine::Cos::ObjGetType(value) == kCosNull) return false;
  return engine::Cos::BooleanValue(value) != 0;
}

// The boolean is created in the dictionary's own document, so it can be stored without a copy.
// Writing false stores the key with false; it doesn't remove it.
void CAction::WriteNewWindow(bool value) const {
  engine::Cos::DictPutByText(Dict(), "NewWindow", engine::Cos::NewBoolean(DictDoc(), 0, value ? 1 : 0));
}

CFileSpecification* CAction::ReadFileSpecification() const {
  const auto impl = Impl();
  const EngineFileSpec fileSpec = engine::PDModel::ActionGetFileSpec(impl->action);
  // An action without a file specification is an error here, not a null result, so callers need no
  // null check but must expect the exception.
  if (engine::Cos::ObjGetType(engine::PDModel::FileSpecGetCosObj(fileSpec)) == kCosNull) {
    throw std::runtime_error("The action has no filespec.");
  }
  // The new file specification needs a CDocument as its parent, and the action knows only the
  // engine's document, so the matching object is looked up. None found means an exception.
  const std::unique_ptr<CDocument> document(CDocument::FindByPDDoc(engine::PDModel::GetDocFromCosDoc(DictDoc())));
  if (document == nullptr) {
    throw std::runtime_error("The action's document is not open on this thread.");
  }
  return new CFileSpecification(*document, fileSpec);
}

// ---- GoTo ----

CGoToAction::CGoToAction(const CViewDestination& destination)
    : CAction(destination.GetChildContainer(), NewGoTo(destination)) {}

// The document goes along with the stored value, as the dictionary entry alone doesn't carry a
// CDocument.
CViewDestination* CGoToAction::GetDestination() const {
  const CosObj stored = engine::PDModel::ActionGetDest(GetCosObj());
  return CViewDestination::FromCosObj(ChildContainer(), stored, DictDoc());
}

void CGoToAction::SetDestination(const CViewDestination* destination) const {
  // Null means no destination: the D key is removed, not set to a null value.
  if (destination == nullptr) {
    engine::Cos::DictRemoveByText(Dict(), "D");
    return;
  }
  engine::PDModel::ActionSetGoToDest(GetCosObj(), destination->GetCosObj());
}

// ---- remote GoTo ----

CRemoteGoToAction::CRemoteGoToAction(const CFileSpecification& fileSpec, const CRemoteDestination& destination)
    : CAction(destination.GetChildContainer(), NewRemoteGoTo(fileSpec, destination)) {}

CRemoteDestination* CRemoteGoToAction::GetRemoteDestination() const {
  const CosObj stored = engine::Cos::DictGetByText(Dict(), "D");
  // Unlike the file-local GoTo, a remote action without D throws instead of passing the null
  // object on.
  if (engine::Cos::ObjGetType(stored) == kCosNull) {
    throw std::runtime_error("The remote GoTo action has no destination.");
  }
  const auto parent = GetCosObjContainer(stored, nullptr);
  return new CRemoteDestination(*parent, stored);
}

void CRemoteGoToAction::SetRemoteDestination(const CRemoteDestination& destination) const {
  StoreAcross("D", destination.GetCosObj());
}

void CRemoteGoToAction::SetFileSpecification(const CFileSpecification& fileSpec) const {
  StoreAcross("F", engine::PDModel::FileSpecGetCosObj(fileSpec.GetEngineFileSpec()));
}

bool CRemoteGoToAction::GetNewWindow() const { return ReadNewWindow(); }

// ---- Launch ----

CLaunchAction::CLaunchAction(const CFileSpecification& fileSpec)
    : CAction(fileSpec.GetChildContainer(), NewLaunch(fileSpec)) {}

void CLaunchAction::SetFileSpecification(const CFileSpecification& fileSpec) const {
  StoreAcross("F", engine::PDModel::FileSpecGetCosObj(fileSpec.GetEngineFileSpec()));
}

bool CLaunchAction::GetNewWindow() const { return ReadNewWindow(); }

// ---- URI ----

CURIAction::CURIAction(const std::string& uri, bool isMap) : CAction() {
  // A URI action is built without any document from the caller, so its dictionary lives in the
  // library's scratch document. The base is default-constructed first and receives its handle in
  // the last step, when all four keys are in place.
  const CosDoc doc = engine::PDModel::GetCosDoc(CLibrary::GetScratchDocument());
  const CosObj dict = engine::Cos::NewDict(doc, 1, 4);
  engine::Cos::DictPutByText(dict, "Type", engine::Cos::NewName(doc, 0, "Action"));
  engine::Cos::DictPutByText(dict, "S", engine::Cos::NewName(doc, 0, "URI"));
  // The length is passed explicitly, so the bytes are stored in full, even those after a zero
  // byte.
  engine::Cos::DictPutByText(dict, "URI",
                             engine::Cos::NewString(doc, 0, uri.data(), static_cast<ASInt32>(uri.size())));
  engine::Cos::DictPutByText(dict, "IsMap", engine::Cos::NewBoolean(doc, 0, isMap ? 1 : 0));
  Impl()->action = engine::PDModel::ActionFromCosObj(dict);
}

std::string CURIAction::GetURI() const {
  const CosObj value = engine::Cos::DictGetByText(Dict(), "URI");
  if (engine::Cos::ObjGetType(value) != kCosString) throw std::runtime_error("The URI action has no URI.");
  ASInt32 length = 0;
  const char* bytes = engine::Cos::StringBytes(value, &length);
  const std::string all(bytes, static_cast<std::size_t>(length));
  // The text ends at the first zero byte: stored bytes "ab", zero, "c" read back as "ab". Without
  // a zero byte, find gives npos and substr returns the whole string.
  return all.substr(0, all.find('\0'));
}

void CURIAction::SetURI(const std::string& uri) const {
  engine::Cos::DictPutByText(Dict(), "URI",
                             engine::Cos::NewString(DictDoc(), 0, uri.data(), static_cast<ASInt32>(uri.size())));
}

bool CURIAction::GetIsMap() const {
  const CosObj dict = Dict();
  // IsMap is optional, and an absent key reads as false, as in the PDF standard.
  if (engine::Cos::DictHasKeyByText(dict, "IsMap") == 0) return false;
  return engine::Cos::BooleanValue(engine::Cos::DictGetByText(dict, "IsMap")) == 1;
}

void CURIAction::SetIsMap(bool value) const {
  engine::Cos::DictPutByText(Dict(), "IsMap", engine::Cos::NewBoolean(DictDoc(), 0, value ? 1 : 0));
}

}  // namespace kestrel
