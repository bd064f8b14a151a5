// The exports of Library and LogParams.
#pragma once

#include <string>
#include <vector>

#include "model/binding/Library.h"
#include "model/interop/Callbacks.h"

KESTREL_EXPORT int CSharp_new_Library__SWIG_0();
KESTREL_EXPORT int CSharp_new_Library__SWIG_1(int flags);
KESTREL_EXPORT int CSharp_new_Library__SWIG_2(std::vector<std::u16string>* dirs);
KESTREL_EXPORT int CSharp_new_Library__SWIG_3(std::vector<std::u16string>* dirs, int flags);
KESTREL_EXPORT int CSharp_new_Library__SWIG_4(std::vector<std::u16string>* dirs, win::BSTR cmapDir,
                                              win::BSTR unicodeDir, int flags);
KESTREL_EXPORT int CSharp_new_Library__SWIG_5(std::vector<std::u16string>* dirs, win::BSTR cmapDir,
                                              win::BSTR unicodeDir, win::BSTR colorProfileDir, int flags);
// Gives back this handle's count on the calling thread (the thread's last
// one shuts its engine down), then frees the handle even when that fails.
KESTREL_EXPORT void CSharp_delete_Library(kestrel::CLibrary* self);
KESTREL_EXPORT void CSharp_Library_Terminate(kestrel::CLibrary* self);
KESTREL_EXPORT unsigned int CSharp_Library_Initialized();
KESTREL_EXPORT void CSharp_Library_UseLocalResourceDirectory();
KESTREL_EXPORT void CSharp_Library_DisposeChildren(kestrel::CLibrary* self);
// A .NET string from the string callback; null when none is registered.
KESTREL_EXPORT void* CSharp_Library_VKestrelVersion_get();
KESTREL_EXPORT win::BSTR CSharp_Library_QMXVersion_get();
KESTREL_EXPORT win::BSTR CSharp_Library_ResourceDirectory_get();
KESTREL_EXPORT win::BSTR CSharp_Library_InstallLocation_get();
KESTREL_EXPORT unsigned int CSharp_Library_AllowOpeningXFA_get(kestrel::CLibrary* self);
KESTREL_EXPORT void CSharp_Library_AllowOpeningXFA_set(kestrel::CLibrary* self, unsigned int allow);
KESTREL_EXPORT unsigned int CSharp_Library_AllowRelaxedSyntax_get(kestrel::CLibrary* self);
KESTREL_EXPORT void CSharp_Library_AllowRelaxedSyntax_set(kestrel::CLibrary* self, unsigned int allow);
// Null when the engine has no temporary folder.
KESTREL_EXPORT win::BSTR CSharp_Library_DefaultTempPath_get(kestrel::CLibrary* self);
// A null path restores the engine's default.
KESTREL_EXPORT void CSharp_Library_DefaultTempPath_set(kestrel::CLibrary* self, win::BSTR path);
KESTREL_EXPORT int CSharp_Library_DefaultTempStore_get(kestrel::CLibrary* self);
KESTREL_EXPORT void CSharp_Library_DefaultTempStore_set(kestrel::CLibrary* self, int type);
KESTREL_EXPORT int CSharp_Library_DefaultTempStoreMemLimit_get(kestrel::CLibrary* self);
KESTREL_EXPORT void CSharp_Library_DefaultTempStoreMemLimit_set(kestrel::CLibrary* self, int limit);
// A copy .NET owns: changing it changes the log only when it is set back.
KESTREL_EXPORT int CSharp_Library_LogParams_get(kestrel::CLibrary* self);
// Copies the parameters and applies them to the log at once.
KESTREL_EXPORT void CSharp_Library_LogParams_set(kestrel::CLibrary* self, kestrel::CLogParams* params);

KESTREL_EXPORT int CSharp_new_LogParams();
KESTREL_EXPORT void CSharp_delete_LogParams(kestrel::CLogParams* self);
KESTREL_EXPORT int CSharp_LogParams_LogOutputFlags_get(kestrel::CLogParams* self);
KESTREL_EXPORT void CSharp_LogParams_LogOutputFlags_set(kestrel::CLogParams* self, int flags);
KESTREL_EXPORT win::BSTR CSharp_LogParams_LogFileName_get(kestrel::CLogParams* self);
KESTREL_EXPORT void CSharp_LogParams_LogFileName_set(kestrel::CLogParams* self, win::BSTR name);
KESTREL_EXPORT win::BSTR CSharp_LogParams_LogFormat_get(kestrel::CLogParams* self);
KESTREL_EXPORT void CSharp_LogParams_LogFormat_set(kestrel::CLogParams* self, win::BSTR format);
KESTREL_EXPORT void CSharp_LogParams_DisposeChildren(kestrel::CLogParams* self);
