// Content objects and their one acquire and release.
#include "engine/color/ContentObjects.h"

#include <mutex>

#include "engine/Handles.h"
#include "engine/testing/KestrelColorTestHooks.h"

namespace kestrel::engine::content {
namespace {

struct Objects {
  HandleRegistry<ContentObject, PDEObject> registry;
  // Counts change under this lock, so an acquire never races the last
  // release of the same object.
  std::mutex counts;
};

Objects& TheObjects() { return Lasting<Objects>(); }

}  // namespace

PDEObject AddObject(std::shared_ptr<ContentObject> object) { return TheObjects().registry.Add(std::move(object)); }

std::shared_ptr<ContentObject> FindObject(PDEObject handle) {
  std::shared_ptr<ContentObject> object = TheObjects().registry.Find(handle);
  if (object == nullptr) Raise(kErrBadParameter);
  return object;
}

bool TryAcquire(PDEObject handle) {
  auto& objects = TheObjects();
  std::shared_ptr<ContentObject> object = objects.registry.Find(handle);
  if (object == nullptr) return false;
  std::lock_guard<std::mutex> lock(objects.counts);
  if (object->references <= 0) return false;
  ++object->references;
  return true;
}

}  // namespace kestrel::engine::content

namespace kestrel::engine::slots::PDFEditRead {

void AcquireObject(PDEObject handle) {
  auto& objects = content::TheObjects();
  std::shared_ptr<content::ContentObject> object = content::FindObject(handle);
  std::lock_guard<std::mutex> lock(objects.counts);
  if (object->references <= 0) Raise(kErrBadParameter);  // its last release is under way
  ++object->references;
}

void ReleaseObject(PDEObject handle) {
  if (handle == nullptr) return;
  auto& objects = content::TheObjects();
  std::shared_ptr<content::ContentObject> object = content::FindObject(handle);
  {
    std::lock_guard<std::mutex> lock(objects.counts);
    if (object->references <= 0) Raise(kErrBadParameter);
    if (--object->references > 0) return;
  }
  objects.registry.Remove(handle);
  // object is freed here, with the last shared reference, outside the locks.
}

}  // namespace kestrel::engine::slots::PDFEditRead

namespace kestrel::test {

int ContentObjectReferences(PDEObject handle) {
  auto& objects = engine::content::TheObjects();
  std::shared_ptr<engine::content::ContentObject> object = objects.registry.Find(handle);
  if (object == nullptr) return 0;
  std::lock_guard<std::mutex> lock(objects.counts);
  return object->references;
}

long LiveContentObjects() { return engine::content::TheObjects().registry.LiveCount(); }

}  // namespace kestrel::test
