#include <memory>

#include "model/binding/EngineCalls.h"
#include "model/interop/CallbackClasses.h"
#include "model/objects/PDFObject.h"

namespace kestrel {

ASBool PDFObjectEnumData::Invoke(CosObj key, CosObj value) const {
  if (walked != nullptr) walked->CheckValid();
  std::unique_ptr<CPDFObject> keyObject(CreatePDFObject(container, key));
  std::unique_ptr<CPDFObject> valueObject(CreatePDFObject(container, value));
  const std::uint16_t result = proc->Call(keyObject.get(), valueObject.get());
  valueObject.reset();
  keyObject.reset();
  return result;
}

ASBool PDFObjectEnumCallback(CosObj key, CosObj value, void* data) {
  return static_cast<const PDFObjectEnumData*>(data)->Invoke(key, value);
}

std::uint16_t CPDFObject::EnumPDFObjects(CPDFObjectEnumProc& proc) const {
  // The procedure may delete this wrapper (and with it the last handle on
  // the implementation): the walk holds the implementation itself and
  // touches nothing of this wrapper once it has begun.
  const auto impl = Impl();
  const PDFObjectEnumData data(&proc, &impl->GetParentContainer(), impl.Get().get());
  return binding::Cos::ObjEnum(impl->cosObj, &PDFObjectEnumCallback, const_cast<PDFObjectEnumData*>(&data));
}

}  // namespace kestrel
