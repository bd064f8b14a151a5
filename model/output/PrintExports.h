// The exports of PrintParams: one getter and setter pair for each plain
// field of the record, made from the field lists below, and the members
// that keep engine-side forms.
#pragma once

#include "model/interop/Callbacks.h"
#include "model/interop/VectorExports.h"
#include "model/optional_content/OptionalContent.h"
#include "model/output/PrintParams.h"

// (property, the record's field of that name): 16-bit booleans, 16-bit
// codes, 32-bit integers, floats.
#define KESTREL_PRINT_BOOL16(F)                                                                          \
  F(ShrinkToFit) F(ExpandToFit) F(RotateAndCenter) F(EmitPS) F(EmitTTFontsFirst) F(SetPageSize)           \
  F(EmitColorSeps) F(BinaryOK) F(UseSubFileDecode) F(EmitRawData) F(TTasT42) F(EmitHalftones)             \
  F(CenterCropBox) F(EmitSeparableImagesOnly) F(EmitDeviceExtGState) F(UseFontAliasNames)                 \
  F(EmitPageRotation) F(Reverse) F(EmitPageClip) F(EmitTransfer) F(EmitBG) F(EmitUCR)                     \
  F(SuppressCJKSubstitution) F(SuppressCSA) F(Rotate) F(HostBasedCM) F(SaveVM) F(DoOPP)                   \
  F(OptimizeForSpeed) F(BrokenCRDs) F(UseMaxVM) F(ApplyOCGPrintOverrides) F(UseFullResolutionJP2KData)    \
  F(EmitInRipSeps) F(WesternMarksStyle) F(DoProofing) F(InkBlack) F(PaperWhite) F(UseExecForm)            \
  F(Negative) F(EmitFlatness) F(TTasCIDT2) F(MacQDPrinter) F(DisableFlattening)
#define KESTREL_PRINT_INT16(F)                                                                            \
  F(PrintWhat) F(PrintWhatAnnot) F(OutputType) F(IncBaseFonts) F(IncEmbeddedFonts) F(IncType1Fonts)        \
  F(IncTrueTypeFonts) F(IncCIDFonts) F(IncProcsets) F(IncOtherResources) F(FarEastFontOpt) F(Duplex)       \
  F(DoTiling) F(Mirrorprint)
#define KESTREL_PRINT_INT32(F)                                                                            \
  F(PsLevel) F(SuppressOPPWhenNoSpots) F(LastWidth) F(LastHeight) F(BitmapResolution) F(GradientResolution) \
  F(TransparencyQuality) F(WhichMarks) F(NumCollatedCopies) F(TrapType) F(MarkStyle)
#define KESTREL_PRINT_FLOAT(F) F(Scale) F(LineWidth)

#define KESTREL_PRINT_DECL(Name, Type)                                                   \
  KESTREL_EXPORT Type CSharp_PrintParams_##Name##_get(kestrel::CPrintParams* self);        \
  KESTREL_EXPORT void CSharp_PrintParams_##Name##_set(kestrel::CPrintParams* self, Type value);
#define KESTREL_PRINT_DECL_BOOL16(Name) KESTREL_PRINT_DECL(Name, unsigned int)
#define KESTREL_PRINT_DECL_INT16(Name) KESTREL_PRINT_DECL(Name, short)
#define KESTREL_PRINT_DECL_INT32(Name) KESTREL_PRINT_DECL(Name, int)
#define KESTREL_PRINT_DECL_FLOAT(Name) KESTREL_PRINT_DECL(Name, float)
KESTREL_PRINT_BOOL16(KESTREL_PRINT_DECL_BOOL16)
KESTREL_PRINT_INT16(KESTREL_PRINT_DECL_INT16)
KESTREL_PRINT_INT32(KESTREL_PRINT_DECL_INT32)
KESTREL_PRINT_FLOAT(KESTREL_PRINT_DECL_FLOAT)

KESTREL_EXPORT int CSharp_new_PrintParams();
KESTREL_EXPORT void CSharp_delete_PrintParams(kestrel::CPrintParams* self);
KESTREL_EXPORT void CSharp_PrintParams_DisposeChildren(kestrel::CPrintParams* self);
// A new rectangle .NET owns; setting copies it in.
KESTREL_EXPORT int CSharp_PrintParams_BoundingBox_get(kestrel::CPrintParams* self);
KESTREL_EXPORT void CSharp_PrintParams_BoundingBox_set(kestrel::CPrintParams* self, kestrel::CRect* box);
KESTREL_EXPORT float CSharp_PrintParams_FlattenInfoExternalDPI_get(kestrel::CPrintParams* self);
KESTREL_EXPORT void CSharp_PrintParams_FlattenInfoExternalDPI_set(kestrel::CPrintParams* self, float value);
// A new handle sharing the stored context, or none; setting keeps a copy,
// and null clears it.
KESTREL_EXPORT int CSharp_PrintParams_OptionalContentContext_get(kestrel::CPrintParams* self);
KESTREL_EXPORT void CSharp_PrintParams_OptionalContentContext_set(kestrel::CPrintParams* self,
                                                                  kestrel::COptionalContentContext* context);
// A new vector of copies; setting copies the ranges in.
KESTREL_EXPORT std::vector<kestrel::PDPageRange>* CSharp_PrintParams_PageRanges_get(kestrel::CPrintParams* self);
KESTREL_EXPORT void CSharp_PrintParams_PageRanges_set(kestrel::CPrintParams* self,
                                                      std::vector<kestrel::PDPageRange>* ranges);
