/*
 * Handles to engine objects are created, checked, copied and disposed here. CreatePDFObject reads
 * an object's type and picks the matching class, whose CPDFObjectImpl keeps the engine object, the
 * expected type and a stamp. Valid compares that stamp with the engine's change count and asks for
 * the type again only when they differ. Members reach the engine object through guarded reads of
 * the implementation. GetCosObjContainer decides which container owns a handle: its document, a
 * given fallback or the library.
 */
#include "model/objects/PDFObject.h"

#include "model/objects/PDFArray.h"
#include "model/objects/PDFDict.h"
#include "model/objects/PDFScalars.h"
#include "model/objects/PDFStream.h"
#include "model/objects/PDFString.h"

#include <atomic>
#include <stdexcept>

#include "engine/include/KestrelErrors.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/Library.h"
#include "model/documents/Document.h"

namespace kestrel {

// ---- the object model's engine frames ----

void ThrowASExceptionInfo() { throw VKestrelException::ASExceptionInfo(); }

ASErrorCode CurrentEngineError() { return binding::Core::GetErrorCode(); }

// ---- CPDFObjectImpl ----

namespace {

// The engine's count of the events that may change a live handle's type,
// found on first use: the same for every thread and for the life of the
// process.
std::atomic<const std::atomic<ASUns64>*> handleEpoch{nullptr};

// Two threads may both find null and both ask the engine; they then store the same address, so no
// lock is needed.
const std::atomic<ASUns64>* HandleEpoch() {
  const std::atomic<ASUns64>* epoch = handleEpoch.load(std::memory_order_acquire);
  if (epoch == nullptr) {
    epoch = binding::Cos::HandleEpoch();
    handleEpoch.store(epoch, std::memory_order_release);
  }
  return epoch;
}

// The count as it is now, when it is known on this process already; else 0.
ASUns64 KnownHandleEpoch() {
  // Unlike HandleEpoch, this never calls the engine. Valid treats the 0 returned before first use
  // as unconfirmed, so the only cost is one full type query.
  const std::atomic<ASUns64>* epoch = handleEpoch.load(std::memory_order_acquire);
  return epoch == nullptr ? 0 : epoch->load(std::memory_order_acquire);
}

}  // namespace

CPDFObjectImpl::CPDFObjectImpl(const Container& parent) : Disposable(parent), typeStamp(KnownHandleEpoch()) {}

CPDFObjectImpl::~CPDFObjectImpl() {
  // An exception leaving a destructor would end the process, so a failed disposal is logged
  // instead.
  try {
    DisposeConnectedChildren();
  } catch (const std::exception& e) {
    kestrel::framework::LogDisposalFailure(e.what());
  }
}

void CPDFObjectImpl::OnDispose() {
  // Children go first, while this handle still refers to its engine object.
  DisposeConnectedChildren();
  // The null object is the handle of no document, made without the engine.
  cosObj = CosObj{};
}

bool CPDFObjectImpl::Valid() {
  if (!checkType) return true;
  // The type was confirmed, and nothing that could change it has happened
  // in the engine since: no need to ask again.
  if (typeStamp != 0 && typeStamp == HandleEpoch()->load(std::memory_order_acquire)) return true;
  // Type and stamp come from one call, so the stamp belongs to exactly that type. With stamp 41
  // and a count of 42 the type is asked again: if it still matches, the new stamp is kept; if not,
  // 0 forces a query next time too.
  ASUns64 stamp = 0;
  const bool valid = binding::Cos::ObjGetTypeStamped(cosObj, &stamp) == expectedType;
  typeStamp = valid ? stamp : 0;
  return valid;
}

void CPDFObjectImpl::Attach(CosObj obj) {
  ASUns64 stamp = 0;
  const ASInt32 type = binding::Cos::ObjGetTypeStamped(obj, &stamp);
  Attach(obj, type, stamp);
}

void CPDFObjectImpl::Attach(CosObj obj, ASInt32 type, ASUns64 stamp) {
  cosObj = obj;
  expectedType = type;
  checkType = true;
  typeStamp = stamp;
}

// ---- CPDFObject ----

CPDFObject::CPDFObject(const Container& parent)
    : HasImplementation([&] { return new CPDFObjectImpl(parent); }), Container(HeldContainerPart()) {}

CPDFObject::CPDFObject(const Container& parent, CosObj obj) : CPDFObject(parent) { Impl().Get()->Attach(obj); }

CPDFObject::CPDFObject(const Container& parent, CosObj obj, ASInt32 type) : CPDFObject(parent) {
  Impl().Get()->Attach(obj, type);
}

// Only the container is settled here; the array and dictionary constructors attach their new
// engine object afterwards. The shared pointer from GetCosObjContainer lives just until the
// implementation is constructed.
CPDFObject::CPDFObject(CosObj neighbour)
    : HasImplementation([&] { return new CPDFObjectImpl(*GetCosObjContainer(neighbour, nullptr)); }),
      Container(HeldContainerPart()) {}

CosObj CPDFObject::GetCosObj() const {
  return Impl().Read([](const CPDFObjectImpl& impl) { return impl.cosObj; });
}

bool CPDFObject::GetIndirect() const { return binding::Cos::ObjIsIndirect(GetCosObj()) != 0; }

std::int32_t CPDFObject::GetID() const {
  // A direct object has no number of its own, so the question is refused before the engine is
  // asked.
  if (!GetIndirect()) throw std::runtime_error("Attempt to get an ID number for a direct PDFObject");
  return binding::Cos::ObjGetNumber(GetCosObj());
}

std::int32_t CPDFObject::GetGeneration() const {
  if (!GetIndirect()) throw std::runtime_error("Attempt to get a generation number for a direct PDFObject");
  return static_cast<std::int32_t>(binding::Cos::ObjGetGeneration(GetCosObj()));
}

std::int32_t CPDFObject::GetPDFHashValue() const { return binding::Cos::ObjHash(GetCosObj()); }

bool CPDFObject::SameTypeEquals(const CPDFObject& other) const {
  // Comparing a handle with itself is answered without reading its engine object.
  if (&other == this) return true;
  return binding::Cos::ObjEqual(GetCosObj(), other.GetCosObj()) != 0;
}

std::int32_t CPDFObject::CompareTo(const CPDFObject& other) const {
  const std::int32_t order = binding::Cos::ObjCompare(GetCosObj(), other.GetCosObj());
  // Maps the sign of the engine's answer to 0 for less, 1 for equal and 2 for greater: -5 gives 0,
  // and 7 gives 2.
  return order < 0 ? 0 : order == 0 ? 1 : 2;
}

void CPDFObject::Destroy() {
  // This must precede Dispose, which resets the stored object to the null object. If the engine
  // refuses, the exception leaves the handle undisposed.
  binding::Cos::ObjDestroy(GetCosObj());
  // The engine object is gone: later calls fail in the guard.
  GetDisposable().Get()->Dispose();
}

CDocument* CPDFObject::GetDocument() const {
  const CosDoc cosDoc = binding::Cos::ObjGetDoc(GetCosObj());
  return CDocument::FindByPDDoc(binding::PDModel::GetDocFromCosDoc(cosDoc));
}

CosDoc CPDFObject::CosDocOf(const CDocument& document) { return binding::PDModel::GetCosDoc(document.GetPDDoc()); }

CosDoc CPDFObject::CosDocOf(const CPDFObject& neighbour) { return binding::Cos::ObjGetDoc(neighbour.GetCosObj()); }

// The parent is returned as a borrowed pointer. Reading it together with the object prevents a
// disposal from falling between the two.
CPDFObject::HeldAndParent CPDFObject::GetCosObjAndParent() const {
  return Impl().Read([](const CPDFObjectImpl& impl) { return HeldAndParent{impl.cosObj, &impl.GetParentContainer()}; });
}

const Container& CPDFObject::GetParentContainer() const {
  return *Impl().Read([](const CPDFObjectImpl& impl) { return &impl.GetParentContainer(); });
}

CPDFObject* CPDFObject::CopyInto(CosDoc target, bool indirect) const {
  const CosObj copy = binding::Cos::ObjCopy(GetCosObj(), target, indirect ? 1 : 0);
  // The copy belongs with its own document when the thread knows it, else
  // with this object's siblings.
  const boost::shared_ptr<const Container> owner = GetCosObjContainer(copy, &GetParentContainer());
  // The local owner must stay alive until the new handle has been built under it.
  return CreatePDFObject(owner.get(), copy);
}

// The overloads without an indirect argument keep the source's own directness; they differ only in
// the target document.
CPDFObject* CPDFObject::Clone() const { return CopyInto(binding::Cos::ObjGetDoc(GetCosObj()), GetIndirect()); }

CPDFObject* CPDFObject::Clone(const CDocument& document) const { return Clone(document, GetIndirect()); }

CPDFObject* CPDFObject::Clone(const CDocument& document, bool indirect) const {
  return CopyInto(binding::PDModel::GetCosDoc(document.GetPDDoc()), indirect);
}

CPDFObject* CPDFObject::Clone(const CPDFObject& neighbour) const { return Clone(neighbour, GetIndirect()); }

CPDFObject* CPDFObject::Clone(const CPDFObject& neighbour, bool indirect) const {
  return CopyInto(binding::Cos::ObjGetDoc(neighbour.GetCosObj()), indirect);
}

std::u16string CPDFObject::FieldsToString() const {
  std::u16string text = u"Indirect=";
  // Returning here keeps direct objects away from GetID and GetGeneration, which throw for them.
  // Object 12 of generation 0 gives "Indirect=true, ID=12, Generation=0".
  if (!GetIndirect()) return text + u"false";
  const std::string numbers = ", ID=" + std::to_string(GetID()) + ", Generation=" + std::to_string(GetGeneration());
  return text + u"true" + std::u16string(numbers.begin(), numbers.end());
}

std::u16string CPDFObject::ToString() const { return u"[ PDFObject: " + FieldsToString() + u" ]"; }

// ---- factory and owner ----

CPDFObject* CreatePDFObject(const Container* parent, CosObj obj) {
  if (parent == nullptr) throw std::runtime_error("A PDF object needs a parent container");
  const Container& owner = *parent;
  ASUns64 stamp = 0;
  const ASInt32 type = binding::Cos::ObjGetTypeStamped(obj, &stamp);
  CPDFObject* made;
  switch (type) {
    // No handle is made for a PDF null, so callers must expect a null pointer.
    case kCosNull: return nullptr;
    case kCosInteger: made = new CPDFInteger(owner, obj, type); break;
    case kCosReal: made = new CPDFReal(owner, obj, type); break;
    case kCosBoolean: made = new CPDFBoolean(owner, obj, type); break;
    case kCosName: made = new CPDFName(owner, obj, type); break;
    case kCosString: made = new CPDFString(owner, obj, type); break;
    case kCosDict: made = new CPDFDict(owner, obj, type); break;
    case kCosArray: made = new CPDFArray(owner, obj, type); break;
    case kCosStream: made = new CPDFStream(owner, obj, type); break;
    // A type without a class of its own still gets a plain handle instead of an error.
    default: made = new CPDFObject(owner, obj, type); break;
  }
  // The type just read holds until the engine's count moves.
  made->Impl().Get()->typeStamp = stamp;
  return made;
}

namespace {

// A container that owns a copy of the current library's container part.
boost::shared_ptr<const Container> LibraryContainer() {
  const CLibrary library = CLibrary::GetCurrentLibrary();
  return boost::shared_ptr<const Container>(new Container(library));
}

}  // namespace

boost::shared_ptr<const Container> GetCosObjContainer(CosObj obj, const Container* fallback) {
  CosDoc cosDoc = nullptr;
  // Engine errors are caught as codes here so that an object without a document can fall back to
  // the library; any other code is raised again.
  ASErrorCode code = CatchEngineError([&] { cosDoc = binding::Cos::ObjGetDoc(obj); });
  if (code == kErrNoDocument) return LibraryContainer();
  if (code != 0) binding::Core::RaiseError(code);

  std::unique_ptr<CDocument> document;
  code = CatchEngineError(
      [&] { document.reset(CDocument::FindByPDDoc(binding::PDModel::GetDocFromCosDoc(cosDoc))); });
  // kErrNoPDDoc is tolerated: document stays empty and the choice moves on to the fallback.
  if (code != 0 && code != kErrNoPDDoc) binding::Core::RaiseError(code);
  // The shared pointer takes over the CDocument and will delete it as a CDocument, although it is
  // held as a Container.
  if (document) return boost::shared_ptr<const Container>(document.release());
  // The empty deleter makes this a borrowed pointer: the fallback stays with its owner and must
  // outlive the result.
  if (fallback != nullptr) return boost::shared_ptr<const Container>(fallback, [](const Container*) {});
  return LibraryContainer();
}

const Container& DocumentContainer(const CDocument& document) { return document; }

PDDoc DocumentPDDoc(const CDocument& document) { return document.GetPDDoc(); }

}  // namespace kestrel
