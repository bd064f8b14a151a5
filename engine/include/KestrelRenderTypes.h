// The engine's drawing records: what a page is drawn into and how.
#pragma once

#include <cstddef>

#include "engine/include/KestrelColorTypes.h"
#include "engine/include/KestrelDocumentTypes.h"
#include "engine/include/KestrelGeometryTypes.h"
#include "engine/include/KestrelOptionalContentTypes.h"
#include "engine/include/KestrelPageTypes.h"

namespace kestrel {

// The progress procedure of drawing: the fraction done, the stage's name and
// number, the client's data; its answer is not read.
using RenderProgressProc = ASInt32 (*)(float fraction, const char* stage, ASInt32 number, void* data);
// The place of the next rows of a drawing, in order, bytes long (whole rows
// with their padding): the drawing writes them there. Null if there is no
// room.
using RenderRowsProc = ASUns8* (*)(std::size_t bytes, void* data);

// Draw flags.
inline constexpr ASUns32 kDrawAnnotations = 0x1;            // the annotations' normal appearances too
inline constexpr ASUns32 kDrawNoOptionalContent = 0x4;      // optional content shown whatever its state
inline constexpr ASUns32 kDrawGenerateAppearances = 0x40;   // read by the library: missing appearances first
inline constexpr ASUns32 kDrawBlueFirst = 0x1000000;        // three-byte pixels blue, green, red

// Smoothing bits of a memory drawing (the record's smoothing flags).
inline constexpr ASInt32 kSmoothText = 0x1;
inline constexpr ASInt32 kSmoothLineArt = 0x2;
inline constexpr ASInt32 kSmoothImages = 0x4;
// Bits of the engine-wide smoothing setting that device drawing uses.
inline constexpr ASUns16 kSmoothSettingText = 0x1;
inline constexpr ASUns16 kSmoothSettingLineArt = 0x2;
inline constexpr ASUns16 kSmoothSettingImages = 0x10;

// Drawing into memory. With a null buffer the draw only answers the size of
// its output; rows of width times components bytes, padded to 4 bytes.
struct EngineMemoryDrawRecord {
  ASInt32 size = sizeof(EngineMemoryDrawRecord);
  ASInt32 reserved[3] = {0, 0, 0};
  void* buffer = nullptr;
  CancelProc cancel = nullptr;
  void* cancelData = nullptr;
  ASInt32 bufferSize = 0;
  ASAtom colorSpace = 0;  // "DeviceRGB", "DeviceGray", "DeviceRGBA", "DeviceCMYK", "DeviceN"
  ASInt32 bitsPerComponent = 8;
  ASInt32 smoothFlags = 0;
  ASUns32 drawFlags = 0;
  ASUns16 bypassCopyPerm = 0;
  ASUns16 reserved2 = 0;
  const FloatRect* destRect = nullptr;
  const FloatRect* updateRect = nullptr;
  const FloatMatrix* matrix = nullptr;
  ICCProfile profile = nullptr;
  ASInt32 intent = 1;
  PDOCContext ocContext = nullptr;
  ASUns8 inkCount = 0;
  ASUns8 reserved3[3] = {0, 0, 0};
  const ASUns8* inkCountBlock = nullptr;
  const InkRec* inks = nullptr;
  RenderProgressProc progress = nullptr;
  void* progressData = nullptr;
  // With no buffer, the rows are written where this asks, a band at a
  // time, as they are made: straight into the caller's buffer, which grows
  // with them and is written once.
  RenderRowsProc rows = nullptr;
  void* rowsData = nullptr;
};

// Drawing into a device context (a handle of the Windows layer).
struct EngineDeviceDrawRecord {
  ASInt32 size = sizeof(EngineDeviceDrawRecord);
  ASInt32 reserved = 0;
  ASInt32 deviceContext = 0;
  FixedMatrix matrix;
  ASUns32 flags = 0;
  FixedRect updateRect;
  CancelProc cancel = nullptr;
  void* cancelData = nullptr;
  PDOCContext ocContext = nullptr;
  RenderProgressProc progress = nullptr;
  void* progressData = nullptr;
};

}  // namespace kestrel
