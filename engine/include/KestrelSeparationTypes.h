// The engine's records of a page's inks and of separating a page into
// PostScript plates, one per ink.
#pragma once

#include "engine/include/KestrelColorTypes.h"
#include "engine/include/KestrelOptionalContentTypes.h"
#include "engine/include/KestrelStreamTypes.h"

namespace kestrel {

// The enumeration procedure of a page's inks: called once per ink with its
// record (valid during the call) and the client's data; false stops.
using InkEnumProc = ASBool (*)(const InkRec* ink, void* clientData);

// Called with the bytes the engine writes to a stream; answers how many it
// took. Fewer than given is a failed write.
using EngineWriteProc = ASInt32 (*)(const char* data, ASInt32 count, void* clientData);

// One plate of a separation: an ink and the stream its PostScript goes to.
struct SeparationPlateRec {
  ASInt32 size = sizeof(SeparationPlateRec);
  ASAtom name = ASAtomNull;
  ASUns8 preview = 0;
  ASUns8 reserved1[3] = {0, 0, 0};
  ASInt32 reserved2 = 0;
  ASStm stream = nullptr;
  ASInt32 reserved3[2] = {0, 0};
  float frequency = 0;  // lines per inch of the plate's screen, above 0
  float angle = 0;      // degrees, 0 or more
  ASUns8 inkType = 0;
  ASUns8 reserved4[3] = {0, 0, 0};
  ASInt32 position = 0;  // in the list of plates, from 0
  float density = 0;
  ASAtom alias = ASAtomNull;
};

// Mirror codes of a separation (mirrorPrint); any other leaves plates as
// they read.
inline constexpr ASInt16 kMirrorHorizontal = 2;

// A separation: the PostScript options and the plates.
struct SeparationParamsRec {
  ASInt32 size = sizeof(SeparationParamsRec);
  ASInt32 postScriptLevel = 2;  // 2 or 3
  ASBool binaryChannelAvailable = 0;
  ASBool emitAnnotations = 0;
  ASBool emitHalftones = 0;  // each plate gets its screen (setscreen)
  ASBool emitTransferFunctions = 0;
  ASBool emitSeparableImagesOnly = 0;
  ASBool suppressCJKSubstitution = 0;
  ASInt16 emitFontOption = 0;
  ASBool convertTrueTypeToType42 = 0;
  ASBool printerHasFarEastFonts = 0;
  ASUns16 reserved1 = 0;
  ASInt32 transparencyLevel = 0;
  ASBool useCMYKWorkingColorSpace = 0;
  char destinationProfile[256] = {};
  ASBool convertToProcessUsingOPP = 0;
  ASInt32 plateCount = 0;
  SeparationPlateRec** plates = nullptr;
  PDOCContext ocContext = nullptr;
  ASBool applyOCGPrintOverrides = 0;
  ASBool invertPlates = 0;  // negative plates: ink where the page has none
  ASInt16 mirrorPrint = 0;
  ASUns16 reserved2 = 0;
  ASInt32 pageMarksToEmit = 0;
  ASBool useWesternStylePageMarks = 0;
  ASUns8 reserved3[14] = {};
};

}  // namespace kestrel
