// Content objects (reference-counted objects of page content) and the
// colour records handed between the engine and its host.
#pragma once

#include "KestrelGeometryTypes.h"
#include "KestrelCosTypes.h"
#include "KestrelStreamTypes.h"
#include "KestrelTypes.h"

namespace kestrel {

// Every content object (colour spaces, DeviceN colours, patterns, extended
// graphic states, elements and contents; clips as they come) is a
// PDEObject: one acquire and one release serve them all.
// Handles are numbers, never dereferenced; the empty records only type them.
struct PDEObjectRec {};
using PDEObject = PDEObjectRec*;
struct PDEColorSpaceRec : PDEObjectRec {};
using PDEColorSpace = PDEColorSpaceRec*;
struct PDEDeviceNColorsRec : PDEObjectRec {};
using PDEDeviceNColors = PDEDeviceNColorsRec*;
struct PDEPatternRec : PDEObjectRec {};
using PDEPattern = PDEPatternRec*;
struct PDEShadingRec : PDEObjectRec {};
using PDEShading = PDEShadingRec*;

// The device colour space selector of a colour value.
using PDColorSpace = ASInt16;
inline constexpr PDColorSpace kPDDeviceGray = 0;
inline constexpr PDColorSpace kPDDeviceRGB = 1;
inline constexpr PDColorSpace kPDDeviceCMYK = 2;

// A device colour: its selector and up to four fixed-point components
// (gray; red, green, blue; cyan, magenta, yellow, black).
struct PDColorValueRec {
  PDColorSpace space = 0;
  ASInt16 reserved = 0;
  ASFixed value[4] = {0, 0, 0, 0};
};

// A colour of page content: its space, up to seven fixed-point components,
// and the DeviceN colours and pattern it uses (or null).
struct PDEColorSpec {
  PDEColorSpace space = nullptr;
  ASFixed value[7] = {0, 0, 0, 0, 0, 0, 0};
  PDEDeviceNColors deviceNColors = nullptr;
  PDEPattern pattern = nullptr;
};

}  // namespace kestrel

namespace kestrel {

// The records of the parameterised families, handed to ColorSpaceCreate
// behind a cell that holds the record's address. Numbers are single
// precision.
struct CalGraySpaceRecord {
  float whitePoint[3];
  float blackPoint[3];
  float gamma;
};

struct CalRGBSpaceRecord {
  float whitePoint[3];
  float blackPoint[3];
  float gamma[3];
  float matrix[9];
};

struct LabSpaceRecord {
  float whitePoint[3];
  float blackPoint[3];
  float range[4];
};

// The profile is read from stream, to its end, during the call.
struct ICCBasedSpaceRecord {
  ASInt32 size = sizeof(ICCBasedSpaceRecord);
  ASStm stream = nullptr;
  ASInt32 components = 0;
  PDEColorSpace alternate = nullptr;
};

struct IndexedSpaceRecord {
  ASInt32 size = sizeof(IndexedSpaceRecord);
  PDEColorSpace base = nullptr;
  ASUns16 hival = 0;
  ASUns16 reserved = 0;
  const ASUns8* lookup = nullptr;
  ASInt32 lookupLength = 0;
};

// A Separation space: one colorant, its alternate (neither Pattern,
// Indexed, Separation nor DeviceN) and its tint transform, a function
// object of one input and as many outputs as the alternate has components.
struct SeparationSpaceRecord {
  ASInt32 size = sizeof(SeparationSpaceRecord);
  ASAtom name = ASAtomNull;
  PDEColorSpace alternate = nullptr;
  CosObj tintTransform{};
};

// A DeviceN space: names holds count colorant atoms (1 to 32), read only
// during the call; alternate and tint transform as for Separation.
struct DeviceNSpaceRecord {
  ASInt32 size = sizeof(DeviceNSpaceRecord);
  const ASAtom* names = nullptr;
  ASInt32 count = 0;
  PDEColorSpace alternate = nullptr;
  CosObj tintTransform{};
};

// One ink (colorant) of a page or a separation: 56 bytes, little-endian.
// Ink type codes are 0 to 3, preview codes 0 to 2; alias ASAtomNull when
// the ink has none.
struct InkRec {
  ASInt32 size = sizeof(InkRec);
  ASAtom name = ASAtomNull;
  ASUns16 isProcess = 0;
  ASUns8 preview = 0;
  ASUns8 red = 0;
  ASUns8 green = 0;
  ASUns8 blue = 0;
  ASUns16 reserved1 = 0;
  float frequency = 0;
  float angle = 0;
  ASUns8 inkType = 0;
  ASUns8 reserved2[7] = {0, 0, 0, 0, 0, 0, 0};
  float cyan = 0;
  float magenta = 0;
  float yellow = 0;
  float black = 0;
  float density = 0;
  ASAtom alias = ASAtomNull;
};
static_assert(sizeof(InkRec) == 56, "the ink record is 56 bytes");

// A colour profile loaded by the engine.
struct ICCProfileRec;
using ICCProfile = ICCProfileRec*;

// What a profile's header says: its four-character signatures as 32-bit
// big-endian codes ('RGB ', 'mntr', 'Lab ') and its version word.
struct ICCProfileHeader {
  ASUns32 dataSpace = 0;
  ASUns32 profileClass = 0;
  ASUns32 pcs = 0;
  ASUns32 version = 0;
};

// The engine's default profiles, by four-character code.
inline constexpr ASUns32 kProfileSRGB = 0x73524742;      // 'sRGB'
inline constexpr ASUns32 kProfileGray22 = 0x47323232;    // 'G222': gray, gamma 2.2
inline constexpr ASUns32 kProfileLabD50 = 0x4c443530;    // 'LD50'
inline constexpr ASUns32 kProfileCMYK = 0x434d594b;      // 'CMYK': the coated CMYK output profile

// A transform between two colour profiles, made by the engine.
struct ICCTransformRec;
using ICCTransform = ICCTransformRec*;

// How the components of an 8-bit colour buffer are laid out, as 32-bit
// big-endian four-character codes: RGB, CIE Lab (L 0 to 255 for 0 to 100,
// a and b offset by 128), gray, and CMYK (0 no ink, 255 full ink).
inline constexpr ASUns32 kColourKindRGB = 0x72676220;   // 'rgb '
inline constexpr ASUns32 kColourKindLab = 0x6C616220;   // 'lab '
inline constexpr ASUns32 kColourKindGray = 0x67386B30;  // 'g8k0'
inline constexpr ASUns32 kColourKindCMYK = 0x636D7977;  // 'cmyw'

// Statuses of the colour operations that answer one instead of raising an
// engine error; OrbiColorHFT GetStatusReason words the last one.
inline constexpr ASInt32 kColourOK = 0;
inline constexpr ASInt32 kColourNoSuchProfile = 1;   // a device code the engine has no profile for
inline constexpr ASInt32 kColourBadProfile = 2;      // data that is no profile LittleCMS can read
inline constexpr ASInt32 kColourBadIntent = 3;       // an intent other than 0 to 4
inline constexpr ASInt32 kColourBadKind = 4;         // a kind other than the profile's, or a data space without one
inline constexpr ASInt32 kColourBadParameter = 5;    // a null or dead handle, a negative count or size
inline constexpr ASInt32 kColourNoTransform = 6;     // LittleCMS made no transform between the two profiles

// The file name of the CMYK output profile in the colour-profile directory.
inline constexpr char kCMYKProfileFile[] = "KestrelCoatedCMYK.icc";

}  // namespace kestrel
