// Walking the entries of a dictionary or array, and permission requests.
#include <utility>
#include <vector>

#include "engine/cos/CosInternal.h"
#include "engine/documents/Documents.h"

namespace kestrel::engine {

namespace slots::Cos {

ASBool ObjEnum(CosObj obj, CosObjEnumProc proc, void* data) {
  if (proc == nullptr) Raise(kErrBadParameter);
  // Taken under the lock, called without it: the procedure runs the
  // caller's code, which may use the engine and may throw.
  using Entries = std::vector<std::pair<CosObj, CosObj>>;
  const Entries entries = cos::Run([&] {
    Entries out;
    cos::Resolved object = cos::Resolve(obj);
    if (object.IsNull()) return out;
    QPDFObjectHandle& handle = object.entry->object;
    if (handle.isDictionary() || handle.isStream()) {
      QPDFObjectHandle dict = handle.isStream() ? handle.getDict() : handle;
      for (const std::string& key : dict.getKeys()) {
        QPDFObjectHandle value = dict.getKey(key);
        if (value.isNull()) continue;  // a null value is no entry
        out.emplace_back(object.doc->Intern(QPDFObjectHandle::newName(key)), object.doc->Intern(value, object.entry));
      }
    } else if (handle.isArray()) {
      const int n = handle.getArrayNItems();
      out.reserve(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) out.emplace_back(object.doc->Intern(handle.getArrayItem(i), object.entry), CosObj{});
    }
    return out;
  });
  for (const auto& [key, value] : entries) {
    if (proc(key, value, data) == 0) return 0;
  }
  return 1;
}

}  // namespace slots::Cos

}  // namespace kestrel::engine
