// The engine's content objects: reference-counted objects of page content,
// reached through PDEObject handles that are never reused.
#pragma once

#include <memory>

#include "engine/EngineInternal.h"
#include "engine/documents/Holders.h"
#include "engine/include/KestrelColorTypes.h"

namespace kestrel::engine::content {

class ContentObject {
 public:
  virtual ~ContentObject() = default;
  // Guarded by the registry's count lock.
  int references = 1;
  // A content object may hold qpdf objects of any document.
  HolderMark holderMark;
};

// Registers a new object, holding its maker's one reference.
PDEObject AddObject(std::shared_ptr<ContentObject> object);
// The live object of a handle; raises kErrBadParameter for any other.
std::shared_ptr<ContentObject> FindObject(PDEObject handle);

// Adds a reference to a live object; false (and nothing added) when the
// handle names none or its last release is under way.
bool TryAcquire(PDEObject handle);

template <class T>
std::shared_ptr<T> FindAs(PDEObject handle) {
  std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(FindObject(handle));
  if (object == nullptr) Raise(kErrBadParameter);
  return object;
}

}  // namespace kestrel::engine::content
