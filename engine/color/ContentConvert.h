// What the color conversions of content (one element, or a page by rules)
// share: the destination of a conversion and how colors reach it, and the
// conversion of an image's samples.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

#include "engine/color/Convert.h"
#include "engine/content/ContentTree.h"

namespace kestrel::engine::color {

// Where the colors go: a profile of gray, RGB or CMYK, written in its
// device family, or as an ICC-based space that embeds it.
struct Target {
  profiles::Profile profile;
  ASInt32 intent = 0;  // as TransformCreate takes it
  cmsUInt32Number flags = 0;
  std::string family;  // "DeviceGray", "DeviceRGB" or "DeviceCMYK"
  int components = 0;
  bool embed = false;
  bool preserveBlack = false;
  bool promoteGray = false;
  bool preservePrimaries = false;
};

// The target of a profile's data space; kErrBadParameter for a space of
// another family.
Target TargetOf(const profiles::Profile& profile, ASInt32 intent);

// The space colors of target are written in, in the document cos (the
// ICC-based array, one profile stream a document, or the family's name).
QPDFObjectHandle TargetSpace(const Target& target, ASUns32 cos);

// The family of a color-space object (a name or an array), without its
// solidus; empty when it is neither.
std::string FamilyOf(QPDFObjectHandle space);
// The components of the colors of a gray, RGB or CMYK space: 1, 3 or 4
// for device, calibrated and ICC-based spaces; 0 for any other.
int DeviceComponentsOf(QPDFObjectHandle space);

// 8-bit colors (count of them) of a source with k components: what black
// and primaries and gray promotion keep of them, per pixel, written over
// out (target's components a color) where the rules hold.
void KeepWhatTheRulesKeep(const Target& target, const unsigned char* source, int k, std::size_t count,
                          unsigned char* out);

// Converts the samples of an image element of the document cos in place
// (with the document's lock held): a new image XObject (or new inline
// data) in target's space; Flate, or DCT at the quality of a DCT image.
// false when the image stays as it is (an image mask, one already in the
// target's family, one whose color-key mask would lose its meaning).
bool ConvertImage(content::XObjectElement& image, const Target& target, const DeviceDefaults& defaults);

// Converts the shading of a sh element (with the lock of its document
// held) into a new shading whose functions are one sampled function of the
// target's space (256 samples of one input, 32 × 32 of two); false when
// it stays (in the target's family, or a mesh whose colors are its data).
bool ConvertShading(content::ShadingElement& element, const Target& target, const DeviceDefaults& defaults);

// Gives the image the space, its samples unchanged (a decalibrated or
// renamed space).
void ReplaceImageSpace(content::XObjectElement& image, QPDFObjectHandle space);

}  // namespace kestrel::engine::color
