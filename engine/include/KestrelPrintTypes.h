// The records of a print job (KestrelLibrary PrintDocument): the print
// parameters (what is printed and how it is placed and emitted), their
// flattening record, and the procedures of the user's print record
// (KestrelPrintUserTypes.h).
//
// The default member values are the records' defaults. Fields named
// reservedNNN (NNN the byte offset in the 32-bit layout) are the engine's
// own and keep their defaults.
#pragma once

#include "engine/include/KestrelGeometryTypes.h"
#include "engine/include/KestrelOptionalContentTypes.h"
#include "engine/include/KestrelStreamTypes.h"
#include "engine/include/KestrelTypes.h"

namespace kestrel {

// Asked between pages: nonzero stops the job (kErrPrintCancelled).
using EnginePrintCancelProc = ASInt32 (*)(void* engineValue, void* clientData);
// A progress report: two numbers (for a page, its number and the page
// count), the fraction done, the stage's name and number. Nonzero stops the
// job as a cancel does.
using EnginePrintProgressProc = ASInt32 (*)(ASInt32 first, ASInt32 second, float fraction, const char* stageName,
                                            ASInt32 stage, void* clientData);

// The page notifications of a print job (KestrelLibrary RegisterNotification).
inline constexpr ASInt32 kNotifyPagePrinting = 28;
inline constexpr ASInt32 kNotifyPagePrinted = 29;
using EnginePageStartProc = void (*)(PDDoc doc, ASInt32 page, ASInt32 engineValue, void* clientData);
using EnginePageEndProc = void (*)(PDDoc doc, ASInt32 page, ASInt32 engineValue1, ASInt32 engineValue2,
                                   void* clientData);
// Registered procedures are stored as this type; each notification calls
// its own form above.
using EngineNotificationProc = void (*)();

struct EnginePrintFlattenParams {
  ASUns32 size = sizeof(EnginePrintFlattenParams);
  ASInt32 reserved04 = 0;
  ASUns16 reserved08 = 0;
  ASUns16 reserved0A = 1;
  ASUns16 reserved0C = 1;
  ASUns16 reserved0E = 0;
  ASUns16 reserved10 = 1;
  ASUns16 reserved12 = 0;
  float reserved14 = 300.0F;
  float ExternalDPI = 144.0F;
  float reserved1C = 800.0F;
  ASInt32 reserved20 = 250;
  ASUns16 reserved24 = 120;
  ASUns16 reserved26 = 80;
  ASInt32 reserved28 = 0;
  ASUns16 reserved2C = 1;
  ASUns8 reserved2E[6] = {};
};

struct EnginePrintParams {
  ASUns32 size = sizeof(EnginePrintParams);
  PDPageRange* ranges = nullptr;
  ASInt32 numRanges = 0;
  ASBool ShrinkToFit = 1;
  ASBool ExpandToFit = 0;
  ASBool RotateAndCenter = 1;
  ASInt16 PrintWhat = 0;
  ASInt16 PrintWhatAnnot = 0;
  ASBool EmitPS = 1;
  ASInt32 PsLevel = 2;
  ASInt16 OutputType = 0;
  ASInt16 IncBaseFonts = 0;
  ASInt16 IncEmbeddedFonts = 0;
  ASInt16 IncType1Fonts = 0;
  ASUns16 reserved024 = 1;
  ASInt16 IncTrueTypeFonts = 0;
  ASInt16 IncCIDFonts = 0;
  ASInt16 IncProcsets = 0;
  ASInt16 IncOtherResources = 0;
  ASUns8 reserved02E[6] = {};
  ASUns16 reserved034 = 1;
  ASBool EmitTTFontsFirst = 0;
  ASBool SetPageSize = 1;
  ASUns16 reserved03A = 1;
  ASUns16 reserved03C = 1;
  ASBool EmitColorSeps = 0;
  ASBool BinaryOK = 1;
  ASBool UseSubFileDecode = 0;
  ASBool EmitRawData = 0;
  ASBool TTasT42 = 0;
  float Scale = 100.0F;
  ASUns16 reserved04C = 0;
  ASBool EmitHalftones = 0;
  ASUns16 reserved050 = 0;
  ASBool CenterCropBox = 1;
  ASBool EmitSeparableImagesOnly = 0;
  ASBool EmitDeviceExtGState = 1;
  FixedRect boundingBox;
  ASBool UseFontAliasNames = 0;
  ASBool EmitPageRotation = 0;
  ASBool Reverse = 0;
  ASUns8 reserved06E[6] = {};
  ASBool EmitPageClip = 0;
  ASBool EmitTransfer = 0;
  ASBool EmitBG = 0;
  ASBool EmitUCR = 0;
  ASInt16 FarEastFontOpt = 0;
  ASBool SuppressCJKSubstitution = 0;
  ASBool SuppressCSA = 0;
  ASUns8 reserved082[6] = {};
  // 0 the printer's setting, 1 short-edge, 2 long-edge, 3 one-sided.
  ASInt16 Duplex = 0;
  ASInt16 DoTiling = 0;
  ASUns8 reserved08C[4] = {};
  ASBool Rotate = 0;
  ASBool HostBasedCM = 0;
  ASUns8 reserved094[260] = {};
  ASBool SaveVM = 0;
  ASBool DoOPP = 0;
  ASInt32 SuppressOPPWhenNoSpots = 0;
  ASBool OptimizeForSpeed = 1;
  ASBool BrokenCRDs = 0;
  ASBool UseMaxVM = 0;
  ASUns16 reserved1A6 = 0;
  ASInt32 LastWidth = 0;
  ASInt32 LastHeight = 0;
  ASInt32 BitmapResolution = 300;
  ASInt32 GradientResolution = 150;
  ASInt32 TransparencyQuality = 80;
  PDOCContext context = nullptr;
  ASBool ApplyOCGPrintOverrides = 0;
  ASBool UseFullResolutionJP2KData = 0;
  ASBool EmitInRipSeps = 0;
  ASUns16 reserved1C6 = 0;
  ASInt32 WhichMarks = 0;
  ASBool WesternMarksStyle = 0;
  ASBool DoProofing = 0;
  ASUns8 reserved1D0[256] = {};
  ASBool InkBlack = 0;
  ASBool PaperWhite = 0;
  ASBool UseExecForm = 0;
  ASUns16 reserved2D6 = 0;
  EnginePrintFlattenParams* flatten = nullptr;
  ASBool Negative = 0;
  ASInt16 Mirrorprint = 0;
  ASInt32 NumCollatedCopies = 0;
  ASBool EmitFlatness = 0;
  ASUns16 reserved2E6 = 0;
  ASInt32 TrapType = 0;
  ASBool TTasCIDT2 = 0;
  ASUns16 reserved2EE = 0;
  ASInt32 MarkStyle = 0;
  float LineWidth = 0.0F;
  ASBool MacQDPrinter = 0;
  ASUns8 reserved2FA[10] = {};
  ASBool DisableFlattening = 0;
  ASUns8 reserved306[18] = {};
};

}  // namespace kestrel
