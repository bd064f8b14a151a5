// Records of the conversion extensions (catalogue/Convert.h).
#pragma once

#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelReportTypes.h"
#include "engine/include/KestrelTextTypes.h"
#include "engine/include/KestrelTypes.h"

namespace kestrel {

// Conversion types of the PDFProcessor extension.
enum PDFAConversionType : ASInt32 {
  kPDFA1b = 1,
  kPDFA2b = 2,
  kPDFA2u = 3,
  kPDFA3b = 4,
  kPDFA3u = 5,
};
enum PDFXConversionType : ASInt32 {
  kPDFX1a = 1,
  kPDFX3 = 2,
  kPDFX4 = 3,
};

struct PDFAConversionRecord {
  ASUns32 size = sizeof(PDFAConversionRecord);
  ASUns16 removeAllAnnotations = 0;
  ASUns16 failOnFontErrors = 0;  // 1: a font whose program cannot be had ends the conversion
  ASUns16 abortIfXFA = 0;
  ASUns16 reserved[11] = {};
  ASUns16 noValidationErrors = 0;  // 1: findings of the engine's own check end the conversion
  ASUns16 rasterizationResolution = 0;  // pixels per inch of flattened areas (part 1)
};

struct PDFXConversionRecord {
  ASUns32 size = sizeof(PDFXConversionRecord);
  ASUns16 removeAllAnnotations = 0;
  ASUns16 abortIfXFA = 0;
  ASUns32 reserved[5] = {};
};

struct FlattenerSettingsRecord {
  ASUns32 size = sizeof(FlattenerSettingsRecord);
  ASUns32 reserved0 = 0;
  ASUns16 useTextOutlines = 0;
  ASUns16 reserved1[2] = {};
  ASUns16 convertStrokesToOutlines = 0;
  ASUns16 clipComplexRegions = 0;
  ASUns16 reserved2 = 0;
  float internalDPI = 0;  // gradients and smooth shades
  float externalDPI = 0;  // everything else a flattened area holds
  ASUns32 reserved3[4] = {};
  ASUns16 preserveOverprint = 0;
  ASUns16 reserved4 = 0;
  ASInt32 maxPageFlatteningTime = 0;  // seconds a page may take; 0 or less: no limit
};

// Image compressions of flattened areas: color and gray 0 JPEG, 1 Flate,
// 2 JPEG 2000; mono 0 CCITT G3, 1 G4, 2 run length, 3 Flate. Qualities 0
// (minimum) to 4 (maximum), 5 lossless JPEG 2000.
struct FlattenerRecord {
  ASUns32 size = sizeof(FlattenerRecord);
  FlattenerSettingsRecord* settings = nullptr;
  float quality = 0;  // 0: pages rasterised whole; else areas
  ASUns32 reserved[2] = {};
  ASText profileDescription = nullptr;
  ASInt32 colorCompression = 0;
  ASInt32 grayCompression = 0;
  ASInt32 monoCompression = 0;
  ASInt32 colorImageQuality = 0;
  ASInt32 grayImageQuality = 0;
};

}  // namespace kestrel
