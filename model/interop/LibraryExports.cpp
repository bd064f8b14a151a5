// The exports of Library and LogParams.
#include <memory>
#include <vector>

#include "model/binding/Library.h"
#include "model/interop/Export.h"
#include "model/interop/LibraryExports.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::ConstSelf;
using frame::Self;

namespace {

constexpr char kStringVector[] = "std::vector<std::wstring >";
const frame::DeliverNew kNewLibrary{FactoryClass::Library};

}  // namespace

// ---- Library ----

KESTREL_EXPORT int CSharp_new_Library__SWIG_0() {
  return frame::Library({}, [] { return std::make_unique<CLibrary>(); }, kNewLibrary);
}

KESTREL_EXPORT int CSharp_new_Library__SWIG_1(int flags) {
  return frame::Library({}, [&] { return std::make_unique<CLibrary>(flags); }, kNewLibrary);
}

KESTREL_EXPORT int CSharp_new_Library__SWIG_2(std::vector<std::u16string>* dirs) {
  return frame::Library({ConstRef(dirs, kStringVector)}, [&] { return std::make_unique<CLibrary>(*dirs); },
                        kNewLibrary);
}

KESTREL_EXPORT int CSharp_new_Library__SWIG_3(std::vector<std::u16string>* dirs, int flags) {
  return frame::Library({ConstRef(dirs, kStringVector)}, [&] { return std::make_unique<CLibrary>(*dirs, flags); },
                        kNewLibrary);
}

KESTREL_EXPORT int CSharp_new_Library__SWIG_4(std::vector<std::u16string>* dirs, win::BSTR cmapDir,
                                              win::BSTR unicodeDir, int flags) {
  return frame::Library({ConstRef(dirs, kStringVector), frame::String(cmapDir), frame::String(unicodeDir)}, [&] {
    return std::make_unique<CLibrary>(*dirs, BstrToWString(cmapDir), BstrToWString(unicodeDir), flags);
  }, kNewLibrary);
}

KESTREL_EXPORT int CSharp_new_Library__SWIG_5(std::vector<std::u16string>* dirs, win::BSTR cmapDir,
                                              win::BSTR unicodeDir, win::BSTR colorProfileDir, int flags) {
  return frame::Library(
      {ConstRef(dirs, kStringVector), frame::String(cmapDir), frame::String(unicodeDir), frame::String(colorProfileDir)},
      [&] {
        return std::make_unique<CLibrary>(*dirs, BstrToWString(cmapDir), BstrToWString(unicodeDir),
                                          BstrToWString(colorProfileDir), flags);
      },
      kNewLibrary);
}

KESTREL_EXPORT void CSharp_delete_Library(CLibrary* self) {
  frame::Library({Self(self, "CLibrary")}, [&] {
    // The handle is freed even when its termination fails.
    std::unique_ptr<CLibrary> owned(self);
    owned->Terminate();
  });
}

KESTREL_EXPORT void CSharp_Library_Terminate(CLibrary* self) {
  frame::Library({Self(self, "CLibrary")}, [&] { self->Terminate(); });
}

