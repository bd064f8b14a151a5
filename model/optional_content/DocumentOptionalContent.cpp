/*
 * Fetches a document's optional content from the engine and wraps each handle with the document as
 * its parent. Groups come as a null-ended list, configurations through a callback, the default
 * configuration and the context as single handles. Nothing is kept between calls, so each one asks
 * the engine again.
 */
#include "model/optional_content/DocumentOptionalContent.h"

#include "engine/include/KestrelErrors.h"
#include "model/binding/EngineCalls.h"
#include "model/binding/EngineGuards.h"
#include "model/documents/Document.h"

namespace kestrel {

namespace {

// Carries the document and the result through the callback's void pointer. Both are references, so
// a record must not outlive the Configs call that makes it.
struct ConfigRecord {
  const CDocument& document;
  std::vector<COptionalContentConfig>& configs;
};

ASBool CollectOptionalContentConfig(PDOCConfig config, void* data) {
  auto* record = static_cast<ConfigRecord*>(data);
  record->configs.emplace_back(record->document, config);
  return 1;
}

}  // namespace

std::vector<COptionalContentGroup> DocumentOptionalContent::Groups() const {
  PDOCG* list = binding::PDModel::DocGetOCGs(document_.GetPDDoc());
  // Guarded before the wrapping starts, so the list is freed also when emplace_back throws.
  EngineMemoryGuard guard(list);
  std::vector<COptionalContentGroup> groups;
  // Handles a null list as well as one that holds only its end mark.
  for (PDOCG* p = list; p != nullptr && *p != nullptr; ++p) groups.emplace_back(document_, *p);
  return groups;
}

std::vector<COptionalContentConfig> DocumentOptionalContent::Configs() const {
  std::vector<COptionalContentConfig> configs;
  ConfigRecord record{document_, configs};
  binding::PDModel::DocEnumOCConfigs(document_.GetPDDoc(), &CollectOptionalContentConfig, &record);
  return configs;
}

COptionalContentConfig DocumentOptionalContent::DefaultConfig() const {
  return COptionalContentConfig(document_, binding::PDModel::DocGetOCConfig(document_.GetPDDoc()));
}

COptionalContentContext DocumentOptionalContent::Context() const {
  // This constructor marks the context as not owned, so the wrapper does not free it.
  return COptionalContentContext(document_, binding::PDModel::DocGetOCContext(document_.GetPDDoc()));
}

void DocumentOptionalContent::RemoveGroup(const COptionalContentGroup& group) const {
  const PDOCG handle = group.GetEngineOCG();
  // The group names the document it is removed from: it must be this one.
  const CosObj dict = binding::PDModel::OCGGetCosObj(handle);
  // A group whose dictionary is null names no document to compare, so it goes on to the engine.
  if (binding::Cos::ObjGetType(dict) != kCosNull &&
      binding::Cos::ObjGetDoc(dict) != binding::PDModel::GetCosDoc(document_.GetPDDoc())) {
    binding::Core::RaiseError(kErrOCOtherDocument);
  }
  binding::PDModel::DocRemoveOCG(handle);
}

}  // namespace kestrel
