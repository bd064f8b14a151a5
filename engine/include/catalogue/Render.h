// Slots of drawing pages (QMExtras, PDModel, KestrelLibrary).
//
// DrawPageToMemory draws a page as its record says (KestrelRenderTypes.h)
// and answers the bytes of the output: rows of width times components
// bytes, each padded to a multiple of 4; with a null buffer it only
// answers that size, with a buffer shorter than it kErrBadParameter. The
// output spaces are DeviceGray, DeviceRGB (blue first with
// kDrawBlueFirst), DeviceRGBA (unpremultiplied, transparent where nothing
// is drawn), DeviceCMYK and DeviceN (one byte per ink of the record, in
// its order): ink amounts, 0 none. "ICCBased" goes through the record's
// profile (gray, RGB, CMYK or Lab data; the page drawn as sRGB, or as
// CMYK from the engine's CMYK default for a four-component profile, then
// converted with the record's intent); without a profile it is DeviceRGB's.
// Any other space is kErrRenderSpace. The
// destination rectangle gives the size in pixels; the matrix maps page
// space to its pixels, y down from its top; the update rectangle (page
// space) clips. A cancel procedure is asked every few milliseconds:
// answering true ends the draw with kErrRenderCancelled. An operator that
// cannot be drawn is skipped, and kErrRenderWarning is recorded once a
// page in the document's record of errors.
//
// DrawPageToBitmap draws into memory with explicit arguments (flags,
// matrix, update and destination rectangles in fixed point; the mode 7 and
// 8 bits are checked as given). DrawPageToDevice and
// DrawPageToDeviceWithRecord draw into a device context of the Windows
// layer, a memory surface of 32-bit blue, green, red, alpha pixels.
//
// The settings are 16-bit values held per thread: black-point compensation
// (0 or 1), thin-line heuristics (0 or 1) and smoothing (kSmoothSetting*).
// Calibrate-device-spaces (0 or 1) is held beside them for printing, which
// reads it; drawings into memory and device contexts do not.
// PageHasTransparency answers whether drawing the page needs transparency
// (soft masks, constant alpha below 1, blend modes other than Normal,
// transparency groups, images with soft masks), its annotations'
// appearances too when the flag is nonzero.
#pragma once

#include "engine/include/KestrelRenderTypes.h"

#define KESTREL_SLOTS_RENDER(S)                                                                                 \
  S(QMExtras, 0x2c80, DrawPageToMemory, kestrel::ASInt32, (kestrel::PDPage page, kestrel::EngineMemoryDrawRecord* record)) \
  S(PDModel, 0x2c84, DrawPageToDevice, void,                                                                    \
    (kestrel::PDPage page, kestrel::ASInt32 zero1, kestrel::ASInt32 deviceContext, kestrel::ASInt32 zero2,      \
     const kestrel::FixedMatrix* matrix, const kestrel::FixedRect* updateRect, kestrel::ASInt32 zero3,          \
     kestrel::ASInt32 zero4))                                                                                   \
  S(PDModel, 0x2c88, DrawPageToDeviceWithRecord, void,                                                          \
    (kestrel::PDPage page, kestrel::EngineDeviceDrawRecord* record))                                           \
  S(KestrelLibrary, 0x2c8c, DrawPageToBitmap, kestrel::ASInt32,                                                 \
    (kestrel::PDPage page, kestrel::ASUns32 flags, const kestrel::FixedMatrix* matrix,                          \
     const kestrel::FixedRect* updateRect, kestrel::ASInt32 mode, kestrel::ASAtom colorSpace,                   \
     kestrel::ASInt32 bits, const kestrel::FixedRect* destRect, void* buffer, kestrel::ASInt32 size,            \
     kestrel::ASInt32 zero1, kestrel::ASInt32 zero2))                                                           \
  S(PDModel, 0x2c90, GetBlackPointCompensation, kestrel::ASUns16, ())                                           \
  S(PDModel, 0x2c94, SetBlackPointCompensation, void, (kestrel::ASUns16 value))                                 \
  S(KestrelLibrary, 0x2c98, GetThinLineHeuristics, kestrel::ASUns16, ())                                        \
  S(KestrelLibrary, 0x2c9c, SetThinLineHeuristics, void, (kestrel::ASUns16 value))                              \
  S(KestrelLibrary, 0x2ca0, GetSmoothing, kestrel::ASUns16, ())                                                 \
  S(KestrelLibrary, 0x2ca4, SetSmoothing, void, (kestrel::ASUns16 value))                                       \
  S(PDModel, 0x2ca8, PageHasTransparency, kestrel::ASUns16, (kestrel::PDPage page, kestrel::ASUns8 annotations)) \
  S(QMExtras, 0x2e40, GetCalibrateDeviceSpaces, kestrel::ASUns16, ())                                          \
  S(QMExtras, 0x2e44, SetCalibrateDeviceSpaces, void, (kestrel::ASUns16 value))
