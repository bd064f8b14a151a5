// Content objects (reference-counted objects of page content) and the
// color records handed between the engine and its host.
#pragma once

#include "engine/include/KestrelCosTypes.h"
#include "engine/include/KestrelGeometryTypes.h"
#include "engine/include/KestrelStreamTypes.h"
#include "engine/include/KestrelTypes.h"

namespace kestrel {

// Every content object (color spaces, DeviceN colors, patterns, extended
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

// The device color space selector of a color value.
using PDColorSpace = ASInt16;
inline constexpr PDColorSpace kPDDeviceGray = 0;
inline constexpr PDColorSpace kPDDeviceRGB = 1;
inline constexpr PDColorSpace kPDDeviceCMYK = 2;

// A device color: its selector and up to four fixed-point components
// (gray; red, green, blue; cyan, magenta, yellow, black).
struct PDColorValueRec {
  PDColorSpace space = 0;
  ASInt16 reserved = 0;
  ASFixed value[4] = {0, 0, 0, 0};
};

// A color of page content: its space, up to seven fixed-point components,
// and the DeviceN colors and pattern it uses (or null).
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

// A color profile loaded by the engine.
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

// A transform between two color profiles, made by the engine.
struct ICCTransformRec;
using ICCTransform = ICCTransformRec*;

// How the components of an 8-bit color buffer are laid out, as 32-bit
// big-endian four-character codes: RGB, CIE Lab (L 0 to 255 for 0 to 100,
// a and b offset by 128), gray, and CMYK (0 no ink, 255 full ink).
inline constexpr ASUns32 kColorKindRGB = 0x72676220;   // 'rgb '
inline constexpr ASUns32 kColorKindLab = 0x6C616220;   // 'lab '
inline constexpr ASUns32 kColorKindGray = 0x67386B30;  // 'g8k0'
inline constexpr ASUns32 kColorKindCMYK = 0x636D7977;  // 'cmyw'

// Statuses of the color operations that answer one instead of raising an
// engine error; OrbiColorHFT GetStatusReason words the last one.
inline constexpr ASInt32 kColorOK = 0;
inline constexpr ASInt32 kColorNoSuchProfile = 1;   // a device code the engine has no profile for
inline constexpr ASInt32 kColorBadProfile = 2;      // data that is no profile LittleCMS can read
inline constexpr ASInt32 kColorBadIntent = 3;       // an intent other than 0 to 4
inline constexpr ASInt32 kColorBadKind = 4;         // a kind other than the profile's, or a data space without one
inline constexpr ASInt32 kColorBadParameter = 5;    // a null or dead handle, a negative count or size
inline constexpr ASInt32 kColorNoTransform = 6;     // LittleCMS made no transform between the two profiles

// The file name of the CMYK output profile in the color-profile directory.
inline constexpr char kCMYKProfileFile[] = "KestrelCoatedCMYK.icc";

// ---- page color conversion (OrbiColorHFT PageColorConvert) ----
//
// Object attributes of what a color paints; an action's MustMatchAll bits
// must all be among them, and one of its MustMatchAny bits (when it has
// any). Images carry Image (and JPEG when their last filter is DCTDecode,
// Inline for inline images); paths LineArt; texts Text, and SmallText
// below 12 points (the size through the text and current matrices);
// shadings painted by sh Shading. Fill or Stroke tells which color of the
// state it is; InForm and InAnnotation where the object lies.
inline constexpr ASInt32 kColorObjText = 0x1;
inline constexpr ASInt32 kColorObjImage = 0x2;
inline constexpr ASInt32 kColorObjJPEG = 0x4;
inline constexpr ASInt32 kColorObjLineArt = 0x8;
inline constexpr ASInt32 kColorObjShading = 0x10;
inline constexpr ASInt32 kColorObjSmallText = 0x20;
inline constexpr ASInt32 kColorObjInlineImage = 0x40;
inline constexpr ASInt32 kColorObjFill = 0x80;
inline constexpr ASInt32 kColorObjStroke = 0x100;
inline constexpr ASInt32 kColorObjInForm = 0x200;
inline constexpr ASInt32 kColorObjInAnnotation = 0x400;
// Color-space attributes: the kind of space, and the family of colors it
// gives (an Indexed space carries Indexed and its base's bits; Separation
// and DeviceN their own bit alone).
inline constexpr ASInt32 kColorSpaceDevice = 0x1;
inline constexpr ASInt32 kColorSpaceCalibrated = 0x2;  // CalGray, CalRGB, Lab
inline constexpr ASInt32 kColorSpaceICC = 0x4;
inline constexpr ASInt32 kColorSpaceGray = 0x8;
inline constexpr ASInt32 kColorSpaceRGB = 0x10;
inline constexpr ASInt32 kColorSpaceCMYK = 0x20;
inline constexpr ASInt32 kColorSpaceLab = 0x40;
inline constexpr ASInt32 kColorSpaceIndexed = 0x80;
inline constexpr ASInt32 kColorSpaceSeparation = 0x100;
inline constexpr ASInt32 kColorSpaceDeviceN = 0x200;
// Rendering intents an action's IntentToMatch names, as bits (0 matches
// any); an object without an intent has RelativeColorimetric.
inline constexpr ASInt32 kColorIntentPerceptual = 0x1;
inline constexpr ASInt32 kColorIntentRelative = 0x2;
inline constexpr ASInt32 kColorIntentSaturation = 0x4;
inline constexpr ASInt32 kColorIntentAbsolute = 0x8;
// Action codes. Color actions: Keep leaves what matches as it is; Convert
// converts it to the action's profile (ConvertIntent as TransformCreate
// takes intents); Decalibrate gives calibrated and ICC-based colors the
// device space of their components, values unchanged. Ink actions (their
// ColorantName the ink): InkToProcess paints the ink as process colors of
// the action's profile (none: the engine's CMYK); InkAlias renames it to
// InkAlias. Any other code keeps.
inline constexpr ASInt32 kColorActionKeep = 0;
inline constexpr ASInt32 kColorActionConvert = 1;
inline constexpr ASInt32 kColorActionDecalibrate = 2;
inline constexpr ASInt32 kColorActionInkToProcess = 3;
inline constexpr ASInt32 kColorActionInkAlias = 4;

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
  ASUns16 embedProfile = 0;      // write ICC-based colors with the profile, once a document
  ASUns16 preserveBlack = 0;     // K-only CMYK colors stay as they are
  ASUns16 promoteGrayToCMYK = 0; // gray becomes K alone (1 - gray) for a CMYK destination
  ASUns16 useBlackPointCompensation = 0;
  ASAtom colorantName = ASAtomNull;
  ASAtom inkAlias = ASAtomNull;
  ASUns16 isProcessColor = 0;
  ASUns16 preserveCMYKPrimaries = 0;  // CMYK colors of only 0 and 1 stay as they are
  ASUns8 reserved[8] = {};
};

// One page conversion: the color actions and ink actions, in their order
// (the first that matches wins), the profiles device colors are in (null:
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
