#include "model/output/PrintUserParamsExports.h"

#include <memory>

#include "model/interop/Export.h"
#include "model/interop/Handover.h"
#include "model/interop/Strings.h"

using namespace kestrel;
using namespace kestrel::interop;
using frame::ConstRef;
using frame::Self;

namespace {

constexpr char kParams[] = "CPrintUserParams";
constexpr char kPaperSource[] = "CPaperSource";

// A dialog's handle as .NET holds it: a 32-bit number.
win::HGLOBAL HandleOf(int handle) {
  return reinterpret_cast<win::HGLOBAL>(static_cast<std::uintptr_t>(static_cast<unsigned int>(handle)));
}

// A part of another object: .NET edits it in place and never frees it.
struct DeliverPart {
  FactoryClass cls;
  template <class T>
  int operator()(T* part) const {
    HandOverPart(cls, part);
    return 0;
  }
};

}  // namespace

// ---- plain fields ----

#define KESTREL_PRINT_USER_INT(Name)                                                      \
  KESTREL_EXPORT int CSharp_PrintUserParams_##Name##_get(CPrintUserParams* self) {        \
    return frame::Plain({Self(self, kParams)}, [&] { return self->Name; });               \
  }                                                                                       \
  KESTREL_EXPORT void CSharp_PrintUserParams_##Name##_set(CPrintUserParams* self, int value) { \
    frame::Plain({Self(self, kParams)}, [&] { self->Name = value; });                     \
  }
#define KESTREL_PRINT_USER_FLAG(Name)                                                              \
  KESTREL_EXPORT unsigned int CSharp_PrintUserParams_##Name##_get(CPrintUserParams* self) {        \
    return frame::Plain({Self(self, kParams)}, [&] { return self->Name != 0; }, frame::ToInt32Bool{}); \
  }                                                                                                \
  KESTREL_EXPORT void CSharp_PrintUserParams_##Name##_set(CPrintUserParams* self, unsigned int value) { \
    frame::Plain({Self(self, kParams)}, [&] { self->Name = value != 0 ? 1 : 0; });                \
  }
#define KESTREL_PRINT_USER_SHORT(Name)                                                        \
  KESTREL_EXPORT short CSharp_PrintUserParams_##Name##_get(CPrintUserParams* self) {          \
    return frame::Plain({Self(self, kParams)}, [&] { return self->Name; });                   \
  }                                                                                           \
  KESTREL_EXPORT void CSharp_PrintUserParams_##Name##_set(CPrintUserParams* self, short value) { \
    frame::Plain({Self(self, kParams)}, [&] { self->Name = value; });                         \
  }
