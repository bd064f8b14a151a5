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

// ---- page colour conversion (OrbiColorHFT PageColorConvert) ----
//
// Object attributes of what a colour paints; an action's MustMatchAll bits
// must all be among them, and one of its MustMatchAny bits (when it has
// any). Images carry Image (and JPEG when their last filter is DCTDecode,
// Inline for inline images); paths LineArt; texts Text, and SmallText
// below 12 points (the size through the text and current matrices);
// shadings painted by sh Shading. Fill or Stroke tells which colour of the
// state it is; InForm and InAnnotation where the object lies.
inline constexpr ASInt32 kColourObjText = 0x1;
inline constexpr ASInt32 kColourObjImage = 0x2;
inline constexpr ASInt32 kColourObjJPEG = 0x4;
inline constexpr ASInt32 kColourObjLineArt = 0x8;
inline constexpr ASInt32 kColourObjShading = 0x10;
inline constexpr ASInt32 kColourObjSmallText = 0x20;
inline constexpr ASInt32 kColourObjInlineImage = 0x40;
inline constexpr ASInt32 kColourObjFill = 0x80;
inline constexpr ASInt32 kColourObjStroke = 0x100;
inline constexpr ASInt32 kColourObjInForm = 0x200;
inline constexpr ASInt32 kColourObjInAnnotation = 0x400;
// Colour-space attributes: the kind of space, and the family of colours it
// gives (an Indexed space carries Indexed and its base's bits; Separation
// and DeviceN their own bit alone).
inline constexpr ASInt32 kColourSpaceDevice = 0x1;
inline constexpr ASInt32 kColourSpaceCalibrated = 0x2;  // CalGray, CalRGB, Lab
inline constexpr ASInt32 kColourSpaceICC = 0x4;
inline constexpr ASInt32 kColourSpaceGray = 0x8;
inline constexpr ASInt32 kColourSpaceRGB = 0x10;
inline constexpr ASInt32 kColourSpaceCMYK = 0x20;
inline constexpr ASInt32 kColourSpaceLab = 0x40;
inline constexpr ASInt32 kColourSpaceIndexed = 0x80;
inline constexpr ASInt32 kColourSpaceSeparation = 0x100;
inline constexpr ASInt32 kColourSpaceDeviceN = 0x200;
// Rendering intents an action's IntentToMatch names, as bits (0 matches
// any); an object without an intent has RelativeColorimetric.
inline constexpr ASInt32 kColourIntentPerceptual = 0x1;
inline constexpr ASInt32 kColourIntentRelative = 0x2;
inline constexpr ASInt32 kColourIntentSaturation = 0x4;
inline constexpr ASInt32 kColourIntentAbsolute = 0x8;
// Action codes. Colour actions: Keep leaves what matches as it is; Convert
// converts it to the action's profile (ConvertIntent as TransformCreate
// takes intents); Decalibrate gives calibrated and ICC-based colours the
// device space of their components, values unchanged. Ink actions (their
// ColorantName the ink): InkToProcess paints the ink as process colours of
// the action's profile (none: the engine's CMYK); InkAlias renames it to
// InkAlias. Any other code keeps.
inline constexpr ASInt32 kColourActionKeep = 0;
inline constexpr ASInt32 kColourActionConvert = 1;
inline constexpr ASInt32 kColourActionDecalibrate = 2;
inline constexpr ASInt32 kColourActionInkToProcess = 3;
inline constexpr ASInt32 kColourActionInkAlias = 4;

// One action: the engine reads the fields at their natural places (the
// record's size is its sizeof, which pointers make larger on 64 bits).
struct ColorConvActionRec {
  ASInt32 size = sizeof(ColorConvActionRec);
  ASInt32 mustMatchAllAttrs = 0;
  ASInt32 mustMatchAnyAttrs = 0;
  ASInt32 mustMatchAllCSAttrs = 0;
  ASInt32 mustMatchAnyCSAttrs = 0;
  ASInt32 intentToMatch = 0;
  double minFontSize = 0;  // both 0: no test of the size; max 0: no upper bound
  double maxFontSize = 0;
  ASInt32 action = 0;
  ASInt32 convertIntent = 0;
  ICCProfile profile = nullptr;  // the destination, borrowed
  ASUns16 embedProfile = 0;      // write ICC-based colours with the profile, once a document
  ASUns16 preserveBlack = 0;     // K-only CMYK colours stay as they are
  ASUns16 promoteGrayToCMYK = 0; // gray becomes K alone (1 - gray) for a CMYK destination
  ASUns16 useBlackPointCompensation = 0;
  ASAtom colorantName = ASAtomNull;
  ASAtom inkAlias = ASAtomNull;
  ASUns16 isProcessColor = 0;
  ASUns16 preserveCMYKPrimaries = 0;  // CMYK colours of only 0 and 1 stay as they are
  ASUns8 reserved[8] = {};
};

// One page conversion: the colour actions and ink actions, in their order
// (the first that matches wins), the profiles device colours are in (null:
// the engine's), and intents for the device families (not read: each
// action has its own).
struct ColorConvParamsRec {
  ASInt32 size = sizeof(ColorConvParamsRec);
  ASInt32 numActions = 0;
  ColorConvActionRec* actions = nullptr;
  ASInt32 numInkActions = 0;
  ColorConvActionRec* inkActions = nullptr;
  ICCProfile defaultCMYK = nullptr;
  ICCProfile defaultRGB = nullptr;
  ICCProfile defaultGray = nullptr;
  ASInt32 intentCMYK = 0;
  ASInt32 intentRGB = 0;
  ASInt32 intentGray = 0;
  ASUns8 reserved[4] = {};
};

}  // namespace kestrel
