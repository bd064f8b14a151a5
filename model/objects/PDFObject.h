// PDF objects: public wrappers of the engine's objects (CosObj), one class
// per object type, all sharing one implementation class.
#pragma once

#include <boost/shared_ptr.hpp>
#include <exception>
#include <string>

#include "engine/include/KestrelCosTypes.h"
#include "model/binding/EngineTables.h"
#include "model/framework/HasImplementation.h"

namespace VKestrelException {

// What the object model's own engine frames raise for an engine error; the
// code is the engine's current error code.
class ASExceptionInfo : public std::exception {
 public:
  ASExceptionInfo() = default;
  ASExceptionInfo(const ASExceptionInfo&) = default;
  const char* what() const noexcept override { return "engine error"; }

  std::uint32_t word0 = 0;
  std::uint32_t word1 = 0;
};

}  // namespace VKestrelException

namespace kestrel {

class CDocument;
class CPDFObjectEnumProc;
using kestrel::framework::Container;
using kestrel::framework::ContainerImpl;
using kestrel::framework::Disposable;
using kestrel::framework::HasImplementation;

// The handler of the object model's own engine frames: raises
// VKestrelException::ASExceptionInfo.
[[noreturn]] void ThrowASExceptionInfo();

// The engine's current error code, for code that caught ASExceptionInfo.
ASErrorCode CurrentEngineError();

// Runs body inside an engine frame of the object model's own: 0, or the
// code of the engine error that stopped it. Other exceptions pass on.
template <class Body>
ASErrorCode CatchEngineError(Body&& body) {
  try {
    EngineExceptionFrame frame(&ThrowASExceptionInfo);
    body();
    return 0;
  } catch (const VKestrelException::ASExceptionInfo&) {
    return CurrentEngineError();
  }
}

class CPDFObjectImpl : public ContainerImpl, public Disposable {
 public:
  explicit CPDFObjectImpl(const Container& parent);
  ~CPDFObjectImpl() override;

  // Disposes what was made under this object and lets go of the engine
  // object (which stays in its document).
  void OnDispose() override;
  // Invalid once the engine reports another type for the held object.
  bool Valid() override;

  void Attach(CosObj obj);
  // The same for an object whose type the caller has just read, with the
  // engine's stamp of that answer when it has one.
  void Attach(CosObj obj, ASInt32 type, ASUns64 stamp = 0);

  CosObj cosObj;
  ASInt32 expectedType = 0;
  bool checkType = false;
  // The engine's handle count when the type was last confirmed, while that
  // answer holds until the count moves; 0 when it must be asked each time.
  // Before an engine object is attached: the count when this was made.
  ASUns64 typeStamp = 0;
};

class CPDFObject : public HasImplementation<CPDFObjectImpl>, public Container {
 public:
  // Holds no engine object yet: for kinds that make their own.
  explicit CPDFObject(const Container& parent);
  // Over an existing engine object.
  CPDFObject(const Container& parent, CosObj obj);
  // The same for an object whose type the caller has just read.
  CPDFObject(const Container& parent, CosObj obj, ASInt32 type);
  // Holds no engine object yet, under the container that owns neighbour.
  explicit CPDFObject(CosObj neighbour);
  ~CPDFObject() override = default;
  CPDFObject(const CPDFObject&) = default;
  CPDFObject& operator=(const CPDFObject&) = default;

  // A new wrapper of the same class sharing the implementation.
  virtual CPDFObject* QM_SWIG_Internal_Clone() const { return new CPDFObject(*this); }

  CosObj GetCosObj() const;
  bool GetIndirect() const;
  std::int32_t GetID() const;
  std::int32_t GetGeneration() const;
  std::int32_t GetPDFHashValue() const;
  bool SameTypeEquals(const CPDFObject& other) const;
  // 0, 1 or 2: this object orders before, with or after the other.
  std::int32_t CompareTo(const CPDFObject& other) const;
  // Deletes the engine object; this wrapper is disposed with it.
  void Destroy();
  // The thread's document of the object, or null.
  CDocument* GetDocument() const;
  // Calls proc with each entry (key and value) as the engine presents them;
  // the engine's answer.
  std::uint16_t EnumPDFObjects(CPDFObjectEnumProc& proc) const;

  // Copies in the object's own document, another document, or the document
  // of another object; the copy is wrapped in the class of its type under
  // the container that owns it.
  CPDFObject* Clone() const;
  CPDFObject* Clone(const CDocument& document) const;
  CPDFObject* Clone(const CDocument& document, bool indirect) const;
  CPDFObject* Clone(const CPDFObject& neighbour) const;
  CPDFObject* Clone(const CPDFObject& neighbour, bool indirect) const;

  // A plain member of each class, as every PDF object class has its own:
  // through the base it gives the base text.
  std::u16string ToString() const;
  // "Indirect=false", or "Indirect=true, ID=n, Generation=g".
  std::u16string FieldsToString() const;

  // The container this object's implementation was made under.
  const Container& GetParentContainer() const;

 protected:
  // Attaches the engine object a kind's constructor just made, with the
  // kind's own type code: the engine need not be asked what it just made.
  // A direct one keeps the engine's count as it was before it was made.
  void AttachNew(CosObj obj, ASInt32 type, bool direct = false) {
    CPDFObjectImpl& impl = *Impl().Get();
    impl.Attach(obj, type, direct ? impl.typeStamp : 0);
  }
  // The engine object and the container this one was made under, through
  // one run of the guard: what a read that wraps its answer needs.
  struct HeldAndParent {
    CosObj obj;
    const Container* parent;
  };
  HeldAndParent GetCosObjAndParent() const;
  // Where a new object goes: a document's Cos document, or a neighbour's.
  static CosDoc CosDocOf(const CDocument& document);
  static CosDoc CosDocOf(const CPDFObject& neighbour);

 private:
  CPDFObject* CopyInto(CosDoc target, bool indirect) const;
};

// The client record of an engine walk: each entry is handed to proc as
// temporary wrappers made under container.
struct PDFObjectEnumData {
  PDFObjectEnumData(CPDFObjectEnumProc* proc, const Container* container, Disposable* walked = nullptr)
      : proc(proc), container(container), walked(walked) {}
  ASBool Invoke(CosObj key, CosObj value) const;

  CPDFObjectEnumProc* proc;
  const Container* container;
  // The implementation of what is walked, which the walk holds: once a
  // procedure has closed its document, the next entry ends the walk with
  // the disposal error rather than handing out entries of nothing.
  Disposable* walked;
};

// The engine callback of every walk over PDF objects; data is a
// PDFObjectEnumData.
ASBool PDFObjectEnumCallback(CosObj key, CosObj value, void* data);

// A new wrapper of the class of obj's type under parent; null for the null
// object. The caller owns it.
CPDFObject* CreatePDFObject(const Container* parent, CosObj obj);

// The container that owns obj: the thread's document of its engine
// document, else the fallback, else the current library.
boost::shared_ptr<const Container> GetCosObjContainer(CosObj obj, const Container* fallback);

// What the objects made in a document need of it: the container they go
// under and its engine document; through these, PDFObject.cpp alone of
// this area needs the document class.
const Container& DocumentContainer(const CDocument& document);
PDDoc DocumentPDDoc(const CDocument& document);

}  // namespace kestrel