#define KESTREL_PRINT_USER_NAME(Name)                                                                  \
  KESTREL_EXPORT win::BSTR CSharp_PrintUserParams_##Name##_get(CPrintUserParams* self) {              \
    return frame::Standard({Self(self, kParams)}, [&] { return self->Get##Name(); }, frame::ToBstr{}); \
  }                                                                                                    \
  KESTREL_EXPORT void CSharp_PrintUserParams_##Name##_set(CPrintUserParams* self, win::BSTR value) {   \
    frame::Standard({Self(self, kParams), frame::String(value)}, [&] { self->Set##Name(BstrToWString(value)); }); \
  }
KESTREL_PRINT_USER_INTS(KESTREL_PRINT_USER_INT)
KESTREL_PRINT_USER_FLAGS(KESTREL_PRINT_USER_FLAG)
KESTREL_PRINT_USER_SHORTS(KESTREL_PRINT_USER_SHORT)
KESTREL_PRINT_USER_NAMES(KESTREL_PRINT_USER_NAME)

// A 32-bit field read as a boolean.
KESTREL_PRINT_USER_FLAG(ShrinkToFit)

// The whole word is written; the getter gives its low half.
KESTREL_EXPORT int CSharp_PrintUserParams_FarEastFontOpt_get(CPrintUserParams* self) {
  return frame::Plain({Self(self, kParams)}, [&] { return static_cast<int>(static_cast<std::int16_t>(self->FarEastFontOpt)); });
}

KESTREL_EXPORT void CSharp_PrintUserParams_FarEastFontOpt_set(CPrintUserParams* self, int value) {
  frame::Plain({Self(self, kParams)}, [&] { self->FarEastFontOpt = value; });
}

// ---- members ----

KESTREL_EXPORT unsigned int CSharp_PrintUserParams_Collate_get(CPrintUserParams* self) {
  return frame::Standard({Self(self, kParams)}, [&] { return self->GetCollate(); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT void CSharp_PrintUserParams_Collate_set(CPrintUserParams* self, unsigned int value) {
  frame::Standard({Self(self, kParams)}, [&] { self->SetCollate(value != 0); });
}

KESTREL_EXPORT int CSharp_PrintUserParams_PaperSource_get(CPrintUserParams* self) {
  return frame::Standard({Self(self, kParams)}, [&] { return self->GetPaperSource(); });
}

KESTREL_EXPORT void CSharp_PrintUserParams_PaperSource_set(CPrintUserParams* self, int value) {
  frame::Standard({Self(self, kParams)}, [&] { self->SetPaperSource(value); });
}

KESTREL_EXPORT int CSharp_new_PrintUserParams() {
  return frame::Standard({}, [] { return std::make_unique<CPrintUserParams>(); },
                         frame::DeliverNew{FactoryClass::PrintUserParams});
}

KESTREL_EXPORT void CSharp_delete_PrintUserParams(CPrintUserParams* self) {
  frame::Plain({Self(self, kParams)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_PrintUserParams_DisposeChildren(CPrintUserParams* self) {
  frame::Standard({Self(self, kParams)}, [] {});
}

KESTREL_EXPORT int CSharp_PrintUserParams_PrintParams_get(CPrintUserParams* self) {
  return frame::Standard({Self(self, kParams)}, [&] { return &self->GetPrintParams(); },
                         DeliverPart{FactoryClass::PrintParams});
}

KESTREL_EXPORT void CSharp_PrintUserParams_ChoosePaperSourceBySize(CPrintUserParams* self, double width, double height) {
  frame::Standard({Self(self, kParams)}, [&] { self->ChoosePaperSourceBySize(width, height); });
}

KESTREL_EXPORT StringVectorNative* CSharp_PrintUserParams_EnumeratePaperSources(CPrintUserParams* self) {
  return frame::Standard({Self(self, kParams)}, [&] { return new StringVectorNative(self->EnumeratePaperSources()); });
}

KESTREL_EXPORT int CSharp_PrintUserParams_PaperSourceIdByName(CPrintUserParams* self, win::BSTR name) {
  return frame::Standard({Self(self, kParams), frame::String(name)},
                         [&] { return static_cast<int>(self->PaperSourceIdByName(BstrToWString(name))); });
}

KESTREL_EXPORT unsigned int CSharp_PrintUserParams_PosePrintDialog(CPrintUserParams* self, CDocument* document) {
  return frame::Standard({Self(self, kParams), ConstRef(document, "CDocument")},
                         [&] { return self->PosePrintDialog(*document); }, frame::ToInt32Bool{});
}

KESTREL_EXPORT void CSharp_PrintUserParams_UseDefaultPrinter(CPrintUserParams* self, CDocument* document) {
  frame::Standard({Self(self, kParams), ConstRef(document, "CDocument")}, [&] { self->UseDefaultPrinter(*document); });
}

KESTREL_EXPORT void CSharp_PrintUserParams_UpdateDevModeAndNamesFromPrintDlgInternal(CPrintUserParams* self,
                                                                                     int devMode, int devNames) {
  frame::Standard({Self(self, kParams)}, [&] {
    self->UpdateDevModeAndNamesFromPrintDlgInternal(HandleOf(devMode), HandleOf(devNames));
  });
}

KESTREL_EXPORT void CSharp_PrintUserParams_UpdateDevModeFromPrintUserParamsInternal(CPrintUserParams* self) {
  frame::Standard({Self(self, kParams)}, [&] { self->UpdateDevModeFromPrintUserParamsInternal(); });
}

KESTREL_EXPORT void CSharp_PrintUserParams_UpdatePrintUserParamsFromDevModeInternal(CPrintUserParams* self) {
  frame::Standard({Self(self, kParams)}, [&] { self->UpdatePrintUserParamsFromDevModeInternal(); });
}

// ---- PaperSource ----

KESTREL_EXPORT void CSharp_delete_PaperSource(CPaperSource* self) {
  frame::Plain({Self(self, kPaperSource)}, [&] { delete self; });
}

KESTREL_EXPORT void CSharp_PaperSource_DisposeChildren(CPaperSource* self) {
  frame::Standard({Self(self, kPaperSource)}, [] {});
}
