// Page content: the kinds of content elements, the positions of an
// insertion and the bits of an element copy.
#pragma once

#include "KestrelColourTypes.h"

namespace kestrel {

// A content (a list of elements) and its elements are PDEObjects.
using PDEContent = PDEObject;
using PDEElement = PDEObject;

// The kind of an element, as ElementGetType answers.
enum ElementKind : ASInt32 {
  kElementText = 1,
  kElementPath = 2,
  kElementImage = 3,     // an image XObject or an inline image
  kElementForm = 4,      // a form XObject
  kElementPostScript = 5,
  kElementPlace = 11,    // a marked point (MP, DP)
  kElementContainer = 12,  // marked content (BMC or BDC ... EMC)
  kElementContent = 14,  // a content itself, not an element
  kElementShading = 16,  // sh
  kElementGroup = 17,    // written as q ... Q
  kElementVerbatim = 18,  // an operator the engine keeps as it was read
};

// Insertion positions: before the first element, and after the last.
inline constexpr ASInt32 kInsertBeforeFirst = -1;
inline constexpr ASInt32 kInsertAfterLast = 0x7FFFFFFE;

// Bits of ElementCopy.
enum ElementCopyFlag : ASUns32 {
  kCopyNoGraphicState = 1,  // the copy has the default state (its matrix kept)
  kCopyClipping = 2,        // the copy keeps the clip; without it, it has none
};

}  // namespace kestrel