KESTREL_EXPORT unsigned int CSharp_Library_Initialized() {
  return frame::Library({}, [] { return CLibrary::Initialized(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT void CSharp_Library_UseLocalResourceDirectory() {
  frame::Library({}, [] { CLibrary::UseLocalResourceDirectory(); });
}

KESTREL_EXPORT void CSharp_Library_DisposeChildren(CLibrary* self) {
  frame::FramedNoHandlers({Self(self, "CLibrary")}, [] {});
}

KESTREL_EXPORT void* CSharp_Library_VKestrelVersion_get() {
  return frame::Standard({}, [] { return CLibrary::GetKestrelVersion(); }, frame::ToNetString{});
}

KESTREL_EXPORT win::BSTR CSharp_Library_QMXVersion_get() {
  return frame::Standard({}, [] { return CLibrary::GetQMXVersion(); }, frame::ToBstr{});
}

KESTREL_EXPORT win::BSTR CSharp_Library_ResourceDirectory_get() {
  return frame::Standard({}, [] { return CLibrary::GetResourceDirectory(); }, frame::ToBstr{});
}

KESTREL_EXPORT win::BSTR CSharp_Library_InstallLocation_get() {
  return frame::Standard({}, [] { return CLibrary::GetInstallLocation(); }, frame::ToBstr{});
}

KESTREL_EXPORT unsigned int CSharp_Library_AllowOpeningXFA_get(CLibrary* self) {
  return frame::Standard({Self(self, "CLibrary")}, [] { return CLibrary::GetAllowOpeningXFA(); },
                         frame::ToInt32Bool{});
}

KESTREL_EXPORT void CSharp_Library_AllowOpeningXFA_set(CLibrary* self, unsigned int allow) {
  frame::Standard({Self(self, "CLibrary")}, [&] { CLibrary::SetAllowOpeningXFA(allow != 0); });
}

KESTREL_EXPORT unsigned int CSharp_Library_AllowRelaxedSyntax_get(CLibrary* self) {
  return frame::Standard({Self(self, "CLibrary")}, [] { return CLibrary::GetAllowRelaxedSyntax(); },
                         frame::ToInt32Bool{});
}

KESTREL_EXPORT void CSharp_Library_AllowRelaxedSyntax_set(CLibrary* self, unsigned int allow) {
  frame::Standard({Self(self, "CLibrary")}, [&] { CLibrary::SetAllowRelaxedSyntax(allow != 0); });
}

KESTREL_EXPORT win::BSTR CSharp_Library_DefaultTempPath_get(CLibrary* self) {
  return frame::Standard({Self(self, "CLibrary")}, [] { return CLibrary::GetDefaultTempPath(); },
                         [](std::unique_ptr<std::u16string> path) { return OptionalWStringToBstr(path.get()); });
}

KESTREL_EXPORT void CSharp_Library_DefaultTempPath_set(CLibrary* self, win::BSTR path) {
  frame::Standard({Self(self, "CLibrary")}, [&] {
    const auto value = BstrToOptionalWString(path);
    CLibrary::SetDefaultTempPath(value.get());
  });
}

KESTREL_EXPORT int CSharp_Library_DefaultTempStore_get(CLibrary* self) {
  return frame::Standard({Self(self, "CLibrary")}, [&] { return self->GetDefaultTempStore(); });
}

KESTREL_EXPORT void CSharp_Library_DefaultTempStore_set(CLibrary* self, int type) {
  frame::Standard({Self(self, "CLibrary")}, [&] { self->SetDefaultTempStore(type); });
}

KESTREL_EXPORT int CSharp_Library_DefaultTempStoreMemLimit_get(CLibrary* self) {
  return frame::Standard({Self(self, "CLibrary")}, [&] { return self->GetDefaultTempStoreMemLimit(); });
}

KESTREL_EXPORT void CSharp_Library_DefaultTempStoreMemLimit_set(CLibrary* self, int limit) {
  frame::Standard({Self(self, "CLibrary")}, [&] { self->SetDefaultTempStoreMemLimit(limit); });
}

KESTREL_EXPORT int CSharp_Library_LogParams_get(CLibrary* self) {
  return frame::Standard({Self(self, "CLibrary")}, [] { return CLibrary::GetLogParams(); },
                         frame::Deliver{FactoryClass::LogParams});
}

KESTREL_EXPORT void CSharp_Library_LogParams_set(CLibrary* self, CLogParams* params) {
  frame::Standard({Self(self, "CLibrary"), frame::Value(params, "CLogParams")},
                  [&] { CLibrary::SetLogParams(*params); });
}

// ---- LogParams ----

KESTREL_EXPORT int CSharp_new_LogParams() {
  return frame::Plain({}, [] { return std::make_unique<CLogParams>(); }, frame::DeliverNew{FactoryClass::LogParams});
}

KESTREL_EXPORT void CSharp_delete_LogParams(CLogParams* self) {
  frame::Plain({}, [&] { delete self; });
}

KESTREL_EXPORT int CSharp_LogParams_LogOutputFlags_get(CLogParams* self) {
  return frame::Standard({Self(self, "CLogParams")}, [&] { return self->GetLogOutputFlags(); });
}

KESTREL_EXPORT void CSharp_LogParams_LogOutputFlags_set(CLogParams* self, int flags) {
  frame::Standard({Self(self, "CLogParams")}, [&] { self->SetLogOutputFlags(flags); });
}

KESTREL_EXPORT win::BSTR CSharp_LogParams_LogFileName_get(CLogParams* self) {
  return frame::Standard({Self(self, "CLogParams")}, [&] { return self->GetLogFileName(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_LogParams_LogFileName_set(CLogParams* self, win::BSTR name) {
  frame::Standard({Self(self, "CLogParams"), frame::String(name)},
                  [&] { self->SetLogFileName(BstrToWString(name)); });
}

KESTREL_EXPORT win::BSTR CSharp_LogParams_LogFormat_get(CLogParams* self) {
  return frame::Standard({Self(self, "CLogParams")}, [&] { return self->GetLogFormat(); }, frame::ToBstr{});
}

KESTREL_EXPORT void CSharp_LogParams_LogFormat_set(CLogParams* self, win::BSTR format) {
  frame::Standard({Self(self, "CLogParams"), frame::String(format)},
                  [&] { self->SetLogFormat(BstrToWString(format)); });
}

KESTREL_EXPORT void CSharp_LogParams_DisposeChildren(CLogParams* self) {
  frame::Standard({Self(self, "CLogParams")}, [] {});
}
