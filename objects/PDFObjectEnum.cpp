/*
 * Walks the parts of a PDF object and passes each key and value to a caller's procedure. The
 * engine calls a plain function, which recovers the procedure and container from its data pointer.
 */
#include <memory>

#include "engine/EngineCalls.h"
#include "interop/CallbackClasses.h"
#include "objects/PDFObject.h"

namespace kestrel {

ASBool PDFObjectEnumData::Invoke(CosObj key, CosObj value) const {
  std::unique_ptr<CPDFObject> keyObject(CreatePDFObject(container, key));
  std::unique_ptr<CPDFObject> valueObject(CreatePDFObject(container, value));
  const std::uint16_t result = proc->Call(keyObject.get(), valueObject.get());
  // Both objects live only for this call; the procedure must not keep their pointers.
  valueObject.reset();
  keyObject.reset();
  return result;
}

ASBool PDFObjectEnumCallback(CosObj key, CosObj value, void* data) {
  return static_cast<const PDFObjectEnumData*>(data)->Invoke(key, value);
}

std::uint16_t CPDFObject::EnumPDFObjects(CPDFObjectEnumProc& proc) const {
  const PDFObjectEnumData data(&proc, &GetParentContainer());
  return engine::Cos::ObjEnum(GetCosObj(), &PDFObjectEnumCallback, const_cast<PDFObjectEnumData*>(&data));
}

}  // namespace kestrel
