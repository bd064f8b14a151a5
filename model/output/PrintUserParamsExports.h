// The exports of PrintUserParams and PaperSource.
#pragma once

#include "model/documents/Document.h"
#include "model/interop/Callbacks.h"
#include "model/interop/VectorExports.h"
#include "model/output/PrintUserParams.h"
#include "win/Types.h"

// Plain fields of the record: (export name, field).
#define KESTREL_PRINT_USER_INTS(F) \
  F(StartPage)                     \
  F(EndPage)                       \
  F(PrintAnnots)                   \
  F(PsLevel)                       \
  F(NCopies)                       \
  F(BinaryOK)                      \
  F(EmitHalftones)                 \
  F(Reverse)                       \
  F(TransQuality)                  \
  F(DoOPP)                         \
  F(StartResult)
#define KESTREL_PRINT_USER_FLAGS(F) \
  F(EmitToFile)                     \
  F(EmitToPrinter)
#define KESTREL_PRINT_USER_SHORTS(F) \
  F(PaperWidth)                      \
  F(PaperHeight)
#define KESTREL_PRINT_USER_NAMES(F) \
  F(DeviceName)                     \
  F(DriverName)                     \
  F(InFileName)                     \
  F(OutFileName)                    \
  F(PortName)

#define KESTREL_PRINT_USER_INT_DECL(Name)                                                  \
  KESTREL_EXPORT int CSharp_PrintUserParams_##Name##_get(kestrel::CPrintUserParams* self); \
  KESTREL_EXPORT void CSharp_PrintUserParams_##Name##_set(kestrel::CPrintUserParams* self, int value);
#define KESTREL_PRINT_USER_FLAG_DECL(Name)                                                          \
  KESTREL_EXPORT unsigned int CSharp_PrintUserParams_##Name##_get(kestrel::CPrintUserParams* self); \
  KESTREL_EXPORT void CSharp_PrintUserParams_##Name##_set(kestrel::CPrintUserParams* self, unsigned int value);
#define KESTREL_PRINT_USER_SHORT_DECL(Name)                                                  \
  KESTREL_EXPORT short CSharp_PrintUserParams_##Name##_get(kestrel::CPrintUserParams* self); \
  KESTREL_EXPORT void CSharp_PrintUserParams_##Name##_set(kestrel::CPrintUserParams* self, short value);
// The name getters give copies of the stored strings.
#define KESTREL_PRINT_USER_NAME_DECL(Name)                                                       \
  KESTREL_EXPORT win::BSTR CSharp_PrintUserParams_##Name##_get(kestrel::CPrintUserParams* self); \
  KESTREL_EXPORT void CSharp_PrintUserParams_##Name##_set(kestrel::CPrintUserParams* self, win::BSTR value);
KESTREL_PRINT_USER_INTS(KESTREL_PRINT_USER_INT_DECL)
KESTREL_PRINT_USER_FLAGS(KESTREL_PRINT_USER_FLAG_DECL)
KESTREL_PRINT_USER_SHORTS(KESTREL_PRINT_USER_SHORT_DECL)
KESTREL_PRINT_USER_NAMES(KESTREL_PRINT_USER_NAME_DECL)
KESTREL_PRINT_USER_FLAG_DECL(ShrinkToFit)
KESTREL_PRINT_USER_INT_DECL(FarEastFontOpt)
KESTREL_PRINT_USER_FLAG_DECL(Collate)
KESTREL_PRINT_USER_INT_DECL(PaperSource)

KESTREL_EXPORT int CSharp_new_PrintUserParams();
KESTREL_EXPORT void CSharp_delete_PrintUserParams(kestrel::CPrintUserParams* self);
KESTREL_EXPORT void CSharp_PrintUserParams_DisposeChildren(kestrel::CPrintUserParams* self);
// The record's own print parameters (flag 0): .NET edits them in place and
// never frees them; valid while this record lives.
KESTREL_EXPORT int CSharp_PrintUserParams_PrintParams_get(kestrel::CPrintUserParams* self);
KESTREL_EXPORT void CSharp_PrintUserParams_ChoosePaperSourceBySize(kestrel::CPrintUserParams* self, double width,
                                                                   double height);
// A new vector of the printer's paper-source names.
KESTREL_EXPORT StringVectorNative* CSharp_PrintUserParams_EnumeratePaperSources(
    kestrel::CPrintUserParams* self);
KESTREL_EXPORT int CSharp_PrintUserParams_PaperSourceIdByName(kestrel::CPrintUserParams* self, win::BSTR name);
KESTREL_EXPORT unsigned int CSharp_PrintUserParams_PosePrintDialog(kestrel::CPrintUserParams* self,
                                                                   kestrel::CDocument* document);
KESTREL_EXPORT void CSharp_PrintUserParams_UseDefaultPrinter(kestrel::CPrintUserParams* self,
                                                             kestrel::CDocument* document);
KESTREL_EXPORT void CSharp_PrintUserParams_UpdateDevModeAndNamesFromPrintDlgInternal(kestrel::CPrintUserParams* self,
                                                                                     int devMode, int devNames);
KESTREL_EXPORT void CSharp_PrintUserParams_UpdateDevModeFromPrintUserParamsInternal(kestrel::CPrintUserParams* self);
KESTREL_EXPORT void CSharp_PrintUserParams_UpdatePrintUserParamsFromDevModeInternal(kestrel::CPrintUserParams* self);

KESTREL_EXPORT void CSharp_delete_PaperSource(kestrel::CPaperSource* self);
KESTREL_EXPORT void CSharp_PaperSource_DisposeChildren(kestrel::CPaperSource* self);
