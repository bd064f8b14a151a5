// The registration exports through which .NET installs its callbacks.
#pragma once

#include "model/interop/Callbacks.h"
#include "model/interop/FactoryClasses.h"
#include "model/interop/Handover.h"

// .NET calls these when it loads the library, before any other export. Each
// stores its callbacks process-wide; null unregisters, and a callback never
// registered is not called (the debugger output says so instead).
extern "C" {
void SWIGRegisterExceptionCallbacks_Kestrel(
    kestrel::interop::ExceptionCallback application, kestrel::interop::ExceptionCallback arithmetic,
    kestrel::interop::ExceptionCallback divideByZero, kestrel::interop::ExceptionCallback indexOutOfRange,
    kestrel::interop::ExceptionCallback invalidCast, kestrel::interop::ExceptionCallback invalidOperation,
    kestrel::interop::ExceptionCallback io, kestrel::interop::ExceptionCallback nullReference,
    kestrel::interop::ExceptionCallback outOfMemory, kestrel::interop::ExceptionCallback overflow,
    kestrel::interop::ExceptionCallback system);
void SWIGRegisterExceptionArgumentCallbacks_Kestrel(kestrel::interop::ArgumentExceptionCallback argument,
                                                    kestrel::interop::ArgumentExceptionCallback argumentNull,
                                                    kestrel::interop::ArgumentExceptionCallback argumentOutOfRange);
void LibraryExceptionRegisterCallback(kestrel::interop::LibraryExceptionCallback callback);
void SWIGRegisterStringCallback_Kestrel(kestrel::interop::StringCallback callback);
void SWIGRegisterWStringCallback_Kestrel(kestrel::interop::WStringCallback callback);
#define KESTREL_DECLARE_FACTORY_REGISTRATION(name) \
  void SWIGRegister##name##ObjectFactoryCallback_Kestrel(kestrel::interop::FactoryCallback callback);
KESTREL_FACTORY_CLASSES(KESTREL_DECLARE_FACTORY_REGISTRATION)
#undef KESTREL_DECLARE_FACTORY_REGISTRATION
}
