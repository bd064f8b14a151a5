// Content objects (reference-counted objects of page content) and the
// colour records handed between the engine and its host.
#pragma once

#include "KestrelGeometryTypes.h"
#include "KestrelTypes.h"

namespace kestrel {

// Every content object (colour spaces now; elements, contents, clips and
// extended graphic states as they come) is a PDEObject: one acquire and one
// release serve them all.
// Handles are numbers, never dereferenced; the empty records only type them.
struct PDEObjectRec {};
using PDEObject = PDEObjectRec*;
struct PDEColorSpaceRec : PDEObjectRec {};
using PDEColorSpace = PDEColorSpaceRec*;
struct PDEDeviceNColorsRec : PDEObjectRec {};
using PDEDeviceNColors = PDEDeviceNColorsRec*;
struct PDEPatternRec : PDEObjectRec {};
using PDEPattern = PDEPatternRec*;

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
