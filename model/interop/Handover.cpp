#include "model/interop/Handover.h"

#include <string>

#include "model/interop/Callbacks.h"
#include "win/System.h"

namespace kestrel::interop {
namespace {

FactoryCallback g_factories[kFactoryClassCount] = {};

constexpr const char* kNames[] = {
#define KESTREL_FACTORY_NAME(name) #name,
    KESTREL_FACTORY_CLASSES(KESTREL_FACTORY_NAME)
#undef KESTREL_FACTORY_NAME
};

}  // namespace

const char* FactoryClassName(FactoryClass cls) { return kNames[static_cast<unsigned>(cls)]; }

FactoryCallback GetFactoryCallback(FactoryClass cls) { return g_factories[static_cast<unsigned>(cls)]; }

bool CallFactory(FactoryClass cls, void* object, std::int32_t owned) {
  FactoryCallback callback = g_factories[static_cast<unsigned>(cls)];
  if (callback == nullptr) {
    const std::string text = std::string("Kestrel: no factory callback is registered for ") + FactoryClassName(cls) + "\n";
    win::OutputDebugStringA(text.c_str());
    return false;
  }
  callback(object, owned);
  return true;
}

}  // namespace kestrel::interop

#define KESTREL_FACTORY_REGISTRATION(name)                                                                \
  KESTREL_EXPORT void SWIGRegister##name##ObjectFactoryCallback_Kestrel(kestrel::interop::FactoryCallback callback) { \
    kestrel::interop::g_factories[static_cast<unsigned>(kestrel::interop::FactoryClass::name)] = callback;         \
  }
KESTREL_FACTORY_CLASSES(KESTREL_FACTORY_REGISTRATION)
#undef KESTREL_FACTORY_REGISTRATION
